#pragma once

#include "BaseMdiBillYw.h"

class QLineEdit;
class QMenu;
class QToolButton;

// The warehouse transfer "仓库调拨单" (CKDB): an out-warehouse (the header
// warehouse) and an in-warehouse; "异价调拨" lines carry their own in-price.
class TBill_CKDBfrm : public TBasemdibillywfrm
{
    Q_OBJECT
public:
    explicit TBill_CKDBfrm(QWidget* parent = nullptr);

    QLineEdit* InCkname = nullptr; // "调入仓库"
    QToolButton* Selinck = nullptr;
    QString CurInCknum;

    void SelinckClick();
    void InCknameExit();

protected:
    void StartNewBill() override;
    void HeaderLoaded(const QSqlRecord& head) override;
    void GatherExtraHeader(QVariantMap& header) override;
    void CheckBeforeSave() override;
    void ColumnsLoaded() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    bool m_inTyped = false;
};

// The goods price adjustment "商品调价单" (SPTJ).
class TBill_CKGoodsTjfrm : public TBasemdibillywfrm
{
    Q_OBJECT
public:
    explicit TBill_CKGoodsTjfrm(QWidget* parent = nullptr);

protected:
    void CheckBeforeSave() override;
};

// The product receipt "产品入库单" (CPRK) and the production material issue
// "生产领料单" (SCLL), which share B_CKMakeIO and its number sequence.
class TBill_CkMakeInfrm : public TBasemdibillywfrm
{
    Q_OBJECT
public:
    explicit TBill_CkMakeInfrm(QWidget* parent = nullptr);

protected:
    QString StepCondition() const override { return QStringLiteral("Billtype = ?"); }
    QString StepConditionValue() const override { return QStringLiteral("IN"); }
};

class TBill_CKMakeOutfrm : public TBasemdibillywfrm
{
    Q_OBJECT
public:
    explicit TBill_CKMakeOutfrm(QWidget* parent = nullptr);

protected:
    QString StepCondition() const override { return QStringLiteral("Billtype = ?"); }
    QString StepConditionValue() const override { return QStringLiteral("OUT"); }
    // "生产退料": source lines, price and amount typed, the grid red;
    // "生产领料": price and amount from stock, read-only.
    void ColumnsLoaded() override;
};

// The other stock-in "其他入库单" (QTRK) and stock-out "其他出库单" (QTCK):
// a supplier or a customer; sub-type 3 returns lent or borrowed goods.
class TBill_CkOthIOfrm : public TBasemdibillywfrm
{
    Q_OBJECT
public:
    TBill_CkOthIOfrm(bool in, QWidget* parent = nullptr);

protected:
    void SubtypeChanged() override;
};

class TBill_CkOthInFrm : public TBill_CkOthIOfrm
{
    Q_OBJECT
public:
    explicit TBill_CkOthInFrm(QWidget* parent = nullptr) : TBill_CkOthIOfrm(true, parent) {}
};

class TBill_CkOthOutfrm : public TBill_CkOthIOfrm
{
    Q_OBJECT
public:
    explicit TBill_CkOthOutfrm(QWidget* parent = nullptr) : TBill_CkOthIOfrm(false, parent) {}
};

// The stock-taking "库存盘点单" (CKPD): book and counted quantities of one
// warehouse.
class TBill_CKPDfrm : public TBasemdibillywfrm
{
    Q_OBJECT
public:
    explicit TBill_CKPDfrm(QWidget* parent = nullptr);

protected:
    void CheckBeforeSave() override;
    Engine::Bill GatherBill() override;
};

// The assembly and disassembly "组装拆卸单" (ZZCX): the main goods in the
// second grid (one line), the components in the first.
class TBill_CkZZCXFrm : public TBasemdibillywfrm
{
    Q_OBJECT
public:
    explicit TBill_CkZZCXFrm(QWidget* parent = nullptr);

    QMenu* Pop2 = nullptr; // "删除明细" of the main grid

    bool Assembly() const { return Subtype() == 0; }
    // The main grid's handlers.
    void DBGridMainEditButtonClick(const QString& field);
    void MainCellLeft(int row, const QString& field);
    void MenuItem2Click();

protected:
    void CheckBeforeSave() override;
    void FlushLines() override;
    void SetLinesEditable(bool on) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void repriceMain(int row);
    bool m_mainDirty = false;
    bool m_mainBusy = false;
    bool m_mainTyped = false;
    int m_mainRow = -1;
    QString m_mainField;
};

// The description of a warehouse bill by its code (CKDB, SPTJ, CPRK, SCLL,
// QTRK, QTCK, CKPD, ZZCX): what its window and its lines are built from.
GoodsBillSpec WarehouseBillSpec(const QString& code);

// The show functions: caller name, bill number (empty for a new bill), open
// mode (1 normal, 2 view only).
TBill_CKDBfrm* ShowBillCkDB(const QString& caller, const QString& billnum = {}, int openMode = 1);
TBill_CKGoodsTjfrm* ShowBillCkGoodsTJ(const QString& caller, const QString& billnum = {},
                                      int openMode = 1);
TBill_CkMakeInfrm* ShowBillCkMakeIn(const QString& caller, const QString& billnum = {},
                                    int openMode = 1);
TBill_CKMakeOutfrm* ShowBillCkMakeOut(const QString& caller, const QString& billnum = {},
                                      int openMode = 1);
TBill_CkOthInFrm* ShowBillCkOthIn(const QString& caller, const QString& billnum = {},
                                  int openMode = 1);
TBill_CkOthOutfrm* ShowBillCkOthOut(const QString& caller, const QString& billnum = {},
                                    int openMode = 1);
TBill_CKPDfrm* ShowBillCkPD(const QString& caller, const QString& billnum = {}, int openMode = 1);
TBill_CkZZCXFrm* ShowBillCkZZCX(const QString& caller, const QString& billnum = {},
                                int openMode = 1);

// Registers the windows of this library with the bill dispatcher.
void RegisterWarehouseBillWindows();
// The designed columns of their line grids.
void RegisterWarehouseGridDesigns();
