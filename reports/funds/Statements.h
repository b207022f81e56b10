#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <vector>

// The itemised statements: the business condition analysis (income and
// expense of a period) and the assets and liabilities analysis (values at
// the start and end of a period). Their items are data: code, caption,
// level, side, figures and the report a row opens. Every figure of one
// statement is read in one snapshot of the books. No widgets.
namespace Reports {

enum class ItemSide { None, Income, Expense, Asset, Liability };

struct StatementItem
{
    int position = 0;   // display position (pxnum); rows sharing one keep their order
    QString code;       // itemstype
    QString detailCode; // itemsmxtype: a breakdown row's warehouse or account
    QString caption;    // itemsname
    int level = 1;      // cj
    ItemSide side = ItemSide::None;
    bool hasFigure = true; // a heading has none
    // The business condition analysis: the period's amount in `end`. The
    // assets analysis: the value before the start and up to the end.
    double start = 0, end = 0;
    double change = 0; // the assets analysis: end - start
    QString drill;     // key of the report the row opens; empty: none
    QString drillKey;  // the target's key column the detail code is given as
};

// The rows of "经营状况分析表" for the dates `from` to `to`, each amount
// rounded to `dian` decimals; the totals add the rounded items.
std::vector<StatementItem> BusinessConditionItems(const QSqlDatabase& db, const QDate& from,
                                                  const QDate& to, int dian);
// The rows of "资产负债分析表": stock by warehouse, consignments, money by
// account, receivables, payables and stored value, and the two totals.
std::vector<StatementItem> AssetsLiabilitiesItems(const QSqlDatabase& db, const QDate& from,
                                                  const QDate& to, int dian);

} // namespace Reports
