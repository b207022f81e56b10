#pragma once

#include "Schema.h"

#include <QStringList>

// A compact way to write the many business tables: "Name type" pairs
// separated by commas. Types: id (Autoid), c (code), c! (code that is part
// of a key: NOT NULL DEFAULT ''), s (text), i (integer), f (flag, default 0),
// n (quantity or amount, default 0), p (price with 8 decimals, default 0),
// d (date), t (date-time), b (binary).
namespace Schema {

inline std::vector<Column> Cols(const char* list)
{
    std::vector<Column> out;
    const QStringList items = QString::fromLatin1(list).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& item : items) {
        const QStringList parts = item.simplified().split(QLatin1Char(' '));
        Column c;
        c.name = parts.value(0);
        const QString t = parts.value(1);
        if (t == QLatin1String("id"))
            c.type = ColType::Identity;
        else if (t == QLatin1String("c"))
            c.type = ColType::Code;
        else if (t == QLatin1String("c!")) {
            c.type = ColType::Code;
            c.notNull = true;
            c.def = QStringLiteral("''");
        } else if (t == QLatin1String("s"))
            c.type = ColType::Text;
        else if (t == QLatin1String("i"))
            c.type = ColType::Int;
        else if (t == QLatin1String("f")) {
            c.type = ColType::Flag;
            c.def = QStringLiteral("0");
        } else if (t == QLatin1String("n")) {
            c.type = ColType::Num;
            c.len = 19;
            c.scale = 6;
            c.def = QStringLiteral("0");
        } else if (t == QLatin1String("p")) {
            c.type = ColType::Num;
            c.len = 21;
            c.scale = 8;
            c.def = QStringLiteral("0");
        } else if (t == QLatin1String("d"))
            c.type = ColType::Date;
        else if (t == QLatin1String("t"))
            c.type = ColType::DateTime;
        else if (t == QLatin1String("b"))
            c.type = ColType::Blob;
        else
            Q_ASSERT_X(false, "Cols", qPrintable(item));
        out.push_back(c);
    }
    return out;
}

inline std::vector<Column> operator+(std::vector<Column> a, const std::vector<Column>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Index Unique(const QString& table, const char* cols, bool nullsEqual = false)
{
    const QStringList c = QString::fromLatin1(cols).split(QLatin1Char(','));
    return {QStringLiteral("UX_") + table + QLatin1Char('_') + c.join(QLatin1Char('_')), c, true,
            nullsEqual};
}

inline Index Plain(const QString& table, const char* cols)
{
    const QStringList c = QString::fromLatin1(cols).split(QLatin1Char(','));
    return {QStringLiteral("IX_") + table + QLatin1Char('_') + c.join(QLatin1Char('_')), c, false};
}

} // namespace Schema
