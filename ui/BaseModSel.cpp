/*
 * Builds the shared picker window: a quick-find row with its find type, a splitter with the
 * category tree and the grid bound to ADOQuery1, and a button bar placed by hand. An event filter
 * routes keys, so Enter steps from the find type to the find text to the grid and then picks. A
 * double click in the grid picks too. Picking, adding and multi-select go through the buttons to
 * the derived hooks. A text left by SetNextFilter in a static slot is taken once, by the next
 * picker that shows.
 */
#include "BaseModSel.h"

#include "DataSet.h"
#include "DbGrid.h"
#include "FormEvents.h"
#include "Icons.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <utility>

TBaseModSelfrm::TBaseModSelfrm(QWidget* parent) : TBaseModfrm(parent)
{
    resize(635, 404);
    findGroup = new QGroupBox(QStringLiteral("快速查找"), this);
    findGroup->setObjectName(QStringLiteral("GroupBox1"));
    Findtj = new QLineEdit(findGroup);
    Findtj->setObjectName(QStringLiteral("Findtj"));
    Findtype = new QComboBox(findGroup);
    Findtype->setObjectName(QStringLiteral("Findtype"));
    auto* g = new QHBoxLayout(findGroup);
    g->addWidget(new QLabel(QStringLiteral("查询条件："), findGroup));
    g->addWidget(Findtj, 1);
    g->addWidget(new QLabel(QStringLiteral("查询类型 ："), findGroup));
    g->addWidget(Findtype);

    categoryTree = new QTreeWidget(this);
    categoryTree->setObjectName(QStringLiteral("TreeView1"));
    categoryTree->setHeaderHidden(true);
    categoryTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid = new DbGrid(this);
    grid->setObjectName(QStringLiteral("DBGridEh1"));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setToolTip(QStringLiteral("双击即可选择条目"));
    ADOQuery1 = new DataSet(this);
    ADOtree = new DataSet(this);
    grid->SetDataSet(ADOQuery1);
    auto* split = new QSplitter(this);
    split->addWidget(categoryTree);
    split->addWidget(grid);
    // The grid takes the extra width, and the tree starts 150 px wide.
    split->setStretchFactor(1, 1);
    split->setSizes({150, 485});

    buttonBar = new QFrame(this);
    buttonBar->setObjectName(QStringLiteral("Panel3"));
    buttonBar->setFixedHeight(36);
    buttonBar->setFrameShape(QFrame::StyledPanel);
    auto button = [this](const char* name, const char* text, const char* icon) {
        auto* b = new QPushButton(QString::fromUtf8(text), buttonBar);
        b->setObjectName(QLatin1String(name));
        SetIcon(b, QLatin1String(icon));
        b->setAutoDefault(false);
        b->resize(75, 25);
        return b;
    };
    Btsel = button("Btsel", "选择(&Z)", "go-jump");
    Btadd = button("Btadd", "新增(&A)", "list-add");
    Btclose = button("Btclose", "取消(&C)", "process-stop");
    Btaddlb = button("Btaddlb", "新增类别", "folder-new");
    BtMore = button("BtMore", "多选加入", "edit-select-all");
    // Multi-select stays hidden until a derived picker shows it; FormResize still gives it a place
    // left of "选择".
    BtMore->hide();

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 0);
    v->addWidget(findGroup);
    v->addWidget(split, 1);
    v->addWidget(buttonBar);

    Findtype->installEventFilter(this);
    Findtj->installEventFilter(this);
    grid->installEventFilter(this);
    connect(Findtype, &QComboBox::currentIndexChanged, this, [this] { findfsChange(); });
    // A double click while a cell editor is open belongs to the editor, so it picks only when the
    // grid is not editing.
    connect(grid, &QAbstractItemView::doubleClicked, this, [this] {
        if (!grid->IsEditing())
            Btsel->click();
    });
    OnClick(Btsel, this, [this] { BtselClick(); });
    OnClick(Btadd, this, [this] { BtaddClick(); });
    OnClick(Btaddlb, this, [this] { BtaddlbClick(); });
    OnClick(BtMore, this, [this] { BtMoreClick(); });
    OnClick(Btclose, this, [this] { BtcloseClick(); });
    // Runs inside the constructor, so it reaches only the grids that exist by then, the base's
    // grid among them.
    FormCreate();
}

void TBaseModSelfrm::FormCreate()
{
    // Every DbGrid under the picker sorts on a title click; a failed sort shows this text in a
    // plain message box.
    EnableTitleSort(this, QStringLiteral("未连接数据源，程序错误！"), true);
}

namespace {
QString& nextFilter()
{
    // One slot for the whole program, shared by every picker; it holds text only between
    // SetNextFilter and the next FormShow.
    static QString text;
    return text;
}
} // namespace

void TBaseModSelfrm::SetNextFilter(const QString& text)
{
    nextFilter() = text;
}

void TBaseModSelfrm::FormShow()
{
    // The find type is reset before the text is filled in. Changing it clears Findtj through
    // findfsChange, which would wipe a handed-over filter if that were set first.
    if (Findtype->count() > 0)
        Findtype->setCurrentIndex(0);
    Findtj->setFocus();
    if (!nextFilter().isEmpty()) {
        // std::exchange hands the text over and empties the slot in one step, so only one picker
        // gets it; end(false) puts the cursor after the text without selecting it.
        Findtj->setText(std::exchange(nextFilter(), QString()));
        Findtj->end(false);
    }
}

void TBaseModSelfrm::showEvent(QShowEvent* e)
{
    TBaseModfrm::showEvent(e);
    // FormShow runs on the first show only. The buttons are placed on every show, since a derived
    // picker may have shown or hidden Btaddlb or BtMore in between.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
    FormResize();
}

void TBaseModSelfrm::findfsChange()
{
    // A new find type starts with an empty condition.
    Findtj->clear();
}

void TBaseModSelfrm::FormResize()
{
    for (QPushButton* b : {Btsel, Btadd, Btclose, Btaddlb, BtMore})
        b->move(b->x(), 5);
    const int w = buttonBar->width();
    // isVisibleTo tells whether the button will show once the window does, so it works before the
    // first show. A visible category button comes first on the left, and Add follows 6 px after
    // it.
    if (Btaddlb->isVisibleTo(this)) {
        Btaddlb->move(10, 5);
        Btadd->move(Btaddlb->x() + Btaddlb->width() + 6, 5);
    } else {
        Btadd->move(10, 5);
    }
    // The right group runs right to left with 6-px gaps. In a bar 627 px wide, Btclose goes to
    // 542, Btsel to 461 and BtMore to 380.
    Btclose->move(w - 10 - Btclose->width(), 5);
    Btsel->move(Btclose->x() - 6 - Btsel->width(), 5);
    BtMore->move(Btsel->x() - 6 - BtMore->width(), 5);
}

void TBaseModSelfrm::resizeEvent(QResizeEvent* e)
{
    TBaseModfrm::resizeEvent(e);
    // The layout is activated first, so buttonBar already has its new width when FormResize reads
    // it.
    if (layout())
        layout()->activate();
    FormResize();
}

bool TBaseModSelfrm::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Enter walks the chain find type, find text, grid, pick. Any other key, and any other
        // watched object, goes to the base.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (watched == Findtype) {
                Findtj->setFocus();
                return true;
            }
            if (watched == Findtj) {
                grid->setFocus();
                return true;
            }
            // An Enter in the grid while a cell is being edited is left to the editor.
            if (watched == grid && !grid->IsEditing()) {
                Btsel->click();
                return true;
            }
        }
    }
    return TBaseModfrm::eventFilter(watched, e);
}

void TBaseModSelfrm::BtselClick()
{
    onSelect();
}

void TBaseModSelfrm::BtaddClick()
{
    onAdd();
}

void TBaseModSelfrm::BtaddlbClick()
{
    onAddCategory();
}

void TBaseModSelfrm::BtMoreClick()
{
    onMultiSelect();
}

void TBaseModSelfrm::BtcloseClick()
{
    close();
}
