#pragma once

#include "Base.h"
#include "BillLineGrid.h"
#include "BillOps.h"
#include "Engine.h"
#include "MasterLookup.h"

#include <QHash>
#include <QSqlRecord>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <vector>

class DataSet;
class DbGrid;
class QComboBox;
class QDateEdit;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

// What one bill type gives the bill window base: its code, names, tables
// and header view. Table texts come only from here, never from input.
struct BillWindowSpec
{
    QString code;      // ModKey: the four-letter bill type
    QString name;      // ModName: display name, log module name
    QString title;     // the header's title label
    QString headStem;  // header table B_<headStem>
    QString listStem;  // line table B_<listStem>, empty for header-only bills
    QString headView;  // SELECT of the header joined with the names (no WHERE)
    QString listView;  // SELECT of the lines joined with the names (no WHERE)
    QString helpTopic; // help page
};

// Builds a bill's line grid from its stored layout (module type "bill",
// the bill type, the layout number) with the row-number column, the sum
// footer and "合计：" under the first column.
void LoadBillGridCols(DbGrid* grid, const QString& code, int layout);

// The show function of a bill window, one window per type: an open window
// takes the number (a normal opening starts as the new-bill button does,
// with its checks; a view-only one only shows the bill), else a new window
// is made and shown. An open window holding unsaved changes asks first
// (ReleaseChanges); kept, it stays as it was and the action ends. Returns
// the window, null when it closed itself.
template <class T, class Make>
T* ShowBillWindow(QPointer<T>& instance, const QString& billnum, int openMode, Make make)
{
    if (instance) {
        if (!billnum.trimmed().isEmpty()) {
            instance->ReleaseChanges();
            if (openMode != 2)
                instance->BaddClick();
            instance->OpenBill(billnum, openMode);
        }
        BringMdiToFront(instance);
        return instance;
    }
    instance = make();
    AddMdiChild(instance);
    if (!instance->FormShow())
        return nullptr;
    if (!billnum.trimmed().isEmpty())
        instance->OpenBill(billnum, openMode);
    return instance;
}
template <class T> T* ShowBillWindow(QPointer<T>& instance, const QString& billnum, int openMode)
{
    return ShowBillWindow(instance, billnum, openMode, [] { return new T; });
}

// What a bill window is doing: entering a new bill, changing the shown one,
// or only showing it. The mode label shows it as "[新增]", "[编辑]" or
// "[浏览]".
enum class BillMode { Add = 1, Edit = 2, Browse = 3 };

// The base of every bill window: toolbar, header, footer, the states and
// the buttons' base handlers. Each handler checks the right and the
// account set, then calls the hooks the heir gives; everything that writes
// is one engine action (save, approve, unapprove, delete), whose questions
// are asked before its transaction opens.
class TBasemdibillfrm : public TBaseMdifrm
{
    Q_OBJECT
public:
    explicit TBasemdibillfrm(BillWindowSpec spec, QWidget* parent = nullptr);
    ~TBasemdibillfrm() override;

    const BillWindowSpec& Spec() const { return m_spec; }
    QString HeadTable() const { return QStringLiteral("B_") + m_spec.headStem; }

    // ---- toolbar "Panel1"
    QFrame* Panel1 = nullptr;
    QHBoxLayout* toolLayout = nullptr;
    QToolButton* Badd = nullptr;   // "新增"
    QToolButton* Bedit = nullptr;  // "修改"
    QToolButton* Bsave = nullptr;  // "保存"
    QToolButton* Bdel = nullptr;   // "删除"
    QToolButton* Bqx = nullptr;    // "取消"
    QToolButton* bsh = nullptr;    // "审核"
    QToolButton* Bfsh = nullptr;   // "反审核"
    QToolButton* Btup = nullptr;   // "前单"
    QToolButton* Btdown = nullptr; // "后单"
    QToolButton* Bfind = nullptr;  // "查单"
    QToolButton* btre = nullptr;   // "参考价"
    QToolButton* Btal = nullptr;   // "表格列"
    QToolButton* Bprint = nullptr; // "打印"
    QToolButton* bthelp = nullptr; // "帮助"
    QToolButton* Bclose = nullptr; // "关闭"
    // ---- header "Panel2"
    QFrame* Panel2 = nullptr;
    QLabel* billtypelab = nullptr;
    QLabel* ztlab = nullptr;
    QLabel* shimg = nullptr; // approved stamp
    QLabel* jzimg = nullptr; // closed-month stamp
    QLabel* zzimg = nullptr; // stopped-order stamp
    QLineEdit* Billnum = nullptr;
    QDateEdit* BillDate = nullptr;
    QFrame* Panel5 = nullptr;
    QGridLayout* boxLayout = nullptr;
    QLineEdit* Gysname = nullptr;
    QLineEdit* khname = nullptr;
    QLineEdit* bankname = nullptr;
    QLineEdit* ckname = nullptr;
    QLineEdit* zy = nullptr;
    QLineEdit* sfksum = nullptr;
    QLineEdit* yhsum = nullptr;
    QLineEdit* pjnum = nullptr;
    QLineEdit* lxmode = nullptr;
    QComboBox* billtype = nullptr;
    QComboBox* cb1 = nullptr;
    QToolButton* Selgys = nullptr;
    QToolButton* Selkh = nullptr;
    QToolButton* selbank = nullptr;
    QToolButton* Selck = nullptr;
    QToolButton* SelZy = nullptr;
    QToolButton* btPay = nullptr;
    // ---- footer "Panel3"
    QFrame* Panel3 = nullptr;
    QLineEdit* ygname = nullptr;
    QToolButton* Selyg = nullptr;
    QLineEdit* bmname = nullptr;
    QToolButton* Selbm = nullptr;
    QLabel* czy = nullptr;
    QLabel* Entmen = nullptr;
    // ---- body: where the heir puts its lines
    QVBoxLayout* bodyLayout = nullptr;
    // The line grid's menu "Pop1" ("新增明细", "删除明细") and keys, once the
    // heir attached its grid (AttachLineGrid).
    BillLineGrid* LineGrid = nullptr;

    // ---- state
    ::BillMode BillMode = ::BillMode::Browse;
    int IsModified = 0;
    int BillIsSh = 0;
    int BillIsSetAcc = 0;
    QString CurBillnum;
    QString CurGysnum, CurKhnum, CurBanknum, CurCknum, CurYgnum, CurBmnum;
    int LookupPending = 0;
    QString PrevKhnum, PrevGysnum;
    int KhChanged = 0, GysChanged = 0;
    // The stamp of the bill as shown, checked by the next save.
    QString LoadedStamp;

    // The state methods.
    void SetAddState();
    void SetEditState();
    void SetSaveState(bool wasAdd, bool followWithNew);
    void SetShState(bool approvedHere);
    void SetFshState(bool unapprovedHere);
    void SetSeeState();
    void ClearBill();
    void CancelEdit();
    // "数据已修改，是否保存数据？": true when the caller may go on (answered
    // no); yes saves and ends the action, cancel ends it.
    void AskSaveChanges();

    // Before the window takes another bill: a modified bill in add or edit
    // mode asks "数据已修改，是否保存数据？". Yes saves it, no drops the
    // changes; cancel, or a save that was refused, leaves the window as it
    // was and ends the action (SilentAbort).
    void ReleaseChanges();

    // Draws a header box and its caption in red (the refund of a return),
    // or back in the style's colours.
    void SetBoxRed(QWidget* box, bool red);
    // The caption label PlaceBox put beside a box; null when none.
    QLabel* CaptionOf(QWidget* box) const;

    // Shows the window's start: add mode, the account-set checks, the
    // defaults. False when the window closed itself.
    bool FormShow();
    // Loads a bill and shows it in its state; mode 2 opens it view only. A
    // number of another bill type is a source: the window fills a new bill
    // from it (OpenFromSource).
    void OpenBill(const QString& billnum, int openMode);

    // ---- the buttons' base handlers
    void BaddClick();
    void BeditClick();
    void BsaveClick();
    void BqxClick();
    void BdelClick();
    void bshClick();
    void BfshClick();
    void BtupClick();
    void BtdownClick();
    void BfindClick();
    void BprintClick();
    void bthelpClick();
    void BcloseClick();
    // "新增明细" and "删除明细" of the line grid's menu.
    void AddListClick();
    void DellistClick();
    // ---- header look-ups
    void SelgysClick();
    void SelkhClick();
    void selbankClick();
    void SelygClick();
    void SelbmClick();
    void SelZyClick();
    // A box's text was typed: leaving it looks the text up.
    void LookupExit(QLineEdit* box);

    // The operator of this window (maker, approver).
    static QString Operator();

protected:
    // ---- hooks of the heirs
    // Starts a new bill: the defaults of the heir (after the base's add
    // state).
    virtual void StartNewBill() {}
    // Loads the bill into the window (header and lines); sets BillIsSh and
    // BillIsSetAcc.
    virtual void LoadBill(const QString& billnum) = 0;
    // The bill as the window shows it, for the engine.
    virtual Engine::Bill GatherBill() = 0;
    // A new bill in add mode filled from the source bill of that number
    // (a receipt from an order); by default nothing.
    virtual void OpenFromSource(const QString& billnum) { Q_UNUSED(billnum); }
    // Ends the line grid's edit and recomputes its current line.
    virtual void FlushLines() {}
    // The grid's editable state follows the mode.
    virtual void SetLinesEditable(bool on) { Q_UNUSED(on); }
    virtual void ClearLines() {}
    virtual bool HasLines() const { return false; }
    // After a partner was picked or typed: the heir's consequences
    // (GysChanged or KhChanged tells which side changed; the other is 0).
    virtual void PartnerPicked() {}
    // The sub-type box's change.
    virtual void SubtypeChanged() {}
    // The bill's own checks before a save (after the base's); refuse with
    // Refuse().
    virtual void CheckBeforeSave() {}
    // A refusal of the unapproval the heir knows before the question.
    virtual void CheckBeforeUnapprove() {}
    // After the base's edit, approval and unapproval succeeded.
    virtual void EditStarted() {}
    virtual void Approved() {}
    virtual void Unapproved() {}
    // After "取消" ended the add or edit (CurBillnum tells whether the
    // window still keeps a bill).
    virtual void Cancelled() {}

    // ---- line-grid layouts
    // A grid whose column layout the window keeps, stored under the bill
    // type and the layout number `layout` gives (per sub-type or grid).
    // Moving or resizing its columns marks it changed; the window stores
    // each changed grid's layout when it closes.
    void AddLayoutGrid(DbGrid* grid, std::function<int()> layout);
    // The column dialog ("表格列") for the grid the operator clicked last;
    // with one grid, that one. With several and none clicked: "请点击一个
    // 表格后再设置表格列！".
    void SetupGridColumns();
    // The grids' layouts were (re)loaded: nothing to store.
    void ClearLayoutChanges();

    // The heir's line grid: the base gives it the menu Pop1, the keys of
    // line entry, its current cell and, for typed keys, the empty line to
    // type into (see BillLineGrid).
    BillLineGrid* AttachLineGrid(DbGrid* grid, DataSet* lines, const QString& keyField,
                                 BillLineGrid::Hooks hooks,
                                 BillLineGrid::Keys keys = BillLineGrid::Keys::Typed);
    // In add and edit mode: one empty line with the cursor in its key cell.
    void showEmptyLine();

    // Puts a box with its caption into the header's boxes.
    void PlaceBox(QWidget* box, const QString& caption, int row, int col,
                  QWidget* button = nullptr);
    void clearEdits();
    bool eventFilter(QObject* o, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    // Enter in a header or footer box moves to the next box, as Tab does.
    void keyPressEvent(QKeyEvent* e) override;
    // Runs the save; true when the bill was saved (CurBillnum holds it).
    bool saveBill(bool forApproval);
    Engine::Actor actor() const;
    // The workstation's default settlement account becomes the bill's, while
    // it still exists (else the option is emptied).
    void ApplyDefaultAccount();
    // The bill's subject is its settlement account (a funds transfer, an
    // account adjustment): no default account is put in, and an amount of
    // 0 does not clear it.
    virtual bool AccountIsSubject() const { return false; }
    // The shown bill's header view row, read again; a bill that is gone
    // is said so, the window emptied and the action ended.
    QSqlRecord ReadHeaderView(const QString& billnum);
    // The fixed condition of bill types sharing a header table.
    virtual QString StepCondition() const { return {}; }
    virtual QString StepConditionValue() const { return {}; }

private:
    void buildUi();
    void buildToolbar(QVBoxLayout* main);
    void buildHeader(QVBoxLayout* main);
    void buildHeaderBoxes();
    void buildFooter(QVBoxLayout* main);
    void bindKeys();
    void connectControls();
    void linesEditable(bool on);
    void leaveEditing();
    // The states a state method puts the window in; what each enables,
    // shows and sets is one row of the state table (BaseMdiBill.cpp).
    enum class BillState { Add, Edit, Saved, Approved, Unapproved, Seen, Cleared, EditCancelled };
    void applyState(BillState state);
    void setPanelsEnabled(bool on);
    void stepBill(int direction);
    void pickPartner(bool supplier);
    void takePicked(QLineEdit* box, QString& current, MasterLookup::Kind kind, const QString& code);
    QLineEdit* lookupBox(int i) const;
    QString& lookupCode(int i);

    BillWindowSpec m_spec;
    bool m_closing = false;
    QHash<QWidget*, QLabel*> m_captions;
    struct LayoutGrid
    {
        DbGrid* grid;
        std::function<int()> layout;
        bool changed = false;
    };
    std::vector<LayoutGrid> m_layoutGrids;
    DbGrid* m_clickedGrid = nullptr;
    bool m_sized = false;
};
