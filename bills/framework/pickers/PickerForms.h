#pragma once

// The dialogs behind BillPickers.h. Their work is in PickerOps.h; the
// classes are here so that tests can drive them.

#include "Base.h"
#include "ElidedLabel.h"
#include "PickerOps.h"

class BillLineTarget;
class DataSet;
class DbGrid;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The bill finder "单据查询".
class TBill_findfrm : public TBaseModfrm
{
    Q_OBJECT
public:
    TBill_findfrm(const QString& billName, const QString& code, const QString& headStem,
                  QWidget* parent = nullptr);
    QLineEdit* billtype;
    QDateEdit *sdate, *edate;
    QComboBox* findtype;
    QLineEdit* findtxt;
    QComboBox* findtxt2;
    QPushButton *Selzl, *btfind, *btent, *btqx;
    DbGrid* grid; // "DBGridEh1"
    DataSet* ADOQuery1;
    QString Result; // the chosen bill number

    void Find();   // "查询"
    void Choose(); // "选择查看", a double click
    void KindChanged();
    void PickName(); // the picker button of a name kind

private:
    QString m_code;
    bool m_ownOnly = false;
};

// The reference-price picker "参考价格查询".
class TOth_goodspricefrm : public TBaseModfrm
{
    Q_OBJECT
public:
    TOth_goodspricefrm(const QString& goodsnum, const QString& partner, const QString& side,
                       const QString& units, QWidget* parent = nullptr);
    QLineEdit *goodsname, *Units;
    DbGrid* grid; // "DBGridEh1"
    DataSet* ADOQuery1;
    QPushButton *Btsel, *btclose;
    double Result = 0;
    void Choose();
};

// Bar-code entry "条码录入".
class TOth_BarInFrm : public TBaseModfrm
{
    Q_OBJECT
public:
    TOth_BarInFrm(const BarInContext& c, BillLineTarget& lines, QWidget* parent = nullptr);
    QLineEdit* Bar;
    QLabel* Label1; // the red message line
    // Enter in the box: the code read.
    void Enter();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    BarInContext m_ctx;
    BillLineTarget& m_lines;
};

// The batch picker "批号选择" (view mode: "分批存货明细").
class TSel_BatchnumFrm : public TBaseModfrm
{
    Q_OBJECT
public:
    TSel_BatchnumFrm(const QString& mode, const QString& goodsnum, const QString& cknum,
                     QWidget* parent = nullptr);
    QLineEdit *Goodsnum, *Goodsname, *spec, *ckname;
    DbGrid* grid; // "dbgrideh1"
    DataSet* ADOQuery1;
    QPushButton *Btadd, *Btclose;
    QString Batch, BatchCknum, BatchCkname; // the choice
    bool Chosen = false;
    void Choose();

private:
    bool m_select;
    QString m_cknum;
};

// The source-bill line picker.
class TSel_Oldbillfrm : public TBaseModfrm
{
    Q_OBJECT
public:
    TSel_Oldbillfrm(const QString& callerCode, const QString& gysnum, const QString& khnum,
                    BillLineTarget& lines, const QString& ckname, const QString& cknum,
                    const QString& source, QWidget* parent = nullptr);
    QPushButton *Btclose, *Btent, *Allsel, *Allfalsh, *btfind;
    QGroupBox* GroupBox3;
    QDateEdit *sdate, *edate;
    ElidedLabel* Label3; // the partner, its name shortened where the room ends
    DbGrid *MainGrid, *ListGrid;
    DataSet *AdoMain, *ADOList;
    int Copied = 0;

    void Find();      // "查询(&F)"
    void LoadLines(); // the lines of the bill under the cursor
    void TickAll(bool on);
    void Confirm(); // "确定(&A)"

private:
    QString m_caller, m_gysnum, m_khnum, m_ckname, m_cknum, m_source;
    BillLineTarget& m_lines;
    int m_shownRow = -1;
};

// F1 opens the dialog's help page (named by its caption).
void AddHelpKey(QDialog* dialog);
// The designed grid columns of these dialogs (the build registers them for
// the program and the factory Configs.qdb).
void RegisterBillPickerGridDesigns();
// A date box of the dialogs' date ranges.
QDateEdit* PickerDateBox(QWidget* parent, const char* object);
