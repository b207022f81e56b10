// The ten funds bills on the funds-bill base: what differs between them is
// data of their specs; the payment and receipt, the write-off, the
// header-only bills and the item bills add their own buttons and rules.
#include "FundsBills.h"

#include "BaseMdiBillYw.h"
#include "BillDispatch.h"
#include "DataSet.h"
#include "DbGrid.h"
#include "Dialogs.h"
#include "Dm.h"
#include "FormEvents.h"
#include "GridLayout.h"
#include "Icons.h"
#include "PlaceForms.h"
#include "Sel_HeadBill.h"
#include "SysPub.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>
#include <map>

using Engine::Micros;
using Engine::OpenMode;
using P = FundsBillSpec::Partner;

namespace {

// Builds the head view's SELECT: every bill's header row h gets the employee and department names,
// and each flag adds one LEFT JOIN with its name columns. For example, partnerView("B_Pay", true,
// false, true, "GysNum", nullptr) gives h.*, y.Ygname, m.Bmname, the supplier columns and
// b.Bankname, joined on h.GysNum and h.Banknum. gysCol and khCol are read only when their flag is
// set, so callers pass nullptr for the side they leave off.
QString partnerView(const char* table, bool supplier, bool customer, bool bank, const char* gysCol,
                    const char* khCol, bool inBank = false)
{
    QString cols = QStringLiteral("h.*, y.Ygname, m.Bmname");
    QString joins = QStringLiteral(" LEFT JOIN Z_Yg y ON y.Ygnum = h.Ygnum LEFT JOIN Z_Bm m ON "
                                   "m.Bmnum = h.Bmnum");
    if (supplier) {
        cols += QStringLiteral(", g.Gysname, g.GysSortnum, g.Gyssortname, g.Lxman, g.Tel");
        // The column name goes into the SQL text as it stands, so it must be a real header column
        // of the table. The same holds for khCol below.
        joins += QStringLiteral(" LEFT JOIN Z_Gys g ON g.Gysnum = h.%1").arg(QLatin1String(gysCol));
    }
    if (customer) {
        cols += QStringLiteral(", k.Khname, k.Khsortnum, k.Khsortname");
        joins += QStringLiteral(" LEFT JOIN Z_Kh k ON k.Khnum = h.%1").arg(QLatin1String(khCol));
    }
    if (bank) {
        cols += QStringLiteral(", b.Bankname");
        joins += QStringLiteral(" LEFT JOIN Z_Bank b ON b.Banknum = h.Banknum");
    }
    // The transfer's in-account joins Z_Bank a second time under the alias bi. Its name comes out
    // as inbankname, so it does not collide with b.Bankname of the out-account. ZJDB passes both
    // bank and inBank.
    if (inBank) {
        cols += QStringLiteral(", bi.Bankname AS inbankname");
        joins += QStringLiteral(" LEFT JOIN Z_Bank bi ON bi.Banknum = h.inBanknum");
    }
    // The joins follow the alias h, which every join condition above refers to.
    return QStringLiteral("SELECT ") + cols + QStringLiteral(" FROM ") + QLatin1String(table) +
           QStringLiteral(" h") + joins;
}

// All columns of the line table under the alias l. There is no WHERE clause here, so the view by
// itself does not pick one bill's lines.
QString lineView(const char* table)
{
    return QStringLiteral("SELECT l.* FROM %1 l").arg(QLatin1String(table));
}

// Maps a bill code to its spec. A code matching no branch returns a default spec: Partner::None,
// no lines, itemKind -1 and an empty window.
FundsBillSpec specOf(const QString& code)
{
    FundsBillSpec s;
    // Fills s.window for the branch taken. It captures s and code by reference, and name serves as
    // both the first and the last field. A null list gives an empty list name. A null lineTable
    // gives an empty line view, which is how the header-only bills are marked.
    auto win = [&](const char* name, const char* title, const char* head, const char* list,
                   const QString& headView, const char* lineTable) {
        s.window = {code,
                    QString::fromUtf8(name),
                    QString::fromUtf8(title),
                    QLatin1String(head),
                    list ? QString::fromLatin1(list) : QString(),
                    headView,
                    lineTable ? lineView(lineTable) : QString(),
                    QString::fromUtf8(name)};
    };
    // Payment and receipt share one branch. They differ only in the table, the partner side, the
    // column names and the captions.
    if (code == QLatin1String("CGFK") || code == QLatin1String("XSSK")) {
        const bool pay = code == QLatin1String("CGFK");
        if (pay)
            win("付款单", "付款单", "Pay", "PayList",
                partnerView("B_Pay", true, false, true, "GysNum", nullptr), "B_PayList");
        else
            win("收款单", "收款单", "Get", "GetList",
                partnerView("B_Get", false, true, true, nullptr, "KhNum"), "B_GetList");
        s.partner = pay ? P::Supplier : P::Customer;
        s.partnerCol = pay ? "GysNum" : "KhNum";
        s.typeCol = pay ? "PayType" : "GetType";
        s.typeNumCol = pay ? "PayTypenum" : "GetTypenum";
        s.typeCaption = pay ? QStringLiteral("付款类型*：") : QStringLiteral("收款类型*：");
        // The order of types fixes the sub-type index used throughout TFundsPayGetfrm. Index 0
        // settles dues, index 1 is the advance (no lines), and index 2 refunds an advance (lines
        // picked from advance bills, grid drawn red).
        s.types = pay ? QStringList{QStringLiteral("应付款"), QStringLiteral("预付款"),
                                    QStringLiteral("预付退款")}
                      : QStringList{QStringLiteral("应收款"), QStringLiteral("预收款"),
                                    QStringLiteral("预收退款")};
        s.amountCol = pay ? "PaySum" : "GetSum";
        s.amountCaptions =
            pay ? QStringList{QStringLiteral("付款金额*："), QStringLiteral("预付金额*："),
                              QStringLiteral("退款金额*：")}
                : QStringList{QStringLiteral("收款金额*："), QStringLiteral("预收金额*："),
                              QStringLiteral("退款金额*：")};
        // Only the payment and the receipt carry a discount column.
        s.discountCol = "YhSum";
        s.bankCaption = QStringLiteral("结算账户：");
        s.hasLines = true;
        // Matches the grid designs registered for CGFK and XSSK under tabs 0 and 2; type 1 has no
        // grid.
        s.layoutPerType = true;
    } else if (code == QLatin1String("ZJHX")) {
        // The write-off joins both supplier and customer. Note that it names the columns "Gysnum"
        // and "Khnum". partnerCol stays null because with Partner::Both the side follows the type.
        win("核销单", "核销单", "ZjHx", "ZjHxList",
            partnerView("B_ZjHx", true, true, false, "Gysnum", "Khnum"), "B_ZjHxList");
        s.partner = P::Both;
        s.typeCol = "Othbilltype";
        s.typeNumCol = "Othbilltypenum";
        s.typeCaption = QStringLiteral("核销类型*：");
        // Index 0 is the customer side and index 1 the supplier side. TBill_ZjHxFrm reads
        // Subtype() == 1 as supplier.
        s.types = {QStringLiteral("预收冲应收"), QStringLiteral("预付冲应付")};
        s.hasLines = true;
    } else if (code == QLatin1String("ZJDB")) {
        // The transfer has no list table and no line table, so it is header-only. Both the
        // out-account (bank) and the in-account (inBank) joins are on.
        win("资金调拨单", "资金调拨单", "ZjDB", nullptr,
            partnerView("B_ZjDB", false, false, true, nullptr, nullptr, true), nullptr);
        s.amountCol = "DBSum";
        s.amountCaptions = {QStringLiteral("调拨金额*：")};
        s.bankCaption = QStringLiteral("转出账户*：");
        s.inBank = true;
        s.smallWindow = true;
    } else if (code == QLatin1String("ZJTZ")) {
        // The account-balance adjustment has no partner: one account, a direction type and an
        // amount.
        win("账户余额调整", "账户余额调整", "ZjBankEdit", nullptr,
            partnerView("B_ZjBankEdit", false, false, true, nullptr, nullptr), nullptr);
        s.typeCol = "Othbilltype";
        s.typeNumCol = "Othbilltypenum";
        s.typeCaption = QStringLiteral("调整类型*：");
        s.types = {QStringLiteral("余额增加"), QStringLiteral("余额减少")};
        s.amountCol = "TzSum";
        s.amountCaptions = {QStringLiteral("调整金额*：")};
        s.bankCaption = QStringLiteral("结算账户*：");
        s.smallWindow = true;
    } else if (code == QLatin1String("YFTZ") || code == QLatin1String("YSTZ")) {
        const bool gys = code == QLatin1String("YFTZ");
        if (gys)
            win("应付款余额调整", "应付款调整", "ZjYFKEdit", nullptr,
                partnerView("B_ZjYFKEdit", true, false, false, "GysNum", nullptr), nullptr);
        else
            win("应收款余额调整", "应收款调整", "ZjYSKEdit", nullptr,
                partnerView("B_ZjYSKEdit", false, true, false, nullptr, "KhNum"), nullptr);
        s.partner = gys ? P::Supplier : P::Customer;
        s.partnerCol = gys ? "GysNum" : "KhNum";
        s.typeCol = "Othbilltype";
        s.typeNumCol = "Othbilltypenum";
        s.typeCaption = QStringLiteral("调整类型*：");
        s.types = gys ? QStringList{QStringLiteral("应付款增加"), QStringLiteral("应付款减少")}
                      : QStringList{QStringLiteral("应收款增加"), QStringLiteral("应收款减少")};
        s.amountCol = "TzSum";
        s.amountCaptions = {QStringLiteral("调整金额*：")};
        s.smallWindow = true;
    } else if (code == QLatin1String("FARE")) {
        // The fare bill has no partner and no types. Its lines pick expense items (itemKind 0).
        win("费用单", "费用单", "ZjFare", "ZjFareList",
            partnerView("B_ZjFare", false, false, true, nullptr, nullptr), "B_ZjFareList");
        s.bankCaption = QStringLiteral("结算账户：");
        s.itemKind = 0;
        s.hasLines = true;
    } else if (code == QLatin1String("QTSK") || code == QLatin1String("QTFK")) {
        const bool get = code == QLatin1String("QTSK");
        if (get)
            win("其他收款单", "其他收款单", "ZjOthGet", "ZjOthGetList",
                partnerView("B_ZjOthGet", false, true, true, nullptr, "KhNum"), "B_ZjOthGetList");
        else
            win("其他付款单", "其他付款单", "ZjOthPay", "ZjOthPayList",
                partnerView("B_ZjOthPay", true, false, true, "GysNum", nullptr), "B_ZjOthPayList");
        s.partner = get ? P::Customer : P::Supplier;
        s.partnerCol = get ? "KhNum" : "GysNum";
        s.typeCol = "Othbilltype";
        s.typeNumCol = "Othbilltypenum";
        s.typeCaption = get ? QStringLiteral("收款类型*：") : QStringLiteral("付款类型*：");
        s.types = get ? QStringList{QStringLiteral("收款结算"), QStringLiteral("其他应收款")}
                      : QStringList{QStringLiteral("付款结算"), QStringLiteral("其他应付款")};
        s.bankCaption = QStringLiteral("结算账户：");
        s.itemKind = get ? 1 : 2;
        s.hasLines = true;
    }
    return s;
}

// Adds a tool button on Panel1 and inserts it just before Btal, so the added buttons sit left of
// Btal in the order they are made.
QToolButton* addTool(TBasemdibillfrm* f, const char* name, const char* text, const char* icon)
{
    QToolButton* b = MakeToolButton(f->Panel1, name, text, icon);
    f->toolLayout->insertWidget(f->toolLayout->indexOf(f->Btal), b);
    return b;
}

} // namespace

// ---------------------------------------------------------------- payment and receipt

TFundsPayGetfrm::TFundsPayGetfrm(bool pay, QWidget* parent)
    : TBasemdibillcwfrm(specOf(pay ? QStringLiteral("CGFK") : QStringLiteral("XSSK")), parent),
      m_pay(pay)
{
    // Gives the payment and the receipt different object names. PickForLine passes objectName() to
    // the item pickers in the item bills, so these names matter.
    setObjectName(pay ? QStringLiteral("Bill_ZJpayfrm") : QStringLiteral("Bill_ZjGetfrm"));
    btsee = addTool(this, "btsee", "查看源单", "document-open");
    btsk = addTool(this, "btsk", "合计", "accessories-calculator");
    btft = addTool(this, "btft", "分摊", "view-sort-ascending");
    btPay->setToolTip(QStringLiteral("合计"));
    OnClick(btsee, this, [this] { btseeClick(); });
    // "查看源单" opens only bills whose window exists.
    connect(DBGridEh1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& cur) {
                // "View source bill" is enabled only on type 0 lines whose row lies within the
                // data set's records and whose Oldbilltypenum names a registered bill window.
                btsee->setEnabled(
                    Subtype() == 0 && cur.isValid() && cur.row() < ADOList->RecordCount() &&
                    BillWindowExists(
                        ADOList->Value(cur.row(), QStringLiteral("Oldbilltypenum")).toString()));
            });
    OnClick(btsk, this, [this] { btskClick(); });
    OnClick(btft, this, [this] { btftClick(); });
    // A virtual call made in the base constructor runs the base version. So this class applies its
    // own type look here, once its buttons exist.
    ApplyType(true);
}

// A SQL condition that skips rows whose IsOldBill is nonzero. COALESCE makes a null IsOldBill
// count as 0, so such rows are still stepped through.
QString TFundsPayGetfrm::StepCondition() const
{
    // Generated bills are reached through the bills that made them.
    return QStringLiteral("COALESCE(IsOldBill, 0) = 0");
}

// Type 1 (advance) has no lines. The source picker, total, spread and Btal buttons are turned off,
// and the discount is forced to "0" and locked for every type except 0.
void TFundsPayGetfrm::ApplyType(bool reopenLines)
{
    TBasemdibillcwfrm::ApplyType(reopenLines);
    const int t = Subtype();
    const bool editable = BillMode != BillMode::Browse;
    btre->setEnabled(t != 1 && editable);
    btsee->setEnabled(false);
    btsk->setEnabled(t != 1);
    btft->setEnabled(t != 1);
    Btal->setEnabled(t != 1);
    if (t != 0) {
        yhsum->setText(QStringLiteral("0"));
        yhsum->setEnabled(false);
    } else {
        yhsum->setEnabled(true);
    }
    // The grid draws red for a refund.
    DBGridEh1->setStyleSheet(t == 2 ? QStringLiteral("QTableView { color: red; }") : QString());
    // Type 1 locks the grid and closes the list. Other types unlock it only outside Browse, so a
    // browsed bill keeps whatever read-only state it already had.
    if (t == 1) {
        DBGridEh1->SetGridReadOnly(true);
        ADOList->Close();
    } else if (editable) {
        DBGridEh1->SetGridReadOnly(false);
    }
    // The footer is recalculated after any closing of the list, so the sums it shows match the
    // list's current state.
    DBGridEh1->RecalcFooter();
}

// Clears the paid amount on every type change, and the discount only for type 0. For the other
// types, ApplyType has already written "0" into the discount box.
void TFundsPayGetfrm::SubtypeChanged()
{
    TBasemdibillcwfrm::SubtypeChanged();
    sfksum->clear();
    if (Subtype() == 0)
        yhsum->clear();
}

// Repeats the type 1 lock when editing starts, because switching to Edit may have reopened the
// grid. It also resets IsColChanged.
void TFundsPayGetfrm::EditStarted()
{
    if (Subtype() == 1) {
        DBGridEh1->SetGridReadOnly(true);
        ADOList->Close();
    }
    btre->setEnabled(Subtype() != 1);
    IsColChanged = 0;
}

// After the base load, reads IsOldBill of this bill from its head table. Any nonzero value marks
// the bill as generated; a null converts to 0, so the bill counts as not generated.
void TFundsPayGetfrm::LoadBill(const QString& billnum)
{
    TBasemdibillcwfrm::LoadBill(billnum);
    m_generated =
        ScalarOn(DmFrm->ADOConnMain,
                 QStringLiteral("SELECT IsOldBill FROM %1 WHERE Billnum = ?").arg(HeadTable()),
                 {billnum})
            .toInt() != 0;
}

// Generated bills cannot be unapproved.
void TFundsPayGetfrm::CheckBeforeUnapprove()
{
    if (m_generated)
        Refuse(QStringLiteral("该单由其他单据自动生成无法反审核！"));
}

// Enter, the ellipsis and a double-click all open the source-bill picker, whichever grid sent
// them.
void TFundsPayGetfrm::PickForLine(DbGrid* grid)
{
    Q_UNUSED(grid);
    btreClick();
}

// The checks run in order: the edit right, then type 1 returns silently, then Browse is refused,
// then a partner is required. FlushLines writes pending cell edits into the data set before the
// picker appends rows. m_prevPartner then ties the lines to this partner, so a later partner
// change drops them.
void TFundsPayGetfrm::btreClick()
{
    CheckRight(FundsSpec().window.code, Right::IsEdit);
    if (Subtype() == 1)
        return;
    if (BillMode == BillMode::Browse)
        Refuse(QStringLiteral("当前状态为：浏览模式,请在新增或编辑状态下选择源单！"));
    if (PartnerCode().isEmpty()) {
        (m_pay ? Gysname : khname)->setFocus();
        Refuse(m_pay ? QStringLiteral("请先选择供应商！") : QStringLiteral("请先选择客户！"));
    }
    FlushLines();
    m_prevPartner = PartnerCode();
    // A refund (type 2) picks advance bills: YUFK for the payment, YUSK for the receipt. Type 0
    // picks dues: YFK or YSK. Type 1 never reaches here.
    const OpenMode mode = m_pay ? (Subtype() == 2 ? OpenMode::YUFK : OpenMode::YFK)
                                : (Subtype() == 2 ? OpenMode::YUSK : OpenMode::YSK);
    // Returns how many lines were appended. The current bill number is passed only in Edit mode; a
    // new bill passes an empty string.
    const int added = SelHeadBill(
        *Calc, PartnerCode(), (m_pay ? Gysname : khname)->text().trimmed(), FundsSpec().window.code,
        mode, BillMode == BillMode::Edit ? CurBillnum : QString());
    if (added > 0)
        IsModified = 1;
    DBGridEh1->RecalcFooter();
    DBGridEh1->setFocus();
    // The first bill taken shows its amount; with none the cursor stays.
    if (added > 0) {
        const int col = DBGridEh1->ColumnByField(Calc->Rules().thisField);
        DBGridEh1->setCurrentIndex(
            DBGridEh1->model()->index(ADOList->RecordCount() - added, qMax(0, col)));
    }
}

// Acts only on an open list, a valid row and a line that has a source bill. It opens that bill by
// its type code and number, and does nothing when no window is registered for the code.
void TFundsPayGetfrm::btseeClick()
{
    const int row = CurRow();
    if (!ADOList->IsOpen() || row < 0 || !Calc->HasKey(row))
        return;
    const QString code = ADOList->Value(row, QStringLiteral("Oldbilltypenum")).toString().trimmed();
    if (!BillWindowExists(code))
        return;
    OpenBillByType(code, ADOList->Value(row, QStringLiteral("Oldbillnum")).toString().trimmed(),
                   true);
}

// The base totals run first. An empty discount is then set to "0" so that it parses.
void TFundsPayGetfrm::btPayClick()
{
    TBasemdibillcwfrm::btPayClick();
    if (yhsum->text().trimmed().isEmpty())
        yhsum->setText(QStringLiteral("0"));
    // The payment drops the lines without a source bill from the current
    // line on; the receipt keeps them.
    if (m_pay && ADOList->IsOpen())
        Calc->DropLinesWithoutKey(qMax(0, CurRow()));
    if (!ADOList->IsOpen() || ADOList->RecordCount() == 0)
        return;
    // ParseAmount's result is ignored, so a discount text that fails to parse leaves d at 0. The
    // total that Calc computes with the discount becomes the paid amount, and end(false) puts the
    // cursor after the text without selecting it.
    Micros d = 0;
    ParseAmount(yhsum->text(), d);
    sfksum->setText(AmountText(Calc->Total(d)));
    sfksum->end(false);
    DBGridEh1->RecalcFooter();
    IsModified = 1;
}

// Goes through btPay's click, so the total button and btPay run the same handler.
void TFundsPayGetfrm::btskClick()
{
    btPay->click();
}

// The receipt fills an empty discount before the partner check; the payment does so only after the
// amount check. The partner check reads the name box, not the partner code.
void TFundsPayGetfrm::btftClick()
{
    if (!m_pay && yhsum->text().trimmed().isEmpty())
        yhsum->setText(QStringLiteral("0"));
    if ((m_pay ? Gysname : khname)->text().trimmed().isEmpty()) {
        (m_pay ? Gysname : khname)->setFocus();
        Refuse(m_pay ? QStringLiteral("请先选择供应商，并选择源单据！")
                     : QStringLiteral("请先选择客户，再选择源单据！"));
    }
    Micros a = 0;
    const QString at = sfksum->text().trimmed();
    // Refuses an empty amount, the text "0", text that does not parse, and an amount that parses
    // to zero.
    if (at.isEmpty() || at == QLatin1String("0") || !ParseAmount(at, a) || a == 0) {
        sfksum->setFocus();
        Refuse(m_pay
                   ? QStringLiteral("请输入要付款的金额，付款金额必需小于等于未付款金额总和!")
                   : QStringLiteral("请输入要收款的金额！\r\r收款金额必需小于等于未应收金额总和!"));
    }
    if (yhsum->text().trimmed().isEmpty())
        yhsum->setText(QStringLiteral("0"));
    if (!ADOList->IsOpen() || ADOList->RecordCount() == 0)
        return;
    FlushLines();
    Micros d = 0;
    ParseAmount(yhsum->text(), d);
    // Spreads the paid amount plus the discount over the lines. For example, 1000 paid and 50
    // discount spread 1050. A positive rest means the sum exceeds what the lines still have open.
    // The lines are already changed and IsModified is set before the refusal.
    const Micros rest = Calc->Spread(a + d);
    DBGridEh1->RecalcFooter();
    IsModified = 1;
    if (rest > 0) {
        sfksum->setFocus();
        sfksum->selectAll();
        Refuse(m_pay ? QStringLiteral("单据无法保存！\r\r付款金额大于未付款总额！")
                     : QStringLiteral("单据无法保存！收款金额大于未收款总额"));
    }
}

// The line walk runs only for types 0 and 2; type 1 has no lines.
void TFundsPayGetfrm::CheckBeforeSave()
{
    TBasemdibillcwfrm::CheckBeforeSave();
    if (Subtype() != 1)
        WalkLinesBeforeSave(*Calc, DBGridEh1);
}

// ---------------------------------------------------------------- write-off

TBill_ZjHxFrm::TBill_ZjHxFrm(QWidget* parent)
    : TBasemdibillcwfrm(specOf(QStringLiteral("ZJHX")), parent)
{
    setObjectName(QStringLiteral("Bill_ZjHxFrm"));
    // The write-off hides btre. btHeldbill takes its place and picks for whichever grid last had
    // focus.
    btre->setVisible(false);
    btsee = addTool(this, "btsee", "查看源单", "document-open");
    btfp = addTool(this, "btfp", "自动分配", "view-sort-ascending");
    auto* sel = addTool(this, "btHeldbill", "选源单", "edit-find");
    OnClick(sel, this, [this] { btHeldbillClick(); });
    OnClick(btsee, this, [this] { btseeClick(); });
    OnClick(btfp, this, [this] { btfpClick(); });

    // The advances above, the dues below.
    bodyLayout->removeWidget(DBGridEh1);
    // The splitter holds DBGridMain (advances) in the top pane. DBGridEh1 is moved into the bottom
    // pane, with a caption label above each grid.
    auto* split = new QSplitter(Qt::Vertical, this);
    auto* top = new QWidget(split);
    auto* tv = new QVBoxLayout(top);
    tv->setContentsMargins(0, 0, 0, 0);
    Label1 = new QLabel(top);
    Label1->setObjectName(QStringLiteral("Label1"));
    DBGridMain = new DbGrid(top);
    DBGridMain->setObjectName(QStringLiteral("DBGridMain"));
    tv->addWidget(Label1);
    tv->addWidget(DBGridMain, 1);
    auto* bottom = new QWidget(split);
    auto* bv = new QVBoxLayout(bottom);
    bv->setContentsMargins(0, 0, 0, 0);
    Label2 = new QLabel(bottom);
    Label2->setObjectName(QStringLiteral("Label2"));
    bv->addWidget(Label2);
    bv->addWidget(DBGridEh1, 1);
    split->addWidget(top);
    split->addWidget(bottom);
    bodyLayout->addWidget(split, 1);
    // The upper list belongs to this window. Its calc is opened before the grid gets the data set,
    // and WireGrid comes last so the grid's menu, keys and cell-leaving reach CalcMain.
    AdoListMain = new DataSet(this);
    CalcMain = std::make_unique<FundsLineCalc>(*AdoListMain, FundsRules(QStringLiteral("ZJHX"), 1));
    CalcMain->Open();
    DBGridMain->SetDataSet(AdoListMain);
    WireGrid(DBGridMain, AdoListMain, CalcMain.get());
    // Records which grid, or an editor inside it, last took focus. Focus moving anywhere else
    // leaves m_lastGrid as it was. btHeldbillClick and btseeClick depend on it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now && (now == DBGridMain || DBGridMain->isAncestorOf(now)))
            m_lastGrid = DBGridMain;
        else if (now && (now == DBGridEh1 || DBGridEh1->isAncestorOf(now)))
            m_lastGrid = DBGridEh1;
    });
    // Applies the type look now that both grids and CalcMain exist.
    ApplyType(true);
}

TBill_ZjHxFrm::~TBill_ZjHxFrm() = default;

void TBill_ZjHxFrm::ApplyType(bool reopenLines)
{
    TBasemdibillcwfrm::ApplyType(reopenLines);
    // Nothing of the upper grid is touched until the constructor has built it.
    if (!DBGridMain)
        return;
    // The layouts are fixed whatever the type: the lower grid uses design tab 1 and the upper grid
    // tab 0, matching the two ZJHX designs registered below.
    LoadGridLayout(DBGridEh1, 1);
    LoadGridLayout(DBGridMain, 0);
    // Only the partner box of the type's side can be edited, and only outside Browse.
    const bool gys = Subtype() == 1;
    Label1->setText(QStringLiteral("1、单据体：") +
                    (gys ? QStringLiteral("预付单据") : QStringLiteral("预收单据")));
    Label2->setText(QStringLiteral("2、单据体：") +
                    (gys ? QStringLiteral("应付单据") : QStringLiteral("应收单据")));
    const bool editable = BillMode != BillMode::Browse;
    Gysname->setEnabled(gys && editable);
    Selgys->setEnabled(gys && editable);
    khname->setEnabled(!gys && editable);
    Selkh->setEnabled(!gys && editable);
    // reopenLines resets the upper list as well as the lower one.
    if (reopenLines)
        OpenLines(*CalcMain, DBGridMain);
}

// m_prevPartner is set to the remaining side's code before the base handler runs, so the lines are
// tied to the partner now in effect.
void TBill_ZjHxFrm::SubtypeChanged()
{
    // The other side's partner goes with every line.
    if (Subtype() == 1) {
        CurKhnum.clear();
        khname->clear();
    } else {
        CurGysnum.clear();
        Gysname->clear();
    }
    m_prevPartner = PartnerCode();
    TBasemdibillcwfrm::SubtypeChanged();
}

// Checked because CalcMain stays null until the constructor builds it.
void TBill_ZjHxFrm::ClearMoreLines()
{
    if (CalcMain)
        OpenLines(*CalcMain, DBGridMain);
}

// Loads the upper grid's lines of this bill, passing tab type 1.
void TBill_ZjHxFrm::LoadMoreLines(const QString& billnum)
{
    LoadLinesOf(*CalcMain, DBGridMain, billnum, 1);
}

// For example, 2 advances and 3 dues give 5 lines, the advances first, each list keeping its own
// line numbers.
void TBill_ZjHxFrm::GatherMoreLines(std::vector<QVariantMap>& lines)
{
    // The advances first, then the dues, each numbered in its list.
    std::vector<QVariantMap> all = CalcMain->EngineLines();
    all.insert(all.end(), lines.begin(), lines.end());
    lines = std::move(all);
}

// Before the base drops the lower lines, records whether the upper list had rows and which partner
// they belonged to. The upper list is reopened only if it had rows and the partner really changed.
void TBill_ZjHxFrm::PartnerChangedDropLines()
{
    const bool had = AdoListMain && AdoListMain->RecordCount() > 0;
    const QString before = m_prevPartner;
    TBasemdibillcwfrm::PartnerChangedDropLines();
    if (had && before != m_prevPartner)
        OpenLines(*CalcMain, DBGridMain);
}

// Points the picker at the grid where the key or click came from.
void TBill_ZjHxFrm::PickForLine(DbGrid* grid)
{
    m_lastGrid = grid;
    btHeldbillClick();
}

// Picks dues when DBGridEh1 last had focus, and advances in every other case. The mode is YFK or
// YUFK for suppliers (type 1), and YSK or YUSK for customers.
void TBill_ZjHxFrm::btHeldbillClick()
{
    CheckRight(QStringLiteral("ZJHX"), Right::IsEdit);
    if (BillMode == BillMode::Browse)
        Refuse(QStringLiteral("当前状态为：浏览模式,请在新增或编辑状态下选择源单！"));
    const bool gys = Subtype() == 1;
    if (PartnerCode().isEmpty()) {
        (gys ? Gysname : khname)->setFocus();
        Refuse(gys ? QStringLiteral("请先选择供应商！") : QStringLiteral("请先选择客户！"));
    }
    FlushLines();
    const bool dues = m_lastGrid == DBGridEh1;
    const OpenMode mode =
        dues ? (gys ? OpenMode::YFK : OpenMode::YSK) : (gys ? OpenMode::YUFK : OpenMode::YUSK);
    FundsLineCalc& calc = dues ? *Calc : *CalcMain;
    DbGrid* grid = dues ? DBGridEh1 : DBGridMain;
    const int added = SelHeadBill(calc, PartnerCode(), (gys ? Gysname : khname)->text().trimmed(),
                                  QStringLiteral("ZJHX"), mode,
                                  BillMode == BillMode::Edit ? CurBillnum : QString());
    if (added > 0)
        IsModified = 1;
    m_prevPartner = PartnerCode();
    grid->RecalcFooter();
    grid->setFocus();
}

// Browse returns silently, and both lists must have rows. Pending edits are flushed first so that
// AutoAllocate sees them; it then matches the upper list against the lower one.
void TBill_ZjHxFrm::btfpClick()
{
    if (BillMode == BillMode::Browse)
        return;
    const bool gys = Subtype() == 1;
    if (AdoListMain->RecordCount() == 0)
        Refuse(gys ? QStringLiteral("预付单据为空，请先选择预付单据！")
                   : QStringLiteral("预收单据为空，请先选择预收单据！"));
    if (ADOList->RecordCount() == 0)
        Refuse(gys ? QStringLiteral("应付款单据为空，请先选择应付款单据！")
                   : QStringLiteral("应收款单据为空，请先选择应收款单据！"));
    FlushLines();
    FundsLineCalc::AutoAllocate(*CalcMain, *Calc);
    DBGridMain->RecalcFooter();
    DBGridEh1->RecalcFooter();
    IsModified = 1;
}

// Works only when the lower grid last had focus, since CurRow and the row values come from
// DBGridEh1's list.
void TBill_ZjHxFrm::btseeClick()
{
    const int row = CurRow();
    if (m_lastGrid != DBGridEh1 || row < 0 || !Calc->HasKey(row))
        return;
    const QString code = ADOList->Value(row, QStringLiteral("Oldbilltypenum")).toString().trimmed();
    if (BillWindowExists(code))
        OpenBillByType(code, ADOList->Value(row, QStringLiteral("Oldbillnum")).toString().trimmed(),
                       true);
}

// DropLinesWithoutKey(0) drops every keyless line from row 0 on in both lists. Unlike the other
// bills, there is no walk for zero amounts here.
void TBill_ZjHxFrm::CheckBeforeSave()
{
    TBasemdibillcwfrm::CheckBeforeSave();
    CalcMain->DropLinesWithoutKey(0);
    Calc->DropLinesWithoutKey(0);
    DBGridMain->RecalcFooter();
    DBGridEh1->RecalcFooter();
}

// ---------------------------------------------------------------- header-only bills

TFundsHeadOnlyfrm::TFundsHeadOnlyfrm(const QString& code, QWidget* parent)
    : TBasemdibillcwfrm(specOf(code), parent)
{
    // Built once, on first use. A code missing from the map becomes its own object name.
    static const std::map<QString, const char*> names = {
        {QStringLiteral("ZJDB"), "Bill_ZjBankDBfrm"},
        {QStringLiteral("ZJTZ"), "Bill_ZjBankEditfrm"},
        {QStringLiteral("YFTZ"), "Bill_ZjYFKEditfrm"},
        {QStringLiteral("YSTZ"), "Bill_ZjYSKEditfrm"}};
    const auto it = names.find(code);
    setObjectName(it != names.end() ? QLatin1String(it->second) : code);
    // Header-only bills have neither a source picker nor Btal.
    btre->setVisible(false);
    Btal->setVisible(false);
}

// Re-enables the type box on Edit. The transfer has no types, so its empty box stays as it is.
void TFundsHeadOnlyfrm::EditStarted()
{
    // The adjustment's direction may still be changed.
    if (billtype->count() > 0)
        billtype->setEnabled(true);
}

// ---------------------------------------------------------------- item bills

TFundsItemsfrm::TFundsItemsfrm(const QString& code, QWidget* parent)
    : TBasemdibillcwfrm(specOf(code), parent)
{
    // Any code other than FARE and QTSK gets the other-payment name, so this constructor expects
    // only the three item codes.
    setObjectName(code == QLatin1String("FARE")   ? QStringLiteral("Bill_ZjFarefrm")
                  : code == QLatin1String("QTSK") ? QStringLiteral("Bill_ZJOthGetfrm")
                                                  : QStringLiteral("Bill_ZjOthPayFrm"));
    btre->setVisible(false);
    ApplyType(true);
}

// The fare bill has no types, so it stops after the base. For the other two bills, the debt type
// (1) clears the account and locks it.
void TFundsItemsfrm::ApplyType(bool reopenLines)
{
    TBasemdibillcwfrm::ApplyType(reopenLines);
    if (FundsSpec().window.code == QLatin1String("FARE"))
        return;
    // A partner debt moves no account.
    const bool debt = Subtype() == 1;
    if (debt) {
        CurBanknum.clear();
        bankname->clear();
    }
    bankname->setEnabled(!debt && BillMode != BillMode::Browse);
    selbank->setEnabled(!debt && BillMode != BillMode::Browse);
}

// Does nothing in Browse or on a read-only grid. Kind 0 picks a fare item. Otherwise an
// other-income/expense item is picked, passing 0 for income (kind 1) and 1 for expense (kind 2).
// An empty id means no pick was made, and nothing changes.
void TFundsItemsfrm::PickForLine(DbGrid* grid)
{
    if (BillMode == BillMode::Browse || grid->GridReadOnly())
        return;
    const int kind = FundsSpec().itemKind;
    const QString id =
        kind == 0 ? SelectFareItem(objectName()) : SelectOthIOItem(objectName(), kind == 1 ? 0 : 1);
    if (id.trimmed().isEmpty())
        return;
    // The item's name is read by Autoid. The id text goes in as an integer, and toLongLong gives 0
    // for text that is not a number.
    const QString name =
        ScalarOn(DmFrm->ADOConnMain,
                 kind == 0 ? QStringLiteral("SELECT Farename FROM Z_Fare WHERE Autoid = ?")
                           : QStringLiteral("SELECT OthIoname FROM Z_OthIO WHERE Autoid = ?"),
                 {id.trimmed().toLongLong()})
            .toString()
            .trimmed();
    // The item goes to the current line, filled or not; only a grid
    // without a current line gets a new one.
    int row = CurRow();
    // AddLine runs only when no current line exists. If the grid still has no current row
    // afterwards, the item is not written.
    if (row < 0 || row >= ADOList->RecordCount()) {
        LineGrid->AddLine();
        row = CurRow();
        if (row < 0)
            return;
    }
    // The code field gets the id and the key field the name. The cursor then moves to the Unitsum
    // column of that row for the amount.
    ADOList->SetValue(row, Calc->Rules().codeField, id.trimmed());
    ADOList->SetValue(row, Calc->Rules().keyField, name);
    IsModified = 1;
    const int col = DBGridEh1->ColumnByField(QStringLiteral("Unitsum"));
    DBGridEh1->setFocus();
    DBGridEh1->setCurrentIndex(DBGridEh1->model()->index(row, qMax(0, col)));
    DBGridEh1->RecalcFooter();
}

// The base check runs first, then the lines are walked for zero amounts and missing items.
void TFundsItemsfrm::CheckBeforeSave()
{
    TBasemdibillcwfrm::CheckBeforeSave();
    WalkLinesBeforeSave(*Calc, DBGridEh1);
}

// ---------------------------------------------------------------- show and register

namespace {

// One window per code. Each QPointer turns null once its window is deleted.
std::map<QString, QPointer<TBasemdibillcwfrm>>& windows()
{
    static std::map<QString, QPointer<TBasemdibillcwfrm>> w;
    return w;
}

// Only codes from FundsBillCodes reach this factory, so the fallback serves ZJDB, ZJTZ, YFTZ and
// YSTZ.
TBasemdibillcwfrm* makeWindow(const QString& code)
{
    if (code == QLatin1String("CGFK"))
        return new TBill_ZJpayfrm;
    if (code == QLatin1String("XSSK"))
        return new TBill_ZjGetfrm;
    if (code == QLatin1String("ZJHX"))
        return new TBill_ZjHxFrm;
    if (code == QLatin1String("FARE") || code == QLatin1String("QTSK") ||
        code == QLatin1String("QTFK"))
        return new TFundsItemsfrm(code);
    return new TFundsHeadOnlyfrm(code);
}

} // namespace

// The ten codes that this file registers and shows.
const QStringList& FundsBillCodes()
{
    static const QStringList codes = {QStringLiteral("CGFK"), QStringLiteral("XSSK"),
                                      QStringLiteral("ZJHX"), QStringLiteral("ZJDB"),
                                      QStringLiteral("ZJTZ"), QStringLiteral("FARE"),
                                      QStringLiteral("QTSK"), QStringLiteral("QTFK"),
                                      QStringLiteral("YFTZ"), QStringLiteral("YSTZ")};
    return codes;
}

// An unknown code returns nullptr, and caller is not used. windows()[code] adds an empty entry on
// first use. The factory lambda captures code by reference, which is sound only while this call is
// running.
TBasemdibillcwfrm* ShowFundsBill(const QString& code, const QString& caller, const QString& billnum,
                                 int openMode)
{
    Q_UNUSED(caller);
    if (!FundsBillCodes().contains(code))
        return nullptr;
    return ShowBillWindow(windows()[code], billnum, openMode, [&] { return makeWindow(code); });
}

// qobject_cast yields nullptr when ShowFundsBill returns nullptr or a window of another class.
TBill_ZJpayfrm* ShowBillZjPay(const QString& caller, const QString& billnum, int openMode)
{
    return qobject_cast<TBill_ZJpayfrm*>(
        ShowFundsBill(QStringLiteral("CGFK"), caller, billnum, openMode));
}

TBill_ZjGetfrm* ShowBillZjGet(const QString& caller, const QString& billnum, int openMode)
{
    return qobject_cast<TBill_ZjGetfrm*>(
        ShowFundsBill(QStringLiteral("XSSK"), caller, billnum, openMode));
}

TBill_ZjHxFrm* ShowBillZjHx(const QString& caller, const QString& billnum, int openMode)
{
    return qobject_cast<TBill_ZjHxFrm*>(
        ShowFundsBill(QStringLiteral("ZJHX"), caller, billnum, openMode));
}

// Each handler captures its code by value, because it is kept after the loop ends. The window
// pointer returned by ShowFundsBill is dropped.
void RegisterFundsBillWindows()
{
    for (const QString& code : FundsBillCodes())
        RegisterBillWindow(code, [code](const QString& c, const QString& n, int m) {
            ShowFundsBill(code, c, n, m);
        });
}

// ---------------------------------------------------------------- grid layouts

namespace {

// Builds the source-bill line columns: the fixed source columns, then the discount column when
// asked, then the done, open and this-amount columns. Only the this-amount and Rem columns pass
// true as the fourth argument.
std::vector<GridColDesign> sourceCols(const char* done, const char* doneName, const char* open,
                                      const char* openName, const char* now, const char* nowName,
                                      bool discount)
{
    std::vector<GridColDesign> c = {
        BillGridCol("Oldbillnum", "原单编码*", 130, false, true),
        BillGridCol("Oldbilldate", "单据日期", 80), BillGridCol("Oldbilltype", "单据名称", 90),
        BillGridCol("Mxbilltype", "单据类型", 80),
        BillGridCol("OldTotSum", "总金额", 80, false, false, "s", true)};
    if (discount)
        c.push_back(BillGridCol("OldYhSum", "优惠金额", 70, false, false, "s", true));
    c.push_back(BillGridCol(done, doneName, 80, false, false, "s", true));
    c.push_back(BillGridCol(open, openName, 80, false, false, "s", true));
    c.push_back(BillGridCol(now, nowName, 90, true, false, "s", true));
    c.push_back(BillGridCol("Rem", "备注", 120, true));
    return c;
}

// Builds the item line columns: the item column, then the amount Unitsum, then Rem.
std::vector<GridColDesign> itemCols(const char* item, const char* name)
{
    return {BillGridCol(item, name, 160, false, true),
            BillGridCol("Unitsum", "金额*", 100, true, false, "s", true),
            BillGridCol("Rem", "备注", 200, true)};
}

// Due modes (YFK, YSK) add the discount column and use paid or received columns. Advance modes use
// written-off columns. For example, YUFK is a supplier mode that is not a due mode, so it shows
// YesHxpay and NoHxpay.
std::vector<GridColDesign> pickerCols(OpenMode m)
{
    const bool due = Engine::IsDueMode(m);
    const bool sup = Engine::IsSupplierMode(m);
    std::vector<GridColDesign> c = {
        BillGridCol("IsSel", "选择", 40, true),
        BillGridCol("oldbilltype", "单据名称", 90),
        BillGridCol("oldbillnum", "单据编号", 130),
        BillGridCol("oldbilldate", "单据日期", 80),
        BillGridCol("Mxbilltype", "单据类型", 80),
        BillGridCol("oldTotsum", "总金额", 80, false, false, "s", true)};
    if (due)
        c.push_back(BillGridCol("OldyhSum", "优惠金额", 70, false, false, "s", true));
    c.push_back(BillGridCol(due ? (sup ? "Yespay" : "YesGet") : (sup ? "YesHxpay" : "YesHxGet"),
                            due ? (sup ? "已付金额" : "已收金额") : "已核销金额", 80, false, false,
                            "s", true));
    c.push_back(BillGridCol(due ? (sup ? "Nopay" : "NoGet") : (sup ? "NoHxpay" : "NoHxGet"),
                            due ? (sup ? "未付金额" : "未收金额") : "未核销金额", 80, false, false,
                            "s", true));
    c.push_back(BillGridCol("Rem", "备注", 120));
    return c;
}

} // namespace

// CGFK and XSSK register tabs 0 and 2 only, since type 1 has no grid. A discount column appears on
// the due tabs of the payment and the receipt and on ZJHX tab 1, the dues grid.
void RegisterFundsGridDesigns()
{
    auto reg = [](const char* code, const char* name, int tab, const char* tabName,
                  std::vector<GridColDesign> cols) {
        RegisterGridDesign({QStringLiteral("bill"), QStringLiteral("单据"), QLatin1String(code),
                            QString::fromUtf8(name), tab, QString::fromUtf8(tabName), true,
                            std::move(cols)});
    };
    reg("CGFK", "付款单", 0, "应付款",
        sourceCols("YesPay", "已付金额", "NoPay", "未付金额", "ThisPay", "本次付款*", true));
    reg("CGFK", "付款单", 2, "预付退款",
        sourceCols("YesPay", "已退金额", "NoPay", "未退金额", "ThisPay", "本次退款*", false));
    reg("XSSK", "收款单", 0, "应收款",
        sourceCols("YesGet", "已收金额", "NoGet", "未收金额", "ThisGet", "本次收款*", true));
    reg("XSSK", "收款单", 2, "预收退款",
        sourceCols("YesGet", "已退金额", "NoGet", "未退金额", "ThisGet", "本次退款*", false));
    reg("ZJHX", "核销单", 0, "预收预付单据",
        sourceCols("YesHx", "已核销金额", "NoHx", "未核销金额", "ThisHx", "本次核销*", false));
    reg("ZJHX", "核销单", 1, "应收应付单据",
        sourceCols("YesHx", "已核销金额", "NoHx", "未核销金额", "ThisHx", "本次核销*", true));
    reg("FARE", "费用单", 0, "费用明细", itemCols("Fareitems", "费用项目*"));
    reg("QTSK", "其他收款单", 0, "收款明细", itemCols("Getitems", "收款项目*"));
    reg("QTFK", "其他付款单", 0, "付款明细", itemCols("Payitems", "付款项目*"));
    // Registers one picker design per source-bill mode, keyed by the mode's name.
    for (OpenMode m : {OpenMode::YFK, OpenMode::YUFK, OpenMode::YSK, OpenMode::YUSK}) {
        const QString key = m == OpenMode::YFK    ? QStringLiteral("YFK")
                            : m == OpenMode::YUFK ? QStringLiteral("YUFK")
                            : m == OpenMode::YSK  ? QStringLiteral("YSK")
                                                  : QStringLiteral("YUSK");
        RegisterGridDesign({QStringLiteral("sel_headbill"), QStringLiteral("选择未付款单据"), key,
                            HeadBillCaption(m), 0, HeadBillCaption(m), true, pickerCols(m)});
    }
}
