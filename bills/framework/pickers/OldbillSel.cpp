/*
 * Runs the source-bill line picker. The top grid lists audited source bills that still have open
 * lines, within a date range and for the partner named in the group box. The bottom grid lists the
 * open lines of the bill under the cursor, each with a tick box. The constructor lays out the
 * widgets, loads the "seloldbill" grid designs of the source and runs Find once. Find fills
 * AdoMain and then calls LoadLines, which refills ADOList only when the current header row has
 * changed, with m_shownRow holding the row last loaded. Confirm hands the ticked lines to
 * CopyOldbillLines and adds the count to Copied, which SelectOldbillLines turns into its result.
 */
#include "BillLineTarget.h"
#include "BillPickers.h"
#include "DataSet.h"
#include "DbGrid.h"
#include "DialogExec.h"
#include "Dialogs.h"
#include "GridLayout.h"
#include "PickerForms.h"
#include "SysPub.h"

#include <QDateEdit>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// Font colours of the counters in the line grid.
void colourLines(DbGrid* g, const QString& source)
{
    // paint changes the title colour of the column bound to one field. A field the grid lacks (col
    // < 0) is skipped, so a source without that counter column is left alone.
    auto paint = [g](const char* field, const QColor& c) {
        const int col = g->ColumnByField(QLatin1String(field));
        if (col < 0)
            return;
        GridColumn gc = g->Column(col);
        gc.TitleColor = c;
        g->SetColumn(col, gc);
    };
    const QColor red(Qt::red), blue(Qt::blue);
    // CGRK and XSCK show BackQuan, the returned counter, in red and the open NoQuan in blue. STRK
    // and WTDX colour both their quantity and sum counters. Every other source marks NoQuan red
    // and OverQuan blue.
    if (source == QLatin1String("CGRK") || source == QLatin1String("XSCK")) {
        paint("NoQuan", blue);
        paint("BackQuan", red);
    } else if (source == QLatin1String("STRK") || source == QLatin1String("WTDX")) {
        paint("OverQuan", blue);
        paint("OverSum", blue);
        paint("BackQuan", red);
        paint("BackSum", red);
    } else {
        paint("NoQuan", red);
        paint("OverQuan", blue);
    }
}

} // namespace

TSel_Oldbillfrm::TSel_Oldbillfrm(const QString& callerCode, const QString& gysnum,
                                 const QString& khnum, BillLineTarget& lines, const QString& ckname,
                                 const QString& cknum, const QString& source, QWidget* parent)
    : TBaseModfrm(parent), m_caller(callerCode), m_gysnum(gysnum.trimmed()),
      m_khnum(khnum.trimmed()), m_ckname(ckname), m_cknum(cknum), m_source(source), m_lines(lines)
{
    setObjectName(QStringLiteral("TSel_Oldbillfrm"));
    const QString caption = OldbillCaption(source);
    // An unknown source gives an empty caption from OldbillCaption, and the generic title is used.
    setWindowTitle(caption.isEmpty() ? QStringLiteral("订单选择") : caption);
    resize(820, 560);
    auto* v = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    Allsel = new QPushButton(QStringLiteral("全部选择(&D)"), this);
    Allsel->setObjectName(QStringLiteral("Allsel"));
    Allfalsh = new QPushButton(QStringLiteral("全部取消(&X)"), this);
    Allfalsh->setObjectName(QStringLiteral("Allfalsh"));
    Btent = new QPushButton(QStringLiteral("确定(&A)"), this);
    Btent->setObjectName(QStringLiteral("Btent"));
    Btclose = new QPushButton(QStringLiteral("取消(&C)"), this);
    Btclose->setObjectName(QStringLiteral("Btclose"));
    bar->addWidget(Allsel);
    bar->addWidget(Allfalsh);
    bar->addStretch(1);
    bar->addWidget(Btent);
    bar->addWidget(Btclose);
    v->addLayout(bar);

    GroupBox3 = new QGroupBox(this);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    const QString group = OldbillGroupCaption(source);
    GroupBox3->setTitle(group.isEmpty() ? QStringLiteral("查询条件") : group);
    auto* g = new QHBoxLayout(GroupBox3);
    sdate = PickerDateBox(GroupBox3, "sdate");
    edate = PickerDateBox(GroupBox3, "edate");
    Label3 = new ElidedLabel(GroupBox3);
    Label3->setObjectName(QStringLiteral("Label3"));
    btfind = new QPushButton(QStringLiteral("查询(&F)"), GroupBox3);
    btfind->setObjectName(QStringLiteral("btfind"));
    g->addWidget(new QLabel(QStringLiteral("日期范围："), GroupBox3));
    g->addWidget(sdate);
    g->addWidget(new QLabel(QStringLiteral("至"), GroupBox3));
    g->addWidget(edate);
    g->addSpacing(16);
    // The partner takes the room up to "查询", a long name shortened there.
    g->addWidget(Label3, 1);
    g->addWidget(btfind);
    v->addWidget(GroupBox3);

    auto* split = new QSplitter(Qt::Vertical, this);
    MainGrid = new DbGrid(split);
    MainGrid->setObjectName(QStringLiteral("MainGrid"));
    MainGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    MainGrid->SetGridReadOnly(true);
    MainGrid->SetSumListActive(true);
    MainGrid->setToolTip(QStringLiteral("双击选择订单 所有明细数据"));
    ListGrid = new DbGrid(split);
    ListGrid->setObjectName(QStringLiteral("ListGrid"));
    ListGrid->SetSumListActive(true);
    split->addWidget(MainGrid);
    split->addWidget(ListGrid);
    v->addWidget(split, 1);

    AdoMain = new DataSet(this);
    ADOList = new DataSet(this);
    // Both grids take their columns from this source's "seloldbill" design: band 0 feeds the
    // header grid and band 1 the line grid, matching the two registrations in registerSources.
    LoadGridCols(MainGrid, QStringLiteral("seloldbill"), source, true, 0);
    LoadGridCols(ListGrid, QStringLiteral("seloldbill"), source, true, 1);
    // Only the tick is typed into.
    if (const int c = ListGrid->ColumnByField(QStringLiteral("IsSel")); c >= 0) {
        // IsSel arrives from the lines query as 0 on every row. Making its column an editable
        // checkbox is what lets ticks reach Confirm.
        GridColumn tick = ListGrid->Column(c);
        tick.Checkboxes = true;
        tick.ReadOnly = false;
        ListGrid->SetColumn(c, tick);
    }
    colourLines(ListGrid, source);
    MainGrid->SetDataSet(AdoMain);
    ListGrid->SetDataSet(ADOList);

    // From the first of January of the server's year to its day.
    const QDate today = QDate::fromString(GetServerDate(), QStringLiteral("yyyy-MM-dd"));
    // With a server date of 2024-05-20 the range becomes 2024-01-01 to 2024-05-20.
    sdate->setDate(QDate(today.year(), 1, 1));
    edate->setDate(today);

    bool supplier = false;
    // OldbillPartner chooses the supplier or customer code that the header query filters on and
    // reports which of the two it chose. The label shows that partner's name from Z_Gys or Z_Kh.
    // SCLL has no partner, so its label is hidden.
    const QString partner = OldbillPartner(source, m_gysnum, m_khnum, &supplier);
    if (source == QLatin1String("SCLL")) {
        Label3->setVisible(false);
    } else {
        RunAction([&] {
            const QString name =
                ScalarOn(DmFrm->ADOConnMain,
                         supplier ? QStringLiteral("SELECT gysname FROM Z_Gys WHERE gysnum = ?")
                                  : QStringLiteral("SELECT khname FROM Z_Kh WHERE khnum = ?"),
                         {partner})
                    .toString()
                    .trimmed();
            Label3->SetName(supplier ? QStringLiteral("供应商：") : QStringLiteral("客户："), name);
        });
    }

    // Moving the header cursor reloads the lines. LoadLines returns early for the row already
    // shown, so repeated signals for one row do not query again.
    connect(MainGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { RunAction([this] { LoadLines(); }); });
    connect(btfind, &QPushButton::clicked, this, [this] { RunAction([this] { Find(); }); });
    connect(Allsel, &QPushButton::clicked, this, [this] { TickAll(true); });
    connect(Allfalsh, &QPushButton::clicked, this, [this] { TickAll(false); });
    connect(Btent, &QPushButton::clicked, this, [this] { Confirm(); });
    // A double click ticks every line of the shown bill and confirms, copying the whole open
    // remainder of that bill in one step. An empty header list does nothing.
    connect(MainGrid, &QAbstractItemView::doubleClicked, this, [this] {
        if (AdoMain->RecordCount() == 0)
            return;
        TickAll(true);
        Confirm();
    });
    connect(Btclose, &QPushButton::clicked, this, [this] { reject(); });
    AddHelpKey(this);
    RunAction([this] { Find(); });
}

void TSel_Oldbillfrm::Find()
{
    // An unknown source gives empty SQL, and the grids keep their contents.
    const SqlWithBinds q = OldbillHeadSql(m_source, m_gysnum, m_khnum,
                                          sdate->date().toString(QStringLiteral("yyyy-MM-dd")),
                                          edate->date().toString(QStringLiteral("yyyy-MM-dd")));
    if (q.sql.isEmpty())
        return;
    // m_shownRow is reset before reopening, so LoadLines queries again even when the new current
    // row has the same index as the old one.
    m_shownRow = -1;
    AdoMain->Open(q.sql, q.binds);
    if (AdoMain->RecordCount() > 0)
        MainGrid->SetCurrentRecord(0);
    LoadLines();
}

void TSel_Oldbillfrm::LoadLines()
{
    if (AdoMain->RecordCount() == 0) {
        ADOList->Close();
        m_shownRow = -1;
        return;
    }
    // With no current record (-1) the first header row is used.
    const int r = MainGrid->CurrentRecord() >= 0 ? MainGrid->CurrentRecord() : 0;
    // The IsOpen test makes a closed line set, as left by an empty search, load again for the same
    // row.
    if (r == m_shownRow && ADOList->IsOpen())
        return;
    m_shownRow = r;
    const SqlWithBinds q =
        OldbillLinesSql(m_source, AdoMain->Value(r, QStringLiteral("Billnum")).toString());
    ADOList->Open(q.sql, q.binds);
    colourLines(ListGrid, m_source);
}

void TSel_Oldbillfrm::TickAll(bool on)
{
    // Without header rows there are no lines to tick.
    if (AdoMain->RecordCount() == 0)
        return;
    // The grid's pending edit is ended before every row's IsSel is set to 1 or 0.
    ListGrid->PostEdit();
    for (int r = 0; r < ADOList->RecordCount(); ++r)
        ADOList->SetValue(r, QStringLiteral("IsSel"), on ? 1 : 0);
}

void TSel_Oldbillfrm::Confirm()
{
    ListGrid->PostEdit();
    // With no open or empty lines the dialog closes and Copied is unchanged, so the caller learns
    // that nothing new was added.
    if (!ADOList->IsOpen() || ADOList->RecordCount() == 0) {
        accept();
        return;
    }
    try {
        // Copied accumulates over Confirm calls. After a failure left the dialog open, a later
        // success adds its own count, and lines already in the bill are skipped by
        // CopyOldbillLines, so they are not counted twice.
        Copied += CopyOldbillLines(*ADOList, m_caller, m_source, m_ckname, m_cknum, m_lines);
    } catch (const std::exception&) {
        // The lines copied so far stay in the bill; the dialog stays open.
        ShowInfo(QStringLiteral("数据库连接错误！请重新登录！"));
        return;
    }
    accept();
}

bool SelectOldbillLines(const QString& callerCode, const QString& gysnum, const QString& khnum,
                        BillLineTarget& lines, const QString& ckname, const QString& cknum,
                        const QString& sourceCode)
{
    // The dialog lives on the stack for the run of ExecDialog. The result is true only when at
    // least one line was added.
    TSel_Oldbillfrm f(callerCode, gysnum, khnum, lines, ckname, cknum, sourceCode);
    ExecDialog(f);
    return f.Copied > 0;
}
