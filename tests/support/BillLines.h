#pragma once

#include <QString>
#include <QVariantMap>
#include <vector>

// Bill lines as the engine's tests write them: a goods line in a unit of
// the given factor, extra columns laid over a line, and a copy of a source
// bill's line.
namespace TestLines {

using Lines = std::vector<QVariantMap>;

inline QVariantMap line(const char* goods, double quan, double price, const char* ck = "CK00001",
                        const char* units = "个", double fzsf = 1)
{
    QVariantMap l{{"Goodsnum", goods},        {"Units", units},
                  {"BasicUnits", "个"},       {"Fzsf", fzsf},
                  {"Quantity", quan},         {"Price", price},
                  {"UnitPrice", price},       {"Unitsum", quan * price},
                  {"BasicQuan", quan * fzsf}, {"BasicPrice", price / fzsf}};
    if (ck)
        l.insert(QStringLiteral("Cknum"), ck);
    return l;
}

inline QVariantMap with(QVariantMap m, const QVariantMap& more)
{
    for (auto it = more.begin(); it != more.end(); ++it)
        m.insert(it.key(), it.value());
    return m;
}

inline QVariantMap from(QVariantMap l, const QString& bill, int row = 1)
{
    l.insert(QStringLiteral("OldbillNum"), bill);
    l.insert(QStringLiteral("OldbillRow"), row);
    return l;
}

} // namespace TestLines
