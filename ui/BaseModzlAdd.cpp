#include "BaseModzlAdd.h"

#include "DataSet.h"
#include "FormEvents.h"

#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

TBaseModZlAddfrm::TBaseModZlAddfrm(QWidget* parent) : TBaseModfrm(parent)
{
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(41);
    Panel2->setFrameShape(QFrame::StyledPanel);
    Btadd = new QPushButton(QStringLiteral("保存"), Panel2);
    Btadd->setObjectName(QStringLiteral("Btadd"));
    Btclose = new QPushButton(QStringLiteral("取消"), Panel2);
    Btclose->setObjectName(QStringLiteral("Btclose"));
    cb1 = new QCheckBox(QStringLiteral("连续新增"), Panel2);
    cb1->setObjectName(QStringLiteral("cb1"));
    for (QPushButton* b : {Btadd, Btclose}) {
        b->setAutoDefault(false);
        b->resize(75, 25);
        b->move(b->x(), 8);
    }
    cb1->move(10, 12);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(Panel1, 1);
    v->addWidget(Panel2);
    ADOQuery1 = new DataSet(this);
    ADOSave = new DataSet(this);
    BindClick(Btclose, this, [this] { BtcloseClick(); });
}

void TBaseModZlAddfrm::FormKeyDown(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        focusNextChild();
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        close();
        e->accept();
        return;
    }
    TBaseModfrm::keyPressEvent(e);
}

void TBaseModZlAddfrm::keyPressEvent(QKeyEvent* e)
{
    FormKeyDown(e);
}

void TBaseModZlAddfrm::FormResize()
{
    const int w = Panel2->width();
    Btclose->move(w - 10 - Btclose->width(), Btclose->y());
    Btadd->move(Btclose->x() - 5 - Btadd->width(), Btadd->y());
}

void TBaseModZlAddfrm::resizeEvent(QResizeEvent* e)
{
    TBaseModfrm::resizeEvent(e);
    if (layout())
        layout()->activate();
    FormResize();
}

void TBaseModZlAddfrm::BtcloseClick()
{
    close();
}
