#include "KeyRepeat.h"

#include <QCoreApplication>
#include <QHash>
#include <QKeyEvent>
#include <QPointer>
#include <QWindow>

namespace KeyRepeat {

namespace {

bool isEnter(const QKeyEvent* k)
{
    return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
}

// A key event passes its window first, once, before any widget sees it:
// the guard sees every key there.
class Guard : public QObject
{
    // The window system's time of each key's last release.
    QHash<int, quint64> m_releasedAt;
    // The window each Enter key last went down in.
    QHash<int, QPointer<QWindow>> m_downIn;

    // Flagged as a repeat, or pressed at the very moment its key was last
    // let go (events made by a program carry no time).
    bool repeat(const QKeyEvent* press) const
    {
        if (press->isAutoRepeat())
            return true;
        if (press->timestamp() == 0)
            return false;
        const auto it = m_releasedAt.constFind(press->key());
        return it != m_releasedAt.cend() && it.value() == press->timestamp();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (!watched->isWindowType() ||
            (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease))
            return false;
        const auto* k = static_cast<const QKeyEvent*>(e);
        if (e->type() == QEvent::KeyRelease) {
            m_releasedAt.insert(k->key(), k->timestamp());
            return false;
        }
        if (!isEnter(k))
            return false;
        auto* window = static_cast<QWindow*>(watched);
        if (!repeat(k)) {
            m_downIn.insert(k->key(), window);
            return false;
        }
        // A repeat goes on only in the window its key went down in, and
        // never in a dialog.
        return window->modality() != Qt::NonModal || window != m_downIn.value(k->key());
    }
};

QPointer<Guard> guard;

} // namespace

void Watch()
{
    if (guard || !QCoreApplication::instance())
        return;
    guard = new Guard;
    guard->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(guard);
}

void Stop()
{
    delete guard;
}

} // namespace KeyRepeat
