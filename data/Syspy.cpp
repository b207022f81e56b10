#include "Syspy.h"

#include <QHash>
#include <QMutex>
#include <memory>
#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace {

// Readings fixed by the house rules where ICU's dictionary prefers another
// reading of a character with several.
const QHash<char32_t, QString>& overrides()
{
    static const QHash<char32_t, QString> t = {
        {U'行', QStringLiteral("hang")}, {U'长', QStringLiteral("zhang")},
        {U'重', QStringLiteral("zhong")}, {U'中', QStringLiteral("zhong")},
        {U'国', QStringLiteral("guo")},  {U'人', QStringLiteral("ren")},
    };
    return t;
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
        tr.reset(icu::Transliterator::createInstance("Han-Latin; Latin-ASCII", UTRANS_FORWARD,
                                                     status));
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
    struct Range { char32_t first, last; int start; };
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
    static const char* names[] = {"a", "b", "g", "d", "e", "z", "e", "th", "i", "k", "l", "m",
                                  "n", "x", "o", "p", "r", "s", "t", "u", "ph", "kh", "ps", "o"};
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
    QString out;
    for (char32_t cp : text.toUcs4()) {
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
        if (cp >= 0xFF01 && cp <= 0xFF5E) { // full-width ASCII
            const char32_t a = cp - 0xFEE0;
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
            out += whole ? s.toUpper() : s.left(1).toUpper();
        else if (question)
            out += QLatin1Char('?');
    }
    return out.left(maxLength);
}
