/*
 * Lists one partner's open bills so the user can tick them and copy them into a FundsLineCalc. The
 * constructor loads Engine::OpenItems into Items and appends one row per item, in the same order,
 * to the in-memory ADOQuery1; row i therefore stands for Items[i], and no rows are removed here.
 * Tick state lives only in the IsSel column, which Tick, Toggle, TickAll, the mouse and the keys
 * change. BtselClick walks the rows together with Items and passes ticked ones to AddOpenItem,
 * counting Copied. SelHeadBill shows the dialog modally and returns that count.
 */
#include "Sel_HeadBill.h"

#include "BillDispatch.h"
#include "DataSet.h"
#include "DbGrid.h"
#include "DialogExec.h"
#include "Dialogs.h"
#include "Dm.h"
#include "ElidedLabel.h"
#include "GridLayout.h"
#include "SysPubUi.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

using Engine::OpenMode;

namespace {

// Key under which LoadGridCols finds a saved column layout for each mode; YUSK, or any value
// outside the first three cases, gives "YUSK".
const char* modeKey(OpenMode m)
{
    switch (m) {
    case OpenMode::YFK:
        return "YFK";
    case OpenMode::YUFK:
        return "YUFK";
    case OpenMode::YSK:
        return "YSK";
    case OpenMode::YUSK:
        break;
    }
    return "YUSK";
}

// The paid and open columns of each mode, as the picker's layouts name
// them.
QString doneField(OpenMode m)
{
    // These names only label picker columns. The lines get their amounts from Items through
    // AddOpenItem, not from these cells, so the spelling differs from FundsLineRules without
    // effect.
    switch (m) {
    case OpenMode::YFK:
        return QStringLiteral("Yespay");
    case OpenMode::YUFK:
        return QStringLiteral("YesHxpay");
    case OpenMode::YSK:
        return QStringLiteral("YesGet");
    case OpenMode::YUSK:
        break;
    }
    return QStringLiteral("YesHxGet");
}

QString openField(OpenMode m)
{
    switch (m) {
    case OpenMode::YFK:
        return QStringLiteral("Nopay");
    case OpenMode::YUFK:
        return QStringLiteral("NoHxpay");
    case OpenMode::YSK:
        return QStringLiteral("NoGet");
    case OpenMode::YUSK:
        break;
    }
    return QStringLiteral("NoHxGet");
}

// Colour of the rows for which NotTaken is true.
const QColor kNotTaken(0xFF, 0xFF, 0x80); // the write-off does not take these rows

} // namespace

// The window title, and, from its third character on, the heading text in the constructor.
QString HeadBillCaption(OpenMode m)
{
    switch (m) {
    case OpenMode::YFK:
        return QStringLiteral("选择应付款单据");
    case OpenMode::YUFK:
        return QStringLiteral("选择预付款单据");
    case OpenMode::YSK:
        return QStringLiteral("选择应收款单据");
    case OpenMode::YUSK:
        break;
    }
    return QStringLiteral("选择预收款单据");
}

// "客户：" name " 共有：N条应收单据" (or " 无应收单据"), a long name shortened.
static void ShowHeadBillCount(ElidedLabel* label, OpenMode m, const QString& name, int rows)
{
    // For example, 3 rows in YSK mode give "客户：", the name and " 共有：3条应收单据". Due modes end in 单据
    // and others in 数据, and 0 rows give " 无应收单据".
    const bool sup = Engine::IsSupplierMode(m);
    const QString kind = m == OpenMode::YFK    ? QStringLiteral("应付")
                         : m == OpenMode::YUFK ? QStringLiteral("预付")
                         : m == OpenMode::YSK  ? QStringLiteral("应收")
                                               : QStringLiteral("预收");
    const QString count =
        rows == 0
            ? QStringLiteral(" 无") + kind + QStringLiteral("单据")
            : QStringLiteral(" 共有：") + QString::number(rows) + QStringLiteral("条") + kind +
                  (Engine::IsDueMode(m) ? QStringLiteral("单据") : QStringLiteral("数据"));
    label->SetName(sup ? QStringLiteral("供应商：") : QStringLiteral("客户："), name, count);
}

TSel_headbillfrm::TSel_headbillfrm(FundsLineCalc& target, const QString& partner,
                                   const QString& partnerName, const QString& callerCode,
                                   OpenMode mode, const QString& editing, QWidget* parent)
    : TBaseModfrm(parent), m_target(target), m_caller(callerCode), m_mode(mode)
{
    setObjectName(QStringLiteral("TSel_headbillfrm"));
    setWindowTitle(HeadBillCaption(mode));
    resize(820, 480);
    auto* v = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    QFont f = Label2->font();
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    Label2->setFont(f);
    Label1 = new ElidedLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    // The count takes the room the heading leaves, right-aligned.
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    head->addWidget(Label2);
    head->addWidget(Label1, 1);
    head->addSpacing(15);
    v->addLayout(head);
    DBGridEh1 = new DbGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh1->SetGridReadOnly(true);
    DBGridEh1->setTabKeyNavigation(false); // Tab goes on to the buttons
    v->addWidget(DBGridEh1, 1);
    auto* bar = new QHBoxLayout;
    auto button = [&](const char* name, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QLatin1String(name));
        // With auto-default off, no button becomes default on focus, so Enter on the grid is left
        // to eventFilter.
        b->setAutoDefault(false);
        return b;
    };
    Allsel = button("Allsel", "全部选择(&D)");
    Allfalsh = button("Allfalsh", "全部取消(&X)");
    btSeebill = button("btSeebill", "查看单据");
    Btsel = button("Btsel", "确定(&Z)");
    Btclose = button("Btclose", "取消(&C)");
    bar->addWidget(Allsel);
    bar->addWidget(Allfalsh);
    bar->addWidget(btSeebill);
    bar->addStretch(1);
    bar->addWidget(Btsel);
    bar->addWidget(Btclose);
    v->addLayout(bar);

    const bool due = Engine::IsDueMode(mode);
    // "选择应付款单据" becomes the heading "应付款单据选择".
    Label2->setText(QString(HeadBillCaption(mode)).mid(2) + QStringLiteral("选择"));
    btSeebill->setVisible(due);

    // Column order of the in-memory set; the row list built while loading must follow this order.
    const QStringList fields = {QStringLiteral("IsSel"),
                                QStringLiteral("oldbillnum"),
                                QStringLiteral("oldbilldate"),
                                QStringLiteral("oldbilltype"),
                                QStringLiteral("oldbilltypenum"),
                                QStringLiteral("Mxbilltype"),
                                QStringLiteral("Mxbilltypenum"),
                                QStringLiteral("oldTotsum"),
                                QStringLiteral("OldyhSum"),
                                doneField(mode),
                                openField(mode),
                                QStringLiteral("Rem")};
    ADOQuery1 = new DataSet(this);
    ADOQuery1->OpenMemory(fields);
    // A saved layout is used when one exists; otherwise default columns are built from the data
    // set.
    LoadGridCols(DBGridEh1, QStringLiteral("sel_headbill"), QLatin1String(modeKey(mode)), true, 0);
    if (DBGridEh1->ColumnCount() == 0)
        DBGridEh1->SetDefaultColumns();
    if (const int c = DBGridEh1->ColumnByField(QStringLiteral("IsSel")); c >= 0) {
        GridColumn tick = DBGridEh1->Column(c);
        tick.Checkboxes = true;
        DBGridEh1->SetColumn(c, tick);
    }
    DBGridEh1->SetSumListActive(true);
    if (DBGridEh1->ColumnCount() > 0) {
        GridColumn c0 = DBGridEh1->Column(0);
        c0.FooterType = TFooterValueType::StaticText;
        c0.FooterText = QStringLiteral("合计:");
        DBGridEh1->SetColumn(0, c0);
    }
    DBGridEh1->SetDataSet(ADOQuery1);
    // Same ZJHX and due-mode condition that NotTaken checks, so the colouring marks exactly the
    // rows BtselClick skips.
    if (m_caller == QLatin1String("ZJHX") && due)
        DBGridEh1->SetRowColorRule([this](int row) {
            return NotTaken(row) ? RowColors{kNotTaken, {}} : RowColors{};
        });

    // A blank partner leaves Items and the grid empty. Each row starts unticked with IsSel 0, and
    // amounts are stored as FromMicros values.
    RunAction([&] {
        if (partner.trimmed().isEmpty())
            return;
        Items = Engine::OpenItems(DmFrm->ADOConnMain, mode, partner, editing);
        QVariantList row;
        for (const Engine::OpenItem& it : Items) {
            row = {0,
                   it.oldbillnum,
                   it.oldbilldate.isValid()
                       ? QVariant(it.oldbilldate.toString(QStringLiteral("yyyy-MM-dd")))
                       : QVariant(),
                   it.oldbilltype,
                   it.oldbilltypenum,
                   it.mxbilltype,
                   it.mxbilltypenum,
                   Engine::FromMicros(it.total),
                   Engine::FromMicros(it.discount),
                   Engine::FromMicros(it.settled),
                   Engine::FromMicros(it.open),
                   QString()};
            ADOQuery1->AppendRow(row);
        }
    });
    // Runs after loading, so the count and footer reflect what was actually appended.
    ShowHeadBillCount(Label1, mode, partnerName.trimmed(), ADOQuery1->RecordCount());
    DBGridEh1->RecalcFooter();
    if (ADOQuery1->RecordCount() > 0)
        DBGridEh1->SetCurrentRecord(0);

    connect(Allsel, &QPushButton::clicked, this, [this] { TickAll(true); });
    connect(Allfalsh, &QPushButton::clicked, this, [this] { TickAll(false); });
    connect(Btsel, &QPushButton::clicked, this, [this] { RunAction([this] { BtselClick(); }); });
    connect(Btclose, &QPushButton::clicked, this, [this] { reject(); });
    connect(btSeebill, &QPushButton::clicked, this,
            [this] { RunAction([this] { btSeebillClick(); }); });
    // A click on the tick box sets or clears it, as Space does; a double
    // click elsewhere on a row ticks it.
    connect(DBGridEh1, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
        if (i.column() == DBGridEh1->ColumnByField(QStringLiteral("IsSel")))
            Toggle(i.row());
    });
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.column() != DBGridEh1->ColumnByField(QStringLiteral("IsSel")))
            Tick(i.row());
    });
    DBGridEh1->installEventFilter(this);
    auto* help = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(help, &QShortcut::activated, this,
            [this] { RunAction([] { OpenHelpTopic(QStringLiteral("htm/选择未付款单据.htm")); }); });
    // "查看单据" opens only bills whose window exists.
    auto seeable = [this] {
        const int r = DBGridEh1->CurrentRecord();
        btSeebill->setEnabled(
            r >= 0 && r < ADOQuery1->RecordCount() &&
            BillWindowExists(ADOQuery1->Value(r, QStringLiteral("oldbilltypenum")).toString()));
    };
    // Run once now as well, so the button's state matches the first row before any move.
    connect(DBGridEh1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, seeable);
    seeable();
    DBGridEh1->setFocus();
}

// Indexes Items by grid row, which relies on rows matching Items one to one.
bool TSel_headbillfrm::NotTaken(int row) const
{
    return row >= 0 && row < int(Items.size()) && Engine::IsDueMode(m_mode) &&
           m_caller == QLatin1String("ZJHX") && Items[size_t(row)].open < 0;
}

// A row without a bill number can never be ticked this way.
void TSel_headbillfrm::Tick(int row)
{
    if (row < 0 || row >= ADOQuery1->RecordCount() ||
        ADOQuery1->Value(row, QStringLiteral("oldbillnum")).toString().trimmed().isEmpty())
        return;
    ADOQuery1->SetValue(row, QStringLiteral("IsSel"), 1);
}

void TSel_headbillfrm::Toggle(int row)
{
    if (row >= 0 && row < ADOQuery1->RecordCount() &&
        ADOQuery1->Value(row, QStringLiteral("IsSel")).toInt() != 0)
        ADOQuery1->SetValue(row, QStringLiteral("IsSel"), 0);
    else
        Tick(row);
}

// Both keys are consumed, so the grid does not also act on Enter or Space.
bool TSel_headbillfrm::eventFilter(QObject* o, QEvent* e)
{
    // Enter takes the ticked bills, as in the other pickers.
    if (o == DBGridEh1 && e->type() == QEvent::KeyPress &&
        (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Return ||
         static_cast<QKeyEvent*>(e)->key() == Qt::Key_Enter)) {
        Btsel->click();
        return true;
    }
    if (o == DBGridEh1 && e->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(e)->key() == Qt::Key_Space) {
        Toggle(DBGridEh1->CurrentRecord());
        return true;
    }
    return TBaseModfrm::eventFilter(o, e);
}

// Unlike Tick, this ticks rows without a bill number and rows NotTaken marks; BtselClick still
// skips the latter.
void TSel_headbillfrm::TickAll(bool on)
{
    for (int r = 0; r < ADOQuery1->RecordCount(); ++r)
        ADOQuery1->SetValue(r, QStringLiteral("IsSel"), on ? 1 : 0);
}

// The loop stops at the shorter of the rows and Items. Bills already on a line are refused by
// AddOpenItem and not counted, and the dialog is accepted even when nothing was copied.
void TSel_headbillfrm::BtselClick()
{
    for (int r = 0; r < ADOQuery1->RecordCount() && r < int(Items.size()); ++r) {
        if (ADOQuery1->Value(r, QStringLiteral("IsSel")).toInt() == 0)
            continue;
        // A write-off takes no due bill that lowers the debt.
        if (NotTaken(r))
            continue;
        if (m_target.AddOpenItem(Items[size_t(r)]))
            ++Copied;
    }
    accept();
}

// Refuse is called with a message when no row is current or when the row is opening-balance data
// (期初数据). The dialog is rejected before the bill opens, so SelHeadBill returns 0.
void TSel_headbillfrm::btSeebillClick()
{
    const int r = DBGridEh1->CurrentRecord();
    if (ADOQuery1->RecordCount() == 0 || r < 0)
        Refuse(QStringLiteral("无数据！"));
    if (ADOQuery1->Value(r, QStringLiteral("oldbilltype")).toString().trimmed() ==
        QStringLiteral("期初数据"))
        Refuse(QStringLiteral("期初数据无源单！"));
    const QString code = ADOQuery1->Value(r, QStringLiteral("oldbilltypenum")).toString().trimmed();
    const QString num = ADOQuery1->Value(r, QStringLiteral("oldbillnum")).toString().trimmed();
    reject();
    OpenBillByType(code, num, false);
}

// Copied is read after the modal run, so it counts only lines added by BtselClick.
int SelHeadBill(FundsLineCalc& target, const QString& partner, const QString& partnerName,
                const QString& callerCode, OpenMode mode, const QString& editing)
{
    TSel_headbillfrm f(target, partner, partnerName, callerCode, mode, editing);
    ExecDialog(f);
    return f.Copied;
}
