/*
 * Builds a purchase receipt in memory as bill print data: a main table with one header row and a
 * list table with one row per requested line, each row's values given in the same order as its
 * table's field names. Quantities, prices and line sums are worked out from the line index. The
 * header's quantity and total are the sums over those lines.
 */
#pragma once

// A purchase receipt made by hand, as the print data of a bill of `lines`
// lines would deliver it: the tests, the benchmark and the pictures print it.
#include "PrintData.h"

#include <QString>

inline PrintData::BillData SampleReceipt(int lines)
{
    static const char* const names[] = {"不锈钢合页 4寸",  "十字螺丝刀 6x150", "PVC 电工胶带",
                                        "镀锌膨胀螺栓 M8", "铜芯电线 2.5平方", "LED 球泡灯 9W",
                                        "水龙头 快开式",   "钢卷尺 5米"};
    static const char* const specs[] = {"4寸",      "6x150mm", "18mm×10m", "M8×80",
                                        "100米/卷", "E27",     "DN15",     "5m×19mm"};
    static const char* const units[] = {"片", "把", "卷", "套", "卷", "只", "个", "把"};
    PrintData::BillData d;
    d.code = QStringLiteral("CGRK");
    d.billnum = QStringLiteral("CGRK202612130001");
    d.main.bound = true;
    d.main.fields = {
        QStringLiteral("Billnum"), QStringLiteral("Billdate"), QStringLiteral("gysnum"),
        QStringLiteral("gysname"), QStringLiteral("ygname"),   QStringLiteral("bmname"),
        QStringLiteral("zy"),      QStringLiteral("Quansum"),  QStringLiteral("Totsum"),
        QStringLiteral("czy"),     QStringLiteral("entmen"),   QStringLiteral("inbilltype")};
    d.list.bound = true;
    d.list.fields = {
        QStringLiteral("Goodsnum"), QStringLiteral("Goodsname"), QStringLiteral("spec"),
        QStringLiteral("units"),    QStringLiteral("ckname"),    QStringLiteral("Quantity"),
        QStringLiteral("Price"),    QStringLiteral("UnitSum"),   QStringLiteral("rem")};
    double quan = 0, total = 0;
    for (int i = 0; i < lines; ++i) {
        // Quantity cycles 1 to 7 and the price rises a hundredth per line, so line index 3 gives q
        // = 4, p = 2.53 and a line sum of 10.12.
        const double q = i % 7 + 1, p = 2.5 + i / 100.0;
        const int k = i % 8;
        // Values are positional and follow the list's field order. Goods numbers are zero-padded
        // to five digits, so index 0 gives GS00001. Bills of more than 20 lines use numbered names
        // instead of the eight-entry tables, which repeat every 8 lines through k.
        d.list.rows.push_back({QStringLiteral("GS%1").arg(i + 1, 5, 10, QLatin1Char('0')),
                               lines > 20
                                   ? QStringLiteral("商品%1").arg(i + 1, 3, 10, QLatin1Char('0'))
                                   : QString::fromUtf8(names[k]),
                               QString::fromUtf8(specs[k]), QString::fromUtf8(units[k]),
                               QStringLiteral("总仓"), q, p, q * p, QString()});
        quan += q;
        total += q * p;
    }
    // The header row takes the quantity and total summed in the loop, so it agrees with the lines
    // for any line count, including zero.
    d.main.rows.push_back({d.billnum, QStringLiteral("2026-12-13"), QStringLiteral("GYS0001"),
                           QStringLiteral("华东五金供应公司"), QStringLiteral("李明"),
                           QStringLiteral("采购部"), QStringLiteral("十二月补货"), quan, total,
                           QStringLiteral("Admin"), QStringLiteral("Admin"),
                           QStringLiteral("采购入库")});
    return d;
}
