#include "BaseMdizl.h"

#include "DataSet.h"
#include "DbGrid.h"
#include "Dialogs.h"
#include "Dm.h"
#include "FormEvents.h"
#include "GridLayout.h"
#include "GridPrint.h"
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
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
bool keyIn(const QString& key, std::initializer_list<const char*> keys)
{
    for (const char* k : keys)
        if (key.trimmed().compare(QLatin1String(k), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
} // namespace

TbaseMdizlfrm::TbaseMdizlfrm(QWidget* parent) : TBaseMdifrm(parent)
{
    resize(760, 480);
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    auto* tools = new QHBoxLayout(Panel1);
    tools->setContentsMargins(4, 2, 4, 2);
    tools->setSpacing(2);
    auto button = [&](const char* name, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), Panel1);
        b->setObjectName(QLatin1String(name));
        b->setFlat(true);
        b->setFocusPolicy(Qt::NoFocus);
        // A narrow window squeezes the bar instead of growing past its size.
        b->setMinimumWidth(8);
        tools->addWidget(b);
        return b;
    };
    Baddlb = button("Baddlb", "新增类别");
    Badd = button("Badd", "新增");
    Bedit = button("Bedit", "修改");
    Bdel = button("Bdel", "删除");
    btEditlb = button("btEditlb", "修改类别");
    btdellb = button("btdellb", "删除类别");
    Btal = button("Btal", "表格列");
    Bsee = button("Bsee", "预览");
    Bsee->hide();
    Bprint = button("Bprint", "打印");
    Bout = button("Bout", "导出");
    btin = button("btin", "导入");
    isstop = button("isstop", "禁用");
    Fisstop = button("Fisstop", "反禁用");
    Bflash = button("Bflash", "刷新");
    Bfind = button("Bfind", "高级查询");
    bthelp = button("bthelp", "帮助");
    Bclose = button("Bclose", "关闭");
    tools->addStretch();

    Topname = new QFrame(this);
    Topname->setObjectName(QStringLiteral("Topname"));
    Topname->setFixedHeight(40);
    Label1 = new QLabel(Topname);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont big = Label1->font();
    big.setPointSize(big.pointSize() + 5);
    big.setBold(true);
    Label1->setFont(big);
    auto* qlabel = new QLabel(QStringLiteral("编码\\名称快速查询："), Topname);
    Qfind = new QLineEdit(Topname);
    Qfind->setObjectName(QStringLiteral("Qfind"));
    Qfind->resize(150, 22);
    btfindgo = new QPushButton(QStringLiteral("查询"), Topname);
    btfindgo->setObjectName(QStringLiteral("btfindgo"));
    btfindgo->resize(50, 25);
    zdnum = new QCheckBox(QStringLiteral("新增时自动编码"), Topname);
    zdnum->setObjectName(QStringLiteral("zdnum"));
    zdnum->adjustSize();
    zdnum->hide();
    // The caption of the find box stays just left of it (FormResize).
    qlabel->setObjectName(QStringLiteral("QfindLabel"));
    qlabel->adjustSize();

    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    DBGridEh1 = new DbGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh1->setContextMenuPolicy(Qt::CustomContextMenu);
    ADOQuery1 = new DataSet(this);
    ADOTree = new DataSet(this);
    DBGridEh1->SetDataSet(ADOQuery1);
    auto* split = new QSplitter(this);
    split->addWidget(TreeView1);
    split->addWidget(DBGridEh1);
    split->setStretchFactor(1, 1);
    split->setSizes({170, 590});

    Panelbar = new QFrame(this);
    Panelbar->setObjectName(QStringLiteral("Panelbar"));
    Panelbar->setFixedHeight(22);
    Panelbar->setFrameShape(QFrame::StyledPanel);
    bar1 = new QLabel(QStringLiteral("F1:新增,F2:修改"), Panelbar);
    bar1->setObjectName(QStringLiteral("bar1"));
    bar1->adjustSize();
    bar3 = new QLabel(Panelbar);
    bar3->setObjectName(QStringLiteral("bar3"));
    bar3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bar3->resize(260, 18);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(Panel1);
    v->addWidget(Topname);
    v->addWidget(split, 1);
    v->addWidget(Panelbar);

    TreeMenu = new QMenu(this);
    GridMenu = new QMenu(this);
    // Menu items run the toolbar button, whatever handler it is bound to.
    TreeMenu->addAction(QStringLiteral("新增类别"), Badd, &QPushButton::click);
    TreeMenu->addAction(QStringLiteral("修改类别"), Bedit, &QPushButton::click);
    TreeMenu->addAction(QStringLiteral("删除类别"), Bdel, &QPushButton::click);
    GridMenu->addAction(QStringLiteral("新增"), Badd, &QPushButton::click);
    GridMenu->addAction(QStringLiteral("修改"), Bedit, &QPushButton::click);
    GridMenu->addAction(QStringLiteral("删除"), Bdel, &QPushButton::click);
    connect(TreeView1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { TreeMenu->popup(TreeView1->viewport()->mapToGlobal(p)); });
    connect(DBGridEh1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { GridMenu->popup(DBGridEh1->viewport()->mapToGlobal(p)); });
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    f1->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f1, &QShortcut::activated, Badd, &QPushButton::click);
    auto* f2 = new QShortcut(QKeySequence(Qt::Key_F2), this);
    f2->setContext(Qt::WidgetWithChildrenShortcut);
    connect(f2, &QShortcut::activated, Bedit, &QPushButton::click);

    BindClick(Badd, this, [this] { BaddClick(); });
    BindClick(Baddlb, this, [this] { BaddlbClick(); });
    BindClick(Bedit, this, [this] { BeditClick(); });
    BindClick(btEditlb, this, [this] { BeditClick(); });
    BindClick(Bdel, this, [this] { BdelClick(); });
    BindClick(btdellb, this, [this] { BdelClick(); });
    BindClick(btin, this, [this] { btinClick(); });
    BindClick(isstop, this, [this] { isstopClick(); });
    BindClick(Fisstop, this, [this] { FisstopClick(); });
    BindClick(Btal, this, [this] { BtalClick(); });
    BindClick(Bprint, this, [this] { BprintClick(); });
    BindClick(Bout, this, [this] { BoutClick(); });
    BindClick(bthelp, this, [this] { bthelpClick(); });
    BindClick(Bclose, this, [this] { BcloseClick(); });
    WatchGridLayout(DBGridEh1);
}

void TbaseMdizlfrm::WatchGridLayout(DbGrid* grid)
{
    connect(grid, &DbGrid::ColWidthsChanged, this, [this] { IsColChanged = 1; });
    connect(grid, &DbGrid::ColumnMoved, this, [this] { IsColChanged = 1; });
}

void TbaseMdizlfrm::FormShow()
{
    if (keyIn(ModKey,
              {"goods", "yg", "goodsprice", "gys", "kh", "member", "qcgoods", "goodspricexy"}) &&
        PubState.ChildWidth > 0 && PubState.ChildHeight > 0) {
        QWidget* frame =
            parentWidget() && parentWidget()->inherits("QMdiSubWindow") ? parentWidget() : this;
        if (frame == this)
            resize(PubState.ChildWidth, PubState.ChildHeight);
        else
            frame->resize(PubState.ChildWidth, PubState.ChildHeight);
    }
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
    zdnum->move(Topname->width() - 120, (Topname->height() - zdnum->height()) / 2);
    bar3->move(Panelbar->width() - 15 - bar3->width(), (Panelbar->height() - bar3->height()) / 2);
    bar1->move(15, (Panelbar->height() - bar1->height()) / 2);
    Label1->move(15, 6);
    Label1->adjustSize();
    Qfind->move(Topname->width() / 2, 10);
    btfindgo->move(Qfind->x() + Qfind->width() + 3, Qfind->y() - 2);
    if (QWidget* l = Topname->findChild<QWidget*>(QStringLiteral("QfindLabel")))
        l->move(Qfind->x() - l->width() - 2, Qfind->y() + (Qfind->height() - l->height()) / 2);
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
}

void TbaseMdizlfrm::BaddlbClick()
{
    CheckRight(ModKey, Right::Isadd);
}

void TbaseMdizlfrm::BeditClick()
{
    CheckRight(ModKey, Right::IsEdit);
}

void TbaseMdizlfrm::BdelClick()
{
    CheckRight(ModKey, Right::Isdel);
}

void TbaseMdizlfrm::btinClick()
{
    CheckRight(ModKey, Right::IsIn);
}

void TbaseMdizlfrm::isstopClick()
{
    CheckRight(ModKey, Right::IsEdit);
}

void TbaseMdizlfrm::FisstopClick()
{
    CheckRight(ModKey, Right::IsEdit);
}

void TbaseMdizlfrm::BtalClick()
{
    CheckRight(ModKey, Right::IsTabrow);
    if (ShowTableSet(QStringLiteral("zl"), ModKey, DBGridEh1, 0)) {
        ApplyGridCols(QStringLiteral("zl"), ModKey, DBGridEh1, 0);
        IsColChanged = 0;
    }
}

void TbaseMdizlfrm::BprintClick()
{
    CheckRight(ModKey, Right::IsPrint);
    if (!ADOQuery1->IsOpen() || ADOQuery1->IsEmpty()) {
        ShowInfo(QStringLiteral("无数据，无法打印！"));
        return;
    }
    GridPrinter& p = Printdbgrid();
    p.Grid = DBGridEh1;
    p.PageHeaderCenter = ModName;
    // A report's date range must not follow onto a list's printout.
    p.BeforeGridText.clear();
    p.Preview();
}

void TbaseMdizlfrm::BoutClick()
{
    CheckRight(ModKey, Right::IsOut);
    if (!ADOQuery1->IsOpen() || ADOQuery1->IsEmpty()) {
        ShowInfo(QStringLiteral("表格中无数据，无法导出！"));
        return;
    }
    const QString file = GridToExcel(
        DBGridEh1, windowTitle(),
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
    if (auto* sub = parentWidget(); sub && sub->inherits("QMdiSubWindow"))
        sub->close();
    else
        close();
}

QPair<QString, QString> TbaseMdizlfrm::SavedLayout() const
{
    const QString key = ModKey.trimmed();
    if (keyIn(key, {"goods", "yg", "bank", "ck", "goodsprice", "goodspricexy"}))
        return {QStringLiteral("zl"), key};
    if (keyIn(key, {"qcgoods", "qcbank", "qckh", "qcgys"}))
        return {QStringLiteral("qc"), key};
    if (keyIn(key, {"gys", "kh"})) {
        const bool started =
            DmFrm && DmFrm->ADOSys.IsOpen() && DmFrm->ADOSys.Bool(Opt::IsSysStat);
        return {QStringLiteral("zl"), started ? key : key.toLower() + QStringLiteral("qc")};
    }
    return {};
}

void TbaseMdizlfrm::closeEvent(QCloseEvent* e)
{
    TBaseMdifrm::closeEvent(e);
    if (!e->isAccepted() || IsColChanged != 1)
        return;
    const auto [type, key] = SavedLayout();
    if (!type.isEmpty())
        SaveGridCols(type, key, DBGridEh1, 0);
}
