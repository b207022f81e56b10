/*
 * Does the database work behind the account-set windows: options, opening balances, the start of
 * the set, reminder queries and stopping overdue orders, the table designer, and the grid-layout
 * rows of Sys_DevpTabCol. Writes run in transactions, either on the main database or on the
 * configuration database from configDb. Most calls report through an outcome value, a done or
 * saved flag plus a message, rather than throwing. Table and column names that go into SQL text
 * are checked first: designer names by IsDesignIdentifier, layout fields against the schema's
 * column list of Sys_DevpTabCol.
 */
#include "SysSetOps.h"

#include "AcctState.h"
#include "Dialogs.h"
#include "PubState.h"
#include "Schema.h"
#include "SysPub.h"

#include <QRegularExpression>
#include <QSqlDriver>

namespace {

// This is the connection that SaveSysOptions uses for the workstation options and that the layout
// functions use for Sys_DevpTabCol.
QSqlDatabase configDb()
{
    return DmFrm->ADOConnConfig;
}

} // namespace

// ------------------------------------------------------------------ options

const OptionEdits& SysOptionDefaults()
{
    // The first list holds the account-set options and the second the workstation options, which
    // match the two halves SaveSysOptions writes. The table is built once and shared by every
    // call.
    static const OptionEdits d{{{Opt::IsFStock, 0},
                                {Opt::IsFStockOver, 0},
                                {Opt::IsEntmenisOne, 1},
                                {Opt::IsMustSelZh, 1},
                                {Opt::IsMustSelEntmen, 0},
                                {Opt::isczySeeOwnBill, 1},
                                {Opt::IsCzyContSeeCb, 0},
                                {Opt::IsCzyNofind, 1},
                                {Opt::IsCzyContSeeWLYe, 0},
                                {Opt::IsSaveAndSH, 0},
                                {Opt::IsFbank, 0}},
                               {{WsOpt::IsOutPriceMinHint, 1},
                                {WsOpt::SetOutPricenum, 0},
                                {WsOpt::SetOutPrice, QStringLiteral("无")},
                                {WsOpt::SetInPricenum, 0},
                                {WsOpt::SetInPrice, QStringLiteral("无")},
                                {WsOpt::MrBanknum, QString()},
                                {WsOpt::MrBankname, QString()},
                                {WsOpt::Mrcknum, QString()},
                                {WsOpt::Mrckname, QString()},
                                {WsOpt::IsZlAddAutonum, 0},
                                {WsOpt::MrHstypenum, 0},
                                {WsOpt::SetQuandian, 2},
                                {WsOpt::SetPricedian, 2},
                                {WsOpt::SetSumdian, 2},
                                {WsOpt::SetTaxrate, 13},
                                {WsOpt::SetBillLine, 40},
                                {WsOpt::IsAutoLxman, 1},
                                {WsOpt::IsGoodsMrTax, 0},
                                {WsOpt::IsOutXYEDHint, 1},
                                {WsOpt::IsOutSysHint, 1},
                                {WsOpt::IsShowTX, 1},
                                {WsOpt::bit1, 0}}};
    return d;
}

// The workstation row is always written. The account-set row is written only when isOperator is
// false, and a log row is written only when logKind is non-empty. Exceptions are caught here, so
// the caller gets false and the text in error when error is non-null.
bool SaveSysOptions(const OptionEdits& edits, bool isOperator, const QString& logKind,
                    QString* error)
{
    AcctOptions& acct = DmFrm->ADOSys;
    WsOptions& ws = DmFrm->ADOSysCF;
    bool ok = false;
    try {
        // Two databases: the workstation row commits only when the
        // account-set row and its log row are written too.
        TxGuard cf(configDb());
        TxGuard main(MainDb());
        // The workstation options are posted before the account-set ones. A failed Post becomes an
        // exception, so the log row and the commits are never reached.
        for (const auto& [c, v] : edits.ws)
            ws.Set(c, v);
        if (!ws.Post())
            throw std::runtime_error("Sys_SetupCF");
        if (!isOperator) {
            for (const auto& [c, v] : edits.acct)
                acct.Set(c, v);
            if (!acct.Post())
                throw std::runtime_error("Sys_Setup");
        }
        if (!logKind.isEmpty())
            WriteLog(0, QStringLiteral("帐套设置"), logKind, {});
        // Both commits happen only after every write succeeded: the configuration side first, then
        // the main one.
        cf.Commit();
        main.Commit();
        ok = true;
    } catch (const DbError& e) {
        if (error)
            *error = e.error.text();
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromUtf8(e.what());
    }
    // On failure both in-memory option sets are cancelled, so the dialog does not keep values that
    // were never stored.
    if (!ok) {
        // Back to what the database holds.
        acct.Cancel();
        ws.Cancel();
        return false;
    }
    // The decimal-place counts take effect at once for the whole program, and only after a
    // successful save.
    PubState.QuanDian = ws.Int(WsOpt::SetQuandian);
    PubState.PriceDian = ws.Int(WsOpt::SetPricedian);
    PubState.SumDian = ws.Int(WsOpt::SetSumdian);
    return true;
}

bool RestoreSysOptionDefaults(bool isOperator, QString* error)
{
    // The empty logKind means a reset writes no log row.
    return SaveSysOptions(SysOptionDefaults(), isOperator, {}, error);
}

// Finds a bank or a warehouse whose code or name equals the trimmed text. When both a code and
// another row's name match, the row with the lowest Autoid wins. Empty text, or no match, gives an
// empty CodeName without a query being run for empty text.
CodeName ResolveDefaultPick(DefaultPick kind, const QString& typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return {};
    const QString sql = kind == DefaultPick::Bank
                            ? QStringLiteral("SELECT Banknum, Bankname FROM Z_Bank WHERE "
                                             "Banknum=? OR Bankname=? ORDER BY Autoid LIMIT 1")
                            : QStringLiteral("SELECT cknum, ckname FROM Z_Ck WHERE "
                                             "cknum=? OR ckname=? ORDER BY Autoid LIMIT 1");
    QSqlQuery q = RunQuery(MainDb(), sql, {text, text});
    if (!q.next())
        return {};
    return {q.value(0).toString().trimmed(), q.value(1).toString().trimmed()};
}

// Looks up by the trimmed code only, never by name, and returns the trimmed name as text.
QString DefaultPickName(DefaultPick kind, const QString& code)
{
    const QString sql = kind == DefaultPick::Bank
                            ? QStringLiteral("SELECT Bankname FROM Z_Bank WHERE Banknum=?")
                            : QStringLiteral("SELECT ckname FROM Z_Ck WHERE cknum=?");
    return ScalarOn(MainDb(), sql, {code.trimmed()}).toString().trimmed();
}

// ------------------------------------------------------------ opening balances

namespace {
// The supplier descriptor is built once on first use. It names the table, the code column, the
// name column and the sort column that MasterListSql needs.
const MasterKind& gysOpeningKind()
{
    static const MasterKind k = [] {
        MasterKind m;
        m.table = QStringLiteral("Z_Gys");
        m.codeCol = QStringLiteral("gysnum");
        m.nameCol = QStringLiteral("gysname");
        m.sortCol = QStringLiteral("GysSortnum");
        return m;
    }();
    return k;
}
} // namespace

SqlWithBinds OpeningListSql(OpeningKind kind, const QString& sortnum, const QString& find)
{
    switch (kind) {
    case OpeningKind::Bank:
        // Bank rows have no sort tree or quick find, so sortnum and find are ignored for them.
        return {QStringLiteral("SELECT * FROM Z_Bank ORDER BY Banknum"), {}};
    case OpeningKind::Gys:
        return MasterListSql(gysOpeningKind(), sortnum, find, {}, {}, {}, true);
    case OpeningKind::Kh:
        break;
    }
    // The tree leaves out deactivated customers; the quick find does not.
    return MasterListSql(KhKind(), sortnum, find, {}, {}, {}, !find.trimmed().isEmpty());
}

double OpeningNet(const QString& first, const QString& second)
{
    // Text that is not a number counts as 0, so "100" and "30" give 70, and "abc" and "30" give
    // -30.
    return first.trimmed().toDouble() - second.trimmed().toDouble();
}

QString OpeningGoneMessage(OpeningKind kind)
{
    switch (kind) {
    case OpeningKind::Bank:
        return QStringLiteral("该结算账户已被其他用户删除或修改！请点击：“刷新”按钮后重新选择！");
    case OpeningKind::Gys:
        return QStringLiteral("该供应商已被其他用户删除或修改！请点击：“刷新”按钮后重新选择！");
    case OpeningKind::Kh:
        break;
    }
    // Kh, and any value outside the switch, gets the customer text.
    return QStringLiteral("该客户已被其他用户删除或修改！请点击：“刷新”按钮后重新选择！");
}

OpeningOutcome SaveOpeningBalance(OpeningKind kind, const QString& code, double first,
                                  double second)
{
    OpeningOutcome r;
    const QSqlDatabase db = MainDb();
    // The started state is read under LockAccountSetState in the same transaction as the update,
    // so a start running at the same time cannot slip in between the check and the write.
    RunInTransaction(db, [&] {
        // The body starts each run from an empty outcome.
        r = {};
        if (LockAccountSetState(db).started) {
            r.message = QStringLiteral("帐套已启用，期初数据不能修改！");
            return;
        }
        int n = 0;
        switch (kind) {
        case OpeningKind::Bank:
            // A bank row has only one opening balance, so second is not used and r.net stays 0.
            n = MustExec(db, QStringLiteral("UPDATE Z_Bank SET QcBankBal=? WHERE Banknum=?"),
                         {first, code.trimmed()});
            break;
        case OpeningKind::Gys:
            // Suppliers and customers store both sides and their difference: first 500 and second
            // 120 store a balance of 380.
            r.net = first - second;
            n = MustExec(db,
                         QStringLiteral("UPDATE Z_Gys SET Qcyf=?, Qcyuf=?, QcGysBal=? "
                                        "WHERE gysnum=?"),
                         {first, second, r.net, code.trimmed()});
            break;
        case OpeningKind::Kh:
            r.net = first - second;
            n = MustExec(db,
                         QStringLiteral("UPDATE Z_Kh SET Qcys=?, Qcyus=?, Qckhbal=? "
                                        "WHERE khnum=?"),
                         {first, second, r.net, code.trimmed()});
            break;
        }
        // No row updated means the code no longer exists, so the caller gets the kind's message to
        // refresh and pick again.
        if (n == 0) {
            r.message = OpeningGoneMessage(kind);
            return;
        }
        r.saved = true;
    });
    return r;
}

// ---------------------------------------------------------- start of the set

StartOutcome StartAccountSet(const QDate& month, const std::function<void(int)>& step)
{
    const StartOutcome r = StartAccountSetOn(MainDb(), month, step);
    if (r.started && DmFrm->ADOSys.IsOpen())
        DmFrm->ADOSys.Cancel(); // reads the started row
    return r;
}

// ------------------------------------------------------------------ reminders

QString RemindKey(RemindTab tab)
{
    // Both tables are indexed by the enum's value, so their order must follow RemindTab's order:
    // StockUp, StockDown, then the order and bill tabs as listed.
    static const char* const keys[] = {"ckup", "ckdown", "indd", "outdd", "outbill", "inbill"};
    return QLatin1String(keys[int(tab)]);
}

QString RemindCaption(RemindTab tab)
{
    static const char* const captions[] = {"库存超上限",   "库存超下限",     "超期采购订单",
                                           "超期销售订单", "超期应收销售单", "超期应付采购单"};
    return QString::fromUtf8(captions[int(tab)]);
}

namespace {
// The partner of a reminder row: its join on the header's code column, and
// its name as the grid's field.
struct PartnerJoin
{
    QString join, name, alias;
};
// supplier picks Z_Gys and otherwise Z_Kh. The LEFT JOIN keeps reminder rows whose partner row is
// missing, with a null name.
PartnerJoin partnerOf(bool supplier, const QString& headCol)
{
    if (supplier)
        return {QStringLiteral("LEFT JOIN Z_Gys p ON p.gysnum = h.%1").arg(headCol),
                QStringLiteral("p.gysname"), QStringLiteral("gysname")};
    return {QStringLiteral("LEFT JOIN Z_Kh p ON p.khnum = h.%1").arg(headCol),
            QStringLiteral("p.khname"), QStringLiteral("khname")};
}
} // namespace

bool RemindIsOrderTab(RemindTab tab)
{
    // Only the two order tabs can be stopped; StopOrder checks this first.
    return tab == RemindTab::InOrders || tab == RemindTab::OutOrders;
}

SqlWithBinds RemindSql(RemindTab tab, const QDate& today)
{
    const Backend b = Dialect::Of(MainDb());
    switch (tab) {
    case RemindTab::StockUp:
    case RemindTab::StockDown: {
        // A limit of 0 or less means no limit, so those goods are skipped. Stock is summed per
        // goods and warehouse before the compare. Maxstock 50 and quantity 70 give UpQuan 20;
        // Minstock 10 and quantity 4 give downQuan -6.
        const bool up = tab == RemindTab::StockUp;
        const QString lim = up ? QStringLiteral("Maxstock") : QStringLiteral("Minstock");
        return {
            QStringLiteral("SELECT a.Goodsnum, a.Goodsname, a.spec, a.Goodssortname, a.Units, "
                           "a.%1 AS %2, b.Cknum, b.Ckname, b.Quantity, b.Quantity - a.%1 AS %3 "
                           "FROM Z_Goods a JOIN (SELECT s.Goodsnum, s.Cknum, c.ckname AS Ckname, "
                           "SUM(s.Quantity) AS Quantity FROM V_Stock s LEFT JOIN Z_Ck c ON "
                           "c.cknum = s.Cknum GROUP BY s.Goodsnum, s.Cknum, c.ckname) b "
                           "ON b.Goodsnum = a.Goodsnum WHERE a.%1 > 0 AND b.Quantity %4 a.%1 "
                           "ORDER BY a.Goodsnum, b.Cknum")
                .arg(lim, up ? QStringLiteral("MaxQuan") : QStringLiteral("MinQuan"),
                     up ? QStringLiteral("UpQuan") : QStringLiteral("downQuan"),
                     up ? QStringLiteral(">") : QStringLiteral("<")),
            {}};
    }
    case RemindTab::InOrders:
    case RemindTab::OutOrders: {
        const bool in = tab == RemindTab::InOrders;
        const QString head = in ? QStringLiteral("B_GoodsInDD") : QStringLiteral("B_GoodsOutDD");
        const QString due = in ? QStringLiteral("DhDate") : QStringLiteral("fhDate");
        const PartnerJoin p =
            partnerOf(in, in ? QStringLiteral("GysNum") : QStringLiteral("Khnum"));
        // QString::arg fills the lowest-numbered marker first, so the list starting at %2 still
        // lines up with p.name, p.alias and the rest in order. The binds follow the placeholders
        // in text order: the bill type code, today for the overdue day count, and today for the
        // due filter.
        return {QStringLiteral("SELECT h.Billdate, h.Billnum AS billnum, CAST(? AS TEXT) AS "
                               "billtypenum, %2 AS %3, "
                               "h.%4 AS %5, h.Lxmode, y.ygname, h.Zy, SUM(l.Quantity) AS totquan, "
                               "SUM(l.Unitsum) AS Totsum, SUM(l.OverQuan) AS overquan, "
                               "SUM(l.Quantity) - SUM(l.OverQuan) AS NoQuan, %6 AS cqdate "
                               "FROM %7 h JOIN %7List l ON l.Billnum = h.Billnum %8 "
                               "LEFT JOIN Z_Yg y ON y.ygnum = h.Ygnum "
                               "WHERE h.Isstop = 0 AND h.IsSh = 1 AND h.%4 < ? "
                               "GROUP BY h.Billdate, h.Billnum, %2, h.%4, h.Lxmode, y.ygname, h.Zy "
                               "HAVING SUM(l.Quantity) - SUM(l.OverQuan) > 0 "
                               "ORDER BY h.Billdate, h.Billnum")
                    .arg(p.name, p.alias, due, due.toLower(),
                         Dialect::DaysBetween(b, QStringLiteral("h.") + due, QStringLiteral("?")),
                         head, p.join),
                {in ? QStringLiteral("CGDD") : QStringLiteral("XSDD"), today, today}};
    }
    case RemindTab::OutBills:
    case RemindTab::InBills: {
        const bool out = tab == RemindTab::OutBills;
        const QString head = out ? QStringLiteral("B_GoodsOut") : QStringLiteral("B_GoodsIn");
        const QString due = out ? QStringLiteral("GetDay") : QStringLiteral("PayDay");
        const QString paid = out ? QStringLiteral("B_GetList") : QStringLiteral("B_PayList");
        const QString paidCol = out ? QStringLiteral("ThisGet") : QStringLiteral("ThisPay");
        const QString yes = out ? QStringLiteral("YesGet") : QStringLiteral("YesPay");
        const QString no = out ? QStringLiteral("NoGet") : QStringLiteral("NoPay");
        const PartnerJoin p =
            partnerOf(!out, out ? QStringLiteral("KhNum") : QStringLiteral("GysNum"));
        // The inner query works out the received amount: the paid-list sum plus the write-off sum.
        // The outstanding amount is the total less both sums and the discount, with nulls counted
        // as 0. The outer query can then filter on that alias. TotSum 1000, paid 300, written off
        // 200 and discount 100 leave 400, so the bill is listed.
        return {
            QStringLiteral(
                "SELECT * FROM (SELECT h.Billdate, h.Billnum AS billnum, CAST(? AS TEXT) AS "
                "billtypenum, "
                "%2 AS %3, h.%4 AS %5, y.ygname, h.Zy, h.TotSum AS Totsum, h.YhSum AS yhsum, "
                "COALESCE(g.s, 0) + COALESCE(x.s, 0) AS %6, "
                "COALESCE(h.TotSum, 0) - COALESCE(g.s, 0) - COALESCE(x.s, 0) - "
                "COALESCE(h.YhSum, 0) AS %7, %8 AS cqdate "
                "FROM %9 h %10 LEFT JOIN Z_Yg y ON y.ygnum = h.Ygnum "
                "LEFT JOIN (SELECT Oldbillnum, SUM(%11) AS s FROM %12 GROUP BY Oldbillnum) g "
                "ON g.Oldbillnum = h.Billnum "
                "LEFT JOIN (SELECT Oldbillnum, SUM(ThisHx) AS s FROM B_ZjHxList "
                "GROUP BY Oldbillnum) x ON x.Oldbillnum = h.Billnum "
                "WHERE h.IsSh = 1 AND h.%4 < ?) t WHERE t.%7 > 0 ORDER BY t.Billdate, t.billnum")
                .arg(p.name, p.alias, due, due.toLower(), yes, no,
                     Dialect::DaysBetween(b, QStringLiteral("h.") + due, QStringLiteral("?")), head,
                     p.join, paidCol, paid),
            {out ? QStringLiteral("XSCK") : QStringLiteral("CGRK"), today, today}};
    }
    }
    // Reached only for a tab value outside the enum, and returns an empty statement.
    return {};
}

ActionOutcome StopOrder(RemindTab tab, const QString& billnum)
{
    ActionOutcome r;
    // For a stock or bill tab the outcome stays empty, with neither done nor a message.
    if (!RemindIsOrderTab(tab))
        return r;
    const bool in = tab == RemindTab::InOrders;
    // The edit right of the order's bill type is checked before any database work starts.
    CheckRight(in ? QStringLiteral("CGDD") : QStringLiteral("XSDD"), Right::IsEdit);
    const QString table = in ? QStringLiteral("B_GoodsInDD") : QStringLiteral("B_GoodsOutDD");
    const QString number = billnum.trimmed();
    const QSqlDatabase db = MainDb();
    RunInTransaction(db, [&] {
        r = {};
        QSqlQuery q = RunQuery(
            db, QStringLiteral("SELECT IsSh, Isstop FROM %1 WHERE Billnum=?").arg(table), {number});
        // The deleted, stopped and unapproved cases are told apart, in that order, so the user
        // gets the reason the order cannot be stopped.
        if (!q.next()) {
            r.message = QStringLiteral("该订单已被其他用户删除！");
            return;
        }
        if (q.value(1).toInt() == 1) {
            r.message = QStringLiteral("该订单已终止执行！");
            return;
        }
        if (q.value(0).toInt() != 1) {
            r.message = QStringLiteral("该订单已被其他用户反审核！无法终止执行！");
            return;
        }
        // Changes the order only while it is still in the state just read.
        if (MustExec(db,
                     QStringLiteral("UPDATE %1 SET Isstop=1 WHERE Billnum=? AND IsSh=1 "
                                    "AND Isstop=0")
                         .arg(table),
                     {number}) != 1) {
            r.message = QStringLiteral("该订单已被其他用户修改！请重新查询！");
            return;
        }
        WriteLog(in ? 3 : 2, in ? QStringLiteral("采购订单") : QStringLiteral("销售订单"),
                 QStringLiteral("终止订单"), QStringLiteral("单号：") + number);
        r.done = true;
    });
    return r;
}

// ------------------------------------------------------------- table designer

bool IsDesignIdentifier(const QString& name)
{
    // The first character must be a letter or an underscore, with at most 63 characters in all.
    // "_a1" passes, while "1abc", "a-b" and "" fail.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    return re.match(name).hasMatch();
}

namespace {
struct DesignType
{
    const char* name;
    Schema::ColType type;
    int len, scale;
    const char* def;
};
// The column types of the designer, as the schema's own kinds.
const DesignType kDesignTypes[] = {
    {.name = "Dvint", .type = Schema::ColType::Int, .len = 0, .scale = 0},
    {.name = "Dvint0", .type = Schema::ColType::Int, .len = 0, .scale = 0, .def = "0"},
    {.name = "DvStr100", .type = Schema::ColType::Text, .len = 0, .scale = 0},
    {.name = "DvStr200", .type = Schema::ColType::Text, .len = 0, .scale = 0},
    {.name = "DvSTr1000", .type = Schema::ColType::Text, .len = 0, .scale = 0},
    {.name = "DvBit", .type = Schema::ColType::Flag, .len = 0, .scale = 0, .def = "0"},
    {.name = "Dvdate", .type = Schema::ColType::DateTime, .len = 0, .scale = 0},
    {.name = "DvDateNull", .type = Schema::ColType::DateTime, .len = 0, .scale = 0},
    {.name = "DvDec", .type = Schema::ColType::Num, .len = 19, .scale = 6, .def = "0"},
    {.name = "DvDecNull", .type = Schema::ColType::Num, .len = 19, .scale = 6},
    {.name = "DvText", .type = Schema::ColType::Text, .len = 0, .scale = 0},
    {.name = "DvChar1", .type = Schema::ColType::Text, .len = 0, .scale = 0},
    {.name = "Dvimg", .type = Schema::ColType::Blob, .len = 0, .scale = 0},
    {.name = "Dvmoney", .type = Schema::ColType::Num, .len = 19, .scale = 4, .def = "0"},
};

// The match ignores case and surrounding spaces, so " dvint " finds Dvint. An unknown name gives
// null.
const DesignType* findDesignType(const QString& name)
{
    for (const DesignType& t : kDesignTypes)
        if (name.trimmed().compare(QLatin1String(t.name), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// A checked name, quoted. PostgreSQL folds the unquoted names of every other
// statement to lower case, so the quoted name is folded the same way and the
// table stays reachable without quotes; SQLite ignores case anyway.
QString designIdent(const QSqlDatabase& db, const QString& name, QSqlDriver::IdentifierType type)
{
    // The name is passed to the driver's escapeIdentifier, which quotes it for that back end.
    return db.driver()->escapeIdentifier(
        Dialect::Of(db) == Backend::PostgreSQL ? name.toLower() : name, type);
}

QString badNameMessage(const QString& name)
{
    return QStringLiteral("名称“%1”不合法：只能由字母、数字和下划线组成，且不能以数字开头！")
        .arg(name);
}
} // namespace

const QStringList& DesignColumnTypes()
{
    // The list is built once, in the order of kDesignTypes, for the designer's type box.
    static const QStringList names = [] {
        QStringList l;
        for (const DesignType& t : kDesignTypes)
            l << QLatin1String(t.name);
        return l;
    }();
    return names;
}

// Empty output means either the type is unknown or the column name fails IsDesignIdentifier.
// BuildDesignTable uses that empty result to report the column.
QString DesignColumnSql(const QSqlDatabase& db, const QString& column, const QString& coltype)
{
    const DesignType* t = findDesignType(coltype);
    if (!t || !IsDesignIdentifier(column))
        return {};
    Schema::Column c;
    c.name = designIdent(db, column, QSqlDriver::FieldName);
    c.type = t->type;
    c.len = t->len;
    c.scale = t->scale;
    if (t->def)
        c.def = QLatin1String(t->def);
    return Schema::RenderColumn(c, Dialect::Of(db));
}

void CheckDesignerRight()
{
    // Two checks must both pass: the user must have UserMod 0 and must also hold the run right of
    // devpCol.
    if (PubState.UserMod != 0)
        Refuse(QStringLiteral("您的权限不够！只有管理员可以执行该操作！"));
    CheckRight(QStringLiteral("devpCol"), Right::IsRun);
}

// A new table is refused when it is already in the catalogue, or when a table of that name already
// exists in the database. It is stored with Modtype 'T' and IsStat 0, meaning it is not yet built;
// BuildDesignTable later sets IsStat to 1.
ActionOutcome AddDesignTable(const QString& tabname, const QString& tabs, const QString& rem)
{
    CheckDesignerRight();
    ActionOutcome r;
    const QString name = tabname.trimmed();
    if (name.isEmpty()) {
        r.message = QStringLiteral("必须输入表名！");
        return r;
    }
    if (!IsDesignIdentifier(name)) {
        r.message = badNameMessage(name);
        return r;
    }
    const QSqlDatabase db = MainDb();
    RunInTransaction(db, [&] {
        r = {};
        if (HasRow(db, QStringLiteral("SELECT 1 FROM Sys_Table WHERE Tabname=?"), {name}) ||
            Dialect::TableExists(db, name)) {
            r.message = QStringLiteral("表名重复，请重新录入！");
            return;
        }
        MustExec(db,
                 QStringLiteral("INSERT INTO Sys_Table (Modtype, Tabname, Tabs, Rem, Creatdate, "
                                "IsStat) VALUES ('T', ?, ?, ?, ?, 0)"),
                 {name, tabs.trimmed(), rem.trimmed(), GetServerTimeOn(db)});
        r.done = true;
    });
    return r;
}

// The column goes only into the catalogue with IsStat 0; the real column is made by
// BuildDesignTable. The canonical type name is stored rather than the user's spelling, so "dvint"
// is saved as Dvint.
ActionOutcome AddDesignColumn(const QString& tabname, const QString& colkey, const QString& colname,
                              const QString& coltype)
{
    CheckDesignerRight();
    ActionOutcome r;
    const QString key = colkey.trimmed();
    if (!IsDesignIdentifier(key)) {
        // An empty key gets its own message; any other bad key gets the naming rule.
        r.message = key.isEmpty() ? QStringLiteral("必须输入字段字！") : badNameMessage(key);
        return r;
    }
    const DesignType* t = findDesignType(coltype);
    if (!t) {
        r.message = QStringLiteral("必须选择数据类型！");
        return r;
    }
    const QSqlDatabase db = MainDb();
    RunInTransaction(db, [&] {
        r = {};
        // Only designer tables with Modtype 'T' take new columns, and the key must be unique
        // within the table.
        if (!HasRow(db, QStringLiteral("SELECT 1 FROM Sys_Table WHERE Tabname=? AND Modtype='T'"),
                    {tabname.trimmed()})) {
            r.message = QStringLiteral("该表已被删除！请刷新后重新选择！");
            return;
        }
        if (HasRow(db, QStringLiteral("SELECT 1 FROM Sys_TabCol WHERE Tabname=? AND Colkey=?"),
                   {tabname.trimmed(), key})) {
            r.message = QStringLiteral("字段字重复，请重新录入！");
            return;
        }
        MustExec(db,
                 QStringLiteral("INSERT INTO Sys_TabCol (Tabname, Colkey, Colname, Coltype, IsKey, "
                                "IsStat, Creatdate) VALUES (?, ?, ?, ?, 0, 0, ?)"),
                 {tabname.trimmed(), key, colname.trimmed(), QLatin1String(t->name),
                  GetServerTimeOn(db)});
        r.done = true;
    });
    return r;
}

ActionOutcome BuildDesignTable(const QString& tabname)
{
    CheckDesignerRight();
    ActionOutcome r;
    const QString name = tabname.trimmed();
    if (!IsDesignIdentifier(name)) {
        r.message = badNameMessage(name);
        return r;
    }
    const QSqlDatabase db = MainDb();
    // Both back ends change their schema inside a transaction: the table,
    // its columns and the marks that say so are written together or not at
    // all.
    TxGuard tx(db);
    QSqlQuery t = RunQuery(
        db, QStringLiteral("SELECT IsStat FROM Sys_Table WHERE Tabname=? AND Modtype='T'"), {name});
    if (!t.next()) {
        r.message = QStringLiteral("该表已被删除！请刷新后重新选择！");
        return r;
    }
    // A table not yet built is created with all its columns. A built one only gets the columns
    // whose IsStat is still 0, added through ALTER TABLE.
    const bool created = t.value(0).toInt() == 1;
    QStringList defs;
    QSqlQuery c = RunQuery(
        db,
        QStringLiteral(
            "SELECT Colkey, Coltype, IsStat FROM Sys_TabCol WHERE Tabname=? ORDER BY Autoid"),
        {name});
    bool any = false;
    while (c.next()) {
        // any counts every catalogue column, including skipped ones. A built table whose columns
        // are all built therefore runs no ALTER, yet still gets marked and reports done.
        any = true;
        if (created && c.value(2).toInt() == 1)
            continue;
        const QString key = c.value(0).toString().trimmed();
        const QString def = DesignColumnSql(db, key, c.value(1).toString());
        // A valid key with an empty definition means the stored type is not one of kDesignTypes.
        if (def.isEmpty()) {
            r.message = IsDesignIdentifier(key)
                            ? QStringLiteral("字段“%1”的数据类型不正确！").arg(key)
                            : badNameMessage(key);
            return r;
        }
        defs << def;
    }
    if (!any) {
        r.message = QStringLiteral("无数据！");
        return r;
    }
    const QString table = designIdent(db, name, QSqlDriver::TableName);
    if (created) {
        for (const QString& def : defs)
            MustExec(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(table, def));
    } else {
        MustExec(
            db, QStringLiteral("CREATE TABLE %1 (%2)").arg(table, defs.join(QStringLiteral(", "))));
    }
    // Every column of the table and the table itself are marked as built in the same transaction
    // as the schema change.
    MustExec(db, QStringLiteral("UPDATE Sys_TabCol SET IsStat=1 WHERE Tabname=?"), {name});
    MustExec(db, QStringLiteral("UPDATE Sys_Table SET IsStat=1 WHERE Tabname=?"), {name});
    tx.Commit();
    r.done = true;
    return r;
}

// A column that was already built is dropped from the real table first; one never built only
// leaves the catalogue. Either way its Sys_TabCol row is deleted.
ActionOutcome DropDesignColumn(qint64 autoid)
{
    CheckDesignerRight();
    ActionOutcome r;
    const QSqlDatabase db = MainDb();
    TxGuard tx(db);
    QSqlQuery q = RunQuery(
        db, QStringLiteral("SELECT Tabname, Colkey, IsStat FROM Sys_TabCol WHERE Autoid=?"),
        {autoid});
    if (!q.next()) {
        r.message = QStringLiteral("该字段已被删除！");
        return r;
    }
    const QString table = q.value(0).toString().trimmed();
    const QString key = q.value(1).toString().trimmed();
    if (q.value(2).toInt() == 1) {
        if (!IsDesignIdentifier(table) || !IsDesignIdentifier(key)) {
            // The message names the table when the table name is the bad one, and otherwise the
            // key.
            r.message = badNameMessage(IsDesignIdentifier(table) ? key : table);
            return r;
        }
        MustExec(db, QStringLiteral("ALTER TABLE %1 DROP COLUMN %2")
                         .arg(designIdent(db, table, QSqlDriver::TableName),
                              designIdent(db, key, QSqlDriver::FieldName)));
    }
    MustExec(db, QStringLiteral("DELETE FROM Sys_TabCol WHERE Autoid=?"), {autoid});
    tx.Commit();
    r.done = true;
    return r;
}

QString ObjectDefinition(const QString& name)
{
    const QSqlDatabase db = MainDb();
    QStringList parts;
    // Under PostgreSQL the lookup ignores case and stays in the current schema. It returns views
    // and materialized views, rebuilt as CREATE VIEW text, followed by every function of that name
    // in oid order.
    if (Dialect::Of(db) == Backend::PostgreSQL) {
        QSqlQuery v =
            RunQuery(db,
                     QStringLiteral("SELECT pg_get_viewdef(c.oid, true) FROM pg_catalog.pg_class c "
                                    "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                                    "WHERE lower(c.relname) = lower(?) AND "
                                    "n.nspname = current_schema() AND c.relkind IN ('v','m')"),
                     {name});
        while (v.next())
            parts << QStringLiteral("CREATE VIEW %1 AS\n").arg(name) + v.value(0).toString();
        QSqlQuery f =
            RunQuery(db,
                     QStringLiteral("SELECT pg_get_functiondef(p.oid) FROM pg_catalog.pg_proc p "
                                    "JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace "
                                    "WHERE lower(p.proname) = lower(?) AND "
                                    "n.nspname = current_schema() ORDER BY p.oid"),
                     {name});
        while (f.next())
            parts << f.value(0).toString();
    } else {
        // Under SQLite any sqlite_master entry of that name with stored SQL is returned, whether
        // table, index, view or trigger. Entries without SQL text are left out.
        QSqlQuery q = RunQuery(db,
                               QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ? "
                                              "COLLATE NOCASE AND sql IS NOT NULL"),
                               {name});
        while (q.next())
            parts << q.value(0).toString();
    }
    // Parts are separated by a blank line; no match gives an empty string.
    return parts.join(QStringLiteral("\n\n"));
}

// ---------------------------------------------------------------- grid layouts

namespace {
// Columns of Sys_DevpTabCol, spelled as the schema spells them.
QString layoutColumn(const QString& field)
{
    // The result is the schema's spelling of a field, matched without regard to case, or empty
    // when there is no such column. Only this spelling is ever put into the SQL text of the layout
    // updates.
    const Schema::Table* t =
        Schema::FindTable(Schema::Db::Config, QStringLiteral("Sys_DevpTabCol"));
    if (!t)
        return {};
    for (const Schema::Column& c : t->columns)
        if (c.name.compare(field, Qt::CaseInsensitive) == 0)
            return c.name;
    return {};
}

bool layoutIntColumn(const QString& column)
{
    const Schema::Table* t =
        Schema::FindTable(Schema::Db::Config, QStringLiteral("Sys_DevpTabCol"));
    for (const Schema::Column& c : t->columns)
        if (c.name == column)
            return c.type == Schema::ColType::Int || c.type == Schema::ColType::Flag;
    return false;
}

// The value of a field typed as text, in the column's kind; invalid when an
// integer column gets something else.
QVariant layoutValue(const QString& column, const QVariant& v)
{
    // A text column keeps null as null and otherwise takes the value's text.
    if (!layoutIntColumn(column))
        return v.isNull() ? QVariant() : QVariant(v.toString());
    // For an integer or flag column, blank gives 0, "12" gives 12, and "abc" gives an invalid
    // value that the caller refuses.
    if (v.isNull() || v.toString().trimmed().isEmpty())
        return 0;
    bool ok = false;
    const int n = v.toString().trimmed().toInt(&ok);
    return ok ? QVariant(n) : QVariant();
}
} // namespace

const QStringList& LayoutBatchFields()
{
    // These are the only fields a batch change may set; SetLayoutField matches them without regard
    // to case.
    static const QStringList f{"modtype", "modname", "billtype", "billname",
                               "tabtype", "tabname", "Isvis",    "Iscolsetup",
                               "colname", "colkey",  "colwidth"};
    return f;
}

ActionOutcome SetLayoutField(const QList<qint64>& autoids, const QString& field,
                             const QString& value)
{
    ActionOutcome r;
    bool listed = false;
    for (const QString& f : LayoutBatchFields())
        listed = listed || f.compare(field, Qt::CaseInsensitive) == 0;
    const QString column = listed ? layoutColumn(field) : QString();
    if (column.isEmpty()) {
        r.message = QStringLiteral("必须选择修改字段");
        return r;
    }
    const QVariant v = layoutValue(column, value);
    if (!v.isValid()) {
        r.message = QStringLiteral("“%1”必须是整数！").arg(field);
        return r;
    }
    // One update per row runs in a single configuration transaction. An empty list changes nothing
    // and still reports done.
    RunInTransaction(configDb(), [&] {
        for (qint64 id : autoids)
            MustExec(configDb(),
                     QStringLiteral("UPDATE Sys_DevpTabCol SET %1=? WHERE Autoid=?").arg(column),
                     {v, id});
    });
    r.done = true;
    return r;
}

ActionOutcome RenumberLayoutRows(const QList<qint64>& autoidsInOrder)
{
    // The rows get Colnum 1, 2, 3 in list order: ids 7, 3 and 9 become 1, 2 and 3.
    RunInTransaction(configDb(), [&] {
        int n = 0;
        for (qint64 id : autoidsInOrder)
            MustExec(configDb(),
                     QStringLiteral("UPDATE Sys_DevpTabCol SET Colnum=? WHERE Autoid=?"),
                     {++n, id});
    });
    return {true, {}};
}

ActionOutcome CopyLayoutRows(const QString& modtype, const QString& billtype, const QString& field,
                             const QString& newValue)
{
    ActionOutcome r;
    if (modtype.trimmed().isEmpty()) {
        r.message = QStringLiteral("必须选择模块类型");
        return r;
    }
    if (billtype.trimmed().isEmpty()) {
        r.message = QStringLiteral("必须选择单据类型");
        return r;
    }
    // The field name is compared in lower case, so "BillType" is accepted. The prompt text 新单据类型名称
    // counts as no input.
    const QString f = field.toLower();
    if (f != QLatin1String("modtype") && f != QLatin1String("billtype") &&
        f != QLatin1String("tabtype")) {
        r.message = QStringLiteral("必须选择所要修改的新字段");
        return r;
    }
    const QString value = newValue.trimmed();
    if (value.isEmpty() || value == QStringLiteral("新单据类型名称")) {
        r.message = QStringLiteral("必须录入新数据内容");
        return r;
    }
    int tabtype = 0;
    // Only tabtype needs a number; a value such as "2a" is refused before any copy.
    if (f == QLatin1String("tabtype")) {
        bool ok = false;
        tabtype = value.toInt(&ok);
        if (!ok) {
            r.message = QStringLiteral("“tabtype”必须是整数！");
            return r;
        }
    }
    const QSqlDatabase db = configDb();
    RunInTransaction(db, [&] {
        QSqlQuery q = RunQuery(
            db,
            QStringLiteral("SELECT Modtype, Modname, Billtype, Billname, Tabtype, Colname, Colkey, "
                           "Colwidth, Colnum, IsSum, Isdian, diantype, IsColsetup, IsVis "
                           "FROM Sys_DevpTabCol WHERE Modtype=? AND Billtype=? ORDER BY Autoid"),
            {modtype.trimmed(), billtype.trimmed()});
        // Every row of the chosen module and bill pair is copied, with the one key replaced and
        // Tabname left empty.
        while (q.next()) {
            QVariant mt = q.value(0), mn = q.value(1), bt = q.value(2), bn = q.value(3),
                     tt = q.value(4);
            // The paired name no longer describes the new key.
            if (f == QLatin1String("modtype")) {
                mt = value;
                mn = QString();
            } else if (f == QLatin1String("billtype")) {
                bt = value;
                bn = QString();
            } else {
                tt = tabtype;
            }
            MustExec(
                db,
                QStringLiteral("INSERT INTO Sys_DevpTabCol (Modtype, Modname, Billtype, "
                               "Billname, Tabtype, Tabname, Colname, Colkey, Colwidth, Colnum, "
                               "IsSum, Isdian, diantype, IsColsetup, IsVis) "
                               "VALUES (?,?,?,?,?,'',?,?,?,?,?,?,?,?,?)"),
                {mt, mn, bt, bn, tt, q.value(5), q.value(6), q.value(7), q.value(8), q.value(9),
                 q.value(10), q.value(11), q.value(12), q.value(13)});
        }
    });
    r.done = true;
    return r;
}

// The copy keeps the row's module, bill and tab keys, and gets Colnum one higher and every flag at
// 0. The result is the table's largest Autoid after the insert, or 0 when the source row does not
// exist.
qint64 CopyLayoutRow(qint64 autoid)
{
    const QSqlDatabase db = configDb();
    qint64 id = 0;
    RunInTransaction(db, [&] {
        id = 0;
        QSqlQuery q =
            RunQuery(db,
                     QStringLiteral("SELECT Modtype, Modname, Billtype, Billname, Tabtype, "
                                    "Tabname, Colnum, IsVis, IsColsetup "
                                    "FROM Sys_DevpTabCol WHERE Autoid=?"),
                     {autoid});
        if (!q.next())
            return;
        // Caption and field are left for the developer to fill in.
        MustExec(db,
                 QStringLiteral("INSERT INTO Sys_DevpTabCol (Modtype, Modname, Billtype, Billname, "
                                "Tabtype, Tabname, Colnum, IsVis, IsColsetup, IsSum, Isdian, "
                                "IsSeecolor, IsMustVis, IsColNovis) "
                                "VALUES (?,?,?,?,?,?,?,?,?,0,0,0,0,0)"),
                 {q.value(0), q.value(1), q.value(2), q.value(3), q.value(4), q.value(5),
                  q.value(6).toInt() + 1, q.value(7), q.value(8)});
        id = ScalarOn(db, QStringLiteral("SELECT MAX(Autoid) FROM Sys_DevpTabCol")).toLongLong();
    });
    return id;
}

// Only rows that users may set up, those with IsColsetup 1, get their current number, caption,
// width and visibility copied into the Rep columns.
ActionOutcome SaveLayoutDefaults(const QList<qint64>& autoids)
{
    RunInTransaction(configDb(), [&] {
        for (qint64 id : autoids)
            MustExec(configDb(),
                     QStringLiteral("UPDATE Sys_DevpTabCol SET RepColnum=Colnum, "
                                    "RepColname=Colname, RepColwidth=Colwidth, RepIsvis=IsVis "
                                    "WHERE Autoid=? AND IsColsetup=1"),
                     {id});
    });
    return {true, {}};
}

// The columns are read from Sys_TabCol on the main database and written to the configuration
// database. Each becomes a layout row under module Oth with the table name as Billtype and width
// 80, numbered 1..n in catalogue order.
ActionOutcome MakeTableLayout(const QString& tabname)
{
    ActionOutcome r;
    QList<std::pair<QVariant, QVariant>> cols;
    QSqlQuery q = RunQuery(
        MainDb(),
        QStringLiteral("SELECT Colname, Colkey FROM Sys_TabCol WHERE Tabname=? ORDER BY Autoid"),
        {tabname.trimmed()});
    while (q.next())
        cols.append({q.value(0), q.value(1)});
    // A table without catalogue columns writes nothing.
    if (cols.isEmpty()) {
        r.message = QStringLiteral("无数据！");
        return r;
    }
    RunInTransaction(configDb(), [&] {
        int n = 0;
        for (const auto& [caption, key] : cols)
            MustExec(configDb(),
                     QStringLiteral("INSERT INTO Sys_DevpTabCol (Modtype, Modname, Billtype, "
                                    "Colname, Colkey, Colwidth, Colnum) "
                                    "VALUES ('Oth', '其他', ?, ?, ?, 80, ?)"),
                     {tabname.trimmed(), caption, key, ++n});
    });
    r.done = true;
    return r;
}

ActionOutcome DeleteLayoutRow(qint64 autoid)
{
    RunInTransaction(configDb(), [&] {
        MustExec(configDb(), QStringLiteral("DELETE FROM Sys_DevpTabCol WHERE Autoid=?"), {autoid});
    });
    // The result is always done, whether or not the row existed.
    return {true, {}};
}

void SaveLayoutRow(qint64 autoid, const QVariantMap& values)
{
    QStringList sets;
    Binds binds;
    // Keys that are not columns of Sys_DevpTabCol are skipped, and so is Autoid. One bad integer
    // refuses the whole save before anything is written.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QString column = layoutColumn(it.key());
        if (column.isEmpty() || column == QLatin1String("Autoid"))
            continue;
        const QVariant v = layoutValue(column, it.value());
        if (!v.isValid())
            Refuse(QStringLiteral("“%1”必须是整数！").arg(column));
        sets << column + QStringLiteral("=?");
        binds << v;
    }
    // With nothing to set no statement runs.
    if (sets.isEmpty())
        return;
    // The id is bound last, after the values, to match the WHERE placeholder that follows the SET
    // list.
    binds << autoid;
    RunInTransaction(configDb(), [&] {
        MustExec(configDb(),
                 QStringLiteral("UPDATE Sys_DevpTabCol SET %1 WHERE Autoid=?").arg(sets.join(',')),
                 binds);
    });
}
