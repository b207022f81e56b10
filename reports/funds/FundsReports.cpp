// The funds family: the receivable, payable and account ledgers, the
// account balance list, and the receivable and payable summaries.
#include "BalIOMx.h"
#include "Engine.h"
#include "FundsCommon.h"
#include "PubState.h"
#include "Reconcile.h"
#include "ReportEngine.h"

using namespace Reports;

namespace {

// ---- The three ledgers ----

struct LedgerSpec
{
    // The report's key, title and object, as handed to ReportDef::Named.
    ReportNames names;
    // Passed unchanged to C_BalIOMx as its kind argument.
    const char* kind;       // C_BalIOMx kind
    // Becomes the report's only key column. ledgerCode matches it against drill-down keys without
    // regard to case.
    const char* keyColumn;  // the drill-down key naming the partner or account
    // Returned by the check when ledgerCode finds no code, which stops the run.
    const char* refusal;    // no partner or account
    // Only the layout reads these three; the data set's field names stay the same for every kind.
    const char* addCaption; // captions of the three amounts
    const char* decCaption;
    const char* balCaption;
};

// One entry per kind, and addLedgers registers one report from each. The array lives for the whole
// program, so the spec pointers that the lambdas capture stay valid after registration.
const LedgerSpec kLedgers[] = {
    {.names = {.key = "zj_yskmx", .title = "应收账款明细表", .object = "TFindZj_YSkMxListFrm"},
     .kind = "S",
     .keyColumn = "khnum",
     .refusal = "必须选择一个客户！",
     .addCaption = "增加应收款",
     .decCaption = "收回应收款",
     .balCaption = "应收款余额"},
    {.names = {.key = "zj_yfkmx", .title = "应付账款明细表", .object = "TFindZj_YfkMxListfrm"},
     .kind = "F",
     .keyColumn = "gysnum",
     .refusal = "必须选择一个供应商！",
     .addCaption = "增加应付款",
     .decCaption = "支付应付款",
     .balCaption = "应付款余额"},
    {.names = {.key = "zj_bankmx", .title = "账户收支明细表", .object = "TFindZj_BankMxfrm"},
     .kind = "B",
     .keyColumn = "banknum",
     .refusal = "必须选择一个结算账户！",
     .addCaption = "收入",
     .decCaption = "支出",
     .balCaption = "余额"},
};

// The partner or account a ledger shows: a drill-down's key, else the code
// its picker gave. A typed name names nothing: the bar's boxes are filled
// by their pickers only.
QString ledgerCode(const LedgerSpec& l, const ConditionSet& c)
{
    // A drill-down key wins over the picker, and the first key whose column matches is the one
    // taken. Example: the account balance list drills with key "banknum", which matches the
    // account ledger's keyColumn.
    for (const KeyCondition& k : c.keys)
        if (k.column.compare(QLatin1String(l.keyColumn), Qt::CaseInsensitive) == 0)
            return k.value.toString().trimmed();
    // S reads the customer box and F the supplier box. Any other kind falls through to the account
    // box.
    const QString kind = QLatin1String(l.kind);
    if (kind == QLatin1String("S"))
        return c.kh.code.trimmed();
    if (kind == QLatin1String("F"))
        return c.gys.code.trimmed();
    return c.bank.code.trimmed();
}

// Both the ledgers and the reconciliation statement use this. It picks out their opening and
// closing rows by the Billtype text, which C_BalIOMx writes into those rows.
RowColours greyEnds(const DataSet& rows, int row)
{
    RowColours c;
    // Value is trimmed before comparing, so padded type text still matches.
    const QString t = rows.Value(row, QStringLiteral("Billtype")).toString().trimmed();
    if (t == S("期末余额") || t == S("期初余额"))
        c.background = 0xEEEEEE;
    return c;
}

void addLedgers()
{
    // Registers the three ledgers one after another, in the array's order.
    for (const LedgerSpec& l : kLedgers) {
        ReportDef d = ReportDef::Named(l.names);
        d.keyColumns = {QLatin1String(l.keyColumn)};
        const QString kind = QLatin1String(l.kind);
        // The date bar plus the single picker box of this ledger's kind; ledgerCode reads that box
        // when no drill-down key is given.
        d.filters = {Filter::Std(Box::Dates),
                     Filter::Std(kind == QLatin1String("S")   ? Box::Kh
                                 : kind == QLatin1String("F") ? Box::Gys
                                                              : Box::Bank)};
        d.dateCheckText = S("查询起始日期不能大于结束日期！");
        // A pointer into kLedgers rather than a copy of the loop variable. Both lambdas capture
        // it, and they run long after this loop has finished.
        const LedgerSpec* spec = &l;
        // Refuses the run with the kind's message when neither a drill-down key nor the picker
        // supplies a code.
        d.check = [spec](const QSqlDatabase&, const ConditionSet& c) {
            return ledgerCode(*spec, c).isEmpty() ? S(spec->refusal) : QString();
        };
        // All rows come from C_BalIOMx and nothing from a source query. Its std::invalid_argument
        // cannot be raised here, since every spec carries S, F or B.
        d.compute = [spec](const ComputedRun& r, DataSet& out) {
            C_BalIOMx(r.db, r.conds.sdate, r.conds.edate, ledgerCode(*spec, r.conds),
                      QLatin1String(spec->kind), out);
        };
        // A row's bill opens from its billtypenum and billnum. The opening and closing rows carry
        // empty strings in both fields.
        Grouping g;
        g.drill.kind = Drill::Bill;
        g.drill.billTypeColumn = QStringLiteral("billtypenum");
        g.drill.billnumColumn = QStringLiteral("billnum");
        d.groupings = {g};
        // The running balance is only right in the order C_BalIOMx appended the rows, so the
        // report is marked unsorted.
        d.unsorted = true;
        d.rowNumbers = false;
        d.runAtOnce = true;
        d.countText.clear();
        d.printLogs = false;
        // There is no footer. None of the amount columns below is flagged as a sum, since a sum of
        // running balances would mean nothing.
        d.footer = false;
        // The partner ledgers open a row's bill with 查看单据, the account
        // ledger with 查看.
        d.buttonCaptions = {{QStringLiteral("Bfind"), QString()}};
        // The account ledger keeps BMxSee with an empty caption and adds no Bsee. The partner
        // ledgers give BMxSee its own caption and add Bsee.
        if (kind == QLatin1String("B"))
            d.buttonCaptions.push_back({QStringLiteral("BMxSee"), QString()});
        else
            d.buttonCaptions.insert(
                d.buttonCaptions.end(),
                {{QStringLiteral("BMxSee"), S("查看单据")}, {QStringLiteral("Bsee"), QString()}});
        // Shades the opening and closing rows grey.
        d.rowColours = greyEnds;
        // The layout shows neither billtypenum nor YhSum, although the data set carries both. The
        // bill drill-down still reads billtypenum.
        d.layouts = {{0,
                      d.title,
                      {{QStringLiteral("Billdate"), S("单据日期"), 80},
                       {QStringLiteral("Billtype"), S("单据类型"), 90},
                       {QStringLiteral("billnum"), S("单据编号"), 130},
                       {QStringLiteral("Othbilltype"), S("业务类型"), 80},
                       {QStringLiteral("zy"), S("摘要"), 140},
                       {QStringLiteral("pjnum"), S("票据号"), 80},
                       {QStringLiteral("ygname"), S("业务员"), 60},
                       {QStringLiteral("bmname"), S("部门"), 60},
                       {.field = QStringLiteral("AddSum"),
                        .caption = S(l.addCaption),
                        .width = 90,
                        .dian = QStringLiteral("s")},
                       {.field = QStringLiteral("DecSum"),
                        .caption = S(l.decCaption),
                        .width = 90,
                        .dian = QStringLiteral("s")},
                       {.field = QStringLiteral("BalSum"),
                        .caption = S(l.balCaption),
                        .width = 90,
                        .dian = QStringLiteral("s")}}}};
        RegisterReport(d);
    }
}

// ---- Account balances ----

void addBankBalances()
{
    // Lists the settlement accounts straight from Z_Bank, with no date bar and no filters, showing
    // each account's opening and kept balance.
    ReportDef d = ReportDef::Named(
        {.key = "zj_bankhz", .title = "结算账户余额表", .object = "TFindZj_BankHzfrm"});
    d.source = QStringLiteral("Z_Bank");
    d.alias = QStringLiteral("Z_Bank");
    d.dateBar = DateBar::Hidden;
    // Set to true on this report.
    d.wholeRead = true;
    d.filters = {};
    Grouping g;
    g.orderBy = QStringLiteral("Banknum");
    g.drill.kind = Drill::Report;
    g.drill.report = QStringLiteral("zj_bankmx");
    // Maps the list's Banknum column to the key "banknum", which the account ledger's ledgerCode
    // accepts as its account code.
    g.drill.keys = {{QStringLiteral("Banknum"), QStringLiteral("banknum")}};
    g.drill.serverMonth = true;
    d.groupings = {g};
    d.runAtOnce = true;
    d.detail = false;
    d.exportToday = true;
    d.printLogs = false;
    // BMxSee is captioned for opening the account's ledger through the drill-down above.
    d.buttonCaptions = {{QStringLiteral("Bfind"), QString()},
                        {QStringLiteral("BMxSee"), S("收支明细")}};
    // Both balance columns are summed over all accounts.
    d.layouts = {{0,
                  d.title,
                  {{QStringLiteral("Banknum"), S("账户编码"), 80},
                   {QStringLiteral("Bankname"), S("账户名称"), 120},
                   {QStringLiteral("Yhname"), S("开户银行"), 120},
                   {QStringLiteral("Yhnum"), S("银行账号"), 140},
                   {.field = QStringLiteral("QcBankBal"),
                    .caption = S("期初余额"),
                    .width = 90,
                    .sum = true,
                    .dian = QStringLiteral("s")},
                   {.field = QStringLiteral("BankBal"),
                    .caption = S("当前余额"),
                    .width = 90,
                    .sum = true,
                    .dian = QStringLiteral("s")},
                   {QStringLiteral("rem"), S("备注"), 120}}}};
    RegisterReport(d);
}

// ---- Receivable and payable summaries ----

// Every customer (supplier) with its opening, what was added and settled in
// the range, and its closing, from its openings and the funds ledger rows
// counted on account. Write-offs change no balance and are left out, except
// where `withWriteOffs` (the balance list's 汇总数据).
SourceSql balanceSource(const ConditionSet& c, bool customer, bool withWriteOffs)
{
    // The decimal places for rounding come from PubState.SumDian, which is read at each call.
    const int dian = PubState.SumDian;
    // Wraps an SQL expression in ROUND with those places. Example: with dian 2, "x" becomes
    // "ROUND(x, 2)".
    auto round = [dian](const QString& e) {
        return QStringLiteral("ROUND(%1, %2)").arg(e).arg(dian);
    };
    // The row condition has no placeholder, so it is pasted into the sums query as %1 and adds
    // nothing to the binds.
    const QString rows = withWriteOffs
                             ? QStringLiteral("IsNoAccount = 0")
                             : QStringLiteral("IsNoAccount = 0 AND billtypenum <> 'ZJHX'");
    QString firstTerms, addTerm, decTerm, master, sums;
    if (customer) {
        // The customer opening at the start is the master's opening, less what was collected or
        // discounted before the start, plus what was billed before it. Example: Qcys 500, Qcyus
        // 200, FirPay 1000 and FirGet 400 give 900, the same as the customer ledger.
        firstTerms = QStringLiteral("COALESCE(m.Qcys, 0) - COALESCE(m.Qcyus, 0) - "
                                    "COALESCE(s.FirGet, 0) + COALESCE(s.FirPay, 0)");
        // The customer side adds its range PaySum and takes away its range GetSum plus YhSum.
        addTerm = QStringLiteral("COALESCE(s.NowPay, 0)");
        decTerm = QStringLiteral("COALESCE(s.NowGet, 0)");
        master = QStringLiteral("SELECT m.khnum, m.khname, m.khsortnum, m.khsortname, m.lxman,"
                                " m.tel AS Tel, m.address AS Address, m.isstop AS Isstop");
        // Splits each customer's rows at sdate. The four CASEs bind sdate, and "Billdate <= ?"
        // binds edate, so rows after the end are dropped. A CASE without ELSE adds NULL for rows
        // on the other side of sdate, and a customer with no rows on one side gets NULL sums,
        // which the outer COALESCEs turn into 0.
        sums = QStringLiteral(
            "SELECT Khnum AS code,"
            " SUM(CASE WHEN Billdate < ? THEN COALESCE(GetSum, 0) + COALESCE(YhSum, 0) END)"
            " AS FirGet, SUM(CASE WHEN Billdate < ? THEN PaySum END) AS FirPay,"
            " SUM(CASE WHEN Billdate >= ? THEN COALESCE(GetSum, 0) + COALESCE(YhSum, 0) END)"
            " AS NowGet, SUM(CASE WHEN Billdate >= ? THEN PaySum END) AS NowPay"
            " FROM V_BankAllList WHERE %1 AND Khnum IS NOT NULL AND Billdate <= ?"
            " GROUP BY Khnum");
    } else {
        // The supplier side mirrors the customer side. The opening is Qcyf minus Qcyuf, plus
        // GetSum before the start, minus PaySum and YhSum before it.
        firstTerms = QStringLiteral("COALESCE(m.Qcyf, 0) - COALESCE(m.Qcyuf, 0) + "
                                    "COALESCE(s.FirGet, 0) - COALESCE(s.FirPay, 0)");
        addTerm = QStringLiteral("COALESCE(s.NowGet, 0)");
        decTerm = QStringLiteral("COALESCE(s.NowPay, 0)");
        master = QStringLiteral("SELECT m.gysnum, m.gysname, m.GysSortnum AS gyssortnum,"
                                " m.Gyssortname AS gyssortname, m.lxman, m.tel AS Tel,"
                                " m.Address, m.isstop AS Isstop");
        // Same shape as the customer sums, with the discount counted on the payment side.
        sums = QStringLiteral(
            "SELECT Gysnum AS code,"
            " SUM(CASE WHEN Billdate < ? THEN GetSum END) AS FirGet,"
            " SUM(CASE WHEN Billdate < ? THEN COALESCE(PaySum, 0) + COALESCE(YhSum, 0) END)"
            " AS FirPay, SUM(CASE WHEN Billdate >= ? THEN GetSum END) AS NowGet,"
            " SUM(CASE WHEN Billdate >= ? THEN COALESCE(PaySum, 0) + COALESCE(YhSum, 0) END)"
            " AS NowPay FROM V_BankAllList WHERE %1 AND Gysnum IS NOT NULL AND Billdate <= ?"
            " GROUP BY Gysnum");
    }
    // BalSum rounds the whole expression once rather than adding the rounded parts, so it can
    // differ in the last place from FirstSum plus NowSum minus the settled column. The LEFT JOIN
    // keeps masters with no rows, and those get 0 through the COALESCEs. The settled column is
    // called NowoverSum or NowOverSum to match each layout's field.
    const QString sql =
        master + QStringLiteral(", %1 AS FirstSum, %2 AS NowSum, %3 AS %4, %5 AS BalSum FROM %6 m"
                                " LEFT JOIN (%7) s ON s.code = m.%8")
                     .arg(round(firstTerms), round(addTerm), round(decTerm),
                          customer ? QStringLiteral("NowoverSum") : QStringLiteral("NowOverSum"),
                          round(firstTerms + QStringLiteral(" + ") + addTerm +
                                QStringLiteral(" - ") + decTerm),
                          customer ? QStringLiteral("Z_Kh") : QStringLiteral("Z_Gys"),
                          sums.arg(rows),
                          customer ? QStringLiteral("khnum") : QStringLiteral("gysnum"));
    // Four sdate binds for the four CASE placeholders in order, then edate for the end bound. The
    // master part adds no placeholders.
    return {sql, {c.sdate, c.sdate, c.sdate, c.sdate, c.edate}};
}

void addSummaries()
{
    // Registers the receivable summary first, then the payable one.
    for (const bool customer : {true, false}) {
        ReportDef d =
            ReportDef::Named(customer ? ReportNames{.key = "zj_yskhz",
                                                    .title = "应收账款汇总表",
                                                    .caption = "应收账款汇总查询",
                                                    .object = "TFindZj_YskHzListfrm",
                                                    .dialogCaption = "应收账款汇总查询条件选择",
                                                    .dialogObject = "TFindZj_YSKhzCondFrm"}
                                      : ReportNames{.key = "zj_yfkhz",
                                                    .title = "应付账款汇总表",
                                                    .caption = "应付账款汇总查询",
                                                    .object = "TFindZj_YFKhzListfrm",
                                                    .dialogCaption = "应付账款汇总查询条件选择",
                                                    .dialogObject = "TFindZj_YFKhzCondfrm"});
        // The hidden WithHx box decides whether write-offs count toward the balances.
        d.sourceFn = [customer](const ConditionSet& c, int, Backend) {
            return balanceSource(c, customer, c.Check(QStringLiteral("WithHx")));
        };
        d.alias = QStringLiteral("B");
        d.wholeRead = true;
        d.keyColumns = {customer ? QStringLiteral("khnum") : QStringLiteral("gysnum")};
        Filter dates = Filter::Std(Box::Dates);
        // The dates only feed balanceSource's binds. They are not applied as a condition on the
        // computed rows, which have no Billdate column.
        dates.inQuery = false;
        Filter stop = Filter::Std(Box::Check);
        stop.name = QStringLiteral("IsStopSee");
        stop.caption = S("显示禁用客户");
        // The unchecked state adds "Isstop = 0", which hides stopped partners. Checking the box
        // shows them too.
        stop.whenUnchecked = QStringLiteral("Isstop = 0");
        // The balance list's 汇总数据 counts write-offs too; no box of its own.
        Filter hx = Filter::Std(Box::Check);
        hx.name = QStringLiteral("WithHx");
        // Never shown in the dialog. Only the balance list's 汇总数据 path can check it.
        hx.shownInDialog = false;
        d.filters = {dates, Filter::Std(customer ? Box::Kh : Box::Gys), stop, hx};
        Grouping g;
        g.orderBy = customer ? QStringLiteral("khnum") : QStringLiteral("gysnum");
        g.drill.kind = Drill::Report;
        // A row opens its partner's ledger, and the khnum or gysnum key is what that ledger's
        // ledgerCode looks for.
        g.drill.report = customer ? QStringLiteral("zj_yskmx") : QStringLiteral("zj_yfkmx");
        g.drill.keys = {customer ? std::pair{QStringLiteral("khnum"), QStringLiteral("khnum")}
                                 : std::pair{QStringLiteral("gysnum"), QStringLiteral("gysnum")}};
        d.groupings = {g};
        d.detail = false;
        // Stopped partners are drawn in red text.
        d.rowColours = [](const DataSet& rows, int row) {
            RowColours c;
            if (rows.Value(row, QStringLiteral("Isstop")).toInt() != 0)
                c.text = 0xFF0000;
            return c;
        };
        const QString who = customer ? S("客户") : S("供应商");
        // The field names must match the aliases balanceSource gives the columns, including the
        // differently cased settled column.
        d.layouts = {
            {0,
             d.title,
             {{customer ? QStringLiteral("khnum") : QStringLiteral("gysnum"), who + S("编码"), 80},
              {customer ? QStringLiteral("khname") : QStringLiteral("gysname"), who + S("名称"),
               140},
              {customer ? QStringLiteral("khsortname") : QStringLiteral("gyssortname"),
               who + S("类别"), 80},
              {.field = QStringLiteral("FirstSum"),
               .caption = S("期初余额"),
               .width = 90,
               .sum = true,
               .dian = QStringLiteral("s")},
              {.field = QStringLiteral("NowSum"),
               .caption = customer ? S("本期应收") : S("本期应付"),
               .width = 90,
               .sum = true,
               .dian = QStringLiteral("s")},
              {.field = customer ? QStringLiteral("NowoverSum") : QStringLiteral("NowOverSum"),
               .caption = customer ? S("本期收回") : S("本期支付"),
               .width = 90,
               .sum = true,
               .dian = QStringLiteral("s")},
              {.field = QStringLiteral("BalSum"),
               .caption = S("期末余额"),
               .width = 90,
               .sum = true,
               .dian = QStringLiteral("s")},
              {QStringLiteral("lxman"), S("联系人"), 60},
              {QStringLiteral("Tel"), S("电话"), 90},
              {QStringLiteral("Address"), S("地址"), 140}}}};
        RegisterReport(d);
    }
}

// The receivables balance list: every customer with its kept balances.
void addReceivableBalances()
{
    // Lists every customer straight from Z_Kh with its kept opening and current balances. There is
    // no date bar, and a row drills into the customer's ledger.
    ReportDef d = ReportDef::Named(
        {.key = "zj_yskye", .title = "应收账款余额表", .object = "TFindZj_YSKYEListfrm"});
    d.source = QStringLiteral("Z_Kh");
    d.alias = QStringLiteral("Z_Kh");
    d.dateBar = DateBar::Hidden;
    d.keyColumns = {QStringLiteral("khnum")};
    Grouping g;
    g.orderBy = QStringLiteral("khnum");
    g.drill.kind = Drill::Report;
    g.drill.report = QStringLiteral("zj_yskmx");
    // The key "khnum" matches the customer ledger's keyColumn, so the drill opens that customer's
    // ledger.
    g.drill.keys = {{QStringLiteral("khnum"), QStringLiteral("khnum")}};
    g.drill.serverMonth = true;
    d.groupings = {g};
    d.runAtOnce = true;
    d.detail = false;
    d.exportToday = true;
    d.printLogs = false;
    d.buttonCaptions = {{QStringLiteral("Bfind"), QString()}, {QStringLiteral("Bsee"), QString()}};
    // 汇总数据: the customer's receivables summary of the server's month.
    d.extraButtons = {{QStringLiteral("Bhzsj"), S("汇总数据")}};
    // Columns read Z_Kh fields directly, so their names follow that table.
    d.layouts = {{0,
                  d.title,
                  {{QStringLiteral("khnum"), S("客户编码"), 80},
                   {QStringLiteral("khname"), S("客户名称"), 140},
                   {.field = QStringLiteral("Qcys"),
                    .caption = S("期初应收"),
                    .width = 90,
                    .sum = true,
                    .dian = QStringLiteral("s")},
                   {.field = QStringLiteral("Qcyus"),
                    .caption = S("期初预收"),
                    .width = 90,
                    .sum = true,
                    .dian = QStringLiteral("s")},
                   {.field = QStringLiteral("YsSum"),
                    .caption = S("应收余额"),
                    .width = 90,
                    .sum = true,
                    .dian = QStringLiteral("s")},
                   {.field = QStringLiteral("YusSum"),
                    .caption = S("预收余额"),
                    .width = 90,
                    .sum = true,
                    .dian = QStringLiteral("s")},
                   {.field = QStringLiteral("khbal"),
                    .caption = S("应收款余额"),
                    .width = 90,
                    .sum = true,
                    .dian = QStringLiteral("s")},
                   {QStringLiteral("lxman"), S("联系人"), 60},
                   {QStringLiteral("tel"), S("电话"), 90}}}};
    RegisterReport(d);
}

// ---- Reconciliation statement ----

void addReconciliation()
{
    // Registers the reconciliation statement. Its rows are built by BuildReconciliation, either
    // for a customer or for a supplier.
    ReportDef d = ReportDef::Named({.key = "zj_wldz",
                                    .title = "往来对账单",
                                    .object = "TFindZJ_wldzListfrm",
                                    .dialogCaption = "往来对账单查询条件选择",
                                    .dialogObject = "TFindZJ_wldzCondfrm"});
    ListDef kind;
    kind.objectName = QStringLiteral("Gtype");
    kind.caption = S("查询类型：");
    // Item 0 is customers and item 1 suppliers. Every List(0) test below treats anything other
    // than 0 as supplier.
    kind.items = {{S("客户"), {}, {}}, {S("供应商"), {}, {}}};
    d.lists = {kind};
    Filter kh = Filter::Std(Box::Kh);
    // The partner boxes and the dates are not turned into query conditions. compute hands their
    // values to BuildReconciliation.
    kh.inQuery = false;
    Filter gys = Filter::Std(Box::Gys);
    gys.inQuery = false;
    Filter details = Filter::Std(Box::Check);
    details.name = QStringLiteral("goodsMx");
    details.caption = S("显示明细数据");
    details.defaultChecked = true;
    details.inQuery = false;
    Filter dates = Filter::Std(Box::Dates);
    dates.inQuery = false;
    d.filters = {dates, Filter::ListBox(0), kh, gys, details};
    // Only the chosen side's box is enabled. Unlike byKind, it neither empties nor hides the other
    // box.
    d.listChange = [](const ConditionSet& c) {
        const bool customer = c.List(0) == 0;
        return std::vector<PanelState>{{.box = Box::Kh, .enabled = customer},
                                       {.box = Box::Gys, .enabled = !customer}};
    };
    // Refuses the run when the chosen side's picker gives no code.
    d.check = [](const QSqlDatabase&, const ConditionSet& c) {
        if (c.List(0) == 0)
            return c.kh.code.trimmed().isEmpty() ? S("必须选择一个客户！") : QString();
        return c.gys.code.trimmed().isEmpty() ? S("必须选择一个供应商！") : QString();
    };
    // One layout per kind and form: customer with details, customer plain,
    // supplier with details, supplier plain.
    d.groupingOf = [](const ConditionSet& c) {
        // Example: supplier (List 1) with details unchecked gives 2 + 1 = 3, the plain supplier
        // layout.
        return (c.List(0) == 0 ? 0 : 2) + (c.Check(QStringLiteral("goodsMx")) ? 0 : 1);
    };
    // The side and the details flag are read the same way as in groupingOf, so the rows fit the
    // layout it picks.
    d.compute = [](const ComputedRun& r, DataSet& out) {
        const bool customer = r.conds.List(0) == 0;
        BuildReconciliation(r.db, r.conds.sdate, r.conds.edate,
                            customer ? r.conds.kh.code.trimmed() : r.conds.gys.code.trimmed(),
                            customer, r.conds.Check(QStringLiteral("goodsMx")), out);
    };
    // The order has to match groupingOf's indices: even numbers are detail layouts, and 0 and 1
    // are the customer layouts.
    const char* names[] = {"客户-明细", "客户", "供应商-明细", "供应商"};
    for (int i = 0; i < 4; ++i) {
        Grouping g;
        g.text = S(names[i]);
        g.layout = i;
        g.drill.kind = Drill::Bill;
        g.drill.billTypeColumn = QStringLiteral("billtypenum");
        g.drill.billnumColumn = QStringLiteral("billnum");
        d.groupings.push_back(g);
        std::vector<LayoutCol> cols = {{QStringLiteral("Billdate"), S("单据日期"), 80},
                                       {QStringLiteral("Billtype"), S("单据类型"), 110},
                                       {QStringLiteral("billnum"), S("单据编号"), 130},
                                       {QStringLiteral("Othbilltype"), S("业务类型"), 80}};
        // Only the detail layouts get the goods, quantity and price columns.
        if (i % 2 == 0)
            cols.insert(cols.end(), {{QStringLiteral("goodsnum"), S("商品编码"), 80},
                                     {QStringLiteral("goodsname"), S("商品名称"), 120},
                                     {QStringLiteral("spec"), S("规格型号"), 70},
                                     {QStringLiteral("units"), S("单位"), 40},
                                     {.field = QStringLiteral("quantity"),
                                      .caption = S("数量"),
                                      .width = 60,
                                      .dian = QStringLiteral("q")},
                                     {.field = QStringLiteral("Price"),
                                      .caption = S("单价"),
                                      .width = 60,
                                      .dian = QStringLiteral("p")}});
        // Indices below 2 are the customer layouts, so they get the receivable captions.
        cols.insert(cols.end(), {{.field = QStringLiteral("AddSum"),
                                  .caption = i < 2 ? S("应收增加") : S("应付增加"),
                                  .width = 90,
                                  .dian = QStringLiteral("s")},
                                 {.field = QStringLiteral("DecSum"),
                                  .caption = i < 2 ? S("应收减少") : S("应付减少"),
                                  .width = 90,
                                  .dian = QStringLiteral("s")},
                                 {.field = QStringLiteral("BalSum"),
                                  .caption = S("余额"),
                                  .width = 90,
                                  .dian = QStringLiteral("s")},
                                 {QStringLiteral("zy"), S("摘要"), 140},
                                 {QStringLiteral("ygname"), S("业务员"), 60},
                                 {QStringLiteral("bmname"), S("部门"), 60}});
        d.layouts.push_back({i, g.text, cols});
    }
    // Marked for more than one layout, with rows kept in the order BuildReconciliation gives them.
    d.multiLayout = true;
    d.unsorted = true;
    d.footer = false;
    d.countText.clear();
    d.typeLabel = S("查询类型：");
    d.buttonCaptions = {{QStringLiteral("BMxSee"), QString()},
                        {QStringLiteral("Bsee"), S("查看单据")},
                        {QStringLiteral("Btal"), QString()}};
    d.rowColours = greyEnds;
    RegisterReport(d);
}

// ---- Receipts and payments overviews ----

// One row per receipt (payment) bill, an advance refund counted negative,
// and per other receipt (payment) of the settlement kind. The type codes
// and names of the rows are bound.
SourceSql moneyBills(bool get)
{
    // Receipts name the customer and payments the supplier. Both are aliased to the lower-case
    // field names the layout uses.
    const QString who =
        get ? QStringLiteral("Khname AS khname, KhNum AS khnum, khsortnum,"
                             " Khsortname AS khsortname")
            : QStringLiteral("Gysname AS gysname, GysNum AS gysnum,"
                             " GysSortnum AS gyssortnum, GysSortname AS gyssortname");
    const QString common = QStringLiteral("Banknum AS banknum, Bankname AS bankname, %1, Zy AS zy,"
                                          " Pjnum AS pjnum, Ygnum, Ygname, Bmnum, Bmname, Czy,"
                                          " Entmen, Indate AS indate")
                               .arg(who);
    // The prefix picks the view pair (Q_Get and Q_ZjOthGet, or Q_Pay and Q_ZjOthPay) and the type
    // and sum columns within them.
    const QString f = get ? QStringLiteral("Get") : QStringLiteral("Pay");
    SourceSql out;
    // The first branch reads the receipt or payment bills and negates the amount of type number 2,
    // the advance refund. The second branch adds other receipts or payments with Othbilltypenum 0,
    // with type number 0. Both branches bind their own type code and name, and the second branch
    // also binds its type text.
    out.sql = QStringLiteral(
                  "SELECT Billdate AS billdate, Billnum AS billnum, CAST(? AS TEXT) AS billtypenum,"
                  " CAST(? AS TEXT) AS billtype, %1Type AS %2type, %1Typenum AS %2typenum, %3,"
                  " CASE WHEN %1Typenum = 2 THEN 0 - %1Sum ELSE %1Sum END AS %2sum FROM Q_%1"
                  " UNION ALL SELECT Billdate, Billnum, CAST(? AS TEXT), CAST(? AS TEXT),"
                  " CAST(? AS TEXT), 0, %3, %1Sum FROM Q_ZjOth%1 WHERE Othbilltypenum = 0")
                  .arg(f, get ? QStringLiteral("get") : QStringLiteral("Pay"), common);
    // Five binds in placeholder order: the bill code and name of the first branch, then the code,
    // name and type text of the second.
    out.binds = {get ? QStringLiteral("XSSK") : QStringLiteral("CGFK"),
                 get ? S("收款单") : S("付款单"),
                 get ? QStringLiteral("QTSK") : QStringLiteral("QTFK"),
                 get ? S("其它收款单") : S("其它付款单"), get ? S("收款结算") : S("付款结算")};
    return out;
}

void addMoneyOverviews()
{
    // Registers the receipts overview first, then the payments one.
    for (const bool get : {true, false}) {
        ReportDef d = ReportDef::Named(get ? ReportNames{.key = "zj_get",
                                                         .title = "收款一览表",
                                                         .object = "TFindZJ_GetListfrm",
                                                         .dialogCaption = "收款一览表查询条件选择",
                                                         .dialogObject = "TFindZJ_GetCondfrm"}
                                           : ReportNames{.key = "zj_pay",
                                                         .title = "付款一览表",
                                                         .object = "TFindZJ_PayListfrm",
                                                         .dialogCaption = "付款一览表查询条件选择",
                                                         .dialogObject = "TFindZJ_PayCondfrm"});
        d.sourceFn = [get](const ConditionSet&, int, Backend) { return moneyBills(get); };
        d.alias = QStringLiteral("a");
        const QString self = get ? QStringLiteral("XSSK") : QStringLiteral("CGFK");
        const QString oth = get ? QStringLiteral("QTSK") : QStringLiteral("QTFK");
        // The type-number column under the name the source gives it: "gettypenum" for receipts and
        // "Paytypenum" for payments.
        const QString n = get ? QStringLiteral("gettypenum") : QStringLiteral("Paytypenum");
        ListDef kind;
        kind.objectName = QStringLiteral("Gtype");
        kind.caption = get ? S("收款类型：") : S("付款类型：");
        // Item 0 adds no condition. Items 1 to 3 keep the bill's own rows of type number 0, 1 or
        // 2. Item 4 keeps only the other receipts or payments, and item 5 drops them. Each
        // condition binds one code, and because the second branch's type number is 0, items 1 to 3
        // only ever match the first branch.
        kind.items = {
            {S("全部"), {}, {}},
            {get ? S("应收款") : S("应付款"),
             QStringLiteral("billtypenum = ? AND %1 = 0").arg(n),
             {self}},
            {get ? S("预收款") : S("预付款"),
             QStringLiteral("billtypenum = ? AND %1 = 1").arg(n),
             {self}},
            {get ? S("预收退款") : S("预付退款"),
             QStringLiteral("billtypenum = ? AND %1 = 2").arg(n),
             {self}},
            {get ? S("其他收款") : S("其他付款"), QStringLiteral("billtypenum = ?"), {oth}},
            {get ? S("不含其他收款") : S("不含其他付款"),
             QStringLiteral("billtypenum <> ?"),
             {oth}}};
        d.lists = {kind};
        // These boxes filter the union's columns through the alias "a". Their names (banknum,
        // Ygnum and so on) are given by moneyBills.
        d.filters = {Filter::Std(Box::Dates),   Filter::ListBox(0),
                     Filter::Std(Box::Billnum), Filter::Std(get ? Box::Kh : Box::Gys),
                     Filter::Std(Box::Bank),    Filter::Std(Box::Yg),
                     Filter::Std(Box::Bm),      Filter::Std(Box::Czy),
                     Filter::Std(Box::Entmen)};
        d.typeLabel = kind.caption;
        d.titleWithGrouping = true;
        Grouping g;
        // Sorts by date, then entry time, with the bill number as the tie-break.
        g.orderBy = QStringLiteral("billdate, indate");
        g.tieBreak = QStringLiteral("billnum");
        g.drill.kind = Drill::Bill;
        g.drill.billTypeColumn = QStringLiteral("billtypenum");
        g.drill.billnumColumn = QStringLiteral("billnum");
        d.groupings = {g};
        d.buttonCaptions = {{QStringLiteral("BMxSee"), QString()},
                            {QStringLiteral("Bsee"), S("查看单据")}};
        const QString who = get ? S("客户") : S("供应商");
        d.layouts = {{0,
                      d.title,
                      {{QStringLiteral("billdate"), S("单据日期"), 80},
                       {QStringLiteral("billnum"), S("单据编号"), 130},
                       {QStringLiteral("billtype"), S("单据类型"), 80},
                       {get ? QStringLiteral("gettype") : QStringLiteral("Paytype"),
                        get ? S("收款类型") : S("付款类型"), 80},
                       {get ? QStringLiteral("khname") : QStringLiteral("gysname"), who, 120},
                       {QStringLiteral("bankname"), S("结算账户"), 90},
                       {.field = get ? QStringLiteral("getsum") : QStringLiteral("Paysum"),
                        .caption = get ? S("收款金额") : S("付款金额"),
                        .width = 90,
                        .sum = true,
                        .dian = QStringLiteral("s")},
                       {QStringLiteral("pjnum"), S("票据号"), 80},
                       {QStringLiteral("Ygname"), S("业务员"), 60},
                       {QStringLiteral("Bmname"), S("部门"), 60},
                       {QStringLiteral("zy"), S("摘要"), 140},
                       {QStringLiteral("Czy"), S("操作员"), 60},
                       {QStringLiteral("Entmen"), S("审核人"), 60}}}};
        RegisterReport(d);
    }
}

// ---- Funds in/out detail ----

void addMoneyRows()
{
    ReportDef d = ReportDef::Named({.key = "zj_iomx",
                                    .title = "收支明细表",
                                    .object = "TFindZJ_IOmxListfrm",
                                    .dialogCaption = "收支明细查询条件选择",
                                    .dialogObject = "TFindZJ_IOmxCondfrm"});
    // Reads the query view straight, with no computed rows.
    d.source = QStringLiteral("Q_BankAllList");
    d.alias = QStringLiteral("Q_BankAllList");
    // The money rows of the accounts, by the rule their kept balances sum.
    d.where = Engine::BankMoneyRows();
    d.filters = Filter::Boxes(
        {Box::Dates, Box::Kh, Box::Gys, Box::Bank, Box::Yg, Box::Bm, Box::Czy, Box::Entmen});
    Grouping g;
    // Sorts by date, entry time and bill type, then bill number and Autoid, which gives rows with
    // equal keys a fixed order.
    g.orderBy = QStringLiteral("Billdate, indate, billtypenum");
    g.tieBreak = QStringLiteral("Billnum, Autoid");
    g.drill.kind = Drill::Bill;
    g.drill.billTypeColumn = QStringLiteral("billtypenum");
    d.groupings = {g};
    d.buttonCaptions = {{QStringLiteral("BMxSee"), QString()},
                        {QStringLiteral("Bsee"), S("查看单据")}};
    d.layouts = {{0,
                  d.title,
                  {{QStringLiteral("Billdate"), S("单据日期"), 80},
                   {QStringLiteral("Billnum"), S("单据编号"), 130},
                   {QStringLiteral("Billtype"), S("单据类型"), 90},
                   {QStringLiteral("Othbilltype"), S("业务类型"), 90},
                   {QStringLiteral("Khname"), S("客户"), 100},
                   {QStringLiteral("Gysname"), S("供应商"), 100},
                   {QStringLiteral("Bankname"), S("结算账户"), 90},
                   {.field = QStringLiteral("GetSum"),
                    .caption = S("收入金额"),
                    .width = 90,
                    .sum = true,
                    .dian = QStringLiteral("s")},
                   {.field = QStringLiteral("PaySum"),
                    .caption = S("支出金额"),
                    .width = 90,
                    .sum = true,
                    .dian = QStringLiteral("s")},
                   {QStringLiteral("Ygname"), S("业务员"), 60},
                   {QStringLiteral("Bmname"), S("部门"), 60},
                   {QStringLiteral("zy"), S("摘要"), 140}}}};
    RegisterReport(d);
}

// ---- Funds bill queries ----

ListDef listOf(const char* obj, const char* caption, std::vector<ListItem> items, bool grouping)
{
    // The grouping flag is passed through as given. Both kind lists that choose a grouping pass
    // true.
    ListDef l;
    l.objectName = QLatin1String(obj);
    l.caption = S(caption);
    l.items = std::move(items);
    l.grouping = grouping;
    return l;
}

// A partner or account box that applies only to the kinds whose source has
// its columns: the definition's hook binds it.
Filter hookBox(Box b)
{
    // Not applied by the engine. A whereHook adds its condition only for the kinds whose source
    // has its columns.
    Filter f = Filter::Std(b);
    f.inQuery = false;
    return f;
}

// In sort mode, a non-empty code becomes a LIKE match on the sort column, with the pattern built
// by LikeLiteral from the code and "%". Otherwise a code matches the code column and, failing
// that, a typed name matches the name column. With both empty, no condition is added.
void kindBox(const ConditionSet& c, const Filter& f, const DualBox& b, QueryParts& p)
{
    if (b.sortMode) {
        if (!b.code.trimmed().isEmpty())
            p.And(f.sortCol + QStringLiteral(" LIKE ? ESCAPE '\\'"),
                  {LikeLiteral(b.code.trimmed(), QString(), QStringLiteral("%"))});
    } else if (!b.code.trimmed().isEmpty()) {
        p.And(f.codeCol + QStringLiteral(" = ?"), {b.code.trimmed()});
    } else if (!b.text.trimmed().isEmpty()) {
        p.And(f.nameCol + QStringLiteral(" = ?"), {b.text.trimmed()});
    }
    Q_UNUSED(c);
}

// A picked code wins over a typed name. With both empty, no condition is added.
void kindBank(const PickBox& b, QueryParts& p)
{
    if (!b.code.trimmed().isEmpty())
        p.And(QStringLiteral("banknum = ?"), {b.code.trimmed()});
    else if (!b.text.trimmed().isEmpty())
        p.And(QStringLiteral("bankname = ?"), {b.text.trimmed()});
}

// A bill kind of a query whose first list chooses the kind: the partner or
// account box that applies to it, its bill type and the list item's text.
struct QueryKind
{
    // The box that applies to this kind. byKind's hook treats anything other than Kh or Gys as the
    // account box.
    Box box;
    // The fixed bill type the kind's rows open with.
    const char* billCode;
    // Becomes the grouping's text, and addAdjustments reads it back as the layout title.
    const char* text;
};

// The drill opens bills of one fixed type rather than reading the type from a column, because each
// grouping shows a single bill type. Rows sort by date and entry time, with the bill number as the
// tie-break.
Grouping billGrouping(const char* code, const char* text = "", int layout = 0)
{
    Grouping g;
    g.text = S(text);
    g.layout = layout;
    g.orderBy = QStringLiteral("Billdate, Indate");
    g.tieBreak = QStringLiteral("Billnum");
    g.drill.kind = Drill::Bill;
    g.drill.billType = QLatin1String(code);
    return g;
}

// A query with one layout per kind: a change of kind enables the kind's box
// and empties the others (`onlyOwnBox`: shows only the kind's box), and the
// hook binds the box of the kind chosen.
void byKind(ReportDef& d, std::vector<QueryKind> kinds, bool onlyOwnBox, const char* typeLabel,
            const char* othTypeLabel)
{
    // Clamps List(0) into the kinds' range, so kinds must not be empty. Example: with 2 kinds, 5
    // gives 1 and -1 gives 0.
    const auto kindOf = [kinds](const ConditionSet& c) {
        return size_t(qBound(0, c.List(0), int(kinds.size()) - 1));
    };
    // Binds only the chosen kind's box. The other boxes are hookBoxes the engine ignores, so their
    // leftover values have no effect.
    d.whereHook = [kinds, kindOf](const ConditionSet& c, int, QueryParts& p) {
        switch (kinds[kindOf(c)].box) {
        case Box::Kh:
            kindBox(c, Filter::Std(Box::Kh), c.kh, p);
            break;
        case Box::Gys:
            kindBox(c, Filter::Std(Box::Gys), c.gys, p);
            break;
        default:
            kindBank(c.bank, p);
        }
    };
    // One state per kind box: it is enabled only for its own kind and emptied otherwise. It is
    // hidden when not its own only if onlyOwnBox is set.
    d.listChange = [kinds, kindOf, onlyOwnBox](const ConditionSet& c) {
        std::vector<PanelState> out;
        for (size_t i = 0; i < kinds.size(); ++i) {
            const bool own = kindOf(c) == i;
            out.push_back({.box = kinds[i].box,
                           .visible = own || !onlyOwnBox,
                           .enabled = own,
                           .emptied = !own});
        }
        return out;
    };
    // Grouping i gets layout i, so each query's layouts must be listed in the same order as its
    // kinds.
    for (size_t i = 0; i < kinds.size(); ++i)
        d.groupings.push_back(billGrouping(kinds[i].billCode, kinds[i].text, int(i)));
    d.multiLayout = true;
    d.typeLabel = S(typeLabel);
    d.othTypeLabel = S(othTypeLabel);
    d.titleWithGrouping = true;
    d.printLogs = false;
}

// Every funds bill query shares the same outer columns: date and number first, then the given
// middle, then salesman, department, summary, operator and checker.
std::vector<LayoutCol> billCols(std::vector<LayoutCol> mid)
{
    std::vector<LayoutCol> c = {{QStringLiteral("Billdate"), S("单据日期"), 80},
                                {QStringLiteral("Billnum"), S("单据编号"), 130}};
    c.insert(c.end(), mid.begin(), mid.end());
    for (const LayoutCol& t : std::vector<LayoutCol>{{QStringLiteral("Ygname"), S("业务员"), 60},
                                                     {QStringLiteral("Bmname"), S("部门"), 60},
                                                     {QStringLiteral("Zy"), S("摘要"), 120},
                                                     {QStringLiteral("Czy"), S("操作员"), 60},
                                                     {QStringLiteral("Entmen"), S("审核人"), 60}})
        c.push_back(t);
    return c;
}

// Every funds bill query starts with defaultSh 1 and the same two buttons. The expense detail sets
// defaultSh back to 0.
ReportDef fundsQuery(const ReportNames& names)
{
    ReportDef d = ReportDef::Named(names);
    d.defaultSh = 1;
    d.buttonCaptions = {{QStringLiteral("BMxSee"), QString()},
                        {QStringLiteral("Bsee"), S("查看单据")}};
    return d;
}

void addOtherIo()
{
    ReportDef d = fundsQuery({.key = "zj_othio",
                              .title = "其他收支查询表",
                              .object = "TFindZJ_OthIOListfrm",
                              .dialogCaption = "其他收支查询条件选择",
                              .dialogObject = "TFindZJ_OthIOCondfrm"});
    // Item 0 reads the other receipts view and any other value the other payments view. Neither
    // source binds anything.
    d.sourceFn = [](const ConditionSet& c, int, Backend) {
        return SourceSql{c.List(0) == 0 ? QStringLiteral("SELECT * FROM Q_ZjOthGetList")
                                        : QStringLiteral("SELECT * FROM Q_ZjOthPayList"),
                         {}};
    };
    d.alias = QStringLiteral("Q");
    // The first list chooses the kind and the grouping. The second adds an Othbilltypenum
    // condition, which is empty for 全部.
    d.lists = {
        listOf("Gtype", "单据类型：", {{S("其他收款单"), {}, {}}, {S("其他付款单"), {}, {}}}, true),
        listOf("gmxtype", "收付类型：",
               {{S("全部"), {}, {}},
                {S("结算"), QStringLiteral("Othbilltypenum = 0"), {}},
                {S("其他应收应付"), QStringLiteral("Othbilltypenum = 1"), {}}},
               false)};
    // The partner boxes are hookBoxes, so only the box of the chosen kind filters the query.
    d.filters = {Filter::Std(Box::Dates),   Filter::ListBox(0),     Filter::ListBox(1),
                 Filter::Std(Box::Billnum), hookBox(Box::Kh),       hookBox(Box::Gys),
                 Filter::Std(Box::Sh),      Filter::Std(Box::Bank), Filter::Std(Box::Yg),
                 Filter::Std(Box::Bm),      Filter::Std(Box::Czy),  Filter::Std(Box::Entmen)};
    // Receipts filter by customer and payments by supplier. With onlyOwnBox false, both boxes stay
    // visible.
    byKind(d, {{Box::Kh, "QTSK", "其他收款单"}, {Box::Gys, "QTFK", "其他付款单"}}, false,
           "单据类型：", "收付类型：");
    // Layouts 0 and 1 follow byKind's groupings: receipts first, then payments.
    d.layouts = {{0, S("其他收款单"),
                  billCols({{QStringLiteral("Othbilltype"), S("收款类型"), 80},
                            {QStringLiteral("Khname"), S("客户"), 120},
                            {QStringLiteral("Getitems"), S("收入项目"), 100},
                            {.field = QStringLiteral("Unitsum"),
                             .caption = S("金额"),
                             .width = 90,
                             .sum = true,
                             .dian = QStringLiteral("s")},
                            {QStringLiteral("Bankname"), S("结算账户"), 90},
                            {QStringLiteral("Rem"), S("备注"), 100}})},
                 {1, S("其他付款单"),
                  billCols({{QStringLiteral("Othbilltype"), S("付款类型"), 80},
                            {QStringLiteral("Gysname"), S("供应商"), 120},
                            {QStringLiteral("Payitems"), S("支出项目"), 100},
                            {.field = QStringLiteral("Unitsum"),
                             .caption = S("金额"),
                             .width = 90,
                             .sum = true,
                             .dian = QStringLiteral("s")},
                            {QStringLiteral("Bankname"), S("结算账户"), 90},
                            {QStringLiteral("Rem"), S("备注"), 100}})}};
    RegisterReport(d);
}

void addTransfers()
{
    ReportDef d = fundsQuery({.key = "zj_zjdb",
                              .title = "资金调拨查询表",
                              .object = "TFindZJ_ZJDBListfrm",
                              .dialogCaption = "资金调拨查询条件选择",
                              .dialogObject = "TFindZJ_ZJDBCondfrm"});
    d.source = QStringLiteral("Q_Zjdb");
    d.alias = QStringLiteral("Q_Zjdb");
    // The outgoing account is the standard account box with its own caption. The incoming one is a
    // picker box on the same bank picker, matched through the view's inBanknum and inBankname
    // columns.
    Filter out = Filter::Std(Box::Bank);
    out.caption = S("调出账户：");
    Filter in = Filter::Std(Box::Pick);
    in.name = QStringLiteral("inbank");
    in.caption = S("调入账户：");
    in.picker = QStringLiteral("bank");
    in.Cols(QStringLiteral("inBanknum"), QStringLiteral("inBankname"));
    d.filters = {Filter::Std(Box::Dates),
                 Filter::Std(Box::Billnum),
                 Filter::Std(Box::Sh),
                 out,
                 in,
                 Filter::Std(Box::Yg),
                 Filter::Std(Box::Bm),
                 Filter::Std(Box::Czy),
                 Filter::Std(Box::Entmen)};
    // One grouping whose rows open ZJDB bills.
    d.groupings = {billGrouping("ZJDB")};
    d.layouts = {{0, d.title,
                  billCols({{QStringLiteral("Bankname"), S("调出账户"), 100},
                            {QStringLiteral("inBankname"), S("调入账户"), 100},
                            {.field = QStringLiteral("DBSum"),
                             .caption = S("调拨金额"),
                             .width = 90,
                             .sum = true,
                             .dian = QStringLiteral("s")}})}};
    RegisterReport(d);
}

void addWriteOffs()
{
    // The window's key "zj_Hx" and the menu's "zj_hx" are one key: keys
    // compare without regard to case.
    ReportDef d = fundsQuery({.key = "zj_hx",
                              .title = "往来核销查询表",
                              .object = "TFindZJ_HxListfrm",
                              .dialogCaption = "往来核销查询条件选择",
                              .dialogObject = "TFindZJ_HxCondfrm"});
    d.source = QStringLiteral("Q_ZJHx");
    d.alias = QStringLiteral("Q_ZJHx");
    // Item 0 adds no condition. Items 1 and 2 pick the kind of write-off by its Othbilltypenum.
    d.lists = {listOf("Gtype", "核销类型：",
                      {{S("全部"), {}, {}},
                       {S("预收冲应收"), QStringLiteral("Othbilltypenum = 0"), {}},
                       {S("预付冲应付"), QStringLiteral("Othbilltypenum = 1"), {}}},
                      false)};
    d.filters = {Filter::Std(Box::Dates), Filter::ListBox(0),    Filter::Std(Box::Billnum),
                 Filter::Std(Box::Kh),    Filter::Std(Box::Gys), Filter::Std(Box::Sh),
                 Filter::Std(Box::Yg),    Filter::Std(Box::Bm),  Filter::Std(Box::Czy),
                 Filter::Std(Box::Entmen)};
    d.typeLabel = S("核销类型：");
    // One grouping whose rows open ZJHX bills.
    d.groupings = {billGrouping("ZJHX")};
    d.layouts = {{0, d.title,
                  billCols({{QStringLiteral("Othbilltype"), S("核销类型"), 90},
                            {QStringLiteral("Khname"), S("客户"), 120},
                            {QStringLiteral("Gysname"), S("供应商"), 120},
                            {.field = QStringLiteral("HxSum"),
                             .caption = S("核销金额"),
                             .width = 90,
                             .sum = true,
                             .dian = QStringLiteral("s")}})}};
    RegisterReport(d);
}

void addAdjustments()
{
    ReportDef d = fundsQuery({.key = "zj_cwtz",
                              .title = "财务调帐查询表",
                              .object = "TFindZJ_CWTZListfrm",
                              .dialogCaption = "财务调账查询条件选择",
                              .dialogObject = "TFindZJ_CWTZCondfrm"});
    // The view is chosen by List(0) clamped to 0..2. newUnitsum gives increases a plus sign and
    // anything else a minus sign. Example: TzSum 100 with Othbilltypenum 1 becomes -100.
    d.sourceFn = [](const ConditionSet& c, int, Backend) {
        static const char* const views[] = {"Q_ZjYSKEdit", "Q_ZjYFKEdit", "Q_ZjBankEdit"};
        return SourceSql{QStringLiteral("SELECT *, CASE WHEN Othbilltypenum = 0 THEN TzSum"
                                        " ELSE 0 - TzSum END AS newUnitsum, Zy AS rem FROM %1")
                             .arg(QLatin1String(views[qBound(0, c.List(0), 2)])),
                         {}};
    };
    d.alias = QStringLiteral("Q");
    // The first list picks the view, the grouping and the box. The second adds the increase or
    // decrease condition.
    d.lists = {
        listOf("Gtype", "单据类型：",
               {{S("应收款调整"), {}, {}}, {S("应付款调整"), {}, {}}, {S("账户余额调整"), {}, {}}},
               true),
        listOf("gmxtype", "调帐类型：",
               {{S("全部"), {}, {}},
                {S("增加"), QStringLiteral("Othbilltypenum = 0"), {}},
                {S("减少"), QStringLiteral("Othbilltypenum = 1"), {}}},
               false)};
    d.filters = {Filter::Std(Box::Dates),   Filter::ListBox(0),    Filter::ListBox(1),
                 Filter::Std(Box::Billnum), hookBox(Box::Kh),      hookBox(Box::Gys),
                 hookBox(Box::Bank),        Filter::Std(Box::Sh),  Filter::Std(Box::Yg),
                 Filter::Std(Box::Bm),      Filter::Std(Box::Czy), Filter::Std(Box::Entmen)};
    // With onlyOwnBox true, only the chosen kind's box is shown, and the other two are hidden and
    // emptied.
    byKind(d,
           {{Box::Kh, "YSTZ", "应收款调整"},
            {Box::Gys, "YFTZ", "应付款调整"},
            {Box::Bank, "ZJTZ", "账户余额调整"}},
           true, "单据类型：", "调帐类型：");
    const char* who[] = {"客户", "供应商", "结算账户"};
    const char* whoCol[] = {"Khname", "Gysname", "Bankname"};
    // The layout titles come from the groupings that byKind just added, so this loop has to run
    // after byKind.
    for (int i = 0; i < 3; ++i)
        d.layouts.push_back({i, d.groupings[size_t(i)].text,
                             billCols({{QStringLiteral("Othbilltype"), S("调帐类型"), 90},
                                       {QLatin1String(whoCol[i]), S(who[i]), 120},
                                       {.field = QStringLiteral("newUnitsum"),
                                        .caption = S("调整金额"),
                                        .width = 90,
                                        .sum = true,
                                        .dian = QStringLiteral("s")}})});
    RegisterReport(d);
}

// ---- Expense detail and summary ----

// The expense-item box: filled by its picker only (the item's Autoid, which
// the lines keep as text).
Filter fareItemBox()
{
    // Matches on the Fareitemsnum column only. No name column is given, since the box is filled by
    // its picker alone.
    Filter f = Filter::Std(Box::Pick);
    f.name = QStringLiteral("fareitems");
    f.caption = S("费用项目：");
    f.picker = QStringLiteral("fare");
    f.Cols(QStringLiteral("Fareitemsnum"));
    return f;
}

void addExpenses()
{
    ReportDef mx = fundsQuery({.key = "zj_faremx",
                               .title = "费用支出明细表",
                               .object = "TFindZj_FareMxListfrm",
                               .dialogCaption = "费用支出明细查询条件",
                               .dialogObject = "TFindZj_FareMxcondfrm"});
    // Overrides the 1 that fundsQuery set.
    mx.defaultSh = 0;
    mx.source = QStringLiteral("Q_ZjFareList");
    mx.alias = QStringLiteral("Q_ZjFareList");
    // Accepts the category key and the item key that the expense summary's drill-downs pass.
    mx.keyColumns = {QStringLiteral("Sortnum"), QStringLiteral("Fareitemsnum")};
    mx.filters = {Filter::Std(Box::Dates), Filter::Std(Box::Billnum), fareItemBox(),
                  Filter::Std(Box::Bank),  Filter::Std(Box::Yg),      Filter::Std(Box::Bm),
                  Filter::Std(Box::Czy),   Filter::Std(Box::Entmen)};
    // Lines of one bill keep their order by Rownum.
    Grouping g = billGrouping("FARE");
    g.tieBreak = QStringLiteral("Billnum, Rownum");
    // Opened for a row of the expense summary (a category, an item), the
    // lines come by bill number.
    Grouping bySummaryRow = g;
    // The lines are sorted by bill number alone, without the date.
    bySummaryRow.orderBy = QStringLiteral("Billnum");
    bySummaryRow.tieBreak = QStringLiteral("Rownum");
    mx.groupings = {g, bySummaryRow};
    // Both summary groupings pass a Sortnum key, so any drill from the summary gets grouping 1. An
    // ordinary run has no keys and gets 0.
    mx.groupingOf = [](const ConditionSet& c) {
        for (const KeyCondition& k : c.keys)
            if (k.column.compare(QLatin1String("Sortnum"), Qt::CaseInsensitive) == 0)
                return 1;
        return 0;
    };
    mx.layouts = {{0, mx.title,
                   billCols({{QStringLiteral("Sortname"), S("费用类别"), 90},
                             {QStringLiteral("Fareitems"), S("费用项目"), 100},
                             {.field = QStringLiteral("Unitsum"),
                              .caption = S("金额"),
                              .width = 90,
                              .sum = true,
                              .dian = QStringLiteral("s")},
                             {QStringLiteral("Bankname"), S("结算账户"), 90},
                             {QStringLiteral("Rem"), S("备注"), 100}})}};
    RegisterReport(mx);

    ReportDef hz = ReportDef::Named({.key = "zj_farehz",
                                     .title = "费用支出汇总表",
                                     .object = "TFindZJ_FareHzListfrm",
                                     .dialogCaption = "费用支出汇总条件选择",
                                     .dialogObject = "TFindZJ_FareHzCondfrm"});
    hz.source = QStringLiteral("Q_ZjFareList");
    hz.alias = QStringLiteral("Q_ZjFareList");
    // Set to Sortnum alone, although the by-item drill-down also passes Fareitemsnum.
    hz.keyColumns = {QStringLiteral("Sortnum")};
    hz.lists = {listOf("Gtype", "汇总类型：",
                       {{S("费用支出类别"), {}, {}}, {S("费用支出项目"), {}, {}}}, true)};
    // By category no item applies: the box is emptied and disabled.
    Filter item = fareItemBox();
    // Not applied by the engine. The whereHook applies it only under the by-item grouping.
    item.inQuery = false;
    hz.filters = {Filter::Std(Box::Dates), Filter::ListBox(0),      item,
                  Filter::Std(Box::Bank),  Filter::Std(Box::Yg),    Filter::Std(Box::Bm),
                  Filter::Std(Box::Czy),   Filter::Std(Box::Entmen)};
    // The picked item only narrows the by-item grouping. Under the by-category grouping, any
    // leftover code is ignored.
    hz.whereHook = [](const ConditionSet& c, int grouping, QueryParts& p) {
        const PickBox b = c.Pick(QStringLiteral("fareitems"));
        if (grouping == 1 && !b.code.trimmed().isEmpty())
            p.And(QStringLiteral("Fareitemsnum = ?"), {b.code.trimmed()});
    };
    // The item box is enabled for the by-item list entry (1) and emptied for by-category.
    hz.listChange = [](const ConditionSet& c) {
        const bool items = c.List(0) == 1;
        PanelState s{.box = Box::Pick,
                     .name = QStringLiteral("fareitems"),
                     .enabled = items,
                     .emptied = !items};
        return std::vector<PanelState>{s};
    };
    Grouping byCategory;
    byCategory.text = S("费用支出类别");
    // Sums Unitsum per category; Allsum is the only amount column.
    byCategory.select = QStringLiteral("Sortnum, Sortname, SUM(Unitsum) AS Allsum");
    byCategory.groupBy = QStringLiteral("Sortnum, Sortname");
    byCategory.orderBy = QStringLiteral("Sortnum");
    byCategory.drill.kind = Drill::Report;
    byCategory.drill.report = QStringLiteral("zj_faremx");
    byCategory.drill.keys = {{QStringLiteral("Sortnum"), QStringLiteral("Sortnum")}};
    // Copies the category grouping, drill included, then groups by item as well. The pushed key
    // means a drill from an item row passes both Sortnum and Fareitemsnum.
    Grouping byItem = byCategory;
    byItem.text = S("费用支出项目");
    byItem.select =
        QStringLiteral("Fareitemsnum, Fareitems, Sortnum, Sortname, SUM(Unitsum) AS Allsum");
    byItem.groupBy = QStringLiteral("Fareitemsnum, Fareitems, Sortnum, Sortname");
    byItem.orderBy = QStringLiteral("Sortnum, Fareitemsnum");
    byItem.layout = 1;
    byItem.drill.keys.push_back({QStringLiteral("Fareitemsnum"), QStringLiteral("Fareitemsnum")});
    hz.groupings = {byCategory, byItem};
    hz.wholeRead = true;
    hz.fixedSize = true;
    hz.multiLayout = true;
    hz.detail = false;
    hz.typeLabel = S("汇总类型：");
    // 项目汇总 goes from the categories to their items, not further.
    hz.extraButtons = {{QStringLiteral("xmhz"), S("项目汇总"), 0}};
    hz.buttonCaptions = {{QStringLiteral("Btal"), QString()}};
    // Layout 0 belongs to the category grouping and layout 1 to the item grouping. The item layout
    // adds the item name column.
    hz.layouts = {{0,
                   byCategory.text,
                   {{QStringLiteral("Sortnum"), S("类别编码"), 80},
                    {QStringLiteral("Sortname"), S("费用类别"), 120},
                    {.field = QStringLiteral("Allsum"),
                     .caption = S("金额"),
                     .width = 100,
                     .sum = true,
                     .dian = QStringLiteral("s")}}},
                  {1,
                   byItem.text,
                   {{QStringLiteral("Sortnum"), S("类别编码"), 80},
                    {QStringLiteral("Sortname"), S("费用类别"), 120},
                    {QStringLiteral("Fareitems"), S("费用项目"), 120},
                    {.field = QStringLiteral("Allsum"),
                     .caption = S("金额"),
                     .width = 100,
                     .sum = true,
                     .dian = QStringLiteral("s")}}}};
    RegisterReport(hz);
}

} // namespace

// Registers every funds report in this file, ledgers first. The summaries and balance lists drill
// into the ledger keys registered here.
void RegisterFundsReports()
{
    addLedgers();
    addBankBalances();
    addSummaries();
    addReceivableBalances();
    addReconciliation();
    addMoneyOverviews();
    addMoneyRows();
    addOtherIo();
    addTransfers();
    addWriteOffs();
    addAdjustments();
    addExpenses();
}
