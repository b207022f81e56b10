/*
 * Loads a JSON test world into the database, then replays a list of steps against the engine,
 * reporting one JSON object per step. LoadWorld checks the section names, then writes options,
 * master rows, partner and bank openings, opening stock and member sections in one
 * RunInTransaction call. The order lets later sections read what earlier ones wrote. Run then
 * walks "actions": each step's "do" picks an entry of Actions, and the entry gets a shared Context
 * that maps fixture names to saved bills, so later steps can name them. Each step answers the
 * operator's questions from its own "answers" and reports them back as "asked".
 */
#include "Fixture.h"
#include "FixtureMembers.h"
#include "OpenItems.h"

#include <map>

#include "AcctState.h"
#include "Cost.h"
#include "Dm.h"
#include "Engine.h"
#include "EngineSql.h"
#include "MonthClose.h"
#include "OpeningStock.h"
#include "Schema.h"

#include <QDate>
#include <QFile>
#include <QJsonDocument>
#include <cmath>
#include <set>

namespace Fixture {

using namespace Engine::Sql;

namespace {

// A JSON null becomes an invalid QVariant, so it binds as SQL NULL.
QVariant valueOf(const QJsonValue& v)
{
    return v.isNull() ? QVariant() : v.toVariant();
}

// Inserts one row of a master table from an object whose keys are its
// columns; keys listed in `skip` belong to the loader.
void insertRow(const QSqlDatabase& db, const QString& table, const QJsonObject& o,
               const QVariantMap& extra = {}, const QStringList& skip = {})
{
    QStringList cols, marks;
    Binds vals;
    auto add = [&](const QString& key, const QVariant& v) {
        // ColumnOf gives the table's column for a key. An unknown key fails the load instead of
        // being silently dropped.
        const QString col = ColumnOf(table, key);
        if (col.isEmpty())
            throw Error(QStringLiteral("%1 has no column %2").arg(table, key));
        // A column already listed, compared without case, is not written again. Object keys are
        // added before `extra`, so a value from the file wins over a loader default.
        if (cols.contains(col, Qt::CaseInsensitive))
            return;
        cols << col;
        marks << QStringLiteral("?");
        vals << v;
    };
    for (auto it = o.begin(); it != o.end(); ++it)
        if (!skip.contains(it.key()))
            add(it.key(), valueOf(it.value()));
    for (auto it = extra.begin(); it != extra.end(); ++it)
        add(it.key(), it.value());
    MustExec(db,
             QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                 .arg(table, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
             vals);
}

// A partner row as its dialog writes it: the net opening balance (what is
// due less the advance) beside the two openings, which the start carries
// into the running balance. A net balance the file gives must agree.
QJsonObject withNetOpening(QJsonObject o, const char* due, const char* advance, const char* net)
{
    // Keys are matched without case, so the file may spell the field names in any case. A missing
    // field reads as 0 below.
    auto field = [&](const char* key) -> QJsonValue {
        for (auto it = o.begin(); it != o.end(); ++it)
            if (it.key().compare(QLatin1String(key), Qt::CaseInsensitive) == 0)
                return it.value();
        return QJsonValue(QJsonValue::Undefined);
    };
    // The net opening is due less advance. For example, due 500 and advance 120 give 380: a given
    // net of 380 passes, while 400 throws.
    const double n = field(due).toVariant().toDouble() - field(advance).toVariant().toDouble();
    const QJsonValue given = field(net);
    if (given.isUndefined())
        o.insert(QLatin1String(net), n);
    else if (std::fabs(given.toVariant().toDouble() - n) > 1e-9)
        throw Error(QStringLiteral("%1 must be %2 less %3")
                        .arg(QLatin1String(net), QLatin1String(due), QLatin1String(advance)));
    return o;
}

QJsonArray arrayOf(const QJsonObject& doc, const char* key)
{
    // A missing section gives an empty list. A present one of another JSON type is an error.
    const QJsonValue v = doc.value(QLatin1String(key));
    if (!v.isUndefined() && !v.isArray())
        throw Error(QStringLiteral("\"%1\" must be a list").arg(QLatin1String(key)));
    return v.toArray();
}

// Never a null string: key columns store a missing code as ''.
QString text(const QJsonObject& o, const char* key)
{
    // toVariant().toString() also turns a JSON number into text. A missing key gives a null
    // string, which is replaced by an empty one.
    const QString v = o.value(QLatin1String(key)).toVariant().toString().trimmed();
    return v.isNull() ? QStringLiteral("") : v;
}

void loadOptions(const QSqlDatabase& db, const QJsonObject& opts)
{
    for (auto it = opts.begin(); it != opts.end(); ++it) {
        const QString col = ColumnOf(QStringLiteral("Sys_Setup"), it.key());
        if (col.isEmpty())
            throw Error(QStringLiteral("no option %1").arg(it.key()));
        // Each key names a Sys_Setup column, and the value is written to the row with Autoid 1.
        MustExec(db, QStringLiteral("UPDATE Sys_Setup SET %1 = ? WHERE Autoid = 1").arg(col),
                 {valueOf(it.value())});
    }
}

void loadGoods(const QSqlDatabase& db, const QJsonArray& goods)
{
    for (const QJsonValue& gv : goods) {
        const QJsonObject g = gv.toObject();
        const QString num = text(g, "Goodsnum");
        if (num.isEmpty())
            throw Error(QStringLiteral("goods without Goodsnum"));
        // "units" is not a Z_Goods column, so it is skipped here and handled below.
        insertRow(db, QStringLiteral("Z_Goods"), g, {}, {QStringLiteral("units")});
        // The base unit is the goods' own unit; "units" lists the others.
        MustExec(db,
                 QStringLiteral("INSERT INTO Z_GoodsUnits (Goodsnum, Unitstypenum, Unitstype, "
                                "Units, Fzsf) VALUES (?, 0, '基本单位', ?, 1)"),
                 {num, text(g, "Units")});
        // Extra units are numbered 1, 2 and so on in file order, because 0 belongs to the base row
        // inserted just above. A goods with two entries under "units" ends up with rows of type 0,
        // 1 and 2.
        int step = 0;
        for (const QJsonValue& uv : g.value(QStringLiteral("units")).toArray())
            insertRow(
                db, QStringLiteral("Z_GoodsUnits"), uv.toObject(),
                {{QStringLiteral("Goodsnum"), num}, {QStringLiteral("Unitstypenum"), ++step}});
    }
}

void loadWarehouses(const QSqlDatabase& db, const QJsonArray& cks)
{
    for (const QJsonValue& v : cks) {
        const QJsonObject o = v.toObject();
        // The ledger views read the type number; the name goes with it.
        const int type = o.value(QStringLiteral("Cktypenum")).toInt(0);
        insertRow(db, QStringLiteral("Z_Ck"), o,
                  {{QStringLiteral("Cktypenum"), type},
                   {QStringLiteral("Cktype"),
                    type == 1 ? QStringLiteral("赠品仓") : QStringLiteral("普通仓")}});
    }
}

// In the opening phase the rows go through the opening-stock entries, as
// an operator enters them; the start then carries them into live stock.
void enterOpeningStock(const QSqlDatabase& db, const QJsonArray& rows)
{
    for (const QJsonValue& v : rows) {
        const QJsonObject o = v.toObject();
        const QString goods = text(o, "Goodsnum"), ck = text(o, "Cknum");
        // Hstypenum picks the entry: 0 goes through the average-price entry, any other value
        // through the batch entry. An invalid result, meaning the goods was not found, is refused.
        const QVariant method = ScalarOn(
            db, QStringLiteral("SELECT Hstypenum FROM Z_Goods WHERE Goodsnum = ?"), {goods});
        if (!method.isValid())
            throw Error(QStringLiteral("opening stock of unknown goods %1").arg(goods));
        // Numbers are passed as text with four decimals. A missing key gives a null string rather
        // than 0.
        auto number = [&](const char* key) {
            const QJsonValue n = o.value(QLatin1String(key));
            return n.isUndefined() ? QString() : QString::number(n.toDouble(), 'f', 4);
        };
        QcOutcome r;
        if (method.toInt() == 0) {
            QcAvgInput in{goods, ck, number("Quantity"), number("Price"), number("Amount"), {}};
            if (o.contains(QStringLiteral("Locknums"))) {
                QList<QcSerial> serials;
                for (const QJsonValue& n : o.value(QStringLiteral("Locknums")).toArray())
                    serials.append({n.toString(), {}});
                // With serial numbers and no Quantity, the quantity is the count of serials, so
                // three Locknums give "3".
                if (in.quantity.isEmpty())
                    in.quantity = QString::number(serials.size());
                in.serials = serials;
            }
            r = SaveQcGoodsAvg(db, in);
        } else {
            QcBatchInput in;
            in.goods = goods;
            in.cknum = ck;
            in.batch = text(o, "Batchnum");
            in.makeDate = DateOf(valueOf(o.value(QStringLiteral("MakeDate")))).toDate();
            in.inDate = DateOf(valueOf(o.value(QStringLiteral("InStockDate")))).toDate();
            in.quantity = number("Quantity");
            in.price = number("Price");
            in.amount = number("Amount");
            r = SaveQcGoodsBatch(db, in);
        }
        if (!r.done)
            throw Error(QStringLiteral("opening stock of %1 in %2: %3").arg(goods, ck, r.message));
    }
}

void loadOpeningStock(const QSqlDatabase& db, const QJsonArray& rows)
{
    if (rows.isEmpty())
        return;
    // Before the account set starts, rows go through the operator's entries. Once it has started,
    // they are written directly into the opening, month and stock tables below.
    if (!ReadAccountSetState(db).started) {
        enterOpeningStock(db, rows);
        return;
    }
    const QVariant now = DateOf(ScalarOn(db, QStringLiteral("SELECT NowDate FROM Sys_Setup")));
    if (now.isNull())
        throw Error(QStringLiteral("opening stock needs the option NowDate"));
    // The month key is NowDate's year and month with day 01.
    const QString month = now.toDate().toString(QStringLiteral("yyyy-MM-01"));
    for (const QJsonValue& v : rows) {
        const QJsonObject o = v.toObject();
        const QString goods = text(o, "Goodsnum"), ck = text(o, "Cknum"),
                      batch = text(o, "Batchnum");
        const QVariant make = DateOf(valueOf(o.value(QStringLiteral("MakeDate"))));
        const double q = o.value(QStringLiteral("Quantity")).toDouble();
        const double p = o.value(QStringLiteral("Price")).toDouble();
        // The sum is quantity times price passed through R with 6. For example, 10 × 2.5 gives 25.
        const double s = R(q * p, 6);
        MustExec(db,
                 QStringLiteral("INSERT INTO Oth_FirStock (Goodsnum, Cknum, Batchnum, MakeDate, "
                                "FirQuantity, FirPrice, FirSum) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                 {goods, ck, batch, make, q, p, s});
        MustExec(db,
                 QStringLiteral("INSERT INTO V_MonOverGoods (Mons, Goodsnum, Cknum, batchnum, "
                                "Makedate, Lastquan, Lastsum, Lastprice) VALUES (?, ?, ?, ?, ?, "
                                "?, ?, ?)"),
                 {month, goods, ck, batch, make, q, s, p});
        Engine::C_UpDateStock(db, goods, ck, batch, make);
        // V_Stock's Price is set after C_UpDateStock for the same goods, warehouse and batch. The
        // key does not include MakeDate.
        MustExec(db,
                 QStringLiteral("UPDATE V_Stock SET Price = ? WHERE Goodsnum = ? AND Cknum = ? "
                                "AND batchnum = ?"),
                 {p, goods, ck, batch});
    }
}

// Fills what a bill window would have filled from the goods record and the
// line arithmetic, for the columns the line table has and the step left out.
QVariantMap completeLine(const QSqlDatabase& db, const QString& table, const QJsonObject& in)
{
    QVariantMap l;
    for (auto it = in.begin(); it != in.end(); ++it)
        l.insert(it.key(), valueOf(it.value()));
    auto given = [&](const char* key) {
        for (auto it = l.begin(); it != l.end(); ++it)
            if (it.key().compare(QLatin1String(key), Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    // Writes only columns the table has and the file left out, so a value from the file always
    // stands.
    auto put = [&](const char* key, const QVariant& v) {
        if (!given(key) && !ColumnOf(table, QLatin1String(key)).isEmpty())
            l.insert(QLatin1String(key), v);
    };
    const QString goods = text(in, "Goodsnum");
    // Nothing is derived when the line names no goods, already gives BasicQuan, or goes to a table
    // without BasicQuan. The line is then stored as written.
    if (goods.isEmpty() || given("BasicQuan") ||
        ColumnOf(table, QStringLiteral("BasicQuan")).isEmpty())
        return l;
    const Row g =
        One(db, QStringLiteral("SELECT Goodsname, Units FROM Z_Goods WHERE Goodsnum = ?"), {goods});
    if (g.isEmpty())
        throw Error(QStringLiteral("no goods %1").arg(goods));
    // The line's own Units wins; otherwise the goods' base unit is used.
    const QString units = given("Units") ? text(in, "Units") : S(g, "Units");
    const std::vector<double> f =
        Nums(db, QStringLiteral("SELECT Fzsf FROM Z_GoodsUnits WHERE Goodsnum = ? AND Units = ?"),
             {goods, units});
    // A unit with no Z_GoodsUnits row, or a factor of 0, counts as factor 1.
    const double fzsf = f.empty() || f[0] == 0 ? 1 : f[0];
    // Rebate is computed only when the table has the column, with a default of 100. Tax is
    // computed only when the file gives it, with a default of 0.
    const bool rebateOn = !ColumnOf(table, QStringLiteral("Rebate")).isEmpty();
    const bool taxOn = in.contains(QStringLiteral("Tax"));
    Engine::LineNums n;
    Engine::CalcLineByQuan(n, rebateOn, in.value(QStringLiteral("Quantity")).toDouble(),
                           in.value(QStringLiteral("Price")).toDouble(),
                           in.value(QStringLiteral("Rebate")).toDouble(100),
                           in.value(QStringLiteral("Tax")).toDouble(0), fzsf, taxOn);
    put("Goodsname", S(g, "Goodsname"));
    put("Units", units);
    put("BasicUnits", S(g, "Units"));
    put("Fzsf", fzsf);
    put("Price", n.Price);
    put("Unitsum", n.Unitsum);
    put("UnitPrice", n.UnitPrice);
    put("BasicQuan", n.BasicQuan);
    put("BasicPrice", n.BasicPrice);
    if (rebateOn) {
        put("Rebate", n.Rebate);
        put("Rebatesum", n.Rebatesum);
    }
    if (taxOn)
        put("Taxsum", n.Taxsum);
    // A transfer at the same price takes the out-side figures in.
    put("InPrice", n.Price);
    put("InBasicPrice", n.BasicPrice);
    put("InUnitsum", n.Unitsum);
    return l;
}

// The operator of one step: answers its questions from "answers" in
// order (no once they run out) and remembers what was asked.
struct Answers
{
    QJsonArray script;
    int next = 0;
    QJsonArray asked;
    // The returned actor holds `this`, so the Answers object must outlive every call through it;
    // both callers keep it on the stack around the engine call. Each answer is the next script
    // value read with toBool, and any question past the end of the script gets no.
    Engine::Actor actor(const QString& user)
    {
        return {user, [this](const QString& caption, const QString& t) {
                    asked.append(caption + QStringLiteral(": ") + t);
                    return next < script.size() && script.at(next++).toBool();
                }};
    }
};

QJsonObject outcome(const Engine::Outcome& o, const Answers& a)
{
    // Only the parts that are set are written, so a plain success reports just "ok" and "billnum".
    QJsonObject r{{QStringLiteral("ok"), o.ok}};
    if (!o.billnum.isEmpty())
        r.insert(QStringLiteral("billnum"), o.billnum);
    if (!o.message.isEmpty())
        r.insert(QStringLiteral("message"), o.message);
    if (o.cancelled)
        r.insert(QStringLiteral("cancelled"), true);
    if (!a.asked.isEmpty())
        r.insert(QStringLiteral("asked"), a.asked);
    return r;
}

// The bill a step names: a fixture name given by an earlier save, or a
// bill number with its "code".
Context::Saved billOf(const Context& ctx, const QJsonObject& step)
{
    const QString ref = text(step, "bill");
    if (ref.isEmpty())
        throw Error(QStringLiteral("step without \"bill\""));
    // A fixture name wins over a bill number. Otherwise `bill` is taken as a real number, and
    // `code` is required.
    const auto it = ctx.bills.find(ref);
    if (it != ctx.bills.end())
        return it->second;
    const QString code = text(step, "code");
    if (code.isEmpty())
        throw Error(QStringLiteral("unknown bill %1 (give its \"code\")").arg(ref));
    return {code, ref};
}

// A payment, receipt or write-off line that names only its source bill
// (and its list on a write-off) takes the source's figures from the
// partner's open items, as the source-bill picker gives them to a window.
void completeSettlingLines(const QSqlDatabase& db, Engine::Bill& b)
{
    // Only payments (CGFK), receipts (XSSK) and write-offs (ZJHX) are completed; every other bill
    // passes through untouched.
    const bool pay = b.code == QLatin1String("CGFK"), get = b.code == QLatin1String("XSSK");
    const bool hx = b.code == QLatin1String("ZJHX");
    if (!pay && !get && !hx)
        return;
    auto field = [](const QVariantMap& m, const char* key) {
        for (auto it = m.begin(); it != m.end(); ++it)
            if (it.key().compare(QLatin1String(key), Qt::CaseInsensitive) == 0)
                return it.value();
        return QVariant();
    };
    // Each bill type reads its sub-type from its own header field. On a write-off, sub 1 takes the
    // partner from Gysnum and any other sub from Khnum.
    const int sub = field(b.header, pay   ? "PayTypenum"
                                    : get ? "GetTypenum"
                                          : "Othbilltypenum")
                        .toInt();
    const QString partner = field(b.header, pay        ? "GysNum"
                                            : get      ? "KhNum"
                                            : sub == 1 ? "Gysnum"
                                                       : "Khnum")
                                .toString()
                                .trimmed();
    const char* done = pay ? "YesPay" : get ? "YesGet" : "YesHx";
    const char* open = pay ? "NoPay" : get ? "NoGet" : "NoHx";
    std::map<int, std::map<QString, Engine::OpenItem>> items;
    for (QVariantMap& l : b.lines) {
        // A line that already has Oldbilltypenum or its open amount is left as written.
        if (!field(l, "Oldbilltypenum").isNull() || !field(l, open).isNull())
            continue;
        const QString source = field(l, "Oldbillnum").toString().trimmed();
        // Write-off lines pick their list by Tabtype, with 0 for payments and receipts. For
        // example, a write-off of sub 1 with Tabtype 1 reads YUFK, and a payment of sub 2 reads
        // YUFK as well.
        const int tab = hx ? field(l, "Tabtype").toInt() : 0;
        Engine::OpenMode mode;
        if (hx)
            mode = tab == 1 ? (sub == 1 ? Engine::OpenMode::YUFK : Engine::OpenMode::YUSK)
                            : (sub == 1 ? Engine::OpenMode::YFK : Engine::OpenMode::YSK);
        else if (pay)
            mode = sub == 2 ? Engine::OpenMode::YUFK : Engine::OpenMode::YFK;
        else
            mode = sub == 2 ? Engine::OpenMode::YUSK : Engine::OpenMode::YSK;
        // Open items are read once per list, passing this bill's number, and kept by source number
        // for the following lines.
        if (!items.count(tab))
            for (const Engine::OpenItem& it : Engine::OpenItems(db, mode, partner, b.billnum))
                items[tab][it.oldbillnum] = it;
        const auto it = items[tab].find(source);
        if (it == items[tab].end())
            continue; // the save refuses it with its reason
        const Engine::OpenItem& o = it->second;
        l.insert(QStringLiteral("Oldbilltype"), o.oldbilltype);
        l.insert(QStringLiteral("Oldbilltypenum"), o.oldbilltypenum);
        l.insert(QStringLiteral("Oldbilldate"),
                 o.oldbilldate.isValid()
                     ? QVariant(o.oldbilldate.toString(QStringLiteral("yyyy-MM-dd")))
                     : QVariant());
        l.insert(QStringLiteral("Mxbilltype"), o.mxbilltype);
        l.insert(QStringLiteral("Mxbilltypenum"), o.mxbilltypenum);
        // The open item's amounts go through FromMicros before they are stored on the line.
        l.insert(QStringLiteral("OldTotSum"), Engine::FromMicros(o.total));
        l.insert(QStringLiteral("OldYhSum"), Engine::FromMicros(o.discount));
        l.insert(QLatin1String(done), Engine::FromMicros(o.settled));
        l.insert(QLatin1String(open), Engine::FromMicros(o.open));
    }
}

QJsonObject doSave(Context& ctx, const QJsonObject& step)
{
    Engine::Bill b;
    QString name = text(step, "name");
    // With "bill", the code and number come from the named bill. A fixture name used as the
    // reference is kept as the step's name.
    if (step.contains(QStringLiteral("bill"))) {
        const Context::Saved s = billOf(ctx, step);
        b.code = s.code;
        b.billnum = s.billnum;
        if (name.isEmpty() && ctx.bills.count(text(step, "bill")))
            name = text(step, "bill");
    } else {
        b.code = text(step, "code");
    }
    const Engine::BillType* t = Engine::FindBillType(b.code);
    const QJsonObject header = step.value(QStringLiteral("header")).toObject();
    for (auto it = header.begin(); it != header.end(); ++it)
        b.header.insert(it.key(), valueOf(it.value()));
    for (const QJsonValue& lv : step.value(QStringLiteral("lines")).toArray()) {
        QJsonObject lo = lv.toObject();
        // A source line named by the fixture name of an earlier bill.
        for (auto it = lo.begin(); it != lo.end(); ++it) {
            // An OldbillNum that matches a fixture name becomes that bill's number. Any other
            // value is kept as given.
            if (it.key().compare(QLatin1String("OldbillNum"), Qt::CaseInsensitive) != 0)
                continue;
            const auto named = ctx.bills.find(it.value().toString());
            if (named != ctx.bills.end())
                it.value() = named->second.billnum;
        }
        // Lines of a type with a line table are completed from the goods record. Lines of any
        // other type are posted as written.
        b.lines.push_back(t && t->lines ? completeLine(ctx.db, QLatin1String(t->lines), lo)
                                        : lo.toVariantMap());
    }
    // Runs after every line is built, so source numbers given as fixture names are already
    // resolved.
    completeSettlingLines(ctx.db, b);
    b.cardPassword = text(step, "cardPassword");
    Answers a{step.value(QStringLiteral("answers")).toArray()};
    const Engine::Outcome o = Engine::PostBill(ctx.db, b, a.actor(ctx.user));
    // Only a successful save registers the name. A refused save leaves any earlier bill under that
    // name untouched.
    if (o.ok && !name.isEmpty())
        ctx.bills[name] = {b.code, o.billnum};
    QJsonObject r = outcome(o, a);
    r.insert(QStringLiteral("code"), b.code);
    if (!name.isEmpty())
        r.insert(QStringLiteral("name"), name);
    return r;
}

using BillAction = Engine::Outcome (*)(const QSqlDatabase&, const QString&, const QString&,
                                       const Engine::Actor&);
// Wraps the actions that take a bill's code and number. The result repeats both, plus the fixture
// name when the step used one.
ActionFn onBill(BillAction fn)
{
    return [fn](Context& ctx, const QJsonObject& step) {
        const Context::Saved s = billOf(ctx, step);
        Answers a{step.value(QStringLiteral("answers")).toArray()};
        QJsonObject r = outcome(fn(ctx.db, s.code, s.billnum, a.actor(ctx.user)), a);
        r.insert(QStringLiteral("code"), s.code);
        r.insert(QStringLiteral("billnum"), s.billnum);
        if (ctx.bills.count(text(step, "bill")))
            r.insert(QStringLiteral("name"), text(step, "bill"));
        return r;
    };
}

} // namespace

// {"do": "start", "month": "yyyy-MM-dd"}: starts the account set from the
// month of the date, as the start dialog does.
QJsonObject doStart(Context& ctx, const QJsonObject& step)
{
    const QDate month = QDate::fromString(text(step, "month"), QStringLiteral("yyyy-MM-dd"));
    if (!month.isValid())
        throw Error(QStringLiteral("start needs \"month\" as yyyy-MM-dd"));
    const StartOutcome o = StartAccountSetOn(ctx.db, month);
    QJsonObject r{{QStringLiteral("ok"), o.started}};
    if (!o.started)
        r.insert(QStringLiteral("message"), o.message);
    return r;
}

// {"do": "recompute costs", "mode": "all" | "edit"}: drains the cost queue
// ("edit", the default) or recosts every stock row ("all").
QJsonObject doRecomputeCosts(Context& ctx, const QJsonObject& step)
{
    QString mode = text(step, "mode");
    if (mode.isEmpty())
        mode = QStringLiteral("edit");
    // The progress callback ignores every update.
    const Engine::CostRunStats stats = Engine::RecomputeCosts(ctx.db, mode, [](qint64, qint64) {});
    return {{QStringLiteral("ok"), true},
            {QStringLiteral("keys"), stats.keysWalked},
            {QStringLiteral("cascadeRounds"), stats.cascadeRounds}};
}

namespace {

QJsonObject closeOutcome(const Engine::CloseResult& c, const QJsonArray& asked)
{
    static const char* kinds[] = {"done", "refused", "cancelled", "unapproved"};
    // The result's text is taken from `kinds` by c.kind. nowDate is always reported.
    QJsonObject r{{QStringLiteral("ok"), c.kind == Engine::CloseResult::Done},
                  {QStringLiteral("result"), QLatin1String(kinds[c.kind])},
                  {QStringLiteral("nowDate"), c.nowDate.toString(QStringLiteral("yyyy-MM-dd"))}};
    if (!c.message.isEmpty())
        r.insert(QStringLiteral("message"), c.message);
    if (!asked.isEmpty())
        r.insert(QStringLiteral("asked"), asked);
    if (!c.unapproved.empty()) {
        QJsonArray bills;
        for (const Engine::UnapprovedBill& b : c.unapproved)
            bills.append(b.billnum);
        r.insert(QStringLiteral("unapproved"), bills);
    }
    return r;
}

// An answer to a price question: "cancel", or prices by key.
bool cancelled(const QJsonObject& step, const char* key)
{
    return step.value(QLatin1String(key)).toString() == QLatin1String("cancel");
}

} // namespace

// {"do": "close month", "confirm": true, "prices": {goods: price} | "cancel",
//  "newPrices": [{"Goodsnum", "Cknum", "Batchnum"?, "Price"}] | "cancel",
//  "sumDian": 2}: closes the open month with these answers.
QJsonObject doCloseMonth(Context& ctx, const QJsonObject& step)
{
    QJsonArray asked;
    Engine::CloseQuestions ask;
    ask.notice = [&](const QString& t) { asked.append(t); };
    ask.confirm = [&](const QString& t) {
        asked.append(t);
        // A step without "confirm" answers yes.
        return step.value(QStringLiteral("confirm")).toBool(true);
    };
    int missingRounds = 0, adjustRounds = 0;
    ask.missingPrices = [&](std::vector<Engine::MissingPrice>& rows) {
        asked.append(QStringLiteral("成本价格录入: ") + QString::number(rows.size()));
        // Prices are given on the first round only. A second round, or "cancel", returns false. A
        // goods missing from "prices" gets 0.
        if (cancelled(step, "prices") || missingRounds++ > 0)
            return false;
        const QJsonObject prices = step.value(QStringLiteral("prices")).toObject();
        for (Engine::MissingPrice& m : rows)
            m.cbprice = prices.value(m.goodsnum).toDouble();
        return true;
    };
    ask.adjustPrices = [&](std::vector<Engine::AdjustPrice>& rows) {
        asked.append(QStringLiteral("成本价格调整: ") + QString::number(rows.size()));
        if (cancelled(step, "newPrices") || adjustRounds++ > 0)
            return false;
        const QJsonArray given = step.value(QStringLiteral("newPrices")).toArray();
        // Each row takes the last matching entry of newPrices, matched by goods and warehouse
        // without case. Batchnum is replaced only when the entry gives it, and rows with no match
        // keep their values.
        for (Engine::AdjustPrice& a : rows)
            for (const QJsonValue& v : given) {
                const QJsonObject o = v.toObject();
                if (text(o, "Goodsnum").compare(a.goodsnum, Qt::CaseInsensitive) == 0 &&
                    text(o, "Cknum").compare(a.cknum, Qt::CaseInsensitive) == 0) {
                    if (o.contains(QStringLiteral("Batchnum")))
                        a.batchnum = text(o, "Batchnum");
                    a.cbprice = o.value(QStringLiteral("Price")).toDouble();
                }
            }
        return true;
    };
    const Engine::CloseResult c =
        Engine::CloseMonth(ctx.db, ctx.user, step.value(QStringLiteral("sumDian")).toInt(2), ask);
    return closeOutcome(c, asked);
}

// {"do": "reverse month", "confirm": true}: reopens the last closed month.
QJsonObject doReverseMonth(Context& ctx, const QJsonObject& step)
{
    QJsonArray asked;
    const Engine::CloseResult c = Engine::ReverseMonth(ctx.db, ctx.user, [&](const QString& t) {
        asked.append(t);
        // A step without "confirm" answers yes.
        return step.value(QStringLiteral("confirm")).toBool(true);
    });
    return closeOutcome(c, asked);
}

QJsonObject ReadFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("cannot read %1: %2").arg(path, f.errorString()));
    QJsonParseError err;
    const QJsonDocument d = QJsonDocument::fromJson(f.readAll(), &err);
    // Parse errors report the byte offset of the failure in the file.
    if (err.error != QJsonParseError::NoError)
        throw Error(
            QStringLiteral("%1: offset %2: %3").arg(path).arg(err.offset).arg(err.errorString()));
    if (!d.isObject())
        throw Error(QStringLiteral("%1: the document must be an object").arg(path));
    return d.object();
}

namespace {

// Categories of goods, customers and suppliers: the parent of a category is
// its code without the last two characters, "00" (the tree's root) for a
// top category.
void loadCategories(const QSqlDatabase& db, const QJsonArray& rows)
{
    for (const QJsonValue& v : rows) {
        const QJsonObject o = v.toObject();
        const QString kind = text(o, "kind");
        if (kind != QLatin1String("GS") && kind != QLatin1String("KH") &&
            kind != QLatin1String("GYS"))
            throw Error(
                QStringLiteral("category of unknown kind \"%1\" (GS, KH or GYS)").arg(kind));
        const QString num = text(o, "Sortnum");
        // A code needs at least two characters and must not be the root "00".
        if (num.size() < 2 || num == QLatin1String("00"))
            throw Error(QStringLiteral("category without a code of its own: \"%1\"").arg(num));
        // The parent is the code minus its last two characters, and Cj is size / 2 + 1. For
        // example, 0102 gets Fnum 01 and Cj 3, while 01 gets Fnum 00 and Cj 2.
        insertRow(db, QStringLiteral("Z_Sort"), o,
                  {{QStringLiteral("Modname"), kind},
                   {QStringLiteral("Fnum"),
                    num.size() > 2 ? num.left(num.size() - 2) : QStringLiteral("00")},
                   {QStringLiteral("Cj"), int(num.size() / 2) + 1}},
                  {QStringLiteral("kind")});
    }
}

// Employees take their department's name from the departments written.
void loadEmployees(const QSqlDatabase& db, const QJsonArray& rows)
{
    for (const QJsonValue& v : rows) {
        const QJsonObject o = v.toObject();
        QVariantMap extra;
        const QString bm = text(o, "bmnum");
        // The name is read from the Z_Bm rows loaded just before employees.
        if (!bm.isEmpty())
            extra.insert(
                QStringLiteral("bmname"),
                ScalarOn(db, QStringLiteral("SELECT bmname FROM Z_Bm WHERE bmnum = ?"), {bm}));
        insertRow(db, QStringLiteral("Z_Yg"), o, extra);
    }
}

} // namespace

void LoadWorld(const QSqlDatabase& db, const QJsonObject& doc)
{
    static const std::set<QString> known = {
        QStringLiteral("options"),      QStringLiteral("goods"),     QStringLiteral("warehouses"),
        QStringLiteral("suppliers"),    QStringLiteral("customers"), QStringLiteral("accounts"),
        QStringLiteral("openingStock"), QStringLiteral("actions"),   QStringLiteral("comment"),
        QStringLiteral("departments"),  QStringLiteral("employees"), QStringLiteral("categories"),
        QStringLiteral("expenseItems"), QStringLiteral("cardTypes"), QStringLiteral("members")};
    // An unknown top-level key fails before anything is written.
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (!known.count(it.key()))
            throw Error(QStringLiteral("unknown section \"%1\"").arg(it.key()));
    // Sections load in an order where each can read the ones before it: departments before
    // employees, goods and warehouses before opening stock, and partners before their balances.
    RunInTransaction(db, [&] {
        loadOptions(db, doc.value(QStringLiteral("options")).toObject());
        loadCategories(db, arrayOf(doc, "categories"));
        for (const QJsonValue& v : arrayOf(doc, "departments"))
            insertRow(db, QStringLiteral("Z_Bm"), v.toObject());
        loadEmployees(db, arrayOf(doc, "employees"));
        for (const QJsonValue& v : arrayOf(doc, "expenseItems"))
            insertRow(db, QStringLiteral("Z_Fare"), v.toObject());
        loadGoods(db, arrayOf(doc, "goods"));
        loadWarehouses(db, arrayOf(doc, "warehouses"));
        QStringList gys, kh, banks;
        for (const QJsonValue& v : arrayOf(doc, "suppliers")) {
            insertRow(db, QStringLiteral("Z_Gys"),
                      withNetOpening(v.toObject(), "Qcyf", "Qcyuf", "QcGysBal"));
            // Codes are collected while inserting, so the balances are updated only after all
            // partners and accounts exist.
            gys << text(v.toObject(), "gysnum");
        }
        for (const QJsonValue& v : arrayOf(doc, "customers")) {
            insertRow(db, QStringLiteral("Z_Kh"),
                      withNetOpening(v.toObject(), "Qcys", "Qcyus", "QcKhBal"));
            kh << text(v.toObject(), "khnum");
        }
        for (const QJsonValue& v : arrayOf(doc, "accounts")) {
            insertRow(db, QStringLiteral("Z_Bank"), v.toObject());
            banks << text(v.toObject(), "Banknum");
        }
        // Stored balances start from the openings just written.
        for (const QString& g : gys)
            Engine::C_UpDateBal(db, g, QString(), QString(), 0);
        for (const QString& k : kh)
            Engine::C_UpDateBal(db, QString(), k, QString(), 0);
        for (const QString& b : banks)
            Engine::C_UpDateBal(db, QString(), QString(), b, 0);
        loadOpeningStock(db, arrayOf(doc, "openingStock"));
        // Member sections come last, passed "Admin".
        LoadMemberSections(db, doc, QStringLiteral("Admin"));
    });
}

const std::vector<ActionEntry>& Actions()
{
    static const std::vector<ActionEntry> table = {
        {"save", doSave},
        {"approve", onBill(Engine::ApproveBill)},
        {"unapprove", onBill(Engine::UnapproveBill)},
        {"delete", onBill(Engine::DeleteBill)},
        {"stop", onBill(Engine::StopOrder)},
        {"recompute costs", doRecomputeCosts},
        {"start", doStart},
        {"close month", doCloseMonth},
        {"reverse month", doReverseMonth},
    };
    // Built once. Member actions follow the built-in ones.
    static const std::vector<ActionEntry> withMembers = [] {
        std::vector<ActionEntry> all = table;
        for (const ActionEntry& e : MemberActions())
            all.push_back(e);
        return all;
    }();
    return withMembers;
}

void RunActions(Context& ctx, const QJsonArray& steps,
                const std::function<void(const QJsonObject&)>& report)
{
    int n = 0;
    for (const QJsonValue& v : steps) {
        const QJsonObject step = v.toObject();
        const QString what = text(step, "do");
        ++n;
        const ActionEntry* entry = nullptr;
        // The loop keeps the last entry with a matching name, so a member action with a built-in
        // name takes that name's place.
        for (const ActionEntry& e : Actions())
            if (what == QLatin1String(e.name))
                entry = &e;
        if (!entry)
            throw Error(QStringLiteral("step %1: unknown action \"%2\"").arg(n).arg(what));
        QJsonObject r{{QStringLiteral("step"), n}, {QStringLiteral("do"), what}};
        const QJsonObject done = entry->fn(ctx, step);
        // The action's fields follow "step" and "do", and a field of the same name replaces them.
        for (auto it = done.begin(); it != done.end(); ++it)
            r.insert(it.key(), it.value());
        report(r);
    }
}

std::vector<QJsonObject> Run(const QSqlDatabase& db, const QJsonObject& doc)
{
    // The world is loaded first. The actions then run with a fresh Context whose bill names start
    // empty and whose user is not set here.
    LoadWorld(db, doc);
    Context ctx;
    ctx.db = db;
    std::vector<QJsonObject> out;
    RunActions(ctx, arrayOf(doc, "actions"), [&](const QJsonObject& r) { out.push_back(r); });
    return out;
}

} // namespace Fixture
