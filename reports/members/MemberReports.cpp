/*
 * Registers five member reports: the operation log, the stored value and points ledger, member
 * sales lines, points redemptions and the SMS send log. Each add function starts from
 * memberReport, sets the source, lists, filters, where hook, row order and columns, and passes the
 * definition to RegisterReport. The member and day boxes are marked inQuery = false, and the where
 * hooks add their conditions through memberCondition and dayCondition. Only the ledger has no
 * source: ledgerRows builds its rows in memory from the card, the type index and the dates.
 */
#include "DataSet.h"
#include "Dm.h"
#include "ReportDef.h"
#include "SysPub.h"

#include <QSqlQuery>

namespace Reports {

namespace {

QString S(const char* s)
{
    // Turns a UTF-8 literal, such as the Chinese captions and list texts, into a QString.
    return QString::fromUtf8(s);
}

// The member box binds the card number typed or picked, or in card-type
// mode the card's current type (an integer column: type 1 is not 10).
Filter memberBox()
{
    Filter f = Filter::Std(Box::Hy);
    // Kept out of the generic query so its condition comes from memberCondition; the reports with
    // a source call it from their where hook, and the ledger reads the card itself.
    f.inQuery = false;
    return f;
}
void memberCondition(const ConditionSet& c, QueryParts& p)
{
    // Card-type mode: the trimmed code is bound as an integer, so " 1 " matches type 1 only. A
    // blank code adds no condition, and a non-numeric code binds 0, because QString::toInt returns
    // 0 when it fails.
    if (c.hy.sortMode) {
        if (!c.hy.code.trimmed().isEmpty())
            p.And(QStringLiteral("Membertypenum = ?"), {c.hy.code.trimmed().toInt()});
    } else if (!c.hy.text.trimmed().isEmpty()) {
        // Card-number mode: the trimmed text must equal the card number exactly. A blank box adds
        // no condition.
        p.And(QStringLiteral("Cardnum = ?"), {c.hy.text.trimmed()});
    }
}

// Days of a time column: the rows from the start day to the whole of the
// end day. A half-open range on the time itself keeps the column's index
// usable on both back ends.
Filter dayBox()
{
    Filter f = Filter::Std(Box::Dates);
    // Kept out of the generic query so dayCondition can apply its half-open range.
    f.inQuery = false;
    return f;
}
void dayCondition(const ConditionSet& c, QueryParts& p)
{
    // An invalid date leaves that side of the range open.
    if (c.sdate.isValid())
        p.And(QStringLiteral("Indate >= ?"), {c.sdate});
    if (c.edate.isValid())
        p.And(QStringLiteral("Indate < ?"), {c.edate.addDays(1)});
}

// Builds the list control named Gtype. An item with a null code gets no condition, as "全部" does.
// Any other item gets `column` as its condition, with the code bound as text. Items whose
// conditions depend on something other than a code are left empty here and filled in by the
// caller.
ListDef typeList(const char* caption, const std::vector<std::pair<const char*, const char*>>& items,
                 const QString& column)
{
    ListDef l;
    l.objectName = QStringLiteral("Gtype");
    l.caption = S(caption);
    for (const auto& [text, code] : items) {
        ListItem i{S(text), {}, {}};
        if (code) {
            i.where = column;
            i.binds = {QLatin1String(code)};
        }
        l.items.push_back(i);
    }
    return l;
}

// Starts each member report from its names. The three button entries are given empty captions.
ReportDef memberReport(const ReportNames& names)
{
    ReportDef d = ReportDef::Named(names);
    // Rows only: nothing to drill into, nothing to export.
    d.buttonCaptions = {{QStringLiteral("BMxSee"), QString()},
                        {QStringLiteral("Bsee"), QString()},
                        {QStringLiteral("Bout"), QString()}};
    d.printLogs = false;
    return d;
}

// The tie-break columns follow orderBy, so rows that tie on the order columns still come out in a
// fixed order.
Grouping ordered(const char* orderBy, const char* tieBreak)
{
    Grouping g;
    g.orderBy = QLatin1String(orderBy);
    g.tieBreak = QLatin1String(tieBreak);
    return g;
}

// The dian key of every money column in these reports; quantity columns use "q" and price columns
// use "p".
const char* kMoney = "s";

// ---- 会员操作记录表 ----
void addOperations()
{
    ReportDef d = memberReport({.key = "hyczmx",
                                .title = "会员操作记录表",
                                .object = "TFindHy_CzMxListfrm",
                                .dialogCaption = "会员操作明细查询",
                                .dialogObject = "TFindHy_CzMxCondfrm"});
    d.source = QStringLiteral("Q_Member");
    d.alias = QStringLiteral("Q_Member");
    // Codes are compared without regard to case: older sets wrote some
    // with a capital.
    d.lists = {typeList("操作类型：",
                        {{"全部", nullptr},
                         {"收款", "sk"},
                         {"开卡", "kk"},
                         {"挂失", "gs"},
                         {"解挂", "jg"},
                         {"续卡", "xk"},
                         {"换卡", "hk"},
                         {"密码修改", "psdedit"},
                         {"密码重置", "psdcz"}},
                        QStringLiteral("LOWER(Cztypenum) = ?"))};
    // ListBox(0) is the 操作类型 list, d.lists[0].
    d.filters = {dayBox(), Filter::ListBox(0), memberBox(), Filter::Std(Box::Czy)};
    // Both the member and day boxes are out of the generic query, so both conditions are added
    // here. The int argument is not used.
    d.whereHook = [](const ConditionSet& c, int, QueryParts& p) {
        memberCondition(c, p);
        dayCondition(c, p);
    };
    d.groupings = {ordered("Indate", "Autoid")};
    d.typeLabel = S("查询类型：");
    d.footer = false;
    d.layouts = {
        {0,
         d.title,
         {{QStringLiteral("Indate"), S("操作时间"), 130},
          {QStringLiteral("Cardnum"), S("会员卡号"), 100},
          {QStringLiteral("HyName"), S("会员姓名"), 80},
          {QStringLiteral("Membertype"), S("会员卡类型"), 90},
          {QStringLiteral("Cztype"), S("操作类型"), 80},
          {.field = QStringLiteral("GetSum"), .caption = S("收款金额"), .dian = kMoney},
          {.field = QStringLiteral("CzSum"), .caption = S("储值金额"), .dian = kMoney},
          {.field = QStringLiteral("JfSum"), .caption = S("积分"), .width = 70, .dian = kMoney},
          {QStringLiteral("bankname"), S("结算账户"), 90},
          {QStringLiteral("Billnum"), S("单据编号"), 130},
          {QStringLiteral("Rem"), S("备注"), 140},
          {QStringLiteral("Czy"), S("操作员"), 70}}}};
    RegisterReport(d);
}

// ---- 储值积分明细表: one card's stored value or points, with the
// opening balance before the first day, each movement with the balance
// after it, and the closing balance ----
void ledgerRows(const ComputedRun& r, DataSet& out)
{
    // Index 1 of the type list is 积分, so the report reads points. Any other index, 0 included,
    // reads stored value.
    const bool points = r.conds.List(0) == 1;
    const QString card = r.conds.hy.text.trimmed();
    const QString amount = points ? QStringLiteral("JfSum") : QStringLiteral("CzSum");
    // Only add and deduct movements count towards the balance. The codes are compared in lower
    // case, as in the operation log.
    const QString codes = points ? QStringLiteral("LOWER(Cztypenum) IN ('jfadd', 'jfdel')")
                                 : QStringLiteral("LOWER(Cztypenum) IN ('czadd', 'czdel')");
    double bal = 0;
    // Without a valid start date the opening balance stays 0 and every movement of the card is
    // listed.
    if (r.conds.sdate.isValid())
        bal = ScalarOn(r.db,
                       QStringLiteral("SELECT COALESCE(SUM(%1), 0) FROM B_Member WHERE %2"
                                      " AND Cardnum = ? AND Indate < ?")
                           .arg(amount, codes),
                       {card, r.conds.sdate})
                  .toDouble();
    // Rounding to 6 decimals at the opening and after every movement keeps floating-point error
    // from building up in the running balance.
    bal = RoundDian(bal, 6);
    // In the opening and closing rows only the caption, in Cztype, and the balance, in OverSums,
    // are filled.
    out.OpenMemory({QStringLiteral("Indate"), QStringLiteral("Cztype"), QStringLiteral("Sums"),
                    QStringLiteral("OverSums"), QStringLiteral("rem"), QStringLiteral("billnum"),
                    QStringLiteral("czy")});
    const QVariant none;
    out.AppendRow(
        {none, points ? S("期初积分值：") : S("期初储值金额："), none, bal, none, none, none});
    // The amount column and codes are the same as in the opening query, so the opening plus the
    // listed movements gives the closing balance.
    QString sql = QStringLiteral("SELECT Indate, Cztype, %1, Rem, Billnum, Czy FROM B_Member"
                                 " WHERE %2 AND Cardnum = ?")
                      .arg(amount, codes);
    QVariantList binds{card};
    if (r.conds.sdate.isValid()) {
        sql += QStringLiteral(" AND Indate >= ?");
        binds << r.conds.sdate;
    }
    if (r.conds.edate.isValid()) {
        sql += QStringLiteral(" AND Indate < ?");
        // The same exclusive next-day bound as dayCondition, so the whole end day is included.
        binds << r.conds.edate.addDays(1);
    }
    // Indate with Autoid as tie-break fixes the order in which the running balance is built. The
    // clause goes through Dialect::OrderBy for the connection's back end.
    sql += QStringLiteral(" ORDER BY ") +
           Dialect::OrderBy(Dialect::Of(r.db), QStringLiteral("Indate, Autoid"));
    QSqlQuery q = RunQuery(r.db, sql, binds);
    while (q.next()) {
        // A null amount counts and shows as 0. Example: an opening of 100 with movements +50 and
        // -30 gives balances 150 and 120, and a closing row of 120.
        const double v = q.value(2).isNull() ? 0.0 : q.value(2).toDouble();
        bal = RoundDian(bal + v, 6);
        out.AppendRow({q.value(0), q.value(1), v, bal, q.value(3), q.value(4).toString().trimmed(),
                       q.value(5)});
    }
    out.AppendRow(
        {none, points ? S("期末积分值：") : S("期末储值金额："), none, bal, none, none, none});
}

void addLedger()
{
    ReportDef d = memberReport({.key = "hyczjfmx",
                                .title = "储值积分明细表",
                                .caption = "会员储值积分明细表",
                                .object = "TFindHy_CzJfMxListfrm",
                                .dialogCaption = "储值积分明细表条件选择",
                                .dialogObject = "TFindHy_CzJfMxCondfrm"});
    // Neither item has a condition; ledgerRows reads the chosen index from List(0).
    d.lists = {typeList("查询类型：", {{"储值", nullptr}, {"积分", nullptr}}, {})};
    d.filters = {dayBox(), Filter::ListBox(0), memberBox()};
    // A non-empty message blocks the run. Card-type mode is rejected along with a blank card,
    // because the ledger follows exactly one card.
    d.check = [](const QSqlDatabase&, const ConditionSet& c) {
        return c.hy.sortMode || c.hy.text.trimmed().isEmpty() ? S("必须选择一个会员卡号！")
                                                              : QString();
    };
    d.compute = ledgerRows;
    d.groupings = {Grouping{}};
    d.rowNumbers = false;
    // The running balance only reads correctly in the order ledgerRows appends the rows, with the
    // opening first and the closing last.
    d.unsorted = true;
    d.typeLabel = S("查询类型：");
    d.countText.clear();
    d.footer = false;
    d.layouts = {
        {0,
         d.title,
         {{QStringLiteral("Indate"), S("日期"), 130},
          {QStringLiteral("Cztype"), S("类型"), 110},
          {.field = QStringLiteral("Sums"), .caption = S("发生额"), .width = 90, .dian = kMoney},
          {.field = QStringLiteral("OverSums"), .caption = S("余额"), .width = 90, .dian = kMoney},
          {QStringLiteral("billnum"), S("单据编号"), 130},
          {QStringLiteral("rem"), S("备注"), 160},
          {QStringLiteral("czy"), S("操作员"), 70}}}};
    RegisterReport(d);
}

// ---- 会员消费明细表: the lines of member sales, approved or not ----
void addConsumption()
{
    ReportDef d = memberReport({.key = "hyxfmx",
                                .title = "会员消费明细表",
                                .object = "TFindHy_xfMxListfrm",
                                .dialogCaption = "会员消费明细查询条件",
                                .dialogObject = "TFindHy_xfMxCondfrm"});
    // Only member sales (IsHy = 1) are read. The LEFT JOIN keeps lines whose card has no Z_Member
    // row, with the member fields left null. Membertypenum comes from the join, so card-type mode
    // filters on the card's current type.
    d.source =
        QStringLiteral("SELECT q.*, m.Membertypenum, m.Hyname AS HyName, m.sex AS Sex, m.Phone,"
                       " m.Linkkhname AS LinkKhname, m.Membertype FROM Q_GoodsOutList q"
                       " LEFT JOIN Z_Member m ON m.Cardnum = q.Cardnum WHERE q.IsHy = 1");
    // The alias names the subquery as a whole.
    d.alias = QStringLiteral("a");
    // The standard date box is used here rather than dayBox, so the date range is applied by the
    // generic query and the hook adds only the member condition.
    d.filters = {Filter::Std(Box::Dates), Filter::Std(Box::Goods), Filter::Std(Box::Spec),
                 memberBox(), Filter::Std(Box::Czy)};
    d.whereHook = [](const ConditionSet& c, int, QueryParts& p) { memberCondition(c, p); };
    d.groupings = {ordered("billdate, indate", "Billnum, Autoid")};
    d.layouts = {
        {0,
         d.title,
         {{QStringLiteral("billdate"), S("单据日期"), 80},
          {QStringLiteral("Billnum"), S("单据编号"), 130},
          {QStringLiteral("Cardnum"), S("会员卡号"), 100},
          {QStringLiteral("HyName"), S("会员姓名"), 80},
          {QStringLiteral("Membertype"), S("会员卡类型"), 90},
          {QStringLiteral("Khname"), S("客户"), 110},
          {QStringLiteral("Goodsnum"), S("商品编码"), 80},
          {QStringLiteral("Goodsname"), S("商品名称"), 120},
          {QStringLiteral("Spec"), S("规格型号"), 70},
          {QStringLiteral("Units"), S("单位"), 40},
          {.field = QStringLiteral("Quantity"),
           .caption = S("数量"),
           .width = 60,
           .sum = true,
           .dian = QStringLiteral("q")},
          {.field = QStringLiteral("Price"),
           .caption = S("单价"),
           .width = 60,
           .dian = QStringLiteral("p")},
          {.field = QStringLiteral("TotSum"), .caption = S("金额"), .sum = true, .dian = kMoney},
          {QStringLiteral("Issh"), S("审核"), 40},
          {QStringLiteral("Czy"), S("操作员"), 70}}}};
    RegisterReport(d);
}

// ---- 积分兑换记录表 ----
void addRedemptions()
{
    ReportDef d = memberReport({.key = "hyjfdh",
                                .title = "积分兑换记录表",
                                .object = "TFindHy_JFDHListfrm",
                                .dialogCaption = "积分兑换明细查询条件",
                                .dialogObject = "TFindHy_JFDHCondfrm"});
    d.source = QStringLiteral("Q_Memberjfdh");
    d.alias = QStringLiteral("Q_Memberjfdh");
    d.filters = {dayBox(), Filter::Std(Box::Goods), memberBox(), Filter::Std(Box::Czy)};
    // Both boxes are out of the generic query, so the hook adds both conditions.
    d.whereHook = [](const ConditionSet& c, int, QueryParts& p) {
        memberCondition(c, p);
        dayCondition(c, p);
    };
    // Within one time and card, a redemption's lines keep their bill and row order.
    d.groupings = {ordered("Indate, Cardnum", "Billnum, Rownum")};
    d.layouts = {
        {0,
         d.title,
         {{QStringLiteral("Indate"), S("兑换时间"), 130},
          {QStringLiteral("Billnum"), S("兑换单号"), 130},
          {QStringLiteral("Cardnum"), S("会员卡号"), 100},
          {QStringLiteral("HyName"), S("会员姓名"), 80},
          {QStringLiteral("goodsnum"), S("商品编码"), 80},
          {QStringLiteral("Goodsname"), S("商品名称"), 120},
          {QStringLiteral("Spec"), S("规格型号"), 70},
          {QStringLiteral("Units"), S("单位"), 40},
          {QStringLiteral("Ckname"), S("仓库"), 80},
          {QStringLiteral("Batchnum"), S("批号"), 70},
          {.field = QStringLiteral("Quantity"),
           .caption = S("数量"),
           .width = 60,
           .sum = true,
           .dian = QStringLiteral("q")},
          {.field = QStringLiteral("JfSum"), .caption = S("兑换积分"), .sum = true, .dian = kMoney},
          {QStringLiteral("Rem"), S("备注"), 120},
          {QStringLiteral("Czy"), S("操作员"), 70}}}};
    RegisterReport(d);
}

// ---- 短信发送记录表 ----
void addSmsLog()
{
    ReportDef d = memberReport({.key = "hysms",
                                .title = "短信发送记录表",
                                .caption = "短信发送记录",
                                .object = "TFindHy_SmsListfrm",
                                .dialogCaption = "短信发送记录查询",
                                .dialogObject = "TFindHy_SmsCondfrm"});
    d.source = QStringLiteral("B_SMs");
    d.alias = QStringLiteral("B_SMs");
    ListDef kinds = typeList("类型：",
                             {{"全部", nullptr},
                              {"会员", nullptr},
                              {"客户", nullptr},
                              {"供应商", nullptr},
                              {"员工", nullptr}},
                             {});
    // Item i from 1 on binds stypenum i - 1: 会员 0, 客户 1, 供应商 2, 员工 3. Item 0, 全部, stays
    // unconditioned.
    for (int i = 1; i < int(kinds.items.size()); ++i) {
        kinds.items[size_t(i)].where = QStringLiteral("stypenum = ?");
        kinds.items[size_t(i)].binds = {i - 1};
    }
    d.lists = {kinds};
    // The bill-number box is reused for the phone number: it is given a new caption, matched on
    // the Phone column, and its pjCol is cleared.
    Filter phone = Filter::Std(Box::Billnum);
    phone.caption = S("手机号：");
    phone.codeCol = QStringLiteral("Phone");
    phone.pjCol.clear();
    d.filters = {dayBox(), Filter::ListBox(0), phone, Filter::Std(Box::Czy)};
    // This report has no member box, so only the day condition is added.
    d.whereHook = [](const ConditionSet& c, int, QueryParts& p) { dayCondition(c, p); };
    d.groupings = {ordered("Indate", "Autoid")};
    d.typeLabel = S("查询类型：");
    d.footer = false;
    d.layouts = {{0,
                  d.title,
                  {{QStringLiteral("Indate"), S("发送时间"), 130},
                   {QStringLiteral("stype"), S("类型"), 60},
                   {QStringLiteral("xmnum"), S("编号"), 90},
                   {QStringLiteral("xm"), S("姓名"), 90},
                   {QStringLiteral("Phone"), S("手机号"), 100},
                   {QStringLiteral("sms"), S("短信内容"), 260},
                   {QStringLiteral("czy"), S("操作员"), 70}}}};
    RegisterReport(d);
}

} // namespace

} // namespace Reports

void RegisterMemberReports()
{
    using namespace Reports;
    // Each call builds and registers one independent definition.
    addOperations();
    addLedger();
    addConsumption();
    addRedemptions();
    addSmsLog();
}
