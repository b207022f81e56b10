/*
 * Helpers that set up and read back data for the grid layout tests. MakeDemoTable creates and
 * fills a demo table on any connection. AddRows writes layout rows into Sys_DevpTabCol on DmFrm's
 * config connection. Stored and LayoutRowCount read that same table back by Modtype, Billtype and
 * Tabtype (and Colkey for Stored). FieldsInOrder reports a grid's columns as the user sees them. A
 * test typically calls AddRows, then loads a grid, then checks the result with Stored or
 * FieldsInOrder.
 */
#pragma once

// Small fixtures shared by the grid and base-form tests.

#include "DataSet.h"
#include "DbGrid.h"
#include "Dm.h"
#include "GridLayout.h"
#include "Schema.h"

#include <QSqlDatabase>
#include <QStringList>

namespace gridtest {

// A ledger-like test table in the account set: T_Demo(Autoid, Code, Name,
// Qty, Price, Amount, IsSel) with `rows` rows. Codes are "C00001"...;
// Qty = i, Price = i / 100, Amount = i * 1.5, names alternate in case.
inline void MakeDemoTable(const QSqlDatabase& db, int rows)
{
    using namespace Schema;
    // The table is described once and RenderTable turns it into statements for the dialect of db.
    // IsSel carries "0" as its default.
    Table t{QStringLiteral("T_Demo"),
            {{QStringLiteral("Autoid"), ColType::Identity},
             {QStringLiteral("Code"), ColType::Code, 20},
             {QStringLiteral("Name"), ColType::Text, 60},
             {QStringLiteral("Qty"), ColType::Num, 18, 4},
             {QStringLiteral("Price"), ColType::Num, 18, 6},
             {QStringLiteral("Amount"), ColType::Num, 18, 2},
             {QStringLiteral("IsSel"), ColType::Flag, 0, 0, QStringLiteral("0")}},
            {}};
    for (const QString& sql : RenderTable(t, Dialect::Of(db)))
        MustExec(db, sql);
    // All inserts share one TxGuard and are committed only after the last row, so the fill runs as
    // a single transaction.
    TxGuard tx(db);
    // Example for i = 7: Code "C00007", Name "name7" (odd i gives lower case, even i gives
    // "NAME8"), Qty 7, Price 0.07 and Amount 10.5. Using 100.0 avoids integer division, which
    // would make every Price 0.
    for (int i = 1; i <= rows; ++i)
        MustExec(db,
                 QStringLiteral("INSERT INTO T_Demo (Code, Name, Qty, Price, Amount, IsSel) "
                                "VALUES (?, ?, ?, ?, ?, 0)"),
                 {QStringLiteral("C%1").arg(i, 5, 10, QLatin1Char('0')),
                  (i % 2 ? QStringLiteral("name%1") : QStringLiteral("NAME%1")).arg(i), i,
                  i / 100.0, i * 1.5});
    tx.Commit();
}

// One stored layout row (config database) with the usual flags.
struct Row
{
    // Fields follow the column order of the insert in AddRows. Tests build rows positionally, so
    // Row{1, f, t, 80, 1, 0, 1, k} sets Colwidth 80, IsVis 1, IsEdit 0, IsSum 1 and diantype k.
    // Reordering these fields would silently change what those tests store.
    int Colnum;
    QString Colkey;
    QString Colname;
    int Colwidth = 80;
    int IsVis = 1;
    int IsEdit = 0;
    int IsSum = 0;
    // Decimal kind of a summed column. An empty value makes AddRows store Isdian as 0, and any
    // other value stores Isdian as 1.
    QString diantype;
    QString Seecolor;
    int IsSeecolor = 0;
    int IsSelbt = 0;
    int IsMustVis = 0;
    int IsColNovis = 0;
};

// Writes one INSERT per row, with its 22 placeholders matched by 22 values in order. The Rep*
// columns copy Colname, Colwidth, IsVis and Colnum, so the shipped defaults start equal to the
// live values. Selbttype is "sel" only when IsSelbt is nonzero and a null string otherwise.
inline void AddRows(const QString& type, const QString& key, int tab, const QList<Row>& rows)
{
    for (const Row& r : rows)
        MustExec(
            DmFrm->ADOConnConfig,
            QStringLiteral("INSERT INTO Sys_DevpTabCol (Modtype, Billtype, Tabtype, Colnum, "
                           "Colkey, Colname, Colwidth, IsVis, IsEdit, IsSum, Isdian, diantype, "
                           "Seecolor, IsSeecolor, IsSelbt, Selbttype, IsMustVis, IsColNovis, "
                           "RepColname, RepColwidth, RepIsvis, RepColnum) "
                           "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
            {type,
             key,
             tab,
             r.Colnum,
             r.Colkey,
             r.Colname,
             r.Colwidth,
             r.IsVis,
             r.IsEdit,
             r.IsSum,
             r.diantype.isEmpty() ? 0 : 1,
             r.diantype,
             r.Seecolor,
             r.IsSeecolor,
             r.IsSelbt,
             r.IsSelbt ? QStringLiteral("sel") : QString(),
             r.IsMustVis,
             r.IsColNovis,
             r.Colname,
             r.Colwidth,
             r.IsVis,
             r.Colnum});
}

// Value of a layout row's column by its field key.
inline QVariant Stored(const QString& type, const QString& key, int tab, const QString& colkey,
                       const QString& column)
{
    // A column name cannot be a bound parameter, so it is spliced in with arg(). The list limits
    // it to known layout columns, though Q_ASSERT checks this only in debug builds.
    static const QStringList allowed = {
        QStringLiteral("Colnum"),     QStringLiteral("Colwidth"),    QStringLiteral("Colname"),
        QStringLiteral("IsVis"),      QStringLiteral("IsEdit"),      QStringLiteral("IsSeecolor"),
        QStringLiteral("Seecolor"),   QStringLiteral("IsSelbt"),     QStringLiteral("Selbttype"),
        QStringLiteral("RepColname"), QStringLiteral("RepColwidth"), QStringLiteral("RepColnum"),
        QStringLiteral("RepIsvis"),   QStringLiteral("IsSum")};
    Q_ASSERT(allowed.contains(column));
    return ScalarOn(DmFrm->ADOConnConfig,
                    QStringLiteral("SELECT %1 FROM Sys_DevpTabCol WHERE Modtype=? AND Billtype=? "
                                   "AND Tabtype=? AND Colkey=?")
                        .arg(column),
                    {type, key, tab, colkey});
}

inline int LayoutRowCount(const QString& type, const QString& key, int tab)
{
    // Counts every stored column of one layout key and grid number. Tests use it to prove that a
    // second seed or registration added no rows.
    return ScalarOn(DmFrm->ADOConnConfig,
                    QStringLiteral("SELECT COUNT(*) FROM Sys_DevpTabCol WHERE Modtype=? AND "
                                   "Billtype=? AND Tabtype=?"),
                    {type, key, tab})
        .toInt();
}

// Fields of the grid's columns in their current order.
inline QStringList FieldsInOrder(const DbGrid* g)
{
    QStringList out;
    // Walks visual positions and maps each one to its logical column with ColumnAtPosition, so
    // header drags show up in the result. The row-number column is reported as "#".
    for (int p = 0; p < g->ColumnCount(); ++p) {
        const GridColumn& c = g->Column(g->ColumnAtPosition(p));
        out << (c.RowNumber ? QStringLiteral("#") : c.FieldName);
    }
    return out;
}

} // namespace gridtest
