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
    {0, "Nsys", "【系统管理】", "", true},
    {1, "Cxdl", "重新登陆"},
    {1, "N1", "密码修改"},
    {1, "N2", "用户及权限", "sysuser"},
    {1, "N4", "账套设置", "syssetup"},
    {1, "N5", "系统日志", "syslog"},
    {1, "N25", "系统重建", "sysrebuild", false, true},
    {1, "N8", "数据备份"},
    {1, "N9", "数据恢复", "", false, true},
    {1, "N10", "数据压缩与修复", "", false, true},
    {1, "N12", "月度结账", "sysmonbeover"},
    {1, "N32", "账套结转", "", false, true},
    {1, "N16", "退出系统"},

    {0, "Nzl", "【资料设置】", "", true},
    {1, "N6", "商品资料", "", true},
    {2, "N103", "商品资料", "goods"},
    {2, "N111", "商品参考价格表", "goodsprice"},
    {2, "N118", "客户协议价格表", "goodspricexy"},
    {1, "N166", "仓库资料", "ck"},
    {1, "N163", "客户资料", "kh"},
    {1, "N164", "供应商资料", "gys"},
    {1, "N23", "结算账户资料", "bank"},
    {1, "N20", "部门资料", "bm"},
    {1, "N21", "员工资料", "yg"},
    {1, "N89", "数据字典", "wordbook"},
    {1, "N27", "费用项目", "fare"},
    {1, "N28", "其他收支项目", "othio"},
    {1, "N18", "期初库存"},
    {1, "N31", "期初应收"},
    {1, "N167", "期初应付"},
    {1, "N168", "期初账户余额"},
    {1, "N48", "启用账套"},

    {0, "N33", "【业务管理】", "", true},
    {1, "N38", "采购订单", "CGDD"},
    {1, "N39", "采购入库单", "CGRK"},
    {1, "N40", "采购退货单", "CGTH"},
    {1, "N41", "受托入库单", "STRK"},
    {1, "N42", "销售订单", "XSDD"},
    {1, "N43", "销售出库单", "XSCK"},
    {1, "N44", "销售退货单", "XSTH"},
    {1, "N98", "委托代销单", "WTDX"},
    {1, "N49", "其他入库单", "QTRK"},
    {1, "N50", "其他出库单", "QTCK"},
    {1, "N46", "仓库调拨单", "CKDB"},
    {1, "N47", "库存盘点单", "CKPD"},
    {1, "N53", "商品调价单", "SPTJ"},
    {1, "N170", "组装拆卸单", "ZZCX"},
    {1, "N101", "生产领料单", "SCLL", false, true},
    {1, "N102", "产品入库单", "CPRK", false, true},
    {1, "N17", "重算商品成本"},

    {0, "N34", "【资金管理】", "", true},
    {1, "N56", "付款单", "CGFK"},
    {1, "N55", "收款单", "XSSK"},
    {1, "N60", "其他付款单", "QTFK"},
    {1, "N59", "其他收款单", "QTSK"},
    {1, "N51", "核销单", "ZJHX"},
    {1, "N61", "资金调拨单", "ZJDB"},
    {1, "N58", "费用支出单", "FARE"},
    {1, "N54", "财务调帐", "", true},
    {2, "N171", "应付款余额调整", "YFTZ"},
    {2, "N173", "应收款余额调整", "YSTZ"},
    {2, "N174", "结算账户余额调整", "ZJTZ"},
    {1, "N14", "重算往来及账户余额"},

    {0, "N36", "【会员管理】", "", true},
    {1, "N109", "会员设置", "memberset"},
    {1, "N62", "会员卡类型", "membertype"},
    {1, "N63", "会员资料", "member"},
    {1, "N82", "会员卡操作", "", true},
    {2, "N85", "挂失", "membergs"},
    {2, "N86", "解挂", "memberjg"},
    {2, "N87", "换卡", "memberhk"},
    {2, "N91", "续卡", "memberxk"},
    {2, "N92", "退卡", "membertk"},
    {2, "N97", "卡密码修改", "memberpsdedit"},
    {2, "N99", "卡密码重置", "memberpsdcz"},
    {1, "N83", "储值管理", "z_memberczedit"},
    {1, "N84", "积分管理", "z_memberjfedit"},
    {1, "N105", "重算会员余额"},

    {0, "N35", "【报表查询】", "", true},
    {1, "a1", "单据查询中心   ", "bill_alllist"},
    {1, "a2", "即时库存查询", "ck_jsstock"},
    {1, "N66", "销售报表", "", true},
    {2, "x1", "销售排行榜", "xs_outphb"},
    {2, "x2", "销售订单汇总表", "xs_outddhz"},
    {2, "x3", "销售订单明细表", "xs_outddmx"},
    {2, "x4", "销售订单执行情况表", "xs_outddzx"},
    {2, "x5", "商品销售汇总表", "xs_outhz"},
    {2, "x6", "商品销售明细表", "xs_outmx"},
    {2, "x7", "销售退货汇总表", "xs_outbackhz"},
    {2, "x8", "销售退货明细表", "xs_outbackmx"},
    {2, "x9", "委托代销汇总表", "xs_outwthz"},
    {2, "x10", "委托代销明细表", "xs_outwtmx"},
    {2, "x11", "委托代销执行情况表", "", false, true},
    {2, "x12", "销售收款一览表", "xs_outsklist"},
    {2, "x13", "销售毛利汇总表", "xs_mlhz"},
    {2, "x14", "销售毛利明细表", "xs_mlmx"},
    {2, "x15", "业务员业绩分析", "xs_ygyj"},
    {1, "N67", "采购报表", "", true},
    {2, "C1", "采购订单汇总表", "cg_inddhz"},
    {2, "c2", "采购订单明细表", "cg_inddmx"},
    {2, "c3", "采购订单执行情况表", "cg_inddzx"},
    {2, "c4", "采购单汇总表", "cg_inhz"},
    {2, "c5", "采购单明细表", "cg_inmx"},
    {2, "c6", "采购退货汇总表", "cg_inbackhz"},
    {2, "c7", "采购退货明细表", "cg_inbackmx"},
    {2, "c8", "受托入库汇总表", "cg_sthz"},
    {2, "c9", "受托入库明细表", "cg_stmx"},
    {2, "c10", "受托入库执行情况表", "", false, true},
    {2, "c11", "采购付款一览表", "cg_cgfklist"},
    {2, "c12", "采购价格分析表", "cg_jgfxlist"},
    {1, "N68", "库存报表", "", true},
    {2, "k1", "即时库存查询"},
    {2, "k2", "库存状况分布", "ck_jsstockfb"},
    {2, "k3", "商品收发汇总表", "ck_goodsiohz"},
    {2, "k4", "商品收发明细表", "ck_goodsiomx"},
    {2, "k5", "收发业务汇总表", "ck_ywiohz"},
    {2, "k6", "其它出库查询表", "ck_othout"},
    {2, "k7", "其它入库查询表", "ck_othin"},
    {2, "k8", "仓库调拨查询表", "ck_db"},
    {2, "k9", "库存盘点查询表", "ck_pd"},
    {2, "k10", "商品调价查询表", "ck_tj"},
    {2, "k11", "生产领料查询表", "ck_makeout"},
    {2, "k12", "产品入库查询表", "ck_makein"},
    {2, "k13", "组装拆卸查询表", "ck_zzcx"},
    {1, "N70", "资金报表", "", true},
    {2, "z1", "应收账款汇总表", "zj_yskhz"},
    {2, "z2", "应收账款明细表", "zj_yskmx"},
    {2, "z3", "应付账款汇总表", "zj_yfkhz"},
    {2, "z4", "应付账款明细表", "zj_yfkmx"},
    {2, "z5", "结算账户余额表", "zj_bankhz"},
    {2, "z6", "账户收支明细表", "zj_bankmx"},
    {2, "z7", "收款一览表", "zj_get"},
    {2, "z8", "付款一览表", "zj_pay"},
    {2, "z9", "往来对账单", "zj_wldz"},
    {2, "z16", "收支明细表", "zj_iomx"},
    {2, "z10", "其他收支查询表", "zj_othio"},
    {2, "z11", "资金调拨查询表", "zj_zjdb"},
    {2, "z12", "往来核销查询表", "zj_hx"},
    {2, "z13", "财务调账查询表", "zj_cwtz"},
    {2, "z14", "费用支出汇总表", "zj_farehz"},
    {2, "z15", "费用支出明细表", "zj_faremx"},
    {1, "N76", "会员查询报表", "", true},
    {2, "N78", "会员操作记录表", "hyczmx"},
    {2, "N110", "储值积分明细表", "hyczjfmx"},
    {2, "N80", "会员消费明细表", "hyxfmx"},
    {2, "N106", "会员积分兑换表", "hyjfdh"},
    {2, "N108", "短信发送记录表", "hysms"},
    {1, "N75", "经营分析报表", "", true},
    {2, "j3", "日销售统计表", "tj_monxstj"},
    {2, "j7", "月度销售统计表", "tj_yearxstj"},
    {2, "j6", "月度业务金额表", "tj_monywje"},
    {2, "j4", "月度经营状况表", "", false, true},
    {2, "N117", "月度经营状况表", "tj_monjyzk"},
    {2, "J1", "经营状况分析表", "tj_jyzk"},
    {2, "j2", "资产负债分析表", "tj_zcfz"},

    {0, "N26", "【辅助功能】", "", true},
    {1, "N13", "导航图"},
    {1, "N93", "物价调整", "", false, true},
    {1, "N94", "超限期提醒"},
    {1, "N100", "短信中心", "sms"},
    {1, "N156", "计算器"},
    {1, "N165", "记事本"},
    {1, "N125", "多表表格列设置"},

    {0, "N160", "【系统挂起】"},

    {0, "N37", "【帮助】", "", true},
    {1, "N158", "帮助主题"},
    {1, "N95", "Dorvane在线"},
    {1, "N96", "在线问题反馈"},
    {1, "N162", "关于"},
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
    static QHash<QString, MenuTarget> t = [] {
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
        for (const auto& [item, code] :
             {std::pair{"N56", "CGFK"}, std::pair{"N55", "XSSK"}, std::pair{"N60", "QTFK"},
              std::pair{"N59", "QTSK"}, std::pair{"N51", "ZJHX"}, std::pair{"N61", "ZJDB"},
              std::pair{"N58", "FARE"}, std::pair{"N171", "YFTZ"}, std::pair{"N173", "YSTZ"},
              std::pair{"N174", "ZJTZ"}}) {
            const QString c = QLatin1String(code);
            h.insert(QLatin1String(item), [c] { ShowFundsBill(c, QStringLiteral("MainFrm")); });
        }
        h.insert(QStringLiteral("N125"), [] { OpenDevpTabSet(); });
        h.insert(QStringLiteral("N12"), [] { ShowMonthClose(QStringLiteral("MainFrm")); });
        // Reports: the bill query centre, stock on hand and the stock reports.
        h.insert(QStringLiteral("a1"), [] { ShowBillCenterCond(QStringLiteral("MainFrm")); });
        for (const char* item :
             {"a2", "k2", "k3", "k5", "k6", "k7", "k8", "k9", "k10", "k11", "k12", "k13"}) {
            const QString key = QLatin1String(FindMenuItem(QLatin1String(item))->rightKey);
            h.insert(QLatin1String(item),
                     [key] { ShowReportCond(key, QStringLiteral("MainFrm")); });
        }
        // The sales and purchase reports; 受托入库执行情况表 (c10) has no report.
        for (const char* item :
             {"x1",  "x2", "x3", "x4", "x5", "x6", "x7", "x8", "x9", "x10", "x12", "x13", "x14",
              "x15", "C1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9",  "c11", "c12"}) {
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
            const QString key = QLatin1String(FindMenuItem(QLatin1String(item))->rightKey);
            h.insert(QLatin1String(item),
                     [key] { ShowReportCond(key, QStringLiteral("MainFrm")); });
        }
        // Member reports, the SMS centre and the member settings.
        for (const char* item : {"N78", "N110", "N80", "N106", "N108"}) {
            const QString key = QLatin1String(FindMenuItem(QLatin1String(item))->rightKey);
            h.insert(QLatin1String(item),
                     [key] { ShowReportCond(key, QStringLiteral("MainFrm")); });
        }
        h.insert(QStringLiteral("N100"), [] { ShowSmsCenter(); });
        h.insert(QStringLiteral("N109"), [] { ShowMemberSet(); });
        for (const char* item : {"z2", "z4", "z5", "z6", "j6", "N117", "J1", "j2"}) {
            const QString key = QLatin1String(FindMenuItem(QLatin1String(item))->rightKey);
            h.insert(QLatin1String(item), [key] { OpenReportList(key, Reports::ConditionSet()); });
        }
        // Hidden, without a right: the monthly operating condition when
        // clicked by code.
        h.insert(QStringLiteral("j4"),
                 [] { OpenReportList(QStringLiteral("tj_monjyzk"), Reports::ConditionSet()); });
        return h;
    }();
    return t;
}

} // namespace

void InstallBillWindows()
{
    RegisterTradeBillWindows();
    RegisterWarehouseBillWindows();
    RegisterFundsBillWindows();
    // The reminders open the bills whose windows exist; the others' buttons
    // stay disabled.
    TOth_Remindfrm::BillOpener().canOpen = [](const QString& type) {
        return BillWindowExists(type);
    };
    TOth_Remindfrm::BillOpener().open = [](const QString& type, const QString& billnum) {
        OpenBillByType(type, billnum, false);
    };
}

const std::vector<MenuItemDef>& MainMenuItems()
{
    return kItems;
}

const MenuItemDef* FindMenuItem(const QString& name)
{
    for (const MenuItemDef& d : kItems)
        if (name == QLatin1String(d.name))
            return &d;
    return nullptr;
}

QString MenuIconName(const QString& name)
{
    QString menu;
    for (const MenuItemDef& d : kItems) {
        if (d.level == 0)
            menu = QLatin1String(d.name);
        if (name != QLatin1String(d.name))
            continue;
        if (d.level == 0)
            return {};
        if (const char* own = kItemIcons.value(name))
            return QLatin1String(own);
        return QLatin1String(kMenuIcons.value(menu, ""));
    }
    return {};
}

void SetMenuTarget(const QString& item, MenuTarget target)
{
    if (target)
        targets().insert(item, std::move(target));
    else
        targets().remove(item);
    if (MainFrm)
        MainFrm->ApplyMenuState();
}

MenuTarget MenuTargetOf(const QString& item)
{
    return targets().value(item);
}

bool HasMenuTarget(const QString& item)
{
    return targets().contains(item);
}

void ClearMenuTargets()
{
    targets().clear();
    if (MainFrm)
        MainFrm->ApplyMenuState();
}

} // namespace client
