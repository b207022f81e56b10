/*
 * Turns a bill's values into the text a template prints, by an item's format key. FormatValue
 * strips an optional blankZero: prefix, which prints nothing for zero. It then asks FormatDecimals
 * whether the rest is a number format, with decimals from the bill or written as number:N.
 * Otherwise it tries capital amounts, then dates, then a plain rendering by the value's type.
 */
#include "ReportFormat.h"

#include <QDateTime>
#include <cmath>

namespace Report {

namespace {

// Capital digits indexed by digit value; index 0 is also the 零 put between digits.
const QChar kDigits[] = {u'零', u'壹', u'贰', u'叁', u'肆', u'伍', u'陆', u'柒', u'捌', u'玖'};

// True only for a valid, non-null value that converts; strings are trimmed first, so " 12.5 "
// gives 12.5.
bool toNumber(const QVariant& v, double& out)
{
    if (v.isNull() || !v.isValid())
        return false;
    bool ok = false;
    out = v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
    return ok;
}

QString fixed(double v, int n)
{
    double r = PrintData::RoundHalfAway(v, n);
    // Rounding -0.004 to 2 places gives -0.0, which equals 0; assigning 0 drops the sign.
    if (r == 0)
        r = 0; // no "-0.00"
    return QString::number(r, 'f', n);
}

QDateTime toDateTime(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    const QString s = v.toString().trimmed();
    // The first 19 characters are tried as an ISO date-time, then the first 10 as a date at
    // midnight; if neither parses, the result is invalid.
    QDateTime dt = QDateTime::fromString(s.left(19), Qt::ISODate);
    if (!dt.isValid())
        dt = QDateTime(QDate::fromString(s.left(10), Qt::ISODate), QTime(0, 0));
    return dt;
}

// Up to four digits with 仟, 佰, 拾; a zero between digits is said once.
QString fourDigits(int n)
{
    static const QString units[] = {QString(), QStringLiteral("拾"), QStringLiteral("佰"),
                                    QStringLiteral("仟")};
    QString out;
    bool zero = false;
    // Trace for 1010: 壹仟, then the zero hundreds set the flag, then 零壹拾; the trailing zero adds
    // nothing, giving 壹仟零壹拾. Leading zeros never set the flag, since out is still empty.
    for (int pos = 3; pos >= 0; --pos) {
        const int d = (n / int(std::pow(10, pos))) % 10;
        if (d == 0) {
            zero = !out.isEmpty();
            continue;
        }
        if (zero)
            out += kDigits[0];
        zero = false;
        out += kDigits[d];
        out += units[pos];
    }
    return out;
}

// Groups of four digits, lowest first, are named with 万, 亿 or 万亿. A 零 goes before a group after a
// skipped group or when the group has under four digits: 100050000 has groups 0, 5, 1 and reads
// 壹亿零伍万.
QString wholeYuan(qint64 yuan)
{
    static const QString sections[] = {QString(), QStringLiteral("万"), QStringLiteral("亿"),
                                       QStringLiteral("万亿")};
    int groups[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4 && yuan > 0; ++i, yuan /= 10000)
        groups[i] = int(yuan % 10000);
    QString out;
    bool pendingZero = false;
    for (int i = 3; i >= 0; --i) {
        if (groups[i] == 0) {
            pendingZero = !out.isEmpty();
            continue;
        }
        if (!out.isEmpty() && (pendingZero || groups[i] < 1000))
            out += kDigits[0];
        pendingZero = false;
        out += fourDigits(groups[i]) + sections[i];
    }
    return out;
}

} // namespace

QString CapitalAmount(double amount)
{
    const bool negative = amount < 0;
    // Works in whole cents of the rounded magnitude, so -0.001 becomes 0 cents and prints 零元整
    // without 负.
    const qint64 cents = std::llround(PrintData::RoundHalfAway(std::fabs(amount), 2) * 100);
    const qint64 yuan = cents / 100;
    const int jiao = int(cents / 10 % 10), fen = int(cents % 10);
    QString out;
    if (yuan > 0)
        out = wholeYuan(yuan) + QStringLiteral("元");
    if (jiao == 0 && fen == 0)
        out += yuan > 0 ? QStringLiteral("整") : QStringLiteral("零元整");
    else {
        // With yuan but no jiao a 零 fills the gap: 10.05 gives 壹拾元零伍分. Without fen the text ends
        // in 整, as in 伍角整 for 0.5.
        if (jiao > 0)
            out += kDigits[jiao] + QStringLiteral("角");
        else if (yuan > 0)
            out += kDigits[0];
        out += fen > 0 ? kDigits[fen] + QStringLiteral("分") : QStringLiteral("整");
    }
    return negative && cents > 0 ? QStringLiteral("负") + out : out;
}

std::optional<int> FormatDecimals(const QString& format, const PrintData::Decimals& decimals)
{
    QString f = format.trimmed();
    if (f.startsWith(QLatin1String("blankZero:")))
        f = f.mid(10);
    if (f == QLatin1String("quan"))
        return decimals.quan;
    if (f == QLatin1String("price"))
        return decimals.price;
    if (f == QLatin1String("sum"))
        return decimals.sum;
    // number:N gives N decimals clamped to 0..10; a non-numeric N reads as 0.
    if (f.startsWith(QLatin1String("number:")))
        return qBound(0, f.mid(7).toInt(), 10);
    return std::nullopt;
}

QString FormatValue(const QVariant& value, const QString& format,
                    const PrintData::Decimals& decimals)
{
    QString f = format.trimmed();
    if (f.startsWith(QLatin1String("blankZero:"))) {
        double n = 0;
        // A zero or non-numeric value prints as empty text.
        if (!toNumber(value, n) || n == 0)
            return {};
        f = f.mid(10);
    }
    if (const auto n = FormatDecimals(f, decimals)) {
        double v = 0;
        return toNumber(value, v) ? fixed(v, *n) : value.toString();
    }
    if (f == QLatin1String("capital")) {
        double v = 0;
        return toNumber(value, v) ? CapitalAmount(v) : value.toString();
    }
    if (f == QLatin1String("date") || f == QLatin1String("datetime")) {
        const QDateTime dt = toDateTime(value);
        if (!dt.isValid())
            return value.toString();
        return dt.toString(f == QLatin1String("date") ? QStringLiteral("yyyy-MM-dd")
                                                      : QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    // With no known format, doubles print with up to 15 significant digits, so 0.1 stays 0.1. A
    // date-time shows only its date, and null shows as empty.
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return value.toDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', 15);
    default:
        return value.isNull() ? QString() : value.toString();
    }
}

} // namespace Report
