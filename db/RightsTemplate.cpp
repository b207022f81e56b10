// The factory rights rows of the built-in user "Admin": one row per module
// key the program checks. New users start as a copy of these rows.
#include "Dm.h"
#include "Schema.h"

#include <QSet>

namespace Schema {

namespace {

// These are the marks stored in the rights columns: "√" grants, "○" marks a right that does not
// apply to the module. ApplyModeRights writes a third mark, "ㄨ", for a denial.
const QString Y = QStringLiteral("√");
const QString N = QStringLiteral("○"); // not applicable

// Marks in column order: IsRun Isadd IsEdit Isdel Isfind IsPrint IsOut IsIn IsTabrow Issh.
RightsTemplateRow make(const QString& sort, const QString& sort2, const char* key,
                       const QString& name, const char* marks)
{
    // The ten marks start empty and are filled from `marks` below.
    RightsTemplateRow r{sort, sort2, QString::fromLatin1(key), name, {}};
    // Exactly ten characters of `marks` are read, one per column in the order above; 'Y' gives "√"
    // and any other character "○". Every string given here has ten. For example, "YYYYYYYNYY" for
    // a bill grants every right except IsIn.
    for (int i = 0; i < 10; ++i)
        r.marks[i] = marks[i] == 'Y' ? Y : N;
    return r;
}

} // namespace

// The list is built once, on the first call, and then returned by reference. Its order matters:
// InsertMissingRights stores each row's position in the list as its Rownum. The order is master
// data, bills, reports, members, then system commands.
const std::vector<RightsTemplateRow>& AdminRightsTemplate()
{
    static const std::vector<RightsTemplateRow> rows = [] {
        std::vector<RightsTemplateRow> v;
        // Bills carry "业务管理" and reports carry "报表查询" as their second sort name. Master data,
        // member and system rows leave it empty.
        const QString business = QStringLiteral("业务管理");
        const QString reports = QStringLiteral("报表查询");
        struct Item
        {
            const char* key;
            const char* name;
        };

        // Keys compare without regard to case, so the expense-item list "fare"
        // shares the row of the expense bill "FARE".
        const QString master = QStringLiteral("基础资料");
        // Master-data windows get every right except Issh.
        for (const Item& i : std::initializer_list<Item>{{"goods", "商品资料"},
                                                         {"goodsprice", "商品价格"},
                                                         {"goodspricexy", "客户协议价格"},
                                                         {"kh", "客户资料"},
                                                         {"gys", "供应商资料"},
                                                         {"yg", "职员资料"},
                                                         {"bm", "部门资料"},
                                                         {"ck", "仓库资料"},
                                                         {"bank", "结算账户"},
                                                         {"othio", "其他收支项目"},
                                                         {"wordbook", "常用词库"}})
            v.push_back(make(master, {}, i.key, QString::fromUtf8(i.name), "YYYYYYYYYN"));

        // Each bill row gets its group as Sortname and "业务管理" as Sortname2. Every bill gets all
        // rights except IsIn.
        auto bills = [&](const QString& group, std::initializer_list<Item> items) {
            for (const Item& i : items)
                v.push_back(make(group, business, i.key, QString::fromUtf8(i.name), "YYYYYYYNYY"));
        };
        bills(QStringLiteral("采购管理"), {{"CGDD", "采购订单"},
                                           {"CGRK", "采购入库单"},
                                           {"CGTH", "采购退货单"},
                                           {"STRK", "受托代销入库单"}});
        bills(QStringLiteral("销售管理"), {{"XSDD", "销售订单"},
                                           {"XSCK", "销售出库单"},
                                           {"XSTH", "销售退货单"},
                                           {"WTDX", "委托代销出库单"}});
        bills(QStringLiteral("库存管理"), {{"QTRK", "其他入库单"},
                                           {"QTCK", "其他出库单"},
                                           {"CKPD", "库存盘点单"},
                                           {"CKDB", "仓库调拨单"},
                                           {"SPTJ", "商品调价单"},
                                           {"SCLL", "生产领料单"},
                                           {"CPRK", "产品入库单"},
                                           {"ZZCX", "组装拆卸单"}});
        bills(QStringLiteral("资金管理"), {{"CGFK", "付款单"},
                                           {"XSSK", "收款单"},
                                           {"QTFK", "其他付款单"},
                                           {"QTSK", "其他收款单"},
                                           {"FARE", "费用单"},
                                           {"ZJDB", "资金调拨单"},
                                           {"ZJTZ", "账户余额调整单"},
                                           {"YFTZ", "应付调整单"},
                                           {"YSTZ", "应收调整单"},
                                           {"ZJHX", "往来核销单"}});

        // Report rows grant only IsRun, Isfind, IsPrint, IsOut and IsTabrow, so add, edit, delete,
        // import and Issh are marked not applicable.
        auto report = [&](const QString& group, std::initializer_list<Item> items) {
            for (const Item& i : items)
                v.push_back(make(group, reports, i.key, QString::fromUtf8(i.name), "YNNNYYYNYN"));
        };
        report(QStringLiteral("销售报表"), {{"xs_outphb", "销售排行榜"},
                                            {"xs_outddhz", "销售订单汇总"},
                                            {"xs_outddmx", "销售订单明细"},
                                            {"xs_outddzx", "销售订单执行"},
                                            {"xs_outhz", "销售出库汇总"},
                                            {"xs_outmx", "销售出库明细"},
                                            {"xs_outbackhz", "销售退货汇总"},
                                            {"xs_outbackmx", "销售退货明细"},
                                            {"xs_outwthz", "委托代销汇总"},
                                            {"xs_outwtmx", "委托代销明细"},
                                            {"xs_outsklist", "销售收款一览"},
                                            {"xs_mlhz", "销售毛利汇总"},
                                            {"xs_mlmx", "销售毛利明细"},
                                            {"xs_ygyj", "业务员业绩"}});
        report(QStringLiteral("采购报表"), {{"cg_inddhz", "采购订单汇总"},
                                            {"cg_inddmx", "采购订单明细"},
                                            {"cg_inddzx", "采购订单执行"},
                                            {"cg_inhz", "采购入库汇总"},
                                            {"cg_inmx", "采购入库明细"},
                                            {"cg_inbackhz", "采购退货汇总"},
                                            {"cg_inbackmx", "采购退货明细"},
                                            {"cg_cgfklist", "采购付款一览"},
                                            {"cg_jgfxlist", "采购价格分析"},
                                            {"cg_sthz", "受托代销汇总"},
                                            {"cg_stmx", "受托代销明细"}});
        report(QStringLiteral("库存报表"), {{"ck_jsstock", "库存查询"},
                                            {"ck_goodsiomx", "商品出入库明细账"},
                                            {"ck_goodsiohz", "商品出入库汇总"},
                                            {"ck_jsstockfb", "库存分布"},
                                            {"ck_ywiohz", "出入库业务汇总"},
                                            {"ck_othout", "其他出库查询"},
                                            {"ck_othin", "其他入库查询"},
                                            {"ck_db", "调拨单查询"},
                                            {"ck_pd", "盘点单查询"},
                                            {"ck_tj", "调价单查询"},
                                            {"ck_makeout", "生产领料查询"},
                                            {"ck_makein", "产品入库查询"},
                                            {"ck_zzcx", "组装拆卸查询"}});
        report(QStringLiteral("资金报表"), {{"zj_yskhz", "应收款汇总"},
                                            {"zj_yfkhz", "应付款汇总"},
                                            {"zj_yskmx", "应收款明细"},
                                            {"zj_yfkmx", "应付款明细"},
                                            {"zj_bankhz", "账户余额汇总"},
                                            {"zj_bankmx", "账户收支明细"},
                                            {"zj_get", "收款单查询"},
                                            {"zj_pay", "付款单查询"},
                                            {"zj_wldz", "往来对账单"},
                                            {"zj_iomx", "资金收支明细"},
                                            {"zj_othio", "其他收支查询"},
                                            {"zj_zjdb", "资金调拨查询"},
                                            {"zj_Hx", "往来核销查询"},
                                            {"zj_cwtz", "财务调整查询"},
                                            {"zj_farehz", "费用汇总"},
                                            {"zj_faremx", "费用明细"}});
        // The all-bills query centre is filed with the analysis reports, so it gets the same
        // report rights.
        report(QStringLiteral("经营分析报表"), {{"tj_monywje", "月度业务金额"},
                                                {"tj_jyzk", "经营状况分析"},
                                                {"tj_zcfz", "资产负债分析"},
                                                {"tj_monxstj", "月销售统计"},
                                                {"tj_yearxstj", "年销售统计"},
                                                {"tj_monjyzk", "月经营状况"},
                                                {"bill_alllist", "单据查询中心"}});
        report(QStringLiteral("会员报表"), {{"hyczmx", "会员储值明细"},
                                            {"hyczjfmx", "会员积分明细"},
                                            {"hyxfmx", "会员消费明细"},
                                            {"hyjfdh", "会员积分兑换"},
                                            {"hysms", "会员短信记录"}});

        const QString members = QStringLiteral("会员管理");
        // Member windows get every right except IsIn and Issh.
        for (const Item& i : std::initializer_list<Item>{{"member", "会员资料"},
                                                         {"membertype", "会员卡类型"},
                                                         {"z_memberczedit", "储值调整"},
                                                         {"z_memberjfedit", "积分调整"},
                                                         {"sms", "短信中心"},
                                                         {"memberset", "会员设置"},
                                                         {"membergs", "会员挂失"},
                                                         {"memberjg", "会员解挂"},
                                                         {"memberhk", "会员换卡"},
                                                         {"memberxk", "会员续卡"},
                                                         {"membertk", "会员退卡"},
                                                         {"memberpsdedit", "会员密码修改"},
                                                         {"memberpsdcz", "会员密码重置"}})
            v.push_back(make(members, {}, i.key, QString::fromUtf8(i.name), "YYYYYYYNYN"));

        // Each system command carries its own marks. For example, "YNNYNYYNNN" for the log grants
        // run, delete, print and export only.
        const QString sys = QStringLiteral("系统管理");
        v.push_back(make(sys, {}, "sysuser", QStringLiteral("用户管理"), "YYYYNNNNNN"));
        v.push_back(make(sys, {}, "sysusermod", QStringLiteral("用户授权"), "YNYNNNNNNN"));
        v.push_back(make(sys, {}, "syssetup", QStringLiteral("帐套设置"), "YNYNNNNNNN"));
        v.push_back(make(sys, {}, "qcgoods", QStringLiteral("期初库存数据"), "YYYYNNNNNN"));
        v.push_back(make(sys, {}, "syslog", QStringLiteral("系统日志"), "YNNYNYYNNN"));
        v.push_back(make(sys, {}, "sysmonbeover", QStringLiteral("月末结账"), "YNNNNNNNNN"));
        v.push_back(make(sys, {}, "sysrebuild", QStringLiteral("系统重建"), "YNNNNNNNNN"));
        // Commands that replace or reshape the books: the operator denials
        // of the group cover them.
        v.push_back(make(sys, {}, "dbrestore", QStringLiteral("帐套恢复"), "YNNNNNNNNN"));
        v.push_back(make(sys, {}, "devpCol", QStringLiteral("多表配置"), "YNNNNNNNNN"));
        return v;
    }();
    return rows;
}

// Only the user's rows with Sortname "系统管理" are touched. m is "ㄨ" when asOperator is set, which
// denies the rights, and "√" otherwise, which grants them back. A non-empty onlyKeys further
// limits every update to rows whose Modtype is in that list.
void ApplyModeRights(const QSqlDatabase& db, const QString& user, bool asOperator,
                     const QStringList& onlyKeys)
{
    const QString m = asOperator ? QStringLiteral("ㄨ") : Y;
    const QString sys = QStringLiteral("系统管理");
    // Every update shares this tail. Its placeholders come after those of SET, in this order:
    // user, sort name, the keys, then any Modname.
    QString tail = QStringLiteral(" WHERE Username=? AND Sortname=?");
    Binds keys;
    // One placeholder is added per key. For example, onlyKeys {"sysuser", "syslog"} appends " AND
    // Modtype IN (?,?)".
    if (!onlyKeys.isEmpty()) {
        QStringList marks;
        for (const QString& k : onlyKeys) {
            marks << QStringLiteral("?");
            keys << k;
        }
        tail += QStringLiteral(" AND Modtype IN (%1)").arg(marks.join(QLatin1Char(',')));
    }
    // `binds` is taken by value, so each call starts from its own SET values. The user, sort name,
    // keys and module name are then appended in the order the SQL text expects.
    auto run = [&](const QString& set, Binds binds, const QString& modname) {
        binds << user << sys;
        QString sql = QStringLiteral("UPDATE Sys_UserMod SET ") + set + tail;
        binds += keys;
        if (!modname.isEmpty()) {
            sql += QStringLiteral(" AND Modname=?");
            binds << modname;
        }
        MustExec(db, sql, binds);
    };
    // Run rights change on every system row, including the restore and multi-table commands, which
    // have no other column changed below.
    run(QStringLiteral("IsRun=?"), {m}, {});
    // These updates match rows by their Chinese module name, not by key. With onlyKeys, a call
    // whose module is not among the keys changes no row.
    run(QStringLiteral("Isadd=?, IsEdit=?, Isdel=?"), {m, m, m}, QStringLiteral("用户管理"));
    for (const char* mod : {"用户授权", "帐套设置"})
        run(QStringLiteral("IsEdit=?"), {m}, QString::fromUtf8(mod));
    run(QStringLiteral("Isdel=?, IsPrint=?, IsOut=?"), {m, m, m}, QStringLiteral("系统日志"));
}

// Every user in Sys_Users gets each template row whose key the user lacks. Keys are compared
// trimmed and lower-cased. Rows the user already has are never changed.
void InsertMissingRights(const QSqlDatabase& db)
{
    const QString insert =
        QStringLiteral("INSERT INTO Sys_UserMod (Username, Sortname, Sortname2, Modtype, Modname, "
                       "IsRun, Isadd, IsEdit, Isdel, Isfind, IsPrint, IsOut, IsIn, IsTabrow, Issh, "
                       "Rownum) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    struct User
    {
        QString name;
        bool asOperator;
    };
    std::vector<User> users;
    {
        QSqlQuery q =
            RunQuery(db, QStringLiteral("SELECT Username, Usermod FROM Sys_Users ORDER BY Autoid"));
        while (q.next())
            users.push_back({q.value(0).toString(), q.value(1).toInt() == 1});
    }
    for (const User& u : users) {
        QSet<QString> have;
        {
            QSqlQuery q = RunQuery(
                db, QStringLiteral("SELECT Modtype FROM Sys_UserMod WHERE Username=?"), {u.name});
            while (q.next())
                have.insert(q.value(0).toString().trimmed().toLower());
        }
        QStringList added;
        // The counter rises for every template row, whether it is inserted or skipped. Rownum is
        // therefore the row's place in the template: "goods" always gets 1, even when it is added
        // late.
        int row = 0;
        for (const RightsTemplateRow& r : AdminRightsTemplate()) {
            ++row;
            if (have.contains(r.Modtype.toLower()))
                continue;
            // Recording the key here means a later template row with the same key in another case
            // is skipped.
            have.insert(r.Modtype.toLower());
            // Binds follow the column list: five texts, then the ten marks, then Rownum as text.
            Binds b{u.name, r.Sortname, r.Sortname2, r.Modtype, r.Modname};
            for (const QString& m : r.marks)
                b << m;
            b << QString::number(row);
            MustExec(db, insert, b);
            // Only the keys just added are passed to ApplyModeRights. The denials therefore reach
            // only the new rows, and an operator's existing rows keep their marks.
            added << r.Modtype;
        }
        // A new user is given Admin's rows and then the operator's denials;
        // the rows of new windows are given the same way.
        if (u.asOperator && !added.isEmpty())
            ApplyModeRights(db, u.name, true, added);
    }
}

} // namespace Schema
