/*
 * Runs the points dialog, whose three tabs are mapped by Mode() to "jfedit" (adjust a card's
 * points), "jfdh" (redeem goods for points) and "dhgoods" (keep the list of redeemable goods). Two
 * pickers used by it are defined here too. applyTab shows the panels of the current mode, and
 * onSave dispatches on it. The first two modes need a card queried through btFindClick. Redemption
 * lines live in the in-memory dhLines and the goods list in goodsList, both edited in DbGrid views
 * whose key handling eventFilter controls. A picker hands back one Autoid in Result, or leaves a
 * multi-selection in PubState.SelCodes, which the add buttons clear before and after use.
 */
#include "JfEdit.h"

#include "BillPickers.h"
#include "CardInfo.h"
#include "CardPassword.h"
#include "DataSet.h"
#include "DbGrid.h"
#include "DialogExec.h"
#include "Dialogs.h"
#include "Dm.h"
#include "EngineSql.h"
#include "FormEvents.h"
#include "GoodsOps.h"
#include "GridLayout.h"
#include "MasterOps.h"
#include "MasterTree.h"
#include "MemberTypeEdit.h"
#include "Members.h"
#include "PlaceForms.h"
#include "PointsOps.h"
#include "PubState.h"
#include "SelectMember.h"
#include "SqlDialect.h"
#include "SysPub.h"
#include "SysPubUi.h"
#include "TickColumn.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <cmath>

namespace {

const QString kMember = QStringLiteral("member");
// The layouts of the redemption lines (0) and the redeemable goods (1).
const QString kJfEdit = QStringLiteral("z_memberjfedit");

// Numbers for display are formatted by Engine::Sql::Num.
QString numText(double v)
{
    return Engine::Sql::Num(v);
}

// Keys that never belong in a whole-number cell.
bool refusedKey(const QString& text)
{
    // These are the characters of exponents, signs and decimals, refused in the quantity cells and
    // in any goods-list cell.
    return text == QLatin1String("E") || text == QLatin1String("e") || text == QLatin1String("-") ||
           text == QLatin1String(".");
}

// The redemption line columns, read and written by name. recalcDhLine derives jfsum and Basicquan
// from Basicjfsum, fzsf and quantity.
const QStringList kDhFields = {"goodsUnitsId",  "goodsnum",  "goodsname", "spec",
                               "Goodssortname", "units",     "Ckname",    "cknum",
                               "batchnum",      "quantity",  "jfsum",     "Basicjfsum",
                               "fzsf",          "Basicquan", "Hstypenum"};
// The order matters because openGoods and addGoodsRow append rows by position. oldJf holds the
// jfSum as loaded, so edits can be detected, and an Autoid of 0 marks a row not yet stored.
const QStringList kGoodsFields = {"Autoid",        "goodsUnitsId", "goodsnum", "goodsname", "spec",
                                  "GoodsSortname", "units",        "jfSum",    "oldJf"};

} // namespace

// ---------------------------------------------------------------- the dialog

TZ_MemberJFEditfrm::TZ_MemberJFEditfrm(QWidget* parent) : TBaseModZlAddfrm(parent)
{
    setObjectName(QStringLiteral("TZ_MemberJFEditfrm"));
    setWindowTitle(QStringLiteral("积分管理"));
    ModKey = QStringLiteral("z_memberjfedit");
    ModName = QStringLiteral("积分管理");
    cb1->hide();
    AddMemberHelpButton(this, QStringLiteral("积分管理"));
    auto* v = new QVBoxLayout(fieldsPanel);
    PageControl1 = new QTabWidget;
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    for (const char* t : {"积分调整", "积分兑换", "兑换商品设置"})
        PageControl1->addTab(new QWidget, QString::fromUtf8(t));
    // The tab pages are empty; the height cap shrinks the widget to its tab strip, and the panels
    // below are shown or hidden instead.
    PageControl1->setMaximumHeight(PageControl1->tabBar()->sizeHint().height() + 4);
    v->addWidget(PageControl1);

    // The card.
    card = new CardInfoPanel(fieldsPanel);
    card->setObjectName(QStringLiteral("cardPanel"));
    v->addWidget(card);

    // The adjustment.
    editPanel = new QWidget;
    editPanel->setObjectName(QStringLiteral("editPanel"));
    auto* eg = new QGridLayout(editPanel);
    EditJfSum = new QLineEdit(QStringLiteral("0"));
    EditJfSum->setObjectName(QStringLiteral("EditJfSum"));
    MakeMemberNumBox(EditJfSum, 2, 0);
    tztype = new QComboBox;
    tztype->setObjectName(QStringLiteral("tztype"));
    tztype->addItems({QStringLiteral("积分增加"), QStringLiteral("积分减少")});
    NewJfsum = new QLabel;
    NewJfsum->setObjectName(QStringLiteral("NewJfsum"));
    NewJfsum->setMinimumWidth(120);
    eg->addWidget(new QLabel(QStringLiteral("调整方式：")), 0, 0);
    eg->addWidget(tztype, 0, 1);
    eg->addWidget(new QLabel(QStringLiteral("调整积分*：")), 1, 0);
    eg->addWidget(EditJfSum, 1, 1);
    eg->addWidget(new QLabel(QStringLiteral("调整后积分：")), 1, 2);
    eg->addWidget(NewJfsum, 1, 3);
    Nowrem = new QLineEdit;
    Nowrem->setObjectName(QStringLiteral("Nowrem"));
    eg->addWidget(new QLabel(QStringLiteral("备注：")), 2, 0);
    eg->addWidget(Nowrem, 2, 1, 1, 3);
    v->addWidget(editPanel);

    // The redemption.
    dhPanel = new QWidget;
    dhPanel->setObjectName(QStringLiteral("dhPanel"));
    auto* dv = new QVBoxLayout(dhPanel);
    dv->setContentsMargins(0, 0, 0, 0);
    auto* dbar = new QHBoxLayout;
    btAddDh = new QPushButton(QStringLiteral("添加兑换商品"));
    btAddDh->setObjectName(QStringLiteral("btAddDh"));
    btDelDh = new QPushButton(QStringLiteral("删除兑换商品"));
    btDelDh->setObjectName(QStringLiteral("btDelDh"));
    for (QPushButton* b : {btAddDh, btDelDh}) {
        b->setAutoDefault(false);
        dbar->addWidget(b);
    }
    dbar->addStretch();
    dv->addLayout(dbar);
    dhLines = new DataSet(this);
    // Redemption starts with no lines.
    dhLines->OpenMemory(kDhFields);
    dhGrid = new DbGrid;
    dhGrid->setObjectName(QStringLiteral("dhGrid"));
    dhGrid->SetDataSet(dhLines);
    LoadGridCols(dhGrid, kMember, kJfEdit, true, 0);
    dhGrid->SetEnterMovesOn(true);
    // Both grids are filtered here so eventFilter can check keys and recalculate lines.
    dhGrid->installEventFilter(this);
    dv->addWidget(dhGrid);
    v->addWidget(dhPanel, 1);

    // The redeemable goods.
    goodsPanel = new QWidget;
    goodsPanel->setObjectName(QStringLiteral("goodsPanel"));
    auto* gv = new QVBoxLayout(goodsPanel);
    gv->setContentsMargins(0, 0, 0, 0);
    auto* gbar = new QHBoxLayout;
    btAddGoods = new QPushButton(QStringLiteral("添加商品"));
    btAddGoods->setObjectName(QStringLiteral("btAddGoods"));
    btDelGoods = new QPushButton(QStringLiteral("删除商品"));
    btDelGoods->setObjectName(QStringLiteral("btDelGoods"));
    for (QPushButton* b : {btAddGoods, btDelGoods}) {
        b->setAutoDefault(false);
        gbar->addWidget(b);
    }
    gbar->addStretch();
    gv->addLayout(gbar);
    goodsList = new DataSet(this);
    goodsGrid = new DbGrid;
    goodsGrid->setObjectName(QStringLiteral("goodsGrid"));
    goodsGrid->installEventFilter(this);
    gv->addWidget(goodsGrid);
    v->addWidget(goodsPanel, 1);
    // The goods list is loaded once at construction and again after each goods save.
    openGoods();

    connect(card->Cardnum, &QLineEdit::returnPressed, this,
            [this] { RunAction([this] { btFindClick(); }); });
    connect(card, &CardInfoPanel::PickRequested, this, [this] {
        RunAction([this] {
            if (card->PickCard())
                btFindClick();
        });
    });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { applyTab(); });
    connect(EditJfSum, &QLineEdit::textChanged, this, [this] { showResult(); });
    connect(tztype, &QComboBox::currentIndexChanged, this, [this] { showResult(); });
    // An edit button in a redemption cell is routed by its column in dhEditButton.
    connect(dhGrid, &DbGrid::EditButtonClick, this,
            [this](int c) { RunAction([this, c] { dhEditButton(c); }); });
    OnClick(card->btquery, this, [this] { btFindClick(); });
    OnClick(btAddDh, this, [this] { btAddDhClick(); });
    OnClick(btDelDh, this, [this] { btDelDhClick(); });
    OnClick(btAddGoods, this, [this] { btAddGoodsClick(); });
    OnClick(btDelGoods, this, [this] { btDelGoodsClick(); });
    resize(640, 540);
    // Called once here so the first tab's panels and captions are in place.
    applyTab();
    card->Cardnum->setFocus();
}

QString TZ_MemberJFEditfrm::Mode() const
{
    switch (PageControl1->currentIndex()) {
    case 1:
        return QStringLiteral("jfdh");
    case 2:
        return QStringLiteral("dhgoods");
    default:
        return QStringLiteral("jfedit");
    }
}

void TZ_MemberJFEditfrm::applyTab()
{
    const QString m = Mode();
    // The goods list does not involve a card, so the card panel is hidden on that tab.
    card->setVisible(m != QLatin1String("dhgoods"));
    editPanel->setVisible(m == QLatin1String("jfedit"));
    dhPanel->setVisible(m == QLatin1String("jfdh"));
    goodsPanel->setVisible(m == QLatin1String("dhgoods"));
    if (m == QLatin1String("jfedit")) {
        Btadd->setText(QStringLiteral("确认调整"));
        Btclose->setText(QStringLiteral("取消"));
        resize(width(), 518);
    } else if (m == QLatin1String("jfdh")) {
        Btadd->setText(QStringLiteral("确认兑换"));
        Btclose->setText(QStringLiteral("取消"));
        resize(width(), 540);
    } else {
        Btadd->setText(QStringLiteral("保存"));
        Btclose->setText(QStringLiteral("退出"));
    }
    // The state message names the mode: query again for the new one.
    Btadd->setEnabled(m == QLatin1String("dhgoods") || !card->Queried() || card->State() == 1);
}

double TZ_MemberJFEditfrm::points() const
{
    // The points come from the row read at the last query; they are not refreshed until the card
    // is queried again.
    return card->Row().value(QStringLiteral("Jfsum")).toDouble();
}

void TZ_MemberJFEditfrm::btFindClick()
{
    // The preview is cleared first so that a refused card shows no stale result.
    NewJfsum->clear();
    card->Query();
    const QSqlRecord& row = card->Row();
    const QString caption =
        Mode() == QLatin1String("jfdh") ? QStringLiteral("积分兑换") : QStringLiteral("积分调整");
    if (card->State() != 1) {
        Btadd->setEnabled(false);
        Refuse(card->StateRefusal(caption));
    }
    // A missing type reads as 0, so that card is refused like a type without IsJf.
    const bool earnsPoints =
        ScalarOn(MainDb(), QStringLiteral("SELECT IsJf FROM Z_Membertype WHERE Autoid = ?"),
                 {row.value(QStringLiteral("Membertypenum"))})
            .toInt() != 0;
    if (!earnsPoints) {
        Btadd->setEnabled(false);
        Refuse(QStringLiteral("当前会员卡类型为：\" ") +
               row.value(QStringLiteral("Membertype")).toString().trimmed() +
               QStringLiteral(" \" 无积分功能！ 无法完成操作！"));
    }
    // Saving is enabled again only after both the state check and the type check pass.
    Btadd->setEnabled(true);
    EditJfSum->setText(QStringLiteral("0"));
    showResult();
}

void TZ_MemberJFEditfrm::showResult()
{
    // Before any query there are no points to preview.
    if (!card->Queried())
        return;
    const double amount = FixNumText(EditJfSum->text().trimmed()).toDouble();
    // Example: Jfsum 500 and 120 typed gives 380 with "积分减少" (index 1), or 620 otherwise. A
    // negative result is shown in red.
    const double after = points() + (tztype->currentIndex() == 1 ? -amount : amount);
    NewJfsum->setText(numText(after));
    NewJfsum->setStyleSheet(after < 0 ? QStringLiteral("color: red") : QString());
}

void TZ_MemberJFEditfrm::needQuery()
{
    card->CheckStillQueried();
}

void TZ_MemberJFEditfrm::onSave()
{
    const QString m = Mode();
    if (m == QLatin1String("jfedit"))
        saveAdjustment();
    else if (m == QLatin1String("jfdh"))
        saveRedemption();
    else if (saveGoods())
        openGoods();
}

void TZ_MemberJFEditfrm::saveAdjustment()
{
    needQuery();
    EditJfSum->setText(FixNumText(EditJfSum->text().trimmed()));
    const double amount = EditJfSum->text().toDouble();
    const double signedAmount = tztype->currentIndex() == 1 ? -amount : amount;
    // Zero is refused whichever direction is chosen.
    if (amount == 0) {
        EditJfSum->setFocus();
        Refuse(QStringLiteral("调整积分不能为0！"));
    }
    // Example: 50 points with 60 to take off gives -10, which is refused.
    if (points() + signedAmount < 0) {
        EditJfSum->setFocus();
        Refuse(QStringLiteral("调整后积分不能小于0！"));
    }
    if (MsgBox(MsgButtons::OkCancel, MsgIcon::Warning,
               QStringLiteral("确认执行积分调整操作吗？\r\r会员卡号：") + card->Card() +
                   QStringLiteral(",会员姓名：") + card->Hyname->text() + QStringLiteral("\r\r") +
                   QStringLiteral("调整积分：") + numText(signedAmount) +
                   QStringLiteral(",调整后积分：") + numText(points() + signedAmount),
               QStringLiteral("确认信息")) != 1)
        return;
    const Members::Outcome o = Members::AdjustPoints(MainDb(), card->Card(), signedAmount,
                                                     Nowrem->text().trimmed(), PubState.Username);
    if (!o.ok)
        Refuse(o.message);
    IsOk = 1;
    ShowInfo(QStringLiteral("执行完成！"));
    // m_closing stops closeEvent from asking about unsaved goods while the dialog closes after a
    // save.
    m_closing = true;
    accept();
}

void TZ_MemberJFEditfrm::saveRedemption()
{
    needQuery();
    // The open cell edit is posted and the current line recalculated, since a quantity just typed
    // may not have been recalculated yet.
    dhGrid->PostEdit();
    if (dhGrid->CurrentRecord() >= 0)
        recalcDhLine(dhGrid->CurrentRecord());
    std::vector<Members::RedeemLine> lines;
    for (int i = 0; i < dhLines->RecordCount(); ++i) {
        // Lines without goods, such as an empty line the grid added, are left out.
        if (dhLines->Value(i, QStringLiteral("goodsUnitsId")).toLongLong() == 0)
            continue;
        lines.push_back({dhLines->Value(i, QStringLiteral("goodsUnitsId")).toLongLong(),
                         dhLines->Value(i, QStringLiteral("cknum")).toString(),
                         dhLines->Value(i, QStringLiteral("batchnum")).toString(),
                         dhLines->Value(i, QStringLiteral("quantity")).toDouble(),
                         {}});
    }
    // A non-empty text from RedeemLineRefusal is the reason a line cannot be redeemed.
    if (const QString no = Members::RedeemLineRefusal(MainDb(), lines); !no.isEmpty())
        Refuse(no);
    const double needed = Members::PointsNeeded(MainDb(), lines);
    // The points are read again from the database rather than from the queried row, so a change
    // since the query counts.
    const double points =
        ScalarOn(MainDb(), QStringLiteral("SELECT Jfsum FROM Z_Member WHERE Cardnum = ?"),
                 {card->Card()})
            .toDouble();
    const QString figures = QStringLiteral("\r\r当前积分：") + numText(points) +
                            QStringLiteral(",兑换商品所需积分：") + numText(needed);
    // Example: 300 points against 350 needed is refused, and the message shows both figures.
    if (points < needed)
        Refuse(QStringLiteral("兑换商品所需积分超出客户当前积分！") + figures);
    if (MsgBox(MsgButtons::OkCancel, MsgIcon::Warning,
               QStringLiteral("确认会员积分兑换吗！？") + figures, QStringLiteral("兑换提示")) != 1)
        return;
    QString typed;
    // The password is asked only for a card that has one, and what was typed is passed on to
    // Redeem.
    if (CardHasPassword(card->Card()) && !CheckCardPassword(card->Card(), &typed))
        Refuse(QStringLiteral("会员卡密码错误！！"));
    // The actor carries the user name and a confirmation callback that is true only when the
    // answer is 1, so Redeem can ask the operator questions.
    Engine::Actor who{PubState.Username, [](const QString& caption, const QString& text) {
                          return MsgBox(MsgButtons::OkCancel, MsgIcon::Warning, text, caption) == 1;
                      }};
    const Members::Outcome o = Members::Redeem(MainDb(), card->Card(), lines, typed, who);
    // When the operator declined one of Redeem's questions, the save ends without a message.
    if (o.cancelled)
        throw SilentAbort();
    if (!o.ok)
        Refuse(o.message);
    // The lines are emptied once the redemption has succeeded.
    dhLines->OpenMemory(kDhFields);
    IsOk = 1;
    ShowInfo(QStringLiteral("积分兑换完成！"));
    m_closing = true;
    accept();
}

// ---- redemption lines

void TZ_MemberJFEditfrm::addDhLine(qint64 id, bool quiet)
{
    // A duplicate is skipped silently in a multi-selection (quiet) and refused for a single pick.
    for (int i = 0; i < dhLines->RecordCount(); ++i)
        if (dhLines->Value(i, QStringLiteral("goodsUnitsId")).toLongLong() == id) {
            if (quiet)
                return;
            Refuse(QStringLiteral("所选商品已存在"));
        }
    DataSet q;
    q.Open(MainDb(),
           QStringLiteral("SELECT d.*, g.Goodsname, g.Spec, g.GoodsSortname, g.Hstypenum FROM "
                          "Z_MemberDhGoods d LEFT JOIN Z_Goods g ON g.Goodsnum = d.Goodsnum "
                          "WHERE d.Autoid = ?"),
           {id});
    // An id with no redeemable-goods row adds nothing.
    if (q.RecordCount() == 0)
        return;
    auto v = [&](const char* f) { return q.Value(0, QString::fromLatin1(f)); };
    // The empty line the grid may hold takes the goods.
    int row = -1;
    // The loop keeps the last line without goods, if any, and that line is reused before a new one
    // is appended.
    for (int i = 0; i < dhLines->RecordCount(); ++i)
        if (dhLines->Value(i, QStringLiteral("goodsUnitsId")).toLongLong() == 0)
            row = i;
    if (row < 0)
        row = dhLines->AppendRow();
    // A new line starts at quantity 1, so jfsum equals the unit's points and Basicquan equals
    // fzsf; Basicjfsum keeps the per-unit points for recalcDhLine.
    const std::pair<const char*, QVariant> vals[] = {
        {"goodsUnitsId", id},
        {"goodsnum", v("Goodsnum")},
        {"goodsname", v("Goodsname")},
        {"spec", v("Spec")},
        {"Goodssortname", v("GoodsSortname")},
        {"units", v("Units")},
        {"fzsf", v("Fzsf")},
        {"Hstypenum", v("Hstypenum")},
        {"Basicjfsum", v("JfSum")},
        {"jfsum", v("JfSum")},
        {"quantity", 1},
        {"Basicquan", v("Fzsf")},
    };
    for (const auto& [f, value] : vals)
        dhLines->SetValue(row, QString::fromLatin1(f), value);
    // The default warehouse from ADOSysCF is filled in only when Z_Ck holds that number with that
    // same name.
    if (DmFrm->ADOSysCF.IsOpen()) {
        const QString ck = DmFrm->ADOSysCF.Text(WsOpt::Mrcknum).trimmed();
        const QString name = DmFrm->ADOSysCF.Text(WsOpt::Mrckname).trimmed();
        if (!ck.isEmpty() &&
            HasRow(MainDb(), QStringLiteral("SELECT 1 FROM Z_Ck WHERE cknum = ? AND ckname = ?"),
                   {ck, name})) {
            dhLines->SetValue(row, QStringLiteral("cknum"), ck);
            dhLines->SetValue(row, QStringLiteral("Ckname"), name);
        }
    }
}

void TZ_MemberJFEditfrm::btAddDhClick()
{
    // Cleared so that a selection left from an earlier picker is not added.
    PubState.SelCodes.clear();
    PubState.SelCodeCount = 0;
    const QString id = SelectJfdhGoods();
    // A non-empty id is a single pick; otherwise SelCodes holds the multi-selection, and it is
    // empty when the picker was closed.
    if (!id.isEmpty()) {
        addDhLine(id.toLongLong(), false);
    } else {
        for (const QString& code : PubState.SelCodes)
            addDhLine(code.toLongLong(), true);
        PubState.SelCodes.clear();
        PubState.SelCodeCount = 0;
    }
    // Focus goes to the quantity of the last line, where a newly added line usually is.
    if (dhLines->RecordCount() > 0)
        dhGrid->SetCurrentCell(dhLines->RecordCount() - 1, QStringLiteral("quantity"));
    dhGrid->setFocus();
}

void TZ_MemberJFEditfrm::btDelDhClick()
{
    const int row = dhGrid->CurrentRecord();
    // With no current line there is nothing to delete.
    if (row < 0 || dhLines->RecordCount() == 0)
        return;
    if (MsgBox(MsgButtons::OkCancel, MsgIcon::Warning,
               QStringLiteral("确定删除商品：") +
                   dhLines->Value(row, QStringLiteral("goodsname")).toString() +
                   QStringLiteral("吗?"),
               QStringLiteral("删除提示")) != 1)
        return;
    // The open cell edit is dropped before the line is removed.
    dhGrid->CancelEdit();
    dhLines->RemoveRow(row);
}

void TZ_MemberJFEditfrm::recalcDhLine(int row)
{
    if (row < 0 || row >= dhLines->RecordCount())
        return;
    // The quantity is floored. Example: 2.7 becomes 2; with Basicjfsum 150 and fzsf 12, jfsum
    // becomes 300 and Basicquan 24. A quantity of 0 or less zeroes both but keeps the typed
    // quantity.
    const double q = std::floor(dhLines->Value(row, QStringLiteral("quantity")).toDouble());
    if (q > 0) {
        dhLines->SetValue(row, QStringLiteral("quantity"), q);
        dhLines->SetValue(
            row, QStringLiteral("jfsum"),
            std::round(dhLines->Value(row, QStringLiteral("Basicjfsum")).toDouble() * q));
        dhLines->SetValue(row, QStringLiteral("Basicquan"),
                          std::round(dhLines->Value(row, QStringLiteral("fzsf")).toDouble() * q));
    } else {
        dhLines->SetValue(row, QStringLiteral("jfsum"), 0);
        dhLines->SetValue(row, QStringLiteral("Basicquan"), 0);
    }
}

void TZ_MemberJFEditfrm::dhEditButton(int c)
{
    // Field names are lowercased so the column can be matched whatever the case of its layout
    // name.
    const QString field = dhGrid->Column(c).FieldName.toLower();
    const int row = dhGrid->CurrentRecord();
    // The goods button opens the picker even on a line without goods; every other button needs
    // goods on the line.
    if (field == QLatin1String("goodsnum")) {
        btAddDhClick();
        return;
    }
    if (row < 0 || dhLines->Value(row, QStringLiteral("goodsnum")).toString().isEmpty())
        return;
    if (field == QLatin1String("ckname")) {
        // The picker returns a warehouse number, and its name is read from Z_Ck.
        const QString ck = SelectCk(objectName());
        if (ck.isEmpty())
            return;
        dhLines->SetValue(row, QStringLiteral("cknum"), ck);
        dhLines->SetValue(
            row, QStringLiteral("Ckname"),
            ScalarOn(MainDb(), QStringLiteral("SELECT ckname FROM Z_Ck WHERE cknum = ?"), {ck}));
    } else if (field == QLatin1String("batchnum") &&
               dhLines->Value(row, QStringLiteral("Hstypenum")).toInt() == 1) {
        QString ck, ckname;
        const QString batch = SelectBatchnum(
            QStringLiteral("sel"), dhLines->Value(row, QStringLiteral("goodsnum")).toString(),
            dhLines->Value(row, QStringLiteral("cknum")).toString(), &ck, &ckname);
        if (batch.isEmpty())
            return;
        dhLines->SetValue(row, QStringLiteral("batchnum"), batch);
        if (!ck.isEmpty()) {
            dhLines->SetValue(row, QStringLiteral("cknum"), ck);
            dhLines->SetValue(row, QStringLiteral("Ckname"), ckname);
        }
    }
}

// ---- redeemable goods

void TZ_MemberJFEditfrm::openGoods()
{
    // The list is emptied and refilled with the stored redeemable goods of goods that are not
    // stopped. Column 7 (JfSum) is copied into both jfSum and oldJf.
    goodsList->OpenMemory(kGoodsFields);
    DataSet q;
    q.Open(MainDb(),
           QStringLiteral("SELECT d.Autoid, d.Goodsunitsid, d.Goodsnum, g.Goodsname, g.Spec, "
                          "g.GoodsSortname, d.Units, d.JfSum FROM Z_MemberDhGoods d JOIN "
                          "Z_Goods g ON g.Goodsnum = d.Goodsnum WHERE g.Isstop = 0 ORDER BY "
                          "d.Goodsnum, d.Unitstypenum"));
    for (int i = 0; i < q.RecordCount(); ++i)
        goodsList->AppendRow({q.Value(i, 0), q.Value(i, 1), q.Value(i, 2), q.Value(i, 3),
                              q.Value(i, 4), q.Value(i, 5), q.Value(i, 6), q.Value(i, 7),
                              q.Value(i, 7)});
    goodsGrid->SetDataSet(goodsList);
    LoadGridCols(goodsGrid, kMember, kJfEdit, true, 1);
}

bool TZ_MemberJFEditfrm::goodsChanged() const
{
    // The list counts as changed when any row is unsaved or has edited points. Deleted stored rows
    // do not count, because a deletion reaches the database at once.
    for (int i = 0; i < goodsList->RecordCount(); ++i)
        if (goodsList->Value(i, QStringLiteral("Autoid")).toLongLong() == 0 ||
            goodsList->Value(i, QStringLiteral("jfSum")).toDouble() !=
                goodsList->Value(i, QStringLiteral("oldJf")).toDouble())
            return true;
    return false;
}

bool TZ_MemberJFEditfrm::saveGoods()
{
    goodsGrid->PostEdit();
    std::vector<Members::RedeemableGoods> rows;
    for (int i = 0; i < goodsList->RecordCount(); ++i) {
        // Empty or zero points are refused with a 1-based row number; for example, the third row
        // gives "第3行".
        const double jf =
            FixNumText(goodsList->Value(i, QStringLiteral("jfSum")).toString().trimmed())
                .toDouble();
        if (jf == 0) {
            goodsGrid->SetCurrentCell(i, QStringLiteral("jfSum"));
            Refuse(QStringLiteral("第%1行商品，无兑换积分，请重新录入！").arg(i + 1));
        }
        const qint64 id = goodsList->Value(i, QStringLiteral("Autoid")).toLongLong();
        // Only new rows and rows with changed points are sent; unchanged rows are left out.
        if (id == 0 || jf != goodsList->Value(i, QStringLiteral("oldJf")).toDouble())
            rows.push_back(
                {id, goodsList->Value(i, QStringLiteral("goodsUnitsId")).toLongLong(), jf});
    }
    const Members::Outcome o = Members::SaveRedeemableGoods(MainDb(), rows, PubState.Username);
    if (!o.ok)
        Refuse(o.message);
    return true;
}

void TZ_MemberJFEditfrm::addGoodsRow(qint64 unitId, bool quiet)
{
    for (int i = 0; i < goodsList->RecordCount(); ++i)
        if (goodsList->Value(i, QStringLiteral("goodsUnitsId")).toLongLong() == unitId) {
            if (quiet)
                return;
            Refuse(QStringLiteral("所选商品已存在"));
        }
    DataSet q;
    q.Open(MainDb(),
           QStringLiteral("SELECT u.Goodsnum, g.Goodsname, g.Spec, g.GoodsSortname, u.Units FROM "
                          "Z_GoodsUnits u LEFT JOIN Z_Goods g ON g.Goodsnum = u.Goodsnum WHERE "
                          "u.Autoid = ?"),
           {unitId});
    if (q.RecordCount() == 0)
        return;
    // A new row has Autoid 0, empty points (so saveGoods refuses it until points are typed) and
    // oldJf 0.
    goodsList->AppendRow({0, unitId, q.Value(0, 0), q.Value(0, 1), q.Value(0, 2), q.Value(0, 3),
                          q.Value(0, 4), QVariant(), 0});
}

void TZ_MemberJFEditfrm::btAddGoodsClick()
{
    PubState.SelCodes.clear();
    PubState.SelCodeCount = 0;
    // The picker is opened with multi-selection allowed but without the "全选" button.
    const QString id = SelectGoodsUnits(true, false);
    if (!id.isEmpty()) {
        addGoodsRow(id.toLongLong(), false);
    } else {
        for (const QString& code : PubState.SelCodes)
            addGoodsRow(code.toLongLong(), true);
        PubState.SelCodes.clear();
        PubState.SelCodeCount = 0;
    }
    if (goodsList->RecordCount() > 0)
        goodsGrid->SetCurrentCell(goodsList->RecordCount() - 1, QStringLiteral("jfSum"));
    goodsGrid->setFocus();
}

void TZ_MemberJFEditfrm::btDelGoodsClick()
{
    const int row = goodsGrid->CurrentRecord();
    if (row < 0 || goodsList->RecordCount() == 0)
        return;
    if (MsgBox(MsgButtons::OkCancel, MsgIcon::Warning,
               QStringLiteral("确定删除商品：") +
                   goodsList->Value(row, QStringLiteral("goodsname")).toString() +
                   QStringLiteral("吗?"),
               QStringLiteral("删除提示")) != 1)
        return;
    // A stored row goes from the database at once.
    const qint64 id = goodsList->Value(row, QStringLiteral("Autoid")).toLongLong();
    // A row not yet stored is only taken out of the list.
    if (id != 0) {
        const Members::Outcome o = Members::DeleteRedeemableGoods(MainDb(), id);
        if (!o.ok)
            Refuse(o.message);
    }
    goodsGrid->CancelEdit();
    goodsList->RemoveRow(row);
}

void TZ_MemberJFEditfrm::closeEvent(QCloseEvent* e)
{
    // The question is skipped when the dialog is closing after a successful save.
    if (!m_closing) {
        goodsGrid->PostEdit();
        if (goodsChanged()) {
            const int a = MsgBox(MsgButtons::YesNoCancel, MsgIcon::Warning,
                                 QStringLiteral("兑换商品列表数据变动未保存！是否保存？"),
                                 QStringLiteral("保存提示"));
            // An answer of 0 keeps the dialog open. An answer of 1 also keeps it open, but
            // switches to the goods tab, saves and reloads. Any other answer closes the dialog
            // without saving.
            if (a == 0) {
                e->ignore();
                return;
            }
            if (a == 1) {
                e->ignore();
                PageControl1->setCurrentIndex(2);
                RunAction([this] {
                    if (saveGoods())
                        openGoods();
                });
                return;
            }
        }
    }
    TBaseModZlAddfrm::closeEvent(e);
}

bool TZ_MemberJFEditfrm::eventFilter(QObject* o, QEvent* e)
{
    // Leaving the grid recalculates the current line.
    if (o == dhGrid && e->type() == QEvent::FocusOut)
        recalcDhLine(dhGrid->CurrentRecord());
    if (o == dhGrid && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const int row = dhGrid->CurrentRecord();
        const int c = dhGrid->currentIndex().column();
        const QString field =
            c >= 0 && c < dhGrid->ColumnCount() ? dhGrid->Column(c).FieldName.toLower() : QString();
        const bool noGoods =
            row < 0 || dhLines->Value(row, QStringLiteral("goodsnum")).toString().isEmpty();
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        // Enter on the goods cell of a line without goods, when no cell is being edited, opens the
        // goods picker.
        if (enter && !dhGrid->IsEditing() && field == QLatin1String("goodsnum") && noGoods) {
            RunAction([this] { btAddDhClick(); });
            return true;
        }
        // Printable keys in the quantity cell are swallowed on a line without goods, and so are
        // the sign, decimal and exponent keys, so only whole quantities can be typed.
        if (field == QLatin1String("quantity") && !k->text().isEmpty() && !enter &&
            (noGoods || refusedKey(k->text())))
            return true;
        // Moving off a line by arrow, Tab or Enter recalculates that line first.
        if (k->key() == Qt::Key_Down || k->key() == Qt::Key_Up || k->key() == Qt::Key_Tab || enter)
            recalcDhLine(row);
    }
    // In the goods list the same keys are refused in every cell.
    if (o == goodsGrid && e->type() == QEvent::KeyPress &&
        refusedKey(static_cast<QKeyEvent*>(e)->text()))
        return true;
    return TBaseModZlAddfrm::eventFilter(o, e);
}

void ShowJfEdit()
{
    TZ_MemberJFEditfrm f;
    ExecDialog(f);
}

// ---------------------------------------------------------------- the pickers

TSel_GoodsJFDHfrm::TSel_GoodsJFDHfrm(QWidget* parent) : TBaseModSelfrm(parent)
{
    setObjectName(QStringLiteral("TSel_GoodsJFDHfrm"));
    setWindowTitle(QStringLiteral("积分兑换商品选择"));
    ModKey = QStringLiteral("sel_goodsjfdh");
    ModName = QStringLiteral("积分兑换商品选择");
    resize(640, 420);
    // This picker offers a single search type.
    Findtype->clear();
    Findtype->addItem(QStringLiteral("按编码/名称/助记码"));
    categoryTree->hide();
    Btadd->hide();
    Btaddlb->hide();
    BtMore->show();
    grid->SetDataSet(ADOQuery1);
    // The list is queried again on each change of the search text.
    connect(Findtj, &QLineEdit::textChanged, this, [this] { RunAction([this] { ListRows(); }); });
    ListRows();
    LoadGridCols(grid, QStringLiteral("sel"), ModKey, false, 0);
    // The Sel tick column is always shown, for multi-selection.
    ShowTickColumn(grid, QStringLiteral("Sel"), true);
    grid->setToolTip(QStringLiteral("双击鼠标左键选择"));
    Findtj->setFocus();
}

void TSel_GoodsJFDHfrm::ListRows()
{
    SqlWithBinds q{QStringLiteral("SELECT d.Autoid, d.Goodsnum, g.Goodsname, g.Spec, d.Units, "
                                  "d.JfSum, 0 AS Sel FROM Z_MemberDhGoods d LEFT JOIN Z_Goods g "
                                  "ON g.Goodsnum = d.Goodsnum WHERE g.Isstop = 0"),
                   {}};
    if (const QString text = Findtj->text().trimmed(); !text.isEmpty()) {
        // The text is matched anywhere in the goods number, Py or name, with the dialect's LIKE
        // operator and a backslash escape; each of the three placeholders gets the same pattern.
        q.sql += QStringLiteral(" AND (COALESCE(g.Goodsnum,'') %1 ? ESCAPE '\\' OR "
                                "COALESCE(g.Py,'') %1 ? ESCAPE '\\' OR COALESCE(g.Goodsname,'') "
                                "%1 ? ESCAPE '\\')")
                     .arg(LikeOperator());
        q.binds << LikeAnywhere(text) << LikeAnywhere(text) << LikeAnywhere(text);
    }
    q.sql += QStringLiteral(" ORDER BY g.Goodsnum, d.Unitstypenum");
    ADOQuery1->Open(MainDb(), q.sql, q.binds);
}

void TSel_GoodsJFDHfrm::onSelect()
{
    const int r = grid->CurrentRecord();
    // With no current row the first row is taken. An empty list leaves Result empty and IsOk 0.
    if (!ADOQuery1->IsEmpty())
        Result = ADOQuery1->Value(r >= 0 ? r : 0, QStringLiteral("Autoid")).toString();
    IsOk = Result.isEmpty() ? 0 : 1;
    accept();
}

void TSel_GoodsJFDHfrm::onMultiSelect()
{
    grid->PostEdit();
    PubState.SelCodes.clear();
    // Only rows that the dataset reports as changed are scanned, since every row starts with Sel
    // at 0.
    for (int r : ADOQuery1->ChangedRows())
        if (ADOQuery1->Value(r, QStringLiteral("Sel")).toInt() != 0)
            PubState.SelCodes << ADOQuery1->Value(r, QStringLiteral("Autoid")).toString();
    PubState.SelCodeCount = int(PubState.SelCodes.size());
    accept();
}

// Result is empty after a multi-selection, because onMultiSelect sets no Result; callers then read
// PubState.SelCodes.
QString SelectJfdhGoods(int)
{
    TSel_GoodsJFDHfrm f;
    ExecDialog(f);
    return f.Result;
}

TSel_GoodsUnitsfrm::TSel_GoodsUnitsfrm(bool multi, bool selectAll, QWidget* parent)
    : TBaseModSelfrm(parent)
{
    setObjectName(QStringLiteral("TSel_GoodsUnitsfrm"));
    setWindowTitle(QStringLiteral("商品资料明细选择"));
    ModKey = QStringLiteral("sel_goodsunits");
    ModName = QStringLiteral("商品资料明细选择");
    resize(715, 460);
    Findtype->clear();
    Findtype->addItems(GoodsFindTypes());
    Btadd->hide();
    Btaddlb->hide();
    // The more button appears only for multi-selection, and "全选" needs selectAll as well. "全选"
    // goes first in the bar when the bar has a box layout.
    BtMore->setVisible(multi);
    BtAll = new QPushButton(QStringLiteral("全选"), buttonBar);
    BtAll->setObjectName(QStringLiteral("BtAll"));
    BtAll->setAutoDefault(false);
    if (auto* l = qobject_cast<QBoxLayout*>(buttonBar->layout()))
        l->insertWidget(0, BtAll);
    BtAll->setVisible(multi && selectAll);
    // A failed category load is reported, but the dialog still opens.
    if (!FillCategoryTree(categoryTree, QStringLiteral("GS"), QStringLiteral("全部商品")))
        ShowInfo(QStringLiteral("类别读取错误！"));
    grid->SetDataSet(ADOQuery1);
    ListRows();
    LoadGridCols(grid, QStringLiteral("sel"), ModKey, false, 0);
    ShowTickColumn(grid, QStringLiteral("Sel"), multi);
    grid->setToolTip(QStringLiteral("双击鼠标左键选择"));
    connect(categoryTree, &QTreeWidget::currentItemChanged, this, [this] {
        {
            const QSignalBlocker b(Findtj);
            Findtj->clear();
        }
        RunAction([this] { ListRows(); });
    });
    connect(Findtj, &QLineEdit::textChanged, this, [this] { RunAction([this] { ListRows(); }); });
    connect(Findtype, &QComboBox::currentIndexChanged, this, [this] {
        // With empty text the list is queried now; otherwise clearing the text queries it through
        // textChanged.
        if (Findtj->text().isEmpty())
            RunAction([this] { ListRows(); });
        else
            Findtj->clear();
    });
    connect(BtAll, &QPushButton::clicked, this, [this] {
        // "全选" unticks every row when all rows are ticked, and ticks every row otherwise.
        bool all = true;
        for (int r = 0; r < ADOQuery1->RecordCount(); ++r)
            all = all && ADOQuery1->Value(r, QStringLiteral("Sel")).toInt() != 0;
        for (int r = 0; r < ADOQuery1->RecordCount(); ++r)
            ADOQuery1->SetValue(r, QStringLiteral("Sel"), all ? 0 : 1);
    });
    Findtj->setFocus();
}

void TSel_GoodsUnitsfrm::ListRows()
{
    // The columns searched for each search type; for example, type 0 searches number, Py and name,
    // and type 2 searches g.Bar.
    static const std::vector<QStringList> findCols{
        {"g.Goodsnum", "g.Py", "g.Goodsname"}, {"g.Spec"}, {"g.Bar"}, {"g.Candi"}, {"g.Hw"}};
    SqlWithBinds q{
        QStringLiteral("SELECT u.Autoid, u.Goodsnum, g.Goodsname, g.Spec, "
                       "g.GoodsSortname, u.Units, u.Fzsf, 0 AS Sel FROM Z_GoodsUnits u "
                       "LEFT JOIN Z_Goods g ON g.Goodsnum = u.Goodsnum WHERE g.Isstop = 0"),
        {}};
    const QString sort = NodeSortnum(categoryTree->currentItem());
    // Outside the root category, the goods are limited to sort numbers that start with the node's
    // sort number.
    if (!IsRootCategory(sort)) {
        q.sql += QStringLiteral(" AND g.GoodsSortnum %1 ? ESCAPE '\\'").arg(LikeOperator());
        q.binds << LikeStartsWith(sort.trimmed());
    }
    if (const QString text = Findtj->text().trimmed(); !text.isEmpty()) {
        QStringList ors;
        for (const QString& c :
             findCols.at(size_t(qBound(0, Findtype->currentIndex(), int(findCols.size()) - 1)))) {
            ors << QStringLiteral("COALESCE(%1,'') %2 ? ESCAPE '\\'").arg(c, LikeOperator());
            q.binds << LikeAnywhere(text);
        }
        q.sql += QStringLiteral(" AND (") + ors.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    }
    q.sql += QStringLiteral(" ORDER BY g.Goodsnum, u.Unitstypenum");
    ADOQuery1->Open(MainDb(), q.sql, q.binds);
}

void TSel_GoodsUnitsfrm::onSelect()
{
    const int r = grid->CurrentRecord();
    if (!ADOQuery1->IsEmpty())
        Result = ADOQuery1->Value(r >= 0 ? r : 0, QStringLiteral("Autoid")).toString();
    IsOk = Result.isEmpty() ? 0 : 1;
    accept();
}

void TSel_GoodsUnitsfrm::onMultiSelect()
{
    grid->PostEdit();
    PubState.SelCodes.clear();
    // Every row is scanned here, so rows ticked by "全选" are included too.
    for (int r = 0; r < ADOQuery1->RecordCount(); ++r)
        if (ADOQuery1->Value(r, QStringLiteral("Sel")).toInt() != 0)
            PubState.SelCodes << ADOQuery1->Value(r, QStringLiteral("Autoid")).toString();
    PubState.SelCodeCount = int(PubState.SelCodes.size());
    accept();
}

QString SelectGoodsUnits(bool multi, bool selectAll)
{
    TSel_GoodsUnitsfrm f(multi, selectAll);
    ExecDialog(f);
    return f.Result;
}
