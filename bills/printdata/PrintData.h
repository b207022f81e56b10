#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

// What a bill prints: read once when printing starts, handed to the
// template under fixed aliases, so every template of a bill type prints the
// same fields.
namespace PrintData {

// One read-only data set of the print.
struct Table
{
    QString alias;      // "主项数据", "明细数据" or "明细数据2"
    bool bound = false; // false: the bill type has no such set
    QStringList fields; // the column names as delivered
    std::vector<QVariantList> rows;

    // Case-insensitive; -1 when the set has no such column.
    int FieldIndex(const QString& name) const
    {
        for (int i = 0; i < fields.size(); ++i)
            if (fields[i].compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    QVariant Value(int row, const QString& field) const
    {
        const int f = FieldIndex(field);
        if (f < 0 || row < 0 || row >= int(rows.size()))
            return {};
        return rows[size_t(row)].value(f);
    }
};

// The decimals the options give quantities, prices and amounts.
struct Decimals
{
    int quan = 2;
    int price = 2;
    int sum = 2;
};

struct BillData
{
    QString code;
    QString billnum;
    Table main{QStringLiteral("主项数据")};
    Table list{QStringLiteral("明细数据")};
    Table list2{QStringLiteral("明细数据2")};
};

// Reads bill `billnum` of type `code` (one of the 26 bill-type codes, or
// "HYGL", which binds nothing). An empty or unknown number gives a header
// set without rows and no lines. A failing query raises DbError.
BillData Read(const QSqlDatabase& db, const QString& code, const QString& billnum,
              const Decimals& decimals);

// Rounds half away from zero to `decimals` places, the same on both back
// ends.
double RoundHalfAway(double value, int decimals);

// The data sets a template of the type sees, with their fields but no rows
// (nothing is read): what the designer offers and a template may name.
// "HYGL" and unknown codes bind nothing.
BillData Layout(const QString& code);

// The 26 bill-type codes whose bills print data, in a fixed order.
QStringList BillCodes();

// The base name of the type's template files ("GoodsIn" for "CGRK",
// "HYPrint" for "HYGL"); empty for an unknown code.
QString TemplateBaseName(const QString& code);

} // namespace PrintData
