/*
 * Tests the watchdog by running this same binary again as a child process. The child gets
 * VELMORA_WATCHDOG_MS=400 and a VELMORA_WATCHDOG_CHILD value that picks its work, and main runs
 * ChildWork instead of TestWatchdog whenever that variable is set. In the "wait" child the event
 * loop keeps turning for 1200 ms, and the child must exit cleanly. In the "freeze" child an
 * endless loop must make the child fail, with a report naming the stalled slot and the looping
 * function.
 */
#include "Watchdog.h"

#include <QProcess>
#include <QtTest>

// A handler that never returns, as a frozen window's would.
Q_NEVER_INLINE void FrozenHandlerForWatchdogTest()
{
    // volatile keeps the loop from being optimised away, and Q_NEVER_INLINE keeps the function in
    // its own frame so its name shows up on the reported stack.
    volatile unsigned long spin = 0;
    for (;;)
        spin = spin + 1;
}

class TestWatchdog : public QObject
{
    Q_OBJECT
private slots:
    void runsInWindowTests();
    void waitingInTheEventLoopIsNoFreeze();
    void frozenLoopFailsWithTheMainStack();
};

void TestWatchdog::runsInWindowTests()
{
    QVERIFY(Watchdog::Running());
}

void TestWatchdog::waitingInTheEventLoopIsNoFreeze()
{
    // The child also carries this test's slots, so they skip there and only childWork does any
    // work.
    if (qEnvironmentVariableIsSet("VELMORA_WATCHDOG_CHILD"))
        QSKIP("child run");
    // Longer than the child's limit, but the loop turns all the time.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORA_WATCHDOG_MS"), QStringLiteral("400"));
    env.insert(QStringLiteral("VELMORA_WATCHDOG_CHILD"), QStringLiteral("wait"));
    child.setProcessEnvironment(env);
    // Naming the slot on the command line makes the child run only childWork.
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("childWork")});
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitCode(), 0);
    // Waiting three times the limit inside qWait must not set off any watchdog report.
    QVERIFY(!child.readAllStandardError().contains("watchdog"));
}

void TestWatchdog::frozenLoopFailsWithTheMainStack()
{
    if (qEnvironmentVariableIsSet("VELMORA_WATCHDOG_CHILD"))
        QSKIP("child run");
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORA_WATCHDOG_MS"), QStringLiteral("400"));
    env.insert(QStringLiteral("VELMORA_WATCHDOG_CHILD"), QStringLiteral("freeze"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("childWork")});
    QVERIFY(child.waitForFinished(30000));
    QVERIFY(child.exitCode() != 0);
    const QByteArray err = child.readAllStandardError();
    // The report names the slot that was running and the limit it went over.
    QVERIFY2(err.contains("childWork() the event loop has not turned for 400 ms"), err.constData());
    QVERIFY2(err.contains("FrozenHandlerForWatchdogTest"), err.constData());
}

// The child's work, chosen by the environment.
class ChildWork : public QObject
{
    Q_OBJECT
private slots:
    void childWork()
    {
        if (qgetenv("VELMORA_WATCHDOG_CHILD") == "freeze")
            FrozenHandlerForWatchdogTest();
        // qWait keeps processing events, so the watchdog should see the loop turning.
        QTest::qWait(1200);
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    if (qEnvironmentVariableIsSet("VELMORA_WATCHDOG_CHILD")) {
        ChildWork work;
        return QTest::qExec(&work, argc, argv);
    }
    TestWatchdog t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_watchdog.moc"
