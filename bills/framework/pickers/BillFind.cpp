/*
 * Builds the bill finder and two helpers that the other pickers share: an F1 help key and a date
 * box. The finder lists the bills of one type (m_code) in a date range, narrowed by one condition
 * whose kinds come from BillFindKinds. KindChanged switches the condition input between a
 * free-text box and a combo and fills the combo. PickName fills the text box from a master-list
 * picker, Find rebuilds the grid from BillFindSql, and Choose hands back the Billnum of the
 * current row. ShowBillFind runs the dialog modally and returns that number only when it was
 * accepted.
 */
#include "BillPickers.h"
#include "DataSet.h"
#include "DbGrid.h"
#include "DialogExec.h"
#include "Dialogs.h"
#include "GridLayout.h"
#include "GysForms.h"
#include "KhForms.h"
#include "PickerForms.h"
#include "PlaceForms.h"
#include "PubState.h"
#include "SysPub.h"
#include "SysPubUi.h"
#include "YgForms.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

// The window title is read when F1 is pressed, not when the key is added, so the help topic
// follows any later title change.
void AddHelpKey(QDialog* dialog)
{
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), dialog);
    QObject::connect(help, &QShortcut::activated, dialog,
                     [dialog] { RunAction([dialog] { OpenHelpTopic(dialog->windowTitle()); }); });
}

// Dates are shown as yyyy-MM-dd, the same form Find writes into its request.
QDateEdit* PickerDateBox(QWidget* parent, const char* object)
{
    auto* d = new QDateEdit(parent);
    d->setObjectName(QLatin1String(object));
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setCalendarPopup(true);
    return d;
}

namespace {

// The kinds whose name is picked from a master list, and the list.
bool isNameKind(const QString& k)
{
    // These kinds show the "..." button. PickName matches the warehouse and account kinds by their
    // ending, so all three warehouse kinds share one picker and so do all three account kinds.
    static const QStringList kinds{
        QStringLiteral("客户"),     QStringLiteral("供应商"),   QStringLiteral("业务员"),
        QStringLiteral("部门"),     QStringLiteral("盘点仓库"), QStringLiteral("调出仓库"),
        QStringLiteral("仓库"),     QStringLiteral("调入仓库"), QStringLiteral("结算账户"),
        QStringLiteral("调出账户"), QStringLiteral("调入账户")};
    return kinds.contains(k);
}

// A blank code returns an empty name without querying; otherwise the trimmed code is bound to the
// query.
QString nameOf(const QString& sql, const QString& code)
{
    if (code.trimmed().isEmpty())
        return {};
    return ScalarOn(DmFrm->ADOConnMain, sql, {code.trimmed()}).toString().trimmed();
}

} // namespace

TBill_findfrm::TBill_findfrm(const QString& billName, const QString& code,
                             const QString& /*headStem*/, QWidget* parent)
    : TBaseModfrm(parent), m_code(code)
{
    setObjectName(QStringLiteral("TBill_findfrm"));
    setWindowTitle(QStringLiteral("单据查询"));
    ModKey = QStringLiteral("Bill_Find");
    ModName = QStringLiteral("单据查询");
    resize(760, 460);
    // Read once: it limits the kinds offered and adds the current user as maker to every query.
    m_ownOnly = SeesOwnBillsOnly();

    auto* v = new QVBoxLayout(this);
    auto* head = new QGridLayout;
    v->addLayout(head);
    billtype = new QLineEdit(billName, this);
    billtype->setObjectName(QStringLiteral("billtype"));
    billtype->setReadOnly(true);
    sdate = PickerDateBox(this, "sdate");
    edate = PickerDateBox(this, "edate");
    findtype = new QComboBox(this);
    findtype->setObjectName(QStringLiteral("findtype"));
    findtxt = new QLineEdit(this);
    findtxt->setObjectName(QStringLiteral("findtxt"));
    findtxt2 = new QComboBox(this);
    findtxt2->setObjectName(QStringLiteral("findtxt2"));
    Selzl = new QPushButton(QStringLiteral("..."), this);
    Selzl->setObjectName(QStringLiteral("Selzl"));
    Selzl->setFixedWidth(28);
    btfind = new QPushButton(QStringLiteral("查询"), this);
    btfind->setObjectName(QStringLiteral("btfind"));
    head->addWidget(new QLabel(QStringLiteral("单据类型："), this), 0, 0);
    head->addWidget(billtype, 0, 1);
    head->addWidget(new QLabel(QStringLiteral("日期范围："), this), 0, 2);
    auto* range = new QHBoxLayout;
    range->addWidget(sdate);
    range->addWidget(new QLabel(QStringLiteral("至"), this));
    range->addWidget(edate);
    head->addLayout(range, 0, 3);
    head->addWidget(new QLabel(QStringLiteral("查询类型："), this), 1, 0);
    head->addWidget(findtype, 1, 1);
    head->addWidget(new QLabel(QStringLiteral("查询条件："), this), 1, 2);
    auto* cond = new QHBoxLayout;
    cond->addWidget(findtxt, 1);
    cond->addWidget(findtxt2, 1);
    cond->addWidget(Selzl);
    cond->addWidget(btfind);
    head->addLayout(cond, 1, 3);

    grid = new DbGrid(this);
    grid->setObjectName(QStringLiteral("DBGridEh1"));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->SetGridReadOnly(true);
    grid->SetTitleSort(true);
    grid->SetTitleSortError(QStringLiteral("数据库连接错误！请重新登录！"), false);
    v->addWidget(grid, 1);
    ADOQuery1 = new DataSet(this);
    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    btent = new QPushButton(QStringLiteral("选择查看"), this);
    btent->setObjectName(QStringLiteral("btent"));
    btqx = new QPushButton(QStringLiteral("取消"), this);
    btqx->setObjectName(QStringLiteral("btqx"));
    bar->addWidget(btent);
    bar->addWidget(btqx);
    v->addLayout(bar);

    // Opening: this month up to the server's day.
    const QDate today = QDate::fromString(GetServerDate(), QStringLiteral("yyyy-MM-dd"));
    sdate->setDate(QDate(today.year(), today.month(), 1));
    edate->setDate(today);
    LoadGridCols(grid, QStringLiteral("billfind"), code, true, 0);
    // The leading empty kind means no condition. It is selected and KindChanged is called before
    // the signal is connected, so the inputs are set up without the signal firing.
    findtype->addItem(QString());
    findtype->addItems(BillFindKinds(code, m_ownOnly));
    findtype->setCurrentIndex(0);
    KindChanged();
    grid->SetDataSet(ADOQuery1);

    connect(findtype, &QComboBox::currentIndexChanged, this, [this] { KindChanged(); });
    connect(Selzl, &QPushButton::clicked, this, [this] { RunAction([this] { PickName(); }); });
    connect(btfind, &QPushButton::clicked, this, [this] { RunAction([this] { Find(); }); });
    connect(btent, &QPushButton::clicked, this, [this] { Choose(); });
    connect(grid, &QAbstractItemView::doubleClicked, this, [this] { Choose(); });
    connect(btqx, &QPushButton::clicked, this, [this] {
        Result.clear();
        reject();
    });
    AddHelpKey(this);
    // The finder queries once on opening, so the month's bills show before any condition is typed.
    RunAction([this] { Find(); });
    grid->setFocus();
}

void TBill_findfrm::KindChanged()
{
    const QString k = findtype->currentText();
    // Switching kind clears both inputs, so text typed for one kind never goes into a search of
    // another.
    findtxt->clear();
    findtxt2->clear();
    // The maker and approver kinds and 单据类型 use the combo; every other kind, including the empty
    // one, uses the text box.
    const bool users = k == QStringLiteral("制单人") || k == QStringLiteral("审核人");
    const bool subtype = k == QStringLiteral("单据类型");
    findtxt->setVisible(!users && !subtype);
    findtxt2->setVisible(users || subtype);
    Selzl->setVisible(isNameKind(k));
    if (users) {
        // The leading empty item stands for no user; the users follow in Autoid order.
        findtxt2->addItem(QString());
        RunAction([this] {
            QSqlQuery q =
                RunQuery(DmFrm->ADOConnMain,
                         QStringLiteral("SELECT Username FROM Sys_Users ORDER BY Autoid"));
            while (q.next())
                findtxt2->addItem(q.value(0).toString().trimmed());
        });
    } else if (subtype) {
        findtxt2->addItem(QString());
        findtxt2->addItems(BillFindSubtypes(m_code));
    }
}

void TBill_findfrm::PickName()
{
    const QString k = findtype->currentText();
    QString name, code;
    // The customer and supplier pickers give the name and the code; the other pickers give only a
    // code, and its name is looked up.
    if (k == QStringLiteral("客户")) {
        SelectKh(0, name, code);
    } else if (k == QStringLiteral("供应商")) {
        SelectGys(0, name, code);
    } else if (k == QStringLiteral("业务员")) {
        SelectYg(0, QStringLiteral("billfind"), code);
        name = nameOf(QStringLiteral("SELECT ygname FROM Z_Yg WHERE ygnum = ?"), code);
    } else if (k == QStringLiteral("部门")) {
        code = SelectBm(QStringLiteral("billfind"));
        name = nameOf(QStringLiteral("SELECT bmname FROM Z_Bm WHERE bmnum = ?"), code);
    } else if (k.endsWith(QStringLiteral("仓库"))) {
        code = SelectCk(QStringLiteral("billfind"));
        name = nameOf(QStringLiteral("SELECT ckname FROM Z_Ck WHERE cknum = ?"), code);
    } else if (k.endsWith(QStringLiteral("账户"))) {
        code = SelectBank(QStringLiteral("billfind"));
        name = nameOf(QStringLiteral("SELECT Bankname FROM Z_Bank WHERE Banknum = ?"), code);
    } else {
        return;
    }
    // The box receives the name, not the code. An empty code, such as a cancelled pick, leaves the
    // box unchanged, and focus returns to it either way.
    if (!code.isEmpty())
        findtxt->setText(name.trimmed());
    findtxt->setFocus();
}

void TBill_findfrm::Find()
{
    BillFindRequest r;
    r.code = m_code;
    r.sdate = sdate->date().toString(QStringLiteral("yyyy-MM-dd"));
    r.edate = edate->date().toString(QStringLiteral("yyyy-MM-dd"));
    r.kind = findtype->currentText();
    r.text = findtxt->text();
    // Both the combo's index (-1 becomes 0; index 0 is the empty item) and its text are always
    // sent; which one the SQL uses depends on the kind.
    r.item = findtxt2->currentIndex() < 0 ? 0 : findtxt2->currentIndex();
    r.user = findtxt2->currentText();
    if (m_ownOnly)
        r.ownMaker = PubState.Username;
    const SqlWithBinds q = BillFindSql(r);
    // An empty statement means there is nothing to search, and the grid keeps its previous rows.
    if (q.sql.isEmpty())
        return;
    ADOQuery1->Open(q.sql, q.binds);
    if (ADOQuery1->RecordCount() > 0)
        grid->SetCurrentRecord(0);
}

void TBill_findfrm::Choose()
{
    if (ADOQuery1->RecordCount() > 0) {
        // With no current record the first row is taken.
        const int r = grid->CurrentRecord() >= 0 ? grid->CurrentRecord() : 0;
        Result = ADOQuery1->Value(r, QStringLiteral("Billnum")).toString().trimmed();
        accept();
        return;
    }
    // On an empty grid the choose button and a double click close the dialog as a cancel.
    Result.clear();
    reject();
}

QString ShowBillFind(const QString& billName, const QString& modKey, const QString& headStem)
{
    TBill_findfrm f(billName, modKey, headStem);
    ExecDialog(f);
    return f.result() == QDialog::Accepted ? f.Result : QString();
}
