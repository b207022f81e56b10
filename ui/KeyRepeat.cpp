#include "KeyRepeat.h"

#include <QCoreApplication>
#include <QHash>
#include <QKeyEvent>
#include <QPointer>

namespace KeyRepeat {

namespace {

// The window system's time of each key's last release. A key event passes
// its window first, once, before any widget sees it.
class Releases : public QObject
{
public:
    QHash<int, quint64> at;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::KeyRelease && watched->isWindowType()) {
            const auto* k = static_cast<const QKeyEvent*>(e);
            at.insert(k->key(), k->timestamp());
        }
        return false;
    }
};

QPointer<Releases> releases;

} // namespace

void Watch()
{
    if (releases || !QCoreApplication::instance())
        return;
    releases = new Releases;
    releases->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(releases);
}

bool IsRepeat(const QKeyEvent* press)
{
    if (press->isAutoRepeat())
        return true;
    // Events made by a program carry no time.
    if (!releases || press->timestamp() == 0)
        return false;
    const auto it = releases->at.constFind(press->key());
    return it != releases->at.cend() && it.value() == press->timestamp();
}

} // namespace KeyRepeat
