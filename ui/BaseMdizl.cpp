#include "BaseMdizl.h"

#include "DataSet.h"
#include "DbGrid.h"
#include "Dialogs.h"
#include "Dm.h"
#include "ElidedLabel.h"
#include "FormEvents.h"
#include "GridLayout.h"
#include "GridPrint.h"
#include "Icons.h"
#include "Oth_TableSet.h"
#include "PubState.h"
#include "SysPub.h"
#include "SysPubUi.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// The width of the count line at the right of the status bar; a longer
// line takes more, as far as the key hint leaves room.
constexpr int kStatusWidth = 260;
} // namespace

TbaseMdizlfrm::TbaseMdizlfrm(const QString& modKey, const QString& modName, QWidget* parent)
    : TBaseMdifrm(parent)
{
    ModKey = modKey;
    ModName = modName;
    resize(760, 480);
    toolBar = new QFrame(this);
    toolBar->setObjectName(QStringLiteral("Panel1"));
    toolBar->setFrameShape(QFrame::StyledPanel);
    auto* tools = new QHBoxLayout(toolBar);
    tools->setContentsMargins(4, 2, 4, 2);
    tools->setSpacing(2);
    auto button = [&](const char* name, const char* text, const char* icon) {
        QToolButton* b = MakeToolButton(toolBar, name, text, icon);
        tools->addWidget(b);
        return b;
    };
    Baddlb = button("Baddlb", "新增类别", "folder-new");
    Badd = button("Badd", "新增", "list-add");
    Bedit = button("Bedit", "修改", "document-properties");
    Bdel = button("Bdel", "删除", "edit-delete");
    btEditlb = button("btEditlb", "修改类别", "folder-open");
    btdellb = button("btdellb", "删除类别", "user-trash");
    Btal = button("Btal", "表格列", "x-office-spreadsheet-template");
    Bsee = button("Bsee", "预览", "document-print-preview");
    Bsee->hide();
    Bprint = button("Bprint", "打印", "document-print");
    Bout = button("Bout", "导出", "x-office-spreadsheet");
    btin = button("btin", "导入", "document-open");
    isstop = button("isstop", "禁用", "process-stop");
    Fisstop = button("Fisstop", "反禁用", "media-playback-start");
    Bflash = button("Bflash", "刷新", "view-refresh");
    Bfind = button("Bfind", "高级查询", "system-search");
    bthelp = button("bthelp", "帮助", "help-browser");
    Bclose = button("Bclose", "关闭", "system-log-out");
    tools->addStretch();

    titlePanel = new QFrame(this);
    titlePanel->setObjectName(QStringLiteral("Topname"));
    titlePanel->setFixedHeight(40);
    titleLabel = new QLabel(titlePanel);
    titleLabel->setObjectName(QStringLiteral("Label1"));
    titleLabel->setTextFormat(Qt::PlainText);
    QFont big = titleLabel->font();
    big.setPointSize(big.pointSize() + 5);
    big.setBold(true);
    titleLabel->setFont(big);
    auto* qlabel = new QLabel(QStringLiteral("编码\\名称快速查询："), titlePanel);
    Qfind = new QLineEdit(titlePanel);
    Qfind->setObjectName(QStringLiteral("Qfind"));
    Qfind->resize(150, 22);
    btfindgo = new QPushButton(QStringLiteral("查询"), titlePanel);
    btfindgo->setObjectName(QStringLiteral("btfindgo"));
    SetIcon(btfindgo, QStringLiteral("edit-find"));
    btfindgo->resize(50, 25);
    zdnum = new QCheckBox(QStringLiteral("新增时自动编码"), titlePanel);
    zdnum->setObjectName(QStringLiteral("zdnum"));
    zdnum->adjustSize();
    zdnum->hide();
    // The caption of the find box stays just left of it (FormResize).
    qlabel->setObjectName(QStringLiteral("QfindLabel"));
    qlabel->adjustSize();

    categoryTree = new QTreeWidget(this);
    categoryTree->setObjectName(QStringLiteral("TreeView1"));
    categoryTree->setHeaderHidden(true);
    categoryTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    categoryTree->setContextMenuPolicy(Qt::CustomContextMenu);
    grid = new DbGrid(this);
    grid->setObjectName(QStringLiteral("DBGridEh1"));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    ADOQuery1 = new DataSet(this);
    ADOTree = new DataSet(this);
    grid->SetDataSet(ADOQuery1);
    auto* split = new QSplitter(this);
    split->addWidget(categoryTree);
    split->addWidget(grid);
    split->setStretchFactor(1, 1);
    split->setSizes({170, 590});

    statusBar = new QFrame(this);
    statusBar->setObjectName(QStringLiteral("Panelbar"));
    statusBar->setFixedHeight(22);
    statusBar->setFrameShape(QFrame::StyledPanel);
    keyHint = new QLabel(QStringLiteral("F1:新增,F2:修改"), statusBar);
    keyHint->setObjectName(QStringLiteral("bar1"));
    keyHint->adjustSize();
    statusText = new QLabel(statusBar);
    statusText->setObjectName(QStringLiteral("bar3"));
    statusText->setTextFormat(Qt::PlainText);
    statusText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    statusText->resize(kStatusWidth, 18);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(toolBar);
    v->addWidget(titlePanel);
    v->addWidget(split, 1);
    v->addWidget(statusBar);

    TreeMenu = new QMenu(this);
    GridMenu = new QMenu(this);
    // Menu items run their toolbar button, so they pass the same check.
    auto item = [](QMenu* menu, const char* text, QToolButton* b) {
        QAction* a = menu->addAction(b->icon(), QString::fromUtf8(text));
        QObject::connect(a, &QAction::triggered, b, &QToolButton::click);
    };
    item(TreeMenu, "新增类别", Baddlb);
    item(TreeMenu, "修改类别", btEditlb);
    item(TreeMenu, "删除类别", btdellb);
    item(GridMenu, "新增", Badd);
    item(GridMenu, "修改", Bedit);
    item(GridMenu, "删除", Bdel);
    connect(categoryTree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { TreeMenu->popup(categoryTree->viewport()->mapToGlobal(p)); });
    connect(grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { GridMenu->popup(grid->viewport()->mapToGlobal(p)); });
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    f1->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f1, &QShortcut::activated, Badd, &QToolButton::click);
    auto* f2 = new QShortcut(QKeySequence(Qt::Key_F2), this);
    f2->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f2, &QShortcut::activated, Bedit, &QToolButton::click);

    OnClick(Badd, this, [this] { BaddClick(); });
    OnClick(Baddlb, this, [this] { BaddlbClick(); });
    OnClick(Bedit, this, [this] { BeditClick(); });
    OnClick(btEditlb, this, [this] { btEditlbClick(); });
    OnClick(Bdel, this, [this] { BdelClick(); });
    OnClick(btdellb, this, [this] { btdellbClick(); });
    OnClick(btin, this, [this] { btinClick(); });
    OnClick(isstop, this, [this] { isstopClick(); });
    OnClick(Fisstop, this, [this] { FisstopClick(); });
    OnClick(Btal, this, [this] { BtalClick(); });
    OnClick(Bprint, this, [this] { BprintClick(); });
    OnClick(Bout, this, [this] { BoutClick(); });
    OnClick(Bflash, this, [this] { BflashClick(); });
    OnClick(Bfind, this, [this] { BfindClick(); });
    OnClick(btfindgo, this, [this] { btfindgoClick(); });
    OnClick(bthelp, this, [this] { bthelpClick(); });
    OnClick(Bclose, this, [this] { BcloseClick(); });
    WatchGridLayout(grid);
}

void TbaseMdizlfrm::WatchGridLayout(DbGrid* watched)
{
    connect(watched, &DbGrid::ColWidthsChanged, this, [this] { IsColChanged = 1; });
    connect(watched, &DbGrid::ColumnMoved, this, [this] { IsColChanged = 1; });
}

void TbaseMdizlfrm::FormShow()
{
    if (TakesChildSize())
        FitChildToArea(this);
    EnableTitleSort(this, QStringLiteral("数据库连接错误！请重新登录！"), false);
}

void TbaseMdizlfrm::showEvent(QShowEvent* e)
{
    TBaseMdifrm::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
    FormResize();
}

void TbaseMdizlfrm::FormResize()
{
    zdnum->move(titlePanel->width() - 120, (titlePanel->height() - zdnum->height()) / 2);
    // The key hint on the left, the count line at the right edge; the count
    // line gets what room the hint leaves it, so that a long one never runs
    // over the hint (a plain label is then cut on its left, an elided one
    // shortened).
    keyHint->move(15, (statusBar->height() - keyHint->height()) / 2);
    const int right = statusBar->width() - 15;
    const int left = keyHint->isVisible() && !keyHint->text().isEmpty()
                         ? keyHint->x() + keyHint->sizeHint().width() + 12
                         : 15;
    const QMargins m = statusText->contentsMargins();
    const int whole = statusText->fontMetrics().horizontalAdvance(statusText->text()) + m.left() +
                      m.right() + 2 * statusText->margin();
    const int w = std::max(0, std::min(std::max(kStatusWidth, whole), right - left));
    statusText->setGeometry(right - w, (statusBar->height() - statusText->height()) / 2, w,
                            statusText->height());
    titleLabel->move(15, 6);
    titleLabel->adjustSize();
    Qfind->move(titlePanel->width() / 2, 10);
    btfindgo->move(Qfind->x() + Qfind->width() + 3, Qfind->y() - 2);
    if (QWidget* l = titlePanel->findChild<QWidget*>(QStringLiteral("QfindLabel")))
        l->move(Qfind->x() - l->width() - 2, Qfind->y() + (Qfind->height() - l->height()) / 2);
}

ElidedLabel* TbaseMdizlfrm::ElidedStatusText()
{
    if (auto* elided = qobject_cast<ElidedLabel*>(statusText))
        return elided;
    auto* line = new ElidedLabel(statusBar);
    line->setObjectName(statusText->objectName());
    line->setAlignment(statusText->alignment());
    line->setGeometry(statusText->geometry());
    line->setVisible(!statusText->isHidden());
    delete statusText;
    statusText = line;
    return line;
}

void TbaseMdizlfrm::resizeEvent(QResizeEvent* e)
{
    TBaseMdifrm::resizeEvent(e);
    if (layout())
        layout()->activate();
    FormResize();
}

void TbaseMdizlfrm::BaddClick()
{
    CheckRight(ModKey, Right::Isadd);
    onAdd();
}

void TbaseMdizlfrm::BaddlbClick()
{
    CheckRight(ModKey, Right::Isadd);
    onAddCategory();
}

void TbaseMdizlfrm::BeditClick()
{
    CheckRight(ModKey, Right::IsEdit);
    onEdit();
}

void TbaseMdizlfrm::btEditlbClick()
{
    CheckRight(ModKey, Right::IsEdit);
    onEditCategory();
}

void TbaseMdizlfrm::BdelClick()
{
    CheckRight(ModKey, Right::Isdel);
    onDelete();
}

void TbaseMdizlfrm::btdellbClick()
{
    CheckRight(ModKey, Right::Isdel);
    onDeleteCategory();
}

void TbaseMdizlfrm::btinClick()
{
    CheckRight(ModKey, Right::IsIn);
    onImport();
}

void TbaseMdizlfrm::isstopClick()
{
    CheckRight(ModKey, Right::IsEdit);
    onDeactivate();
}

void TbaseMdizlfrm::FisstopClick()
{
    CheckRight(ModKey, Right::IsEdit);
    onReactivate();
}

void TbaseMdizlfrm::BflashClick()
{
    onRefresh();
}

void TbaseMdizlfrm::BfindClick()
{
    onFind();
}

void TbaseMdizlfrm::btfindgoClick()
{
    onQuickFind();
}

void TbaseMdizlfrm::BtalClick()
{
    CheckRight(ModKey, Right::IsTabrow);
    if (ShowTableSet(QStringLiteral("zl"), ModKey, grid, 0)) {
        ApplyGridCols(QStringLiteral("zl"), ModKey, grid, 0);
        IsColChanged = 0;
    }
}

void TbaseMdizlfrm::BprintClick()
{
    CheckRight(ModKey, Right::IsPrint);
    onPrint();
}

void TbaseMdizlfrm::onPrint()
{
    if (!ADOQuery1->IsOpen() || ADOQuery1->IsEmpty()) {
        ShowInfo(QStringLiteral("无数据，无法打印！"));
        return;
    }
    GridPrinter& p = Printdbgrid();
    p.Grid = grid;
    p.PageHeaderCenter = ModName;
    // A report's date range must not follow onto a list's printout.
    p.BeforeGridText.clear();
    p.Preview();
}

void TbaseMdizlfrm::BoutClick()
{
    CheckRight(ModKey, Right::IsOut);
    onExport();
}

void TbaseMdizlfrm::onExport()
{
    if (!ADOQuery1->IsOpen() || ADOQuery1->IsEmpty()) {
        ShowInfo(QStringLiteral("表格中无数据，无法导出！"));
        return;
    }
    const QString file = GridToExcel(
        grid, windowTitle(),
        QStringLiteral("日期:") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    if (!file.isEmpty())
        WriteLog(1, ModName, QStringLiteral("导出"), QString());
}

void TbaseMdizlfrm::bthelpClick()
{
    OpenHelpTopic(QStringLiteral("htm/") + windowTitle() + QStringLiteral(".htm"));
}

void TbaseMdizlfrm::BcloseClick()
{
    CloseMdiChild(this);
}

ListLayoutRef TbaseMdizlfrm::LayoutUntilStarted(const QString& key)
{
    const bool started = DmFrm && DmFrm->ADOSys.IsOpen() && DmFrm->ADOSys.Bool(Opt::IsSysStat);
    return {QStringLiteral("zl"), started ? key : key.toLower() + QStringLiteral("qc")};
}

void TbaseMdizlfrm::closeEvent(QCloseEvent* e)
{
    TBaseMdifrm::closeEvent(e);
    if (!e->isAccepted() || IsColChanged != 1)
        return;
    const ListLayoutRef saved = SavedLayout();
    if (!saved.type.isEmpty())
        SaveGridCols(saved.type, saved.key, grid, 0);
}
