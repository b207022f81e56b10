/*
 * Checks the program's standalone helpers: rounding and formatting numbers, filtering keys typed
 * into number fields, normalising date text, Chinese phonetic initials of text and of records,
 * scrambling text to hex, sizing child windows from the screen, small text tests and password
 * hashing. Most slots come in pairs: the _data slot fills a table of rows, and the plain slot
 * fetches one row, makes one call and compares its result. The phonetic checks also read the
 * built-in word and surname tables and a list of names kept under the source tree. One password
 * check switches on a forced hashing failure, which it switches off again before it ends.
 */
#include "Password.h"
#include "PubState.h"
#include "SourcePath.h"
#include "SysPub.h"
#include "Syspy.h"
#include "SyspyWords.h"

#include <QtTest>

class TestCoreFunctions : public QObject
{
    Q_OBJECT
private slots:
    void roundDian_data();
    void roundDian();
    void dianFormat();
    void fixNumText_data();
    void fixNumText();
    void checkNumKey_data();
    void checkNumKey();
    void normDateText_data();
    void normDateText();
    void getPy_data();
    void getPy();
    void pinyinOfNames_data();
    void pinyinOfNames();
    void pinyinTablesSound();
    void pinyinWordsRoundTrip();
    void pinyinOfRecords_data();
    void pinyinOfRecords();
    void pinyinOfTradeNames();
    void scramble_data();
    void scramble();
    void unscrambleRules();
    void childSize_data();
    void childSize();
    void textHelpers();
    void passwords();
};

void TestCoreFunctions::roundDian_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("n");
    QTest::addColumn<double>("expected");
    // These rows expect a half to go to the even neighbour: 0.125 to 0.12, 0.375 to 0.38, 2.5 and
    // -2.5 to 2 and -2, and 3.5 to 4. 0.125 and 0.375 are exact in binary, so they test the rule
    // itself rather than a representation error.
    QTest::newRow("half down to even") << 0.125 << 2 << 0.12;
    QTest::newRow("half up to even") << 0.375 << 2 << 0.38;
    QTest::newRow("2.5 to 0 places") << 2.5 << 0 << 2.0;
    QTest::newRow("3.5 to 0 places") << 3.5 << 0 << 4.0;
    QTest::newRow("negative half") << -2.5 << 0 << -2.0;
    QTest::newRow("plain") << 1.23456 << 4 << 1.2346;
    QTest::newRow("ratio 4/3") << 4.0 / 3.0 << 4 << 1.3333;
    QTest::newRow("eight places") << 0.123456789 << 8 << 0.12345679;
}

void TestCoreFunctions::roundDian()
{
    QFETCH(double, value);
    QFETCH(int, n);
    QFETCH(double, expected);
    // QCOMPARE on doubles uses Qt's fuzzy comparison, so 1.3333 matches a result within a relative
    // tolerance rather than bit for bit.
    QCOMPARE(RoundDian(value, n), expected);
}

void TestCoreFunctions::dianFormat()
{
    // The pattern has one zero after the point for each decimal place, and no point at all for 0
    // places.
    QCOMPARE(GetDianFormat(0), QStringLiteral("#0"));
    QCOMPARE(GetDianFormat(2), QStringLiteral("#0.00"));
    QCOMPARE(GetDianFormat(4), QStringLiteral("#0.0000"));
    QCOMPARE(FormatDian(12.345, 2), QStringLiteral("12.34"));
    // -0.001 rounds to zero at two places and must be shown without a minus sign.
    QCOMPARE(FormatDian(-0.001, 2), QStringLiteral("0.00"));
    QCOMPARE(FormatDian(7, 0), QStringLiteral("7"));
}

void TestCoreFunctions::fixNumText_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    // An entry that is empty, only a sign or a point, or zero in value becomes "0"; any other text
    // comes back as typed.
    QTest::newRow("empty") << ""
                           << "0";
    QTest::newRow("minus") << "-"
                           << "0";
    QTest::newRow("point") << "."
                           << "0";
    QTest::newRow("minus point") << "-."
                                 << "0";
    QTest::newRow("0.0") << "0.0"
                         << "0";
    QTest::newRow("-0.5 unchanged") << "-0.5"
                                    << "-0.5";
    QTest::newRow("12 unchanged") << "12"
                                  << "12";
}

void TestCoreFunctions::fixNumText()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(FixNumText(in), out);
}

void TestCoreFunctions::checkNumKey_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("sel");
    QTest::addColumn<QChar>("key");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<bool>("accepted");
    // Backspace and escape as control characters; the rows near the end show that they pass
    // whatever the text. As these rows use the type, 4 refuses a sign, 2 takes a leading sign but
    // no point, and 1 passes every key.
    const QChar bs(0x08), esc(0x1B);
    // Caret 5 is past "12.34", so a digit there would be a third decimal beyond the 2 allowed; at
    // caret 1 the same digit lands before the point and is taken.
    QTest::newRow("digit at end beyond decimals")
        << "12.34" << 5 << 0 << QChar('5') << 4 << 2 << false;
    QTest::newRow("digit before point") << "12.34" << 1 << 0 << QChar('5') << 4 << 2 << true;
    QTest::newRow("digit after point with room")
        << "12.3" << 4 << 0 << QChar('5') << 4 << 2 << true;
    QTest::newRow("second point") << "12.3" << 2 << 0 << QChar('.') << 4 << 2 << false;
    QTest::newRow("point at start") << "12" << 0 << 0 << QChar('.') << 4 << 2 << false;
    QTest::newRow("point in middle") << "12" << 1 << 0 << QChar('.') << 4 << 2 << true;
    QTest::newRow("letter refused") << "12" << 2 << 0 << QChar('a') << 4 << 2 << false;
    QTest::newRow("sign refused in unsigned") << "" << 0 << 0 << QChar('-') << 4 << 2 << false;
    QTest::newRow("sign at start") << "12" << 0 << 0 << QChar('-') << 2 << 0 << true;
    QTest::newRow("sign not at start") << "12" << 1 << 0 << QChar('-') << 3 << 2 << false;
    QTest::newRow("second sign") << "-12" << 0 << 0 << QChar('+') << 2 << 0 << false;
    // With the leading "-" selected, the new sign replaces it, so the text still holds only one
    // sign.
    QTest::newRow("sign replacing selection") << "-12" << 0 << 1 << QChar('+') << 2 << 0 << true;
    QTest::newRow("point refused in whole") << "12" << 2 << 0 << QChar('.') << 2 << 0 << false;
    QTest::newRow("backspace passes") << "12.34" << 5 << 0 << bs << 4 << 2 << true;
    QTest::newRow("escape passes") << "12.34" << 5 << 0 << esc << 4 << 2 << true;
    QTest::newRow("type 1 passes all") << "abc" << 3 << 0 << QChar('x') << 1 << 0 << true;
}

void TestCoreFunctions::checkNumKey()
{
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(int, sel);
    QFETCH(QChar, key);
    QFETCH(int, type);
    QFETCH(int, decimals);
    QFETCH(bool, accepted);
    QChar k = key;
    // CheckNumKey refuses a key by setting it to QChar(0); any other value left in k counts as
    // accepted.
    CheckNumKey(text, caret, sel, k, type, decimals);
    QCOMPARE(k != QChar(0), accepted);
}

void TestCoreFunctions::normDateText_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("out");
    QTest::newRow("eight digits") << "20130901" << true << "2013-09-01";
    QTest::newRow("29 Feb always refused") << "20130229" << false << "";
    QTest::newRow("29 Feb in leap year refused too") << "20120229" << false << "";
    QTest::newRow("slashes") << "2013/09/01" << true << "2013-09-01";
    QTest::newRow("hyphens") << "2013-12-31" << true << "2013-12-31";
    QTest::newRow("mixed separators") << "2013-09/01" << true << "2013-09-01";
    QTest::newRow("bad separator") << "2013.09.01" << false << "";
    QTest::newRow("month 13") << "2013-13-01" << false << "";
    QTest::newRow("day 31 in April") << "2013-04-31" << false << "";
    QTest::newRow("year 0") << "00000101" << false << "";
    QTest::newRow("chinese long") << "2013年09月01日" << true << "2013-09-01";
    // The Chinese form passes with one-digit fields kept as written, while the same fields
    // separated by hyphens are refused in the last row.
    QTest::newRow("chinese short keeps digits") << "2013年9月1日" << true << "2013-9-1";
    QTest::newRow("letters") << "2013ab01" << false << "";
    QTest::newRow("other length") << "2013-9-1" << false << "";
}

void TestCoreFunctions::normDateText()
{
    QFETCH(QString, in);
    QFETCH(bool, ok);
    QFETCH(QString, out);
    // Preset to junk so that a refusal is seen to clear the output to an empty string.
    QString result = QStringLiteral("junk");
    QCOMPARE(NormDateText(in, result), ok);
    QCOMPARE(result, out);
}

void TestCoreFunctions::getPy_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("flags");
    QTest::addColumn<QString>("expected");
    // As these rows use the flags: 2 gives initials, 3 whole syllables, adding 4 keeps
    // punctuation, 0 gives nothing instead of "?" for a symbol without a reading, and a negative
    // value gives an empty result. 255 is passed unchanged throughout.
    QTest::newRow("mixed") << "中国人A-1" << 2 << "ZGRA1";
    QTest::newRow("polyphonic readings alone: 行 in 银行, 长, 重") << "银行长重" << 2 << "YHCZ";
    QTest::newRow("whole syllables") << "中国" << 3 << "ZHONGGUO";
    QTest::newRow("lower case ascii upper-cased") << "abc" << 2 << "ABC";
    QTest::newRow("punctuation dropped") << "a,b c" << 2 << "ABC";
    QTest::newRow("punctuation kept with bit 2") << "a-b" << 6 << "A-B";
    QTest::newRow("full-width letters not upper-cased") << "ａＢ１" << 2 << "aB1";
    QTest::newRow("circled numerals") << "①⑩" << 2 << "110";
    QTest::newRow("roman numerals") << "Ⅻ" << 2 << "12";
    QTest::newRow("greek") << "ΑΘω" << 2 << "ATHO";
    QTest::newRow("symbol without reading") << "。" << 2 << "?";
    QTest::newRow("symbol without reading, no ?") << "。" << 0 << "";
    QTest::newRow("negative flags") << "中国" << -1 << "";
    QTest::newRow("goods name") << "可口可乐330ml" << 2 << "KKKL330ML";
}

void TestCoreFunctions::getPy()
{
    QFETCH(QString, text);
    QFETCH(int, flags);
    QFETCH(QString, expected);
    QCOMPARE(GetPy(text, flags, 255), expected);
}

// Initials an operator types for names whose characters read otherwise in
// context: words and place names first, then the reading of a character in
// names, surnames only at the start of a person's name.
struct PyCase
{
    // UTF-8 source text, decoded at the comparison.
    const char* text;
    int flags;
    // ASCII initials, read as Latin-1 at the comparison.
    const char* expected;
};
// Registers PyCase so that QTest can hold it as a column type.
Q_DECLARE_METATYPE(PyCase)

void TestCoreFunctions::pinyinOfNames_data()
{
    QTest::addColumn<PyCase>("c");
    // Initials plus the person-name rule, under which a surname reading applies at the start of
    // the text.
    const int person = 2 | PyPersonName;
    const std::pair<const char*, PyCase> rows[] = {
        {"place: 重庆", {"重庆火锅", 2, "CQHG"}},
        {"place: 厦门", {"厦门航空", 2, "XMHK"}},
        {"place: 长城", {"长城汽车", 2, "CCQC"}},
        {"place: 长江", {"长江实业", 2, "CJSY"}},
        {"place and bank: 长沙, 银行", {"长沙银行", 2, "CSYH"}},
        {"place: 西藏", {"西藏特产", 2, "XZTC"}},
        {"place: 成都 and 商行", {"成都商行", 2, "CDSH"}},
        {"place: 东莞", {"东莞电子厂", 2, "DGDZC"}},
        {"place: 蚌埠", {"蚌埠制药", 2, "BBZY"}},
        {"place: 六安", {"六安瓜片", 2, "LAGP"}},
        {"place: 佛山 by the character", {"佛山陶瓷", 2, "FSTC"}},
        {"place: 单县, not the surname", {"单县羊汤", 2, "SXYT"}},
        {"word: 空调", {"空调配件", 2, "KTPJ"}},
        {"word: 会计", {"会计事务所", 2, "KJSWS"}},
        {"word: 人参", {"人参养荣丸", 2, "RSYRW"}},
        {"word: 海参", {"海参", 2, "HS"}},
        {"word: 调料", {"调料批发", 2, "TLPF"}},
        {"word: 调拨 reads diao", {"调拨单", 2, "DBD"}},
        {"longest first: 自行车 then 行 alone", {"自行车行", 2, "ZXCH"}},
        {"行 alone stays H", {"行长", 2, "HZ"}},
        {"word: 董事长", {"董事长办公室", 2, "DSZBGS"}},
        {"word: 音乐", {"音乐器材", 2, "YYQC"}},
        {"乐 alone reads le", {"快乐超市", 2, "KLCS"}},
        {"地 alone reads di", {"大地房产", 2, "DDFC"}},
        {"重 alone reads zhong", {"重型机械", 2, "ZXJX"}},
        {"word: 番茄", {"番茄酱", 2, "FQJ"}},
        {"place 重庆 in whole syllables", {"重庆", 3, "CHONGQING"}},
        {"surname 曾", {"曾国藩", person, "ZGF"}},
        {"曾 not a surname outside a person's name", {"曾记粥铺", 2, "CJZP"}},
        {"surname 单", {"单田芳", person, "STF"}},
        {"surname 解", {"解缙", person, "XJ"}},
        {"surname 仇", {"仇英", person, "QY"}},
        {"surname 查", {"查良镛", person, "ZLY"}},
        {"surname 区", {"区志明", person, "OZM"}},
        {"surname 翟", {"翟志刚", person, "ZZG"}},
        {"surname 覃", {"覃小华", person, "QXH"}},
        {"two-character surname 尉迟", {"尉迟恭", person, "YCG"}},
        {"surname only at the start", {"张曾", person, "ZC"}},
        {"given name read by words", {"张长江", person, "ZCJ"}},
        {"best split: 长沙 / 市 / 长城", {"长沙市长城五金店", 2, "CSSCCWJD"}},
        {"place suffix ends the place", {"上海市长宁区文具店", 2, "SHSCNQWJD"}},
        {"市长 alone", {"市长", 2, "SZ"}},
        {"word: 藏红花", {"西藏藏红花", 2, "XZZHH"}},
        {"word: 参茸", {"参茸行", 2, "SRH"}},
        {"word: 行者", {"行者户外", 2, "XZHW"}},
        {"place: 行唐", {"行唐县", 2, "XTX"}},
        {"word: 行知", {"行知书店", 2, "XZSD"}},
        {"word: 曾氏", {"曾氏宗祠", 2, "ZSZC"}},
        {"place: 曾都", {"曾都区", 2, "ZDQ"}},
        {"word: 厦华", {"厦华电子", 2, "XHDZ"}},
        {"symbols keep their rules", {"①号、Θ，", 2, "1H?TH"}},
        {"full-width yen dropped without bit 2", {"￥100", 2, "100"}},
        {"full-width yen gives $", {"￥100", 6, "$100"}},
        {"full-width macron gives ~", {"￣", 6, "~"}},
    };
    for (const auto& [name, c] : rows)
        QTest::newRow(name) << c;
}

void TestCoreFunctions::pinyinOfNames()
{
    QFETCH(PyCase, c);
    QCOMPARE(GetPy(QString::fromUtf8(c.text), c.flags, 255), QString::fromLatin1(c.expected));
}

// Every word of the tables, alone, reads as the table says.
void TestCoreFunctions::pinyinWordsRoundTrip()
{
    int words = 0;
    // Each table is one UTF-16 string of lines, and each line is a word followed by its syllables,
    // separated by spaces.
    for (const char16_t* table : {PyWordTable, PySurnameTable}) {
        const bool surnames = table == PySurnameTable;
        for (const QString& line : QString::fromUtf16(table).split('\n', Qt::SkipEmptyParts)) {
            QStringList parts = line.split(' ', Qt::SkipEmptyParts);
            // For a line "word syl1 syl2", whole is the syllables joined and upper-cased, and
            // initials is the first letter of each syllable, upper-cased.
            const QString word = parts.takeFirst();
            const QString whole = parts.join(QString()).toUpper();
            QString initials;
            for (const QString& p : std::as_const(parts))
                initials += p.left(1).toUpper();
            // Entries of the surname table are read with the person-name rule, the only case in
            // which their surname readings apply.
            const int person = surnames ? PyPersonName : 0;
            QCOMPARE(GetPy(word, 3 | person, 255), whole);
            QCOMPARE(GetPy(word, 2 | person, 255), initials);
            ++words;
        }
    }
    // Guards against tables that split into few or no lines, which would pass every comparison
    // above without checking anything.
    QVERIFY(words > 300);
}

void TestCoreFunctions::pinyinOfRecords_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    // The kinds travel through the data table as int and are cast back to PyName in the test.
    const int thing = int(PyName::Thing), person = int(PyName::Person),
              partner = int(PyName::Partner);
    QTest::newRow("employee by the surname") << person << "单雄"
                                             << "SX";
    QTest::newRow("employee with a trade word") << person << "单记"
                                                << "SJ";
    QTest::newRow("customer who is a person") << partner << "单丽娟"
                                              << "SLJ";
    QTest::newRow("customer that is a shop") << partner << "曾记粥铺"
                                             << "CJZP";
    QTest::newRow("customer that is a place") << partner << "单县羊汤"
                                              << "SXYT";
    QTest::newRow("customer with a long name") << partner << "曾氏宗亲联谊会"
                                               << "ZSZQLYH";
    // A goods name is never read by its surname, so the same name as the earlier partner row
    // begins with D, not S.
    QTest::newRow("goods never by the surname") << thing << "单丽娟"
                                                << "DLJ";
}

// The one rule of a record's initials, whichever path writes them.
void TestCoreFunctions::pinyinOfRecords()
{
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(RecordPy(PyName(kind), name), expected);
}

// The initials a clerk types for a list of real trade, shop and company
// names (and some person's names): at least 97 of 100 right.
void TestCoreFunctions::pinyinOfTradeNames()
{
    // Each useful line is the name, a space and the expected initials, optionally preceded by "人 "
    // to mark a person's name; blank lines and lines starting with '#' are skipped.
    QFile f(SourcePath(QStringLiteral("tests/data/pinyin/names.txt")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    int total = 0, right = 0;
    QStringList wrong;
    for (const QString& raw : QString::fromUtf8(f.readAll()).split('\n')) {
        QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const bool person = line.startsWith(QStringLiteral("人 "));
        if (person)
            line = line.mid(2);
        // Only the first two space-separated fields are used; anything after them is ignored.
        const QString name = line.section(' ', 0, 0), want = line.section(' ', 1, 1);
        const QString got = RecordPy(person ? PyName::Person : PyName::Partner, name);
        ++total;
        if (got == want)
            ++right;
        else
            wrong << name + ' ' + got + " (" + want + ')';
    }
    // Keeps the ratio meaningful: an empty or truncated list cannot pass.
    QVERIFY(total >= 150);
    // The count and every miss are logged even when the threshold is met.
    qInfo("pinyin initials: %d of %d right (%.1f%%)", right, total, 100.0 * right / total);
    if (!wrong.isEmpty())
        qInfo("%s", qPrintable(wrong.join('\n')));
    // 97 percent in integer arithmetic. With 150 names, 146 right gives 14600 ≥ 14550 and passes,
    // while 145 gives 14500 and fails.
    QVERIFY2(right * 100 >= total * 97, qPrintable(wrong.join('\n')));
}

void TestCoreFunctions::pinyinTablesSound()
{
    // Passes only when PyTableFaults returns an empty list.
    QCOMPARE(PyTableFaults(), QStringList());
}

void TestCoreFunctions::scramble_data()
{
    QTest::addColumn<QString>("plain");
    QTest::newRow("empty") << "";
    QTest::newRow("ascii longer than key") << "secret-password-123";
    QTest::newRow("quote and equals") << "a'b=c;[x]";
    QTest::newRow("chinese") << "密码";
}

void TestCoreFunctions::scramble()
{
    QFETCH(QString, plain);
    const QString s = ScrambleText(plain);
    // Two hex characters for each UTF-8 byte: the two Chinese characters are six bytes, so the
    // output has twelve characters.
    QCOMPARE(s.size(), plain.toUtf8().size() * 2);
    // Non-empty text must come out changed; empty text must give empty output.
    QVERIFY(!plain.isEmpty() ? s != plain : s.isEmpty());
    for (QChar c : s)
        QVERIFY(QStringLiteral("0123456789ABCDEF").contains(c));
    // The round trip must give back exactly the original text.
    QCOMPARE(UnscrambleText(s), plain);
}

void TestCoreFunctions::unscrambleRules()
{
    // A trailing odd character is ignored.
    const QString s = ScrambleText(QStringLiteral("A"));
    // An odd trailing character is dropped, a lone character gives an empty string, and a pair
    // that is not hex throws std::invalid_argument.
    QCOMPARE(UnscrambleText(s + QLatin1Char('C')), QStringLiteral("A"));
    QCOMPARE(UnscrambleText(QStringLiteral("A")), QString());
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, UnscrambleText(QStringLiteral("ZZ")));
}

void TestCoreFunctions::childSize_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("cw");
    QTest::addColumn<int>("ch");
    // The pinned sizes: a 1024 by 768 screen gives 901 by 576, and 1280 by 1024 gives 1088 by 768.
    QTest::newRow("4:3") << 1024 << 768 << 901 << 576;
    QTest::newRow("5:4") << 1280 << 1024 << 1088 << 768;
}

void TestCoreFunctions::childSize()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, cw);
    QFETCH(int, ch);
    ProcessState s;
    s.ScreenWidth = w;
    s.ScreenHeight = h;
    // The expected sizes follow from the two screen fields set above, and the result is read from
    // the two child fields.
    s.ComputeChildSize();
    QCOMPARE(s.ChildWidth, cw);
    QCOMPARE(s.ChildHeight, ch);
}

void TestCoreFunctions::textHelpers()
{
    QCOMPARE(RightChars(QStringLiteral("abcdef"), 2), QStringLiteral("ef"));
    QCOMPARE(LeftChars(QStringLiteral("abcdef"), 2), QStringLiteral("ab"));
    // Asking for more characters than the text has returns the whole text.
    QCOMPARE(RightChars(QStringLiteral("ab"), 5), QStringLiteral("ab"));
    // Counts characters, not bytes: it returns the last two of four Chinese characters.
    QCOMPARE(RightChars(QStringLiteral("帐套名称"), 2), QStringLiteral("名称"));
    QVERIFY(IsNumText(QStringLiteral("-12.5")));
    QVERIFY(!IsNumText(QStringLiteral("12a")));
    // An empty string is not numeric.
    QVERIFY(!IsNumText(QString()));
}

void TestCoreFunctions::passwords()
{
    const QString h = HashPassword(QStringLiteral("pa'ss 密码"));
    QVERIFY(IsPasswordHash(h));
    // Preset to true so the check sees VerifyPassword clear it for a current hash.
    bool rehash = true;
    QVERIFY(VerifyPassword(h, QStringLiteral("pa'ss 密码"), &rehash));
    QVERIFY(!rehash);
    // A password that differs from the hashed one is refused.
    QVERIFY(!VerifyPassword(h, QStringLiteral("pa'ss"), &rehash));
    // A plain stored value is accepted once and asks to be replaced.
    QVERIFY(VerifyPassword(QStringLiteral("old"), QStringLiteral("old"), &rehash));
    QVERIFY(rehash);
    // The match against a plain stored value is case-sensitive.
    QVERIFY(!VerifyPassword(QStringLiteral("old"), QStringLiteral("OLD"), &rehash));
    // An empty stored value and an empty password count as a plain match, and they too ask to be
    // replaced.
    QVERIFY(VerifyPassword(QString(), QString(), &rehash));
    QVERIFY(rehash);
    // A hashing failure never yields a value to store.
    FailPasswordHashingForTests(true);
    // While hashing is forced to fail, HashPassword throws PasswordHashError and TryHashPassword
    // returns false without touching its output.
    QVERIFY_THROWS_EXCEPTION(PasswordHashError, HashPassword(QStringLiteral("x")));
    QString kept = QStringLiteral("kept");
    QVERIFY(!TryHashPassword(QStringLiteral("x"), &kept));
    QCOMPARE(kept, QStringLiteral("kept"));
    // The forcing holds until it is switched off here; after that, TryHashPassword writes a new
    // hash into kept.
    FailPasswordHashingForTests(false);
    QVERIFY(TryHashPassword(QStringLiteral("x"), &kept));
    // The rehash argument may be left out.
    QVERIFY(VerifyPassword(kept, QStringLiteral("x")));
}

// Runs without a GUI application object.
QTEST_GUILESS_MAIN(TestCoreFunctions)
#include "tst_corefunctions.moc"
