/*
 * A list window built around a category tree beside a data grid, with a toolbar above, a heading
 * row with a quick find, and a two-part status bar below. Each toolbar button's click method calls
 * CheckRight with ModKey and a right, then the matching on… method; the context-menu items and
 * F1/F2 click those buttons, so they take the same path. The heading row and the status bar have
 * no layouts: FormResize places their children by hand on each show, on each resize and when parts
 * are added. Column moves and width changes set IsColChanged, which closeEvent uses to save the
 * grid's columns.
 */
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
// The width of the category tree beside the grid.
constexpr int kTreeWidth = 170;
// The rows a list with no size of its own shows when it opens.
constexpr int kOpeningRows = 10;
// The least width a box of the title row gives up to on a narrow window.
constexpr int kLeastBox = 48;
} // namespace

TbaseMdizlfrm::TbaseMdizlfrm(const QString& modKey, const QString& modName, QWidget* parent)
    : TBaseMdifrm(parent)
{
    ModKey = modKey;
    ModName = modName;
    toolBar = new QFrame(this);
    toolBar->setObjectName(QStringLiteral("Panel1"));
    toolBar->setFrameShape(QFrame::StyledPanel);
    auto* tools = new QHBoxLayout(toolBar);
    tools->setContentsMargins(4, 2, 4, 2);
    tools->setSpacing(2);
    // Each call appends a button to the toolbar row, so the order of the calls below is the
    // buttons' left-to-right order.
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
    // The preview button is made but hidden; onPrint opens the preview itself.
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
    // The panel has no layout; placeTitleRow centres its parts vertically within these 40 pixels.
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
    // This width does not last: placeTitleRow works from 150 again on every pass and may narrow
    // the box down to kLeastBox.
    Qfind->resize(150, 22);
    btfindgo = new QPushButton(QStringLiteral("查询"), titlePanel);
    btfindgo->setObjectName(QStringLiteral("btfindgo"));
    SetIcon(btfindgo, QStringLiteral("edit-find"));
    btfindgo->resize(50, 25);
    zdnum = new QCheckBox(QStringLiteral("新增时自动编码"), titlePanel);
    zdnum->setObjectName(QStringLiteral("zdnum"));
    zdnum->adjustSize();
    // While the box is shown, placeTitleRow ends the row 8 pixels left of it instead of 8 from the
    // panel's edge.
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
    // The tree opens at kTreeWidth; stretch factor 1 hands every later change of width to the
    // grid.
    split->setSizes({kTreeWidth, 590});

    statusBar = new QFrame(this);
    statusBar->setObjectName(QStringLiteral("Panelbar"));
    statusBar->setFixedHeight(22);
    statusBar->setFrameShape(QFrame::StyledPanel);
    // Both texts of the bar are shortened with "…" where their room ends,
    // the whole then their tooltip; the bar places them again whenever one
    // of them changes (placeStatusLine).
    keyHint = new ElidedLabel(statusBar);
    keyHint->setObjectName(QStringLiteral("bar1"));
    keyHint->setText(QStringLiteral("F1:新增,F2:修改"));
    statusText = new ElidedLabel(statusBar);
    statusText->setObjectName(QStringLiteral("bar3"));
    statusText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    statusText->resize(kStatusWidth, 18);
    // The filter catches the bar's LayoutRequest events (see eventFilter).
    statusBar->installEventFilter(this);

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
    // WidgetWithChildrenShortcut makes F1 and F2 work only while the keyboard is inside this
    // window, so two open lists do not both react.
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
    // IsColChanged stays 1 until BtalClick applies a set layout or the window closes and saves.
    connect(watched, &DbGrid::ColWidthsChanged, this, [this] { IsColChanged = 1; });
    connect(watched, &DbGrid::ColumnMoved, this, [this] { IsColChanged = 1; });
}

void TbaseMdizlfrm::FormShow()
{
    // Runs once, on the first show, after the window has its frame.
    if (TakesChildSize())
        FitChildToArea(this);
    EnableTitleSort(this, QStringLiteral("数据库连接错误！请重新登录！"), false);
}

void TbaseMdizlfrm::showEvent(QShowEvent* e)
{
    TBaseMdifrm::showEvent(e);
    // m_shown keeps FormShow to the first show; the placing below runs on every show, since sizes
    // may have changed while hidden.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
    FormResize();
}

void TbaseMdizlfrm::FormResize()
{
    // The auto-number box sits 120 pixels from the panel's right edge, vertically centred.
    zdnum->move(titlePanel->width() - 120, (titlePanel->height() - zdnum->height()) / 2);
    placeTitleRow();
    placeStatusLine();
}

void TbaseMdizlfrm::placeTitleRow()
{
    // The heading at the left, the list's own parts after it, then the
    // quick find, which stands at the middle where there is room and keeps
    // clear of what is left of it where there is not. On a narrow window the
    // list's parts move up to the heading, then the boxes give up width,
    // then the gaps between the groups.
    constexpr int kGap = 20;
    constexpr int kLeastGap = 8;
    constexpr int kSpacing = 4;
    titleLabel->move(15, 6);
    titleLabel->adjustSize();
    QWidget* findLabel = titlePanel->findChild<QWidget*>(QStringLiteral("QfindLabel"));
    const auto shown = [](const QWidget* w) { return w && !w->isHidden(); };
    const int right = shown(zdnum) ? zdnum->x() - 8 : titlePanel->width() - 8;

    QList<TitlePart> parts;
    for (const TitlePart& p : std::as_const(m_titleParts))
        if (shown(p.widget))
            parts << p;
    // The +2 and +3 are the gaps kept at the end, where the caption goes 2 left of the box and the
    // button 3 right of it.
    const int labelW = shown(findLabel) ? findLabel->width() + 2 : 0;
    int findW = shown(Qfind) ? 150 : 0;
    const int buttonW = shown(btfindgo) ? btfindgo->width() + 3 : 0;
    const int titleEnd = titleLabel->x() + titleLabel->width();
    int gap = kGap;
    // The parts start where the first one stood when added, but never closer than one gap to the
    // end of the heading.
    int partsX = std::max(m_titlePartsX, titleEnd + gap);
    const auto partsEnd = [&parts, &partsX, titleEnd] {
        int x = partsX;
        for (const TitlePart& p : std::as_const(parts))
            x += p.width + kSpacing;
        return parts.isEmpty() ? titleEnd : x - kSpacing;
    };
    // over is how far the row would run past right. Example: right 600, parts ending at 400, gap
    // 20, caption 100, box 150, button 53 give 400+20+100+150+53−600 = 123.
    int over = partsEnd() + gap + labelW + findW + buttonW - right;
    // Takes as much of over as the width can give without going below least, and never a negative
    // amount. Example: width 150, least 48, over 123: it takes 102, leaving width 48 and over 21.
    const auto giveUp = [&over](int& width, int least) {
        const int taken = std::clamp(over, 0, std::max(0, width - least));
        width -= taken;
        over -= taken;
    };
    // The parts' start counts as a width here, so the parts move left up to one gap after the
    // heading before anything shrinks.
    giveUp(partsX, titleEnd + gap);
    if (findW > 0)
        giveUp(findW, kLeastBox);
    // Only line edits among the parts shrink; labels and other widgets keep their recorded widths.
    for (TitlePart& p : parts)
        if (qobject_cast<QLineEdit*>(p.widget))
            giveUp(p.width, kLeastBox);
    if (over > 0) {
        // Both gaps (after the heading, before the find) give up alike.
        const int each = std::min((over + 1) / 2, kGap - kLeastGap);
        gap -= each;
        partsX -= parts.isEmpty() ? 0 : each;
        over -= parts.isEmpty() ? each : 2 * each;
    }

    int x = partsX;
    for (const TitlePart& p : std::as_const(parts)) {
        p.widget->resize(p.width, p.widget->height());
        p.widget->move(x, (titlePanel->height() - p.widget->height()) / 2);
        x += p.width + kSpacing;
    }
    const int groupW = labelW + findW + buttonW;
    // The box's left edge stands at the panel's middle, or further left so the whole find group
    // ends at right, but never so far left that the caption meets the parts. partsEnd is measured
    // again here with the shrunk widths.
    const int findX = std::max(partsEnd() + gap + labelW,
                               std::min(titlePanel->width() / 2, right - groupW + labelW));
    if (findW > 0)
        Qfind->resize(findW, Qfind->height());
    Qfind->move(findX, 10);
    // The button stands 3 pixels right of the box and 2 higher; the caption is centred on the
    // box's height.
    btfindgo->move(Qfind->x() + Qfind->width() + 3, Qfind->y() - 2);
    if (findLabel)
        findLabel->move(Qfind->x() - findLabel->width() - 2,
                        Qfind->y() + (Qfind->height() - findLabel->height()) / 2);
}

void TbaseMdizlfrm::placeStatusLine()
{
    // The key hint on the left, the count line at the right edge. Where the
    // room ends, the count line's names give way first, then the key hint;
    // the count itself stays whole while the bar has room for it.
    constexpr int kEdge = 15;
    constexpr int kGap = 12;
    const int right = statusBar->width() - kEdge;
    const bool hint = !keyHint->isHidden() && !keyHint->text().isEmpty();
    // Room is the bar less both edges, and less the gap between the texts when a hint is shown.
    const int room = std::max(0, right - kEdge - (hint ? kGap : 0));
    const int hintWhole = hint ? keyHint->WholeWidth() : 0;
    const int hintLeast = hint ? keyHint->minimumSizeHint().width() : 0;
    const int lineWhole = statusText->WholeWidth();
    const int lineLeast = statusText->LeastWidth();
    int hintW = hintWhole;
    int lineW = 0;
    if (hintWhole + lineWhole <= room) {
        lineW = std::min(std::max(kStatusWidth, lineWhole), room - hintWhole);
    } else if (hintWhole + lineLeast <= room) {
        lineW = room - hintWhole;
    } else {
        // The count line takes its least width, where the hint's least width still fits, and the
        // hint gets the rest, or nothing when it is hidden or empty.
        lineW = std::max(0, std::min(lineLeast, room - hintLeast));
        hintW = hint ? std::max(0, room - lineW) : 0;
    }
    const int h = keyHint->sizeHint().height();
    const int y = (statusBar->height() - h) / 2;
    keyHint->setGeometry(kEdge, y, hintW, h);
    statusText->setGeometry(right - lineW, y, lineW, h);
}

bool TbaseMdizlfrm::eventFilter(QObject* watched, QEvent* e)
{
    // A text of the bar that changed asks its parent for a new layout.
    if (watched == statusBar && e->type() == QEvent::LayoutRequest)
        placeStatusLine();
    return TBaseMdifrm::eventFilter(watched, e);
}

void TbaseMdizlfrm::SetCountLine(const QString& name, const QString& count)
{
    statusText->SetName({}, name, count);
}

void TbaseMdizlfrm::AddTitleParts(const QList<QWidget*>& parts)
{
    // Only the first call records the start; later parts follow on after the earlier ones.
    if (m_titleParts.isEmpty() && !parts.isEmpty())
        m_titlePartsX = parts.first()->x();
    for (QWidget* w : parts) {
        if (auto* l = qobject_cast<QLabel*>(w))
            l->adjustSize();
        // The width recorded here is the one placeTitleRow starts from on every pass, so a box
        // shrunk on a narrow window grows back when the window widens.
        m_titleParts << TitlePart{w, w->width()};
    }
    FormResize();
}

QSize TbaseMdizlfrm::sizeHint() const
{
    // The grid's size for kOpeningRows rows, widened by the tree and the splitter's handle while
    // the tree is shown, and heightened by the three bars.
    const QSize rows = grid->SizeShowing(kOpeningRows);
    int w = rows.width();
    if (!categoryTree->isHidden()) {
        const auto* split = qobject_cast<const QSplitter*>(grid->parentWidget());
        w += kTreeWidth + (split ? split->handleWidth() : 0);
    }
    const int h =
        toolBar->sizeHint().height() + titlePanel->height() + statusBar->height() + rows.height();
    return TBaseMdifrm::sizeHint().expandedTo({w, h});
}

void TbaseMdizlfrm::resizeEvent(QResizeEvent* e)
{
    TBaseMdifrm::resizeEvent(e);
    // Activating the layout first gives the heading panel and the status bar their new widths
    // before FormResize measures them.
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
    // When the column dialog reports true, the grid takes the set layout, and the flag is cleared
    // so closing no longer saves the columns as they were dragged.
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
    // The printer is shared, so every field this list relies on is set again before each preview.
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
    // An empty file name means nothing was written; only a written file is logged.
    if (!file.isEmpty())
        WriteLog(1, ModName, QStringLiteral("导出"), QString());
}

void TbaseMdizlfrm::bthelpClick()
{
    // The help page is named after the window's title, under htm/.
    OpenHelpTopic(QStringLiteral("htm/") + windowTitle() + QStringLiteral(".htm"));
}

void TbaseMdizlfrm::BcloseClick()
{
    CloseMdiChild(this);
}

ListLayoutRef TbaseMdizlfrm::LayoutUntilStarted(const QString& key)
{
    // Without DmFrm, with ADOSys closed, or with IsSysStat false, the key is lowercased and given
    // "qc". Example: "Goods" gives "goodsqc"; the type is "zl" either way.
    const bool started = DmFrm && DmFrm->ADOSys.IsOpen() && DmFrm->ADOSys.Bool(Opt::IsSysStat);
    return {QStringLiteral("zl"), started ? key : key.toLower() + QStringLiteral("qc")};
}

void TbaseMdizlfrm::closeEvent(QCloseEvent* e)
{
    TBaseMdifrm::closeEvent(e);
    // Columns are saved only when the close went through and a column was moved or resized since
    // opening or since the last set layout.
    if (!e->isAccepted() || IsColChanged != 1)
        return;
    const ListLayoutRef saved = SavedLayout();
    // A SavedLayout with an empty type saves nothing.
    if (!saved.type.isEmpty())
        SaveGridCols(saved.type, saved.key, grid, 0);
}
