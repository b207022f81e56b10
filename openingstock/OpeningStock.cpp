/*
 * Reads and writes the opening stock of goods per warehouse: total rows in Oth_FirStock and, for
 * costing method 2 or serial-tracked goods, detail rows in Oth_FirStockFz. The reading functions
 * only build SQL text with binds, either paged for the grid and the goods picker or plain for one
 * goods' batches, and are run elsewhere. Each writing function hands a lambda to runQc, which
 * opens one transaction and refuses outright once the account set has started. Inside, figuresOf
 * checks the typed figures, goodsOf rereads the goods, and any QcRefusal thrown on the way becomes
 * a returned message plus the name of the field to focus.
 */
#include "OpeningStock.h"

#include "AcctState.h"
#include "Engine.h"
#include "SysPub.h"

#include <QRegularExpression>

namespace {

// Refusal text used whenever goodsOf finds no Z_Goods row for the code.
const QString kGoodsGone = QStringLiteral("该商品已被其他用户删除，请重新刷新后再试！");

// The dialect's case-insensitive LIKE operator, spliced into SQL through %1, so the same text
// serves every database dialect.
QString like(const QSqlDatabase& db)
{
    return Dialect::LikeCI(Dialect::Of(db));
}

// Ends the transaction's work with a refusal; RunQc turns it into the
// outcome, after the transaction was rolled back.
struct QcRefusal
{
    // focus names the input to return to ("quantity", "price", "amount", "batch", "makedate"), or
    // is empty when no field is at fault.
    QString message, focus;
};

// Runs one write in one transaction, after the account set's state was read
// with the options row held.
QcOutcome runQc(const QSqlDatabase& db, const std::function<void(QcOutcome&)>& write)
{
    QcOutcome r;
    try {
        RunInTransaction(db, [&] {
            // Cleared at the start of the transaction's work, so the outcome carries only what
            // this run of write sets.
            r = {};
            // The refusal is thrown inside the transaction, so nothing written so far survives.
            if (LockAccountSetState(db).started)
                throw QcRefusal{QcText::Started, {}};
            write(r);
        });
        // Reached only when RunInTransaction returns normally; any exception other than QcRefusal,
        // such as a DbError, leaves this function and reaches the caller.
        r.done = true;
    } catch (const QcRefusal& e) {
        // Cleared again so fields set before the refusal, such as autoid, never reach the caller.
        r = {};
        r.message = e.message;
        r.focus = e.focus;
    }
    return r;
}

// The three figures of an entry, checked as the dialogs check them.
struct Figures
{
    double quantity = 0, price = 0, amount = 0;
};
Figures figuresOf(const QString& q, const QString& p, const QString& a)
{
    // Parses one field or refuses with a message quoting the label and the trimmed text, focused
    // on the named field.
    auto number = [](const QString& text, const QString& label, const char* focus) {
        const std::optional<double> v = QcNumber(text);
        if (!v)
            throw QcRefusal{QStringLiteral("%1“%2”不是有效的数字！").arg(label, text.trimmed()),
                            QLatin1String(focus)};
        return *v;
    };
    Figures f;
    // The order of the checks sets which field gets the focus; empty quantity text parses as 0 and
    // so gets NoQuantity, not the invalid-number message.
    f.quantity = number(q, QStringLiteral("期初数量"), "quantity");
    if (f.quantity == 0)
        throw QcRefusal{QcText::NoQuantity, QStringLiteral("quantity")};
    f.price = number(p, QStringLiteral("成本价"), "price");
    if (f.price == 0)
        throw QcRefusal{QcText::NoPrice, QStringLiteral("price")};
    // An empty amount is derived, e.g. 3 × 2.5 = 7.5 at four decimals; a typed amount is taken as
    // it stands, even 0 or one that disagrees with quantity × price.
    f.amount = a.trimmed().isEmpty() ? QcAmount(f.quantity, f.price)
                                     : number(a, QStringLiteral("金额"), "amount");
    return f;
}

// method comes from Hstypenum, and 2 is the method kept as layers in Oth_FirStockFz; serial is
// IsLocknumRun = 1; a non-zero bzq makes SaveQcGoodsBatch demand a make date.
struct GoodsRow
{
    int method = 0;
    bool serial = false;
    int bzq = 0;
};
GoodsRow goodsOf(const QSqlDatabase& db, const QString& goods)
{
    QSqlQuery q = RunQuery(
        db, QStringLiteral("SELECT Hstypenum, IsLocknumRun, Bzq FROM Z_Goods WHERE Goodsnum=?"),
        {goods});
    if (!q.next())
        throw QcRefusal{kGoodsGone, {}};
    return {q.value(0).toInt(), q.value(1).toInt() == 1, q.value(2).toInt()};
}

// Appends RETURNING Autoid, so sql must be an INSERT with nothing after its VALUES; yields 0 when
// no row comes back.
qint64 insertReturning(const QSqlDatabase& db, const QString& sql, const Binds& binds)
{
    QSqlQuery q = RunQuery(db, sql + QStringLiteral(" RETURNING Autoid"), binds);
    return q.next() ? q.value(0).toLongLong() : 0;
}

// Echoes the saved figures into the outcome and asks the database for the auxiliary-unit quantity
// text.
void fillFigures(QcOutcome& r, const QSqlDatabase& db, const QString& goods, const Figures& f)
{
    r.quantity = f.quantity;
    r.price = f.price;
    r.amount = f.amount;
    r.fzQuan = QcFzQuan(db, goods, f.quantity);
}

} // namespace

// Accepts only digits with an optional fraction: "12." gives 12, while ".5", "-1" and "1e3" give
// nullopt; empty or blank text gives 0.
std::optional<double> QcNumber(const QString& text)
{
    // Typing stops at four decimals; a price the entry computed has eight.
    static const QRegularExpression re(QStringLiteral("^(\\d+(\\.\\d*)?)?$"));
    const QString t = text.trimmed();
    if (!re.match(t).hasMatch())
        return std::nullopt;
    return t.isEmpty() ? 0.0 : t.toDouble();
}

double QcAmount(double quantity, double price)
{
    return RoundDian(quantity * price, 4);
}

// Zero quantity gives 0 instead of dividing; e.g. amount 10, quantity 3 gives 3.33333333.
double QcPriceOf(double amount, double quantity)
{
    return quantity != 0 ? RoundDian(amount / quantity, 8) : 0.0;
}

// ------------------------------------------------------------------ reading

PagedQuery QcGoodsListSql(const QString& cknum, const QString& find)
{
    // The connection serves only to choose the LIKE operator; the query itself runs elsewhere.
    const QSqlDatabase db = DmFrm->ADOConnMain;
    QString where;
    Binds binds;
    // An empty warehouse code lists every warehouse.
    if (!cknum.trimmed().isEmpty()) {
        where += QStringLiteral(" AND s.Cknum=?");
        binds << cknum.trimmed();
    }
    const QString text = find.trimmed();
    if (!text.isEmpty()) {
        // Each of code, name and initials on its own, never joined: a text
        // that spans two of them matches nothing.
        where += QStringLiteral(" AND s.Goodsnum IN (SELECT z.Goodsnum FROM Z_Goods z WHERE "
                                "z.Goodsnum %1 ? ESCAPE '\\' OR COALESCE(z.Goodsname,'') %1 ? "
                                "ESCAPE '\\' OR COALESCE(z.Py,'') %1 ? ESCAPE '\\')")
                     .arg(like(db));
        // One bind per placeholder, in the order the three columns appear.
        binds << LikeAnywhere(text) << LikeAnywhere(text) << LikeAnywhere(text);
    }
    // The opening rows are grouped and cut into pages first, through the
    // key's index; names and ladder texts are computed for the page alone.
    PagedQuery q;
    // Firprice is the weighted price of the group, e.g. batches 2 with sum 10 and 3 with sum 18
    // give 28 / 5 = 5.6, and 0 when the quantities sum to 0.
    q.sql = QStringLiteral(
                "SELECT f.Goodsnum, f.Cknum, f.Firquantity, f.Firprice, f.Firsum, g.Goodsname,"
                " g.Goodssortname AS GoodsSortname, g.GoodsSortnum, g.spec AS Spec, g.Units,"
                " g.Hstype, g.Hstypenum, g.Pinpai, g.candi AS Candi, g.hw AS Hw, g.IsLocknumRun,"
                " g.Py, c.ckname AS Ckname, c.Cktype,"
                " Fn_GetFzQuan(f.Goodsnum, f.Firquantity) AS FirFzquan,"
                " Fn_GetFzUnits(f.Goodsnum) AS Fzunits FROM ("
                "SELECT s.Goodsnum, s.Cknum, SUM(s.FirQuantity) AS Firquantity,"
                " CASE WHEN SUM(s.FirQuantity) <> 0 THEN SUM(s.FirSum) / SUM(s.FirQuantity)"
                " ELSE 0 END AS Firprice, SUM(s.FirSum) AS Firsum FROM Oth_FirStock s"
                " WHERE 1=1%1 GROUP BY s.Goodsnum, s.Cknum ORDER BY s.Goodsnum, s.Cknum"
                " LIMIT ? OFFSET ?) f LEFT JOIN Z_Goods g ON g.Goodsnum=f.Goodsnum"
                " LEFT JOIN Z_Ck c ON c.cknum=f.Cknum ORDER BY f.Goodsnum, f.Cknum")
                .arg(where);
    // The where binds come before the LIMIT and OFFSET placeholders, which are left for the page
    // values.
    q.before = binds;
    // Counts goods-warehouse groups, not raw rows, so the page count matches the grouped rows
    // shown.
    q.countSql = QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 AS n FROM Oth_FirStock s WHERE "
                                "1=1%1 GROUP BY s.Goodsnum, s.Cknum) t")
                     .arg(where);
    q.countBinds = binds;
    return q;
}

// Builds a grid row for goods not yet saved, with the same keys as QcGoodsListSql's columns and
// zero figures; an empty map means the code names no goods.
QVariantMap QcGoodsNewRow(const QSqlDatabase& db, const QString& goods, const QString& cknum,
                          const QString& ckname)
{
    QVariantMap m;
    QSqlQuery q = RunQuery(
        db,
        QStringLiteral("SELECT Goodsnum, Goodsname, spec, Goodssortname, GoodsSortnum, Hstypenum,"
                       " Hstype, Units, IsLocknumRun, Pinpai, candi, hw, Py,"
                       " Fn_GetFzUnits(Goodsnum) FROM Z_Goods WHERE Goodsnum=?"),
        {goods.trimmed()});
    if (!q.next())
        return m;
    // Must follow the SELECT's column order exactly; fields[i] names q.value(i) for all 14
    // columns.
    const char* const fields[] = {"Goodsnum",     "Goodsname", "Spec",   "GoodsSortname",
                                  "GoodsSortnum", "Hstypenum", "Hstype", "Units",
                                  "IsLocknumRun", "Pinpai",    "Candi",  "Hw",
                                  "Py",           "Fzunits"};
    for (int i = 0; i < 14; ++i)
        m.insert(QLatin1String(fields[i]), q.value(i));
    m.insert(QStringLiteral("Cknum"), cknum.trimmed());
    m.insert(QStringLiteral("Ckname"), ckname);
    m.insert(QStringLiteral("FirFzquan"), QString());
    m.insert(QStringLiteral("Firquantity"), 0.0);
    m.insert(QStringLiteral("Firprice"), 0.0);
    m.insert(QStringLiteral("Firsum"), 0.0);
    return m;
}

// The order is the findType index that QcPickSql uses to choose its search columns.
const QStringList& QcPickFindTypes()
{
    static const QStringList t{QStringLiteral("按编码/名称/助记码"), QStringLiteral("按规格型号"),
                               QStringLiteral("按品牌"), QStringLiteral("按产地"),
                               QStringLiteral("按货位")};
    return t;
}

PagedQuery QcPickSql(const QString& cknum, const QString& sortnum, int findType,
                     const QString& find)
{
    const QSqlDatabase db = DmFrm->ADOConnMain;
    // Row i holds the columns searched for entry i of QcPickFindTypes.
    static const std::vector<QStringList> findCols{
        {"g.Goodsnum", "g.Goodsname", "g.Py"}, {"g.spec"}, {"g.Pinpai"}, {"g.candi"}, {"g.hw"}};
    // Offers only goods not stopped and with no opening row yet in this warehouse.
    QString where = QStringLiteral(
        " FROM Z_Goods g WHERE g.Isstop=0 AND NOT EXISTS (SELECT 1 FROM Oth_FirStock f "
        "WHERE f.Goodsnum=g.Goodsnum AND f.Cknum=?)");
    Binds binds{cknum.trimmed()};
    const QString sort = sortnum.trimmed();
    // Empty or "00" means every sort; anything else is a prefix match, so "01" also finds "0102".
    if (!sort.isEmpty() && sort != QLatin1String("00")) {
        where += QStringLiteral(" AND g.GoodsSortnum %1 ? ESCAPE '\\'").arg(like(db));
        binds << LikeStartsWith(sort);
    }
    const QString text = find.trimmed();
    if (!text.isEmpty()) {
        QStringList ors;
        // findType is clamped, so a value below 0 searches the first entry's columns and one above
        // 4 the last; each column gets its own bind.
        for (const QString& c : findCols.at(size_t(qBound(0, findType, 4)))) {
            ors << QStringLiteral("COALESCE(%1,'') %2 ? ESCAPE '\\'").arg(c, like(db));
            binds << LikeAnywhere(text);
        }
        where += QStringLiteral(" AND (") + ors.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    PagedQuery q;
    q.sql = QStringLiteral("SELECT g.Autoid, g.Sel, g.Goodsnum, g.Goodsname, g.spec, "
                           "g.GoodsSortnum, g.Goodssortname AS GoodsSortname, g.Units, g.Bar, "
                           "g.Hstypenum, g.Hstype, g.Pinpai, g.candi, g.hw, g.IsLocknumRun, g.Py, "
                           "g.Bzq") +
            where + QStringLiteral(" ORDER BY g.Goodsnum LIMIT ? OFFSET ?");
    q.before = binds;
    // Shares the where text and binds but has no ORDER BY or LIMIT.
    q.countSql = QStringLiteral("SELECT COUNT(*)") + where;
    q.countBinds = binds;
    return q;
}

// Method 2 lists its layers from Oth_FirStockFz by in-stock date and then Autoid; every other
// method lists batches from Oth_FirStock in Autoid order.
SqlWithBinds QcBatchesSql(int method, const QString& goods, const QString& cknum)
{
    const Binds b{goods.trimmed(), cknum.trimmed()};
    if (method == 2)
        return {QStringLiteral("SELECT s.Autoid, s.InStockDate, s.FirQuantity, s.FirPrice, "
                               "s.FirSum, g.Units, Fn_GetFzQuan(s.Goodsnum, s.FirQuantity) AS "
                               "firfzQuan, Fn_GetFzUnits(s.Goodsnum) AS fzUnits "
                               "FROM Oth_FirStockFz s LEFT JOIN Z_Goods g ON "
                               "g.Goodsnum=s.Goodsnum WHERE s.Goodsnum=? AND s.Cknum=? "
                               "ORDER BY s.InStockDate, s.Autoid"),
                b};
    return {QStringLiteral("SELECT s.Autoid, s.Batchnum, s.MakeDate, s.FirQuantity, s.FirPrice, "
                           "s.FirSum, g.Units, Fn_GetFzQuan(s.Goodsnum, s.FirQuantity) AS "
                           "firfzQuan, Fn_GetFzUnits(s.Goodsnum) AS fzUnits "
                           "FROM Oth_FirStock s LEFT JOIN Z_Goods g ON g.Goodsnum=s.Goodsnum "
                           "WHERE s.Goodsnum=? AND s.Cknum=? ORDER BY s.Autoid"),
            b};
}

QList<QcSerial> ReadQcSerials(const QSqlDatabase& db, const QString& goods, const QString& cknum)
{
    QList<QcSerial> out;
    QSqlQuery q = RunQuery(db,
                           QStringLiteral("SELECT Locknum, LockRem FROM Oth_FirStockFz WHERE "
                                          "Goodsnum=? AND Cknum=? ORDER BY Autoid"),
                           {goods.trimmed(), cknum.trimmed()});
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString()});
    return out;
}

// Trims every row in place, so the caller's list comes back normalised. The first fault found is
// returned, with 1-based rows in the text and a 0-based *badRow: "A", "B", "A" gives rows 3 and 1
// and *badRow 2. An empty list passes, with *badRow -1.
QString CheckQcSerials(QList<QcSerial>& rows, int* badRow)
{
    QHash<QString, int> seen;
    for (int i = 0; i < rows.size(); ++i) {
        QcSerial& s = rows[i];
        s.locknum = s.locknum.trimmed();
        s.rem = s.rem.trimmed();
        const int n = i + 1;
        if (badRow)
            *badRow = i;
        if (s.locknum.isEmpty())
            return QStringLiteral("第%1行未填写序列号无法保存！").arg(n);
        if (const auto it = seen.constFind(s.locknum); it != seen.constEnd())
            return QStringLiteral("第%1行序列号与第%2行序列号重复，无法保存！").arg(n).arg(*it);
        seen.insert(s.locknum, n);
    }
    if (badRow)
        *badRow = -1;
    return {};
}

QString QcFzQuan(const QSqlDatabase& db, const QString& goods, double quantity)
{
    // The CAST passes the quantity to the database function as NUMERIC.
    return ScalarOn(db, QStringLiteral("SELECT Fn_GetFzQuan(?, CAST(? AS NUMERIC))"),
                    {goods.trimmed(), quantity})
        .toString();
}

// ------------------------------------------------------------------ writing

QcOutcome SaveQcGoodsAvg(const QSqlDatabase& db, const QcAvgInput& in)
{
    const QString goods = in.goods.trimmed(), ck = in.cknum.trimmed();
    return runQc(db, [&](QcOutcome& r) {
        const Figures f = figuresOf(in.quantity, in.price, in.amount);
        const GoodsRow g = goodsOf(db, goods);
        // Absent serials become an empty list, and then no serial row is read or touched.
        QList<QcSerial> serials = in.serials.value_or(QList<QcSerial>{});
        // Checked only for serial-tracked goods; a refusal focuses the quantity field, next to
        // which the serials are entered.
        if (in.serials && g.serial) {
            const QString bad = CheckQcSerials(serials);
            if (!bad.isEmpty())
                throw QcRefusal{bad, QStringLiteral("quantity")};
        }
        // The goods' row in the warehouse is replaced whole: whoever saves
        // last wins, and the unique key keeps it one row.
        MustExec(db, QStringLiteral("DELETE FROM Oth_FirStock WHERE Goodsnum=? AND Cknum=?"),
                 {goods, ck});
        // The average-cost entry always stores an empty batch number.
        r.autoid = insertReturning(db,
                                   QStringLiteral("INSERT INTO Oth_FirStock (Goodsnum, Cknum, "
                                                  "Batchnum, FirQuantity, FirPrice, FirSum) "
                                                  "VALUES (?, ?, '', ?, ?, ?)"),
                                   {goods, ck, f.quantity, f.price, f.amount});
        // Serial rows are replaced whole in the same transaction; when serials are absent or the
        // goods are not serial-tracked, existing Fz rows stay as they are.
        if (in.serials && g.serial) {
            MustExec(db, QStringLiteral("DELETE FROM Oth_FirStockFz WHERE Goodsnum=? AND Cknum=?"),
                     {goods, ck});
            for (const QcSerial& s : serials)
                MustExec(db,
                         QStringLiteral("INSERT INTO Oth_FirStockFz (Goodsnum, Cknum, Locknum, "
                                        "LockRem) VALUES (?, ?, ?, ?)"),
                         {goods, ck, s.locknum, s.rem});
        }
        fillFigures(r, db, goods, f);
    });
}

QcOutcome SaveQcGoodsBatch(const QSqlDatabase& db, const QcBatchInput& in)
{
    const QString goods = in.goods.trimmed(), ck = in.cknum.trimmed();
    const QString batch = in.batch.trimmed();
    return runQc(db, [&](QcOutcome& r) {
        const Figures f = figuresOf(in.quantity, in.price, in.amount);
        const GoodsRow g = goodsOf(db, goods);
        // The goods' own costing method decides, whatever the caller thought.
        if (g.method == 2) {
            // An invalid date is stored as NULL.
            const QVariant date = in.inDate.isValid() ? QVariant(in.inDate) : QVariant();
            // A non-zero autoid edits an existing layer; matching on goods and warehouse as well
            // means an id from other goods updates nothing and is refused as Gone.
            if (in.autoid != 0) {
                if (MustExec(db,
                             QStringLiteral("UPDATE Oth_FirStockFz SET FirQuantity=?, FirPrice=?, "
                                            "FirSum=?, InStockDate=? WHERE Autoid=? AND "
                                            "Goodsnum=? AND Cknum=?"),
                             {f.quantity, f.price, f.amount, date, in.autoid, goods, ck}) == 0)
                    throw QcRefusal{QcText::Gone, {}};
                r.autoid = in.autoid;
            } else {
                // The first layer creates the goods' total row.
                MustExec(db,
                         QStringLiteral("INSERT INTO Oth_FirStock (Goodsnum, Cknum, Batchnum, "
                                        "FirQuantity, FirPrice, FirSum) VALUES (?, ?, '', 0, 0, "
                                        "0) ON CONFLICT DO NOTHING"),
                         {goods, ck});
                r.autoid = insertReturning(
                    db,
                    QStringLiteral("INSERT INTO Oth_FirStockFz (Goodsnum, Cknum, FirQuantity, "
                                   "FirPrice, FirSum, InStockDate) VALUES (?, ?, ?, ?, ?, ?)"),
                    {goods, ck, f.quantity, f.price, f.amount, date});
            }
            // Called after every layer write, so the total row follows its layers, as
            // DeleteQcGoodsBatch also does.
            Engine::SumFirStock(db, goods, ck);
            fillFigures(r, db, goods, f);
            // Method 2 returns here, so the batch number and make date checks below never apply to
            // it.
            return;
        }
        if (batch.isEmpty())
            throw QcRefusal{QcText::NoBatch, QStringLiteral("batch")};
        // Applies to edits too, so the edit branch that keeps the stored date is reached only for
        // goods with bzq 0.
        if (g.bzq != 0 && !in.makeDate.isValid())
            throw QcRefusal{QcText::NeedsMakeDate, QStringLiteral("makedate")};
        // The duplicate test runs for a new entry or a renamed batch only, so an unchanged edit
        // does not clash with its own row; both numbers are compared trimmed.
        const bool newNumber = in.autoid == 0 || batch != in.oldBatch.trimmed();
        if (newNumber && HasRow(db,
                                QStringLiteral("SELECT 1 FROM Oth_FirStock WHERE Goodsnum=? AND "
                                               "Cknum=? AND Batchnum=?"),
                                {goods, ck, batch}))
            throw QcRefusal{QcText::BatchTaken, QStringLiteral("batch")};
        try {
            if (in.autoid != 0) {
                // An edit without a chosen date keeps the stored one.
                const int n =
                    in.makeDate.isValid()
                        ? MustExec(db,
                                   QStringLiteral("UPDATE Oth_FirStock SET FirQuantity=?, "
                                                  "FirPrice=?, FirSum=?, Batchnum=?, MakeDate=? "
                                                  "WHERE Autoid=? AND Goodsnum=? AND Cknum=?"),
                                   {f.quantity, f.price, f.amount, batch, in.makeDate, in.autoid,
                                    goods, ck})
                        : MustExec(db,
                                   QStringLiteral("UPDATE Oth_FirStock SET FirQuantity=?, "
                                                  "FirPrice=?, FirSum=?, Batchnum=? WHERE "
                                                  "Autoid=? AND Goodsnum=? AND Cknum=?"),
                                   {f.quantity, f.price, f.amount, batch, in.autoid, goods, ck});
                if (n == 0)
                    throw QcRefusal{QcText::Gone, {}};
                r.autoid = in.autoid;
            } else {
                r.autoid = insertReturning(
                    db,
                    QStringLiteral("INSERT INTO Oth_FirStock (Goodsnum, Cknum, Batchnum, MakeDate, "
                                   "FirQuantity, FirPrice, FirSum) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                    {goods, ck, batch, in.makeDate.isValid() ? QVariant(in.makeDate) : QVariant(),
                     f.quantity, f.price, f.amount});
            }
        } catch (const DbError& e) {
            // Another operator took the number between the test and the write.
            if (Dialect::IsUniqueViolation(e.error))
                throw QcRefusal{QcText::BatchTaken, QStringLiteral("batch")};
            // Any other database error propagates, and runQc does not catch it.
            throw;
        }
        fillFigures(r, db, goods, f);
    });
}

// Unlike SaveQcGoodsBatch, the table is chosen by the method the caller passes, not the goods'
// own.
QcOutcome DeleteQcGoodsBatch(const QSqlDatabase& db, int method, const QString& goods,
                             const QString& cknum, qint64 autoid)
{
    const QString g = goods.trimmed(), ck = cknum.trimmed();
    return runQc(db, [&](QcOutcome& r) {
        // Only one of two fixed names reaches the SQL through arg.
        const QString table =
            method == 2 ? QStringLiteral("Oth_FirStockFz") : QStringLiteral("Oth_FirStock");
        if (MustExec(db,
                     QStringLiteral("DELETE FROM %1 WHERE Autoid=? AND Goodsnum=? AND Cknum=?")
                         .arg(table),
                     {autoid, g, ck}) == 0)
            throw QcRefusal{QcText::Gone, {}};
        r.autoid = autoid;
        // Deleting a batch row of any other method leaves the goods' remaining batches as they
        // are.
        if (method != 2)
            return;
        // The total row follows its layers, and goes with the last one: an
        // opening row of quantity 0 is never kept.
        if (HasRow(db, QStringLiteral("SELECT 1 FROM Oth_FirStockFz WHERE Goodsnum=? AND Cknum=?"),
                   {g, ck}))
            Engine::SumFirStock(db, g, ck);
        else
            MustExec(db, QStringLiteral("DELETE FROM Oth_FirStock WHERE Goodsnum=? AND Cknum=?"),
                     {g, ck});
    });
}

// Detail rows go first, then the total row; row counts are not checked, so deleting goods with no
// opening rows still succeeds.
QcOutcome DeleteQcGoods(const QSqlDatabase& db, const QString& goods, const QString& cknum)
{
    const QString g = goods.trimmed(), ck = cknum.trimmed();
    return runQc(db, [&](QcOutcome&) {
        MustExec(db, QStringLiteral("DELETE FROM Oth_FirStockFz WHERE Goodsnum=? AND Cknum=?"),
                 {g, ck});
        MustExec(db, QStringLiteral("DELETE FROM Oth_FirStock WHERE Goodsnum=? AND Cknum=?"),
                 {g, ck});
    });
}

// Reads outside any transaction and without runQc, so done is always set, even when no rows exist
// and every figure is 0.
QcOutcome QcGoodsTotals(const QSqlDatabase& db, const QString& goods, const QString& cknum)
{
    QcOutcome r;
    QSqlQuery q = RunQuery(db,
                           QStringLiteral("SELECT SUM(FirQuantity), SUM(FirSum) FROM Oth_FirStock "
                                          "WHERE Goodsnum=? AND Cknum=?"),
                           {goods.trimmed(), cknum.trimmed()});
    if (q.next()) {
        r.quantity = RoundDian(q.value(0).toDouble(), 4);
        r.amount = RoundDian(q.value(1).toDouble(), 4);
    }
    // Four decimals here, against eight in QcPriceOf: quantity 3 with amount 10 gives 3.3333.
    r.price = r.quantity != 0 ? RoundDian(r.amount / r.quantity, 4) : 0.0;
    r.fzQuan = QcFzQuan(db, goods, r.quantity);
    r.done = true;
    return r;
}
