/*
 * Holds the main menu as a fixed table of rows in menu order, two tables of icon names, and a map
 * from an item's component name to the callable it opens. The map is built on its first use with
 * the built-in windows and is then shared for the whole process. SetMenuTarget, MenuTargetOf,
 * HasMenuTarget and ClearMenuTargets all reach it through targets(); each change is followed by
 * ApplyMenuState on the main window when one exists. FindMenuItem and MenuIconName scan the table
 * linearly. Most report targets read their report key from the item's rightKey, so the report
 * opened and the right checked are the same string.
 */
#include "MainMenu.h"

#include "BaseMdiFindGo.h"
#include "BaseModfindCond.h"
#include "BillCenter.h"
#include "BillDispatch.h"
#include "FundsBills.h"
#include "GoodsForms.h"
#include "GysForms.h"
#include "KhForms.h"
#include "PlaceForms.h"
#include "QcGoodsForms.h"
#include "SysSetForms.h"
#include "SysUserForms.h"
#include "TradeBills.h"
#include "WarehouseBills.h"
#include "WordForms.h"
#include "YgForms.h"

#include "MainFrm.h"
#include "MemberSet.h"
#include "MonthCloseDlg.h"
#include "SmsCenter.h"

#include <QHash>

namespace client {

namespace {

// clang-format off
const std::vector<MenuItemDef> kItems = {
    {.name = "Nsys", .caption = "【系统管理】", .submenu = true},
    {.level = 1, .name = "Cxdl", .caption = "重新登陆"},
    {.level = 1, .name = "N1", .caption = "密码修改"},
    {.level = 1, .name = "N2", .caption = "用户及权限", .rightKey = "sysuser"},
    {.level = 1, .name = "N4", .caption = "账套设置", .rightKey = "syssetup"},
    {.level = 1, .name = "N5", .caption = "系统日志", .rightKey = "syslog"},
    {.level = 1, .name = "N25", .caption = "系统重建", .rightKey = "sysrebuild", .hidden = true},
    {.level = 1, .name = "N8", .caption = "数据备份"},
    {.level = 1, .name = "N9", .caption = "数据恢复", .hidden = true},
    {.level = 1, .name = "N10", .caption = "数据压缩与修复", .hidden = true},
    {.level = 1, .name = "N12", .caption = "月度结账", .rightKey = "sysmonbeover"},
    {.level = 1, .name = "N32", .caption = "账套结转", .hidden = true},
    {.level = 1, .name = "N16", .caption = "退出系统"},

    {.name = "Nzl", .caption = "【资料设置】", .submenu = true},
    {.level = 1, .name = "N6", .caption = "商品资料", .submenu = true},
    {.level = 2, .name = "N103", .caption = "商品资料", .rightKey = "goods"},
    {.level = 2, .name = "N111", .caption = "商品参考价格表", .rightKey = "goodsprice"},
    {.level = 2, .name = "N118", .caption = "客户协议价格表", .rightKey = "goodspricexy"},
    {.level = 1, .name = "N166", .caption = "仓库资料", .rightKey = "ck"},
    {.level = 1, .name = "N163", .caption = "客户资料", .rightKey = "kh"},
    {.level = 1, .name = "N164", .caption = "供应商资料", .rightKey = "gys"},
    {.level = 1, .name = "N23", .caption = "结算账户资料", .rightKey = "bank"},
    {.level = 1, .name = "N20", .caption = "部门资料", .rightKey = "bm"},
    {.level = 1, .name = "N21", .caption = "员工资料", .rightKey = "yg"},
    {.level = 1, .name = "N89", .caption = "数据字典", .rightKey = "wordbook"},
    {.level = 1, .name = "N27", .caption = "费用项目", .rightKey = "fare"},
    {.level = 1, .name = "N28", .caption = "其他收支项目", .rightKey = "othio"},
    {.level = 1, .name = "N18", .caption = "期初库存"},
    {.level = 1, .name = "N31", .caption = "期初应收"},
    {.level = 1, .name = "N167", .caption = "期初应付"},
    {.level = 1, .name = "N168", .caption = "期初账户余额"},
    {.level = 1, .name = "N48", .caption = "启用账套"},

    {.name = "N33", .caption = "【业务管理】", .submenu = true},
    {.level = 1, .name = "N38", .caption = "采购订单", .rightKey = "CGDD"},
    {.level = 1, .name = "N39", .caption = "采购入库单", .rightKey = "CGRK"},
    {.level = 1, .name = "N40", .caption = "采购退货单", .rightKey = "CGTH"},
    {.level = 1, .name = "N41", .caption = "受托入库单", .rightKey = "STRK"},
    {.level = 1, .name = "N42", .caption = "销售订单", .rightKey = "XSDD"},
    {.level = 1, .name = "N43", .caption = "销售出库单", .rightKey = "XSCK"},
    {.level = 1, .name = "N44", .caption = "销售退货单", .rightKey = "XSTH"},
    {.level = 1, .name = "N98", .caption = "委托代销单", .rightKey = "WTDX"},
    {.level = 1, .name = "N49", .caption = "其他入库单", .rightKey = "QTRK"},
    {.level = 1, .name = "N50", .caption = "其他出库单", .rightKey = "QTCK"},
    {.level = 1, .name = "N46", .caption = "仓库调拨单", .rightKey = "CKDB"},
    {.level = 1, .name = "N47", .caption = "库存盘点单", .rightKey = "CKPD"},
    {.level = 1, .name = "N53", .caption = "商品调价单", .rightKey = "SPTJ"},
    {.level = 1, .name = "N170", .caption = "组装拆卸单", .rightKey = "ZZCX"},
    {.level = 1, .name = "N101", .caption = "生产领料单", .rightKey = "SCLL", .hidden = true},
    {.level = 1, .name = "N102", .caption = "产品入库单", .rightKey = "CPRK", .hidden = true},
    {.level = 1, .name = "N17", .caption = "重算商品成本"},

    {.name = "N34", .caption = "【资金管理】", .submenu = true},
    {.level = 1, .name = "N56", .caption = "付款单", .rightKey = "CGFK"},
    {.level = 1, .name = "N55", .caption = "收款单", .rightKey = "XSSK"},
    {.level = 1, .name = "N60", .caption = "其他付款单", .rightKey = "QTFK"},
    {.level = 1, .name = "N59", .caption = "其他收款单", .rightKey = "QTSK"},
    {.level = 1, .name = "N51", .caption = "核销单", .rightKey = "ZJHX"},
    {.level = 1, .name = "N61", .caption = "资金调拨单", .rightKey = "ZJDB"},
    {.level = 1, .name = "N58", .caption = "费用支出单", .rightKey = "FARE"},
    {.level = 1, .name = "N54", .caption = "财务调帐", .submenu = true},
    {.level = 2, .name = "N171", .caption = "应付款余额调整", .rightKey = "YFTZ"},
    {.level = 2, .name = "N173", .caption = "应收款余额调整", .rightKey = "YSTZ"},
    {.level = 2, .name = "N174", .caption = "结算账户余额调整", .rightKey = "ZJTZ"},
    {.level = 1, .name = "N14", .caption = "重算往来及账户余额"},

    {.name = "N36", .caption = "【会员管理】", .submenu = true},
    {.level = 1, .name = "N109", .caption = "会员设置", .rightKey = "memberset"},
    {.level = 1, .name = "N62", .caption = "会员卡类型", .rightKey = "membertype"},
    {.level = 1, .name = "N63", .caption = "会员资料", .rightKey = "member"},
    {.level = 1, .name = "N82", .caption = "会员卡操作", .submenu = true},
    {.level = 2, .name = "N85", .caption = "挂失", .rightKey = "membergs"},
    {.level = 2, .name = "N86", .caption = "解挂", .rightKey = "memberjg"},
    {.level = 2, .name = "N87", .caption = "换卡", .rightKey = "memberhk"},
    {.level = 2, .name = "N91", .caption = "续卡", .rightKey = "memberxk"},
    {.level = 2, .name = "N92", .caption = "退卡", .rightKey = "membertk"},
    {.level = 2, .name = "N97", .caption = "卡密码修改", .rightKey = "memberpsdedit"},
    {.level = 2, .name = "N99", .caption = "卡密码重置", .rightKey = "memberpsdcz"},
    {.level = 1, .name = "N83", .caption = "储值管理", .rightKey = "z_memberczedit"},
    {.level = 1, .name = "N84", .caption = "积分管理", .rightKey = "z_memberjfedit"},
    {.level = 1, .name = "N105", .caption = "重算会员余额"},

    {.name = "N35", .caption = "【报表查询】", .submenu = true},
    {.level = 1, .name = "a1", .caption = "单据查询中心   ", .rightKey = "bill_alllist"},
    {.level = 1, .name = "a2", .caption = "即时库存查询", .rightKey = "ck_jsstock"},
    {.level = 1, .name = "N66", .caption = "销售报表", .submenu = true},
    {.level = 2, .name = "x1", .caption = "销售排行榜", .rightKey = "xs_outphb"},
    {.level = 2, .name = "x2", .caption = "销售订单汇总表", .rightKey = "xs_outddhz"},
    {.level = 2, .name = "x3", .caption = "销售订单明细表", .rightKey = "xs_outddmx"},
    {.level = 2, .name = "x4", .caption = "销售订单执行情况表", .rightKey = "xs_outddzx"},
    {.level = 2, .name = "x5", .caption = "商品销售汇总表", .rightKey = "xs_outhz"},
    {.level = 2, .name = "x6", .caption = "商品销售明细表", .rightKey = "xs_outmx"},
    {.level = 2, .name = "x7", .caption = "销售退货汇总表", .rightKey = "xs_outbackhz"},
    {.level = 2, .name = "x8", .caption = "销售退货明细表", .rightKey = "xs_outbackmx"},
    {.level = 2, .name = "x9", .caption = "委托代销汇总表", .rightKey = "xs_outwthz"},
    {.level = 2, .name = "x10", .caption = "委托代销明细表", .rightKey = "xs_outwtmx"},
    {.level = 2, .name = "x11", .caption = "委托代销执行情况表", .hidden = true},
    {.level = 2, .name = "x12", .caption = "销售收款一览表", .rightKey = "xs_outsklist"},
    {.level = 2, .name = "x13", .caption = "销售毛利汇总表", .rightKey = "xs_mlhz"},
    {.level = 2, .name = "x14", .caption = "销售毛利明细表", .rightKey = "xs_mlmx"},
    {.level = 2, .name = "x15", .caption = "业务员业绩分析", .rightKey = "xs_ygyj"},
    {.level = 1, .name = "N67", .caption = "采购报表", .submenu = true},
    {.level = 2, .name = "C1", .caption = "采购订单汇总表", .rightKey = "cg_inddhz"},
    {.level = 2, .name = "c2", .caption = "采购订单明细表", .rightKey = "cg_inddmx"},
    {.level = 2, .name = "c3", .caption = "采购订单执行情况表", .rightKey = "cg_inddzx"},
    {.level = 2, .name = "c4", .caption = "采购单汇总表", .rightKey = "cg_inhz"},
    {.level = 2, .name = "c5", .caption = "采购单明细表", .rightKey = "cg_inmx"},
    {.level = 2, .name = "c6", .caption = "采购退货汇总表", .rightKey = "cg_inbackhz"},
    {.level = 2, .name = "c7", .caption = "采购退货明细表", .rightKey = "cg_inbackmx"},
    {.level = 2, .name = "c8", .caption = "受托入库汇总表", .rightKey = "cg_sthz"},
    {.level = 2, .name = "c9", .caption = "受托入库明细表", .rightKey = "cg_stmx"},
    {.level = 2, .name = "c10", .caption = "受托入库执行情况表", .hidden = true},
    {.level = 2, .name = "c11", .caption = "采购付款一览表", .rightKey = "cg_cgfklist"},
    {.level = 2, .name = "c12", .caption = "采购价格分析表", .rightKey = "cg_jgfxlist"},
    {.level = 1, .name = "N68", .caption = "库存报表", .submenu = true},
    {.level = 2, .name = "k1", .caption = "即时库存查询"},
    {.level = 2, .name = "k2", .caption = "库存状况分布", .rightKey = "ck_jsstockfb"},
    {.level = 2, .name = "k3", .caption = "商品收发汇总表", .rightKey = "ck_goodsiohz"},
    {.level = 2, .name = "k4", .caption = "商品收发明细表", .rightKey = "ck_goodsiomx"},
    {.level = 2, .name = "k5", .caption = "收发业务汇总表", .rightKey = "ck_ywiohz"},
    {.level = 2, .name = "k6", .caption = "其它出库查询表", .rightKey = "ck_othout"},
    {.level = 2, .name = "k7", .caption = "其它入库查询表", .rightKey = "ck_othin"},
    {.level = 2, .name = "k8", .caption = "仓库调拨查询表", .rightKey = "ck_db"},
    {.level = 2, .name = "k9", .caption = "库存盘点查询表", .rightKey = "ck_pd"},
    {.level = 2, .name = "k10", .caption = "商品调价查询表", .rightKey = "ck_tj"},
    {.level = 2, .name = "k11", .caption = "生产领料查询表", .rightKey = "ck_makeout"},
    {.level = 2, .name = "k12", .caption = "产品入库查询表", .rightKey = "ck_makein"},
    {.level = 2, .name = "k13", .caption = "组装拆卸查询表", .rightKey = "ck_zzcx"},
    {.level = 1, .name = "N70", .caption = "资金报表", .submenu = true},
    {.level = 2, .name = "z1", .caption = "应收账款汇总表", .rightKey = "zj_yskhz"},
    {.level = 2, .name = "z2", .caption = "应收账款明细表", .rightKey = "zj_yskmx"},
    {.level = 2, .name = "z3", .caption = "应付账款汇总表", .rightKey = "zj_yfkhz"},
    {.level = 2, .name = "z4", .caption = "应付账款明细表", .rightKey = "zj_yfkmx"},
    {.level = 2, .name = "z5", .caption = "结算账户余额表", .rightKey = "zj_bankhz"},
    {.level = 2, .name = "z6", .caption = "账户收支明细表", .rightKey = "zj_bankmx"},
    {.level = 2, .name = "z7", .caption = "收款一览表", .rightKey = "zj_get"},
    {.level = 2, .name = "z8", .caption = "付款一览表", .rightKey = "zj_pay"},
    {.level = 2, .name = "z9", .caption = "往来对账单", .rightKey = "zj_wldz"},
    {.level = 2, .name = "z16", .caption = "收支明细表", .rightKey = "zj_iomx"},
    {.level = 2, .name = "z10", .caption = "其他收支查询表", .rightKey = "zj_othio"},
    {.level = 2, .name = "z11", .caption = "资金调拨查询表", .rightKey = "zj_zjdb"},
    {.level = 2, .name = "z12", .caption = "往来核销查询表", .rightKey = "zj_hx"},
    {.level = 2, .name = "z13", .caption = "财务调账查询表", .rightKey = "zj_cwtz"},
    {.level = 2, .name = "z14", .caption = "费用支出汇总表", .rightKey = "zj_farehz"},
    {.level = 2, .name = "z15", .caption = "费用支出明细表", .rightKey = "zj_faremx"},
    {.level = 1, .name = "N76", .caption = "会员查询报表", .submenu = true},
    {.level = 2, .name = "N78", .caption = "会员操作记录表", .rightKey = "hyczmx"},
    {.level = 2, .name = "N110", .caption = "储值积分明细表", .rightKey = "hyczjfmx"},
    {.level = 2, .name = "N80", .caption = "会员消费明细表", .rightKey = "hyxfmx"},
    {.level = 2, .name = "N106", .caption = "会员积分兑换表", .rightKey = "hyjfdh"},
    {.level = 2, .name = "N108", .caption = "短信发送记录表", .rightKey = "hysms"},
    {.level = 1, .name = "N75", .caption = "经营分析报表", .submenu = true},
    {.level = 2, .name = "j3", .caption = "日销售统计表", .rightKey = "tj_monxstj"},
    {.level = 2, .name = "j7", .caption = "月度销售统计表", .rightKey = "tj_yearxstj"},
    {.level = 2, .name = "j6", .caption = "月度业务金额表", .rightKey = "tj_monywje"},
    {.level = 2, .name = "j4", .caption = "月度经营状况表", .hidden = true},
    {.level = 2, .name = "N117", .caption = "月度经营状况表", .rightKey = "tj_monjyzk"},
    {.level = 2, .name = "J1", .caption = "经营状况分析表", .rightKey = "tj_jyzk"},
    {.level = 2, .name = "j2", .caption = "资产负债分析表", .rightKey = "tj_zcfz"},

    {.name = "N26", .caption = "【辅助功能】", .submenu = true},
    {.level = 1, .name = "N13", .caption = "导航图"},
    {.level = 1, .name = "N93", .caption = "物价调整", .hidden = true},
    {.level = 1, .name = "N94", .caption = "超限期提醒"},
    {.level = 1, .name = "N100", .caption = "短信中心", .rightKey = "sms"},
    {.level = 1, .name = "N156", .caption = "计算器"},
    {.level = 1, .name = "N165", .caption = "记事本"},
    {.level = 1, .name = "N125", .caption = "多表表格列设置"},

    {.name = "N160", .caption = "【系统挂起】"},

    {.name = "N37", .caption = "【帮助】", .submenu = true},
    {.level = 1, .name = "N158", .caption = "帮助主题"},
    {.level = 1, .name = "N95", .caption = "Dorvane在线"},
    {.level = 1, .name = "N96", .caption = "在线问题反馈"},
    {.level = 1, .name = "N162", .caption = "关于"},
};
// clang-format on

// Pictures of single items; the others take their menu's picture.
// clang-format off
const QHash<QString, const char*> kItemIcons = {
    {"Cxdl", "system-lock-screen"}, {"N1", "lock"}, {"N2", "system-users"},
    {"N4", "preferences-system"}, {"N5", "text-x-generic"}, {"N25", "view-refresh"},
    {"N8", "document-save"}, {"N9", "edit-undo"}, {"N10", "package-x-generic"},
    {"N12", "x-office-calendar"}, {"N32", "go-next"}, {"N16", "system-log-out"},
    {"N6", "package-x-generic"}, {"N103", "package-x-generic"},
    {"N111", "x-office-spreadsheet"}, {"N118", "x-office-spreadsheet"},
    {"N166", "go-home"}, {"N163", "x-office-address-book"}, {"N164", "x-office-address-book"},
    {"N23", "accessories-calculator"}, {"N20", "system-users"}, {"N21", "contact-new"},
    {"N89", "text-x-generic"}, {"N27", "text-x-generic"}, {"N28", "text-x-generic"},
    {"N18", "x-office-spreadsheet"}, {"N31", "x-office-spreadsheet"},
    {"N167", "x-office-spreadsheet"}, {"N168", "x-office-spreadsheet"},
    {"N48", "media-playback-start"},
    {"N17", "view-refresh"}, {"N14", "view-refresh"}, {"N105", "view-refresh"},
    {"N54", "accessories-calculator"}, {"N82", "contact-new"},
    {"a1", "system-search"},
    {"N13", "go-home"}, {"N93", "x-office-spreadsheet"}, {"N94", "dialog-warning"},
    {"N100", "mail-message-new"}, {"N156", "accessories-calculator"},
    {"N165", "accessories-text-editor"}, {"N125", "x-office-spreadsheet-template"},
    {"N158", "help-browser"}, {"N95", "internet-web-browser"}, {"N96", "mail-message-new"},
    {"N162", "dialog-information"},
};
// Pictures of the menu bar's entries' items.
const QHash<QString, const char*> kMenuIcons = {
    {"Nsys", "preferences-system"}, {"Nzl", "x-office-address-book"},
    {"N33", "x-office-document"}, {"N34", "accessories-calculator"},
    {"N36", "system-users"}, {"N35", "x-office-spreadsheet"},
    {"N26", "applications-accessories"}, {"N37", "help-browser"},
};
// clang-format on

QHash<QString, MenuTarget>& targets()
{
    // A function-local static with an immediately invoked lambda runs exactly once, on the first
    // call of any accessor, and C++ guarantees that start-up is done once even across threads. The
    // built-in targets are therefore inserted before any module's SetMenuTarget entry. A module's
    // entry replaces the built-in one and is never overwritten by it.
    static QHash<QString, MenuTarget> t = [] {
        // The map is filled here and returned whole, so callers never see a half-filled map.
        QHash<QString, MenuTarget> h;
        // System management.
        h.insert(QStringLiteral("N1"), [] { ShowUserPass(QStringLiteral("MainFrm")); });
        h.insert(QStringLiteral("N2"), [] { ShowUsers(QStringLiteral("MainFrm")); });
        h.insert(QStringLiteral("N5"), [] { ShowLogCond(QStringLiteral("MainFrm")); });
        h.insert(QStringLiteral("N8"), [] { ShowBackup(QStringLiteral("MainFrm")); });
        h.insert(QStringLiteral("N9"), [] { ShowDbRestore(QStringLiteral("MainFrm")); });
        h.insert(QStringLiteral("N10"), [] { ShowDbRepair(QStringLiteral("MainFrm")); });
        h.insert(QStringLiteral("N25"), [] { ShowSysRebuild(QStringLiteral("MainFrm")); });
        h.insert(QStringLiteral("N32"), [] { ShowZtOver(QStringLiteral("MainFrm")); });
        // N160 is a level-0 row with no submenu, so a menu bar entry itself has a target here.
        h.insert(QStringLiteral("N160"), [] { ShowSysWait(QStringLiteral("MainFrm")); });
        // Master-data lists.
        h.insert(QStringLiteral("N103"), [] { OpenGoodsList(); });
        h.insert(QStringLiteral("N111"), [] { OpenGoodsPriceList(); });
        h.insert(QStringLiteral("N118"), [] { OpenKhPriceList(); });
        h.insert(QStringLiteral("N163"), [] { OpenKhList(); });
        h.insert(QStringLiteral("N164"), [] { OpenGysList(); });
        h.insert(QStringLiteral("N21"), [] { OpenYgList(); });
        h.insert(QStringLiteral("N89"), [] { OpenWordbook(); });
        h.insert(QStringLiteral("N166"), [] { OpenCkList(); });
        h.insert(QStringLiteral("N23"), [] { OpenBankList(); });
        h.insert(QStringLiteral("N20"), [] { OpenBmList(); });
        h.insert(QStringLiteral("N27"), [] { OpenFareList(); });
        h.insert(QStringLiteral("N28"), [] { OpenOthIOList(); });
        // Account set: options, opening balances, start, reminders, designer.
        h.insert(QStringLiteral("N4"), [] { ShowSysSetup(QStringLiteral("MainFrm")); });
        h.insert(QStringLiteral("N31"), [] { OpenQcKh(); });
        // Opened without a rights check: the list's buttons check "qcgoods".
        h.insert(QStringLiteral("N18"), [] { OpenQcGoods(QStringLiteral("MainFrm")); });
        h.insert(QStringLiteral("N167"), [] { OpenQcGys(QStringLiteral("MainFrm")); });
        h.insert(QStringLiteral("N168"), [] { OpenQcBank(QStringLiteral("MainFrm")); });
        // Starting the account set is the one target that can end the process. If ShowAcctStart
        // returns false, nothing else happens and the client keeps running.
        h.insert(QStringLiteral("N48"), [] {
            if (ShowAcctStart(QStringLiteral("MainFrm"))) {
                // Every part reads the started state at the next login.
                DmFrm->Close();
                EndProcess(0);
            }
        });
        h.insert(QStringLiteral("N94"), [] { OpenRemind(QStringLiteral("MainFrm")); });
        // Bills.
        h.insert(QStringLiteral("N39"), [] { ShowBillGoodsIn(QStringLiteral("MainFrm")); });
        h.insert(QStringLiteral("N43"), [] { ShowBillGoodsOut(QStringLiteral("MainFrm")); });
        h.insert(QStringLiteral("N46"), [] { ShowBillCkDB(QStringLiteral("MainFrm")); });
        h.insert(QStringLiteral("N53"), [] { ShowBillCkGoodsTJ(QStringLiteral("MainFrm")); });
        h.insert(QStringLiteral("N101"), [] { ShowBillCkMakeOut(QStringLiteral("MainFrm")); });
        h.insert(QStringLiteral("N102"), [] { ShowBillCkMakeIn(QStringLiteral("MainFrm")); });
        h.insert(QStringLiteral("N49"), [] { ShowBillCkOthIn(QStringLiteral("MainFrm")); });
        h.insert(QStringLiteral("N50"), [] { ShowBillCkOthOut(QStringLiteral("MainFrm")); });
        h.insert(QStringLiteral("N47"), [] { ShowBillCkPD(QStringLiteral("MainFrm")); });
        h.insert(QStringLiteral("N170"), [] { ShowBillCkZZCX(QStringLiteral("MainFrm")); });
        h.insert(QStringLiteral("N38"), [] { ShowBillGoodsInDD(QStringLiteral("MainFrm")); });
        h.insert(QStringLiteral("N40"), [] { ShowBillGoodsInBack(QStringLiteral("MainFrm")); });
        h.insert(QStringLiteral("N41"), [] { ShowBillGoodsInST(QStringLiteral("MainFrm")); });
        h.insert(QStringLiteral("N42"), [] { ShowBillGoodsOutDD(QStringLiteral("MainFrm")); });
        h.insert(QStringLiteral("N44"), [] { ShowBillGoodsOutBack(QStringLiteral("MainFrm")); });
        h.insert(QStringLiteral("N98"), [] { ShowBillGoodsOutWT(QStringLiteral("MainFrm")); });
        // Each pair is an item name and the bill code passed to ShowFundsBill. Every code here
        // equals that item's rightKey in kItems; for example, N56 pairs with "CGFK". The pairs are
        // written out rather than read from the table, so a change of rightKey in kItems does not
        // change the bill opened.
        for (const auto& [item, code] :
             {std::pair{"N56", "CGFK"}, std::pair{"N55", "XSSK"}, std::pair{"N60", "QTFK"},
              std::pair{"N59", "QTSK"}, std::pair{"N51", "ZJHX"}, std::pair{"N61", "ZJDB"},
              std::pair{"N58", "FARE"}, std::pair{"N171", "YFTZ"}, std::pair{"N173", "YSTZ"},
              std::pair{"N174", "ZJTZ"}}) {
            // The code is converted once, outside the lambda, and captured by value. Each target
            // then carries its own string; N171's target calls ShowFundsBill("YFTZ", "MainFrm").
            const QString c = QLatin1String(code);
            h.insert(QLatin1String(item), [c] { ShowFundsBill(c, QStringLiteral("MainFrm")); });
        }
        h.insert(QStringLiteral("N125"), [] { OpenDevpTabSet(); });
        h.insert(QStringLiteral("N12"), [] { ShowMonthClose(QStringLiteral("MainFrm")); });
        // Reports: the bill query centre, stock on hand and the stock reports.
        h.insert(QStringLiteral("a1"), [] { ShowBillCenterCond(QStringLiteral("MainFrm")); });
        // Each stock report opens its condition dialog under the item's own rights key. For
        // example, "k3" finds rightKey "ck_goodsiohz" and calls ShowReportCond("ck_goodsiohz",
        // ...). k1 and k4 are not in this list: k1 gets no target at all, and k4 is wired
        // separately below.
        for (const char* item :
             {"a2", "k2", "k3", "k5", "k6", "k7", "k8", "k9", "k10", "k11", "k12", "k13"}) {
            // FindMenuItem's result is dereferenced without a check. Every name in these loops
            // must appear in kItems with exactly that spelling, case included, or this
            // dereferences null while the map is being built.
            const QString key = QLatin1String(FindMenuItem(QLatin1String(item))->rightKey);
            h.insert(QLatin1String(item),
                     [key] { ShowReportCond(key, QStringLiteral("MainFrm")); });
        }
        // The sales and purchase reports; 受托入库执行情况表 (c10) has no report.
        for (const char* item :
             {"x1",  "x2", "x3", "x4", "x5", "x6", "x7", "x8", "x9", "x10", "x12", "x13", "x14",
              "x15", "C1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9",  "c11", "c12"}) {
            // The purchase summary is spelled "C1" in upper case, as in kItems, because
            // FindMenuItem compares names exactly. x11 and c10 are left out of this loop.
            const QString key = QLatin1String(FindMenuItem(QLatin1String(item))->rightKey);
            h.insert(QLatin1String(item),
                     [key] { ShowReportCond(key, QStringLiteral("MainFrm")); });
        }
        // Hidden, without a right: run only when clicked by code.
        h.insert(QStringLiteral("x11"),
                 [] { ShowReportCond(QStringLiteral("xs_outwtzx"), QStringLiteral("MainFrm")); });
        // The goods ledger has a filter bar of its own.
        h.insert(QStringLiteral("k4"),
                 [] { OpenReportList(QStringLiteral("ck_goodsiomx"), Reports::ConditionSet()); });
        // Funds reports: the summaries ask their conditions; the ledgers have
        // filter bars of their own and the account balances none.
        for (const char* item : {"z1", "z3", "z7", "z8", "z9", "z10", "z11", "z12", "z13", "z14",
                                 "z15", "z16", "j3", "j7"}) {
            // The funds summaries plus the two sales statistics j3 and j7 go through a condition
            // dialog. z2, z4, z5 and z6 go to the direct-list loop further down instead.
            const QString key = QLatin1String(FindMenuItem(QLatin1String(item))->rightKey);
            h.insert(QLatin1String(item),
                     [key] { ShowReportCond(key, QStringLiteral("MainFrm")); });
        }
        // Member reports, the SMS centre and the member settings.
        for (const char* item : {"N78", "N110", "N80", "N106", "N108"}) {
            // Member reports follow the same rule: the report key is the item's rightKey, for
            // example N108 opens "hysms".
            const QString key = QLatin1String(FindMenuItem(QLatin1String(item))->rightKey);
            h.insert(QLatin1String(item),
                     [key] { ShowReportCond(key, QStringLiteral("MainFrm")); });
        }
        // N100 and N109 have rights keys in kItems, but their targets take no key. The rights
        // check is done by the main window before the target runs, not here.
        h.insert(QStringLiteral("N100"), [] { ShowSmsCenter(); });
        h.insert(QStringLiteral("N109"), [] { ShowMemberSet(); });
        // These reports skip the condition dialog and open their list with an empty,
        // default-constructed ConditionSet. N117 resolves to "tj_monjyzk", the same key the hidden
        // j4 uses below, so both items open the same report.
        for (const char* item : {"z2", "z4", "z5", "z6", "j6", "N117", "J1", "j2"}) {
            const QString key = QLatin1String(FindMenuItem(QLatin1String(item))->rightKey);
            h.insert(QLatin1String(item), [key] { OpenReportList(key, Reports::ConditionSet()); });
        }
        // Hidden, without a right: the monthly operating condition when
        // clicked by code.
        h.insert(QStringLiteral("j4"),
                 [] { OpenReportList(QStringLiteral("tj_monjyzk"), Reports::ConditionSet()); });
        // Items with no entry in h, such as submenus, k1 and c10, have no target until a module
        // sets one.
        return h;
    }();
    // Returns the one shared map by reference, so inserts and removals through the accessors below
    // last for the rest of the process.
    return t;
}

} // namespace

// The three registrations run first. The reminder window's callbacks are then set to consult the
// bill dispatcher that those registrations filled.
void InstallBillWindows()
{
    RegisterTradeBillWindows();
    RegisterWarehouseBillWindows();
    RegisterFundsBillWindows();
    // The reminders open the bills whose windows exist; the others' buttons
    // stay disabled.
    TOth_Remindfrm::BillOpener().canOpen = [](const QString& type) {
        // Checks per bill type when asked, not once here, so bill windows registered later are
        // seen too.
        return BillWindowExists(type);
    };
    TOth_Remindfrm::BillOpener().open = [](const QString& type, const QString& billnum) {
        // Opens the bill of that type and number through the dispatcher, passing false as the
        // third argument.
        OpenBillByType(type, billnum, false);
    };
}

// The table is a namespace-scope constant, so the reference stays valid for the life of the
// program.
const std::vector<MenuItemDef>& MainMenuItems()
{
    return kItems;
}

// Linear scan in menu order that returns a pointer into the constant table, or null when no row
// has that name. Captions repeat in the table (for example "商品资料" and "即时库存查询"), but lookups go by
// component name only.
const MenuItemDef* FindMenuItem(const QString& name)
{
    // Names are plain ASCII literals, so comparing through QLatin1String matches them exactly and
    // is case-sensitive.
    for (const MenuItemDef& d : kItems)
        if (name == QLatin1String(d.name))
            return &d;
    return nullptr;
}

// Relies on the table being in menu order: the closest level-0 row before an item is the menu it
// belongs to. For example, "x3" passes "N35" first, has no own icon, and so returns
// kMenuIcons["N35"], "x-office-spreadsheet". "N6" has its own entry and returns
// "package-x-generic".
QString MenuIconName(const QString& name)
{
    // Holds the name of the last level-0 row passed during the scan.
    QString menu;
    for (const MenuItemDef& d : kItems) {
        // Updated before the name test, so a level-0 row is its own menu when it is the one looked
        // up.
        if (d.level == 0)
            menu = QLatin1String(d.name);
        if (name != QLatin1String(d.name))
            continue;
        // Menu bar entries get no picture, even those with a target such as N160.
        if (d.level == 0)
            return {};
        // QHash::value yields a null pointer for a name missing from kItemIcons, which falls
        // through to the menu's picture.
        if (const char* own = kItemIcons.value(name))
            return QLatin1String(own);
        // The "" default keeps the result an empty string when the menu has no picture of its own.
        return QLatin1String(kMenuIcons.value(menu, ""));
    }
    // Reached only for a name not in the table.
    return {};
}

// A non-empty target inserts or replaces the entry. An empty one removes the entry, so
// HasMenuTarget is false afterwards instead of holding an empty callable. Calling this before the
// main window exists only changes the map; the menu picks it up when ApplyMenuState next runs.
void SetMenuTarget(const QString& item, MenuTarget target)
{
    if (target)
        targets().insert(item, std::move(target));
    else
        targets().remove(item);
    // MainFrm is the global main window; it is null before one is created, so the menu is
    // refreshed only once it exists.
    if (MainFrm)
        MainFrm->ApplyMenuState();
}

// Returns a copy of the target, or an empty std::function for an item without one. Callers must
// test it before calling.
MenuTarget MenuTargetOf(const QString& item)
{
    return targets().value(item);
}

// True only for a callable target: the built-in targets are all non-empty lambdas, and
// SetMenuTarget removes an entry instead of storing an empty one.
bool HasMenuTarget(const QString& item)
{
    return targets().contains(item);
}

// Removes the built-in targets as well. They are not restored afterwards, because the map's
// one-time initializer has already run.
void ClearMenuTargets()
{
    targets().clear();
    if (MainFrm)
        MainFrm->ApplyMenuState();
}

} // namespace client
