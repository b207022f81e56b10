// One running copy of the client per user session.
#include "ScriptedUi.h"
#include "SingleInstance.h"

#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace client;

// Each case builds its lock file in a fresh temporary folder, so no case sees another's file.
class TestSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    void secondCopyIsRefused()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("DorvaneTrqLum.lock"));
        ScriptedUi ui;
        SingleInstance first(path);
        QVERIFY(EnsureSingleInstance(first));
        QVERIFY(ui.calls.isEmpty());

        SingleInstance second(path);
        // A second guard on the same path is refused, and the user sees exactly this one message.
        QVERIFY(!EnsureSingleInstance(second));
        QCOMPARE(ui.texts(), QStringList{QStringLiteral("程序已运行，禁止二次运行！")});
        // The first copy is unaffected.
        QVERIFY(first.IsHeld());
        QVERIFY(QFile::exists(path));

        // Once released, the same refused guard succeeds on a retry. ui.clear() first, so the
        // empty check covers only that attempt.
        first.Release();
        ui.clear();
        QVERIFY(EnsureSingleInstance(second));
        QVERIFY(ui.calls.isEmpty());
    }

    void lockOfADeadCopyIsTakenOver()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("DorvaneTrqLum.lock"));
        // A copy that ended without releasing its lock left this file behind.
        QProcess gone;
        // Starting and waiting for `true` gives a pid whose process has already ended.
        gone.start(QStringLiteral("true"), {});
        QVERIFY(gone.waitForStarted());
        const qint64 deadPid = gone.processId();
        QVERIFY(gone.waitForFinished());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file has three lines: that pid, this application's name and this host's name. The
        // guard must take it over even though the file exists.
        f.write(QByteArray::number(deadPid) + '\n' + QCoreApplication::applicationName().toUtf8() +
                '\n' + QSysInfo::machineHostName().toUtf8() + '\n');
        f.close();

        ScriptedUi ui;
        SingleInstance guard(path);
        QVERIFY(EnsureSingleInstance(guard));
        QVERIFY(ui.calls.isEmpty());
    }

    void oldLockOfARunningCopyStillCounts()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("DorvaneTrqLum.lock"));
        SingleInstance first(path);
        QVERIFY(first.TryAcquire());
        // A copy that has run for hours holds an old lock file.
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // The file time is set six hours back. The age of the file alone must not free a lock
        // whose holder is still running.
        QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-6 * 3600),
                              QFileDevice::FileModificationTime));
        f.close();
        SingleInstance second(path);
        QVERIFY(!second.TryAcquire());
    }
};

QTEST_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
