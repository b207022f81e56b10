// Views over the ledgers and the bill headers, and the SQL functions that
// PostgreSQL account sets carry (SQLite connections register theirs when
// they open).
#include "SchemaParts.h"

#include <QRegularExpression>

namespace Schema {

namespace {

// One bill type as the all-bills view lists it.
struct BillBranch
{
    const char* code;
    const char* name;
    const char* table;
    const char* where;   // extra condition, or nullptr
    char partner;        // 'G' supplier, 'K' customer, 'B' both, 'N' none
    const char* mxText;  // sub-type text column, or nullptr
    const char* mxNum;   // sub-type number column
    const char* account; // account column, or nullptr
    const char* total;   // total column
};

const BillBranch kBranches[] = {
    {.code = "CGDD",
     .name = "采购订单",
     .table = "B_GoodsInDD",
     .partner = 'G',
     .account = "Banknum",
     .total = "TotSum"},
    {.code = "CGRK",
     .name = "采购单",
     .table = "B_GoodsIn",
     .partner = 'G',
     .mxText = "InBilltype",
     .mxNum = "InBilltypenum",
     .account = "Banknum",
     .total = "TotSum"},
    {.code = "CGTH",
     .name = "采购退货单",
     .table = "B_GoodsInBack",
     .partner = 'G',
     .account = "Banknum",
     .total = "TotSum"},
    {.code = "STRK",
     .name = "受托入库单",
     .table = "B_GoodsInST",
     .partner = 'G',
     .mxText = "STbilltype",
     .mxNum = "STBilltypenum",
     .total = "TotSum"},
    {.code = "XSDD",
     .name = "销售订单",
     .table = "B_GoodsOutDD",
     .partner = 'K',
     .account = "Banknum",
     .total = "TotSum"},
    {.code = "XSCK",
     .name = "销售单",
     .table = "B_GoodsOut",
     .partner = 'K',
     .mxText = "OutBilltype",
     .mxNum = "OutBilltypenum",
     .account = "Banknum",
     .total = "TotSum"},
    {.code = "XSTH",
     .name = "销售退货单",
     .table = "B_GoodsOutBack",
     .partner = 'K',
     .account = "Banknum",
     .total = "TotSum"},
    {.code = "WTDX",
     .name = "委托代销单",
     .table = "B_GoodsOutWT",
     .partner = 'K',
     .mxText = "WTbilltype",
     .mxNum = "WTBilltypenum",
     .total = "TotSum"},
    {.code = "QTRK",
     .name = "其他入库单",
     .table = "B_CkOthIn",
     .partner = 'B',
     .mxText = "Othbilltype",
     .mxNum = "Othbilltypenum",
     .total = "TotSum"},
    {.code = "QTCK",
     .name = "其他出库单",
     .table = "B_CkOthOut",
     .partner = 'B',
     .mxText = "Othbilltype",
     .mxNum = "Othbilltypenum",
     .total = "TotSum"},
    {.code = "CKPD",
     .name = "库存盘点单",
     .table = "B_CkPD",
     .partner = 'N',
     .total = "MoreTotSum"},
    {.code = "CKDB",
     .name = "仓库调拨单",
     .table = "B_CKDB",
     .partner = 'N',
     .mxText = "Othbilltype",
     .mxNum = "Othbilltypenum",
     .total = "TotSum"},
    {.code = "SPTJ",
     .name = "商品调价单",
     .table = "B_CKTJ",
     .partner = 'N',
     .total = "MoreTotsum"},
    {.code = "SCLL",
     .name = "生产领料单",
     .table = "B_CkMakeIO",
     .where = "h.Billtype = 'OUT'",
     .partner = 'N',
     .mxText = "Othbilltype",
     .mxNum = "Othbilltypenum",
     .total = "TotSum"},
    {.code = "CPRK",
     .name = "产品入库单",
     .table = "B_CkMakeIO",
     .where = "h.Billtype = 'IN'",
     .partner = 'N',
     .total = "TotSum"},
    {.code = "ZZCX",
     .name = "组装拆卸单",
     .table = "B_CkZZCX",
     .partner = 'N',
     .mxText = "Othbilltype",
     .mxNum = "Othbilltypenum",
     .total = "InTotSum"},
    {.code = "CGFK",
     .name = "付款单",
     .table = "B_Pay",
     .partner = 'G',
     .mxText = "PayType",
     .mxNum = "PayTypenum",
     .account = "Banknum",
     .total = "PaySum"},
    {.code = "XSSK",
     .name = "收款单",
     .table = "B_Get",
     .partner = 'K',
     .mxText = "GetType",
     .mxNum = "GetTypenum",
     .account = "Banknum",
     .total = "GetSum"},
    {.code = "QTFK",
     .name = "其他付款单",
     .table = "B_ZjOthPay",
     .partner = 'G',
     .mxText = "Othbilltype",
     .mxNum = "Othbilltypenum",
     .account = "Banknum",
     .total = "PaySum"},
    {.code = "QTSK",
     .name = "其他收款单",
     .table = "B_ZjOthGet",
     .partner = 'K',
     .mxText = "Othbilltype",
     .mxNum = "Othbilltypenum",
     .account = "Banknum",
     .total = "GetSum"},
    {.code = "ZJDB",
     .name = "资金调拨单",
     .table = "B_ZjDB",
     .partner = 'N',
     .account = "Banknum",
     .total = "DBSum"},
    {.code = "FARE",
     .name = "费用单",
     .table = "B_ZjFare",
     .partner = 'N',
     .account = "Banknum",
     .total = "TotSum"},
    {.code = "ZJHX",
     .name = "核销单",
     .table = "B_ZjHx",
     .partner = 'B',
     .mxText = "Othbilltype",
     .mxNum = "Othbilltypenum",
     .total = "HxSum"},
    {.code = "YFTZ",
     .name = "应付款调整",
     .table = "B_ZjYFKEdit",
     .partner = 'G',
     .mxText = "Othbilltype",
     .mxNum = "Othbilltypenum",
     .total = "TzSum"},
    {.code = "YSTZ",
     .name = "应收款调整",
     .table = "B_ZjYSKEdit",
     .partner = 'K',
     .mxText = "Othbilltype",
     .mxNum = "Othbilltypenum",
     .total = "TzSum"},
    {.code = "ZJTZ",
     .name = "账户余额调整",
     .table = "B_ZjBankEdit",
     .partner = 'N',
     .mxText = "Othbilltype",
     .mxNum = "Othbilltypenum",
     .account = "Banknum",
     .total = "TzSum"},
};

// A text as an SQL literal, quotes doubled. Only for view definitions,
// which cannot take bound values; statements bind theirs.
QString textLiteral(const QString& v)
{
    QString q = v;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// "{code}" stands for the type of code columns, so that an empty code of
// one branch and a partner code of another unite as the same type, and
// "{nocase}" after such a cast for the comparison codes take (see
// withCodeType).
// With `core`, the names joined from masters are left out (their columns
// named in `namesLeftOut`), and so are the joins.
QString billBranch(const BillBranch& b, bool core = false, QStringList* namesLeftOut = nullptr)
{
    const QString e = QStringLiteral("CAST('' AS {code}){nocase}");
    const bool kh = b.partner == 'K' || b.partner == 'B';
    const bool gys = b.partner == 'G' || b.partner == 'B';
    QStringList cols;
    // The view's definition cannot take bound values: the type's name and
    // code (from the fixed table above) are written in as quoted literals.
    cols << QStringLiteral("h.Billdate AS Billdate") << QStringLiteral("h.Billnum AS Billnum")
         << QStringLiteral("CAST(%1 AS TEXT) AS billtype")
                .arg(textLiteral(QString::fromUtf8(b.name)))
         << QStringLiteral("CAST(%1 AS {code}){nocase} AS billtypenum")
                .arg(textLiteral(QLatin1String(b.code)));
    if (b.mxText) {
        cols << QStringLiteral("CAST(h.%1 AS TEXT) AS Mxbilltype").arg(QLatin1String(b.mxText))
             << QStringLiteral("CAST(h.%1 AS TEXT) AS Mxbilltypenum").arg(QLatin1String(b.mxNum));
    } else {
        cols << QStringLiteral("CAST('' AS TEXT) AS Mxbilltype")
             << QStringLiteral("CAST('' AS TEXT) AS Mxbilltypenum");
    }
    if (kh) {
        cols << QStringLiteral("CAST(kh.khname AS TEXT) AS Khname")
             << QStringLiteral("h.Khnum AS Khnum")
             << QStringLiteral("CAST(kh.khsortname AS TEXT) AS Khsortname")
             << QStringLiteral("kh.khsortnum AS Khsortnum");
    } else {
        cols << QStringLiteral("CAST('' AS TEXT) AS Khname") << e + QStringLiteral(" AS Khnum")
             << QStringLiteral("CAST('' AS TEXT) AS Khsortname")
             << e + QStringLiteral(" AS Khsortnum");
    }
    if (gys) {
        cols << QStringLiteral("CAST(gy.gysname AS TEXT) AS gysname")
             << QStringLiteral("h.Gysnum AS gysnum")
             << QStringLiteral("CAST(gy.Gyssortname AS TEXT) AS gyssortname")
             << QStringLiteral("gy.GysSortnum AS gyssortnum");
    } else {
        cols << QStringLiteral("CAST('' AS TEXT) AS gysname") << e + QStringLiteral(" AS gysnum")
             << QStringLiteral("CAST('' AS TEXT) AS gyssortname")
             << e + QStringLiteral(" AS gyssortnum");
    }
    if (b.account) {
        cols << QStringLiteral("h.%1 AS banknum").arg(QLatin1String(b.account))
             << QStringLiteral("CAST(bk.Bankname AS TEXT) AS bankname");
    } else {
        cols << e + QStringLiteral(" AS banknum") << QStringLiteral("CAST('' AS TEXT) AS bankname");
    }
    cols << QStringLiteral("h.%1 AS Totsum").arg(QLatin1String(b.total))
         << QStringLiteral("h.Ygnum AS ygnum")
         << QStringLiteral("CAST(yg.ygname AS TEXT) AS ygname")
         << QStringLiteral("h.Bmnum AS bmnum")
         << QStringLiteral("CAST(bm.bmname AS TEXT) AS bmname") << QStringLiteral("h.Czy AS czy")
         << QStringLiteral("h.Entmen AS entmen") << QStringLiteral("h.Zy AS zy")
         << QStringLiteral("h.Pjnum AS pjnum") << QStringLiteral("h.IsSh AS issh")
         << QStringLiteral("CASE WHEN h.IsSh = 1 THEN '已审核' ELSE '未审核' END AS IsshSet")
         << QStringLiteral("h.Indate AS Indate")
         << QStringLiteral("CASE WHEN h.IsSetAcc = 1 THEN '已结账' ELSE '' END AS IsSetAcc");
    QString from = QStringLiteral(" FROM %1 h").arg(QLatin1String(b.table));
    if (core) {
        static const QSet<QString> names = {
            QStringLiteral("khname"),   QStringLiteral("khsortname"),  QStringLiteral("khsortnum"),
            QStringLiteral("gysname"),  QStringLiteral("gyssortname"), QStringLiteral("gyssortnum"),
            QStringLiteral("bankname"), QStringLiteral("ygname"),      QStringLiteral("bmname")};
        QStringList kept;
        for (const QString& c : cols) {
            const QString as = c.section(QStringLiteral(" AS "), -1).trimmed();
            if (!names.contains(as.toLower()))
                kept << c;
            else if (namesLeftOut && !namesLeftOut->contains(as))
                *namesLeftOut << as;
        }
        if (b.where)
            from += QStringLiteral(" WHERE ") + QLatin1String(b.where);
        return QStringLiteral("SELECT ") + kept.join(QStringLiteral(", ")) + from;
    }
    if (kh)
        from += QStringLiteral(" LEFT JOIN Z_Kh kh ON kh.khnum = h.Khnum");
    if (gys)
        from += QStringLiteral(" LEFT JOIN Z_Gys gy ON gy.gysnum = h.Gysnum");
    if (b.account)
        from += QStringLiteral(" LEFT JOIN Z_Bank bk ON bk.Banknum = h.%1")
                    .arg(QLatin1String(b.account));
    from += QStringLiteral(" LEFT JOIN Z_Yg yg ON yg.ygnum = h.Ygnum"
                           " LEFT JOIN Z_Bm bm ON bm.bmnum = h.Bmnum");
    if (b.where)
        from += QStringLiteral(" WHERE ") + QLatin1String(b.where);
    return QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + from;
}

// A view's text with the code type written in. Codes compare without
// regard to case: PostgreSQL's case-blind type does so wherever it goes.
// SQLite has no such type; a column of a compound select compares as the
// column of its first branch does, and a cast compares as its operand, so
// the first branch's empty code (a cast of '') would make the view's
// column compare case by case: each cast says how it compares.
QString withCodeType(QString sql, Backend backend)
{
    const bool pg = backend == Backend::PostgreSQL;
    sql.replace(QStringLiteral("{code}"), pg ? QStringLiteral("CITEXT") : QStringLiteral("TEXT"));
    sql.replace(QStringLiteral("{nocase}"), pg ? QString() : QStringLiteral(" COLLATE NOCASE"));
    return sql;
}

QString allBills(bool core = false, QStringList* namesLeftOut = nullptr)
{
    QStringList parts;
    for (const BillBranch& b : kBranches)
        parts << billBranch(b, core, namesLeftOut);
    // Every branch carries its own type code, so no row can repeat another:
    // UNION ALL spares the database the comparison of every row.
    return parts.join(QStringLiteral(" UNION ALL "));
}

const char* kGoodsAll =
    "SELECT v.*, g.Goodsname, g.GoodsSortnum, g.Goodssortname AS GoodsSortname, g.spec AS Spec,"
    " g.fzunits AS FzUnits, g.Hstypenum AS HsTypenum, g.Hstype AS HsType, g.Pinpai AS PinPai,"
    " g.candi AS Candi, g.hw AS Hw, g.xsStopDay AS xsStopday, g.IsAutoPihao, g.IsBzqRun,"
    " g.IsLocknumRun, g.Bzq, g.Bxq, c.ckname AS Ckname, c.Cktypenum, s.gysname AS Gysname,"
    " s.GysSortnum, s.Gyssortname AS GysSortname, k.khname AS Khname, k.khsortnum,"
    " k.khsortname AS Khsortname, y.ygname AS Ygname, b.bmname AS Bmname, m.Membertypenum,"
    " m.Hyname AS HyName, m.Linkkhnum AS LinkKHNum, m.Linkkhname AS LinkKhname"
    " FROM V_GoodsAllList v"
    " LEFT JOIN Z_Goods g ON g.Goodsnum = v.goodsnum"
    " LEFT JOIN Z_Ck c ON c.cknum = v.cknum"
    " LEFT JOIN Z_Gys s ON s.gysnum = v.Gysnum"
    " LEFT JOIN Z_Kh k ON k.khnum = v.Khnum"
    " LEFT JOIN Z_Yg y ON y.ygnum = v.ygnum"
    " LEFT JOIN Z_Bm b ON b.bmnum = v.bmnum"
    " LEFT JOIN Z_Member m ON m.Cardnum = v.Cardnum";

const char* kBankAll =
    "SELECT v.*, s.gysname AS Gysname, s.GysSortnum, s.Gyssortname AS GysSortname,"
    " k.khname AS Khname, k.khsortnum, k.khsortname AS Khsortname, a.Bankname,"
    " y.ygname AS Ygname, b.bmname AS Bmname, m.Hyname AS HyName, m.Membertypenum,"
    " m.Linkkhnum AS LinkKHNum, m.Linkkhname AS LinkKhname"
    " FROM V_BankAllList v"
    " LEFT JOIN Z_Gys s ON s.gysnum = v.Gysnum"
    " LEFT JOIN Z_Kh k ON k.khnum = v.Khnum"
    " LEFT JOIN Z_Bank a ON a.Banknum = v.banknum"
    " LEFT JOIN Z_Yg y ON y.ygnum = v.ygnum"
    " LEFT JOIN Z_Bm b ON b.bmnum = v.bmnum"
    " LEFT JOIN Z_Member m ON m.Cardnum = v.Cardnum";

// The unit ladder functions. They must give the same text as the SQLite
// functions of the engine: whole counts of the auxiliary units with a
// factor above 1, largest first, then the rest in the base unit (at most
// four decimals, trailing zeros dropped); "0" and the base unit when
// nothing is left; a leading "-" for a negative quantity.
const char* kFzQuanPg =
    "CREATE OR REPLACE FUNCTION Fn_GetFzQuan(goods CITEXT, quan NUMERIC) RETURNS TEXT AS $$\n"
    "DECLARE r RECORD; rest NUMERIC; k NUMERIC; res TEXT := ''; base TEXT;\n"
    "BEGIN\n"
    "  IF quan IS NULL THEN RETURN ''; END IF;\n"
    "  SELECT Units INTO base FROM Z_GoodsUnits WHERE Goodsnum = goods AND Unitstypenum = 0"
    " LIMIT 1;\n"
    "  IF base IS NULL THEN SELECT Units INTO base FROM Z_Goods WHERE Goodsnum = goods; END IF;\n"
    "  rest := round(abs(quan), 4);\n"
    "  FOR r IN SELECT Units, Fzsf FROM Z_GoodsUnits WHERE Goodsnum = goods AND Unitstypenum > 0"
    " AND Fzsf > 1 ORDER BY Fzsf DESC, Unitstypenum LOOP\n"
    "    k := floor(rest / r.Fzsf);\n"
    "    IF k > 0 THEN res := res || k::text || COALESCE(r.Units, ''); rest := rest - k * r.Fzsf;"
    " END IF;\n"
    "  END LOOP;\n"
    "  IF rest > 0 OR res = '' THEN res := res || trim_scale(rest)::text || COALESCE(base, '');"
    " END IF;\n"
    "  IF quan < 0 AND round(abs(quan), 4) > 0 THEN res := '-' || res; END IF;\n"
    "  RETURN res;\n"
    "END $$ LANGUAGE plpgsql STABLE";

const char* kFzUnitsPg =
    "CREATE OR REPLACE FUNCTION Fn_GetFzUnits(goods CITEXT) RETURNS TEXT AS $$\n"
    "DECLARE base TEXT; res TEXT;\n"
    "BEGIN\n"
    "  SELECT Units INTO base FROM Z_GoodsUnits WHERE Goodsnum = goods AND Unitstypenum = 0"
    " LIMIT 1;\n"
    "  IF base IS NULL THEN SELECT Units INTO base FROM Z_Goods WHERE Goodsnum = goods; END IF;\n"
    "  SELECT string_agg('1' || COALESCE(Units, '') || '=' || trim_scale(round(Fzsf, 6))::text"
    " || COALESCE(base, ''), ',' ORDER BY Unitstypenum) INTO res FROM Z_GoodsUnits"
    " WHERE Goodsnum = goods AND Unitstypenum > 0;\n"
    "  RETURN COALESCE(res, '');\n"
    "END $$ LANGUAGE plpgsql STABLE";

} // namespace

QString AllBillsCore(Backend backend, QStringList* namesLeftOut)
{
    return withCodeType(allBills(true, namesLeftOut), backend);
}

QString AllBillsNamed(const QString& inner, Backend backend)
{
    QStringList kh, gys, bank;
    // The type codes are the program's own, written in as the core writes
    // each branch's code.
    for (const BillBranch& b : kBranches) {
        const QString c = textLiteral(QLatin1String(b.code));
        if (b.partner == 'K' || b.partner == 'B')
            kh << c;
        if (b.partner == 'G' || b.partner == 'B')
            gys << c;
        if (b.account)
            bank << c;
    }
    // A type without the partner or the account shows an empty name, as the
    // view's branch of that type does; a type with it shows the master's
    // name, or nothing when the master has no such code.
    const auto ofTypes = [](const QStringList& types, const QString& name, const QString& none) {
        return QStringLiteral("CASE WHEN t.billtypenum IN (%1) THEN %2 ELSE %3 END")
            .arg(types.join(QLatin1Char(',')), name, none);
    };
    const QString noText = QStringLiteral("CAST('' AS TEXT)");
    const QString noCode = QStringLiteral("CAST('' AS {code}){nocase}");
    const std::pair<const char*, QString> names[] = {
        {"khname", ofTypes(kh, QStringLiteral("CAST(kh.khname AS TEXT)"), noText)},
        {"khsortname", ofTypes(kh, QStringLiteral("CAST(kh.khsortname AS TEXT)"), noText)},
        {"khsortnum", ofTypes(kh, QStringLiteral("kh.khsortnum"), noCode)},
        {"gysname", ofTypes(gys, QStringLiteral("CAST(gy.gysname AS TEXT)"), noText)},
        {"gyssortname", ofTypes(gys, QStringLiteral("CAST(gy.Gyssortname AS TEXT)"), noText)},
        {"gyssortnum", ofTypes(gys, QStringLiteral("gy.GysSortnum"), noCode)},
        {"bankname", ofTypes(bank, QStringLiteral("CAST(bk.Bankname AS TEXT)"), noText)},
        {"ygname", QStringLiteral("CAST(yg.ygname AS TEXT)")},
        {"bmname", QStringLiteral("CAST(bm.bmname AS TEXT)")}};
    // The columns in the view's order, each name where the view has it.
    QStringList cols;
    const QString first = billBranch(kBranches[0]);
    static const QRegularExpression as(QStringLiteral(" AS (\\w+)(?:, | FROM )"));
    for (const QRegularExpressionMatch& m : as.globalMatch(first)) {
        const QString col = m.captured(1);
        QString expr = QStringLiteral("t.") + col;
        for (const auto& [name, named] : names)
            if (col.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
                expr = named;
        cols << QStringLiteral("%1 AS %2").arg(expr, col);
    }
    return withCodeType(QStringLiteral("SELECT %1 FROM (%2) t"
                                       " LEFT JOIN Z_Kh kh ON kh.khnum = t.Khnum"
                                       " LEFT JOIN Z_Gys gy ON gy.gysnum = t.gysnum"
                                       " LEFT JOIN Z_Bank bk ON bk.Banknum = t.banknum"
                                       " LEFT JOIN Z_Yg yg ON yg.ygnum = t.ygnum"
                                       " LEFT JOIN Z_Bm bm ON bm.bmnum = t.bmnum")
                            .arg(cols.join(QStringLiteral(", ")), inner),
                        backend);
}

const std::vector<View>& Views(Db which)
{
    static const std::vector<View> acct = [] {
        std::vector<View> v = {
            {QStringLiteral("Q_GoodsAllList"), QString::fromUtf8(kGoodsAll)},
            {QStringLiteral("Q_BankAllList"), QString::fromUtf8(kBankAll)},
            {QStringLiteral("Q_BillAllList"), allBills()},
        };
        AddReportViews(v);
        AddMemberViews(v);
        return v;
    }();
    static const std::vector<View> none;
    return which == Db::AccountSet ? acct : none;
}

const std::vector<Routine>& Routines()
{
    static const std::vector<Routine> r = {
        {QStringLiteral("C_UpDateStock"), QStringLiteral("C")},
        {QStringLiteral("C_UpDateBal"), QStringLiteral("C")},
        {QStringLiteral("Fn_GetFzQuan"), QStringLiteral("H")},
        {QStringLiteral("Fn_GetFzUnits"), QStringLiteral("H")},
    };
    return r;
}

QStringList Epilogue(Db which, Backend b)
{
    QStringList out;
    const bool pg = b == Backend::PostgreSQL;
    for (const View& v : Views(which))
        out << QStringLiteral("CREATE VIEW %1 AS %2").arg(v.name, withCodeType(v.select, b));
    if (pg && which == Db::AccountSet)
        out << QString::fromLatin1(kFzQuanPg) << QString::fromLatin1(kFzUnitsPg);
    return out;
}

} // namespace Schema
