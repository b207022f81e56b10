/*
 * Builds and runs the account-set settings dialog: three pages hold company data, control switches
 * with financial parameters, and other parameters. All of them are filled from DmFrm's two option
 * rows (ADOSys for the account set, ADOSysCF for the workstation) and written back through
 * SaveSysOptions. FormShow fills every control through loadControls. For an operator (UserMod 1)
 * it also disables the company fields and the account-set switches, matching the workstation-only
 * write SaveSysOptions does for them. The default settlement account and warehouse keep a code in
 * m_bankCode and m_ckCode beside the shown name: resolveTyped fills it for typed text,
 * SetDefaultBank or SetDefaultCk for a picked row.
 */
#include "SysSetForms.h"

#include "PlaceForms.h"

#include "DialogExec.h"
#include "Dialogs.h"
#include "PubState.h"
#include "SysPub.h"
#include "SysPubUi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace {

QLineEdit* edit(QWidget* parent, const char* object)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(object));
    return e;
}

// A box made with visible false stays hidden after a layout adds it, yet it is still loaded and
// saved like the shown ones.
QCheckBox* check(QWidget* parent, const char* object, const char* caption, bool visible = true)
{
    auto* c = new QCheckBox(QString::fromUtf8(caption), parent);
    c->setObjectName(QLatin1String(object));
    c->setVisible(visible);
    return c;
}

// QSpinBox clamps setValue to this range, so a stored value outside it is shown, and later saved,
// at the nearest bound: a stored bill line count of 0 becomes 10.
QSpinBox* spin(QWidget* parent, const char* object, int lo, int hi)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(QLatin1String(object));
    s->setRange(lo, hi);
    return s;
}

// An invalid date gives an empty text, so the caption is shown with nothing after it.
QString monthText(const QDate& d)
{
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM")) : QString();
}

} // namespace

TSys_setupfrm::TSys_setupfrm(QWidget* parent) : TBaseModfrm(parent)
{
    setObjectName(QStringLiteral("TSys_setupfrm"));
    setWindowTitle(QStringLiteral("帐套设置"));
    ModKey = QStringLiteral("syssetup");
    ModName = QStringLiteral("帐套设置");
    // UserMod 1 marks an operator; the flag decides which controls FormShow disables and which
    // half of the options SaveSysOptions and RestoreSysOptionDefaults write.
    m_operator = PubState.UserMod == 1;

    auto* root = new QVBoxLayout(this);
    tab1 = new QTabBar(this);
    tab1->setObjectName(QStringLiteral("tab1"));
    // The tab bar and the stacked pages are joined only by index, so pages must be added in the
    // same order as these captions.
    for (const char* t : {"公司信息", "综合设置", "其他设置"})
        tab1->addTab(QString::fromUtf8(t));
    pages = new QStackedWidget(this);
    root->addWidget(tab1);
    root->addWidget(pages, 1);

    // 公司信息
    auto* company = new QWidget(pages);
    auto* cl = new QVBoxLayout(company);
    auto* firm = new QGroupBox(QStringLiteral("企业信息"), company);
    auto* ff = new QFormLayout(firm);
    Groupname = edit(firm, "Groupname");
    faren = edit(firm, "faren");
    Tel = edit(firm, "Tel");
    groupadd = edit(firm, "groupadd");
    lxman = edit(firm, "lxman");
    bankname = edit(firm, "bankname");
    banknum = edit(firm, "banknum");
    swnum = edit(firm, "swnum");
    ff->addRow(QStringLiteral("公司名称："), Groupname);
    ff->addRow(QStringLiteral("法  人："), faren);
    ff->addRow(QStringLiteral("联系电话："), Tel);
    ff->addRow(QStringLiteral("联系地址："), groupadd);
    ff->addRow(QStringLiteral("联系人："), lxman);
    ff->addRow(QStringLiteral("开户银行："), bankname);
    ff->addRow(QStringLiteral("银行帐号："), banknum);
    ff->addRow(QStringLiteral("单位税号："), swnum);
    auto* acct = new QGroupBox(QStringLiteral("帐套信息"), company);
    auto* al = new QVBoxLayout(acct);
    al->addWidget(new QLabel(QStringLiteral("当前帐套信息："), acct));
    createdate = new QLabel(acct);
    createdate->setObjectName(QStringLiteral("createdate"));
    al->addWidget(createdate);
    al->addWidget(new QLabel(QStringLiteral("帐套启用期间："), acct));
    statdate = new QLabel(acct);
    statdate->setObjectName(QStringLiteral("statdate"));
    nowdate = new QLabel(acct);
    nowdate->setObjectName(QStringLiteral("nowdate"));
    al->addWidget(statdate);
    al->addWidget(nowdate);
    cl->addWidget(firm);
    cl->addWidget(acct);
    cl->addStretch();
    pages->addWidget(company);

    // 综合设置
    auto* general = new QWidget(pages);
    auto* gl = new QHBoxLayout(general);
    auto* control = new QGroupBox(QStringLiteral("控制设置"), general);
    auto* kl = new QVBoxLayout(control);
    IsFstock = check(control, "IsFstock", "允许负库存出库");
    IsFstockOver = check(control, "IsFstockOver", "允许负库存结账");
    IsFBank = check(control, "IsFBank", "允许结算账户余额为负值");
    IsMustSelzh = check(control, "IsMustSelzh", "结算时必须选择结算账户");
    IsMustSelEntmen = check(control, "IsMustSelEntmen", "开单时必须选择经办人");
    IsEntmenisOne = check(control, "IsEntmenisOne", "审核和制单可为同一人");
    isczySeeOwnBill = check(control, "isczySeeOwnBill", "操作员只能查看自己的单据");
    IsCzycontSeeCb = check(control, "IsCzycontSeeCb", "禁止操作员查看商品成本");
    IsCzyNofind = check(control, "IsCzyNofind", "禁止操作员查看统计报表");
    IsczyContSeeCkj = check(control, "IsczyContSeeCkj", "禁止操作员查看参考价信息？？", false);
    IsSaveAndSh = check(control, "IsSaveAndSh", "单据保存时同时审核单据", false);
    IsGoodsMrtax = check(control, "IsGoodsMrtax", "商品单价默认为含税价");
    IsOutPriceMinHint = check(control, "IsOutPriceMinHint", "销售价格低于成本价格时提醒");
    IsOutXyedHint = check(control, "IsOutXyedHint", "应收/应付款超过信誉额度时提醒");
    IsZlAddAutonum = check(control, "IsZlAddAutonum", "资料新增时自动编码");
    IsSaveFlashAdd = check(control, "IsSaveFlashAdd", "单据保存后立即新增", false);
    IsMustShowDian = check(control, "IsMustShowDian", "强制显示小数位数", false);
    // The order here is only the on-screen order; gather and loadControls address each box by
    // member, not by position.
    for (QCheckBox* c :
         {IsFstock, IsFstockOver, IsFBank, IsMustSelzh, IsMustSelEntmen, IsEntmenisOne,
          isczySeeOwnBill, IsCzycontSeeCb, IsCzyNofind, IsczyContSeeCkj, IsSaveAndSh, IsGoodsMrtax,
          IsOutPriceMinHint, IsOutXyedHint, IsZlAddAutonum, IsSaveFlashAdd, IsMustShowDian})
        kl->addWidget(c);
    kl->addStretch();
    auto* finance = new QGroupBox(QStringLiteral("财务参数"), general);
    auto* fl = new QFormLayout(finance);
    SetQuandian = spin(finance, "SetQuandian", 0, 4);
    SetPricedian = spin(finance, "SetPricedian", 0, 6);
    SetSumDian = spin(finance, "SetSumDian", 0, 6);
    SetTaxrate = new QDoubleSpinBox(finance);
    SetTaxrate->setObjectName(QStringLiteral("SetTaxrate"));
    SetTaxrate->setDecimals(2);
    SetTaxrate->setRange(0, 100);
    SetOutPricenum = new QComboBox(finance);
    SetOutPricenum->setObjectName(QStringLiteral("SetOutPricenum"));
    // The item index is what gets stored (SetOutPricenum), with the caption saved beside it as
    // SetOutPrice, so a stored index only means something while these six items keep their order.
    SetOutPricenum->addItems({QStringLiteral("无"), QStringLiteral("客户上次销售价"),
                              QStringLiteral("商品最后销售价"),
                              QStringLiteral("客户等级商品参考价"), QStringLiteral("零售参考价"),
                              QStringLiteral("批发参考价")});
    SetInpricenum = new QComboBox(finance);
    SetInpricenum->setObjectName(QStringLiteral("SetInpricenum"));
    // Same scheme as the sales rule: the index goes to SetInPricenum and the caption to
    // SetInPrice, over these four items.
    SetInpricenum->addItems({QStringLiteral("无"), QStringLiteral("供应商上次进货价"),
                             QStringLiteral("商品最后进货价"), QStringLiteral("进货参考价")});
    MrHstypenum = new QComboBox(finance);
    MrHstypenum->setObjectName(QStringLiteral("MrHstypenum"));
    // Index 0 or 1 is saved as MrHstypenum; on loading, any stored value except 1 selects the
    // first method.
    MrHstypenum->addItems({QStringLiteral("移动加权平均法"), QStringLiteral("分批计价法")});
    Mrbankname = edit(finance, "Mrbankname");
    SelBank = new QPushButton(QStringLiteral("…"), finance);
    SelBank->setObjectName(QStringLiteral("SelBank"));
    Mrckname = edit(finance, "Mrckname");
    Selck = new QPushButton(QStringLiteral("…"), finance);
    Selck->setObjectName(QStringLiteral("Selck"));
    for (QPushButton* b : {SelBank, Selck})
        b->setFixedWidth(28);
    // Puts an edit and its picker button on one form row, with zero margins so the pair takes no
    // more room than the single controls of the other rows.
    auto pair = [finance](QLineEdit* e, QPushButton* b) {
        auto* w = new QWidget(finance);
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(e, 1);
        h->addWidget(b);
        return w;
    };
    fl->addRow(QStringLiteral("数量小数位："), SetQuandian);
    fl->addRow(QStringLiteral("单价小数位："), SetPricedian);
    fl->addRow(QStringLiteral("金额小数位："), SetSumDian);
    fl->addRow(QStringLiteral("默认税率% ："), SetTaxrate);
    fl->addRow(QStringLiteral("销售价格设置："), SetOutPricenum);
    fl->addRow(QStringLiteral("进货价格设置："), SetInpricenum);
    fl->addRow(QStringLiteral("默认计价方式："), MrHstypenum);
    fl->addRow(QStringLiteral("默认结算账户："), pair(Mrbankname, SelBank));
    fl->addRow(QStringLiteral("默 认 仓 库 ："), pair(Mrckname, Selck));
    gl->addWidget(control, 1);
    gl->addWidget(finance, 1);
    pages->addWidget(general);

    // 其他设置
    auto* other = new QWidget(pages);
    auto* ol = new QVBoxLayout(other);
    auto* otherBox = new QGroupBox(QStringLiteral("其他参数"), other);
    auto* obl = new QFormLayout(otherBox);
    SetBillLine = spin(otherBox, "SetBillLine", 10, 200);
    obl->addRow(QStringLiteral("单据最大明细行数："), SetBillLine);
    IsAutoLxman = check(otherBox, "IsAutoLxman", "选择往来单位时自动填入联系人信息");
    IsOutSysHint = check(otherBox, "IsOutSysHint", "退出系统时确认提示");
    IsShowTx = check(otherBox, "IsShowTx", "进入系统时启动超限期提醒");
    IsFZPriceAuto = check(otherBox, "IsFZPriceAuto", "辅助单位价格由基本单位价格自动计算");
    IsoutBackupHint = check(otherBox, "IsoutBackupHint", "退出系统时提示备份数据库", false);
    IsCzyContSeeWLYe =
        check(otherBox, "IsCzyContSeeWLYe", "禁止操作员查看应收应付及结算账户余额", false);
    for (QCheckBox* c :
         {IsAutoLxman, IsOutSysHint, IsShowTx, IsFZPriceAuto, IsoutBackupHint, IsCzyContSeeWLYe})
        obl->addRow(c);
    // The input-method choice has no visible control; FormShow fills it from the stored value and
    // gather writes its current text back.
    MrImes = new QComboBox(otherBox);
    MrImes->setObjectName(QStringLiteral("MrImes"));
    MrImes->setVisible(false);
    ol->addWidget(otherBox);
    ol->addStretch();
    pages->addWidget(other);

    // Buttons
    auto* buttons = new QHBoxLayout;
    Btent = new QPushButton(QStringLiteral("保存(&A)"), this);
    Btent->setObjectName(QStringLiteral("Btent"));
    Btclose = new QPushButton(QStringLiteral("退出(&C)"), this);
    Btclose->setObjectName(QStringLiteral("Btclose"));
    btmr = new QPushButton(QStringLiteral("恢复默认"), this);
    btmr->setObjectName(QStringLiteral("btmr"));
    bthelp = new QPushButton(QStringLiteral("帮助"), this);
    bthelp->setObjectName(QStringLiteral("bthelp"));
    bthelp->setToolTip(QStringLiteral("账套选择"));
    buttons->addWidget(bthelp);
    buttons->addStretch();
    buttons->addWidget(btmr);
    buttons->addWidget(Btent);
    buttons->addWidget(Btclose);
    root->addLayout(buttons);

    // Each click handler runs inside RunAction; the toggle of IsSaveAndSh does not, as it only
    // changes other checkboxes of the dialog.
    connect(tab1, &QTabBar::currentChanged, pages, &QStackedWidget::setCurrentIndex);
    connect(Btent, &QPushButton::clicked, this, [this] { RunAction([this] { BtentClick(); }); });
    connect(btmr, &QPushButton::clicked, this, [this] { RunAction([this] { btmrClick(); }); });
    connect(Btclose, &QPushButton::clicked, this, &QDialog::reject);
    connect(bthelp, &QPushButton::clicked, this,
            [] { RunAction([] { OpenHelpTopic(QStringLiteral("htm/账套设置.htm")); }); });
    connect(IsSaveAndSh, &QCheckBox::toggled, this, [this] { IsSaveAndShClick(); });
    connect(SelBank, &QPushButton::clicked, this, [this] { RunAction([this] { selectBank(); }); });
    connect(Selck, &QPushButton::clicked, this, [this] { RunAction([this] { selectCk(); }); });
    // A typed default is resolved when the box is left or the dialog saves.
    connect(Mrbankname, &QLineEdit::textEdited, this, [this] { m_bankTyped = true; });
    // textEdited fires only for user typing, not for setText, so filling the boxes from the rows
    // never marks them as typed.
    connect(Mrckname, &QLineEdit::textEdited, this, [this] { m_ckTyped = true; });
    // editingFinished comes on Enter or when focus leaves the box; resolveTyped does nothing
    // unless the matching typed flag was set.
    connect(Mrbankname, &QLineEdit::editingFinished, this,
            [this] { RunAction([this] { resolveTyped(); }); });
    connect(Mrckname, &QLineEdit::editingFinished, this,
            [this] { RunAction([this] { resolveTyped(); }); });
    resize(620, 520);
    // FormShow runs during construction, so the dialog is already filled when ShowSysSetup
    // executes it.
    FormShow();
}

void TSys_setupfrm::FormShow()
{
    // Each showing starts on the company page.
    tab1->setCurrentIndex(0);
    pages->setCurrentIndex(0);
    loadControls(true);
    MrImes->clear();
    // Input methods are not switched by programs on Linux: the choice is
    // kept as stored.
    MrImes->addItem(QStringLiteral("英文"));
    // An empty stored value shows, and later saves, as 英文; any other stored value is offered as a
    // second item and selected, so saving without touching it writes the same text back.
    const QString ime = DmFrm->ADOSysCF.Text(WsOpt::MrImes);
    if (!ime.isEmpty() && ime != QStringLiteral("英文"))
        MrImes->addItem(ime);
    MrImes->setCurrentText(ime.isEmpty() ? QStringLiteral("英文") : ime);
    // An operator cannot change the company data or the account-set switches; the workstation
    // controls stay enabled.
    if (m_operator) {
        for (QWidget* w :
             std::initializer_list<QWidget*>{Groupname,        faren,          Tel,
                                             groupadd,         lxman,          bankname,
                                             banknum,          swnum,          IsFstock,
                                             IsFstockOver,     IsFBank,        IsMustSelzh,
                                             IsMustSelEntmen,  IsEntmenisOne,  isczySeeOwnBill,
                                             IsczyContSeeCkj,  IsCzycontSeeCb, IsCzyNofind,
                                             IsCzyContSeeWLYe, IsSaveAndSh})
            w->setEnabled(false);
    }
    // Starts with no typed text pending, so the first editingFinished resolves nothing unless the
    // user has typed.
    m_bankTyped = m_ckTyped = false;
}

// `all` false reloads the controls of the columns the restore command
// writes, leaving unsaved edits of the others in place.
void TSys_setupfrm::loadControls(bool all)
{
    // s is the account-set row (Sys_Setup) and w the workstation row (Sys_SetupCF); both are read
    // from the client's copies in DmFrm.
    const AcctOptions& s = DmFrm->ADOSys;
    const WsOptions& w = DmFrm->ADOSysCF;
    if (all) {
        Groupname->setText(s.Text(Opt::Groupname));
        faren->setText(s.Text(Opt::faren));
        Tel->setText(s.Text(Opt::Tel));
        groupadd->setText(s.Text(Opt::Groupadd));
        lxman->setText(s.Text(Opt::lxman));
        bankname->setText(s.Text(Opt::bankname));
        banknum->setText(s.Text(Opt::banknum));
        swnum->setText(s.Text(Opt::swnum));
        createdate->setText(QStringLiteral("帐套创建日期：") + monthText(s.Date(Opt::CreateDate)));
        // The start and current periods show 未启用 unless IsSysStat is set and the date is valid, so
        // a date left in a set that is not started is not shown.
        const bool started = s.Bool(Opt::IsSysStat);
        const QDate stat = s.Date(Opt::StatDate), now = s.Date(Opt::NowDate);
        statdate->setText(QStringLiteral("帐套启用日期：") +
                          (started && stat.isValid() ? monthText(stat) : QStringLiteral("未启用")));
        // The current period prints its month number as the period number, in the form yyyy年第MM期.
        nowdate->setText(QStringLiteral("当前帐套期间：") +
                         (started && now.isValid() ? now.toString(QStringLiteral("yyyy年第MM期"))
                                                   : QStringLiteral("未启用")));
        // These four sit in the all-only branch, so a reload after a restore leaves them as the
        // user last set them.
        IsczyContSeeCkj->setChecked(s.Bool(Opt::IsCzyContSeeCkj));
        IsSaveFlashAdd->setChecked(w.Bool(WsOpt::IsSaveflashAdd));
        IsMustShowDian->setChecked(w.Bool(WsOpt::IsMustShowDian));
        IsoutBackupHint->setChecked(w.Bool(WsOpt::IsOutBackUpHint));
    }
    IsFstock->setChecked(s.Bool(Opt::IsFStock));
    IsFstockOver->setChecked(s.Bool(Opt::IsFStockOver));
    IsFBank->setChecked(s.Bool(Opt::IsFbank));
    IsMustSelzh->setChecked(s.Bool(Opt::IsMustSelZh));
    IsMustSelEntmen->setChecked(s.Bool(Opt::IsMustSelEntmen));
    IsEntmenisOne->setChecked(s.Bool(Opt::IsEntmenisOne));
    isczySeeOwnBill->setChecked(s.Bool(Opt::isczySeeOwnBill));
    IsCzycontSeeCb->setChecked(s.Bool(Opt::IsCzyContSeeCb));
    IsCzyNofind->setChecked(s.Bool(Opt::IsCzyNofind));
    IsCzyContSeeWLYe->setChecked(s.Bool(Opt::IsCzyContSeeWLYe));
    IsSaveAndSh->setChecked(s.Bool(Opt::IsSaveAndSH));
    // setChecked emits toggled only when the state changes, so the rule for IsEntmenisOne is
    // applied here for the case where the stored value equals the box's current state.
    IsSaveAndShClick();
    IsGoodsMrtax->setChecked(w.Bool(WsOpt::IsGoodsMrTax));
    IsOutPriceMinHint->setChecked(w.Bool(WsOpt::IsOutPriceMinHint));
    IsOutXyedHint->setChecked(w.Bool(WsOpt::IsOutXYEDHint));
    IsZlAddAutonum->setChecked(w.Bool(WsOpt::IsZlAddAutonum));
    SetQuandian->setValue(w.Int(WsOpt::SetQuandian));
    SetPricedian->setValue(w.Int(WsOpt::SetPricedian));
    SetSumDian->setValue(w.Int(WsOpt::SetSumdian));
    SetTaxrate->setValue(w.Num(WsOpt::SetTaxrate));
    // Stored indexes are clamped to the item range: a stored 9 selects the last sales price rule,
    // a negative value the first.
    SetOutPricenum->setCurrentIndex(qBound(0, w.Int(WsOpt::SetOutPricenum), 5));
    SetInpricenum->setCurrentIndex(qBound(0, w.Int(WsOpt::SetInPricenum), 3));
    MrHstypenum->setCurrentIndex(w.Int(WsOpt::MrHstypenum) == 1 ? 1 : 0);
    // The code is kept apart from the shown name; gather writes the name only while a code is
    // present.
    m_bankCode = w.Text(WsOpt::MrBanknum);
    Mrbankname->setText(w.Text(WsOpt::MrBankname));
    m_ckCode = w.Text(WsOpt::Mrcknum);
    Mrckname->setText(w.Text(WsOpt::Mrckname));
    SetBillLine->setValue(w.Int(WsOpt::SetBillLine));
    IsAutoLxman->setChecked(w.Bool(WsOpt::IsAutoLxman));
    IsOutSysHint->setChecked(w.Bool(WsOpt::IsOutSysHint));
    IsShowTx->setChecked(w.Bool(WsOpt::IsShowTX));
    // The auxiliary-unit price switch is stored in the workstation column bit1.
    IsFZPriceAuto->setChecked(w.Bool(WsOpt::bit1));
}

// Ticking approve-on-save ticks and locks IsEntmenisOne; unticking it unlocks the box but leaves
// it ticked. For an operator the box is never enabled, whatever the switch.
void TSys_setupfrm::IsSaveAndShClick()
{
    // Approving on save needs the maker to be allowed to approve.
    if (IsSaveAndSh->isChecked())
        IsEntmenisOne->setChecked(true);
    IsEntmenisOne->setEnabled(!IsSaveAndSh->isChecked() && !m_operator);
}

// Turns typed text into a code, only for a box marked typed. ResolveDefaultPick takes the first
// row whose code or name equals the text. With no match, both the code and the shown name become
// empty, so text that names nothing is cleared rather than saved. A typed code works too: the box
// then shows that row's name.
void TSys_setupfrm::resolveTyped()
{
    if (m_bankTyped) {
        const CodeName c = ResolveDefaultPick(DefaultPick::Bank, Mrbankname->text());
        m_bankCode = c.code;
        Mrbankname->setText(c.name);
        m_bankTyped = false;
    }
    if (m_ckTyped) {
        const CodeName c = ResolveDefaultPick(DefaultPick::Warehouse, Mrckname->text());
        m_ckCode = c.code;
        Mrckname->setText(c.name);
        m_ckTyped = false;
    }
}

// Used for a code picked from the list. A blank code is ignored, and the name is looked up by code
// (empty when the row is gone). The typed flag is cleared so a later editingFinished does not
// resolve the shown name again, which with two rows of the same name could pick the other row's
// code.
void TSys_setupfrm::SetDefaultBank(const QString& code)
{
    if (code.trimmed().isEmpty())
        return;
    m_bankCode = code.trimmed();
    Mrbankname->setText(DefaultPickName(DefaultPick::Bank, m_bankCode));
    Mrbankname->setFocus();
    m_bankTyped = false;
}

void TSys_setupfrm::SetDefaultCk(const QString& code)
{
    if (code.trimmed().isEmpty())
        return;
    m_ckCode = code.trimmed();
    Mrckname->setText(DefaultPickName(DefaultPick::Warehouse, m_ckCode));
    Mrckname->setFocus();
    m_ckTyped = false;
}

// An empty result leaves the current default in place.
void TSys_setupfrm::selectBank()
{
    const QString code = SelectBank(objectName());
    if (!code.isEmpty())
        SetDefaultBank(code);
}

void TSys_setupfrm::selectCk()
{
    const QString code = SelectCk(objectName());
    if (!code.isEmpty())
        SetDefaultCk(code);
}

// Maps each control to its option column: checkboxes as 1 or 0, the two price rules as index plus
// caption, MrHstypenum as its index. The account-set half is always filled; SaveSysOptions decides
// from isOperator whether it reaches the database.
OptionEdits TSys_setupfrm::gather()
{
    auto flag = [](const QCheckBox* c) { return QVariant(c->isChecked() ? 1 : 0); };
    OptionEdits e;
    e.acct = {{Opt::Groupname, Groupname->text().trimmed()},
              {Opt::faren, faren->text().trimmed()},
              {Opt::Tel, Tel->text().trimmed()},
              {Opt::Groupadd, groupadd->text().trimmed()},
              {Opt::lxman, lxman->text().trimmed()},
              {Opt::bankname, bankname->text().trimmed()},
              {Opt::banknum, banknum->text().trimmed()},
              {Opt::swnum, swnum->text().trimmed()},
              {Opt::IsFStock, flag(IsFstock)},
              {Opt::IsFStockOver, flag(IsFstockOver)},
              {Opt::IsMustSelZh, flag(IsMustSelzh)},
              {Opt::IsMustSelEntmen, flag(IsMustSelEntmen)},
              {Opt::isczySeeOwnBill, flag(isczySeeOwnBill)},
              {Opt::IsCzyContSeeCkj, flag(IsczyContSeeCkj)},
              {Opt::IsCzyContSeeCb, flag(IsCzycontSeeCb)},
              {Opt::IsCzyNofind, flag(IsCzyNofind)},
              {Opt::IsEntmenisOne, flag(IsEntmenisOne)},
              {Opt::IsSaveAndSH, flag(IsSaveAndSh)},
              {Opt::IsCzyContSeeWLYe, flag(IsCzyContSeeWLYe)},
              {Opt::IsFbank, flag(IsFBank)}};
    // A default is written only as a code-and-name pair: with no resolved code, both columns are
    // written empty, whatever text the box still shows.
    const bool bank = !m_bankCode.isEmpty(), ck = !m_ckCode.isEmpty();
    e.ws = {{WsOpt::SetOutPricenum, SetOutPricenum->currentIndex()},
            {WsOpt::SetOutPrice, SetOutPricenum->currentText()},
            {WsOpt::SetInPricenum, SetInpricenum->currentIndex()},
            {WsOpt::SetInPrice, SetInpricenum->currentText()},
            {WsOpt::IsSaveflashAdd, flag(IsSaveFlashAdd)},
            {WsOpt::IsShowTX, flag(IsShowTx)},
            {WsOpt::bit1, flag(IsFZPriceAuto)},
            {WsOpt::MrBanknum, bank ? m_bankCode : QString()},
            {WsOpt::MrBankname, bank ? Mrbankname->text().trimmed() : QString()},
            {WsOpt::Mrcknum, ck ? m_ckCode : QString()},
            {WsOpt::Mrckname, ck ? Mrckname->text().trimmed() : QString()},
            {WsOpt::IsMustShowDian, flag(IsMustShowDian)},
            {WsOpt::SetQuandian, SetQuandian->value()},
            {WsOpt::SetPricedian, SetPricedian->value()},
            {WsOpt::SetTaxrate, SetTaxrate->value()},
            {WsOpt::SetSumdian, SetSumDian->value()},
            {WsOpt::SetBillLine, SetBillLine->value()},
            {WsOpt::IsAutoLxman, flag(IsAutoLxman)},
            {WsOpt::IsGoodsMrTax, flag(IsGoodsMrtax)},
            {WsOpt::IsOutXYEDHint, flag(IsOutXyedHint)},
            {WsOpt::IsOutSysHint, flag(IsOutSysHint)},
            {WsOpt::IsOutBackUpHint, flag(IsoutBackupHint)},
            {WsOpt::IsZlAddAutonum, flag(IsZlAddAutonum)},
            {WsOpt::IsOutPriceMinHint, flag(IsOutPriceMinHint)},
            {WsOpt::MrHstypenum, MrHstypenum->currentIndex()},
            {WsOpt::MrImes, MrImes->currentText()}};
    return e;
}

// CheckRight comes first, so nothing is resolved or written without the edit right. resolveTyped
// runs here again because saving through the Alt+A shortcut can leave focus in a default box, and
// then its editingFinished has not fired yet.
void TSys_setupfrm::BtentClick()
{
    CheckRight(ModKey, Right::IsEdit);
    resolveTyped();
    QString error;
    if (!SaveSysOptions(gather(), m_operator, QStringLiteral("帐套参数设置"), &error))
        Refuse(QStringLiteral("数据库连接错误,请重新登录！"));
    ShowInfo(QStringLiteral("保存成功！"));
    accept();
}

// Writes the defaults through RestoreSysOptionDefaults, where an operator writes only the
// workstation defaults. It then reloads only the restored controls, so unsaved edits of company
// data stay in their boxes. Unlike a save, the dialog stays open.
void TSys_setupfrm::btmrClick()
{
    // Restoring writes the rows as saving does, so it needs the same right.
    CheckRight(ModKey, Right::IsEdit);
    // Any answer other than 1 leaves both rows untouched.
    if (MsgBox(MsgButtons::OkCancel, MsgIcon::Warning, QStringLiteral("确定要恢复默认参数吗？"),
               QStringLiteral(" 提示信息")) != 1)
        return;
    QString error;
    if (!RestoreSysOptionDefaults(m_operator, &error))
        Refuse(QStringLiteral("数据库连接错误,请重新登录！"));
    loadControls(false);
    ShowInfo(QStringLiteral("恢复默认参数完成！"));
}

// Runs the dialog on the stack, with CallFrom set to the caller's name before ExecDialog.
void ShowSysSetup(const QString& callerName)
{
    TSys_setupfrm f;
    f.CallFrom = callerName;
    ExecDialog(f);
}
