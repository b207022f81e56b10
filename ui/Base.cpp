#include "Base.h"

#include "KeyRepeat.h"
#include "PubState.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QScopedValueRollback>
#include <QScreen>
#include <QShortcut>

namespace {
QPointer<QMdiArea> g_mdi;

// The order in which the windows of an MDI area came to the front, the
// latest last. A closing window hands the keyboard on while it goes (the
// area activates whichever window takes it, often the navigation page):
// such a visit is no choice of the clerk's and does not count.
class FrontHistory : public QObject
{
public:
    explicit FrontHistory(QMdiArea* area) : QObject(area)
    {
        connect(area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
            if (!sub || closing)
                return;
            m_order.removeAll(sub);
            m_order.removeAll(nullptr);
            m_order.append(sub);
        });
    }

    static FrontHistory* Of(QMdiArea* area)
    {
        for (QObject* child : area->children())
            if (auto* h = dynamic_cast<FrontHistory*>(child))
                return h;
        return new FrontHistory(area);
    }

    // The window that was in front before `sub`.
    QMdiSubWindow* Before(const QMdiSubWindow* sub) const
    {
        for (auto it = m_order.crbegin(); it != m_order.crend(); ++it)
            if (*it && *it != sub && (*it)->mdiArea() && (*it)->isVisible())
                return *it;
        return nullptr;
    }

    bool InFront(const QMdiSubWindow* sub) const
    {
        for (auto it = m_order.crbegin(); it != m_order.crend(); ++it)
            if (*it)
                return *it == sub;
        return false;
    }

    // Windows closing at the moment: meanwhile activations do not count.
    int closing = 0;

private:
    QList<QPointer<QMdiSubWindow>> m_order;
};

// The frame of a child window in the MDI area. However it closes (its
// window's 关闭 or Esc, the frame's ×, Ctrl+F4, the main window closing
// them all), the window that was in front before it comes back with the
// keyboard when this one was in front.
class ChildFrame : public QMdiSubWindow
{
public:
    // `wanted`: the size the window's code gave it, which the frame keeps
    // (the layout's hint would open it at its least); invalid for a window
    // that leaves it to its hint.
    ChildFrame(QWidget* child, QSize wanted) : m_wanted(wanted)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        setWidget(child);
        auto* closeKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4), this);
        closeKey->setContext(Qt::WidgetWithChildrenShortcut);
        connect(closeKey, &QShortcut::activated, this, &QWidget::close);
        // The area gives the keyboard to the box the window had it in; once
        // it has tried (after this signal), a window whose boxes are all
        // disabled (a bill only shown) takes the keyboard itself.
        connect(this, &QMdiSubWindow::windowStateChanged, this,
                [this](Qt::WindowStates was, Qt::WindowStates now) {
                    if (!(was & Qt::WindowActive) && (now & Qt::WindowActive))
                        QMetaObject::invokeMethod(
                            this, [this] { takeKeyboard(); }, Qt::QueuedConnection);
                });
    }

    // The area opens a frame at its hint, within the area.
    QSize sizeHint() const override
    {
        if (!m_wanted.isValid())
            return QMdiSubWindow::sizeHint();
        const QMargins m = contentsMargins(); // the border and the title bar
        return QSize(m_wanted.width() + m.left() + m.right(),
                     m_wanted.height() + m.top() + m.bottom())
            .expandedTo(minimumSizeHint());
    }

private:
    QSize m_wanted;

    // However a window came to the front (the one before it closed, a click
    // on its title, its menu item), its keys work at once.
    void takeKeyboard()
    {
        QWidget* child = widget();
        if (!child || !mdiArea() || mdiArea()->activeSubWindow() != this)
            return;
        const auto takes = [child](const QWidget* w) {
            return w && child->isAncestorOf(w) && w->isEnabled() && w->isVisible();
        };
        if (takes(window()->focusWidget()))
            return;
        QWidget* last = child->focusWidget();
        (takes(last) ? last : child)->setFocus(Qt::ActiveWindowFocusReason);
    }

protected:
    // A frame that came to the front under a resting pointer (the one in
    // front before was closed by its ×, at the same place) has seen no
    // move of the mouse yet, and its title bar takes a press for one on
    // nothing: it learns from the press where the pointer is.
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() != Qt::LeftButton) {
            QMdiSubWindow::mousePressEvent(e);
            return;
        }
        QMouseEvent move(QEvent::MouseMove, e->position(), e->scenePosition(), e->globalPosition(),
                         Qt::NoButton, Qt::NoButton, e->modifiers());
        QMdiSubWindow::mouseMoveEvent(&move);
        QMdiSubWindow::mousePressEvent(e);
    }

    void closeEvent(QCloseEvent* e) override
    {
        QMdiArea* area = mdiArea();
        if (!area) {
            QMdiSubWindow::closeEvent(e);
            return;
        }
        FrontHistory* history = FrontHistory::Of(area);
        const bool inFront = history->InFront(this);
        {
            const QScopedValueRollback during(history->closing, history->closing + 1);
            QMdiSubWindow::closeEvent(e);
        }
        if (!e->isAccepted() || !inFront)
            return;
        if (QMdiSubWindow* before = history->Before(this))
            area->setActiveSubWindow(before);
    }
};
} // namespace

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
    FrontHistory::Of(g_mdi);
    // A window opens at the size its code gave it, or else at its own hint,
    // within the area; one that takes the area fits itself when shown.
    const QSize wanted = child->testAttribute(Qt::WA_Resized) ? child->size() : QSize();
    QMdiSubWindow* sub = g_mdi->addSubWindow(new ChildFrame(child, wanted));
    if (!sub->testAttribute(Qt::WA_Resized)) // the area sizes it only while shown
        sub->resize(sub->sizeHint()
                        .boundedTo(g_mdi->viewport()->size())
                        .expandedTo(sub->minimumSizeHint()));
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
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()); sub && sub->mdiArea())
        sub->close();
    else
        w->close();
}
