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
    QString last;       // the word of the last sound line, for the order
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
        if (!t.last.isEmpty() && word < t.last)
            t.faults << QStringLiteral("not in order: ") + line;
        t.last = word;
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

const QStringList* wordAt(const WordTable& t, const QList<uint>& text, qsizetype from, qsizetype n)
{
    const QString key =
        QString::fromUcs4(reinterpret_cast<const char32_t*>(text.constData() + from), n);
    const auto it = t.words.constFind(key);
    return it == t.words.constEnd() ? nullptr : &*it;
}

bool isHan(char32_t cp)
{
    return cp >= 0x3400 && u_hasBinaryProperty(UChar32(cp), UCHAR_IDEOGRAPHIC);
}

// Suffixes of place names: inside a name they stand alone, so 长沙市长城
// reads 长沙 / 市 / 长城 and not 长沙 / 市长 / 城.
bool isPlaceSuffix(char32_t cp)
{
    return cp == U'市' || cp == U'县' || cp == U'区' || cp == U'省' || cp == U'镇';
}

// One piece of a split: `n` characters from `from`, with the syllables of
// the word when the piece is a word of the table.
struct Piece
{
    qsizetype from = 0, n = 1;
    const QStringList* word = nullptr;
};

// Splits the run [begin, end) of Han characters by the longest words of the
// table, forward and backward, and keeps the split with fewer pieces (the
// forward one, in reading order, when both have as many).
std::vector<Piece> splitRun(const WordTable& t, const QList<uint>& text, qsizetype begin,
                            qsizetype end)
{
    // Inside a name a place suffix ends the place before it: no word (市长,
    // 区长, …) starts with it.
    auto suffixAlone = [&](qsizetype i) { return i > begin && isPlaceSuffix(char32_t(text[i])); };
    std::vector<Piece> fwd;
    for (qsizetype i = begin; i < end;) {
        Piece p{i, 1, nullptr};
        if (!suffixAlone(i))
            for (qsizetype n = std::min<qsizetype>(t.longest, end - i); n >= 1; --n)
                if (const QStringList* w = wordAt(t, text, i, n)) {
                    p = {i, n, w};
                    break;
                }
        if (p.n == 1 && !p.word)
            p.word = wordAt(t, text, i, 1);
        fwd.push_back(p);
        i += p.n;
    }
    std::vector<Piece> bwd;
    for (qsizetype j = end; j > begin;) {
        Piece p{j - 1, 1, wordAt(t, text, j - 1, 1)};
        for (qsizetype n = std::min<qsizetype>(t.longest, j - begin); n >= 2; --n)
            if (const QStringList* w = wordAt(t, text, j - n, n)) {
                if (suffixAlone(j - n))
                    continue;
                p = {j - n, n, w};
                break;
            }
        bwd.push_back(p);
        j = p.from;
    }
    std::reverse(bwd.begin(), bwd.end());
    return fwd.size() <= bwd.size() ? fwd : bwd;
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
    qsizetype start = 0;
    // A surname at the start of a person's name reads as a surname.
    if (personName)
        if (const QStringList* sur = matchAt(surnameTable(), cps, 0)) {
            for (const QString& syl : *sur)
                put(syl, out);
            start = sur->size();
        }
    for (qsizetype i = start; i < cps.size(); ++i) {
        const char32_t cp = char32_t(cps[i]);
        // A run of Han characters is split into the words of the table;
        // a character that is no word reads by itself.
        if (isHan(cp)) {
            qsizetype end = i + 1;
            while (end < cps.size() && isHan(char32_t(cps[end])))
                ++end;
            for (const Piece& p : splitRun(wordTable(), cps, i, end)) {
                if (p.word) {
                    for (const QString& syl : *p.word)
                        put(syl, out);
                } else if (const QString s = syllable(char32_t(cps[p.from])); !s.isEmpty()) {
                    put(s, out);
                } else if (question) {
                    out += QLatin1Char('?');
                }
            }
            i = end - 1;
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

bool LooksLikePersonName(const QString& name)
{
    const QList<uint> cps = name.trimmed().toUcs4();
    if (cps.size() < 2 || cps.size() > 4)
        return false;
    for (uint c : cps)
        if (!isHan(char32_t(c)))
            return false;
    // Only a surname whose reading differs needs the rule; any other name
    // reads the same either way.
    const QStringList* sur = matchAt(surnameTable(), cps, 0);
    if (!sur)
        return false;
    if (cps.size() == 4 && sur->size() < 2)
        return false;
    static const QString trade = QStringLiteral(
        "店行记铺号厂社部馆庄坊堂司斋阁楼所院站场城局园中心业材料器具品货电气车家县市区省镇村");
    for (qsizetype i = sur->size(); i < cps.size(); ++i)
        if (trade.contains(QString::fromUcs4(reinterpret_cast<const char32_t*>(&cps[i]), 1)))
            return false;
    return true;
}

QString RecordPy(PyName kind, const QString& name)
{
    const bool person =
        kind == PyName::Person || (kind == PyName::Partner && LooksLikePersonName(name));
    return GetPy(name, person ? 2 | PyPersonName : 2, 255);
}
