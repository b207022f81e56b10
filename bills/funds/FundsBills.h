#pragma once

#include "BaseMdiBillCw.h"

#include <QPointer>

class QLabel;

// The payment "付款单" (CGFK) and the receipt "收款单" (XSSK): twins whose
// differences are data. Type 0 settles open dues, type 1 is an advance
// without lines, type 2 refunds advances.
class TFundsPayGetfrm : public TBasemdibillcwfrm
{
    Q_OBJECT
public:
    TFundsPayGetfrm(bool pay, QWidget* parent = nullptr);

    QToolButton* btsee = nullptr; // "查看源单"
    QToolButton* btsk = nullptr;  // "合计"
    QToolButton* btft = nullptr;  // "分摊"

    bool IsPay() const { return m_pay; }
    void btreClick();
    void btseeClick();
    void btskClick();
    void btftClick();
    void btPayClick() override;

protected:
    void PickForLine(DbGrid* grid) override;
    void ApplyType(bool reopenLines) override;
    void SubtypeChanged() override;
    void CheckBeforeSave() override;
    void CheckBeforeUnapprove() override;
    void EditStarted() override;
    QString StepCondition() const override;
    QString StepConditionValue() const override { return {}; }
    void LoadBill(const QString& billnum) override;

private:
    bool m_pay;
    bool m_generated = false; // the loaded bill was made by another bill
};

class TBill_ZJpayfrm : public TFundsPayGetfrm
{
    Q_OBJECT
public:
    explicit TBill_ZJpayfrm(QWidget* parent = nullptr) : TFundsPayGetfrm(true, parent) {}
};

class TBill_ZjGetfrm : public TFundsPayGetfrm
{
    Q_OBJECT
public:
    explicit TBill_ZjGetfrm(QWidget* parent = nullptr) : TFundsPayGetfrm(false, parent) {}
};

// The write-off "核销单" (ZJHX): advances (upper grid, list 1) against
// open dues (lower grid, list 2) of one customer (type 0) or supplier
// (type 1).
class TBill_ZjHxFrm : public TBasemdibillcwfrm
{
    Q_OBJECT
public:
    explicit TBill_ZjHxFrm(QWidget* parent = nullptr);
    ~TBill_ZjHxFrm() override;

    QLabel* Label1 = nullptr; // heading of list 1
    QLabel* Label2 = nullptr; // heading of list 2
    DbGrid* DBGridMain = nullptr;
    DataSet* AdoListMain = nullptr;
    std::unique_ptr<FundsLineCalc> CalcMain;
    QToolButton* btsee = nullptr; // "查看源单"
    QToolButton* btfp = nullptr;  // "自动分配"

    void btHeldbillClick();
    // "选源单" into the list of that grid, as when it has the focus.
    void PickInto(DbGrid* grid) { PickForLine(grid); }
    void btfpClick();
    void btseeClick();

protected:
    void PickForLine(DbGrid* grid) override;
    void ApplyType(bool reopenLines) override;
    void SubtypeChanged() override;
    void GatherMoreLines(std::vector<QVariantMap>& lines) override;
    void LoadMoreLines(const QString& billnum) override;
    void ClearMoreLines() override;
    void CheckBeforeSave() override;
    void PartnerChangedDropLines() override;

private:
    DbGrid* m_lastGrid = nullptr; // the grid that had the focus last
};

// The header-only bills: funds transfer "资金调拨单" (ZJDB), account
// balance adjustment "账户余额调整" (ZJTZ), payables and receivables
// adjustments (YFTZ, YSTZ).
class TFundsHeadOnlyfrm : public TBasemdibillcwfrm
{
    Q_OBJECT
public:
    explicit TFundsHeadOnlyfrm(const QString& code, QWidget* parent = nullptr);

protected:
    void EditStarted() override;
};

// The item bills: expense "费用单" (FARE), other receipt and other
// payment (QTSK, QTFK).
class TFundsItemsfrm : public TBasemdibillcwfrm
{
    Q_OBJECT
public:
    explicit TFundsItemsfrm(const QString& code, QWidget* parent = nullptr);

protected:
    void PickForLine(DbGrid* grid) override;
    void ApplyType(bool reopenLines) override;
    void CheckBeforeSave() override;
};

// Show functions: caller name, bill number (empty for a new bill), open
// mode (1 normal, 2 view only). One window per bill type.
TBasemdibillcwfrm* ShowFundsBill(const QString& code, const QString& caller,
                                 const QString& billnum = {}, int openMode = 1);
TBill_ZJpayfrm* ShowBillZjPay(const QString& caller, const QString& billnum = {}, int openMode = 1);
TBill_ZjGetfrm* ShowBillZjGet(const QString& caller, const QString& billnum = {}, int openMode = 1);
TBill_ZjHxFrm* ShowBillZjHx(const QString& caller, const QString& billnum = {}, int openMode = 1);

// The codes of the ten funds windows.
const QStringList& FundsBillCodes();
void RegisterFundsBillWindows();
void RegisterFundsGridDesigns();
