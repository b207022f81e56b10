/*
 * Builds the queries and line edits behind the bill pickers from two tables of bill types.
 * kFindViews tells the bill finder how to read each type's header table and which condition kinds
 * and sub-types it offers. BillFindKinds and BillFindSubtypes feed the finder's choices, and
 * BillFindSql turns a request into SQL with bound values in placeholder order. GoodsPriceRows
 * gathers reference prices, BarInCode turns a scanned code into a new or counted bill line, and
 * BatchRowsSql lists a goods' stock batches. kOldSources drives the source-bill picker:
 * OldbillHeadSql lists audited bills with open lines, OldbillLinesSql lists those lines, and
 * CopyOldbillLines writes the ticked ones into the calling bill through BillLineTarget.
 */
#include "PickerOps.h"

#include "BillLineTarget.h"
#include "DataSet.h"
#include "Dm.h"
#include "Engine.h"
#include "PubState.h"

#include <QDate>
#include <cmath>

namespace {

// The table texts are UTF-8 literals, so they must go through fromUtf8 before they are compared or
// shown.
QString S(const char* t)
{
    return QString::fromUtf8(t);
}

// Dates are bound as QDate values parsed from yyyy-MM-dd text with blanks trimmed. Text in another
// format gives an invalid QDate.
QDate dateOf(const QString& text)
{
    return QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
}

// ---------------------------------------------------------------- finder

// How the finder sees one bill type: its header table and the names joined
// to it. Every name here is a fixed text of the program.
struct FindView
{
    const char* code;
    // The header table, read under the alias h in findViewSql.
    const char* header;
    char partner;         // 'K' customer, 'G' supplier, 'B' both, 'N' none
    const char* gysExtra; // further supplier columns, or nullptr
    const char* bank;     // account column named Bankname, or nullptr
    const char* ck;       // warehouse column, or nullptr
    const char* ckAlias;  // its name's alias
    const char* inck;     // receiving warehouse column (Inckname), or nullptr
    const char* inbank;   // receiving account column (inbankname), or nullptr
    const char* where;    // the type's own rows of a shared table, or nullptr
    bool oldbillFilter;   // payment bills: generated ones are not listed
    const char* subtype;  // sub-type number column, or nullptr
    const char* kinds;    // own condition kinds, '|' between them
    const char* subtypes; // sub-type texts, '|' between them
};

// Each code appears once, and findView returns the first match. SCLL and CPRK share B_CkMakeIO and
// are told apart only by their where condition.
const FindView kFindViews[] = {
    {.code = "XSDD",
     .header = "B_GoodsOutDD",
     .partner = 'K',
     .bank = "Banknum",
     .kinds = "客户|结算账户",
     .subtypes = ""},
    {.code = "XSTH",
     .header = "B_GoodsOutBack",
     .partner = 'K',
     .bank = "Banknum",
     .ck = "SelCkNum",
     .ckAlias = "Selckname",
     .kinds = "客户|结算账户",
     .subtypes = ""},
    {.code = "XSCK",
     .header = "B_GoodsOut",
     .partner = 'K',
     .bank = "Banknum",
     .ck = "SelCkNum",
     .ckAlias = "SelCkname",
     .subtype = "OutBilltypenum",
     .kinds = "客户|单据类型|结算账户",
     .subtypes = "销售出库|委托结算"},
    {.code = "WTDX",
     .header = "B_GoodsOutWT",
     .partner = 'K',
     .ck = "SelCkNum",
     .ckAlias = "SelCkname",
     .subtype = "WTBilltypenum",
     .kinds = "单据类型|客户",
     .subtypes = "委托代销|委托退货"},
    {.code = "XSSK",
     .header = "B_Get",
     .partner = 'K',
     .bank = "Banknum",
     .oldbillFilter = true,
     .subtype = "GetTypenum",
     .kinds = "单据类型|客户|结算账户",
     .subtypes = "应收款|预收款|预收退款"},
    {.code = "CGDD",
     .header = "B_GoodsInDD",
     .partner = 'G',
     .bank = "Banknum",
     .kinds = "供应商|结算账户",
     .subtypes = ""},
    {.code = "CGTH",
     .header = "B_GoodsInBack",
     .partner = 'G',
     .gysExtra = "gy.lxman AS Lxman",
     .bank = "Banknum",
     .ck = "SelCkNum",
     .ckAlias = "Selckname",
     .kinds = "供应商|结算账户",
     .subtypes = ""},
    {.code = "CGRK",
     .header = "B_GoodsIn",
     .partner = 'G',
     .gysExtra = "gy.tel AS Tel, gy.lxman AS Lxman",
     .bank = "Banknum",
     .ck = "SelCkNum",
     .ckAlias = "SelCkname",
     .subtype = "InBilltypenum",
     .kinds = "供应商|单据类型|结算账户",
     .subtypes = "采购入库|受托结算"},
    {.code = "STRK",
     .header = "B_GoodsInST",
     .partner = 'G',
     .ck = "SelCkNum",
     .ckAlias = "Selckname",
     .subtype = "STBilltypenum",
     .kinds = "供应商|单据类型",
     .subtypes = "受托入库|受托退货"},
    {.code = "CGFK",
     .header = "B_Pay",
     .partner = 'G',
     .gysExtra = "gy.lxman AS Lxman, gy.tel AS Tel",
     .bank = "Banknum",
     .oldbillFilter = true,
     .subtype = "PayTypenum",
     .kinds = "供应商|单据类型|结算账户",
     .subtypes = "应付款|预付款|预付退款"},
    {.code = "QTRK",
     .header = "B_CkOthIn",
     .partner = 'B',
     .ck = "Selcknum",
     .ckAlias = "Selckname",
     .subtype = "Othbilltypenum",
     .kinds = "客户|供应商|单据类型",
     .subtypes = "其他入库|受赠|借入|借出还入"},
    {.code = "QTCK",
     .header = "B_CkOthOut",
     .partner = 'B',
     .ck = "Selcknum",
     .ckAlias = "Selckname",
     .subtype = "Othbilltypenum",
     .kinds = "客户|供应商|单据类型",
     .subtypes = "其他出库|赠出|借出|借入还出"},
    {.code = "CKPD",
     .header = "B_CkPD",
     .partner = 'N',
     .ck = "Cknum",
     .ckAlias = "Ckname",
     .kinds = "盘点仓库",
     .subtypes = ""},
    {.code = "SPTJ",
     .header = "B_CKTJ",
     .partner = 'N',
     .ck = "Cknum",
     .ckAlias = "Ckname",
     .kinds = "仓库",
     .subtypes = ""},
    {.code = "ZZCX",
     .header = "B_CkZZCX",
     .partner = 'N',
     .subtype = "Othbilltypenum",
     .kinds = "单据类型",
     .subtypes = "组装单|拆卸单"},
    {.code = "SCLL",
     .header = "B_CkMakeIO",
     .partner = 'N',
     .ck = "Selcknum",
     .ckAlias = "Selckname",
     .where = "Billtype = 'OUT'",
     .subtype = "Othbilltypenum",
     .kinds = "单据类型",
     .subtypes = "生产领料|生产退料"},
    {.code = "CPRK",
     .header = "B_CkMakeIO",
     .partner = 'N',
     .ck = "Selcknum",
     .ckAlias = "Selckname",
     .where = "Billtype = 'IN'",
     .kinds = "单据类型",
     .subtypes = ""},
    {.code = "QTFK",
     .header = "B_ZjOthPay",
     .partner = 'G',
     .bank = "Banknum",
     .subtype = "Othbilltypenum",
     .kinds = "单据类型|供应商|结算账户",
     .subtypes = "付款结算|其他应付款"},
    {.code = "QTSK",
     .header = "B_ZjOthGet",
     .partner = 'K',
     .bank = "Banknum",
     .subtype = "Othbilltypenum",
     .kinds = "单据类型|客户|结算账户",
     .subtypes = "收款结算|其他应收款"},
    {.code = "CKDB",
     .header = "B_CKDB",
     .partner = 'N',
     .ck = "Cknum",
     .ckAlias = "Ckname",
     .inck = "Incknum",
     .subtype = "Othbilltypenum",
     .kinds = "单据类型|调出仓库|调入仓库",
     .subtypes = "同价调拨|异价调拨"},
    {.code = "ZJDB",
     .header = "B_ZjDB",
     .partner = 'N',
     .bank = "Banknum",
     .inbank = "inBanknum",
     .kinds = "调出账户|调入账户",
     .subtypes = ""},
    {.code = "FARE",
     .header = "B_ZjFare",
     .partner = 'N',
     .bank = "Banknum",
     .kinds = "结算账户",
     .subtypes = ""},
    {.code = "ZJHX",
     .header = "B_ZjHx",
     .partner = 'B',
     .subtype = "Othbilltypenum",
     .kinds = "单据类型|客户|供应商",
     .subtypes = "预收冲应收|预付冲应付"},
    {.code = "YFTZ",
     .header = "B_ZjYFKEdit",
     .partner = 'G',
     .subtype = "Othbilltypenum",
     .kinds = "单据类型|供应商",
     .subtypes = "应付增加|应付减少"},
    {.code = "YSTZ",
     .header = "B_ZjYSKEdit",
     .partner = 'K',
     .subtype = "Othbilltypenum",
     .kinds = "单据类型|客户",
     .subtypes = "应收增加|应收减少"},
    {.code = "ZJTZ",
     .header = "B_ZjBankEdit",
     .partner = 'N',
     .bank = "Banknum",
     .subtype = "Othbilltypenum",
     .kinds = "单据类型|结算账户",
     .subtypes = "账户余额增加|账户余额减少"},
};

// A linear search over the table. An unknown code gives nullptr, which BillFindKinds treats as
// having no own kinds and BillFindSql as having no query.
const FindView* findView(const QString& code)
{
    for (const FindView& v : kFindViews)
        if (code == QLatin1String(v.code))
            return &v;
    return nullptr;
}

QStringList split(const char* list)
{
    // SkipEmptyParts makes an empty list text, as for types without sub-types, yield an empty list
    // rather than one empty entry.
    return S(list).split(QLatin1Char('|'), Qt::SkipEmptyParts);
}

// The header with its names, as a derived table.
QString findViewSql(const FindView& v)
{
    // The view starts from every header column and adds the joined names, each under the alias
    // that kindColumn and the grid designs use.
    QStringList cols{QStringLiteral("h.*")};
    QString from = QStringLiteral(" FROM %1 h").arg(QLatin1String(v.header));
    // 'B' joins both customer and supplier, so a bill naming either one shows its name. The LEFT
    // JOINs keep bills whose partner, account or warehouse row is missing, with a NULL name.
    if (v.partner == 'K' || v.partner == 'B') {
        cols << QStringLiteral("kh.khname AS Khname, kh.khsortnum AS khsortnum, "
                               "kh.khsortname AS Khsortname");
        from += QStringLiteral(" LEFT JOIN Z_Kh kh ON kh.khnum = h.Khnum");
    }
    if (v.partner == 'G' || v.partner == 'B') {
        cols << QStringLiteral("gy.gysname AS Gysname, gy.GysSortnum AS GysSortnum, "
                               "gy.Gyssortname AS GysSortname");
        // The extra supplier columns are appended as written, each with its own alias.
        if (v.gysExtra)
            cols << QLatin1String(v.gysExtra);
        from += QStringLiteral(" LEFT JOIN Z_Gys gy ON gy.gysnum = h.Gysnum");
    }
    if (v.bank) {
        cols << QStringLiteral("bk.Bankname AS Bankname");
        from +=
            QStringLiteral(" LEFT JOIN Z_Bank bk ON bk.Banknum = h.%1").arg(QLatin1String(v.bank));
    }
    // The warehouse name takes the type's own alias (SelCkname, Selckname or Ckname), which is why
    // ckAlias is kept apart from the column.
    if (v.ck) {
        cols << QStringLiteral("ck.ckname AS %1").arg(QLatin1String(v.ckAlias));
        from += QStringLiteral(" LEFT JOIN Z_Ck ck ON ck.cknum = h.%1").arg(QLatin1String(v.ck));
    }
    // A transfer's receiving warehouse and a fund transfer's receiving account join the same
    // tables a second time under ick and ibk, so both names fit in one row.
    if (v.inck) {
        cols << QStringLiteral("ick.ckname AS Inckname");
        from +=
            QStringLiteral(" LEFT JOIN Z_Ck ick ON ick.cknum = h.%1").arg(QLatin1String(v.inck));
    }
    if (v.inbank) {
        cols << QStringLiteral("ibk.Bankname AS inbankname");
        from += QStringLiteral(" LEFT JOIN Z_Bank ibk ON ibk.Banknum = h.%1")
                    .arg(QLatin1String(v.inbank));
    }
    cols << QStringLiteral("yg.ygname AS Ygname, bm.bmname AS Bmname");
    from += QStringLiteral(" LEFT JOIN Z_Yg yg ON yg.ygnum = h.Ygnum"
                           " LEFT JOIN Z_Bm bm ON bm.bmnum = h.Bmnum");
    // The type's own condition stays inside the derived table, so BillFindSql's outer WHERE adds
    // to it. For CPRK this reads WHERE h.Billtype = 'IN'.
    if (v.where)
        from += QStringLiteral(" WHERE h.") + QLatin1String(v.where);
    return QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + from;
}

// The column a name kind compares with (exact), or empty.
QString kindColumn(const QString& kind)
{
    // Several kinds share a column: 盘点仓库, 调出仓库 and 仓库 all compare Ckname. A kind not listed gives
    // an empty column, and no condition is added.
    static const struct
    {
        const char* kind;
        const char* column;
    } map[] = {{"客户", "Khname"},       {"供应商", "Gysname"},    {"盘点仓库", "Ckname"},
               {"调出仓库", "Ckname"},   {"仓库", "Ckname"},       {"调入仓库", "Inckname"},
               {"结算账户", "Bankname"}, {"调出账户", "Bankname"}, {"调入账户", "inbankname"},
               {"业务员", "Ygname"},     {"部门", "Bmname"}};
    for (const auto& m : map)
        if (kind == S(m.kind))
            return QLatin1String(m.column);
    return {};
}

} // namespace

QStringList BillFindKinds(const QString& code, bool ownBillsOnly)
{
    // The type's own kinds come first, then the ones every type has. For example, FARE gives 结算账户,
    // 单号/票号, 业务员, 部门, 制单人, 审核人. 制单人 is dropped when the user sees only their own bills, because
    // BillFindSql then filters on the maker already.
    QStringList kinds;
    if (const FindView* v = findView(code))
        kinds = split(v->kinds);
    kinds << QStringLiteral("单号/票号") << QStringLiteral("业务员") << QStringLiteral("部门");
    if (!ownBillsOnly)
        kinds << QStringLiteral("制单人");
    kinds << QStringLiteral("审核人");
    return kinds;
}

QStringList BillFindSubtypes(const QString& code)
{
    // The result is empty for an unknown code or a type without sub-types. The list order fixes
    // the number that BillFindSql binds.
    const FindView* v = findView(code);
    return v ? split(v->subtypes) : QStringList{};
}

bool SeesOwnBillsOnly()
{
    // True only when UserMod is 1, DmFrm exists, the system options are open and isczySeeOwnBill
    // is set. Any missing part gives false.
    return PubState.UserMod == 1 && DmFrm && DmFrm->ADOSys.IsOpen() &&
           DmFrm->ADOSys.Bool(Opt::isczySeeOwnBill);
}

SqlWithBinds BillFindSql(const BillFindRequest& r)
{
    const FindView* v = findView(r.code);
    if (!v)
        return {};
    SqlWithBinds q;
    // The type's view is wrapped as q, so every condition can use the joined name aliases and the
    // computed IsshSet.
    q.sql = QStringLiteral("SELECT q.*, CASE WHEN q.IsSh = 1 THEN '已审核' ELSE '未审核' END AS "
                           "IsshSet FROM (") +
            findViewSql(*v) + QStringLiteral(") q WHERE 1=1");
    // Payment bills marked IsOldbill are left out, and a NULL flag counts as 0.
    if (v->oldbillFilter)
        q.sql += QStringLiteral(" AND COALESCE(q.IsOldbill, 0) = 0");
    if (!r.ownMaker.isEmpty()) {
        // A non-empty ownMaker always narrows the list to that maker's bills, whatever kind is
        // chosen.
        q.sql += QStringLiteral(" AND q.Czy = ?");
        q.binds << r.ownMaker;
    }
    // Only the kinds the type offers lead to a condition.
    const QString kind = r.kind.trimmed();
    // A kind the type does not offer, such as 客户 for CKPD, is ignored rather than turned into a
    // condition on a column the view lacks. The kinds are checked with the same own-only flag, so
    // 制单人 is refused when ownMaker is set.
    const bool offered =
        !kind.isEmpty() && BillFindKinds(r.code, !r.ownMaker.isEmpty()).contains(kind);
    if (offered) {
        const QString text = r.text.trimmed();
        // The text is compared exactly with both bill number and ticket number, so it is bound
        // twice. An empty text adds nothing.
        if (kind == QStringLiteral("单号/票号")) {
            if (!text.isEmpty()) {
                q.sql += QStringLiteral(" AND (q.Billnum = ? OR q.Pjnum = ?)");
                q.binds << text << text;
            }
        } else if (kind == QStringLiteral("制单人") || kind == QStringLiteral("审核人")) {
            // These two kinds take the person from r.user, not from r.text.
            if (!r.user.trimmed().isEmpty()) {
                q.sql += kind == QStringLiteral("制单人") ? QStringLiteral(" AND q.Czy = ?")
                                                          : QStringLiteral(" AND q.Entmen = ?");
                q.binds << r.user.trimmed();
            }
        } else if (kind == QStringLiteral("单据类型")) {
            // r.item counts from 1 over the sub-type list, while the stored number counts from 0.
            // For XSCK, item 2 (委托结算) binds 1. An item of 0 or less adds no sub-type condition.
            if (v->subtype && r.item > 0) {
                q.sql += QStringLiteral(" AND q.%1 = ?").arg(QLatin1String(v->subtype));
                q.binds << r.item - 1;
            }
        } else if (const QString col = kindColumn(kind); !col.isEmpty() && !text.isEmpty()) {
            q.sql += QStringLiteral(" AND q.%1 = ?").arg(col);
            q.binds << text;
        }
    }
    // The date range is always applied and includes both ends. Newest bills come first, with
    // Autoid breaking ties within a day.
    q.sql += QStringLiteral(" AND q.Billdate >= ? AND q.Billdate <= ? ORDER BY q.Billdate DESC, "
                            "q.Autoid DESC");
    q.binds << dateOf(r.sdate) << dateOf(r.edate);
    return q;
}

// ---------------------------------------------------------------- prices

std::vector<RefPrice> GoodsPriceRows(const QString& goodsnum, const QString& partner,
                                     const QString& side, const QString& units)
{
    const QSqlDatabase& db = DmFrm->ADOConnMain;
    // Side "IN" in any letter case selects the purchase prices, and anything else the sale prices.
    const bool in = side.trimmed().compare(QLatin1String("IN"), Qt::CaseInsensitive) == 0;
    QSqlQuery u = RunQuery(db,
                           QStringLiteral("SELECT * FROM Z_GoodsUnits WHERE Goodsnum = ? AND "
                                          "Units = ?"),
                           {goodsnum.trimmed(), units.trimmed()});
    // When the goods has no row for this unit, every reference price is listed as 0 rather than
    // left out.
    const bool found = u.next();
    auto price = [&](const char* col) {
        return found ? u.value(QLatin1String(col)).toDouble() : 0;
    };
    std::vector<RefPrice> rows;
    static const struct
    {
        const char* text;
        const char* col;
    } outRows[] = {{"零售参考价", "xsPrice"},     {"批发参考价", "PfPrice"},
                   {"Vip会员参考价", "VipPrice"}, {"委托代销价", "WtPrice"},
                   {"一级客户价", "OnePrice"},    {"二级客户价", "TwoPrice"},
                   {"三级客户价", "TrePrice"},    {"最后一次销售价", "LastOutPrice"}},
      inRows[] = {{"进货参考价", "JhPrice"}, {"最后一次进货价", "LastInPrice"}};
    // The rows keep the fixed table order: two for purchase and eight for sale.
    if (in)
        for (const auto& r : inRows)
            rows.push_back({S(r.text), price(r.col)});
    else
        for (const auto& r : outRows)
            rows.push_back({S(r.text), price(r.col)});
    // With a partner given, that partner's newest last price for this goods and unit is added as
    // the last row. Nothing is added when no such row exists.
    if (!partner.trimmed().isEmpty()) {
        QSqlQuery m = RunQuery(
            db,
            in ? QStringLiteral("SELECT LastInPrice FROM Oth_IOPrice WHERE Gysnum = ? AND "
                                "Goodsnum = ? AND Units = ? ORDER BY Lastdate DESC LIMIT 1")
               : QStringLiteral("SELECT LastOutPrice FROM Oth_IOPrice WHERE Khnum = ? AND "
                                "Goodsnum = ? AND Units = ? ORDER BY Lastdate DESC LIMIT 1"),
            {partner.trimmed(), goodsnum.trimmed(), units.trimmed()});
        if (m.next())
            rows.push_back(
                {in ? QStringLiteral("供应商上次进货价") : QStringLiteral("客户上次销售价"),
                 m.value(0).toDouble()});
    }
    return rows;
}

// ---------------------------------------------------------------- bar codes

namespace {
// Sets a field of a line when the bill's lines have it: bills differ in
// their columns (a warehouse bill has no rebate, an order no batch).
void setIf(DataSet& d, int row, const QString& field, const QVariant& value)
{
    // When the bill lacks the field, FieldIndex is below 0 and the value is dropped without
    // notice.
    if (d.FieldIndex(field) >= 0)
        d.SetValue(row, field, value);
}
} // namespace

BarInResult BarInCode(const QString& code, const BarInContext& c, BillLineTarget& lines, int* row)
{
    // Returns Empty, Unknown, Counted or Added and, when row is given, stores the index of the
    // line it touched.
    const QString bar = code.trimmed();
    // An empty code would find every unit without a bar code.
    if (bar.isEmpty())
        return BarInResult::Empty;
    // Stopped goods are not found. When several units carry the code, the oldest unit row (lowest
    // Autoid) wins.
    QSqlQuery u = RunQuery(DmFrm->ADOConnMain,
                           QStringLiteral("SELECT u.Goodsnum, u.Units, u.Fzsf, u.Bar, g.Units AS "
                                          "BaseUnits, g.IsLocknumRun FROM Z_GoodsUnits u JOIN "
                                          "Z_Goods g ON g.Goodsnum = u.Goodsnum WHERE u.Bar = ? "
                                          "AND COALESCE(g.Isstop, 0) = 0 ORDER BY u.Autoid"),
                           {bar});
    if (!u.next())
        return BarInResult::Unknown;
    const QString goods = u.value(0).toString().trimmed();
    const QString units = u.value(1).toString().trimmed();
    // A zero unit factor is read as 1, so such a unit counts as the base unit.
    const double fzsf = u.value(2).toDouble() != 0 ? u.value(2).toDouble() : 1;
    const bool serial = u.value(5).toInt() != 0;

    DataSet& d = lines.Lines();
    // A line with the same goods, code and unit is counted up by one instead of a new line being
    // added. For example, a third scan of one code leaves one line with quantity 3.
    for (int r = 0; r < d.RecordCount(); ++r) {
        if (d.Value(r, QStringLiteral("goodsnum")).toString().trimmed() == goods &&
            d.Value(r, QStringLiteral("bar")).toString().trimmed() == bar &&
            d.Value(r, QStringLiteral("Units")).toString().trimmed() == units) {
            d.SetValue(r, QStringLiteral("Quantity"),
                       d.Value(r, QStringLiteral("Quantity")).toDouble() + 1);
            lines.RecalcLine(r);
            if (row)
                *row = r;
            return BarInResult::Counted;
        }
    }
    // NewLine and SetLineGoods first fill the line with the goods' defaults. The code's unit,
    // factor and bar then overwrite them.
    const int r = lines.NewLine();
    lines.SetLineGoods(r, goods);
    // The line in the unit that carries the code.
    const QString setUnits = d.Value(r, QStringLiteral("Units")).toString().trimmed();
    const double setFzsf = d.Value(r, QStringLiteral("Fzsf")).toDouble();
    // For example, goods set up in a unit of factor 1 at price 2.00 and scanned with a code of
    // factor 12 give 2.00 * 12 / 1 = 24.00. A zero factor on the line leaves the price unchanged.
    if (setUnits != units && setFzsf != 0) {
        // The price the goods came in with is one of the unit it was given;
        // keep the price of a base unit the same in the code's unit.
        setIf(d, r, QStringLiteral("Price"),
              d.Value(r, QStringLiteral("Price")).toDouble() * fzsf / setFzsf);
    }
    setIf(d, r, QStringLiteral("Units"), units);
    setIf(d, r, QStringLiteral("Fzsf"), fzsf);
    setIf(d, r, QStringLiteral("bar"), bar);
    setIf(d, r, QStringLiteral("Basicunits"), u.value(4).toString().trimmed());
    // The bill's warehouse replaces the line's default only when it is not blank.
    if (!c.cknum.trimmed().isEmpty()) {
        setIf(d, r, QStringLiteral("cknum"), c.cknum.trimmed());
        setIf(d, r, QStringLiteral("ckname"), c.ckname.trimmed());
    }
    // Goods with IsLocknumRun set start at quantity 0 and others at 1. A later scan of the same
    // code still adds 1 through the counting branch above.
    setIf(d, r, QStringLiteral("Quantity"), serial ? 0.0 : 1.0);
    // With rebate on, a new line starts at 100 with no rebate sum.
    if (c.rebateOn) {
        setIf(d, r, QStringLiteral("Rebate"), 100.0);
        setIf(d, r, QStringLiteral("Rebatesum"), 0.0);
    }
    // Tax is the configured rate only when the goods-default tax option is set and the options are
    // open. Otherwise it is 0.
    if (c.taxOn) {
        const bool mr = DmFrm->ADOSysCF.IsOpen() && DmFrm->ADOSysCF.Bool(WsOpt::IsGoodsMrTax);
        setIf(d, r, QStringLiteral("Tax"), mr ? DmFrm->ADOSysCF.Num(WsOpt::SetTaxrate) : 0.0);
    }
    // The line is recalculated once, after all fields hold their final values.
    lines.RecalcLine(r);
    if (row)
        *row = r;
    return BarInResult::Added;
}

// ---------------------------------------------------------------- batches

SqlWithBinds BatchRowsSql(const QString& goodsnum, const QString& cknum)
{
    SqlWithBinds q;
    // Only batches with non-zero stock are listed. pjprice is Allsum over Quantity rounded to the
    // price decimals; for example, 100.00 over 3 units with 2 decimals gives 33.33.
    q.sql = QStringLiteral(
        "SELECT s.*, g.Goodsname, g.GoodsSortnum, g.Goodssortname AS GoodsSortname, g.spec AS "
        "Spec, g.Units AS Units, c.ckname AS Ckname, Fn_GetFzQuan(s.Goodsnum, s.Quantity) AS "
        "Fzquan, Fn_GetFzUnits(s.Goodsnum) AS fzUnits, CASE WHEN s.Quantity = 0 THEN 0 ELSE "
        "ROUND(s.Allsum / s.Quantity, CAST(? AS INTEGER)) END AS pjprice FROM V_Stock s LEFT "
        "JOIN Z_Ck c ON c.cknum = s.Cknum LEFT JOIN Z_Goods g ON g.Goodsnum = s.Goodsnum WHERE "
        "s.Goodsnum = ? AND s.Quantity <> 0");
    // The binds follow the placeholders: first the decimals for ROUND, then the goods code.
    q.binds << PubState.PriceDian << goodsnum.trimmed();
    // A blank warehouse lists every warehouse, ordered by warehouse and then Autoid.
    if (!cknum.trimmed().isEmpty()) {
        q.sql += QStringLiteral(" AND s.Cknum = ?");
        q.binds << cknum.trimmed();
    }
    q.sql += QStringLiteral(" ORDER BY s.Cknum, s.Autoid");
    return q;
}

// ---------------------------------------------------------------- source lines

namespace {

// How a source type's open lines are found and copied. Every name is a
// fixed text of the program.
struct OldSource
{
    const char* code;
    const char* caption;
    // Title of the dialog's query group box.
    const char* group;
    const char* header;
    // The lines table, read under the alias l and joined to h by Billnum.
    const char* lines;
    char partner;       // 'G' supplier, 'K' customer, 'L' loan (either), 'N' none
    const char* where;  // the header's own condition besides IsSh = 1
    const char* open;   // a line is open
    const char* noQuan; // its open quantity
    // Either a quoted constant such as '采购订单' or a header column. It is pasted into the SQL as an
    // expression.
    const char* kind;   // the bill-type text of the list
    const char* extra;  // further header columns of the list
    bool bank;          // the header has an account
    bool stock;         // the lines carry warehouse, batch and make date
    // Copy: warehouse given to the picker (else the source line's with its
    // batch); rebate and tax of the source; cost of the source; the
    // arithmetic with rebate and tax.
    bool givenCk;
    bool sourceRebateTax;
    const char* zeroRebateFor; // calling bill that takes rebate 100 and no tax
    bool cost;
    bool switches;
};

// The open tests compare what is done with the line quantity, with NULL counters counting as 0,
// and NO_* gives the remainder. For example, Quantity 10, OverQuan 4 and BackQuan 3 give NO_BOTH =
// 3, and the line is open because 7 < 10.
#define OPEN_OVER "COALESCE(l.OverQuan, 0) < l.Quantity"
#define OPEN_BACK "COALESCE(l.BackQuan, 0) < l.Quantity"
#define OPEN_BOTH "(COALESCE(l.BackQuan, 0) + COALESCE(l.OverQuan, 0)) < l.Quantity"
#define NO_OVER "l.Quantity - COALESCE(l.OverQuan, 0)"
#define NO_BACK "l.Quantity - COALESCE(l.BackQuan, 0)"
#define NO_BOTH "l.Quantity - COALESCE(l.BackQuan, 0) - COALESCE(l.OverQuan, 0)"

// The codes must match kSourceCols in PickerGridDesigns.cpp. Each where condition holds headers to
// one sub-type number (0, or 2 for QTCK and QTRK), or for CGDD and XSDD to orders not stopped.
const OldSource kOldSources[] = {
    {.code = "CGDD",
     .caption = "采购订单选择",
     .group = "采购订单查询条件",
     .header = "B_GoodsInDD",
     .lines = "B_GoodsInDDList",
     .partner = 'G',
     .where = "COALESCE(h.Isstop, 0) = 0",
     .open = OPEN_OVER,
     .noQuan = NO_OVER,
     .kind = "'采购订单'",
     .extra = "h.PaySum, h.Lxmode, h.DhDate, h.DhAdd",
     .bank = true,
     .givenCk = true,
     .sourceRebateTax = true,
     .switches = true},
    {.code = "CGRK",
     .caption = "采购入库单选择",
     .group = "采购入库单查询条件",
     .header = "B_GoodsIn",
     .lines = "B_GoodsInList",
     .partner = 'G',
     .where = "h.InBilltypenum = 0",
     .open = OPEN_BACK,
     .noQuan = NO_BACK,
     .kind = "h.InBilltype",
     .extra = "h.InBilltypenum, h.PaySum, h.YhSum, h.Lxmode, h.PjType",
     .bank = true,
     .stock = true,
     .sourceRebateTax = true,
     .switches = true},
    {.code = "STRK",
     .caption = "受托入库单选择",
     .group = "受托入库单查询条件",
     .header = "B_GoodsInST",
     .lines = "B_GoodsInSTList",
     .partner = 'G',
     .where = "h.STBilltypenum = 0",
     .open = OPEN_BOTH,
     .noQuan = NO_BOTH,
     .kind = "h.STbilltype",
     .extra = "h.Lxmode, h.ShDate",
     .stock = true,
     .zeroRebateFor = "CGRK"},
    {.code = "XSDD",
     .caption = "销售订单选择",
     .group = "销售订单查询条件",
     .header = "B_GoodsOutDD",
     .lines = "B_GoodsOutDDList",
     .partner = 'K',
     .where = "COALESCE(h.Isstop, 0) = 0",
     .open = OPEN_OVER,
     .noQuan = NO_OVER,
     .kind = "'销售订单'",
     .extra = "h.GetSum, h.Lxmode, h.fhDate, h.fhAdd",
     .bank = true,
     .givenCk = true,
     .sourceRebateTax = true,
     .switches = true},
    {.code = "XSCK",
     .caption = "销售出库单选择",
     .group = "销售出库单查询条件",
     .header = "B_GoodsOut",
     .lines = "B_GoodsOutList",
     .partner = 'K',
     .where = "h.OutBilltypenum = 0",
     .open = OPEN_BACK,
     .noQuan = NO_BACK,
     .kind = "h.OutBilltype",
     .extra =
         "h.OutBilltypenum, h.GetSum, h.YhSum, h.Lxmode, h.PjType, h.IsHy, h.IsCzGet, h.Cardnum, "
         "h.Czgetsum",
     .bank = true,
     .stock = true,
     .sourceRebateTax = true,
     .cost = true,
     .switches = true},
    {.code = "WTDX",
     .caption = "委托代销单选择",
     .group = "委托代销单查询条件",
     .header = "B_GoodsOutWT",
     .lines = "B_GoodsOutWTList",
     .partner = 'K',
     .where = "h.WTBilltypenum = 0",
     .open = OPEN_BOTH,
     .noQuan = NO_BOTH,
     .kind = "h.WTbilltype",
     .extra = "h.Lxmode, h.ShDate",
     .stock = true,
     .zeroRebateFor = "XSCK",
     .cost = true},
    {.code = "QTCK",
     .caption = "其它出库单-借出商品选择",
     .group = "其它出库单查询条件",
     .header = "B_CkOthOut",
     .lines = "B_CkOthOutList",
     .partner = 'L',
     .where = "h.Othbilltypenum = 2",
     .open = OPEN_OVER,
     .noQuan = NO_OVER,
     .kind = "h.Othbilltype",
     .stock = true,
     .givenCk = true},
    {.code = "QTRK",
     .caption = "其它入库单-借入商品选择",
     .group = "其它入库单查询条件",
     .header = "B_CkOthIn",
     .lines = "B_CkOthInList",
     .partner = 'L',
     .where = "h.Othbilltypenum = 2",
     .open = OPEN_OVER,
     .noQuan = NO_OVER,
     .kind = "h.Othbilltype",
     .stock = true,
     .givenCk = true},
    {.code = "SCLL",
     .caption = "生产领料单选择",
     .group = "生产领料单查询条件",
     .header = "B_CkMakeIO",
     .lines = "B_CkMakeIOList",
     .partner = 'N',
     .where = "h.Billtype = 'OUT' AND h.Othbilltypenum = 0",
     .open = OPEN_OVER,
     .noQuan = NO_OVER,
     .kind = "h.Othbilltype",
     .extra = "h.QuanSum",
     .stock = true},
};

// A linear search. An unknown code gives nullptr, and every public function below then returns an
// empty result or 0.
const OldSource* oldSource(const QString& code)
{
    for (const OldSource& s : kOldSources)
        if (code == QLatin1String(s.code))
            return &s;
    return nullptr;
}

// The partner's filter and name join of a source.
struct PartnerPart
{
    QString nameCol, join, filter;
    Binds binds;
};

// Sources with partner 'N' get no join, column or filter. For the others, OldbillPartner decides
// between supplier and customer, and its code becomes the one bound value of the filter.
PartnerPart partnerPart(const OldSource& s, const QString& gysnum, const QString& khnum)
{
    bool supplier = false;
    const QString code = OldbillPartner(QLatin1String(s.code), gysnum, khnum, &supplier);
    PartnerPart p;
    if (s.partner == 'N')
        return p;
    if (supplier) {
        p.nameCol = QStringLiteral("gy.gysname AS Gysname");
        p.join = QStringLiteral(" LEFT JOIN Z_Gys gy ON gy.gysnum = h.Gysnum");
        p.filter = QStringLiteral(" AND h.Gysnum = ?");
    } else {
        p.nameCol = QStringLiteral("kh.khname AS Khname");
        p.join = QStringLiteral(" LEFT JOIN Z_Kh kh ON kh.khnum = h.Khnum");
        p.filter = QStringLiteral(" AND h.Khnum = ?");
    }
    p.binds << code;
    return p;
}

} // namespace

QString OldbillCaption(const QString& source)
{
    const OldSource* s = oldSource(source);
    return s ? S(s->caption) : QString();
}

QString OldbillGroupCaption(const QString& source)
{
    const OldSource* s = oldSource(source);
    return s ? S(s->group) : QString();
}

QString OldbillPartner(const QString& source, const QString& gysnum, const QString& khnum,
                       bool* isSupplier)
{
    const OldSource* s = oldSource(source);
    bool supplier = false;
    QString code;
    // 'G' always uses the supplier code. 'N' and unknown sources return an empty code with
    // isSupplier false.
    if (s && s->partner == 'G') {
        supplier = true;
        code = gysnum.trimmed();
    } else if (s && s->partner == 'K') {
        code = gysnum.trimmed().isEmpty() ? khnum.trimmed() : gysnum.trimmed();
    } else if (s && s->partner == 'L') {
        // The supplier decides when the bill names both.
        supplier = !gysnum.trimmed().isEmpty();
        code = supplier ? gysnum.trimmed() : khnum.trimmed();
    }
    if (isSupplier)
        *isSupplier = supplier;
    return code;
}

SqlWithBinds OldbillHeadSql(const QString& source, const QString& gysnum, const QString& khnum,
                            const QString& sdate, const QString& edate)
{
    // Lists the audited headers (IsSh = 1) that pass the source's where, the partner filter and
    // the inclusive date range, and that still have an open line by the EXISTS test, oldest first.
    const OldSource* s = oldSource(source);
    if (!s)
        return {};
    const PartnerPart p = partnerPart(*s, gysnum, khnum);
    // billtype comes from the kind expression, so CGDD shows a constant while CGRK shows the
    // header's own type text.
    QStringList cols{QStringLiteral("h.Billnum"),
                     QString::fromUtf8(s->kind) + QStringLiteral(" AS billtype"),
                     QStringLiteral("h.Billdate")};
    if (!p.nameCol.isEmpty())
        cols << p.nameCol;
    if (s->extra)
        cols << QLatin1String(s->extra);
    QString from = QStringLiteral(" FROM %1 h").arg(QLatin1String(s->header)) + p.join;
    // Only sources with an account join Z_Bank, adding the Bankname column.
    if (s->bank) {
        cols << QStringLiteral("bk.Bankname AS Bankname");
        from += QStringLiteral(" LEFT JOIN Z_Bank bk ON bk.Banknum = h.Banknum");
    }
    cols << QStringLiteral("h.Zy, h.Pjnum, h.TotSum, yg.ygname AS Ygname, bm.bmname AS Bmname, "
                           "h.Entmen");
    from += QStringLiteral(" LEFT JOIN Z_Yg yg ON yg.ygnum = h.Ygnum"
                           " LEFT JOIN Z_Bm bm ON bm.bmnum = h.Bmnum");
    SqlWithBinds q;
    q.sql =
        QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + from +
        QStringLiteral(" WHERE h.IsSh = 1 AND ") + QLatin1String(s->where) + p.filter +
        QStringLiteral(" AND h.Billdate >= ? AND h.Billdate <= ? AND EXISTS (SELECT 1 FROM "
                       "%1 l WHERE l.Billnum = h.Billnum AND %2) ORDER BY h.Billdate, h.Billnum")
            .arg(QLatin1String(s->lines), QLatin1String(s->open));
    // The binds follow the placeholders: the partner code when there is one, then the two dates.
    q.binds = p.binds;
    q.binds << dateOf(sdate) << dateOf(edate);
    return q;
}

SqlWithBinds OldbillLinesSql(const QString& source, const QString& billnum)
{
    // Returns the open lines of one bill in row order, with the goods' details, NoQuan from the
    // source's noQuan expression, and IsSel 0 for the picker's tick. The header's IsSh and where
    // are tested again here.
    const OldSource* s = oldSource(source);
    if (!s)
        return {};
    SqlWithBinds q;
    q.sql = QStringLiteral(
                "SELECT l.*, g.Goodsname, g.GoodsSortnum, g.Goodssortname AS GoodsSortname, "
                "g.spec AS Spec, g.Hstypenum AS HsTypenum, g.Hstype AS HsType, g.Pinpai AS "
                "PinPai, g.hw AS Hw, g.candi AS Candi, g.xsStopDay AS xsStopday, g.Bzq, g.Bxq, "
                "g.Py, g.IsLocknumRun, g.IsBzqRun, g.IsAutoPihao, h.Billdate, ") +
            (s->stock ? QStringLiteral("c.ckname AS Ckname, ") : QString()) +
            QStringLiteral("%1 AS NoQuan, CAST(0 AS SMALLINT) AS IsSel FROM %2 l JOIN %3 h ON "
                           "h.Billnum = l.Billnum LEFT JOIN Z_Goods g ON g.Goodsnum = l.Goodsnum")
                .arg(QLatin1String(s->noQuan), QLatin1String(s->lines), QLatin1String(s->header)) +
            (s->stock ? QStringLiteral(" LEFT JOIN Z_Ck c ON c.cknum = l.Cknum") : QString()) +
            QStringLiteral(" WHERE l.Billnum = ? AND h.IsSh = 1 AND %1 AND %2 ORDER BY l.Rownum")
                .arg(QLatin1String(s->where), QLatin1String(s->open));
    // The bill number is the only bound value.
    q.binds << billnum.trimmed();
    return q;
}

int CopyOldbillLines(const DataSet& picked, const QString& callerCode, const QString& source,
                     const QString& ckname, const QString& cknum, BillLineTarget& lines)
{
    // Returns the number of lines added. An unknown source adds none.
    const OldSource* s = oldSource(source);
    if (!s)
        return 0;
    DataSet& d = lines.Lines();
    auto text = [&](int r, const char* f) {
        return picked.Value(r, QLatin1String(f)).toString().trimmed();
    };
    auto num = [&](int r, const char* f) { return picked.Value(r, QLatin1String(f)).toDouble(); };
    int added = 0;
    for (int r = 0; r < picked.RecordCount(); ++r) {
        // Only ticked rows, those with IsSel other than 0, are copied.
        if (picked.Value(r, QStringLiteral("IsSel")).toInt() == 0)
            continue;
        const QString billnum = text(r, "Billnum");
        const int rownum = picked.Value(r, QStringLiteral("Rownum")).toInt();
        const QString goods = text(r, "Goodsnum");
        // A source line enters a bill once, however often it is picked.
        bool there = false;
        // The key is Oldbillnum, OldbillRow and goods code, matched against every line already in
        // the bill.
        for (int t = 0; t < d.RecordCount() && !there; ++t)
            there = d.Value(t, QStringLiteral("Oldbillnum")).toString().trimmed() == billnum &&
                    d.Value(t, QStringLiteral("OldbillRow")).toInt() == rownum &&
                    d.Value(t, QStringLiteral("goodsnum")).toString().trimmed() == goods;
        if (there)
            continue;

        const int row = lines.NewLine();
        // The new line takes the open quantity, not the source line's own quantity: 10 ordered
        // with 4 arrived copies 6.
        const double noQuan = num(r, "NoQuan");
        // A zero factor counts as 1, as in BarInCode.
        const double fzsf = num(r, "Fzsf") != 0 ? num(r, "Fzsf") : 1;
        setIf(d, row, QStringLiteral("goodsnum"), goods);
        setIf(d, row, QStringLiteral("goodsname"), text(r, "Goodsname"));
        setIf(d, row, QStringLiteral("spec"), text(r, "Spec"));
        setIf(d, row, QStringLiteral("GoodsSortname"), text(r, "GoodsSortname"));
        setIf(d, row, QStringLiteral("Hstypenum"),
              picked.Value(r, QStringLiteral("HsTypenum")).toInt());
        setIf(d, row, QStringLiteral("Hstype"), text(r, "HsType"));
        setIf(d, row, QStringLiteral("candi"), text(r, "Candi"));
        setIf(d, row, QStringLiteral("Hw"), text(r, "Hw"));
        setIf(d, row, QStringLiteral("bzq"), picked.Value(r, QStringLiteral("Bzq")).toInt());
        setIf(d, row, QStringLiteral("bxq"), picked.Value(r, QStringLiteral("Bxq")).toInt());
        setIf(d, row, QStringLiteral("Units"), text(r, "Units"));
        setIf(d, row, QStringLiteral("Basicunits"), text(r, "BasicUnits"));
        setIf(d, row, QStringLiteral("Quantity"), noQuan);
        setIf(d, row, QStringLiteral("UnitSum"), num(r, "Unitsum"));
        setIf(d, row, QStringLiteral("Fzsf"), fzsf);
        setIf(d, row, QStringLiteral("bar"), text(r, "Bar"));
        setIf(d, row, QStringLiteral("rem"), text(r, "Rem"));
        setIf(d, row, QStringLiteral("Oldbillnum"), billnum);
        setIf(d, row, QStringLiteral("OldbillRow"), rownum);
        // givenCk sources take the picker's warehouse, and only when one is given; otherwise the
        // line keeps its default. The other sources copy the source line's warehouse, batch and
        // make date.
        if (s->givenCk) {
            if (!cknum.trimmed().isEmpty()) {
                setIf(d, row, QStringLiteral("cknum"), cknum.trimmed());
                setIf(d, row, QStringLiteral("ckname"), ckname.trimmed());
            }
        } else {
            setIf(d, row, QStringLiteral("cknum"), text(r, "Cknum"));
            setIf(d, row, QStringLiteral("ckname"), text(r, "Ckname"));
            setIf(d, row, QStringLiteral("batchnum"), text(r, "Batchnum"));
            setIf(d, row, QStringLiteral("Makedate"), picked.Value(r, QStringLiteral("Makedate")));
        }
        double price = num(r, "Price");
        // For QTRK the source price is not written. The price becomes the stock price of the
        // goods, warehouse and batch times the unit factor, or 0 when the picker has no warehouse.
        if (QLatin1String(s->code) == QLatin1String("QTRK")) {
            // Borrowed goods go back at their stock cost, per line unit.
            price = 0;
            if (!cknum.trimmed().isEmpty())
                price = Engine::GetStockPrice(
                            DmFrm->ADOConnMain, goods, text(r, "Cknum"), text(r, "Batchnum"),
                            picked.Value(r, QStringLiteral("HsTypenum")).toInt() == 1 ? 1 : 0) *
                        fzsf;
        } else {
            setIf(d, row, QStringLiteral("Price"), price);
        }
        // The defaults are full price with no tax. They hold unless one of the two branches below
        // replaces them.
        double rebate = 100, tax = 0;
        if (s->sourceRebateTax) {
            // A line saved without a rebate pays in full.
            rebate = picked.Value(r, QStringLiteral("Rebate")).isNull() ? 100 : num(r, "Rebate");
            tax = num(r, "Tax");
            setIf(d, row, QStringLiteral("Rebate"), rebate);
            setIf(d, row, QStringLiteral("Rebatesum"), num(r, "Rebatesum"));
            setIf(d, row, QStringLiteral("Tax"), tax);
            setIf(d, row, QStringLiteral("Taxsum"), num(r, "Taxsum"));
        } else if (s->zeroRebateFor && callerCode == QLatin1String(s->zeroRebateFor)) {
            setIf(d, row, QStringLiteral("Rebate"), 100.0);
            setIf(d, row, QStringLiteral("Rebatesum"), 0.0);
            setIf(d, row, QStringLiteral("Tax"), 0.0);
            setIf(d, row, QStringLiteral("Taxsum"), 0.0);
        }
        Engine::LineNums n;
        // Rebatesum and Taxsum are read back from the line, so the calculation starts from the
        // values just set or from the line's defaults.
        n.Rebatesum = d.Value(row, QStringLiteral("Rebatesum")).toDouble();
        n.Taxsum = d.Value(row, QStringLiteral("Taxsum")).toDouble();
        // Quantity, price and amounts are worked out again from the open quantity, price, rebate,
        // tax and factor. The results replace what was copied above.
        Engine::CalcLineByQuan(n, s->switches, noQuan, price, rebate, tax, fzsf, s->switches);
        setIf(d, row, QStringLiteral("Quantity"), n.Quantity);
        setIf(d, row, QStringLiteral("Price"), n.Price);
        setIf(d, row, QStringLiteral("UnitSum"), n.Unitsum);
        setIf(d, row, QStringLiteral("BasicQuan"), n.BasicQuan);
        setIf(d, row, QStringLiteral("UnitPrice"), n.UnitPrice);
        setIf(d, row, QStringLiteral("BasicPrice"), n.BasicPrice);
        // Only sources with switches write the recomputed rebate and tax sums back. For the others
        // those figures stay inside n.
        if (s->switches) {
            setIf(d, row, QStringLiteral("Rebatesum"), n.Rebatesum);
            setIf(d, row, QStringLiteral("Taxsum"), n.Taxsum);
        }
        if (s->cost) {
            // The cost goes back with the quantity returned, not with the
            // whole delivered line.
            const double cbPrice = num(r, "CbPrice");
            setIf(d, row, QStringLiteral("CbPrice"), cbPrice);
            // CBsum is BasicQuan times CbPrice rounded to six decimals. For example, 6 base units
            // at 2.5 give 15.
            setIf(d, row, QStringLiteral("CBsum"), std::round(n.BasicQuan * cbPrice * 1e6) / 1e6);
        }
        // The bill's totals follow the new line.
        lines.RecalcLine(row);
        ++added;
    }
    return added;
}
