#include "IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestSettingsFile : public QObject
{
    Q_OBJECT
private slots:
    void caseInsensitiveNames();
    void literalValues_data();
    void literalValues();
    void missingFileAndKeys();
    void writeCreatesFileAndSection();
    void ownerOnly();
};

static QString writeFile(const QTemporaryDir& dir, const QByteArray& content)
{
    const QString path = dir.filePath(QStringLiteral("LogStp.ini"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
}

void TestSettingsFile::caseInsensitiveNames()
{
    QTemporaryDir dir;
    IniFile ini(writeFile(dir, "[server]\ndltype=w\nIP=db1\n[Stat]\nZtDbname=Shop\n"));
    QCOMPARE(ini.ReadString("Server", "DLtype"), QStringLiteral("w"));
    QCOMPARE(ini.ReadString("SERVER", "ip"), QStringLiteral("db1"));
    // Writing an existing key in another case replaces it instead of adding one.
    QVERIFY(ini.WriteString("Server", "DLTYPE", "s"));
    QCOMPARE(ini.ReadString("server", "dltype"), QStringLiteral("s"));
    QFile f(ini.path());
    f.open(QIODevice::ReadOnly);
    QCOMPARE(QString::fromUtf8(f.readAll()).count(QStringLiteral("="), Qt::CaseInsensitive), 3);
}

void TestSettingsFile::literalValues_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("quotes") << "\"quoted\" and 'single'";
    QTest::newRow("semicolon and equals") << "a=b;c";
    QTest::newRow("backslash path") << "C:\\data\\x";
    QTest::newRow("chinese") << "示例帐套";
    QTest::newRow("leading blank") << " padded";
    QTest::newRow("empty") << "";
}

void TestSettingsFile::literalValues()
{
    QFETCH(QString, value);
    QTemporaryDir dir;
    IniFile ini(dir.filePath("LogStp.ini"));
    QVERIFY(ini.WriteString("Stat", "ZtAcctname", value));
    QCOMPARE(ini.ReadString("Stat", "ZtAcctname"), value);
    QFile f(ini.path());
    f.open(QIODevice::ReadOnly);
    QVERIFY(QString::fromUtf8(f.readAll()).contains(QStringLiteral("ZtAcctname=") + value + "\n"));
}

void TestSettingsFile::missingFileAndKeys()
{
    QTemporaryDir dir;
    IniFile none(dir.filePath("absent.ini"));
    QCOMPARE(none.ReadString("Server", "DLtype"), QString());
    IniFile ini(writeFile(dir, "[Server]\nIP=x\n"));
    QCOMPARE(ini.ReadString("Server", "Pass"), QString());
    QCOMPARE(ini.ReadString("Users", "Username"), QString());
    QCOMPARE(ini.ReadString("Users", "Username", "dflt"), QStringLiteral("dflt"));
}

void TestSettingsFile::writeCreatesFileAndSection()
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath("sub/LogStp.ini"));
    QVERIFY(ini.WriteString("Users", "Username", "Admin"));
    QVERIFY(ini.WriteString("Server", "DLtype", "f"));
    QVERIFY(ini.WriteString("Users", "Other", "1"));
    QCOMPARE(ini.ReadString("Users", "Username"), QStringLiteral("Admin"));
    QCOMPARE(ini.ReadString("Users", "Other"), QStringLiteral("1"));
    QCOMPARE(ini.ReadString("Server", "DLtype"), QStringLiteral("f"));
}

void TestSettingsFile::ownerOnly()
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath("LogStp.ini"));
    QVERIFY(ini.WriteString("Server", "Pass", "0A1B"));
    const auto perms = QFile::permissions(ini.path());
    QVERIFY(perms & QFile::ReadOwner);
    QVERIFY(!(perms & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther)));
}

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
