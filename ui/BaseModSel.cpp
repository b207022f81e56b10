#include "BaseModSel.h"

#include "DataSet.h"
#include "DbGrid.h"
#include "FormEvents.h"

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

TBaseModSelfrm::TBaseModSelfrm(QWidget* parent) : TBaseModfrm(parent)
{
    resize(635, 404);
    GroupBox1 = new QGroupBox(QStringLiteral("快速查找"), this);
    Findtj = new QLineEdit(GroupBox1);
    Findtj->setObjectName(QStringLiteral("Findtj"));
    Findtype = new QComboBox(GroupBox1);
    Findtype->setObjectName(QStringLiteral("Findtype"));
    auto* g = new QHBoxLayout(GroupBox1);
    g->addWidget(new QLabel(QStringLiteral("查询条件："), GroupBox1));
    g->addWidget(Findtj, 1);
    g->addWidget(new QLabel(QStringLiteral("查询类型 ："), GroupBox1));
    g->addWidget(Findtype);

    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridEh1 = new DbGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh1->setToolTip(QStringLiteral("双击即可选择条目"));
    ADOQuery1 = new DataSet(this);
    ADOtree = new DataSet(this);
    DBGridEh1->SetDataSet(ADOQuery1);
    auto* split = new QSplitter(this);
    split->addWidget(TreeView1);
    split->addWidget(DBGridEh1);
    split->setStretchFactor(1, 1);
    split->setSizes({150, 485});

    Panel3 = new QFrame(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFixedHeight(36);
    Panel3->setFrameShape(QFrame::StyledPanel);
    auto button = [this](const char* name, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), Panel3);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        b->resize(75, 25);
        return b;
    };
    Btsel = button("Btsel", "选择(&Z)");
    Btadd = button("Btadd", "新增(&A)");
    Btclose = button("Btclose", "取消(&C)");
    Btaddlb = button("Btaddlb", "新增类别");
    BtMore = button("BtMore", "多选加入");
    BtMore->hide();

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 0);
    v->addWidget(GroupBox1);
    v->addWidget(split, 1);
    v->addWidget(Panel3);

    Findtype->installEventFilter(this);
    Findtj->installEventFilter(this);
    DBGridEh1->installEventFilter(this);
    connect(Findtype, &QComboBox::currentIndexChanged, this, [this] { findfsChange(); });
    BindClick(Btclose, this, [this] { BtcloseClick(); });
    FormCreate();
}

void TBaseModSelfrm::FormCreate()
{
    EnableTitleSort(this, QStringLiteral("未连接数据源，程序错误！"), true);
}

void TBaseModSelfrm::FormShow()
{
    if (Findtype->count() > 0)
        Findtype->setCurrentIndex(0);
    Findtj->setFocus();
}

void TBaseModSelfrm::showEvent(QShowEvent* e)
{
    TBaseModfrm::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
    FormResize();
}

void TBaseModSelfrm::findfsChange()
{
    Findtj->clear();
}

void TBaseModSelfrm::FormResize()
{
    for (QPushButton* b : {Btsel, Btadd, Btclose, Btaddlb, BtMore})
        b->move(b->x(), 5);
    const int w = Panel3->width();
    if (Btaddlb->isVisibleTo(this)) {
        Btaddlb->move(10, 5);
        Btadd->move(Btaddlb->x() + Btaddlb->width() + 6, 5);
    } else {
        Btadd->move(10, 5);
    }
    Btclose->move(w - 10 - Btclose->width(), 5);
    Btsel->move(Btclose->x() - 6 - Btsel->width(), 5);
    BtMore->move(Btsel->x() - 6 - BtMore->width(), 5);
}

void TBaseModSelfrm::resizeEvent(QResizeEvent* e)
{
    TBaseModfrm::resizeEvent(e);
    if (layout())
        layout()->activate();
    FormResize();
}

bool TBaseModSelfrm::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (watched == Findtype) {
                Findtj->setFocus();
                return true;
            }
            if (watched == Findtj) {
                DBGridEh1->setFocus();
                return true;
            }
            if (watched == DBGridEh1 && !DBGridEh1->IsEditing()) {
                Btsel->click();
                return true;
            }
        }
    }
    return TBaseModfrm::eventFilter(watched, e);
}

void TBaseModSelfrm::BtcloseClick()
{
    close();
}
