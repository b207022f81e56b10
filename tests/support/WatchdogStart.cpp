// Linked into every test that reaches a window library: the watchdog runs
// from the moment the application object exists. A modal dialog that waits
// for an answer no test gives (one opened with exec() while no dialog runner
// is installed) would keep the event loop turning for ever: one that stays
// open for ten seconds fails the test as well.
#include "Watchdog.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

void startWatchdog()
{
    Watchdog::Start();
    if (!Watchdog::Running())
        return;
    auto* check = new QTimer(QCoreApplication::instance());
    check->setInterval(500);
    QObject::connect(check, &QTimer::timeout, check, [] {
        static QPointer<QWidget> seen;
        static int ticks = 0;
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal != seen) {
            seen = modal;
            ticks = 0;
            return;
        }
        if (++ticks < 20)
            return;
        const QByteArray why = "the modal dialog \"" + modal->windowTitle().toUtf8() +
                               "\" waited 10 s for an answer that no test gives";
        Watchdog::Fail(why.constData());
    });
    check->start();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startWatchdog)
