// The purchase receipt and the sales delivery: their tables, header
// columns, sub-types and line rules as data; the bases do the rest.
#include "TradeBills.h"

#include "BillDispatch.h"
#include "DataSet.h"
#include "DbGrid.h"
#include "GridLayout.h"

#include <QCheckBox>
#include <QComboBox>

namespace {

const QStringList kDocumentKinds = {QString(), QStringLiteral("收据"), QStringLiteral("普通发票"),
                                    QStringLiteral("增值税发票"), QStringLiteral("专用发票")};

QStringList tradeLineFields(bool cost)
{
    QStringList f = {
        QStringLiteral("Goodsnum"),   QStringLiteral("Cknum"),     QStringLiteral("Quantity"),
        QStringLiteral("Units"),      QStringLiteral("Price"),     QStringLiteral("Rebate"),
        QStringLiteral("Rebatesum"),  QStringLiteral("Tax"),       QStringLiteral("Taxsum"),
        QStringLiteral("BasicUnits"), QStringLiteral("Fzsf"),      QStringLiteral("BasicQuan"),
        QStringLiteral("BasicPrice"), QStringLiteral("UnitPrice"), QStringLiteral("Unitsum"),
        QStringLiteral("Batchnum"),   QStringLiteral("Makedate"),  QStringLiteral("OldbillNum"),
        QStringLiteral("OldbillRow"), QStringLiteral("Rem"),       QStringLiteral("Bar"),
        QStringLiteral("Custum1"),    QStringLiteral("Custum2"),   QStringLiteral("Custum3"),
        QStringLiteral("Custum4")};
    if (cost)
        f << QStringLiteral("CbPrice") << QStringLiteral("CbSum");
    return f;
}

// The names a goods line shows beside its stored columns.
QString lineView(const char* table)
{
    return QStringLiteral("SELECT l.*, g.Goodsname, g.Goodssortname, g.Spec, g.Hstypenum, "
                          "g.Hstype, g.Pinpai, g.Candi, g.Hw, g.IsBzqRun, g.IsLocknumRun, g.Bzq, "
                          "g.Bxq, c.Ckname FROM %1 l LEFT JOIN Z_Goods g ON g.Goodsnum = "
                          "l.Goodsnum LEFT JOIN Z_Ck c ON c.Cknum = l.Cknum")
        .arg(QLatin1String(table));
}

GoodsBillSpec goodsInSpec()
{
    GoodsBillSpec s;
    s.window = {QStringLiteral("CGRK"),
                QStringLiteral("采购入库单"),
                QStringLiteral("采购单"),
                QStringLiteral("GoodsIn"),
                QStringLiteral("GoodsInList"),
                QStringLiteral("SELECT h.*, y.Ygname, p.Gysname, p.Tel, p.Lxman, b.Bankname, "
                               "m.Bmname, c.Ckname AS SelCkname FROM B_GoodsIn h "
                               "LEFT JOIN Z_Bm m ON m.Bmnum = h.Bmnum "
                               "LEFT JOIN Z_Ck c ON c.Cknum = h.SelCkNum "
                               "LEFT JOIN Z_Bank b ON b.Banknum = h.Banknum "
                               "LEFT JOIN Z_Gys p ON p.Gysnum = h.GysNum "
                               "LEFT JOIN Z_Yg y ON y.Ygnum = h.Ygnum"),
                lineView("B_GoodsInList"),
                QStringLiteral("采购入库单")};
    s.lines = {QStringLiteral("CGRK"), QStringLiteral("IN"), true, true, PriceGroup::Trade, false,
               tradeLineFields(false)};
    s.head = {{"InBilltypenum", HeadBox::SubtypeNum},
              {"InBilltype", HeadBox::Subtype},
              {"GysNum", HeadBox::Partner},
              {"SelCkNum", HeadBox::HeaderCk},
              {"PjTypenum", HeadBox::PjTypenum},
              {"PjType", HeadBox::PjType},
              {"PjNum", HeadBox::PjNum},
              {"LxMode", HeadBox::LxMode},
              {"PaySum", HeadBox::Money},
              {"Banknum", HeadBox::Bank},
              {"YhSum", HeadBox::Discount},
              {"BillReBate", HeadBox::AllRebate},
              {"PayDay", HeadBox::DueDate},
              {"Zy", HeadBox::Zy},
              {"Billdate", HeadBox::BillDate},
              {"Ygnum", HeadBox::Yg},
              {"Bmnum", HeadBox::Bm}};
    s.supplierSide = true;
    s.subtypes = {QStringLiteral("采购入库"), QStringLiteral("受托结算")};
    s.sourceCodes = {QStringLiteral("CGDD"), QStringLiteral("STRK")};
    s.sourceCaptions = {QStringLiteral("调用订单"), QStringLiteral("调用受托")};
    s.sourceOnly = {false, true};
    s.moneyCaption = QStringLiteral("付款金额 ：");
    s.dueCaption = QStringLiteral("付款期限：");
    s.documentKinds = kDocumentKinds;
    return s;
}

GoodsBillSpec goodsOutSpec()
{
    GoodsBillSpec s;
    s.window = {QStringLiteral("XSCK"),
                QStringLiteral("销售出库单"),
                QStringLiteral("销售单"),
                QStringLiteral("GoodsOut"),
                QStringLiteral("GoodsOutList"),
                QStringLiteral("SELECT h.*, k.Khname, k.Khsortnum, k.Khsortname, k.Tel, k.Lxman, "
                               "c.Ckname AS SelCkname, y.Ygname, m.Bmname, b.Bankname "
                               "FROM B_GoodsOut h "
                               "LEFT JOIN Z_Kh k ON k.Khnum = h.KhNum "
                               "LEFT JOIN Z_Ck c ON c.Cknum = h.SelCkNum "
                               "LEFT JOIN Z_Yg y ON y.Ygnum = h.Ygnum "
                               "LEFT JOIN Z_Bm m ON m.Bmnum = h.Bmnum "
                               "LEFT JOIN Z_Bank b ON b.Banknum = h.Banknum"),
                lineView("B_GoodsOutList"),
                QStringLiteral("销售出库单")};
    s.lines = {QStringLiteral("XSCK"), QStringLiteral("OUT"), true, true, PriceGroup::Trade, false,
               tradeLineFields(true)};
    s.head = {{"OutBilltypenum", HeadBox::SubtypeNum},
              {"OutBilltype", HeadBox::Subtype},
              {"KhNum", HeadBox::Partner},
              {"SelCkNum", HeadBox::HeaderCk},
              {"PjTypenum", HeadBox::PjTypenum},
              {"PjType", HeadBox::PjType},
              {"PjNum", HeadBox::PjNum},
              {"LxMode", HeadBox::LxMode},
              {"GetSum", HeadBox::Money},
              {"Banknum", HeadBox::Bank},
              {"YhSum", HeadBox::Discount},
              {"BillReBate", HeadBox::AllRebate},
              {"GetDay", HeadBox::DueDate},
              {"Zy", HeadBox::Zy},
              {"Billdate", HeadBox::BillDate},
              {"Ygnum", HeadBox::Yg},
              {"Bmnum", HeadBox::Bm}};
    s.supplierSide = false;
    s.subtypes = {QStringLiteral("销售出库"), QStringLiteral("委托结算")};
    s.sourceCodes = {QStringLiteral("XSDD"), QStringLiteral("WTDX")};
    s.sourceCaptions = {QStringLiteral("调用订单"), QStringLiteral("调用委托")};
    s.sourceOnly = {false, true};
    s.moneyCaption = QStringLiteral("收款金额 ：");
    s.dueCaption = QStringLiteral("收款期限：");
    s.documentKinds = kDocumentKinds;
    return s;
}

QPointer<TBill_GoodsInFrm> g_goodsIn;
QPointer<TBill_GoodsOutfrm> g_goodsOut;

} // namespace

TBill_GoodsInFrm::TBill_GoodsInFrm(QWidget* parent) : TBasemdibillywfrm(goodsInSpec(), parent)
{
    setObjectName(QStringLiteral("Bill_GoodsInFrm"));
}

TBill_GoodsOutfrm::TBill_GoodsOutfrm(QWidget* parent) : TBasemdibillywfrm(goodsOutSpec(), parent)
{
    setObjectName(QStringLiteral("Bill_GoodsOutfrm"));
    IsCzGet = new QCheckBox(QStringLiteral("使用储值余额结算"), Panel5);
    IsCzGet->setObjectName(QStringLiteral("IsCzGet"));
    IsCzGet->hide();
}

void TBill_GoodsOutfrm::MemberHeader(QVariantMap& header)
{
    header.insert(QStringLiteral("IsHy"), 0);
    header.insert(QStringLiteral("Cardnum"), QString());
    header.insert(QStringLiteral("IsCzGet"), 0);
    header.insert(QStringLiteral("Czgetsum"), 0.0);
}

void TBill_GoodsOutfrm::PartnerPicked()
{
    TBasemdibillywfrm::PartnerPicked();
    if (KhChanged && !CurKhnum.isEmpty())
        MemberCustomerPicked();
}

TBill_GoodsInFrm* ShowBillGoodsIn(const QString& caller, const QString& billnum, int openMode)
{
    Q_UNUSED(caller);
    return ShowBillWindow(g_goodsIn, billnum, openMode);
}

TBill_GoodsOutfrm* ShowBillGoodsOut(const QString& caller, const QString& billnum, int openMode)
{
    Q_UNUSED(caller);
    return ShowBillWindow(g_goodsOut, billnum, openMode);
}

void RegisterTradeBillWindows()
{
    RegisterBillWindow(QStringLiteral("CGRK"),
                       [](const QString& c, const QString& n, int m) { ShowBillGoodsIn(c, n, m); });
    RegisterBillWindow(QStringLiteral("XSCK"), [](const QString& c, const QString& n, int m) {
        ShowBillGoodsOut(c, n, m);
    });
}

// ---------------------------------------------------------------- grid layouts

namespace {

// The line columns of a trade bill; `copied`: lines only come from a
// source bill, so goods and warehouse are not typed.
std::vector<GridColDesign> tradeCols(bool copied)
{
    return {BillGridCol("goodsnum", "商品编码", 90, !copied, !copied),
            BillGridCol("goodsname", "商品名称", 140),
            BillGridCol("spec", "规格型号", 80),
            BillGridCol("units", "单位", 50, false, !copied),
            BillGridCol("ckname", "仓库", 80, !copied, !copied),
            BillGridCol("batchnum", "批号", 70, false, !copied),
            BillGridCol("quantity", "数量", 70, true, false, "q", true),
            BillGridCol("price", "单价", 70, !copied, !copied, "p"),
            BillGridCol("rebate", "折扣%", 55, !copied),
            BillGridCol("rebatesum", "折扣额", 65, false, false, "s"),
            BillGridCol("tax", "税率%", 55, !copied),
            BillGridCol("taxsum", "税额", 65, false, false, "s"),
            BillGridCol("unitsum", "金额", 80, !copied, false, "s", true),
            BillGridCol("unitprice", "实际单价", 70, false, false, "p"),
            BillGridCol("basicquan", "基本数量", 70, false, false, "q"),
            BillGridCol("basicunits", "基本单位", 60),
            BillGridCol("oldbillnum", "原单号", 130, false, copied),
            BillGridCol("rem", "备注", 100, true)};
}

} // namespace

void RegisterTradeGridDesigns()
{
    struct Bill
    {
        const char* code;
        const char* name;
        const char* tab0;
        const char* tab1;
    };
    for (const Bill& b : {Bill{"CGRK", "采购入库单", "采购入库", "受托结算"},
                          Bill{"XSCK", "销售出库单", "销售出库", "委托结算"}}) {
        for (int tab = 0; tab < 2; ++tab)
            RegisterGridDesign({QStringLiteral("bill"), QStringLiteral("单据"),
                                QLatin1String(b.code), QString::fromUtf8(b.name), tab,
                                QString::fromUtf8(tab == 0 ? b.tab0 : b.tab1), true,
                                tradeCols(tab == 1)});
    }
}
