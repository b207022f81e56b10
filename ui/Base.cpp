#include "Base.h"

#include "KeyRepeat.h"
#include "PubState.h"

#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>

namespace {
QPointer<QMdiArea> g_mdi;
}

TBaseModfrm::TBaseModfrm(QWidget* parent) : QDialog(parent)
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 9));
    // The repeats of a held Enter reach no dialog, nor the window a dialog
    // closed by it leaves.
    KeyRepeat::Watch();
}

TBaseMdifrm::TBaseMdifrm(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 9));
}

void SetMdiArea(QMdiArea* area)
{
    g_mdi = area;
}

QMdiArea* MdiArea()
{
    return g_mdi;
}

QMdiSubWindow* AddMdiChild(QWidget* child)
{
    child->setAttribute(Qt::WA_DeleteOnClose);
    if (!g_mdi) {
        child->show();
        return nullptr;
    }
    QMdiSubWindow* sub = g_mdi->addSubWindow(child);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->move(0, 0);
    sub->show();
    return sub;
}

void FitChildToArea(QWidget* child)
{
    auto* sub = qobject_cast<QMdiSubWindow*>(child->parentWidget());
    if (sub && sub->mdiArea()) {
        if (sub->isMaximized())
            return;
        // Without the scroll bars: a child that fills the area needs none.
        const QSize area = sub->mdiArea()->contentsRect().size();
        if (!area.isEmpty()) {
            sub->resize(area);
            sub->move(0, 0);
            return;
        }
    }
    if (PubState.ChildWidth > 0 && PubState.ChildHeight > 0)
        child->resize(PubState.ChildWidth, PubState.ChildHeight);
}

void BringMdiToFront(QWidget* w)
{
    if (!w)
        return;
    QWidget* frame = w;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
        frame = sub;
    if (frame->isMinimized())
        frame->showNormal();
    frame->setVisible(true);
    frame->raise();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(frame); sub && g_mdi)
        g_mdi->setActiveSubWindow(sub);
    w->setFocus();
}

void CloseMdiChild(QWidget* w)
{
    if (!w)
        return;
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    QMdiArea* area = sub ? sub->mdiArea() : nullptr;
    if (!area) {
        w->close();
        return;
    }
    // Left to itself the area gives the focus to the first window of its
    // focus chain, the navigation page: the window active before this one
    // comes back instead.
    QPointer<QMdiSubWindow> before;
    for (QMdiSubWindow* s : area->subWindowList(QMdiArea::ActivationHistoryOrder))
        if (s != sub && s->isVisible())
            before = s;
    if (sub->close() && before)
        area->setActiveSubWindow(before);
}
