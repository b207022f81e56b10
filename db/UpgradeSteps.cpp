// The numbered steps of the schema upgrade: changes that declarations alone
// cannot bring to an older account set (a column renamed or changing type,
// data moved, an index whose columns change). Each runs once, inside the
// upgrade's transaction, when a set of a lower revision is upgraded; steps
// marked beforeDeclarations run before missing tables and columns are added
// (so that a renamed column is not added empty first), the others after.
// A step works on the set's own tables through MustExec (bound values only)
// and must leave the operator's data whole. Example:
//
//   {2, true, "Z_Goods.Spec renamed to Goodsspec", [](const QSqlDatabase& db) {
//        MustExec(db, QStringLiteral("ALTER TABLE Z_Goods RENAME COLUMN Spec TO Goodsspec"));
//    }},
#include "Dm.h"
#include "Schema.h"
#include "SchemaParts.h"

namespace Schema {

const std::vector<UpgradeStep>& UpgradeSteps()
{
    static const std::vector<UpgradeStep> steps = {
        // The opening stock keeps one row per goods, warehouse and batch: the
        // unique index the declarations add replaces the plain one (a set
        // whose rows break it is refused before this runs).
        {2, false, "Oth_FirStock: unique (Goodsnum, Cknum, Batchnum) replaces the plain index",
         [](const QSqlDatabase& db) {
             MustExec(db, QStringLiteral("DROP INDEX IF EXISTS IX_Oth_FirStock_Goodsnum_Cknum"));
         }},
        // The month summaries keep one row per month and key: unique indexes
        // replace the plain ones on the month.
        {4, false, "Month summaries: unique per month and key replace the plain month indexes",
         [](const QSqlDatabase& db) {
             for (const char* t :
                  {"V_MonAllSum", "V_MonWl", "V_MonGoods", "V_MonJyzk", "V_MonYwSum", "V_MonXsSum"})
                 MustExec(
                     db, QStringLiteral("DROP INDEX IF EXISTS IX_%1_MonsQJ").arg(QLatin1String(t)));
         }},
        // Points per goods category name the category and its parent as the
        // card-type editor writes them; rows already there keep their values.
        // A set whose revision row was lost may already have the new names:
        // only an old name is renamed.
        {5, true, "Z_MemberGSFA: Sortnum, Sortname renamed to GoodsSortnum, GoodsSort",
         [](const QSqlDatabase& db) {
             const QSet<QString> have = ColumnsOf(db, QStringLiteral("Z_MemberGSFA"));
             if (have.contains(QStringLiteral("sortnum")) &&
                 !have.contains(QStringLiteral("goodssortnum")))
                 MustExec(db,
                          QStringLiteral(
                              "ALTER TABLE Z_MemberGSFA RENAME COLUMN Sortnum TO GoodsSortnum"));
             if (have.contains(QStringLiteral("sortname")) &&
                 !have.contains(QStringLiteral("goodssort")))
                 MustExec(db, QStringLiteral(
                                  "ALTER TABLE Z_MemberGSFA RENAME COLUMN Sortname TO GoodsSort"));
         }},
        // The bills' date index carries the approval and the number, the
        // lines' index the amounts: the wider indexes replace the narrow ones.
        {6, false, "Bill headers and lines: covering date and line indexes replace the narrow ones",
         [](const QSqlDatabase& db) {
             for (const Table& t : Tables(Db::AccountSet))
                 for (const char* cols : {"Billdate", "Billnum_Rownum"}) {
                     const QString old =
                         QStringLiteral("IX_%1_%2").arg(t.name, QLatin1String(cols));
                     bool declared = false;
                     for (const Index& i : t.indexes)
                         declared = declared || i.name.compare(old, Qt::CaseInsensitive) == 0;
                     if (!declared)
                         MustExec(db, QStringLiteral("DROP INDEX IF EXISTS %1").arg(old));
                 }
         }},
        // The ledger's warehouse index puts the date after the costs. On the
        // server the key's index leaves out the closed mark, and the goods
        // ledger's new pages keep room to mark rows in place.
        {7, false,
         "V_GoodsAllList: warehouse index with the date after the costs; on the server the key's "
         "index without the closed mark, and room left on new pages",
         [](const QSqlDatabase& db) {
             MustExec(
                 db, QStringLiteral(
                         "DROP INDEX IF EXISTS IX_V_GoodsAllList_cknum_Billdate_incbsum_Outcbsum"));
             if (Dialect::Of(db) != Backend::PostgreSQL)
                 return;
             MustExec(db, QStringLiteral("DROP INDEX IF EXISTS IX_V_GoodsAllList_goodsnum_cknum_"
                                         "batchnum_IsSetAcc_inquan_Outquan_incbsum_Outcbsum"));
             const Table* t = FindTable(Db::AccountSet, QStringLiteral("V_GoodsAllList"));
             MustExec(db, QStringLiteral("ALTER TABLE V_GoodsAllList SET (fillfactor = %1)")
                              .arg(t->pgFillFactor));
         }},
        // On the server the reports' per-goods-and-kind index holds the codes
        // folded, in the order the summaries group them.
        {10, false, "V_GoodsAllList: on the server the per-goods-and-kind index by folded codes",
         [](const QSqlDatabase& db) {
             if (Dialect::Of(db) != Backend::PostgreSQL)
                 return;
             MustExec(db, QStringLiteral("DROP INDEX IF EXISTS IX_V_GoodsAllList_goodsnum_"
                                         "billtypenum_Othbilltypenum_Othbilltype_Billdate_cknum_"
                                         "inquan_Outquan_incbsum_Outcbsum"));
         }},
    };
    return steps;
}

} // namespace Schema
