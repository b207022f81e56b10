#include "Posting.h"

#include "EngineSql.h"
#include "KeptReads.h"
#include "MonthClose.h"
#include "SysPub.h"

namespace Engine::Posting {

using namespace Sql;

namespace {

const QStringList kGoodsColumns =
    QStringLiteral(
        "Billdate, Billnum, Billtype, billtypenum, Othbilltype, Othbilltypenum, Gysnum, Khnum, "
        "cknum, "
        "goodsnum, bar, Quantity, Price, Unitsum, fzsf, units, basicunits, batchnum, Makedate, "
        "inquan, inprice, insum, incbPrice, incbsum, Outquan, OutPrice, Outsum, OutcbPrice, "
        "Outcbsum, oldbillnum, oldRownum, zjbillnum, ygnum, bmnum, pjnum, czy, entmen, Rownum, "
        "rem, "
        "zy, indate, shdate, Colum1, Colum2, Colum3, Colum4")
        .split(QStringLiteral(", "));
const QString kGoodsInsert =
    QStringLiteral("INSERT INTO V_GoodsAllList (") + kGoodsColumns.join(QStringLiteral(", ")) +
    QStringLiteral(") VALUES (?") + QStringLiteral(",?").repeated(kGoodsColumns.size() - 1) +
    QLatin1Char(')');

struct Side
{
    double q = 0, p = 0, s = 0, cp = 0, cs = 0;
};

QVariant textOrNull(const QSqlRecord& r, const char* col)
{
    const QVariant v = V(r, col);
    return v.isNull() ? QVariant() : QVariant(v.toString().trimmed());
}

} // namespace

void PostGoodsLine(const QSqlDatabase& db, const BillType& t, const QSqlRecord& h,
                   const QSqlRecord& l, int side, InsertBatch* batch)
{
    const QString code = QLatin1String(t.code);
    const Side zero;
    Side in, out;
    QVariant othType, othNum, gys, kh, ck = S(l, "Cknum"), oldNum, oldRow, zj, col3, col4;
    const double bq = D(l, "BasicQuan"), bp = D(l, "BasicPrice"), us = D(l, "Unitsum");
    const double cbp = D(l, "CbPrice"), cbs = D(l, "CbSum");
    auto source = [&] {
        oldNum = S(l, "OldbillNum");
        oldRow = V(l, "OldbillRow");
    };
    const bool trade = t.family == Family::Trade;
    if (trade) {
        col3 = textOrNull(l, "Custum3");
        col4 = textOrNull(l, "Custum4");
    }
    if (code == QLatin1String("CGRK")) {
        othType = S(h, "InBilltype");
        othNum = V(h, "InBilltypenum");
        gys = S(h, "GysNum");
        in = {bq, bp, us, bp, us};
        source();
        zj = S(h, "BillPayNum");
    } else if (code == QLatin1String("CGTH")) {
        gys = S(h, "GysNum");
        in = {-bq, bp, -us, bp, -us};
        source();
        zj = S(h, "BillPayNum");
    } else if (code == QLatin1String("STRK")) {
        othType = S(h, "STbilltype");
        othNum = V(h, "STBilltypenum");
        gys = S(h, "GysNum");
        // A consignment return stays on the in side, negative: the cost walk
        // counts every STRK row as incoming.
        if (side == 0) {
            in = {bq, bp, us, bp, us};
        } else {
            in = {-bq, bp, -us, bp, -us};
            source();
        }
    } else if (code == QLatin1String("XSCK")) {
        othType = S(h, "OutBilltype");
        othNum = V(h, "OutBilltypenum");
        kh = S(h, "KhNum");
        out = {bq, bp, us, cbp, cbs};
        source();
        zj = S(h, "BillGetNum");
    } else if (code == QLatin1String("XSTH")) {
        kh = S(h, "KhNum");
        out = {-bq, bp, -us, cbp, -cbs};
        source();
        zj = S(h, "BillGetNum");
    } else if (code == QLatin1String("WTDX")) {
        othType = S(h, "WTbilltype");
        othNum = V(h, "WTBilltypenum");
        kh = S(h, "KhNum");
        if (side == 1) {
            out = {-bq, bp, -us, cbp, -cbs};
            source();
        } else {
            out = {bq, bp, us, cbp, cbs};
        }
    } else if (code == QLatin1String("QTRK") || code == QLatin1String("QTCK")) {
        othType = S(h, "Othbilltype");
        othNum = V(h, "Othbilltypenum");
        gys = S(h, "Gysnum");
        kh = S(h, "Khnum");
        (code == QLatin1String("QTRK") ? in : out) = {bq, bp, us, bp, us};
        source();
    } else if (code == QLatin1String("CKPD")) {
        const double mq = D(l, "MoreBasicQuan"), mp = D(l, "PdBasicPrice"),
                     ms = D(l, "MoreUnitsum");
        othType = side == 1 ? QStringLiteral("盘盈入库") : QStringLiteral("盘亏出库");
        if (side == 1)
            in = {mq, mp, ms, mp, ms};
        else
            out = {-mq, mp, -ms, mp, -ms};
        col3 = QString::number(I(l, "Pdtype"));
    } else if (code == QLatin1String("SPTJ")) {
        ck = S(h, "Cknum");
        in = {0, 0, 0, 0, D(l, "MoreSum")};
    } else if (code == QLatin1String("ZZCX")) {
        othNum = V(h, "Othbilltypenum");
        const bool main = I(l, "Tabtype") == 1;
        const QString text = S(h, "Othbilltype");
        const bool inSide = side == 0 ? main : !main;
        othType =
            text + (side == 0 ? (main ? QStringLiteral("-组装入库") : QStringLiteral("-明细出库"))
                              : (main ? QStringLiteral("-拆卸出库") : QStringLiteral("-明细入库")));
        (inSide ? in : out) = {bq, bp, us, bp, us};
        col3 = QString::number(I(l, "Tabtype"));
    } else if (code == QLatin1String("SCLL")) {
        othType = S(h, "Othbilltype");
        othNum = V(h, "Othbilltypenum");
        if (side == 1) {
            out = {-bq, bp, -us, cbp, -cbs};
            source();
        } else {
            out = {bq, bp, us, cbp, cbs};
        }
    } else if (code == QLatin1String("CPRK")) {
        in = {bq, bp, us, bp, us};
    } else if (code != QLatin1String("CKDB")) {
        return;
    }
    auto row = [&](const QVariant& ckOf, const Side& i, const Side& o, const QVariant& type,
                   const QVariant& c3) {
        const Binds values{DateOf(V(h, "Billdate")),
                           S(h, "Billnum"),
                           QString::fromUtf8(t.ledgerName),
                           code,
                           type,
                           othNum,
                           gys,
                           kh,
                           ckOf,
                           S(l, "Goodsnum"),
                           S(l, "Bar"),
                           D(l, "Quantity"),
                           D(l, "UnitPrice"),
                           us,
                           D(l, "Fzsf"),
                           S(l, "Units"),
                           S(l, "BasicUnits"),
                           V(l, "Batchnum").toString(),
                           DateOf(V(l, "Makedate")),
                           i.q,
                           i.p,
                           i.s,
                           i.cp,
                           i.cs,
                           o.q,
                           o.p,
                           o.s,
                           o.cp,
                           o.cs,
                           oldNum,
                           oldRow,
                           zj,
                           S(h, "Ygnum"),
                           S(h, "Bmnum"),
                           S(h, "Pjnum"),
                           S(h, "Czy"),
                           S(h, "Entmen"),
                           V(l, "Rownum"),
                           V(l, "Rem").toString(),
                           V(h, "Zy").toString(),
                           V(h, "Indate"),
                           V(h, "ShDate"),
                           V(l, "Custum1").toString(),
                           V(l, "Custum2").toString(),
                           c3,
                           col4};
        if (batch)
            batch->Add(kGoodsColumns, values);
        else
            MustExec(db, kGoodsInsert, values);
    };
    if (code == QLatin1String("CKDB")) {
        othNum = V(h, "Othbilltypenum");
        const QString text = S(h, "Othbilltype");
        const double ip = D(l, "InBasicPrice"), is = D(l, "InUnitsum");
        row(S(h, "Cknum"), zero, {bq, bp, us, bp, us}, text + QStringLiteral("-出库"),
            QStringLiteral("out"));
        row(S(h, "Incknum"), {bq, ip, is, ip, is}, zero, text + QStringLiteral("-入库"),
            QStringLiteral("in"));
        return;
    }
    row(ck, in, out, othType, col3);
}

void UnpostGoodsBill(const QSqlDatabase& db, const QString& code, const QString& billnum)
{
    MustExec(db, QStringLiteral("DELETE FROM V_GoodsAllList WHERE billtypenum = ? AND Billnum = ?"),
             {code, billnum});
}

void UnpostBankBill(const QSqlDatabase& db, const QString& code, const QString& billnum)
{
    MustExec(db, QStringLiteral("DELETE FROM V_BankAllList WHERE billtypenum = ? AND Billnum = ?"),
             {code, billnum});
}

void PostBankBill(const QSqlDatabase& db, const BillType& t, const QSqlRecord& h,
                  const std::vector<QSqlRecord>& lines, int type)
{
    const QString code = QLatin1String(t.code);
    struct Row
    {
        QVariant othType, othNum, gys, kh, bank, oldbill, zy;
        int isGoods = 0;
        double yh = 0, pay = 0, get = 0;
        int isYu = 0, noAccount = 0;
    };
    std::vector<Row> rows;
    const QVariant zy = V(h, "Zy").toString();
    auto other = [&] {
        return std::pair<QVariant, QVariant>(S(h, "Othbilltype"), V(h, "Othbilltypenum"));
    };
    if (code == QLatin1String("CGFK")) {
        const double a = D(h, "PaySum");
        rows.push_back({S(h, "PayType"),
                        V(h, "PayTypenum"),
                        S(h, "GysNum"),
                        {},
                        S(h, "Banknum"),
                        S(h, "Oldbillnum"),
                        zy,
                        0,
                        D(h, "YhSum"),
                        type == 2 ? 0 : a,
                        type == 2 ? a : 0,
                        type == 0 ? 0 : 1,
                        0});
    } else if (code == QLatin1String("XSSK")) {
        const double a = D(h, "GetSum");
        rows.push_back({S(h, "GetType"),
                        V(h, "GetTypenum"),
                        {},
                        S(h, "KhNum"),
                        S(h, "Banknum"),
                        S(h, "Oldbillnum"),
                        zy,
                        0,
                        D(h, "YhSum"),
                        type == 2 ? a : 0,
                        type == 2 ? 0 : a,
                        type == 0 ? 0 : 1,
                        0});
    } else if (code == QLatin1String("CGRK")) {
        rows.push_back({S(h, "InBilltype"),
                        V(h, "InBilltypenum"),
                        S(h, "GysNum"),
                        {},
                        S(h, "Banknum"),
                        {},
                        zy,
                        1,
                        D(h, "YhSum"),
                        0,
                        D(h, "TotSum"),
                        0,
                        0});
    } else if (code == QLatin1String("CGTH")) {
        rows.push_back({QStringLiteral("采购退货"),
                        6,
                        S(h, "GysNum"),
                        {},
                        S(h, "Banknum"),
                        {},
                        zy,
                        1,
                        0,
                        D(h, "TotSum"),
                        0,
                        0,
                        0});
    } else if (code == QLatin1String("XSCK")) {
        rows.push_back({S(h, "OutBilltype"),
                        V(h, "OutBilltypenum"),
                        {},
                        S(h, "KhNum"),
                        S(h, "Banknum"),
                        {},
                        zy,
                        1,
                        D(h, "YhSum"),
                        D(h, "TotSum"),
                        0,
                        0,
                        0});
    } else if (code == QLatin1String("XSTH")) {
        rows.push_back({QStringLiteral("销售退货"),
                        6,
                        {},
                        S(h, "KhNum"),
                        S(h, "Banknum"),
                        {},
                        zy,
                        1,
                        0,
                        0,
                        D(h, "TotSum"),
                        0,
                        0});
    } else if (code == QLatin1String("QTFK")) {
        const auto [ot, on] = other();
        const double a = D(h, "PaySum");
        rows.push_back({ot,
                        on,
                        S(h, "GysNum"),
                        {},
                        S(h, "Banknum"),
                        {},
                        zy,
                        0,
                        0,
                        type == 0 ? a : 0,
                        type == 0 ? 0 : a,
                        0,
                        type == 0 ? 1 : 0});
    } else if (code == QLatin1String("QTSK")) {
        const auto [ot, on] = other();
        const double a = D(h, "GetSum");
        rows.push_back({ot,
                        on,
                        {},
                        S(h, "KhNum"),
                        S(h, "Banknum"),
                        {},
                        zy,
                        0,
                        0,
                        type == 0 ? 0 : a,
                        type == 0 ? a : 0,
                        0,
                        type == 0 ? 1 : 0});
    } else if (code == QLatin1String("FARE")) {
        for (const QSqlRecord& l : lines)
            rows.push_back({S(l, "Fareitems"),
                            {},
                            {},
                            {},
                            S(h, "Banknum"),
                            {},
                            V(l, "Rem").toString(),
                            0,
                            0,
                            D(l, "Unitsum"),
                            0,
                            0,
                            0});
    } else if (code == QLatin1String("ZJDB")) {
        rows.push_back({QStringLiteral("资金调出"),
                        {},
                        {},
                        {},
                        S(h, "Banknum"),
                        {},
                        zy,
                        0,
                        0,
                        D(h, "DBSum"),
                        0,
                        0,
                        0});
        rows.push_back({QStringLiteral("资金调入"),
                        {},
                        {},
                        {},
                        S(h, "inBanknum"),
                        {},
                        zy,
                        0,
                        0,
                        0,
                        D(h, "DBSum"),
                        0,
                        0});
    } else if (code == QLatin1String("ZJTZ")) {
        const auto [ot, on] = other();
        const double a = D(h, "TzSum");
        rows.push_back({ot,
                        on,
                        {},
                        {},
                        S(h, "Banknum"),
                        {},
                        zy,
                        0,
                        0,
                        type == 0 ? 0 : a,
                        type == 0 ? a : 0,
                        0,
                        0});
    } else if (code == QLatin1String("YFTZ")) {
        const auto [ot, on] = other();
        const double a = D(h, "TzSum");
        rows.push_back({ot,
                        on,
                        S(h, "GysNum"),
                        {},
                        {},
                        {},
                        zy,
                        0,
                        0,
                        type == 0 ? 0 : a,
                        type == 0 ? a : 0,
                        0,
                        0});
    } else if (code == QLatin1String("YSTZ")) {
        const auto [ot, on] = other();
        const double a = D(h, "TzSum");
        rows.push_back({ot,
                        on,
                        {},
                        S(h, "KhNum"),
                        {},
                        {},
                        zy,
                        0,
                        0,
                        type == 0 ? a : 0,
                        type == 0 ? 0 : a,
                        0,
                        0});
    } else if (code == QLatin1String("ZJHX")) {
        const auto [ot, on] = other();
        const double a = D(h, "HxSum");
        auto orNull = [](const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); };
        rows.push_back(
            {ot, on, orNull(S(h, "Gysnum")), orNull(S(h, "Khnum")), {}, {}, zy, 0, 0, a, a, 2, 0});
    }
    for (const Row& r : rows) {
        MustExec(db,
                 QStringLiteral("INSERT INTO V_BankAllList (Billdate, Billnum, Billtype, "
                                "billtypenum, Othbilltype, Othbilltypenum, Gysnum, Khnum, "
                                "banknum, Isgoods, oldbillnum, ygnum, bmnum, pjnum, czy, entmen, "
                                "zy, indate, shdate, YhSum, PaySum, GetSum, IsYu, IsNoAccount) "
                                "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                 {DateOf(V(h, "Billdate")),
                  S(h, "Billnum"),
                  QString::fromUtf8(t.ledgerName),
                  code,
                  r.othType,
                  r.othNum,
                  r.gys,
                  r.kh,
                  r.bank,
                  r.isGoods,
                  r.oldbill,
                  S(h, "Ygnum"),
                  S(h, "Bmnum"),
                  S(h, "Pjnum"),
                  S(h, "Czy"),
                  S(h, "Entmen"),
                  r.zy,
                  V(h, "Indate"),
                  V(h, "ShDate"),
                  r.yh,
                  r.pay,
                  r.get,
                  r.isYu,
                  r.noAccount});
    }
}

QString MakeMoneyBill(const QSqlDatabase& db, const BillType& src, const QSqlRecord& h, int type,
                      const QString& user, const QString& now)
{
    const QString code = QLatin1String(src.code);
    const bool pay = code.startsWith(QLatin1String("CG"));
    const bool back = code.endsWith(QLatin1String("TH"));
    const BillType& gen = *FindBillType(pay ? QStringLiteral("CGFK") : QStringLiteral("XSSK"));
    // The generated bill is dated today, whatever the source bill's date: it
    // must not land in a month being closed or already closed.
    const QString today = now.left(10);
    CheckPostingPeriod(db, QDate::fromString(today, Qt::ISODate), PostingKind::Approve);
    const QString number = NewBillnumOn(db, QLatin1String(gen.code), QLatin1String(gen.header));
    const double amount = (back ? -1 : 1) * D(h, pay ? "PaySum" : "GetSum");
    static const char* const payTypes[] = {"应付款", "预付款", "预付退款"};
    static const char* const getTypes[] = {"应收款", "预收款", "预收退款"};
    const int typeIndex = qBound(0, type, 2);
    const QString typeText = QString::fromUtf8(pay ? payTypes[typeIndex] : getTypes[typeIndex]);
    const QString remark = QString::fromUtf8(src.name) +
                           (pay ? QStringLiteral("直接付款生成，原单编码：")
                                : QStringLiteral("直接收款生成，原单编码：")) +
                           S(h, "Billnum");
    MustExec(db,
             QStringLiteral("INSERT INTO %1 (Billdate, Billnum, %2, %3, %4, %5, Banknum, Ygnum, "
                            "Bmnum, Czy, IsSh, Entmen, ShDate, Oldbillnum, IsOldBill, Zy, Indate) "
                            "VALUES (?,?,?,?,?,?,?,?,?,?,1,?,?,?,1,?,?)")
                 .arg(QLatin1String(gen.header),
                      pay ? QStringLiteral("GysNum") : QStringLiteral("KhNum"),
                      pay ? QStringLiteral("PayType") : QStringLiteral("GetType"),
                      pay ? QStringLiteral("PayTypenum") : QStringLiteral("GetTypenum"),
                      pay ? QStringLiteral("PaySum") : QStringLiteral("GetSum")),
             {today, number, S(h, pay ? "GysNum" : "KhNum"), typeText, type, amount,
              S(h, "Banknum"), S(h, "Ygnum"), S(h, "Bmnum"), user, user, now, S(h, "Billnum"),
              remark, V(h, "Indate")});
    if (type == 0) {
        const QString lineSql =
            QStringLiteral(
                "INSERT INTO %1 (Billnum, Oldbillnum, Oldbilltype, Oldbilltypenum, "
                "Oldbilldate, OldTotSum, %2, %3, OldYhSum, %4, Rem, Isoldbilltrue, "
                "Rownum, Mxbilltype, Mxbilltypenum) VALUES (?,?,?,?,?,?,0,?,?,?,?,1,1,?,?)")
                .arg(QLatin1String(gen.lines),
                     pay ? QStringLiteral("YesPay") : QStringLiteral("YesGet"),
                     pay ? QStringLiteral("NoPay") : QStringLiteral("NoGet"),
                     pay ? QStringLiteral("ThisPay") : QStringLiteral("ThisGet"));
        const double total = D(h, "TotSum");
        if (!back) {
            const QString sub = S(h, pay ? "InBilltype" : "OutBilltype");
            MustExec(db, lineSql,
                     {number, S(h, "Billnum"), QString::fromUtf8(src.name), code,
                      DateOf(V(h, "Billdate")), total, total - D(h, "YhSum"), D(h, "YhSum"), amount,
                      QString::fromUtf8(src.name) + QLatin1Char('-') + sub +
                          (pay ? QStringLiteral("直接付款生成") : QStringLiteral("直接收款生成")),
                      sub, V(h, pay ? "InBilltypenum" : "OutBilltypenum").toString()});
        } else {
            MustExec(db, lineSql,
                     {number, S(h, "Billnum"), QString::fromUtf8(src.name), code,
                      DateOf(V(h, "Billdate")), -total, -total, 0.0, amount,
                      QString::fromUtf8(src.name) +
                          (pay ? QStringLiteral("直接付款生成") : QStringLiteral("直接收款生成")),
                      QString(), QString()});
        }
    }
    const QSqlRecord genHdr =
        One(db, QStringLiteral("SELECT * FROM %1 WHERE Billnum = ?").arg(QLatin1String(gen.header)),
            {number});
    PostBankBill(db, gen, genHdr, {}, type);
    return number;
}

} // namespace Engine::Posting
