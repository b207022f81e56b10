// Save, approve, unapprove and delete of a bill of any type, each one
// transaction. Questions to the operator are asked with no transaction
// open: a run that meets a shortage the operator has not yet accepted
// rolls back, asks, and runs again with the answer.
#include "Checks.h"
#include "Dialogs.h"
#include "EngineSql.h"
#include "KeptReads.h"
#include "Members.h"
#include "MonthClose.h"
#include "OpenItems.h"
#include "Posting.h"
#include "Schema.h"
#include "Sources.h"
#include "SqlDialect.h"
#include "StockAction.h"
#include "SysPub.h"

#include <QCryptographicHash>
#include <QDate>
#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <type_traits>

namespace Engine {

using namespace Sql;
using Checks::FieldOf;
using Checks::TextOf;
using Checks::ValueOf;

namespace {

struct NeedsAnswer
{
    QString caption;
    QStringList texts;
};

struct Accepted
{
    bool stock = false;
    bool bank = false;
};

QString hdrTable(const BillType& t)
{
    return QLatin1String(t.header);
}
QString lineTable(const BillType& t)
{
    return QLatin1String(t.lines);
}
// Extra condition of the two types that share one header table.
// Its value goes last among the statement's values (withType).
QString typeCond(const BillType& t)
{
    return t.makeIoType ? QStringLiteral(" AND Billtype = ?") : QString();
}
Binds withType(const BillType& t, Binds binds)
{
    if (t.makeIoType)
        binds << QString::fromLatin1(t.makeIoType);
    return binds;
}

// The approval's setting of a bill that has money columns but no money
// paid: no funds bill is linked ("" in its column).
QString noMoneyBill(const BillType& t)
{
    if (!t.money)
        return {};
    return QStringLiteral(", %1 = CASE WHEN COALESCE(%2, 0) = 0 THEN '' ELSE %1 END")
        .arg(QLatin1String(t.moneyBill), QLatin1String(t.money));
}

Row readHeader(const QSqlDatabase& db, const BillType& t, const QString& billnum, bool lock = false)
{
    return One(db,
               QStringLiteral("SELECT * FROM %1 WHERE Billnum = ?").arg(hdrTable(t)) + typeCond(t) +
                   (lock ? ForUpdate(db) : QString()),
               withType(t, {billnum}));
}

std::vector<Row> readLines(const QSqlDatabase& db, const BillType& t, const QString& billnum)
{
    if (!t.lines)
        return {};
    return All(db,
               QStringLiteral("SELECT * FROM %1 WHERE Billnum = ? ORDER BY Rownum, Autoid")
                   .arg(lineTable(t)),
               {billnum});
}

int subtype(const BillType& t, const Row& h)
{
    return t.subtypeNum ? h.value(QLatin1String(t.subtypeNum)).toInt() : 0;
}

int sideOf(const BillType& t, const Row& h, const Row& l)
{
    switch (t.lineSide) {
    case LineSide::Single:
        return 0;
    case LineSide::ReturnSubtype:
        return subtype(t, h) != 0 ? 1 : 0;
    case LineSide::Subtype:
        return subtype(t, h);
    case LineSide::CountedSurplus:
        return I(l, "Pdtype");
    }
    return 0;
}

// Whether this bill's lines move stock (the settlement sub-types do not).
bool movesStock(const BillType& t, const Row& h)
{
    return PostsGoods(t) && (t.stockSub == BillType::kEverySub || subtype(t, h) == t.stockSub);
}

struct Options
{
    bool negativeStock = false;  // IsFStock
    bool negativeBank = false;   // IsFbank
    bool saveAndApprove = false; // IsSaveAndSH
    QDate nowDate;
};

Options readOptions(const QSqlDatabase& db)
{
    const Row r = One(
        db, QStringLiteral(
                "SELECT IsFStock, IsFbank, IsSaveAndSH, NowDate FROM Sys_Setup WHERE Autoid = 1"));
    Options o;
    o.saveAndApprove = I(r, "IsSaveAndSH") != 0;
    o.negativeStock = I(r, "IsFStock") != 0;
    o.negativeBank = I(r, "IsFbank") != 0;
    o.nowDate = DateOf(V(r, "NowDate")).toDate();
    return o;
}

struct StockKey
{
    QString goods, ck, batch;
    QVariant makeDate;
    bool operator<(const StockKey& o) const
    {
        return std::tie(goods, ck, batch) < std::tie(o.goods, o.ck, o.batch);
    }
};

// The stock keys the bill's ledger rows touch, with the net quantity they
// bring in (negative: taken out).
std::map<StockKey, double> ledgerKeys(const QSqlDatabase& db, const QString& code,
                                      const QString& billnum)
{
    std::map<StockKey, double> keys;
    for (const Row& r :
         All(db,
             QStringLiteral("SELECT goodsnum, cknum, batchnum, MIN(Makedate) AS Makedate, "
                            "SUM(inquan - Outquan) AS Net FROM V_GoodsAllList WHERE billtypenum = "
                            "? AND Billnum = ? GROUP BY goodsnum, cknum, batchnum"),
             {code, billnum})) {
        keys[{S(r, "goodsnum"), S(r, "cknum"), V(r, "batchnum").toString(),
              DateOf(V(r, "Makedate"))}] += D(r, "Net");
    }
    return keys;
}

// How a stock refusal of a bill reads. Most bills use the common texts;
// the transfer, the stock-taking and the assembly name the line and say
// what the quantity is, and let moving-average shortfalls pass without a
// question when negative stock is allowed.
struct StockWording
{
    bool numbered = false; // the bill's own texts below
    QString avgHead;       // before "code/name", moving average
    QString batchHead;     // before "code/name", batch costing
    QString label;         // "盘亏数量", "盘盈数量", "出库数量"
    bool negate = false;   // the quantity shown as the (negative) difference
    QString tail;          // after the whole text
    int tabtype = 0;       // only lines of this grid count (0: every line)
};

StockWording stockWording(const BillType& t, const Row& h, bool unapprove)
{
    StockWording w;
    const QLatin1String c(t.code);
    if (c == QLatin1String("CKDB") || c == QLatin1String("CKPD")) {
        w.numbered = true;
        w.avgHead = QStringLiteral("第%1行商品：");
        w.batchHead = QStringLiteral("第%1行商品:");
        w.label = unapprove ? QStringLiteral("盘盈数量") : QStringLiteral("盘亏数量");
        // A stock-taking shows the loss as the line's difference.
        w.negate = c == QLatin1String("CKPD") && !unapprove;
    } else if (c == QLatin1String("ZZCX")) {
        w.numbered = true;
        const bool assembly = subtype(t, h) == 0;
        w.label = QStringLiteral("出库数量");
        // The side that leaves stock: components of an assembly, the main
        // goods of a disassembly; unapproval takes back the other side.
        const bool mainOut = assembly == unapprove;
        w.tabtype = mainOut ? 1 : 2;
        if (!unapprove) {
            w.avgHead =
                assembly ? QStringLiteral("组装明细商品第%1行：") : QStringLiteral("拆卸商品：");
            w.batchHead =
                assembly ? QStringLiteral("组装明细商品第%1行:") : QStringLiteral("拆卸商品:");
        } else {
            w.avgHead =
                assembly ? QStringLiteral("组装商品：") : QStringLiteral("拆卸商品第%1行：");
            w.batchHead =
                assembly ? QStringLiteral("组装明商品:") : QStringLiteral("拆卸商品第%1行:");
            w.tail = QStringLiteral("无法反审核！");
        }
    }
    return w;
}

// The position of the first line of a stock key among the lines the
// wording counts (their Rownum, numbered per grid).
int lineOfKey(const std::vector<Row>& lines, const StockWording& w, const QString& goods,
              const QString& ck, const QString& batch)
{
    for (const Row& l : lines) {
        if (w.tabtype != 0 && I(l, "Tabtype") != w.tabtype)
            continue;
        if (S(l, "Goodsnum") != goods || V(l, "Batchnum").toString().trimmed() != batch.trimmed())
            continue;
        const QString lineCk = FieldIndex(l, "Cknum") >= 0 ? S(l, "Cknum") : QString();
        if (!lineCk.isEmpty() && lineCk != ck)
            continue;
        return I(l, "Rownum");
    }
    return 1;
}

// After the keys were recomputed: a key whose stock went below zero
// because of this action is short. Batch and first-in-first-out goods are
// refused; moving-average goods are refused or, with negative stock
// allowed, asked about (before the transaction, on the next run) or, in
// the bills whose wording says so, let pass.
// Brings the stock rows of a bill's stock keys in line and queues the keys
// for costing, all keys together. `sign` is -1 when the keys' ledger rows
// were just posted, +1 when they were just removed. Returns what each key
// takes out of stock and its stock after; `noRow` gets the keys that take
// stock and had no stock row before.
struct Taken
{
    double out = 0;
    double after = 0;
};
std::map<StockKey, Taken> settleStockKeys(const QSqlDatabase& db,
                                          const std::map<StockKey, double>& keys, int sign,
                                          std::set<StockKey>& noRow, StockSeen* seen = nullptr)
{
    std::vector<StockKeyRef> refs;
    refs.reserve(keys.size());
    for (const auto& [k, net] : keys)
        refs.push_back({k.goods, k.ck, k.batch, k.makeDate, sign * net > 0});
    const std::vector<SettledKey> settled = SettleStockKeys(db, refs, seen);
    std::map<StockKey, Taken> taken;
    size_t i = 0;
    for (const auto& [k, net] : keys) {
        const double out = sign * net;
        if (out > 0 && !settled[i].hadRow)
            noRow.insert(k);
        taken[k] = {out, settled[i].after};
        ++i;
    }
    return taken;
}

void checkStock(const QSqlDatabase& db, const std::map<StockKey, Taken>& taken,
                const std::set<StockKey>& noRow, const Options& o, const Accepted& acc,
                const StockWording& w, const std::vector<Row>& lines)
{
    QStringList questions;
    for (const auto& [k, t] : taken) {
        const double out = t.out, after = t.after;
        if (out <= 0)
            continue;
        const int method = GoodsOf(db, k.goods).method;
        if (w.numbered && method == 0 && o.negativeStock)
            continue;
        if (after >= -0.000001)
            continue;
        const double before = RoundDian(after + out, 4);
        const Row names =
            One(db,
                QStringLiteral("SELECT (SELECT Goodsname FROM Z_Goods WHERE Goodsnum = ?) AS g, "
                               "(SELECT ckname FROM Z_Ck WHERE cknum = ?) AS c"),
                {k.goods, k.ck});
        const QString who = k.goods + QLatin1Char('/') + S(names, "g");
        // A batch that never had a stock row shows no quantity at all.
        const bool missing = noRow.count(k) != 0;
        if (method == 2)
            throw Refused(QStringLiteral("商品:") + who +
                          QStringLiteral(",库存数量不足！先进先出法商品禁止负库存！") + w.tail);
        if (w.numbered) {
            const int n = lineOfKey(lines, w, k.goods, k.ck, k.batch);
            auto head = [&](const QString& h) {
                return h.contains(QLatin1String("%1")) ? h.arg(n) : h;
            };
            const QString qty = Num(w.negate ? -out : out);
            if (method == 1)
                throw Refused(head(w.batchHead) + who + QStringLiteral(",批号:") + k.batch +
                              QStringLiteral(",仓库：") + S(names, "c") +
                              QStringLiteral("; 库存数量：") + (missing ? QString() : Num(before)) +
                              QLatin1Char(',') + w.label + QLatin1Char(':') + qty +
                              QStringLiteral("\r\r库存数量不足！分批计价方式商品禁止负库存！") +
                              w.tail);
            throw Refused(head(w.avgHead) + who + QStringLiteral("，仓库：") + S(names, "c") +
                          QStringLiteral("; 库存数量：") + Num(before) + QStringLiteral(", ") +
                          w.label + QLatin1Char(':') + qty +
                          QStringLiteral("\r\r库存数量不足！系统禁止负库存出库！") + w.tail);
        }
        const QString head = QStringLiteral("商品:") + who;
        if (method == 1) {
            throw Refused(head + QStringLiteral(",批号:") + k.batch + QStringLiteral(",仓库：") +
                          S(names, "c") + QStringLiteral("; 库存数量：") +
                          (missing ? QString() : Num(before)) + QStringLiteral(",出库数量:") +
                          Num(out) +
                          QStringLiteral("\r\r库存数量不足！分批计价方式商品禁止负库存！"));
        }
        const QString facts = head + QStringLiteral("，仓库：") + S(names, "c") +
                              QStringLiteral("; 库存数量：") + Num(before) +
                              QStringLiteral(", 出库数量:") + Num(out) + QStringLiteral("\r\r");
        if (!o.negativeStock)
            // The refusal for a key that never held stock opens with a
            // full-width colon, as the operator has always seen it.
            throw Refused((missing ? QStringLiteral("商品：") + facts.mid(3) : facts) +
                          QStringLiteral("库存数量不足！系统禁止负库存出库！"));
        if (!acc.stock)
            questions << facts +
                             QStringLiteral("库存数量不足！是否继续出库，继续出库会造成负库存？！");
    }
    if (!questions.isEmpty())
        throw NeedsAnswer{QStringLiteral("库存检查"), questions};
}

// What each account pays out (PaySum − GetSum) through the money rows of
// the given bills in the accounts ledger.
std::map<QString, double> bankOut(const QSqlDatabase& db, const QStringList& codes,
                                  const QStringList& numbers)
{
    std::map<QString, double> out;
    for (int i = 0; i < codes.size(); ++i)
        for (const Row& r :
             All(db,
                 QStringLiteral("SELECT banknum, SUM(PaySum - GetSum) AS Out FROM V_BankAllList "
                                "WHERE billtypenum = ? AND Billnum = ? AND Isgoods = 0 AND "
                                "banknum IS NOT NULL AND banknum <> '' GROUP BY banknum"),
                 {codes[i], numbers[i]}))
            out[S(r, "banknum")] += D(r, "Out");
    return out;
}

// Money that left an account through this action must have been there,
// unless negative balances are allowed and the operator accepted.
void checkBank(const QSqlDatabase& db, const std::map<QString, double>& paid, const Options& o,
               const Accepted& acc)
{
    QStringList questions;
    for (const auto& [bank, out] : paid) {
        if (out <= 0)
            continue;
        const Row b = One(
            db, QStringLiteral("SELECT Bankname, BankBal FROM Z_Bank WHERE Banknum = ?"), {bank});
        if (b.isEmpty() || D(b, "BankBal") >= -0.000001)
            continue;
        const double before = RoundDian(D(b, "BankBal") + out, 6);
        if (!o.negativeBank)
            throw Refused(
                QStringLiteral(
                    "账户余额不足，无法完成单据支付，系统禁止账户余额小于0 ！！\r\r账户：") +
                    bank + QStringLiteral(" / ") + S(b, "Bankname") +
                    QStringLiteral("\r\r账户余额:") + Num(RoundDian(before, 2)) +
                    QStringLiteral("，本次支出：") + Num(out),
                QStringLiteral("警告信息"));
        if (!acc.bank)
            questions << QStringLiteral("账户余额不足，是否继续支付？继续支付账户余额将为负值！"
                                        "！\r\r账户余额:") +
                             Num(before) + QStringLiteral("，本次支出：") + Num(out);
    }
    if (!questions.isEmpty())
        throw NeedsAnswer{QStringLiteral("余额不足"), questions};
}

// The balance routine's calls of a bill, after its accounts-ledger rows and
// its stock, late in the action: the rows stay locked only from here to the
// commit. The partners come first, then the accounts in the order of their
// codes, so that two postings take the rows in one order and queue on them.
void updateBalances(const QSqlDatabase& db, const Row& h)
{
    C_UpDateBal(db, S(h, "GysNum"), S(h, "KhNum"), QString(), 0);
    QStringList banks{S(h, "Banknum"), S(h, "inBanknum")};
    banks.removeAll(QString());
    std::sort(banks.begin(), banks.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    for (const QString& bank : banks)
        C_UpDateBal(db, QString(), QString(), bank, 0);
}

void saveLastPrices(const QSqlDatabase& db, const BillType& t, const Row& h,
                    const std::vector<Row>& lines, const QString& today)
{
    // Orders, purchases and sales at a price agreed with the partner; not
    // returns, nor settlements of consignment.
    if (!t.money || t.negative || (!t.order && !movesStock(t, h)))
        return;
    const bool in = t.partner == Partner::Supplier;
    const QString partner = S(h, in ? "GysNum" : "KhNum");
    // The last line of a goods and unit sets its price, as if the lines
    // were written one after the other; each is written once.
    struct Price
    {
        QString goods, units;
        double price = 0, rebate = 100;
    };
    std::vector<Price> prices;
    QHash<QString, size_t> at;
    for (const Row& l : lines) {
        const double price = D(l, "Price");
        if (price == 0)
            continue;
        const double rebate = FieldIndex(l, "Rebate") >= 0 ? D(l, "Rebate") : 100;
        const Price p{S(l, "Goodsnum"), S(l, "Units"), price, rebate};
        const QString key = p.goods.toCaseFolded() + QChar(0x1f) + p.units.toCaseFolded();
        if (const auto it = at.constFind(key); it != at.constEnd())
            prices[*it] = p;
        else {
            at.insert(key, prices.size());
            prices.push_back(p);
        }
    }
    const QString memory =
        in ? QStringLiteral("INSERT INTO Oth_IOPrice (Gysnum, Khnum, Goodsnum, Units, LastInPrice, "
                            "LastInRebate, Lastdate) SELECT column1, '', column2, column3, "
                            "column4, column5, column6 FROM (VALUES %1) AS v WHERE column2 IS NOT "
                            "NULL ON CONFLICT (Gysnum, Khnum, Goodsnum, Units) DO UPDATE SET "
                            "LastInPrice = excluded.LastInPrice, LastInRebate = "
                            "excluded.LastInRebate, Lastdate = excluded.Lastdate")
           : QStringLiteral("INSERT INTO Oth_IOPrice (Gysnum, Khnum, Goodsnum, Units, "
                            "LastOutPrice, LastOutRebate, Lastdate) SELECT '', column1, column2, "
                            "column3, column4, column5, column6 FROM (VALUES %1) AS v WHERE "
                            "column2 IS NOT NULL ON CONFLICT (Gysnum, Khnum, Goodsnum, Units) DO "
                            "UPDATE SET LastOutPrice = excluded.LastOutPrice, LastOutRebate = "
                            "excluded.LastOutRebate, Lastdate = excluded.Lastdate");
    const QString units =
        in ? QStringLiteral("UPDATE Z_GoodsUnits SET LastInPrice = v.column3 FROM (VALUES %1) AS "
                            "v WHERE Z_GoodsUnits.Goodsnum = v.column1 AND Z_GoodsUnits.Units = "
                            "v.column2")
           : QStringLiteral("UPDATE Z_GoodsUnits SET LastOutPrice = v.column3 FROM (VALUES %1) AS "
                            "v WHERE Z_GoodsUnits.Goodsnum = v.column1 AND Z_GoodsUnits.Units = "
                            "v.column2");
    const QString code = QStringLiteral("CITEXT"), num = QStringLiteral("NUMERIC");
    for (size_t from = 0; from < prices.size(); from += MaxKeyRows) {
        const int n = int(std::min<size_t>(MaxKeyRows, prices.size() - from));
        const int rows = PaddedRows(n);
        Binds remembered, unitPrices;
        for (int i = 0; i < n; ++i) {
            const Price& p = prices[from + i];
            remembered << partner << p.goods << p.units << p.price << p.rebate << today;
            unitPrices << p.goods << p.units << p.price;
        }
        PadRows(remembered, n, rows, 6);
        PadRows(unitPrices, n, rows, 3);
        MustExec(
            db,
            memory.arg(ValuesRows(db, {code, code, code, num, num, QStringLiteral("DATE")}, rows)),
            remembered);
        MustExec(db, units.arg(ValuesRows(db, {code, code, num}, rows)), unitPrices);
    }
}

// Clears, once the action has ended however it ended, a closing mark that
// its transaction found left by a dead close.
struct DeadMarkSweep
{
    const QSqlDatabase& db;
    ~DeadMarkSweep()
    {
        try {
            ClearDeadClosingMark(db);
        } catch (const DbError&) {
            // The mark blocks nobody; the next posting that finds it clears it.
        }
    }
};

// Runs an action, asking the operator's questions between runs. `verb`
// names the action in the refusal given when other operators kept the
// rows it needs through all its tries.
Outcome run(const QSqlDatabase& db, const Actor& who, const char* verb,
            const std::function<QString(Accepted)>& body)
{
    Accepted acc;
    const DeadMarkSweep sweep{db};
    for (int round = 0; round < 3; ++round) {
        try {
            QString number;
            RunInTransaction(db, [&] {
                const ActionScope remember;
                ForgetActionTime();
                const PostingPeriodScope period(db);
                number = body(acc);
            });
            return {true, number, {}, false};
        } catch (const NeedsAnswer& q) {
            for (const QString& text : q.texts) {
                if (!who.ask || !who.ask(q.caption, text))
                    return {false, {}, text, true};
            }
            (q.caption == QStringLiteral("库存检查") ? acc.stock : acc.bank) = true;
        } catch (const Refused& r) {
            return {false, {}, r.text, false, r.caption};
        } catch (const DbError& e) {
            if (Dialect::IsLockConflict(e.error))
                return {false, {}, BusyText(QString::fromUtf8(verb)), false};
            return {false,
                    {},
                    e.sql + QStringLiteral("\r\r") + QString::fromStdString(e.what()),
                    false};
        } catch (const SilentAbort&) {
            return {false, {}, QStringLiteral("操作已终止"), false};
        }
    }
    return {false, {}, QStringLiteral("操作已终止"), true};
}

void addToStamp(QCryptographicHash& hash, const Row& r)
{
    for (int i = 0; i < r.count(); ++i) {
        hash.addData(r.fieldName(i).toLower().toUtf8());
        hash.addData(QByteArrayView("=", 1));
        const QVariant v = r.value(i);
        hash.addData(v.isNull() ? QByteArray("\x01null") : v.toString().toUtf8());
        hash.addData(QByteArrayView("\x1f", 1));
    }
}

// The stamp of a bill whose header row has been read.
QString stampOf(const QSqlDatabase& db, const BillType& t, const Row& h, const QString& billnum)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    addToStamp(hash, h);
    for (const Row& l : readLines(db, t, billnum))
        addToStamp(hash, l);
    return QString::fromLatin1(hash.result().toHex());
}

Outcome unknownType(const QString& code)
{
    return {false, {}, QStringLiteral("单据类型错误：") + code, false};
}

} // namespace

QString BusyText(const QString& verb, BusyWork work)
{
    const QString held = work == BusyWork::Bill ? QStringLiteral("单据所用的往来单位、账户或商品")
                                                : QStringLiteral("会员卡或其所用的账户、商品");
    const QString subject = work == BusyWork::Bill ? QStringLiteral("单据") : QString();
    return held + QStringLiteral("正被其他用户处理，") + subject + QStringLiteral("未能") + verb +
           QStringLiteral("，请稍后再试！");
}

// ---------------------------------------------------------------- settlements

namespace {
std::vector<SettlingLine> settlingLines(const std::vector<QVariantMap>& lines)
{
    std::vector<SettlingLine> out;
    for (const QVariantMap& l : lines)
        out.push_back({Checks::TextOf(l, "Oldbillnum"), Checks::FieldOf(l, "Tabtype").toInt(),
                       Checks::ValueOf(l, "ThisPay") + Checks::ValueOf(l, "ThisGet") +
                           Checks::ValueOf(l, "ThisHx")});
    return out;
}

std::vector<SettlingLine> settlingLines(const std::vector<Row>& lines)
{
    std::vector<SettlingLine> out;
    for (const Row& l : lines) {
        double amount = 0;
        for (const char* c : {"ThisPay", "ThisGet", "ThisHx"})
            if (FieldIndex(l, c) >= 0)
                amount += D(l, c);
        out.push_back(
            {S(l, "Oldbillnum"), FieldIndex(l, "Tabtype") >= 0 ? I(l, "Tabtype") : 0, amount});
    }
    return out;
}

// A payment, receipt or write-off settles only what its partner still has
// open, checked on locked sources inside the action's transaction.
template <class Head>
void checkSettlement(const QSqlDatabase& db, const BillType& t, const Head& h,
                     const std::vector<SettlingLine>& lines, const QString& billnum)
{
    if (!t.settlesBills)
        return;
    auto text = [&](const char* c) {
        if constexpr (std::is_same_v<Head, QVariantMap>)
            return Checks::TextOf(h, c);
        else
            return S(h, c);
    };
    int sub = 0;
    if constexpr (std::is_same_v<Head, QVariantMap>)
        sub = Checks::FieldOf(h, t.subtypeNum).toInt();
    else
        sub = I(h, t.subtypeNum);
    // A write-off names the partner its sub-type chooses.
    const QString partner = t.partner == Partner::Supplier   ? text("GysNum")
                            : t.partner == Partner::Customer ? text("KhNum")
                            : sub == 1                       ? text("Gysnum")
                                                             : text("Khnum");
    CheckSettlement(db, QLatin1String(t.code), sub, partner, billnum, lines);
}
} // namespace

// ---------------------------------------------------------------- save

namespace {
// What a save knows before its transaction opens.
struct SavePlan
{
    const BillType* t = nullptr;
    QStringList hdrCols;
    Binds hdrVals;
    bool adding = false;
    Options options;
};

// The checks of a save that need no transaction; a refusal when one fails.
std::optional<Outcome> planSave(const QSqlDatabase& db, Bill& bill, SavePlan& plan,
                                const Actor& who)
{
    const BillType* t = FindBillType(bill.code);
    if (!t)
        return unknownType(bill.code);
    plan.t = t;
    // Keys that are not columns of the bill's tables are refused, so no
    // text of the input ever becomes part of a statement.
    for (auto it = bill.header.begin(); it != bill.header.end(); ++it)
        if (ColumnOf(hdrTable(*t), it.key()).isEmpty())
            return Outcome{false, {}, QStringLiteral("单据表头无此列：") + it.key(), false};
    if (t->lines) {
        for (const QVariantMap& l : bill.lines)
            for (auto it = l.begin(); it != l.end(); ++it)
                if (ColumnOf(lineTable(*t), it.key()).isEmpty())
                    return Outcome{false, {}, QStringLiteral("单据明细无此列：") + it.key(), false};
    }
    const QDate billDate = DateOf(bill.header.value(QStringLiteral("Billdate"))).toDate();
    const Options& o = plan.options;
    if (o.nowDate.isValid() && billDate.isValid() && billDate < o.nowDate)
        return Outcome{false,
                       {},
                       QStringLiteral("当前业务期间：") +
                           o.nowDate.toString(QStringLiteral("yyyy-MM")) +
                           QStringLiteral("\r\r当前单据日期：") +
                           billDate.toString(QStringLiteral("yyyy-MM-dd")) +
                           QStringLiteral(" 早于当前业务期间，无法保存！"),
                       false};
    // An advance payment or receipt settles no bill and has no lines.
    const bool advance = (QLatin1String(t->code) == QLatin1String("CGFK") ||
                          QLatin1String(t->code) == QLatin1String("XSSK")) &&
                         FieldOf(bill.header, t->subtypeNum).toInt() == 1;
    if (t->lines && bill.lines.empty() && QLatin1String(t->code) != QLatin1String("ZJHX") &&
        !advance)
        return Outcome{false, {}, QStringLiteral("无明细数据，无法保存！"), false};
    {
        // Every goods of the bill at once: the checks ask line by line.
        QStringList goods;
        for (const QVariantMap& l : bill.lines)
            goods << TextOf(l, "Goodsnum");
        PrefetchGoods(db, goods);
    }
    try {
        Checks::BeforeSave(db, *t, bill);
    } catch (const Refused& r) {
        return Outcome{false, {}, r.text, false};
    }
    static const QStringList managed = {QStringLiteral("Billnum"),  QStringLiteral("Indate"),
                                        QStringLiteral("Czy"),      QStringLiteral("IsSh"),
                                        QStringLiteral("Entmen"),   QStringLiteral("ShDate"),
                                        QStringLiteral("IsSetAcc"), QStringLiteral("Billtype")};
    QStringList hdrCols;
    Binds hdrVals;
    // The header as the checks completed it (their columns are the
    // table's own).
    for (auto it = bill.header.begin(); it != bill.header.end(); ++it) {
        const QString col = ColumnOf(hdrTable(*t), it.key());
        if (managed.contains(col, Qt::CaseInsensitive))
            continue;
        hdrCols << col;
        hdrVals << it.value();
    }
    plan.adding = bill.billnum.trimmed().isEmpty();
    plan.hdrCols = std::move(hdrCols);
    plan.hdrVals = std::move(hdrVals);
    // The warnings the operator may overrule, asked before the transaction.
    for (const Question& q : SaveQuestions(db, bill, who.belowCostHint))
        if (!who.ask || !who.ask(q.caption, q.text))
            return Outcome{false, {}, q.text, true};
    return std::nullopt;
}

// The save's statements, inside the action's transaction; returns the
// bill number.
// With `log` given, the save's log row goes there for the caller to write.
QString saveIn(const QSqlDatabase& db, const SavePlan& plan, const Bill& bill, const Actor& who,
               std::vector<LogRow>* log = nullptr)
{
    const BillType* t = plan.t;
    const QStringList& hdrCols = plan.hdrCols;
    const Binds& hdrVals = plan.hdrVals;
    const bool adding = plan.adding;
    {
        CheckPostingPeriod(db, DateOf(FieldOf(bill.header, "Billdate")).toDate(),
                           PostingKind::Save);
        if (!adding)
            CheckPostingPeriod(
                db,
                DateOf(ScalarOn(db,
                                QStringLiteral("SELECT Billdate FROM %1 WHERE Billnum = ?")
                                    .arg(hdrTable(*t)),
                                {bill.billnum.trimmed()}))
                    .toDate(),
                PostingKind::Other);
        Checks::MastersExist(db, bill.header, bill.lines, false);
        Checks::SourceQuantities(db, *t, bill);
        QString number = bill.billnum.trimmed();
        const QString now = ServerTime(db);
        QStringList cols = hdrCols;
        Binds vals = hdrVals;
        cols << QStringLiteral("Czy");
        vals << who.user;
        if (adding) {
            number = NewBillnumOn(db, QLatin1String(t->code), hdrTable(*t), now);
            cols << QStringLiteral("Billnum") << QStringLiteral("Indate") << QStringLiteral("IsSh");
            vals << number << now << 0;
            if (t->makeIoType) {
                cols << QStringLiteral("Billtype");
                vals << QLatin1String(t->makeIoType);
            }
            QStringList marks;
            for (int i = 0; i < cols.size(); ++i)
                marks << QStringLiteral("?");
            MustExec(db,
                     QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                         .arg(hdrTable(*t), cols.join(QStringLiteral(", ")),
                              marks.join(QStringLiteral(", "))),
                     vals);
        } else {
            const Row h = readHeader(db, *t, number, true);
            if (h.isEmpty())
                throw Refused(
                    QStringLiteral("该单据已被其他用户删除，无法修改保存！请选择其他单据处理！"));
            if (I(h, "IsSh") != 0)
                throw Refused(QStringLiteral("该单据已被其他用户审核,无法修改保存！"));
            if (!bill.stamp.isEmpty() && stampOf(db, *t, h, number) != bill.stamp)
                throw Refused(QStringLiteral("该数据之前已被其他用户修改或删除，无法修改保存！"));
            if (t->lines)
                MustExec(db, QStringLiteral("DELETE FROM %1 WHERE Billnum = ?").arg(lineTable(*t)),
                         {number});
            QStringList sets;
            for (const QString& c : cols)
                sets << c + QStringLiteral(" = ?");
            vals << number;
            MustExec(db,
                     QStringLiteral("UPDATE %1 SET %2 WHERE Billnum = ?")
                             .arg(hdrTable(*t), sets.join(QStringLiteral(", "))) +
                         typeCond(*t),
                     withType(*t, vals));
        }
        const QLatin1String code(t->code);
        // Lines are numbered 1..n within each grid of the bill (Tabtype):
        // an assembly's main line and its components, a write-off's two
        // lists. The cost walk and the print data key lines by both.
        std::map<int, int> rows;
        InsertBatch lineRows(db, lineTable(*t));
        const bool carriesCost = Sources::CarriesSourceCost(
            *t, t->subtypeNum ? FieldOf(bill.header, t->subtypeNum).toInt() : 0);
        for (const QVariantMap& l : bill.lines) {
            QStringList lc{QStringLiteral("Billnum"), QStringLiteral("Rownum")};
            Binds lv{number, ++rows[FieldOf(l, "Tabtype").toInt()]};
            // A cost carried from the source line is for the quantity this
            // line takes, whatever the window last computed.
            const bool ownCostSum = carriesCost && !TextOf(l, "OldbillNum").isEmpty();
            const double costSum = ValueOf(l, "BasicQuan") * ValueOf(l, "CbPrice");
            bool costSumSet = false;
            for (auto it = l.begin(); it != l.end(); ++it) {
                const QString col = ColumnOf(lineTable(*t), it.key());
                if (col.compare(QLatin1String("Billnum"), Qt::CaseInsensitive) == 0 ||
                    col.compare(QLatin1String("Rownum"), Qt::CaseInsensitive) == 0)
                    continue;
                lc << col;
                // In its place, so that the lines keep one column list.
                if (ownCostSum && col.compare(QLatin1String("CbSum"), Qt::CaseInsensitive) == 0) {
                    lv << costSum;
                    costSumSet = true;
                } else {
                    lv << it.value();
                }
            }
            // Values the save itself sets.
            if (ownCostSum && !costSumSet) {
                lc << QStringLiteral("CbSum");
                lv << costSum;
            }
            if (code == QLatin1String("CKPD") && !l.contains(QStringLiteral("Pdtype"))) {
                lc << QStringLiteral("Pdtype");
                lv << (ValueOf(l, "MoreQuan") > 0 ? 1 : 0);
            }
            if ((code == QLatin1String("CPRK") || code == QLatin1String("SCLL") ||
                 code == QLatin1String("QTCK")) &&
                !l.contains(QStringLiteral("CbPrice"))) {
                lc << QStringLiteral("CbPrice") << QStringLiteral("CbSum");
                lv << ValueOf(l, "BasicPrice") << ValueOf(l, "Unitsum");
            }
            lineRows.Add(lc, lv);
        }
        lineRows.Flush();
        // After the bill's own header, as the lock order has it; its own
        // lines do not count against what they settle.
        checkSettlement(db, *t, bill.header, settlingLines(bill.lines), number);
        const LogRow row{who.user, t->logModule, QString::fromUtf8(t->name),
                         adding ? QStringLiteral("新增") : QStringLiteral("修改"),
                         QStringLiteral("单号：") + number};
        if (log)
            log->push_back(row);
        else
            Log(db, {row});
        return number;
    }
}
} // namespace

QString BillStamp(const QSqlDatabase& db, const QString& code, const QString& billnum)
{
    const BillType* t = FindBillType(code);
    if (!t)
        return {};
    const Row h = readHeader(db, *t, billnum);
    return h.isEmpty() ? QString() : stampOf(db, *t, h, billnum);
}

Outcome SaveBill(const QSqlDatabase& db, Bill& bill, const Actor& who)
{
    // Goods facts read by the checks are read once for the whole action.
    const ActionScope remember;
    SavePlan plan;
    plan.options = readOptions(db);
    if (std::optional<Outcome> refused = planSave(db, bill, plan, who))
        return *refused;
    Outcome r = run(db, who, "保存", [&](Accepted) { return saveIn(db, plan, bill, who); });
    if (r.ok)
        bill.billnum = r.billnum;
    return r;
}

// ---------------------------------------------------------------- approve

namespace {
// Goods sold take the stock's cost now; a return with a source takes the
// source's cost (filled in before). The stock of all such lines is read at
// once and their cost written in one statement.
void costLinesFromStock(const QSqlDatabase& db, const BillType& t, const Row& h,
                        std::vector<Row>& lines, StockSeen* seen)
{
    std::vector<size_t> costed;
    std::vector<StockKeyRef> keys;
    for (size_t i = 0; i < lines.size(); ++i) {
        const Row& l = lines[i];
        const bool ownCost =
            (t.saleCost == SaleCost::IssueSide && sideOf(t, h, l) == 0) ||
            (t.saleCost == SaleCost::UnsourcedLines && S(l, "OldbillNum").isEmpty());
        if (!ownCost)
            continue;
        costed.push_back(i);
        keys.push_back({S(l, "Goodsnum"), S(l, "Cknum"), V(l, "Batchnum").toString(), {}});
    }
    if (costed.empty())
        return;
    const std::vector<double> prices = GetStockPrices(db, keys, seen);
    for (size_t from = 0; from < costed.size(); from += MaxKeyRows) {
        const int n = int(std::min<size_t>(MaxKeyRows, costed.size() - from));
        const int rows = PaddedRows(n);
        Binds binds;
        for (int i = 0; i < n; ++i) {
            Row& l = lines[costed[from + i]];
            const double cp = prices[from + i], cs = R(D(l, "BasicQuan") * cp, 6);
            binds << V(l, "Autoid") << cp << cs;
            l.setValue(QStringLiteral("CbPrice"), cp);
            l.setValue(QStringLiteral("CbSum"), cs);
        }
        PadRows(binds, n, rows, 3);
        MustExec(
            db,
            QStringLiteral("UPDATE %1 SET CbPrice = v.column2, CbSum = v.column3 FROM (VALUES "
                           "%2) AS v WHERE %1.Autoid = v.column1")
                .arg(lineTable(t), ValuesRows(db,
                                              {QStringLiteral("INTEGER"), QStringLiteral("NUMERIC"),
                                               QStringLiteral("NUMERIC")},
                                              rows)),
            binds);
    }
}

// The approval's statements, inside the action's transaction.
// `savedLog`: the same transaction saved the bill a moment ago (its check
// of the master records still holds their rows), and these are the save's
// log rows, written with the approval's.
QString approveIn(const QSqlDatabase& db, const BillType* t, const QString& billnum,
                  const Options& o, const Accepted& acc, const Actor& who,
                  std::vector<LogRow>* savedLog = nullptr)
{
    const QString code = QLatin1String(t->code);
    {
        const QString now = ServerTime(db);
        // Only the operator who finds the bill unapproved approves it; the
        // header comes back as approved.
        std::vector<Row> approved =
            All(db,
                QStringLiteral("UPDATE %1 SET IsSh = 1, Entmen = ?, ShDate = ?%2 WHERE Billnum = ? "
                               "AND IsSh = 0")
                        .arg(hdrTable(*t), noMoneyBill(*t)) +
                    typeCond(*t) + QStringLiteral(" RETURNING *"),
                withType(*t, {who.user, now, billnum}));
        if (approved.empty()) {
            if (readHeader(db, *t, billnum).isEmpty())
                throw Refused(
                    QStringLiteral("该单据已被其他用户删除，无法审核！请选择其他单据处理！"));
            throw Refused(QStringLiteral("该单据已被其他用户审核,无法再次审核！"));
        }
        Row h = std::move(approved.front());
        CheckPostingPeriod(db, DateOf(V(h, "Billdate")).toDate(), PostingKind::Approve);
        std::vector<Row> lines = readLines(db, *t, billnum);
        if (!savedLog) {
            auto asMap = [](const Row& r) {
                QVariantMap m;
                for (int i = 0; i < r.count(); ++i)
                    m.insert(r.fieldName(i), r.value(i));
                return m;
            };
            std::vector<QVariantMap> lineMaps;
            lineMaps.reserve(lines.size());
            for (const Row& l : lines)
                lineMaps.push_back(asMap(l));
            Checks::MastersExist(db, asMap(h), lineMaps, true);
        }
        Sources::CheckAtApproval(db, *t, subtype(*t, h), lines);
        Sources::FillSourceCosts(db, *t, subtype(*t, h), lines);
        checkSettlement(db, *t, h, settlingLines(lines), billnum);
        QStringList moneyCodes, moneyNumbers;
        // Money paid or received on the bill becomes an approved funds bill.
        // Money paid from (or refunded to) a member card's stored value makes
        // no receipt bill: the member steps settle it.
        if (const char* m = t->money; m && D(h, m) != 0 && !Members::PaidFromCard(*t, h)) {
            // An order's money is an advance.
            const QString gen = Posting::MakeMoneyBill(db, *t, h, t->order ? 1 : 0, who.user, now);
            MustExec(db,
                     QStringLiteral("UPDATE %1 SET %2 = ? WHERE Billnum = ?")
                         .arg(hdrTable(*t), QLatin1String(t->moneyBill)),
                     {gen, billnum});
            moneyCodes << QLatin1String(MoneyBillType(*t).code);
            moneyNumbers << gen;
            h = readHeader(db, *t, billnum);
        } else if (t->money && D(h, t->money) != 0) {
            // Paid from a member card (no money: the approval cleared it).
            MustExec(db,
                     QStringLiteral("UPDATE %1 SET %2 = '' WHERE Billnum = ?")
                         .arg(hdrTable(*t), QLatin1String(t->moneyBill)),
                     {billnum});
        }
        if (Posting::PostBankBill(db, *t, h, lines, subtype(*t, h))) {
            moneyCodes << code;
            moneyNumbers << billnum;
        }
        if (movesStock(*t, h)) {
            // The ledger rows go in together once the lines are done: nothing
            // in between reads the ledger.
            StockSeen seen; // the stock before this approval changed it
            costLinesFromStock(db, *t, h, lines, &seen);
            InsertBatch ledgerRows(db, QStringLiteral("V_GoodsAllList"));
            for (const Row& l : lines)
                Posting::PostGoodsLine(db, *t, h, l, sideOf(*t, h, l), &ledgerRows);
            ledgerRows.Flush();
            std::set<StockKey> noRow;
            const std::map<StockKey, Taken> taken =
                settleStockKeys(db, ledgerKeys(db, code, billnum), -1, noRow, &seen);
            checkStock(db, taken, noRow, o, acc, stockWording(*t, h, false), lines);
            // The stock the save saw may have gone out since: read again on
            // the stock rows this approval now holds.
            if (code == QLatin1String("SPTJ"))
                Checks::PriceAdjustmentInStock(db, S(h, "Cknum"), lines);
        }
        updateBalances(db, h);
        checkBank(db, bankOut(db, moneyCodes, moneyNumbers), o, acc);
        Sources::MoveCounters(db, *t, subtype(*t, h), lines, 1);
        saveLastPrices(db, *t, h, lines, now.left(10));
        Members::ApproveSteps(db, *t, h, billnum, who.user);
        std::vector<LogRow> log = savedLog ? *savedLog : std::vector<LogRow>();
        log.push_back({who.user, t->logModule, QString::fromUtf8(t->name), QStringLiteral("审核"),
                       QStringLiteral("单号：") + billnum});
        Log(db, log);
        return billnum;
    }
}
} // namespace

Outcome ApproveBill(const QSqlDatabase& db, const QString& code, const QString& billnum,
                    const Actor& who)
{
    const BillType* t = FindBillType(code);
    if (!t)
        return unknownType(code);
    const Options o = readOptions(db);
    return run(db, who, "审核",
               [&](Accepted acc) { return approveIn(db, t, billnum, o, acc, who); });
}

namespace {
Outcome saveAndApprove(const QSqlDatabase& db, Bill& bill, const Actor& who, const Options& o)
{
    const ActionScope remember;
    SavePlan plan;
    plan.options = o;
    if (std::optional<Outcome> refused = planSave(db, bill, plan, who))
        return *refused;
    Outcome r = run(db, who, "保存和审核", [&](Accepted acc) {
        std::vector<LogRow> log;
        const QString number = saveIn(db, plan, bill, who, &log);
        return approveIn(db, plan.t, number, o, acc, who, &log);
    });
    if (r.ok)
        bill.billnum = r.billnum;
    return r;
}
} // namespace

Outcome SaveAndApproveBill(const QSqlDatabase& db, Bill& bill, const Actor& who)
{
    return saveAndApprove(db, bill, who, readOptions(db));
}

Outcome PostBill(const QSqlDatabase& db, Bill& bill, const Actor& who)
{
    const Options o = readOptions(db);
    return o.saveAndApprove ? saveAndApprove(db, bill, who, o) : SaveBill(db, bill, who);
}

// ---------------------------------------------------------------- unapprove

namespace {
// A counter that went up and down again may keep a rounding residue on
// the embedded back end: below half a unit of the fourth decimal it counts
// as nothing, or the source could never be unapproved.
struct Blocker
{
    const char* code;
    int sub;         // -1: every sub-type
    const char* sql; // one bound value: the bill number, or the key column's value
    const char* text;
    const char* key = nullptr; // header column bound in place of the bill number
};
const Blocker kBlockers[] = {
    {.code = "CGDD",
     .sub = -1,
     .sql = "SELECT 1 FROM B_GoodsInDDList WHERE Billnum = ? AND ABS(OverQuan) >= 0.00005",
     .text = "该订单已被采购入库调用执行，无法反审核！"},
    {.code = "CGDD",
     .sub = -1,
     .sql = "SELECT 1 FROM B_PayList WHERE Oldbillnum = ?",
     .text = "该订单预付款已执行预付退款操作，无法反审核！",
     .key = "BillPaynum"},
    {.code = "CGDD",
     .sub = -1,
     .sql = "SELECT 1 FROM B_ZjHxList WHERE Oldbillnum = ?",
     .text = "该订单预付款已执行核销操作，无法反审核！",
     .key = "BillPaynum"},
    {.code = "XSDD",
     .sub = -1,
     .sql = "SELECT 1 FROM B_GoodsOutDDList WHERE Billnum = ? AND ABS(OverQuan) >= 0.00005",
     .text = "该订单已被销售出库单调用执行，无法反审核！"},
    {.code = "XSDD",
     .sub = -1,
     .sql = "SELECT 1 FROM B_GetList WHERE Oldbillnum = ?",
     .text = "该订单预收款已执行预收退款操作，无法反审核！",
     .key = "BillGetnum"},
    {.code = "XSDD",
     .sub = -1,
     .sql = "SELECT 1 FROM B_ZjHxList WHERE Oldbillnum = ?",
     .text = "该订单预收款已执行核销操作，无法反审核！",
     .key = "BillGetnum"},
    {.code = "CGRK",
     .sub = -1,
     .sql = "SELECT 1 FROM B_PayList WHERE Oldbillnum = ? AND Isoldbilltrue = 0",
     .text = "该采购单已执行付款操作，无法反审核！"},
    {.code = "CGRK",
     .sub = -1,
     .sql = "SELECT 1 FROM B_ZjHxList WHERE Oldbillnum = ?",
     .text = "该单已执行核销操作，无法反审核！"},
    {.code = "CGRK",
     .sub = 0,
     .sql = "SELECT 1 FROM B_GoodsInList WHERE Billnum = ? AND ABS(BackQuan) >= 0.00005",
     .text = "该采购单已执行退货操作，无法反审核！"},
    {.code = "CGTH",
     .sub = -1,
     .sql = "SELECT 1 FROM B_PayList WHERE Oldbillnum = ? AND Isoldbilltrue = 0",
     .text = "该采购退货单已执行付款操作，无法反审核！"},
    // A return a write-off settles stays approved, as a receipt does.
    {"CGTH", -1, "SELECT 1 FROM B_ZjHxList WHERE Oldbillnum = ?",
     "该单已执行核销操作，无法反审核！"},
    {.code = "STRK",
     .sub = 0,
     .sql = "SELECT 1 FROM B_GoodsInSTList WHERE Billnum = ? AND ABS(BackQuan) >= 0.00005",
     .text = "该受托单已执行受托退货操作，无法反审核！必须删除调用单后才能处理！"},
    {.code = "STRK",
     .sub = 0,
     .sql = "SELECT 1 FROM B_GoodsInSTList WHERE Billnum = ? AND ABS(OverQuan) >= 0.00005",
     .text = "该受托单已执行受托结算操作，无法反审核！必须删除调用单后才能处理！"},
    {.code = "XSCK",
     .sub = -1,
     .sql = "SELECT 1 FROM B_GetList WHERE Oldbillnum = ? AND Isoldbilltrue = 0",
     .text = "该单已执行收款操作，无法反审核！"},
    {.code = "XSCK",
     .sub = -1,
     .sql = "SELECT 1 FROM B_ZjHxList WHERE Oldbillnum = ?",
     .text = "该单已执行核销操作，无法反审核！"},
    {.code = "XSCK",
     .sub = 0,
     .sql = "SELECT 1 FROM B_GoodsOutList WHERE Billnum = ? AND ABS(BackQuan) >= 0.00005",
     .text = "该销售单已执行退货操作，无法反审核！"},
    {.code = "XSTH",
     .sub = -1,
     .sql = "SELECT 1 FROM B_GetList WHERE Oldbillnum = ? AND Isoldbilltrue = 0",
     .text = "该销售退货单已执行收款操作，无法反审核！"},
    {.code = "XSTH",
     .sub = -1,
     .sql = "SELECT 1 FROM B_ZjHxList WHERE Oldbillnum = ?",
     .text = "该单已执行核销操作，无法反审核！"},
    {.code = "WTDX",
     .sub = 0,
     .sql = "SELECT 1 FROM B_GoodsOutWTList WHERE Billnum = ? AND ABS(BackQuan) >= 0.00005",
     .text = "该委托代销单已执行委托退货操作，无法反审核！必须删除调用单后才能处理！"},
    {.code = "WTDX",
     .sub = 0,
     .sql = "SELECT 1 FROM B_GoodsOutWTList WHERE Billnum = ? AND ABS(OverQuan) >= 0.00005",
     .text = "该委托代销单已执行委托结算操作，无法反审核！必须删除调用单后才能处理！"},
    {.code = "SCLL",
     .sub = 0,
     .sql = "SELECT 1 FROM B_CkMakeIOList WHERE Billnum = ? AND ABS(OverQuan) >= 0.00005",
     .text = "该已被生产退料调用操作，无法反审核！"},
    {.code = "QTRK",
     .sub = 2,
     .sql = "SELECT 1 FROM B_CkOthInList WHERE Billnum = ? AND ABS(OverQuan) >= 0.00005",
     .text = "该“其他入库-借入单”已被其他出库单执行“借入还出”调用操作，无法反审核！"},
    {.code = "QTCK",
     .sub = 2,
     .sql = "SELECT 1 FROM B_CkOthOutList WHERE Billnum = ? AND ABS(OverQuan) >= 0.00005",
     .text = "该“其他出库-借出单”已被其他入库单执行“借出还入”调用操作，无法反审核！"},
    // An advance that a refund or a write-off settles.
    {"CGFK", 1,
     "SELECT 1 FROM B_PayList l JOIN B_Pay p ON p.Billnum = l.Billnum WHERE l.Oldbillnum = ? "
     "AND p.PayTypenum = 2",
     "该预付款已执行预付退款操作，无法反审核！"},
    {.code = "CGFK",
     .sub = 1,
     .sql = "SELECT 1 FROM B_ZjHxList WHERE Oldbillnum = ?",
     .text = "该预付款已执行核销操作，无法反审核！"},
    {.code = "XSSK",
     .sub = 1,
     .sql =
         "SELECT 1 FROM B_GetList l JOIN B_Get g ON g.Billnum = l.Billnum WHERE l.Oldbillnum = ? "
         "AND g.GetTypenum = 2",
     .text = "该预收款已执行预收退款操作，无法反审核！"},
    {.code = "XSSK",
     .sub = 1,
     .sql = "SELECT 1 FROM B_ZjHxList WHERE Oldbillnum = ?",
     .text = "该预收款已执行核销操作，无法反审核！"},
    // Partner debts that a payment or receipt settles.
    {"QTFK", 1, "SELECT 1 FROM B_PayList WHERE Oldbillnum = ? AND Isoldbilltrue = 0",
     "该单已执行付款单付款操作，无法反审核！"},
    {.code = "QTSK",
     .sub = 1,
     .sql = "SELECT 1 FROM B_GetList WHERE Oldbillnum = ? AND Isoldbilltrue = 0",
     .text = "该单已执行收款单收款操作，无法反审核！"},
    {.code = "YFTZ",
     .sub = -1,
     .sql = "SELECT 1 FROM B_PayList WHERE Oldbillnum = ? AND Isoldbilltrue = 0",
     .text = "该单已执行付款单付款操作，无法反审核！"},
    {.code = "YSTZ",
     .sub = -1,
     .sql = "SELECT 1 FROM B_GetList WHERE Oldbillnum = ? AND Isoldbilltrue = 0",
     .text = "该单已执行收款单收款操作，无法反审核！"},
};

// The first follow-up bill that keeps this bill approved, as its refusal.
void checkBlockers(const QSqlDatabase& db, const BillType& t, const Row& h, const QString& billnum)
{
    const int sub = subtype(t, h);
    for (const Blocker& b : kBlockers) {
        if (qstrcmp(t.code, b.code) != 0 || (b.sub >= 0 && b.sub != sub))
            continue;
        const QString value = b.key ? S(h, b.key) : billnum;
        if (!value.isEmpty() && Exists(db, QString::fromLatin1(b.sql), {value}))
            throw Refused(QString::fromUtf8(b.text));
    }
}
} // namespace

Outcome UnapproveBill(const QSqlDatabase& db, const QString& code, const QString& billnum,
                      const Actor& who)
{
    const BillType* t = FindBillType(code);
    if (!t)
        return unknownType(code);
    const Options o = readOptions(db);
    return run(db, who, "反审核", [&](Accepted acc) {
        const Row h = readHeader(db, *t, billnum, true);
        if (h.isEmpty())
            throw Refused(
                QStringLiteral("该单据已被其他用户删除，无法反审核！请选择其他单据处理！"));
        if (I(h, "IsSetAcc") != 0)
            throw Refused(QStringLiteral("该单据所在期间已结账，无法反审核!"));
        CheckPostingPeriod(db, DateOf(V(h, "Billdate")).toDate(), PostingKind::Other);
        if (I(h, "IsOldBill") != 0)
            throw Refused(QStringLiteral("该单由其他单据自动生成无法反审核！"));
        // The other stock-in bill tells of its stock before its borrowers.
        const bool stockFirst = code == QLatin1String("QTRK");
        if (!stockFirst)
            checkBlockers(db, *t, h, billnum);
        const QString gen = t->money ? S(h, t->moneyBill) : QString();
        const int changed = MustExec(
            db,
            QStringLiteral("UPDATE %1 SET IsSh = 0, Entmen = '', ShDate = NULL WHERE Billnum = ? "
                           "AND IsSh = 1")
                    .arg(hdrTable(*t)) +
                typeCond(*t),
            withType(*t, {billnum}));
        if (changed == 0)
            throw Refused(
                QStringLiteral("该单据已被其他用户反审核！无法再次反审核！") +
                (t->family == Family::Funds ? QStringLiteral("请选择其他单据处理！") : QString()));
        // Money that came into an account through the bill goes out again.
        QStringList moneyCodes{code}, moneyNumbers{billnum};
        if (!gen.isEmpty()) {
            moneyCodes << QLatin1String(MoneyBillType(*t).code);
            moneyNumbers << gen;
        }
        std::map<QString, double> paidBack = bankOut(db, moneyCodes, moneyNumbers);
        for (auto& [bank, out] : paidBack)
            out = -out;
        if (!gen.isEmpty()) {
            const BillType& g = MoneyBillType(*t);
            MustExec(db, QStringLiteral("DELETE FROM %1 WHERE Billnum = ?").arg(lineTable(g)),
                     {gen});
            MustExec(db, QStringLiteral("DELETE FROM %1 WHERE Billnum = ?").arg(hdrTable(g)),
                     {gen});
            Posting::UnpostBankBill(db, QLatin1String(g.code), gen);
        }
        if (t->money)
            MustExec(db,
                     QStringLiteral("UPDATE %1 SET %2 = %3 WHERE Billnum = ?")
                         .arg(hdrTable(*t), QLatin1String(t->moneyBill),
                              t->moneyBillNullWhenUndone ? QStringLiteral("NULL")
                                                         : QStringLiteral("''")),
                     {billnum});
        const std::map<StockKey, double> keys = ledgerKeys(db, code, billnum);
        Posting::UnpostGoodsBill(db, code, billnum);
        Posting::UnpostBankBill(db, code, billnum);
        std::set<StockKey> noRow;
        const std::map<StockKey, Taken> taken = settleStockKeys(db, keys, 1, noRow);
        checkStock(db, taken, noRow, o, acc, stockWording(*t, h, true), readLines(db, *t, billnum));
        if (stockFirst)
            checkBlockers(db, *t, h, billnum);
        updateBalances(db, h);
        checkBank(db, paidBack, o, acc);
        Sources::MoveCounters(db, *t, subtype(*t, h), readLines(db, *t, billnum), -1);
        Members::UnapproveSteps(db, *t, h, billnum);
        Log(db, who.user, t->logModule, QString::fromUtf8(t->name), QStringLiteral("反审核"),
            QStringLiteral("单号：") + billnum);
        return billnum;
    });
}

// ---------------------------------------------------------------- delete

Outcome DeleteBill(const QSqlDatabase& db, const QString& code, const QString& billnum,
                   const Actor& who)
{
    const BillType* t = FindBillType(code);
    if (!t)
        return unknownType(code);
    if (!who.ask || !who.ask(QStringLiteral("删除确认"), QStringLiteral("确认删除此单据吗？")))
        return {false, {}, QString(), true};
    return run(db, who, "删除", [&](Accepted) {
        const Row h = readHeader(db, *t, billnum, true);
        if (h.isEmpty())
            throw Refused(QStringLiteral("该单据已被其他用户删除！请重新选择单据！"));
        if (I(h, "IsSetAcc") != 0)
            throw Refused(QStringLiteral("该单据所在期间已结账，无法删除！"));
        CheckPostingPeriod(db, DateOf(V(h, "Billdate")).toDate(), PostingKind::Other);
        if (I(h, "IsSh") != 0)
            throw Refused(QStringLiteral("该单据已审核，无法删除！"));
        if (t->lines)
            MustExec(db, QStringLiteral("DELETE FROM %1 WHERE Billnum = ?").arg(lineTable(*t)),
                     {billnum});
        MustExec(db,
                 QStringLiteral("DELETE FROM %1 WHERE Billnum = ? AND IsSh = 0").arg(hdrTable(*t)) +
                     typeCond(*t),
                 withType(*t, {billnum}));
        Log(db, who.user, t->logModule, QString::fromUtf8(t->name), QStringLiteral("删除"),
            QStringLiteral("单号：") + billnum);
        return billnum;
    });
}

// ---------------------------------------------------------------- stop an order

namespace {
// Why an order cannot be stopped now; empty when it can.
QString stopRefusal(const Row& h)
{
    if (h.isEmpty())
        return QStringLiteral("该单据已被其他用户删除,无法终止执行！请选择其他单据处理！");
    if (I(h, "IsSh") == 0)
        return QStringLiteral("该单据已被其他用户反审核，无法终止执行！");
    if (I(h, "IsStop") != 0)
        return QStringLiteral("该单据已终止执行！");
    return {};
}
} // namespace

Outcome StopOrder(const QSqlDatabase& db, const QString& code, const QString& billnum,
                  const Actor& who)
{
    const BillType* t = FindBillType(code);
    if (!t || !t->order)
        return unknownType(code);
    if (const QString no = stopRefusal(readHeader(db, *t, billnum)); !no.isEmpty())
        return {false, {}, no, false};
    if (!who.ask ||
        !who.ask(QStringLiteral("确认提示"), QStringLiteral("确定要终止执行该订单吗？")))
        return {false, {}, QString(), true};
    return run(db, who, "终止", [&](Accepted) {
        if (const QString no = stopRefusal(readHeader(db, *t, billnum, true)); !no.isEmpty())
            throw Refused(no);
        if (MustExec(db,
                     QStringLiteral("UPDATE %1 SET IsStop = 1 WHERE Billnum = ? AND IsSh = 1 AND "
                                    "IsStop = 0")
                         .arg(hdrTable(*t)),
                     {billnum}) == 0)
            throw Refused(QStringLiteral("该单据已终止执行！"));
        Log(db, who.user, t->logModule, QString::fromUtf8(t->name), QStringLiteral("终止订单"),
            QStringLiteral("单号：") + billnum);
        return billnum;
    });
}

Outcome RunStockAction(const QSqlDatabase& db, const Actor& who, const QString& code,
                       const std::function<QString()>& ledger,
                       const std::function<void(const QString& number)>& after)
{
    return run(db, who, "处理", [&](Accepted acc) {
        const QString number = ledger();
        std::set<StockKey> noRow;
        const std::map<StockKey, Taken> taken =
            settleStockKeys(db, ledgerKeys(db, code, number), -1, noRow);
        checkStock(db, taken, noRow, readOptions(db), acc, StockWording{}, {});
        after(number);
        return number;
    });
}

} // namespace Engine
