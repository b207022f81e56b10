/*
 * Builds the shared edit dialog for one master-data record: a fields panel filling the window over
 * a fixed 41-px bar. The bar holds "连续新增" at the left and save and cancel anchored at the right.
 * Keys the focused control leaves unhandled reach keyPressEvent, where Enter moves focus on and
 * Escape closes. "保存" only calls the derived onSave.
 */
#include "BaseModzlAdd.h"

#include "DataSet.h"
#include "FormEvents.h"
#include "Icons.h"

#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

TBaseModZlAddfrm::TBaseModZlAddfrm(QWidget* parent) : TBaseModfrm(parent)
{
    fieldsPanel = new QFrame(this);
    fieldsPanel->setObjectName(QStringLiteral("Panel1"));
    buttonBar = new QFrame(this);
    buttonBar->setObjectName(QStringLiteral("Panel2"));
    buttonBar->setFixedHeight(41);
    buttonBar->setFrameShape(QFrame::StyledPanel);
    Btadd = new QPushButton(QStringLiteral("保存"), buttonBar);
    Btadd->setObjectName(QStringLiteral("Btadd"));
    Btclose = new QPushButton(QStringLiteral("取消"), buttonBar);
    Btclose->setObjectName(QStringLiteral("Btclose"));
    SetIcon(Btadd, QStringLiteral("document-save"));
    SetIcon(Btclose, QStringLiteral("process-stop"));
    cb1 = new QCheckBox(QStringLiteral("连续新增"), buttonBar);
    cb1->setObjectName(QStringLiteral("cb1"));
    for (QPushButton* b : {Btadd, Btclose}) {
        b->setAutoDefault(false);
        b->resize(75, 25);
        // The buttons get their height and y here; FormResize sets their x from the bar's width.
        b->move(b->x(), 8);
    }
    cb1->move(10, 12);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(fieldsPanel, 1);
    v->addWidget(buttonBar);
    ADOQuery1 = new DataSet(this);
    ADOSave = new DataSet(this);
    OnClick(Btadd, this, [this] { BtaddClick(); });
    OnClick(Btclose, this, [this] { BtcloseClick(); });
}

void TBaseModZlAddfrm::FormKeyDown(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // Enter steps to the next control in tab order instead of pressing a button.
        focusNextChild();
        e->accept();
        return;
    }
    if (e->key() == Qt::Key_Escape) {
        close();
        e->accept();
        return;
    }
    // Every other key takes the base's handling.
    TBaseModfrm::keyPressEvent(e);
}

void TBaseModZlAddfrm::keyPressEvent(QKeyEvent* e)
{
    FormKeyDown(e);
}

void TBaseModZlAddfrm::FormResize()
{
    const int w = buttonBar->width();
    // Cancel sits 10 px from the bar's right edge and save 5 px left of it. In a 400-px bar the
    // 75-px buttons land at x 315 and 235.
    Btclose->move(w - 10 - Btclose->width(), Btclose->y());
    Btadd->move(Btclose->x() - 5 - Btadd->width(), Btadd->y());
}

void TBaseModZlAddfrm::resizeEvent(QResizeEvent* e)
{
    TBaseModfrm::resizeEvent(e);
    // The layout is activated first, so buttonBar has its new width before the buttons are placed.
    if (layout())
        layout()->activate();
    FormResize();
}

void TBaseModZlAddfrm::BtaddClick()
{
    onSave();
}

void TBaseModZlAddfrm::BtcloseClick()
{
    close();
}
