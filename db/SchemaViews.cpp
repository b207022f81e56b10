// Views over the ledgers and the bill headers, and the SQL functions that
// PostgreSQL account sets carry (SQLite connections register theirs when
// they open).
#include "SchemaParts.h"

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
    {"CGDD", "采购订单", "B_GoodsInDD", nullptr, 'G', nullptr, nullptr, "Banknum", "TotSum"},
    {"CGRK", "采购单", "B_GoodsIn", nullptr, 'G', "InBilltype", "InBilltypenum", "Banknum",
     "TotSum"},
    {"CGTH", "采购退货单", "B_GoodsInBack", nullptr, 'G', nullptr, nullptr, "Banknum", "TotSum"},
    {"STRK", "受托入库单", "B_GoodsInST", nullptr, 'G', "STbilltype", "STBilltypenum", nullptr,
     "TotSum"},
    {"XSDD", "销售订单", "B_GoodsOutDD", nullptr, 'K', nullptr, nullptr, "Banknum", "TotSum"},
    {"XSCK", "销售单", "B_GoodsOut", nullptr, 'K', "OutBilltype", "OutBilltypenum", "Banknum",
     "TotSum"},
    {"XSTH", "销售退货单", "B_GoodsOutBack", nullptr, 'K', nullptr, nullptr, "Banknum", "TotSum"},
    {"WTDX", "委托代销单", "B_GoodsOutWT", nullptr, 'K', "WTbilltype", "WTBilltypenum", nullptr,
     "TotSum"},
    {"QTRK", "其他入库单", "B_CkOthIn", nullptr, 'B', "Othbilltype", "Othbilltypenum", nullptr,
     "TotSum"},
    {"QTCK", "其他出库单", "B_CkOthOut", nullptr, 'B', "Othbilltype", "Othbilltypenum", nullptr,
     "TotSum"},
    {"CKPD", "库存盘点单", "B_CkPD", nullptr, 'N', nullptr, nullptr, nullptr, "MoreTotSum"},
    {"CKDB", "仓库调拨单", "B_CKDB", nullptr, 'N', "Othbilltype", "Othbilltypenum", nullptr,
     "TotSum"},
    {"SPTJ", "商品调价单", "B_CKTJ", nullptr, 'N', nullptr, nullptr, nullptr, "MoreTotsum"},
    {"SCLL", "生产领料单", "B_CkMakeIO", "h.Billtype = 'OUT'", 'N', "Othbilltype", "Othbilltypenum",
     nullptr, "TotSum"},
    {"CPRK", "产品入库单", "B_CkMakeIO", "h.Billtype = 'IN'", 'N', nullptr, nullptr, nullptr,
     "TotSum"},
    {"ZZCX", "组装拆卸单", "B_CkZZCX", nullptr, 'N', "Othbilltype", "Othbilltypenum", nullptr,
     "InTotSum"},
    {"CGFK", "付款单", "B_Pay", nullptr, 'G', "PayType", "PayTypenum", "Banknum", "PaySum"},
    {"XSSK", "收款单", "B_Get", nullptr, 'K', "GetType", "GetTypenum", "Banknum", "GetSum"},
    {"QTFK", "其他付款单", "B_ZjOthPay", nullptr, 'G', "Othbilltype", "Othbilltypenum", "Banknum",
     "PaySum"},
    {"QTSK", "其他收款单", "B_ZjOthGet", nullptr, 'K', "Othbilltype", "Othbilltypenum", "Banknum",
     "GetSum"},
    {"ZJDB", "资金调拨单", "B_ZjDB", nullptr, 'N', nullptr, nullptr, "Banknum", "DBSum"},
    {"FARE", "费用单", "B_ZjFare", nullptr, 'N', nullptr, nullptr, "Banknum", "TotSum"},
    {"ZJHX", "核销单", "B_ZjHx", nullptr, 'B', "Othbilltype", "Othbilltypenum", nullptr, "HxSum"},
    {"YFTZ", "应付款调整", "B_ZjYFKEdit", nullptr, 'G', "Othbilltype", "Othbilltypenum", nullptr,
     "TzSum"},
    {"YSTZ", "应收款调整", "B_ZjYSKEdit", nullptr, 'K', "Othbilltype", "Othbilltypenum", nullptr,
     "TzSum"},
    {"ZJTZ", "账户余额调整", "B_ZjBankEdit", nullptr, 'N', "Othbilltype", "Othbilltypenum",
     "Banknum", "TzSum"},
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
// one branch and a partner code of another unite as the same type.
QString billBranch(const BillBranch& b)
{
    const QString e = QStringLiteral("CAST('' AS {code})");
    const bool kh = b.partner == 'K' || b.partner == 'B';
    const bool gys = b.partner == 'G' || b.partner == 'B';
    QStringList cols;
    // The view's definition cannot take bound values: the type's name and
    // code (from the fixed table above) are written in as quoted literals.
    cols << QStringLiteral("h.Billdate AS Billdate") << QStringLiteral("h.Billnum AS Billnum")
         << QStringLiteral("CAST(%1 AS TEXT) AS billtype")
                .arg(textLiteral(QString::fromUtf8(b.name)))
         << QStringLiteral("CAST(%1 AS {code}) AS billtypenum")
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

QString allBills()
{
    QStringList parts;
    for (const BillBranch& b : kBranches)
        parts << billBranch(b);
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
    for (const View& v : Views(which)) {
        QString select = v.select;
        select.replace(QStringLiteral("{code}"),
                       pg ? QStringLiteral("CITEXT") : QStringLiteral("TEXT"));
        out << QStringLiteral("CREATE VIEW %1 AS %2").arg(v.name, select);
    }
    if (pg && which == Db::AccountSet)
        out << QString::fromLatin1(kFzQuanPg) << QString::fromLatin1(kFzUnitsPg);
    return out;
}

} // namespace Schema
