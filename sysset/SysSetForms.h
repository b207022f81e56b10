#pragma once

// The account-set windows: the options dialog "帐套设置", the opening
// balance lists and their edit dialogs, the start dialog "启用账套", the
// reminders "超限期提醒" and the designer "多表配置".

#include "BaseMdizl.h"
#include "BaseModzlAdd.h"
#include "SysSetOps.h"

#include <QPointer>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QTabBar;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class DataSet;
class DbGrid;

// ---- Options dialog ----

class TSys_setupfrm : public TBaseModfrm
{
    Q_OBJECT
public:
    explicit TSys_setupfrm(QWidget* parent = nullptr);

    QTabBar* tab1 = nullptr;
    QStackedWidget* pages = nullptr;
    // 公司信息
    QLineEdit *Groupname, *faren, *Tel, *groupadd, *lxman, *bankname, *banknum, *swnum;
    QLabel *createdate, *statdate, *nowdate;
    // 综合设置
    QCheckBox *IsFstock, *IsFstockOver, *IsFBank, *IsMustSelzh, *IsMustSelEntmen, *IsEntmenisOne,
        *isczySeeOwnBill, *IsCzycontSeeCb, *IsCzyNofind, *IsczyContSeeCkj, *IsSaveAndSh,
        *IsGoodsMrtax, *IsOutPriceMinHint, *IsOutXyedHint, *IsZlAddAutonum, *IsSaveFlashAdd,
        *IsMustShowDian;
    QSpinBox *SetQuandian, *SetPricedian, *SetSumDian;
    QDoubleSpinBox* SetTaxrate;
    QComboBox *SetOutPricenum, *SetInpricenum, *MrHstypenum;
    QLineEdit *Mrbankname, *Mrckname;
    QPushButton *SelBank, *Selck;
    // 其他设置
    QSpinBox* SetBillLine;
    QCheckBox *IsAutoLxman, *IsOutSysHint, *IsShowTx, *IsFZPriceAuto, *IsoutBackupHint,
        *IsCzyContSeeWLYe;
    QComboBox* MrImes;
    QPushButton *Btent, *Btclose, *btmr, *bthelp;

    void FormShow();
    void BtentClick();
    void btmrClick();
    void IsSaveAndShClick();
    // The pickers' answers (the picker buttons call these).
    void SetDefaultBank(const QString& code);
    void SetDefaultCk(const QString& code);
    QString DefaultBankCode() const { return m_bankCode; }
    QString DefaultCkCode() const { return m_ckCode; }

private:
    void loadControls(bool all);
    OptionEdits gather();
    void resolveTyped();
    void selectBank();
    void selectCk();
    QString m_bankCode, m_ckCode;
    bool m_bankTyped = false, m_ckTyped = false;
    bool m_operator = false;
};

// Opens the options dialog modally.
void ShowSysSetup(const QString& callerName);

// ---- Opening balances ----

class TQc_listfrm : public TbaseMdizlfrm
{
    Q_OBJECT
public:
    TQc_listfrm(OpeningKind kind, QWidget* parent = nullptr);
    OpeningKind Kind() const { return m_kind; }
    void ListRows();
    ListLayoutRef SavedLayout() const override;

protected:
    void onEdit() override;
    void onRefresh() override;
    void onQuickFind() override { ListRows(); }
    void showEvent(QShowEvent* e) override;

private:
    void loadTree();
    void updateStatus();
    OpeningKind m_kind;
    QString m_nodeText;
    bool m_started = false;
    bool m_sized = false;
};

TQc_listfrm* OpenQcBank(const QString& callerName);
TQc_listfrm* OpenQcGys(const QString& callerName);
TQc_listfrm* OpenQcKh();

class TQc_EditFrm : public TBaseModZlAddfrm
{
    Q_OBJECT
public:
    TQc_EditFrm(OpeningKind kind, const QString& code, QWidget* parent = nullptr);
    QLineEdit *code, *name, *first, *second, *net;
    double First = 0, Second = 0, Net = 0; // what was saved
    bool Gone = false;                     // the row was missing when the dialog opened

protected:
    void onSave() override;

private:
    OpeningKind m_kind;
    QString m_code;
};

// Opens the edit dialog of a row; true when it saved (the values in `saved`).
bool EditQcBal(OpeningKind kind, const QString& code, TQc_EditFrm** saved = nullptr);

// ---- Start of the account set ----

class TQc_Statrfrm : public TBaseModfrm
{
    Q_OBJECT
public:
    explicit TQc_Statrfrm(QWidget* parent = nullptr);
    QDateEdit* Statdate;
    QLabel *Label1, *Label3, *Label4;
    QProgressBar* JDTbar;
    QPushButton *stat, *Btclose, *BtBankup;
    bool Started = false;

    void FormShow();
    void statClick();
};

// Shows the start dialog; true when the account set was started (the
// caller then ends the program).
bool ShowAcctStart(const QString& callerName);

// ---- Reminders ----

class TOth_Remindfrm : public TBaseMdifrm
{
    Q_OBJECT
public:
    explicit TOth_Remindfrm(QWidget* parent = nullptr);
    QTabBar* tab1;
    DbGrid* dbgrideh1;
    DataSet* ADOfind;
    QPushButton *btsee, *btprint, *FlatSpeedButton1, *btover, *btclose, *bthelp;
    QCheckBox* IsnotSee;

    RemindTab CurrentTab() const;
    void ListTab();
    void btoverClick();
    void btseeClick();

    // How a row's bill is opened: the bill windows install it. A tab whose
    // bill type has no window keeps "查看单据" disabled.
    struct BillOpenerHooks
    {
        std::function<bool(const QString& type)> canOpen;
        std::function<void(const QString& type, const QString& billnum)> open;
    };
    static BillOpenerHooks& BillOpener();

protected:
    void closeEvent(QCloseEvent* e) override;
};

TOth_Remindfrm* OpenRemind(const QString& callerName);

// ---- Grid-layout and table designer ----

class TOth_DevpTabSetfrm : public TBaseMdifrm
{
    Q_OBJECT
public:
    explicit TOth_DevpTabSetfrm(QWidget* parent = nullptr);
    QTabWidget* pages;
    // Catalogue page
    QTreeWidget* tree;
    QStackedWidget* catalogueView;
    DbGrid* colGrid;
    DataSet* ADOCols;
    QPlainTextEdit* definition;
    QLineEdit *newColkey, *newColname;
    QComboBox* newColtype;
    QPushButton *btAddCol, *btBuild, *btDropCol, *btDynamic, *btAddTable, *btPrintCols;
    // Layout page
    QComboBox *modtypeBox, *billtypeBox, *tabtypeBox, *batchField, *copyField;
    QLabel *modCount, *billCount, *tabCount, *rowCount;
    QLineEdit *batchValue, *copyValue, *sqlText;
    DbGrid* layoutGrid;
    DataSet* ADOLayout;
    QPushButton *btSave, *btDelete, *btBatch, *btRenumber, *btCopyAll, *btCopyRow, *btDefaults,
        *btRowDefault, *btQuery, *btClose;
    // Reading page
    QComboBox *readBilltype, *readTabtype, *readBatchField;
    QLineEdit* readBatchValue;
    DbGrid* readGrid;
    DataSet* ADORead;
    QPushButton *btReadDelete, *btReadBatch;

    void FormShow();
    void LoadTree();
    QString SelectedTable() const;
    void ListColumns();
    void ListLayout();

private:
    void saveChangedLayoutRows(DataSet* ds);
    QList<qint64> autoids(DataSet* ds) const;
    qint64 currentId(DbGrid* g, DataSet* ds) const;
};

TOth_DevpTabSetfrm* OpenDevpTabSet();

// "新增表": the name, caption and remark of a new designed table.
class TOth_DevpTabAddfrm : public TBaseModZlAddfrm
{
    Q_OBJECT
public:
    explicit TOth_DevpTabAddfrm(QWidget* parent = nullptr);
    QLineEdit *Tabname, *Tabs, *Rem;
    bool Added = false;

protected:
    void onSave() override;
};
