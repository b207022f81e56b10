// The built programs as a user starts them, on a PC of their own (throwaway
// configuration, data and home folders), as far as their first window: what
// their start sets up shows there. The name their settings are filed
// under, the program's icon on the window, and Qt's own texts (here the
// context menu of a box) in Chinese whatever the desktop's language. A probe
// loaded into the program reports what the window shows and closes it with
// Esc (tests/support/StartProbe.cpp); the programs carry nothing for tests.
#include "SourcePath.h"

#include <QHash>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// What the program's first window showed (the probe's "key=value" lines).
QHash<QString, QString> Report(const QByteArray& out)
{
    QHash<QString, QString> seen;
    for (const QString& line : QString::fromUtf8(out).split(QLatin1Char('\n'))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            seen.insert(line.left(eq), line.mid(eq + 1));
    }
    return seen;
}

// The context menu's items as the user reads them, without their keys.
QStringList Captions(const QString& menu)
{
    QStringList items;
    for (const QString& item : menu.split(QLatin1Char('|'), Qt::SkipEmptyParts))
        items << item.section(QLatin1Char('\t'), 0, 0);
    return items;
}

} // namespace

class TestProgramStart : public QObject
{
    Q_OBJECT
private slots:
    void firstWindow_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("application");
        QTest::addColumn<QString>("displayName");
        QTest::addColumn<QString>("window");
        // The manager's name and title name the product; the client is the
        // login of the product's client.
        QTest::newRow("client") << "Velmora"
                                << "DorvaneTrqLum"
                                << "DorvaneTrqLum"
                                << "DorvaneTrq-用户登录";
        QTest::newRow("manager") << "VelmoraDBAcct"
                                 << "DorvaneTrqLumDBAcct"
                                 << "DorvaneTrq帐套管理"
                                 << "DorvaneTrq帐套管理";
    }

    void firstWindow()
    {
        QFETCH(QString, program);
        QFETCH(QString, application);
        QFETCH(QString, displayName);
        QFETCH(QString, window);
        QTemporaryDir pc;
        QVERIFY(pc.isValid());
        const QString home = pc.path();
        QVERIFY(QDir().mkpath(home + "/runtime"));
        QVERIFY(QFile::setPermissions(home + "/runtime",
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A desktop in English: the Chinese comes from the program.
        env.insert("LC_ALL", "C.UTF-8");
        env.insert("LANGUAGE", "en");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("HOME", home);
        env.insert("XDG_CONFIG_HOME", home + "/.config");
        env.insert("XDG_DATA_HOME", home + "/.local/share");
        env.insert("XDG_CACHE_HOME", home + "/.cache");
        env.insert("XDG_RUNTIME_DIR", home + "/runtime");
        env.insert("VELMORA_CONFIG_DIR", home + "/config");
        env.insert("VELMORA_DATA_DIR", home + "/data");
        env.insert("VELMORA_RUNTIME_DIR", home + "/run");
        env.insert("LD_PRELOAD", QStringLiteral(VELMORA_START_PROBE));
        // In a sanitizer build the probe comes before the runtime the
        // program links; that order is the point here.
        const QString asan = env.value("ASAN_OPTIONS");
        env.insert("ASAN_OPTIONS", (asan.isEmpty() ? asan : asan + QLatin1Char(':')) +
                                       QStringLiteral("verify_asan_link_order=0"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(home);
        p.start(BuiltProgram(program), {});
        QVERIFY2(p.waitForStarted(), qPrintable(p.errorString()));
        // The probe closes the first window; the program ends by itself.
        const bool ended =
            QTest::qWaitFor([&p] { return p.state() == QProcess::NotRunning; }, 60000);
        if (!ended) {
            p.kill();
            p.waitForFinished();
        }
        const QByteArray errors = p.readAllStandardError();
        QVERIFY2(ended, errors.constData());
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QVERIFY2(p.exitCode() == 0, errors.constData());

        const QHash<QString, QString> seen = Report(p.readAllStandardOutput());
        QCOMPARE(seen.value("window"), window);
        QCOMPARE(seen.value("application"), application);
        QCOMPARE(seen.value("organization"), QStringLiteral("Dorvanesys"));
        QCOMPARE(seen.value("display name"), displayName);
        QCOMPARE(seen.value("window icon"), QStringLiteral("yes"));
        QCOMPARE(Captions(seen.value("context menu")),
                 QStringList(
                     {"撤消(&U)", "重做(&R)", "剪切(&T)", "复制(&C)", "粘贴(&P)", "删除", "全选"}));
    }
};

QTEST_MAIN(TestProgramStart)
#include "tst_programstart.moc"
