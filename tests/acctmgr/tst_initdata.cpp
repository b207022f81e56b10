// The first-start preparation that the run script calls before the client:
// settings, the PC's configuration database and the sample account set,
// made through the administration library.
#include "AcctAdmin.h"
#include "Connection.h"
#include "Dm.h"
#include "IniFile.h"
#include "Paths.h"
#include "ServerSettings.h"
#include "SourcePath.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace acctadmin;

class TstInitData : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> root;

    // Runs the built velmora_initdata tool with no arguments and gives back its exit code. A
    // timeout of 120 seconds or an abnormal exit such as a crash gives -1, so QCOMPARE(runTool(),
    // 0) fails in those cases as well.
    static int runTool()
    {
        QProcess p;
        p.start(BuiltProgram(QStringLiteral("velmora_initdata")), {});
        if (!p.waitForFinished(120000))
            return -1;
        // Standard error is printed only when the exit code is nonzero, so a failing row shows
        // what the tool reported.
        if (p.exitCode() != 0)
            qWarning("%s", p.readAllStandardError().constData());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    // Reads one settings value through LogStp. The tests call it after the tool has run, to check
    // what the tool left in the settings file.
    static QString ini(const QString& section, const QString& key)
    {
        return LogStp().ReadString(section, key);
    }
    // Builds the connection parameters for the account data in the data folder. This is the same
    // DLtype "f" and Server pair that prepares expects the tool to write into [Server], so the
    // test reads the same data the tool made.
    static ConnParams embedded()
    {
        ConnParams p;
        p.DLtype = QStringLiteral("f");
        p.Server = Paths::DataDir();
        return p;
    }

private slots:
    // Each test case gets a new temporary root. Assigning a new root destroys the previous
    // QTemporaryDir, which removes that earlier tree. The environment variables must be set here,
    // before runTool starts the tool.
    void init()
    {
        // A PC of its own for every case; the tool inherits these folders.
        root = std::make_unique<QTemporaryDir>();
        qputenv("VELMORA_CONFIG_DIR", (root->path() + "/config").toUtf8());
        qputenv("VELMORA_DATA_DIR", (root->path() + "/data").toUtf8());
        qputenv("VELMORA_RUNTIME_DIR", (root->path() + "/run").toUtf8());
    }

    // The "before" column picks the setup branch in prepares. An empty "chosen" means [Stat]
    // ZtDbname must still be empty after the run. The "server" and "damaged" rows return before
    // that check.
    void prepares_data()
    {
        QTest::addColumn<QString>("before"); // what the PC has before the tool runs
        QTest::addColumn<bool>("sampleMade");
        QTest::addColumn<QString>("chosen"); // [Stat] ZtDbname afterwards; "@sample"
        QTest::newRow("fresh PC") << "" << true << "@sample";
        QTest::newRow("an account set is there already") << "set" << false << "";
        QTest::newRow("a choice made before stays") << "choice" << true << "mine";
        QTest::newRow("a server is configured") << "server" << false << "";
        QTest::newRow("a file of the sample's name is left alone") << "file" << false << "";
        QTest::newRow("a damaged catalog is left to the client") << "damaged" << false << "";
    }

    void prepares()
    {
        QFETCH(QString, before);
        QFETCH(bool, sampleMade);
        QFETCH(QString, chosen);
        // The name under which the tool is expected to register the sample. The "file" row creates
        // a database of this name in advance, so the tool finds it already there.
        const QString sampleName = QStringLiteral("SempleDorvaneTrqLum");
        // Filled in by Create only in the "set" row. A nonzero value makes the later List() expect
        // one row even though no sample is made.
        int existing = 0;
        if (before == QLatin1String("set")) {
            Paths::EnsureDir(Paths::DataDir());
            auto admin = AcctAdmin::Make(embedded());
            QVERIFY(admin->Connect());
            NewAccountSet req;
            req.Dbname = QStringLiteral("Mine1");
            req.AcctName = QStringLiteral("自己的帐套");
            req.CreateDate = QDate::currentDate();
            QVERIFY(admin->Create(req, &existing).ok());
        } else if (before == QLatin1String("choice")) {
            LogStp().WriteString(QStringLiteral("Stat"), QStringLiteral("ZtDbname"),
                                 QStringLiteral("mine"));
        } else if (before == QLatin1String("server")) {
            LogStp().WriteString(QStringLiteral("Server"), QStringLiteral("DLtype"),
                                 QStringLiteral("s"));
            LogStp().WriteString(QStringLiteral("Server"), QStringLiteral("IP"),
                                 QStringLiteral("db.example"));
        } else if (before == QLatin1String("file")) {
            Paths::EnsureDir(Paths::DataDir());
            QVERIFY(Conn::CreateDatabase(embedded(), sampleName));
        }
        // Declared outside the "damaged" branch because the check after the run compares the
        // file's bytes against these same 4096 'x' bytes.
        const QByteArray damaged(4096, 'x');
        if (before == QLatin1String("damaged")) {
            Paths::EnsureDir(Paths::DataDir());
            QFile f(Paths::DataDir() + QStringLiteral("/master.db"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(damaged);
        }

        // The first run must exit with 0 in every row, including the damaged catalog and the
        // configured server.
        QCOMPARE(runTool(), 0);
        if (before == QLatin1String("damaged")) {
            // Started all the same, and the file is kept for whoever mends it.
            QFile f(Paths::DataDir() + QStringLiteral("/master.db"));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), damaged);
            QVERIFY(QFile::exists(Paths::ConfigDbPath()));
            return;
        }
        QVERIFY(QFile::exists(Paths::ConfigDbPath()));
        // When a server is configured, the tool keeps the server setting and creates no master.db
        // in the local data folder.
        if (before == QLatin1String("server")) {
            QCOMPARE(ini(QStringLiteral("Server"), QStringLiteral("DLtype")), QStringLiteral("s"));
            QVERIFY(!QFile::exists(Paths::DataDir() + QStringLiteral("/master.db")));
            return;
        }
        // In every other row, the tool writes the embedded connection into the settings, pointing
        // at the current data folder.
        QCOMPARE(ini(QStringLiteral("Server"), QStringLiteral("DLtype")), QStringLiteral("f"));
        QCOMPARE(ini(QStringLiteral("Server"), QStringLiteral("IP")), Paths::DataDir());

        auto admin = AcctAdmin::Make(embedded());
        QVERIFY(admin->Connect());
        const std::vector<AcctInfo> rows = admin->List();
        // Expects exactly one account set when the tool made the sample or the "set" row made one,
        // and none otherwise.
        QCOMPARE(int(rows.size()), sampleMade || existing ? 1 : 0);
        if (sampleMade) {
            const AcctInfo& s = rows.front();
            QCOMPARE(s.Dbname, sampleName);
            QCOMPARE(s.AcctName, QStringLiteral("示例帐套"));
            QCOMPARE(s.Indexnum, 1);
            QVERIFY(s.IsStyle);
            QVERIFY(s.DBPath.isEmpty()); // the data folder, wherever it moves
            QCOMPARE(s.Groupname, QStringLiteral("示例商贸有限公司"));
            // A complete account set, with its Admin and its company.
            QString conn;
            // Opens the sample account set with an empty second argument. conn receives the
            // connection name. Passing false to QSqlDatabase::database then fetches that
            // connection without opening it again.
            QVERIFY(admin->OpenAcct(s.Dbname, QString(), &conn));
            {
                // The query lives in its own block, so it is destroyed before CloseAcct drops the
                // connection.
                QSqlQuery q(QSqlDatabase::database(conn, false));
                q.prepare(QStringLiteral("SELECT COUNT(*) FROM Sys_Users WHERE Username = ?"));
                q.addBindValue(QStringLiteral("Admin"));
                QVERIFY(q.exec() && q.next());
                QCOMPARE(q.value(0).toInt(), 1);
                QVERIFY(q.exec(QStringLiteral("SELECT Groupname FROM Sys_Setup")) && q.next());
                QCOMPARE(q.value(0).toString(), QStringLiteral("示例商贸有限公司"));
                // The demo company is at work: started, with goods in stock
                // and last month's approved sales.
                QVERIFY(q.exec(QStringLiteral("SELECT IsSysStat, NowDate FROM Sys_Setup")) &&
                        q.next());
                QCOMPARE(q.value(0).toInt(), 1);
                // The stored NowDate must be the first day of the previous month. For example, a
                // run on the 20th of a month expects the 1st of the month before it, and a run in
                // January expects 1 December of the year before.
                const QDate lastMonth = QDate::currentDate().addMonths(-1);
                QCOMPARE(StoredDate(q.value(1)), QDate(lastMonth.year(), lastMonth.month(), 1));
                QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM Z_Goods")) && q.next());
                QCOMPARE(q.value(0).toInt(), 30);
                QVERIFY(q.exec(QStringLiteral("SELECT SUM(Quantity) FROM V_Stock")) && q.next());
                QVERIFY(q.value(0).toDouble() > 0);
                QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM B_GoodsOut WHERE IsSh = 1")) &&
                        q.next());
                QVERIFY(q.value(0).toInt() > 0);
            }
            AcctAdmin::CloseAcct(conn);
        }
        // "@sample" stands for the sample's own name. Any other value is compared literally, so ""
        // requires the key to be empty.
        const QString expect = chosen == QLatin1String("@sample") ? sampleName : chosen;
        QCOMPARE(ini(QStringLiteral("Stat"), QStringLiteral("ZtDbname")), expect);
        if (chosen == QLatin1String("@sample")) {
            // ZtAcctnum must hold the Autoid of the single listed account set, written as a
            // decimal number.
            QCOMPARE(ini(QStringLiteral("Stat"), QStringLiteral("ZtAcctnum")),
                     QString::number(rows.front().Autoid));
            QCOMPARE(ini(QStringLiteral("Stat"), QStringLiteral("ZtAcctname")),
                     QStringLiteral("示例帐套"));
        }
        // In the "file" row, the database file that existed before the run must still be there.
        if (before == QLatin1String("file"))
            QVERIFY(QFile::exists(Conn::AccountSetFile(embedded(), sampleName)));

        // The sample prints at once: each bill type's factory template is
        // its first print format on this PC.
        auto formats = [](const QString& code) {
            // Each entry has the form "Prtnum PrtFile", for example "1 name". If the configuration
            // database cannot be opened, the list is empty.
            QStringList files;
            const QString name = QStringLiteral("initdata-formats");
            {
                // The lambda uses its own named SQLite connection. cfg and q are destroyed at the
                // end of the block, before removeDatabase, so the connection is no longer in use
                // when it is removed.
                QSqlDatabase cfg = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                cfg.setDatabaseName(Paths::ConfigDbPath());
                if (cfg.open()) {
                    QSqlQuery q(cfg);
                    q.prepare(QStringLiteral(
                        "SELECT Prtnum, PrtFile FROM Sys_billPrint WHERE Billtype = ?"));
                    q.addBindValue(code);
                    if (q.exec())
                        while (q.next())
                            files << QString::number(q.value(0).toInt()) + QLatin1Char(' ') +
                                         q.value(1).toString().trimmed();
                }
            }
            QSqlDatabase::removeDatabase(name);
            return files;
        };
        // Both bill types must have exactly one print format when the sample was made, and none
        // otherwise.
        for (const QString& code : {QStringLiteral("CGRK"), QStringLiteral("XSCK")}) {
            const QStringList f = formats(code);
            QCOMPARE(f.size(), sampleMade ? 1 : 0);
            if (sampleMade) {
                // The "1 " prefix means Prtnum is 1. mid(2) strips that prefix to get the template
                // name, which must exist as a .rmf file under the configuration folder's Report
                // directory.
                QVERIFY(f.front().startsWith(QStringLiteral("1 ")));
                QVERIFY(QFile::exists(Paths::ConfigDir() + QStringLiteral("/Report/") +
                                      f.front().mid(2) + QStringLiteral(".rmf")));
            }
        }

        // A second run changes nothing.
        QCOMPARE(runTool(), 0);
        // The second run must leave the account set count and the print format count unchanged, so
        // the tool can run again without adding anything.
        QCOMPARE(int(admin->List().size()), int(rows.size()));
        QCOMPARE(formats(QStringLiteral("CGRK")).size(), sampleMade ? 1 : 0);
    }

    // The settings file names a data folder that is not there (a home
    // restored to another path): nothing is created, neither there nor in
    // the default folder, and the tool says which folder is missing; the
    // client's login then says the same. A second run changes nothing.
    void movedHomeCreatesNothing()
    {
        // The folder is under the temporary root and is never created, so it stands for a data
        // folder that no longer exists.
        const QString moved = root->path() + QStringLiteral("/old-home/data");
        LogStp().WriteString(QStringLiteral("Server"), QStringLiteral("DLtype"),
                             QStringLiteral("f"));
        LogStp().WriteString(QStringLiteral("Server"), QStringLiteral("IP"), moved);
        // The loop runs the tool twice. The checks on the second pass show that the first run
        // created nothing that would change the outcome.
        for (int run = 0; run < 2; ++run) {
            QProcess p;
            p.start(BuiltProgram(QStringLiteral("velmora_initdata")), {});
            QVERIFY(p.waitForFinished(120000));
            QCOMPARE(p.exitStatus(), QProcess::NormalExit);
            QCOMPARE(p.exitCode(), 0);
            const QString err = QString::fromUtf8(p.readAllStandardError());
            // On failure, QVERIFY2 prints the captured standard error, so the mismatched message
            // can be seen.
            QVERIFY2(err.contains(moved) && err.contains(QStringLiteral("does not exist")),
                     qPrintable(err));
            QVERIFY(!QFileInfo::exists(moved));
            // The tool must not fall back to creating the default data folder either.
            QVERIFY(!QFileInfo::exists(Paths::DataDir()));
            QVERIFY(ini(QStringLiteral("Stat"), QStringLiteral("ZtDbname")).isEmpty());
            // The tool must keep the missing folder in the settings, not replace it with the
            // default data folder.
            QCOMPARE(ini(QStringLiteral("Server"), QStringLiteral("IP")), moved);
        }
        // The client text must embed the missing path exactly, with two carriage returns between
        // its two sentences.
        QCOMPARE(MissingDataFolderText(moved),
                 QStringLiteral("设置文件中配置的数据文件夹不存在：") + moved +
                     QStringLiteral("\r\r帐套数据未打开，也未新建任何数据。请将数据文件夹恢复到"
                                    "该位置，或在登录设置中重新指定数据文件夹！"));
    }
};

QTEST_MAIN(TstInitData)
#include "tst_initdata.moc"
