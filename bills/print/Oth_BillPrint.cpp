/*
 * Runs the print-template chooser of one bill type and its add-or-rename dialog. ShowBillPrint
 * reads the bill's data once, and the chooser then lists the Sys_billPrint rows of the type. Each
 * file button resolves the current row's file through BillPrintOps::FileFor and hands it, with
 * that data, to the print, preview or design call. Add, rename and delete go through BillPrintOps
 * and end with a requery that reselects the row they touched. Every button handler runs inside
 * RunAction, and Refuse and check end the current action there.
 */
#include "BillPrint.h"
#include "BillPrintForms.h"
#include "BillPrintOps.h"

#include "DataSet.h"
#include "DbGrid.h"
#include "DialogExec.h"
#include "Dialogs.h"
#include "Dm.h"
#include "PubState.h"
#include "SysPubUi.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using BillPrintOps::Use;

namespace {

// Creates a button owned by parent, gives it the object name, and stacks it in the button column
// in call order.
QPushButton* addButton(QWidget* parent, QVBoxLayout* column, const char* object, const char* text)
{
    auto* b = new QPushButton(QString::fromUtf8(text), parent);
    b->setObjectName(QLatin1String(object));
    column->addWidget(b);
    return b;
}

// Shows an outcome's message and ends the action when it failed.
void check(const BillPrintOps::Outcome& o)
{
    if (!o.ok)
        Refuse(o.message);
}

} // namespace

PrintData::Decimals PrintDecimals()
{
    // Read from PubState on each call, so decimals changed in the options apply to the next print
    // or preview.
    return {PubState.QuanDian, PubState.PriceDian, PubState.SumDian};
}

// ---------------------------------------------------------------- chooser

TOth_BillPrintfrm::TOth_BillPrintfrm(const QString& billName, const QString& code,
                                     const QString& billnum, PrintData::BillData data,
                                     QWidget* parent)
    : TBaseModfrm(parent), Data(std::move(data)), m_billName(billName.trimmed()),
      m_code(code.trimmed()), m_billnum(billnum)
{
    setObjectName(QStringLiteral("TOth_BillPrintfrm"));
    ModKey = m_code;
    ModName = m_billName;
    setWindowTitle(m_billName + QStringLiteral("-报表格式选择"));
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(4, 4, 4, 4);
    dbgrid = new DbGrid(this);
    dbgrid->setObjectName(QStringLiteral("DBGridEh1"));
    dbgrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgrid->SetGridReadOnly(true);
    ADOQuery1 = new DataSet(this);
    dbgrid->SetDataSet(ADOQuery1);
    // A row-number column, drawn by DrawGridRowNumber below and not read from any field.
    GridColumn no;
    no.Title = QStringLiteral("序号");
    no.Width = 43;
    no.RowNumber = true;
    dbgrid->AddColumn(no);
    GridColumn name;
    name.FieldName = QStringLiteral("Prtname");
    name.Title = QStringLiteral("报表名称");
    name.Width = 190;
    dbgrid->AddColumn(name);
    GridColumn rem;
    rem.FieldName = QStringLiteral("Rem");
    rem.Title = QStringLiteral("备注");
    rem.Width = 111;
    dbgrid->AddColumn(rem);
    DrawGridRowNumber(dbgrid);
    h->addWidget(dbgrid, 1);

    auto* column = new QVBoxLayout;
    BtPrint = addButton(this, column, "BtPrint", "打印(&P)");
    Btsee = addButton(this, column, "Btsee", "预览(&C)");
    Btadd = addButton(this, column, "Btadd", "新增格式");
    btsj = addButton(this, column, "btsj", "设计报表");
    btcmm = addButton(this, column, "btcmm", "重命名");
    btdel = addButton(this, column, "btdel", "删除格式");
    bthelp = addButton(this, column, "bthelp", "帮   助");
    column->addStretch();
    btcancel = addButton(this, column, "btcancel", "取消(&X)");
    for (QPushButton* b : {BtPrint, Btsee, Btadd, btsj, btcmm, btdel, bthelp, btcancel})
        b->setFixedWidth(84);
    h->addLayout(column);

    // Wraps a member handler in RunAction for a button's click, so a Refuse inside the handler
    // ends just that click.
    auto on = [this](QPushButton* b, void (TOth_BillPrintfrm::*fn)()) {
        connect(b, &QPushButton::clicked, this,
                [this, fn] { RunAction([this, fn] { (this->*fn)(); }); });
    };
    on(BtPrint, &TOth_BillPrintfrm::BtPrintClick);
    on(Btsee, &TOth_BillPrintfrm::BtseeClick);
    on(Btadd, &TOth_BillPrintfrm::BtaddClick);
    on(btsj, &TOth_BillPrintfrm::btsjClick);
    on(btcmm, &TOth_BillPrintfrm::btcmmClick);
    on(btdel, &TOth_BillPrintfrm::btdelClick);
    connect(bthelp, &QPushButton::clicked, this,
            [] { RunAction([] { OpenHelpTopic(QStringLiteral("htm/通用打印报表设计.htm")); }); });
    connect(btcancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(514, 311);
    // Fills the grid straight away, with the first template current.
    Requery();
}

// Reloads the type's templates ordered by Prtnum and makes the row numbered prtnum current. A
// prtnum of 0, or one not found, leaves the first row current, and an empty list selects nothing.
// With rows numbered 3, 5 and 8, Requery(5) makes row 1 current.
void TOth_BillPrintfrm::Requery(int prtnum)
{
    ADOQuery1->Open(DmFrm->ADOConnConfig,
                    QStringLiteral("SELECT * FROM Sys_billPrint WHERE Billtype=? ORDER BY Prtnum"),
                    {m_code});
    int at = ADOQuery1->RecordCount() > 0 ? 0 : -1;
    for (int r = 0; prtnum > 0 && r < ADOQuery1->RecordCount(); ++r)
        if (ADOQuery1->Value(r, QStringLiteral("Prtnum")).toInt() == prtnum)
            at = r;
    if (at >= 0)
        dbgrid->SetCurrentRecord(at);
}

// Returns 0 both for no current row and for an index past the loaded records; btdelClick refuses
// on 0.
int TOth_BillPrintfrm::CurrentPrtnum() const
{
    const int row = dbgrid->CurrentRecord();
    if (row < 0 || row >= ADOQuery1->RecordCount())
        return 0;
    return ADOQuery1->Value(row, QStringLiteral("Prtnum")).toInt();
}

QString TOth_BillPrintfrm::fileFor(int use)
{
    const BillPrintOps::Outcome o =
        BillPrintOps::FileFor(DmFrm->ADOConnConfig, m_code, CurrentPrtnum(), Use(use));
    // The requery runs before check, so the grid no longer shows the row BillPrintOps reported
    // dropped even though check then ends the action.
    if (o.rowDropped)
        Requery();
    check(o);
    return o.prtFile;
}

void TOth_BillPrintfrm::BtPrintClick()
{
    PrintTemplate(fileFor(int(Use::Print)), Data, this);
}

void TOth_BillPrintfrm::BtseeClick()
{
    PreviewTemplate(fileFor(int(Use::Preview)), Data, this);
}

void TOth_BillPrintfrm::btsjClick()
{
    DesignTemplate(fileFor(int(Use::Design)), Data, this);
}

void TOth_BillPrintfrm::BtaddClick()
{
    // The add dialog returns the new template's number, or 0 when cancelled, so Requery selects
    // the new row or else the first one.
    Requery(ShowBillPrintAdd(m_code, m_billName, QStringLiteral("add"), 0, this));
}

void TOth_BillPrintfrm::btcmmClick()
{
    // Taken before fileFor, because fileFor may requery and so move the current row.
    const int prtnum = CurrentPrtnum();
    fileFor(int(Use::Rename)); // no row, or its file gone: said and ended
    // Requeried also when cancelled: the file may have gone meanwhile.
    Requery(ShowBillPrintAdd(m_code, m_billName, QStringLiteral("edit"), prtnum, this));
}

void TOth_BillPrintfrm::btdelClick()
{
    const int prtnum = CurrentPrtnum();
    // With no current template, the click ends here.
    if (prtnum == 0)
        Refuse(QStringLiteral("无打印报表格式文件！"));
    // 1 is the OK answer; any other answer keeps the template.
    if (ShowMsgDlg(DlgIcon::Question, DlgButtons::OkCancel,
                   QStringLiteral("确定要删除该打印格式吗！？")) != 1)
        return;
    const BillPrintOps::Outcome o = BillPrintOps::Remove(DmFrm->ADOConnConfig, m_code, prtnum);
    // Requeries before check, so the grid matches the table even when the removal failed.
    Requery();
    check(o);
}

void ShowBillPrint(const QString& billName, const QString& code, const QString& billnum)
{
    PrintData::BillData data;
    data.code = code.trimmed();
    data.billnum = billnum;
    // The member receipt binds no bill: only the variables print.
    if (code.trimmed().compare(QLatin1String("HYGL"), Qt::CaseInsensitive) != 0) {
        // For any code other than HYGL, the bill's data are read before the chooser exists; the
        // form gets them by move and keeps them for every button.
        try {
            // Replaces the whole structure, so code and billnum are whatever Read returns, not the
            // two values set above.
            data = PrintData::Read(DmFrm->ADOConnMain, code.trimmed(), billnum, PrintDecimals());
        } catch (const DbError& e) {
            ReportDbError(e);
            return; // the chooser does not open
        }
    }
    TOth_BillPrintfrm form(billName, code, billnum, std::move(data));
    ExecDialog(form);
}

// ---------------------------------------------------------------- add dialog

TOth_BillPrintAddfrm::TOth_BillPrintAddfrm(const QString& code, const QString& billName, bool edit,
                                           int prtnum, QWidget* parent)
    : TBaseModfrm(parent), m_code(code.trimmed()), m_billName(billName.trimmed()), m_edit(edit),
      m_prtnum(prtnum)
{
    setObjectName(QStringLiteral("TOth_BillPrintAddfrm"));
    setWindowTitle(QStringLiteral("打印报表管理") +
                   (edit ? QStringLiteral("-编辑") : QStringLiteral("-新增")));
    auto* v = new QVBoxLayout(this);
    auto* g = new QGridLayout;
    Prtname = new QLineEdit(this);
    Prtname->setObjectName(QStringLiteral("Prtname"));
    Rem = new QLineEdit(this);
    Rem->setObjectName(QStringLiteral("Rem"));
    g->addWidget(new QLabel(QStringLiteral("格式名称*："), this), 0, 0);
    g->addWidget(Prtname, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("备    注："), this), 1, 0);
    g->addWidget(Rem, 1, 1);
    v->addStretch();
    v->addLayout(g);
    v->addStretch();
    auto* bar = new QHBoxLayout;
    bar->addStretch();
    Btadd = new QPushButton(edit ? QStringLiteral("保存(&A)") : QStringLiteral("新增(&A)"), this);
    Btadd->setObjectName(QStringLiteral("Btadd"));
    Btadd->setDefault(true);
    btcancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    btcancel->setObjectName(QStringLiteral("btcancel"));
    bar->addWidget(Btadd);
    bar->addWidget(btcancel);
    v->addLayout(bar);
    connect(Btadd, &QPushButton::clicked, this, [this] { RunAction([this] { BtaddClick(); }); });
    connect(btcancel, &QPushButton::clicked, this, &QDialog::reject);
    // In edit mode, the fields start from the stored row of prtnum, trimmed; when no row matches,
    // they stay empty.
    if (edit)
        for (const BillPrintOps::Row& r : BillPrintOps::List(DmFrm->ADOConnConfig, m_code))
            if (r.prtnum == prtnum) {
                Prtname->setText(r.prtname.trimmed());
                Rem->setText(r.rem.trimmed());
            }
    resize(311, 165);
}

void TOth_BillPrintAddfrm::BtaddClick()
{
    // A blank name refuses with the focus back on the field, and the dialog stays open for another
    // try.
    if (Prtname->text().trimmed().isEmpty()) {
        Prtname->setFocus();
        Refuse(QStringLiteral("必须输入格式名称，否则无法创建！"));
    }
    const BillPrintOps::Outcome o =
        m_edit ? BillPrintOps::Rename(DmFrm->ADOConnConfig, m_code, m_prtnum, Prtname->text(),
                                      Rem->text())
               : BillPrintOps::Add(DmFrm->ADOConnConfig, m_code, m_billName, Prtname->text(),
                                   Rem->text());
    // When BillPrintOps reports the row dropped, the dialog closes first, with ResultPrtnum still
    // 0, so the caller requeries. Otherwise only the message shows and the dialog stays open.
    if (!o.ok) {
        if (o.rowDropped)
            reject();
        Refuse(o.message);
    }
    // The number the chooser's Requery selects afterwards.
    ResultPrtnum = o.prtnum;
    accept();
}

int ShowBillPrintAdd(const QString& code, const QString& billName, const QString& mode, int prtnum,
                     QWidget* parent)
{
    // Any mode other than exactly "edit" adds a template.
    TOth_BillPrintAddfrm form(code, billName, mode == QLatin1String("edit"), prtnum, parent);
    ExecDialog(form);
    // Stays 0 unless BtaddClick succeeded, as ResultPrtnum starts at 0.
    return form.ResultPrtnum;
}
