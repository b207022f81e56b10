/*
 * Tests IniFile, the reader and writer of a sectioned key=value settings file, against files made
 * in temporary folders. Each test either writes raw bytes with writeFile or calls WriteString,
 * then reads back through ReadString, and often also opens the file at path() to check the exact
 * text on disk. Together the cases fix case-insensitive lookup of sections and keys, literal
 * storage of values, defaults for missing files and keys, creation of folders and sections,
 * owner-only permissions, line breaks kept inside one value, undecodable bytes kept unchanged, and
 * refusal of names that would break the file's layout.
 */
#include "IniFile.h"

#include <QFile>
#include <QRegularExpression>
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
    void lineBreaksStayInTheirValue_data();
    void lineBreaksStayInTheirValue();
    void undecodableLinesKeptByteForByte();
    void namesThatWouldBreakTheFileRefused();
};

// Writes content unchanged to LogStp.ini in dir, replacing any earlier file, and returns its path;
// the results of open and write are not checked, so a failure only shows up later as a missing or
// empty file in the caller's comparisons.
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
    // The file spells one section in lower case and the keys in mixed case, so each lookup below
    // finds its entry only if both section and key are matched without regard to case.
    IniFile ini(writeFile(dir, "[server]\ndltype=w\nIP=db1\n[Stat]\nZtDbname=Shop\n"));
    QCOMPARE(ini.ReadString("Server", "DLtype"), QStringLiteral("w"));
    QCOMPARE(ini.ReadString("SERVER", "ip"), QStringLiteral("db1"));
    // Writing an existing key in another case replaces it instead of adding one.
    QVERIFY(ini.WriteString("Server", "DLTYPE", "s"));
    QCOMPARE(ini.ReadString("server", "dltype"), QStringLiteral("s"));
    QFile f(ini.path());
    f.open(QIODevice::ReadOnly);
    // Three '=' signs mean the file still holds one line per key (dltype, IP, ZtDbname); a fourth
    // would show that DLTYPE was added beside dltype instead of replacing it.
    QCOMPARE(QString::fromUtf8(f.readAll()).count(QStringLiteral("="), Qt::CaseInsensitive), 3);
}

// Each value holds characters that some settings formats treat specially (quotes, ';' and '=',
// backslashes, non-Latin text, a leading blank), or is empty; every one must be written and read
// back unchanged.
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
    // Checks the raw file as well as ReadString: the line must be exactly ZtAcctname= followed by
    // the value and an LF, so no quoting, escaping or trimming is applied. For the empty row the
    // text searched for is ZtAcctname= and a newline.
    QVERIFY(QString::fromUtf8(f.readAll()).contains(QStringLiteral("ZtAcctname=") + value + "\n"));
}

// A file that does not exist, a key missing from an existing section and a section missing from
// the file all read as a null QString, unless a third argument gives the default.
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
    // The path names a subfolder that does not exist yet, so the first WriteString must create the
    // folder as well as the file.
    IniFile ini(dir.filePath("sub/LogStp.ini"));
    QVERIFY(ini.WriteString("Users", "Username", "Admin"));
    QVERIFY(ini.WriteString("Server", "DLtype", "f"));
    // Writing to Users again after Server was added must put Other into the existing Users
    // section; the three reads below confirm each key in its own section.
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
    // After a write that stores a Pass value the owner must be able to read the file, and group
    // and others must be able neither to read nor to write it; the execute bits and owner write
    // are not checked.
    const auto perms = QFile::permissions(ini.path());
    QVERIFY(perms & QFile::ReadOwner);
    QVERIFY(
        !(perms & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther)));
}

// Every key either program writes.
static const struct
{
    const char* section;
    const char* key;
} kAllKeys[] = {
    {"Server", "DLtype"},   {"Server", "IP"},      {"Server", "User"},
    {"Server", "Pass"},     {"Stat", "ZtDbname"},  {"Stat", "ZtAcctnum"},
    {"Stat", "ZtAcctname"}, {"Users", "Username"}, {"Backuppath", "Path"},
    {"SMS", "Username"},    {"SMS", "UserPsd"},    {"DBSetup", "DBPassHash"},
};

// Each value carries LF, CR LF or a lone CR, most of them followed by text shaped like a section
// header or a key line, which written raw would add entries to the file. The last two rows hold
// literal text starting with @Text(, which must not be taken for an encoded value when read back.
void TestSettingsFile::lineBreaksStayInTheirValue_data()
{
    QTest::addColumn<QString>("value");
    // A catalog name that tried to plant a manager password of its own.
    QTest::newRow("LF section") << "X\n[DBSetup]\nDBPassHash=$argon2id$v=19$evil";
    QTest::newRow("CRLF section") << "X\r\n[DBSetup]\r\nDBPassHash=evil\r\n";
    QTest::newRow("lone CR") << "a\r[DBSetup]\rDBPass=00";
    QTest::newRow("break then backslashes") << "C:\\new\\\nline\\";
    QTest::newRow("leading break") << "\nZtDbname=other";
    // Literal text that looks like the encoded form comes back as it was.
    QTest::newRow("encoded look-alike") << "@Text(a\\nb)";
    QTest::newRow("look-alike, open") << "@Text(";
}

// For every row and every key in kAllKeys a fresh file gets the value, then a second write to
// Users rewrites the file, so the stored value is parsed and written once more. The checks require
// that the value reads back whole both times, that no DBSetup or Stat key came out of it, and that
// the file holds exactly the expected headers and lines with no CR byte.
void TestSettingsFile::lineBreaksStayInTheirValue()
{
    QFETCH(QString, value);
    for (const auto& k : kAllKeys) {
        const QString section = QString::fromLatin1(k.section);
        const QString key = QString::fromLatin1(k.key);
        QTemporaryDir dir;
        IniFile ini(dir.filePath("LogStp.ini"));
        QVERIFY(ini.WriteString(section, key, value));
        QCOMPARE(ini.ReadString(section, key), value);
        QVERIFY(ini.WriteString("Users", "Extra", "1"));
        QCOMPARE(ini.ReadString(section, key), value);
        // Nothing else came into being: two sections (one when the key is in
        // Users), one line per key.
        if (section != QLatin1String("DBSetup"))
            QCOMPARE(ini.ReadString("DBSetup", "DBPassHash"), QString());
        if (section != QLatin1String("Stat"))
            QCOMPARE(ini.ReadString("Stat", "ZtDbname"), QString());
        QFile f(ini.path());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Splitting on LF and dropping empty parts leaves only headers and key lines. A key
        // outside Users gives two headers plus two key lines (4); a key in Users gives one header
        // plus the key and Extra (3).
        QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
        const bool oneSection = section == QLatin1String("Users");
        QCOMPARE(lines.filter(QRegularExpression("^\\s*\\[")).size(), oneSection ? 1 : 2);
        QCOMPARE(lines.size(), oneSection ? 3 : 4);
        // No CR is left anywhere, so the CR LF and lone CR rows were stored in another form than
        // their raw bytes.
        QVERIFY(!lines.join("").contains('\r'));
    }
}

// The file is written with CR LF endings, a key line whose value is not valid UTF-8 and a comment
// line with a Latin-1 byte. After two writes the bytes of both lines must still be there, next to
// the rewritten Username line and the new ZtDbname line.
void TestSettingsFile::undecodableLinesKeptByteForByte()
{
    QTemporaryDir dir;
    // A GBK name written by another program, and a stray Latin-1 comment.
    const QByteArray gbkLine = "ZtAcctname=\xca\xbe\xc0\xfd\xd5\xcb\xcc\xd7";
    const QByteArray comment = "; caf\xe9";
    IniFile ini(writeFile(dir, "[Stat]\r\n" + gbkLine + "\r\n" + comment +
                                   "\r\n[Users]\r\nUsername=A\r\n"));
    QVERIFY(ini.WriteString("Users", "Username", "Admin"));
    QVERIFY(ini.WriteString("Stat", "ZtDbname", "Shop"));
    QFile f(ini.path());
    QVERIFY(f.open(QIODevice::ReadOnly));
    // contains() compares whole elements, so the untouched lines must appear without their CR: the
    // rewritten file ends these lines with LF alone.
    const QList<QByteArray> lines = f.readAll().split('\n');
    QVERIFY(lines.contains(gbkLine));
    QVERIFY(lines.contains(comment));
    QVERIFY(lines.contains("Username=Admin"));
    QVERIFY(lines.contains("ZtDbname=Shop"));
    QCOMPARE(ini.ReadString("Stat", "ZtDbname"), QStringLiteral("Shop"));
}

void TestSettingsFile::namesThatWouldBreakTheFileRefused()
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath("LogStp.ini"));
    // A section name holding ']' and a line break, a key holding a line break and a key holding
    // '=' are each refused with false; the last check shows that none of the refused calls created
    // the file.
    QVERIFY(!ini.WriteString("Stat]\n[DBSetup", "DBPassHash", "x"));
    QVERIFY(!ini.WriteString("Stat", "a\nDBPassHash", "x"));
    QVERIFY(!ini.WriteString("Stat", "a=b", "x"));
    QVERIFY(!QFile::exists(ini.path()));
}

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
