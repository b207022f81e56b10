#include "Syspy.h"
#include "SyspyWords.h"

#include <QHash>
#include <QMutex>
#include <algorithm>
#include <memory>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace {

// Readings of characters with several, chosen for how the character reads in
// the names of goods, firms and places, where ICU's dictionary prefers
// another (地 "de", 长 "zhang", 调 "diao", …). Words that read otherwise come
// from the word table first.
const QHash<char32_t, QString>& overrides()
{
    static const QHash<char32_t, QString> t = {
        {U'行', QStringLiteral("hang")},   {U'长', QStringLiteral("chang")},
        {U'重', QStringLiteral("zhong")},  {U'中', QStringLiteral("zhong")},
        {U'国', QStringLiteral("guo")},    {U'人', QStringLiteral("ren")},
        {U'调', QStringLiteral("tiao")},   {U'地', QStringLiteral("di")},
        {U'翟', QStringLiteral("zhai")},   {U'泊', QStringLiteral("bo")},
        {U'幢', QStringLiteral("zhuang")}, {U'薄', QStringLiteral("bo")},
        {U'佛', QStringLiteral("fo")},     {U'似', QStringLiteral("si")},
        {U'缪', QStringLiteral("miao")},   {U'卜', QStringLiteral("bu")},
        {U'珩', QStringLiteral("heng")},   {U'粘', QStringLiteral("nian")},
        {U'拓', QStringLiteral("tuo")},    {U'椎', QStringLiteral("zhui")},
        {U'厦', QStringLiteral("sha")},
    };
    return t;
}

// A table of words with the syllable of each character, parsed once.
struct WordTable
{
    QHash<QString, QStringList> words;
    int longest = 0;
    QStringList faults; // lines whose syllables do not match their word
};

WordTable parseTable(const char16_t* text)
{
    WordTable t;
    const QString all = QString::fromUtf16(text);
    for (const QString& line : all.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.isEmpty())
            continue;
        const QString word = parts.takeFirst();
        const int chars = int(word.toUcs4().size());
        bool sound = chars == parts.size() && !t.words.contains(word);
        for (const QString& p : std::as_const(parts))
            for (QChar c : p)
                sound = sound && c >= QLatin1Char('a') && c <= QLatin1Char('z');
        if (!sound) {
            t.faults << line;
            continue;
        }
        t.words.insert(word, parts);
        t.longest = std::max(t.longest, chars);
    }
    return t;
}

const WordTable& wordTable()
{
    static const WordTable t = parseTable(PyWordTable);
    return t;
}

const WordTable& surnameTable()
{
    static const WordTable t = parseTable(PySurnameTable);
    return t;
}

// The longest word of the table that starts at position i of the text
// (code points); its syllables, or nothing.
const QStringList* matchAt(const WordTable& t, const QList<uint>& text, qsizetype i)
{
    for (qsizetype n = std::min<qsizetype>(t.longest, text.size() - i); n >= 1; --n) {
        const QString key =
            QString::fromUcs4(reinterpret_cast<const char32_t*>(text.constData() + i), n);
        if (auto it = t.words.constFind(key); it != t.words.constEnd())
            return &*it;
    }
    return nullptr;
}

// Lower-case syllable of one character, empty when it has no reading.
QString syllable(char32_t cp)
{
    if (auto it = overrides().find(cp); it != overrides().end())
        return *it;
    static QMutex mutex;
    static QHash<char32_t, QString> cache;
    static std::unique_ptr<icu::Transliterator> tr;
    QMutexLocker lock(&mutex);
    if (auto it = cache.find(cp); it != cache.end())
        return *it;
    if (!tr) {
        UErrorCode status = U_ZERO_ERROR;
        tr.reset(
            icu::Transliterator::createInstance("Han-Latin; Latin-ASCII", UTRANS_FORWARD, status));
        if (U_FAILURE(status))
            tr.reset();
    }
    QString result;
    if (tr && u_hasBinaryProperty(UChar32(cp), UCHAR_IDEOGRAPHIC)) {
        icu::UnicodeString s{static_cast<UChar32>(cp)};
        tr->transliterate(s);
        std::string utf8;
        s.toUTF8String(utf8);
        for (char c : utf8) {
            if (c >= 'a' && c <= 'z')
                result += QLatin1Char(c);
            else if (c >= 'A' && c <= 'Z')
                result += QLatin1Char(char(c - 'A' + 'a'));
            else
                break;
        }
    }
    cache.insert(cp, result);
    return result;
}

// The numerals of the symbol row as digit texts; -1 for other characters of
// that row, 0 outside it.
int numeral(char32_t cp, QString* digits)
{
    struct Range
    {
        char32_t first, last;
        int start;
    };
    static const Range ranges[] = {
        {0x2170, 0x2179, 1}, // small roman numerals
        {0x2488, 0x249B, 1}, // digit full stop
        {0x2474, 0x2487, 1}, // parenthesized digits
        {0x2460, 0x2469, 1}, // circled digits
        {0x3220, 0x3229, 1}, // parenthesized ideographs one..ten
        {0x2160, 0x216B, 1}, // roman numerals
    };
    for (const Range& r : ranges) {
        if (cp >= r.first && cp <= r.last) {
            *digits = QString::number(r.start + int(cp - r.first));
            return 1;
        }
    }
    if (cp == 0x20AC) // the euro sign shares the row but has no numeral
        return -1;
    return 0;
}

QString greek(char32_t cp)
{
    static const char* names[] = {"a", "b", "g", "d", "e", "z", "e", "th", "i",  "k",  "l",  "m",
                                  "n", "x", "o", "p", "r", "s", "t", "u",  "ph", "kh", "ps", "o"};
    auto index = [](char32_t c, char32_t base) -> int {
        int i = int(c - base);
        if (i == 17) // no letter at U+03A2 / final sigma at U+03C2
            return -1;
        return i > 17 ? i - 1 : i;
    };
    int i = -1;
    if (cp >= 0x0391 && cp <= 0x03A9)
        i = index(cp, 0x0391);
    else if (cp >= 0x03B1 && cp <= 0x03C9)
        i = index(cp, 0x03B1);
    if (i < 0 || i >= 24)
        return {};
    return QString::fromLatin1(names[i]).toUpper();
}

bool isAlnumAscii(char32_t c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

} // namespace

QString GetPy(const QString& text, int flags, int maxLength)
{
    if (flags < 0)
        return {};
    const bool whole = flags & 1;
    const bool question = flags & 2;
    const bool keepOther = flags & 4;
    const bool personName = flags & PyPersonName;
    auto put = [&](const QString& syl, QString& out) {
        out += whole ? syl.toUpper() : syl.left(1).toUpper();
    };
    QString out;
    const QList<uint> cps = text.toUcs4();
    for (qsizetype i = 0; i < cps.size(); ++i) {
        const char32_t cp = char32_t(cps[i]);
        // A surname at the start of a person's name, then words that read
        // otherwise than their characters alone, longest first.
        const QStringList* word = nullptr;
        if (personName && i == 0)
            word = matchAt(surnameTable(), cps, i);
        if (!word && cp >= 0x3400)
            word = matchAt(wordTable(), cps, i);
        if (word) {
            for (const QString& syl : *word)
                put(syl, out);
            i += word->size() - 1;
            continue;
        }
        if (cp < 0x80) {
            if (isAlnumAscii(cp) || keepOther)
                out += QChar(cp).toUpper();
            continue;
        }
        QString digits;
        if (const int n = numeral(cp, &digits); n != 0) {
            if (n > 0)
                out += digits;
            else if (question)
                out += QLatin1Char('?');
            continue;
        }
        if ((cp >= 0xFF01 && cp <= 0xFF5E) || cp == 0xFFE5 || cp == 0xFFE3) {
            // The full-width row: each character stands for the ASCII one at
            // its place in the row, the yen sign for "$" and the macron for
            // "~".
            const char32_t a = cp == 0xFFE5 ? U'$' : cp == 0xFFE3 ? U'~' : cp - 0xFEE0;
            if (isAlnumAscii(a) || keepOther)
                out += QChar(a);
            continue;
        }
        if (const QString g = greek(cp); !g.isEmpty()) {
            out += g;
            continue;
        }
        const QString s = syllable(cp);
        if (!s.isEmpty())
            put(s, out);
        else if (question)
            out += QLatin1Char('?');
    }
    return out.left(maxLength);
}

QStringList PyTableFaults()
{
    return wordTable().faults + surnameTable().faults;
}
