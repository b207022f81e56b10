// The print data of every bill type, described as one table: for each code
// the header columns, the line columns and the second lines, each column
// with its rounding mark. The queries are put together from that table and
// fixed join texts only; the bill number and the other conditions are bound.
#include "PrintData.h"

#include "BillTypes.h"
#include "Dm.h"
#include "Schema.h"

#include <QDateTime>
#include <QLocale>
#include <QSqlQuery>
#include <algorithm>
#include <cmath>
#include <optional>
#include <span>

namespace PrintData {

namespace {

// Column lists are comma-separated names as the template sees them; a name
// followed by " q", " p" or " s" is rounded to the decimals of quantities,
// prices or amounts.
const char* const kGoods = "Goodsnum, Goodsname, goodsSortname, spec, units, pinpai, hw, candi, "
                           "bar, bzq, bxq, hstype, basicunits, fzsf";
// Added to the line lists of types whose lines carry stock. For those, ckname is resolved by a
// lookup, and cknum is read from the line itself unless the type uses the header's warehouse.
const char* const kStock = "cknum, ckname, batchnum, Makedate";
// Example: "Quantity q" splits into the name Quantity and the mark q, so its value is rounded to
// the quantity decimals. "Rebate" in kRebateTax has no mark and is delivered by its schema type.
const char* const kTradeNums =
    "Quantity q, Price p, UnitPrice p, Unitsum s, Basicquan s, BasicPrice s";
const char* const kRebateTax = "Rebate, Rebatesum, Tax, Taxsum";
const char* const kTradeTail = "rem, Custum1, Custum2, Custum3, Custum4";
// This is the number set of the warehouse bills, with three columns against the six of kTradeNums.
const char* const kStoreNums = "Quantity q, Price p, Unitsum s";
const char* const kStoreTail = "rem, Custum1, Custum2";
// These are the columns of a line that refers to an earlier bill; the receipt, payment and
// write-off types use them.
const char* const kSource = "oldbillnum, oldbilltype, mxbilltype, oldbilldate, oldtotsum s";

// One line set: the pieces of its column list, in order, and the line
// group it holds (Tabtype; 0 for every line of the bill).
struct SetDef
{
    std::vector<const char*> columns; // empty: the type has no such set
    int tabtype = 0;
};

// Describes one bill type's print layout: the header columns always, plus up to two line sets.
struct TypeDef
{
    const char* code;
    const char* baseName; // of the template files
    const char* header;
    SetDef lines;
    SetDef lines2;
    // Lines that carry no warehouse print the header's (the out-warehouse
    // of a transfer).
    bool headerWarehouse = false;
};

// Entries written with designated initializers leave lines2 empty and tabtype 0, so their single
// line query reads every line. ZZCX and ZJHX give their fields in order and split their lines by
// Tabtype, with ZJHX reading group 2 as the first set and group 1 as the second. ZJDB, YSTZ, YFTZ
// and ZJTZ have no line set, so they get no list query.
const TypeDef kTypes[] = {
    {.code = "XSDD",
     .baseName = "GoodsOutDD",
     .header =
         "Billnum, Billdate, khnum, khname, khsortname, ygnum, ygname, bmnum, bmname, lxmode, "
         "fhdate, fhadd, pjnum, zy, getsum, banknum, bankname, Quansum q, Totsum s, czy, entmen, "
         "shdate, indate",
     .lines = {{kGoods, kTradeNums, kRebateTax, kTradeTail}}},
    {.code = "XSCK",
     .baseName = "GoodsOut",
     .header =
         "Billnum, Billdate, outbilltype, khnum, khname, khsortname, ygnum, ygname, bmnum, bmname, "
         "lxmode, pjtype, pjnum, billRebate, zy, Getday, getsum, yhsum, banknum, bankname, "
         "Quansum q, Totsum s, czy, entmen, shdate, indate, IsHy, Cardnum, Isczget, Czgetsum",
     .lines = {{kGoods, kStock, kTradeNums, kRebateTax, kTradeTail}}},
    {.code = "XSTH",
     .baseName = "GoodsOutback",
     .header =
         "Billnum, Billdate, khnum, khname, khsortname, ygnum, ygname, bmnum, bmname, lxmode, "
         "pjnum, billRebate, zy, getsum, banknum, bankname, Quansum q, Totsum s, czy, entmen, "
         "shdate, indate, IsHy, Cardnum, Isczget, Czgetsum",
     .lines = {{kGoods, kStock, kTradeNums, kRebateTax, kTradeTail}}},
    {.code = "WTDX",
     .baseName = "GoodsOutWT",
     .header =
         "Billnum, Billdate, wtbilltype, khnum, khname, khsortname, ygnum, ygname, bmnum, bmname, "
         "lxmode, pjnum, zy, Quansum q, Totsum s, czy, entmen, shdate, indate",
     .lines = {{kGoods, kStock, kTradeNums, kTradeTail}}},
    {.code = "XSSK",
     .baseName = "ZJGet",
     .header =
         "Billnum, Billdate, khnum, khname, khsortname, gettype, banknum, bankname, ygnum, ygname, "
         "bmnum, bmname, pjnum, zy, czy, entmen, shdate, indate, Getsum s, yhsum s",
     .lines = {{kSource, "YesGet p, NoGet s, oldYhSum p, ThisGet s", "rem"}}},
    {.code = "CGDD",
     .baseName = "GoodsInDD",
     .header =
         "Billnum, Billdate, gysnum, gysname, gyssortname, ygnum, ygname, bmnum, bmname, lxmode, "
         "dhdate, dhadd, pjnum, zy, paysum, bankname, Quansum q, Totsum s, czy, entmen, shdate, "
         "indate",
     .lines = {{kGoods, kTradeNums, kRebateTax, kTradeTail}}},
    {.code = "CGRK",
     .baseName = "GoodsIn",
     .header =
         "Billnum, Billdate, inbilltype, gysnum, gysname, gyssortname, ygnum, ygname, bmnum, "
         "bmname, lxmode, pjtype, pjnum, billRebate, zy, payday, paysum, yhsum, banknum, bankname, "
         "Quansum q, Totsum s, czy, entmen, shdate, indate",
     .lines = {{kGoods, kStock, "oldbillnum", kTradeNums, kRebateTax, kTradeTail}}},
    {.code = "CGTH",
     .baseName = "GoodsInback",
     .header =
         "Billnum, Billdate, gysnum, gysname, gyssortname, ygnum, ygname, bmnum, bmname, lxmode, "
         "pjnum, billRebate, zy, paysum, banknum, bankname, Quansum q, Totsum s, czy, entmen, "
         "shdate, indate",
     .lines = {{kGoods, kStock, kTradeNums, kRebateTax, kTradeTail}}},
    {.code = "STRK",
     .baseName = "GoodsInST",
     .header = "Billnum, Billdate, StBilltype, gysnum, gysname, gyssortname, ygnum, ygname, bmnum, "
               "bmname, lxmode, pjnum, zy, Quansum q, Totsum s, czy, entmen, shdate, indate",
     .lines = {{kGoods, kStock, kTradeNums, kTradeTail}}},
    {.code = "CGFK",
     .baseName = "ZJPay",
     .header =
         "Billnum, Billdate, gysnum, gysname, gyssortname, paytype, banknum, bankname, ygnum, "
         "ygname, bmnum, bmname, pjnum, zy, czy, entmen, shdate, indate, paysum s, yhsum s",
     .lines = {{kSource, "Yespay p, Nopay s, oldYhSum p, Thispay s", "rem"}}},
    {.code = "QTCK",
     .baseName = "CKOthOut",
     .header =
         "Billnum, Billdate, OthBilltype, gysnum, gysname, gyssortname, khnum, khname, khsortname, "
         "ygnum, ygname, bmnum, bmname, pjnum, zy, Quansum q, Totsum s, czy, entmen, shdate, "
         "indate",
     .lines = {{kGoods, kStock, kStoreNums, kStoreTail}}},
    {.code = "QTRK",
     .baseName = "CKOthIn",
     .header =
         "Billnum, Billdate, OthBilltype, gysnum, gysname, gyssortname, khnum, khname, khsortname, "
         "ygnum, ygname, bmnum, bmname, pjnum, zy, Quansum q, Totsum s, czy, entmen, shdate, "
         "indate",
     .lines = {{kGoods, kStock, kStoreNums, kStoreTail}}},
    {.code = "CKDB",
     .baseName = "CKDB",
     .header =
         "Billnum, Billdate, OthBilltype, ygnum, ygname, cknum, ckname, incknum, inckname, bmnum, "
         "bmname, pjnum, zy, Quansum q, Totsum s, InTotsum s, czy, entmen, shdate, indate",
     .lines = {{kGoods, kStock, "Inprice, Inunitsum", kStoreNums, kStoreTail}},
     .headerWarehouse = true},
    {.code = "CKPD",
     .baseName = "CKPD",
     .header =
         "Billnum, Billdate, ygnum, ygname, cknum, ckname, bmnum, bmname, pjnum, zy, Quansum q, "
         "Totsum s, Pdquansum s, Morequansum s, Moretotsum s, czy, entmen, shdate, indate",
     .lines = {{kGoods, kStock, kStoreNums, "Pdquan s, PdPrice p, MoreQuan s, MoreUnitsum s",
                kStoreTail}}},
    {.code = "SPTJ",
     .baseName = "CKSPTJ",
     .header =
         "Billnum, Billdate, ygnum, ygname, cknum, ckname, bmnum, bmname, pjnum, zy, Quansum q, "
         "Totsum s, Newtotsum s, Moretotsum s, czy, entmen, shdate, indate",
     .lines = {{kGoods, kStock, kStoreNums, "NewPrice s, NewUnitsum s, Moresum s", kStoreTail}},
     .headerWarehouse = true},
    {.code = "SCLL",
     .baseName = "CKMakeout",
     .header =
         "Billnum, Billdate, OthBilltype, ygnum, ygname, bmnum, bmname, pjnum, zy, Quansum q, "
         "Totsum s, czy, entmen, shdate, indate",
     .lines = {{kGoods, kStock, kStoreNums, kStoreTail}}},
    {.code = "CPRK",
     .baseName = "CKMakeIn",
     .header =
         "Billnum, Billdate, OthBilltype, ygnum, ygname, bmnum, bmname, pjnum, zy, Quansum q, "
         "Totsum s, czy, entmen, shdate, indate",
     .lines = {{kGoods, kStock, kStoreNums, kStoreTail}}},
    // The assembled or disassembled product, then its components.
    {"ZZCX",
     "CKZZCX",
     "Billnum, Billdate, OthBilltype, OthBilltypenum, ygnum, ygname, bmnum, bmname, pjnum, zy, "
     "InQuansum q, InTotsum s, OutQuansum q, OutTotsum s, czy, entmen, shdate, indate",
     {{kGoods, kStock, kStoreNums, kStoreTail}, 1},
     {{kGoods, kStock, kStoreNums, kStoreTail}, 2}},
    {.code = "QTFK",
     .baseName = "ZJOthPay",
     .header =
         "Billnum, Billdate, gysnum, gysname, gyssortname, Othbilltype, banknum, bankname, ygnum, "
         "ygname, bmnum, bmname, pjnum, zy, czy, entmen, shdate, indate, paysum s",
     .lines = {{"Payitems, Unitsum s, rem"}}},
    {.code = "QTSK",
     .baseName = "ZJOthGet",
     .header =
         "Billnum, Billdate, Khnum, Khname, Khsortname, Othbilltype, banknum, bankname, ygnum, "
         "ygname, bmnum, bmname, pjnum, zy, czy, entmen, shdate, indate, Getsum s",
     .lines = {{"Getitems, Unitsum s, rem"}}},
    {.code = "FARE",
     .baseName = "ZJothFare",
     .header =
         "Billnum, Billdate, banknum, bankname, ygnum, ygname, bmnum, bmname, pjnum, zy, czy, "
         "entmen, shdate, indate, Totsum s",
     .lines = {{"fareitems, Unitsum s, rem"}}},
    {.code = "ZJDB",
     .baseName = "ZJOthdb",
     .header = "Billnum, Billdate, banknum, bankname, inbanknum, inbankname, ygnum, ygname, bmnum, "
               "bmname, pjnum, zy, czy, entmen, shdate, indate, dbsum s"},
    {.code = "YSTZ",
     .baseName = "ZJYskTZ",
     .header =
         "Billnum, Billdate, Othbilltype, Khnum, Khname, Khsortname, ygnum, ygname, bmnum, bmname, "
         "pjnum, zy, czy, entmen, shdate, indate, tzsum s"},
    {.code = "YFTZ",
     .baseName = "ZJYfkTZ",
     .header =
         "Billnum, Billdate, Othbilltype, gysnum, gysname, gyssortname, ygnum, ygname, bmnum, "
         "bmname, pjnum, zy, czy, entmen, shdate, indate, tzsum s"},
    {.code = "ZJTZ",
     .baseName = "ZJBankTZ",
     .header =
         "Billnum, Billdate, Othbilltype, banknum, bankname, ygnum, ygname, bmnum, bmname, pjnum, "
         "zy, czy, entmen, shdate, indate, tzsum s"},
    // The receivable or payable bills written off, then the advances used.
    {"ZJHX",
     "ZJothhx",
     "Billnum, Billdate, Othbilltype, Othbilltypenum, gysnum, gysname, gyssortname, Khnum, "
     "Khname, Khsortname, ygnum, ygname, bmnum, bmname, pjnum, zy, czy, entmen, shdate, indate, "
     "Hxsum s",
     {{kSource, "YesHx p, NoHx s, ThisHx s", "rem"}, 2},
     {{kSource, "YesHx p, NoHx s, oldyhsum s, ThisHx s", "rem"}, 1}},
};

// Member printing has a template base name but no entry in kTypes, so it gets no queries and is
// not among BillCodes.
const char* const kMemberCode = "HYGL";
const char* const kMemberBaseName = "HYPrint";

// A linear search with a case-sensitive comparison. BaseName upper-cases and trims the code before
// it gets here.
const TypeDef* findType(const QString& code)
{
    for (const TypeDef& t : kTypes)
        if (code == QLatin1String(t.code))
            return &t;
    return nullptr;
}

// A name delivered from a master row or another table than the set's own:
// the alias and table it joins, the column it reads and the join condition.
struct Lookup
{
    const char* name;
    const char* table;
    const char* alias;
    const char* column;
    const char* on;
};

// Header names are resolved through master tables joined on the header alias h. Entries that share
// an alias and join text, such as khname and khsortname, end up under one join. bankname and
// inbankname read Z_Bank under separate aliases, so the two bank names do not collide.
const Lookup kHeaderLookups[] = {
    {.name = "khname",
     .table = "Z_Kh",
     .alias = "kh",
     .column = "khname",
     .on = "kh.khnum = h.Khnum"},
    {.name = "khsortname",
     .table = "Z_Kh",
     .alias = "kh",
     .column = "khsortname",
     .on = "kh.khnum = h.Khnum"},
    {.name = "gysname",
     .table = "Z_Gys",
     .alias = "gys",
     .column = "gysname",
     .on = "gys.gysnum = h.GysNum"},
    {.name = "gyssortname",
     .table = "Z_Gys",
     .alias = "gys",
     .column = "Gyssortname",
     .on = "gys.gysnum = h.GysNum"},
    {.name = "ygname",
     .table = "Z_Yg",
     .alias = "yg",
     .column = "ygname",
     .on = "yg.ygnum = h.Ygnum"},
    {.name = "bmname",
     .table = "Z_Bm",
     .alias = "bm",
     .column = "bmname",
     .on = "bm.bmnum = h.Bmnum"},
    {.name = "bankname",
     .table = "Z_Bank",
     .alias = "bk",
     .column = "Bankname",
     .on = "bk.Banknum = h.Banknum"},
    {.name = "inbankname",
     .table = "Z_Bank",
     .alias = "ibk",
     .column = "Bankname",
     .on = "ibk.Banknum = h.inBanknum"},
    {.name = "ckname",
     .table = "Z_Ck",
     .alias = "ck",
     .column = "ckname",
     .on = "ck.cknum = h.Cknum"},
    {.name = "inckname",
     .table = "Z_Ck",
     .alias = "ick",
     .column = "ckname",
     .on = "ick.cknum = h.Incknum"},
};

// Line names are resolved on the line alias l. The goods names share one join of Z_Goods as g, and
// ckname reads the line's own warehouse under lck.
const Lookup kLineLookups[] = {
    {.name = "Goodsname",
     .table = "Z_Goods",
     .alias = "g",
     .column = "Goodsname",
     .on = "g.Goodsnum = l.Goodsnum"},
    {.name = "goodsSortname",
     .table = "Z_Goods",
     .alias = "g",
     .column = "GoodsSortname",
     .on = "g.Goodsnum = l.Goodsnum"},
    {.name = "spec",
     .table = "Z_Goods",
     .alias = "g",
     .column = "Spec",
     .on = "g.Goodsnum = l.Goodsnum"},
    {.name = "pinpai",
     .table = "Z_Goods",
     .alias = "g",
     .column = "PinPai",
     .on = "g.Goodsnum = l.Goodsnum"},
    {.name = "hw",
     .table = "Z_Goods",
     .alias = "g",
     .column = "Hw",
     .on = "g.Goodsnum = l.Goodsnum"},
    {.name = "candi",
     .table = "Z_Goods",
     .alias = "g",
     .column = "Candi",
     .on = "g.Goodsnum = l.Goodsnum"},
    {.name = "bzq",
     .table = "Z_Goods",
     .alias = "g",
     .column = "Bzq",
     .on = "g.Goodsnum = l.Goodsnum"},
    {.name = "bxq",
     .table = "Z_Goods",
     .alias = "g",
     .column = "Bxq",
     .on = "g.Goodsnum = l.Goodsnum"},
    {.name = "hstype",
     .table = "Z_Goods",
     .alias = "g",
     .column = "HsType",
     .on = "g.Goodsnum = l.Goodsnum"},
    {.name = "ckname",
     .table = "Z_Ck",
     .alias = "lck",
     .column = "ckname",
     .on = "lck.cknum = l.Cknum"},
};

// For lines without a warehouse: the header's, through the header join.
const Lookup kHeaderWarehouseLookups[] = {
    {.name = "cknum", .alias = "h", .column = "Cknum"},
    {.name = "ckname",
     .table = "Z_Ck",
     .alias = "hck",
     .column = "ckname",
     .on = "hck.cknum = h.Cknum"},
};

// The rounding a column gets, taken from the letter after its name. None leaves the value to its
// schema type.
enum class Mark { None, Quan, Price, Sum };

// expr is the alias-qualified select expression. type comes from Schema and decides how a value
// without a mark is delivered.
struct Column
{
    QString name;
    QString expr;
    Mark mark = Mark::None;
    Schema::ColType type = Schema::ColType::Text;
};

// One query of a set, put together from the type's column list.
struct SetQuery
{
    std::vector<Column> columns;
    QString sql;
    Binds binds; // after the bill number
};

// Looks the column up in the account-set schema, ignoring case. An unknown table or column falls
// back to Text, so its value is delivered as a string.
Schema::ColType columnType(const QString& table, const QString& column)
{
    if (const Schema::Table* t = Schema::FindTable(Schema::Db::AccountSet, table))
        for (const Schema::Column& c : t->columns)
            if (c.name.compare(column, Qt::CaseInsensitive) == 0)
                return c.type;
    return Schema::ColType::Text;
}

// Splits every piece on commas, dropping empty parts and trimming. For example, "Quantity q, Price
// p" yields "Quantity q" and "Price p", each still with its mark.
QStringList splitColumns(const std::vector<const char*>& pieces)
{
    QStringList out;
    for (const char* p : pieces)
        for (const QString& c : QString::fromLatin1(p).split(QLatin1Char(','), Qt::SkipEmptyParts))
            out << c.trimmed();
    return out;
}

// Any other letter, or none, gives None.
Mark markOf(const QString& m)
{
    if (m == QLatin1String("q"))
        return Mark::Quan;
    if (m == QLatin1String("p"))
        return Mark::Price;
    if (m == QLatin1String("s"))
        return Mark::Sum;
    return Mark::None;
}

// Builds the query of one set: the set's own table under its alias, a
// column named by a lookup read through that lookup's join (the lists are
// tried in order, the first match wins), any other column from the own
// table. Each join is written once however many columns read through it.
class QueryBuilder
{
public:
    // m_from is the table name and alias as they appear after FROM, such as the lines table
    // followed by "l".
    QueryBuilder(QString table, QString alias)
        : m_table(std::move(table)), m_alias(std::move(alias)),
          m_from(m_table + QLatin1Char(' ') + m_alias)
    {
    }

    // The text is appended as given, without the duplicate check of join(). lineQuery uses this to
    // put the header join ahead of any lookup joins.
    void AddJoin(const QString& text) { m_joins << text; }

    void AddColumn(const QString& spec, std::initializer_list<std::span<const Lookup>> lookups,
                   const QString& headerTable)
    {
        // The name is the first word and the mark the second; a spec without a second word yields
        // an empty mark.
        const QStringList parts = spec.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        Column c;
        c.name = parts.value(0);
        c.mark = markOf(parts.value(1));
        for (std::span<const Lookup> list : lookups) {
            for (const Lookup& k : list) {
                if (c.name.compare(QLatin1String(k.name), Qt::CaseInsensitive) != 0)
                    continue;
                const QString alias = QLatin1String(k.alias);
                c.expr = alias + QLatin1Char('.') + QLatin1String(k.column);
                // A lookup without a table, the header warehouse's cknum, reads through the header
                // join that lineQuery has already added. It has no join text and adds no join, and
                // its type comes from the header table.
                const QString table = k.table ? QString::fromLatin1(k.table) : headerTable;
                c.type = columnType(table, QLatin1String(k.column));
                if (k.on)
                    join(QStringLiteral("LEFT JOIN ") + table + QLatin1Char(' ') + alias +
                         QStringLiteral(" ON ") + QLatin1String(k.on));
                m_columns.push_back(c);
                return;
            }
        }
        // A column that no lookup names comes from the set's own table under its alias, for
        // example "l.Quantity".
        c.expr = m_alias + QLatin1Char('.') + c.name;
        c.type = columnType(m_table, c.name);
        m_columns.push_back(c);
    }

    // Example: "SELECT l.Goodsnum, g.Goodsname FROM <lines> l LEFT JOIN Z_Goods g ON g.Goodsnum =
    // l.Goodsnum WHERE l.Billnum = ? ORDER BY l.Rownum, l.Autoid". The where text holds only
    // placeholders, which read fills at run time.
    SetQuery Finish(const QString& where, const Binds& binds, const QString& orderBy) const
    {
        SetQuery q;
        q.columns = m_columns;
        QStringList exprs;
        for (const Column& c : m_columns)
            exprs << c.expr;
        q.sql = QStringLiteral("SELECT ") + exprs.join(QStringLiteral(", ")) +
                QStringLiteral(" FROM ") + m_from;
        for (const QString& j : m_joins)
            q.sql += QLatin1Char(' ') + j;
        q.sql += QStringLiteral(" WHERE ") + where;
        if (!orderBy.isEmpty())
            q.sql += QStringLiteral(" ORDER BY ") + orderBy;
        q.binds = binds;
        return q;
    }

private:
    // Matches on the exact text, so a join appears once however many columns read through it.
    void join(const QString& text)
    {
        if (!m_joins.contains(text))
            m_joins << text;
    }
    QString m_table, m_alias, m_from;
    QStringList m_joins;
    std::vector<Column> m_columns;
};

// Every header lookup's join text refers to h, the alias given here.
SetQuery headerQuery(const TypeDef& def, const Engine::BillType& bt)
{
    const QString table = QLatin1String(bt.header);
    QueryBuilder b(table, QStringLiteral("h"));
    for (const QString& spec : splitColumns({def.header}))
        b.AddColumn(spec, {kHeaderLookups}, table);
    // The first placeholder is the bill number, which read supplies; binds holds only the values
    // that follow it.
    QString where = QStringLiteral("h.Billnum = ?");
    Binds binds;
    // Production issues and product receipts share one table, told apart
    // by their kind.
    if (bt.makeIoType) {
        where += QStringLiteral(" AND h.Billtype = ?");
        binds << QString::fromLatin1(bt.makeIoType);
    }
    return b.Finish(where, binds, {});
}

SetQuery lineQuery(const TypeDef& def, const Engine::BillType& bt, const SetDef& set)
{
    const QString header = QLatin1String(bt.header);
    QueryBuilder b(QLatin1String(bt.lines), QStringLiteral("l"));
    // The header is joined when a column reads h.Cknum or the where below tests h.Billtype. Other
    // types need no header in their line query.
    if (def.headerWarehouse || bt.makeIoType)
        b.AddJoin(QStringLiteral("LEFT JOIN ") + header +
                  QStringLiteral(" h ON h.Billnum = l.Billnum"));
    for (const QString& spec : splitColumns(set.columns)) {
        // The header-warehouse list is tried first, so cknum and ckname resolve to the header's
        // warehouse (h.Cknum and hck) instead of the line's lck join.
        if (def.headerWarehouse)
            b.AddColumn(spec, {kHeaderWarehouseLookups, kLineLookups}, header);
        else
            b.AddColumn(spec, {kLineLookups}, header);
    }
    QString where = QStringLiteral("l.Billnum = ?");
    Binds binds;
    // After the bill number, the placeholders come in this order, kind then Tabtype, matching the
    // order in which binds is filled.
    if (bt.makeIoType) {
        where += QStringLiteral(" AND h.Billtype = ?");
        binds << QString::fromLatin1(bt.makeIoType);
    }
    if (set.tabtype != 0) {
        where += QStringLiteral(" AND l.Tabtype = ?");
        binds << set.tabtype;
    }
    // Lines come in Rownum order, with Autoid breaking ties.
    return b.Finish(where, binds, QStringLiteral("l.Rownum, l.Autoid"));
}

// A value already typed as a date-time is used as is, and a date is taken at the start of its day.
// Any other value is parsed from its first 19 characters, which drops fractions of a second; text
// in another layout gives an invalid QDateTime.
QDateTime storedDateTime(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    return QDateTime::fromString(v.toString().left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The value as the template sees it, the same whichever back end read it:
// numbers as double, whole numbers as int, dates as QDate and QDateTime,
// text as QString (a missing name as an empty one).
QVariant delivered(const Column& c, const QVariant& v, const Decimals& d)
{
    using Schema::ColType;
    // A null in a text or code column becomes an empty string, so a missing name prints blank. A
    // null elsewhere stays null rather than becoming 0.
    if (v.isNull())
        return c.type == ColType::Text || c.type == ColType::Code ? QVariant(QString())
                                                                  : QVariant();
    // A mark takes precedence over the schema type, so a marked column is always delivered as a
    // rounded double.
    switch (c.mark) {
    case Mark::Quan:
        return RoundHalfAway(v.toDouble(), d.quan);
    case Mark::Price:
        return RoundHalfAway(v.toDouble(), d.price);
    case Mark::Sum:
        return RoundHalfAway(v.toDouble(), d.sum);
    case Mark::None:
        break;
    }
    switch (c.type) {
    case ColType::Num:
        return v.toDouble();
    case ColType::Identity:
    case ColType::Int:
    case ColType::Flag:
        return v.toInt();
    case ColType::Date:
        return StoredDate(v);
    case ColType::DateTime:
        return storedDateTime(v);
    case ColType::Code:
    case ColType::Text:
        return v.toString();
    // Blob values fall through and are passed on as read.
    case ColType::Blob:
        break;
    }
    return v;
}

// Sets only the bound flag and the field names, in select order; the rows are left as they are.
void describe(Table& t, const SetQuery& q)
{
    t.bound = true;
    t.fields.clear();
    for (const Column& c : q.columns)
        t.fields << c.name;
}

void read(const QSqlDatabase& db, Table& t, const SetQuery& q, const QString& billnum,
          const Decimals& d)
{
    // The bill number goes first, so it always fills the query's first placeholder, followed by
    // the set's own binds.
    Binds binds{billnum};
    binds += q.binds;
    QSqlQuery r = RunQuery(db, q.sql, binds);
    const int n = int(q.columns.size());
    while (r.next()) {
        QVariantList row;
        row.reserve(n);
        // Columns are read by position. This matches q.columns because Finish builds the select
        // list from the same vector.
        for (int i = 0; i < n; ++i)
            row << delivered(q.columns[size_t(i)], r.value(i), d);
        t.rows.push_back(std::move(row));
    }
}

// The queries of one type, built once.
struct TypeQueries
{
    SetQuery main;
    std::optional<SetQuery> list, list2;
};

// The static vector is built on the first call from every entry of kTypes, looking each bill type
// up once. Later calls only search it, and the returned pointer stays valid for the rest of the
// run. An unknown code returns nullptr.
const TypeQueries* queriesOf(const QString& code)
{
    static const std::vector<std::pair<QString, TypeQueries>> all = [] {
        std::vector<std::pair<QString, TypeQueries>> v;
        for (const TypeDef& def : kTypes) {
            const Engine::BillType* bt = Engine::FindBillType(QLatin1String(def.code));
            Q_ASSERT(bt);
            TypeQueries q;
            q.main = headerQuery(def, *bt);
            if (!def.lines.columns.empty())
                q.list = lineQuery(def, *bt, def.lines);
            if (!def.lines2.columns.empty())
                q.list2 = lineQuery(def, *bt, def.lines2);
            v.emplace_back(QLatin1String(def.code), std::move(q));
        }
        return v;
    }();
    for (const auto& [c, q] : all)
        if (c == code)
            return &q;
    return nullptr;
}

} // namespace

// An unknown code yields a BillData that carries only the code, with no table described.
BillData Layout(const QString& code)
{
    BillData d;
    d.code = code;
    if (const TypeQueries* q = queriesOf(code)) {
        describe(d.main, q->main);
        if (q->list)
            describe(d.list, *q->list);
        if (q->list2)
            describe(d.list2, *q->list2);
    }
    return d;
}

// Layout and the reads use the same built queries, so field names and row values line up column
// for column. For an unknown code the result carries the code and billnum but no rows.
BillData Read(const QSqlDatabase& db, const QString& code, const QString& billnum,
              const Decimals& decimals)
{
    BillData d = Layout(code);
    d.billnum = billnum;
    const TypeQueries* q = queriesOf(code);
    if (!q)
        return d;
    read(db, d.main, q->main, billnum, decimals);
    if (q->list)
        read(db, d.list, *q->list, billnum, decimals);
    if (q->list2)
        read(db, d.list2, *q->list2, billnum, decimals);
    return d;
}

// The codes come in kTypes order; the member code, known only to TemplateBaseName, is not
// included.
QStringList BillCodes()
{
    QStringList codes;
    for (const TypeDef& t : kTypes)
        codes << QLatin1String(t.code);
    return codes;
}

// The member code is checked first because kTypes has no entry for it. Any other unknown code
// gives an empty name, which Add reports as a missing factory file.
QString TemplateBaseName(const QString& code)
{
    if (code == QLatin1String(kMemberCode))
        return QLatin1String(kMemberBaseName);
    const TypeDef* t = findType(code);
    return t ? QLatin1String(t->baseName) : QString();
}

double RoundHalfAway(double value, int decimals)
{
    // NaN and infinities are returned unchanged.
    if (!std::isfinite(value))
        return value;
    // Out-of-range decimal counts are pulled into 0..15.
    decimals = std::clamp(decimals, 0, 15);
    // The shortest decimal text that reads back as the value is the figure
    // as it was entered or stored (1.005, not 1.00499999…); rounding that
    // text, not the binary fraction, rounds the .5 cases away from zero as
    // a decimal database does.
    const QString text = QString::number(std::fabs(value), 'f', QLocale::FloatingPointShortest);
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    // A whole number, or one already within the decimals, is returned as it is, except that -0.0
    // becomes 0.0.
    if (dot < 0 || text.size() - dot - 1 <= decimals)
        return value == 0 ? 0.0 : value;
    // Example: 1.005 at 2 decimals gives the text "1.005", dot 1 and digits "100"; the next digit,
    // '5', makes it round up to "101".
    QByteArray digits = (text.left(dot) + text.mid(dot + 1, decimals)).toLatin1();
    if (text.at(dot + 1 + decimals) >= QLatin1Char('5')) {
        qsizetype i = digits.size() - 1;
        // The carry runs left over nines. For 9.995 at 2 decimals, "999" turns into "000", and
        // with no digit left a 1 is prepended, giving "1000".
        for (; i >= 0 && digits[i] == '9'; --i)
            digits[i] = '0';
        if (i >= 0)
            ++digits[i];
        else
            digits.prepend('1');
    }
    // The point goes back in decimals places from the end, so "101" becomes "1.01" and "1000"
    // becomes "10.00".
    digits.insert(digits.size() - decimals, '.');
    const double r = digits.toDouble();
    if (r == 0)
        return 0.0; // no "-0.00" for a small negative amount
    // The input's sign is put back on the rounded magnitude, so -1.005 rounds to -1.01, away from
    // zero.
    return value < 0 ? -r : r;
}

} // namespace PrintData
