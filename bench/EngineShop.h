#pragma once

// The shop the engine benchmarks post in: goods kept in several
// warehouses with a large opening stock (sales never run short), suppliers
// and customers, the account set started in January 2024 with the option
// "save and approve" (IsSaveAndSH) on; and a bill line as the windows save
// it, in the goods' one unit.
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QVariantMap>

namespace EngineShop {

inline QString GoodsNum(int g)
{
    return QStringLiteral("GS%1").arg(g, 5, 10, QLatin1Char('0'));
}
inline QString CkNum(int c)
{
    return QStringLiteral("CK%1").arg(c, 5, 10, QLatin1Char('0'));
}
inline QString GysNum(int s)
{
    return QStringLiteral("SP%1").arg(s, 5, 10, QLatin1Char('0'));
}
inline QString KhNum(int k)
{
    return QStringLiteral("KH%1").arg(k, 5, 10, QLatin1Char('0'));
}

inline QJsonObject World(int goodsCount, int warehouses, int suppliers, int customers)
{
    QJsonArray goods, cks, opening;
    for (int g = 0; g < goodsCount; ++g) {
        goods.append(QJsonObject{{"Goodsnum", GoodsNum(g)},
                                 {"Goodsname", QStringLiteral("商品%1").arg(g)},
                                 {"Units", QStringLiteral("个")},
                                 {"Hstypenum", 0}});
        for (int c = 0; c < warehouses; ++c)
            opening.append(QJsonObject{
                {"Goodsnum", GoodsNum(g)}, {"Cknum", CkNum(c)}, {"Quantity", 1e7}, {"Price", 9}});
    }
    for (int c = 0; c < warehouses; ++c)
        cks.append(QJsonObject{{"cknum", CkNum(c)}, {"ckname", QStringLiteral("仓库%1").arg(c)}});
    QJsonArray gys, kh;
    for (int s = 0; s < suppliers; ++s)
        gys.append(
            QJsonObject{{"gysnum", GysNum(s)}, {"gysname", QStringLiteral("供应商%1").arg(s)}});
    for (int k = 0; k < customers; ++k)
        kh.append(QJsonObject{{"khnum", KhNum(k)}, {"khname", QStringLiteral("客户%1").arg(k)}});
    return {{"options", QJsonObject{{"IsSysStat", 1},
                                    {"StatDate", "2024-01-01"},
                                    {"NowDate", "2024-01-01"},
                                    {"IsFStock", 0},
                                    {"IsSaveAndSH", 1}}},
            {"goods", goods},
            {"warehouses", cks},
            {"suppliers", gys},
            {"customers", kh},
            {"openingStock", opening}};
}

inline QVariantMap Line(const QString& goods, const QString& ck, double q, double p)
{
    return {{"Goodsnum", goods}, {"Cknum", ck},    {"Units", "个"},  {"BasicUnits", "个"},
            {"Fzsf", 1},         {"Quantity", q},  {"Price", p},     {"UnitPrice", p},
            {"Unitsum", q * p},  {"BasicQuan", q}, {"BasicPrice", p}};
}

} // namespace EngineShop
