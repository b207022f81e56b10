#pragma once

#include <QString>
#include <QVariant>

// Small helpers every report of this library uses.

inline QString S(const char* s)
{
    return QString::fromUtf8(s);
}

// A figure read from the database; NULL counts as 0.
inline double num(const QVariant& v)
{
    return v.isNull() ? 0.0 : v.toDouble();
}
