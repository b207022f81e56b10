/*
 * Lists and edits opening balances for settlement accounts, suppliers and customers, chosen by an
 * OpeningKind value that indexes the text, table, title and query arrays below in the order Bank,
 * Gys, Kh. TQc_listfrm shows the rows (the two partner kinds also get a category tree and a find
 * box) and edits one through EditQcBal. After a save, the list copies the saved figures into its
 * own row instead of querying again. Editing is blocked once the account set is started.
 * RegisterSysSetGridDesigns registers the column layouts these lists, the reminder tabs and the
 * layout designer load.
 */
#include "SysSetForms.h"

#include "AcctState.h"
#include "DataSet.h"
#include "DbGrid.h"
#include "DialogExec.h"
#include "Dialogs.h"
#include "GridLayout.h"
#include "MasterTree.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// One window per kind, each kept until it is destroyed.
QPointer<TQc_listfrm> g_qcBank, g_qcGys, g_qcKh;

// Every string one kind needs; text fields go through u() as UTF-8, and keys and field names go
// through QLatin1String. The bank entry leaves tree and rootName empty because it has no category
// tree.
struct KindText
{
    const char* key;      // module key, layout key
    const char* modName;  // 期初结算账户余额
    const char* window;   // window title, help topic
    const char* heading;  // title of the list
    const char* object;   // object name of the window
    const char* none;     // no rows
    const char* goneStem; // 所选账户：“
    const char* unit;     // 位供应商
    const char* tree;     // Z_Sort kind
    const char* rootName; // 全部供应商
    const char* codeCol;  // code field
    const char* nameCol;  // name field
};

// Indexed by int(k), so the entries must keep the order of OpeningKind, and k must be one of the
// three kinds listed.
const KindText& textOf(OpeningKind k)
{
    static const KindText t[] = {
        {.key = "qcbank",
         .modName = "期初结算账户余额",
         .window = "期初账户余额",
         .heading = "期初结算账户余额",
         .object = "TQc_bankfrm",
         .none = "无结算账户资料",
         .goneStem = "所选账户：“",
         .unit = "个账户",
         .tree = "",
         .rootName = "",
         .codeCol = "Banknum",
         .nameCol = "Bankname"},
        {.key = "qcgys",
         .modName = "期初应付余额",
         .window = "期初应付",
         .heading = "期初应付数据",
         .object = "Tqc_gysyfkfrm",
         .none = "无供应商资料",
         .goneStem = "所选供应商：“",
         .unit = "位供应商",
         .tree = "GYS",
         .rootName = "全部供应商",
         .codeCol = "gysnum",
         .nameCol = "gysname"},
        {.key = "qckh",
         .modName = "期初应收余额",
         .window = "期初应收",
         .heading = "期初应收数据",
         .object = "TQc_khyskfrm",
         .none = "无客户资料",
         .goneStem = "所选客户：“",
         .unit = "位客户",
         .tree = "KH",
         .rootName = "全部客户",
         .codeCol = "khnum",
         .nameCol = "khname"},
    };
    return t[int(k)];
}

QString u(const char* s)
{
    return QString::fromUtf8(s);
}

// The table whose Autoid and code field onEdit reads, in the same order as textOf.
const char* tableOf(OpeningKind k)
{
    static const char* const tables[] = {"Z_Bank", "Z_Gys", "Z_Kh"};
    return tables[int(k)];
}

} // namespace

void RegisterSysSetGridDesigns();

// ---------------------------------------------------------------- the lists

TQc_listfrm::TQc_listfrm(OpeningKind kind, QWidget* parent)
    : TbaseMdizlfrm(QLatin1String(textOf(kind).key), u(textOf(kind).modName), parent), m_kind(kind)
{
    const KindText& t = textOf(kind);
    setObjectName(QLatin1String(t.object));
    setWindowTitle(u(t.window));
    titleLabel->setText(u(t.heading));
    // Rows are not added, deleted, categorised, stopped or searched from these lists, so those
    // buttons are hidden for every kind.
    for (QToolButton* b :
         {Baddlb, Badd, Bdel, btEditlb, btdellb, Btal, btin, isstop, Fisstop, Bfind})
        b->hide();
    if (kind == OpeningKind::Kh)
        Bout->hide();
    const bool tree = kind != OpeningKind::Bank;
    categoryTree->setVisible(tree);
    // Every other child of the title panel shows only when there is a tree, and zdnum never shows.
    for (QWidget* w : titlePanel->findChildren<QWidget*>())
        if (w != titleLabel)
            w->setVisible(tree && w != zdnum);
    keyHint->setText(QStringLiteral("F2:修改"));
    LoadGridCols(grid, QStringLiteral("qc"), ModKey, true, 0);
    grid->SetSumListActive(true);
    // Double-click edits only while Bedit is enabled, that is, before the account set is started.
    connect(grid, &QAbstractItemView::doubleClicked, this, [this] {
        if (Bedit->isEnabled())
            Bedit->click();
    });
    if (tree) {
        // Choosing a node clears the find text with its signal blocked, so the list is queried
        // once for the node, not a second time for the text change.
        connect(categoryTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* n) {
            if (!n)
                return;
            RunAction([this, n] {
                m_nodeText = n->text(0);
                const QSignalBlocker b(Qfind);
                Qfind->clear();
                ListRows();
            });
        });
        connect(Qfind, &QLineEdit::textChanged, this,
                [this] { RunAction([this] { ListRows(); }); });
    }
    // loadTree also runs the first query.
    loadTree();
}

ListLayoutRef TQc_listfrm::SavedLayout() const
{
    return {QStringLiteral("qc"), ModKey};
}

void TQc_listfrm::showEvent(QShowEvent* e)
{
    TbaseMdizlfrm::showEvent(e);
    // Opened at its own size; once maximised or resized by the operator it
    // keeps what it was given.
    if (m_kind != OpeningKind::Bank && !m_sized) {
        m_sized = true;
        QWidget* frame =
            parentWidget() && parentWidget()->inherits("QMdiSubWindow") ? parentWidget() : this;
        if (!frame->isMaximized())
            frame->resize(820, 520);
    }
}

void TQc_listfrm::loadTree()
{
    // The opening figures can change only until the account set is started.
    m_started = ReadAccountSetState(DmFrm->ADOConnMain).started;
    // Disabling Bedit also stops double-click edits; onEdit checks m_started as well.
    Bedit->setEnabled(!m_started);
    // The grid itself is always read-only; figures change only through the edit dialog.
    grid->SetGridReadOnly(true);
    if (m_kind == OpeningKind::Bank) {
        ListRows();
        return;
    }
    const KindText& t = textOf(m_kind);
    // Tree signals are blocked while the tree is refilled and selected, so currentItemChanged
    // lists nothing; ListRows runs once at the end instead.
    const QSignalBlocker b(categoryTree);
    QTreeWidgetItem* root = FillCategoryTree(categoryTree, QLatin1String(t.tree), u(t.rootName));
    // A null root means the categories could not be read.
    if (!root)
        Refuse(QStringLiteral("类别读取错误！"));
    root->setExpanded(true);
    categoryTree->setCurrentItem(root);
    m_nodeText = root->text(0);
    const QSignalBlocker bf(Qfind);
    Qfind->clear();
    ListRows();
}

void TQc_listfrm::ListRows()
{
    // The bank list has no tree and so no sort filter; for the others, the current node's sort
    // number and the find text both narrow the query.
    const QString sort =
        m_kind == OpeningKind::Bank ? QString() : NodeSortnum(categoryTree->currentItem());
    const SqlWithBinds q = OpeningListSql(m_kind, sort, Qfind->text());
    ADOQuery1->Open(q.sql, q.binds);
    updateStatus();
}

void TQc_listfrm::updateStatus()
{
    // The bank list counts accounts. The others put the count after the node's text, e.g. node
    // "全部供应商" with 12 rows reads "全部供应商：共12位供应商".
    const int n = ADOQuery1->RecordCount();
    if (m_kind == OpeningKind::Bank)
        statusText->setText(QStringLiteral("共有%1个账户").arg(n));
    else
        SetCountLine(m_nodeText, QStringLiteral("：共%1%2").arg(n).arg(u(textOf(m_kind).unit)));
}

void TQc_listfrm::onEdit()
{
    if (m_started)
        return;
    const KindText& t = textOf(m_kind);
    if (ADOQuery1->IsEmpty())
        Refuse(u(t.none));
    // With no current record, the first row is used.
    const int row = grid->CurrentRecord() < 0 ? 0 : grid->CurrentRecord();
    const QVariant id = ADOQuery1->Value(row, QStringLiteral("Autoid"));
    const QString name = ADOQuery1->Value(row, QLatin1String(t.nameCol)).toString().trimmed();
    // The code is read again by Autoid, so a row another user deleted or changed is refused with
    // the kind's gone text; the dialog then loads by that code, not by the Autoid.
    QSqlQuery q = OpenSql(QStringLiteral("SELECT %1 FROM %2 WHERE Autoid=?")
                              .arg(QLatin1String(t.codeCol), QLatin1String(tableOf(m_kind))),
                          {id});
    if (!q.next())
        Refuse(u(t.goneStem) + name +
               QStringLiteral("”已被其他用户删除或修改！\r\r"
                              "请点击：“刷新”按钮后重新选择！"));
    TQc_EditFrm* saved = nullptr;
    // On success EditQcBal hands over the dialog through saved, and this method deletes it after
    // copying its figures.
    if (!EditQcBal(m_kind, q.value(0).toString(), &saved))
        return;
    // The list row shows what was written; the list itself writes nothing.
    if (m_kind == OpeningKind::Bank) {
        ADOQuery1->SetValue(row, QStringLiteral("QcBankBal"), saved->First);
    } else if (m_kind == OpeningKind::Gys) {
        ADOQuery1->SetValue(row, QStringLiteral("Qcyf"), saved->First);
        ADOQuery1->SetValue(row, QStringLiteral("Qcyuf"), saved->Second);
        ADOQuery1->SetValue(row, QStringLiteral("QcGysBal"), saved->Net);
    } else {
        ADOQuery1->SetValue(row, QStringLiteral("Qcys"), saved->First);
        ADOQuery1->SetValue(row, QStringLiteral("Qcyus"), saved->Second);
        ADOQuery1->SetValue(row, QStringLiteral("Qckhbal"), saved->Net);
    }
    delete saved;
    // Reselects the edited row and refreshes the footer, so the summed columns include the new
    // figures.
    grid->SetCurrentRecord(row);
    grid->RecalcFooter();
}

void TQc_listfrm::onRefresh()
{
    // Refresh reads the started state and the tree again, as well as the rows.
    loadTree();
}

TQc_listfrm* OpenQcBank(const QString& callerName)
{
    TQc_listfrm* f = ShowMdiForm(g_qcBank, OpeningKind::Bank);
    f->CallFrom = callerName;
    return f;
}

TQc_listfrm* OpenQcGys(const QString& callerName)
{
    TQc_listfrm* f = ShowMdiForm(g_qcGys, OpeningKind::Gys);
    f->CallFrom = callerName;
    return f;
}

TQc_listfrm* OpenQcKh()
{
    // Unlike the other two openers, this one records no caller.
    return ShowMdiForm(g_qcKh, OpeningKind::Kh);
}

// ---------------------------------------------------------- the edit dialog

TQc_EditFrm::TQc_EditFrm(OpeningKind kind, const QString& codeValue, QWidget* parent)
    : TBaseModZlAddfrm(parent), m_kind(kind), m_code(codeValue.trimmed())
{
    // Indexed by int(kind), in the same order as textOf.
    static const char* const titles[] = {"期初账户余额编辑", "期初应付款编辑", "期初应收款编辑"};
    static const char* const objects[] = {"TQc_BankEditFrm", "TQc_GysYfkEditFrm",
                                          "TQc_KhYskEditFrm"};
    setObjectName(QLatin1String(objects[int(kind)]));
    setWindowTitle(u(titles[int(kind)]));
    cb1->hide();
    auto* f = new QFormLayout(fieldsPanel);
    auto box = [this](const char* object, bool readOnly) {
        auto* e = new QLineEdit(fieldsPanel);
        e->setObjectName(QLatin1String(object));
        e->setReadOnly(readOnly);
        return e;
    };
    code = box("code", true);
    name = box("name", true);
    first = box("first", false);
    second = box("second", false);
    net = box("net", true);
    // Digits and one decimal point, not first, at most four decimals; no
    // minus sign.
    const QRegularExpression amount(QStringLiteral("^(\\d+(\\.\\d{0,4})?)?$"));
    for (QLineEdit* e : {first, second})
        e->setValidator(new QRegularExpressionValidator(amount, e));
    const bool bank = kind == OpeningKind::Bank;
    const bool gys = kind == OpeningKind::Gys;
    f->addRow(bank  ? QStringLiteral("账户编码")
              : gys ? QStringLiteral("供应商编码")
                    : QStringLiteral("客户编码"),
              code);
    f->addRow(bank  ? QStringLiteral("账户名称")
              : gys ? QStringLiteral("供应商名称")
                    : QStringLiteral("客户名称"),
              name);
    f->addRow(bank  ? QStringLiteral("期初余额*")
              : gys ? QStringLiteral("期初应付*")
                    : QStringLiteral("期初应收*"),
              first);
    if (!bank) {
        f->addRow(gys ? QStringLiteral("期初预付*") : QStringLiteral("期初预收*"), second);
        f->addRow(gys ? QStringLiteral("应付余额") : QStringLiteral("应收余额"), net);
        // OpeningNet recomputes the net on every change in either box, shown with up to 15
        // significant digits.
        auto recompute = [this] {
            net->setText(QString::number(OpeningNet(first->text(), second->text()), 'g', 15));
        };
        connect(first, &QLineEdit::textChanged, this, recompute);
        connect(second, &QLineEdit::textChanged, this, recompute);
    } else {
        second->hide();
        net->hide();
    }

    // The bank query selects 0 as its fourth column, so every kind yields four columns and the
    // hidden second box reads 0.
    static const char* const reads[] = {
        "SELECT Banknum, Bankname, QcBankBal, 0 FROM Z_Bank WHERE Banknum=?",
        "SELECT gysnum, gysname, Qcyf, Qcyuf FROM Z_Gys WHERE gysnum=?",
        "SELECT khnum, khname, Qcys, Qcyus FROM Z_Kh WHERE khnum=?"};
    QSqlQuery q = OpenSql(QLatin1String(reads[int(kind)]), {m_code});
    // A code no longer found sets Gone and leaves the fields empty; EditQcBal checks this before
    // showing the dialog.
    if (!q.next()) {
        Gone = true;
        return;
    }
    code->setText(q.value(0).toString().trimmed());
    name->setText(q.value(1).toString().trimmed());
    // The 'g' format with 15 digits drops trailing zeros, so 12.50 shows as "12.5".
    first->setText(QString::number(q.value(2).toDouble(), 'g', 15));
    second->setText(QString::number(q.value(3).toDouble(), 'g', 15));
    first->setFocus();
}

void TQc_EditFrm::onSave()
{
    // For the partner kinds an empty box counts as 0; the bank kind always saves 0 as the second
    // figure.
    if (m_kind != OpeningKind::Bank) {
        for (QLineEdit* e : {first, second})
            if (e->text().trimmed().isEmpty())
                e->setText(QStringLiteral("0"));
    }
    const double a = first->text().trimmed().toDouble();
    const double b = m_kind == OpeningKind::Bank ? 0 : second->text().trimmed().toDouble();
    const OpeningOutcome o = SaveOpeningBalance(m_kind, m_code, a, b);
    // On failure the message is shown and the dialog closes rejected, so IsOk stays unset and
    // EditQcBal returns false.
    if (!o.saved) {
        ShowInfo(o.message);
        reject();
        return;
    }
    // Kept for the list row; Net is the figure SaveOpeningBalance returned, not one computed here.
    First = a;
    Second = b;
    Net = o.net;
    IsOk = 1;
    accept();
}

bool EditQcBal(OpeningKind kind, const QString& code, TQc_EditFrm** saved)
{
    auto* f = new TQc_EditFrm(kind, code);
    // A dialog whose record is gone is deleted before Refuse.
    if (f->Gone) {
        delete f;
        Refuse(OpeningGoneMessage(kind));
    }
    ExecDialog(*f);
    const bool ok = f->IsOk == 1;
    // When the edit is confirmed and saved is given, the caller owns the dialog and must delete
    // it; in every other case it is deleted here.
    if (ok && saved)
        *saved = f;
    else
        delete f;
    return ok;
}

// ---------------------------------------------------------------- grid designs

void RegisterSysSetGridDesigns()
{
    // Every opening list is registered under module "qc" with type 0, keyed by the same key its
    // KindText passes to the list.
    auto list = [](const char* key, const char* name, std::vector<GridColDesign> cols) {
        RegisterGridDesign({QStringLiteral("qc"), QStringLiteral("期初"), QLatin1String(key),
                            QString::fromUtf8(name), 0, QStringLiteral("列表"), true,
                            std::move(cols)});
    };
    list("qcbank", "期初结算账户余额",
         {{"Banknum", "账户编码", 90},
          {"Bankname", "账户名称", 180},
          {"Yhname", "开户银行", 150},
          {"Yhnum", "银行账号", 150},
          {"QcBankBal", "期初余额", 100, true, false, true, "s"},
          {"rem", "备注", 150}});
    list("qcgys", "期初应付余额",
         {{"gysnum", "供应商编码", 90},
          {"gysname", "供应商名称", 180},
          {"Gyssortname", "供应商类别", 90},
          {"lxman", "联系人", 70},
          {"tel", "电话", 90},
          {"Qcyf", "期初应付", 90, true, false, true, "s"},
          {"Qcyuf", "期初预付", 90, true, false, true, "s"},
          {"QcGysBal", "应付余额", 90, true, false, true, "s"}});
    list("qckh", "期初应收余额",
         {{"khnum", "客户编码", 90},
          {"khname", "客户名称", 180},
          {"khsortname", "客户类别", 90},
          {"lxman", "联系人", 70},
          {"tel", "电话", 90},
          {"Qcys", "期初应收", 90, true, false, true, "s"},
          {"Qcyus", "期初预收", 90, true, false, true, "s"},
          {"Qckhbal", "应收余额", 90, true, false, true, "s"}});

    // The reminders' tabs.
    auto remind = [](RemindTab tab, std::vector<GridColDesign> cols) {
        // Registered under "caoqitx" with RemindKey(tab), the pair ListTab loads for that tab.
        RegisterGridDesign({QStringLiteral("caoqitx"), QStringLiteral("超限期提醒"), RemindKey(tab),
                            RemindCaption(tab), 0, RemindCaption(tab), true, std::move(cols)});
    };
    // The goods columns lead both stock tabs.
    const std::vector<GridColDesign> goods{
        {"Goodsnum", "商品编码", 90},      {"Goodsname", "商品名称", 160}, {"spec", "规格", 80},
        {"Goodssortname", "商品类别", 90}, {"Units", "单位", 50},          {"Ckname", "仓库", 90}};
    // Takes its first list by value, so each call appends to its own copy and goods stays as it
    // is.
    auto plus = [](std::vector<GridColDesign> a, std::vector<GridColDesign> b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    remind(RemindTab::StockUp, plus(goods, {{"Quantity", "库存数量", 80, true, false, false, "q"},
                                            {"MaxQuan", "库存上限", 80, true, false, false, "q"},
                                            {"UpQuan", "超上限数量", 80, true, false, true, "q"}}));
    remind(RemindTab::StockDown,
           plus(goods, {{"Quantity", "库存数量", 80, true, false, false, "q"},
                        {"MinQuan", "库存下限", 80, true, false, false, "q"},
                        {"downQuan", "超下限数量", 80, true, false, true, "q"}}));
    // The two order tabs differ only in the partner and due-date columns.
    auto orders = [](const char* partner, const char* partnerCol, const char* due,
                     const char* dueCol) {
        return std::vector<GridColDesign>{
            {"Billdate", "单据日期", 80},
            {"billnum", "单据编号", 120},
            {QLatin1String(partnerCol), QString::fromUtf8(partner), 160},
            {QLatin1String(dueCol), QString::fromUtf8(due), 80},
            {"cqdate", "超期天数", 60},
            {"totquan", "订货数量", 80, true, false, true, "q"},
            {"overquan", "已执行数量", 80, true, false, true, "q"},
            {"NoQuan", "未执行数量", 80, true, false, true, "q"},
            {"Totsum", "订单金额", 90, true, false, true, "s"},
            {"ygname", "经办人", 70},
            {"Zy", "摘要", 120}};
    };
    remind(RemindTab::InOrders, orders("供应商", "gysname", "到货日期", "dhdate"));
    remind(RemindTab::OutOrders, orders("客户", "khname", "发货日期", "fhdate"));
    // The two bill tabs differ in the partner and due-date columns and in the paid and unpaid
    // amount columns.
    auto bills = [](const char* partner, const char* partnerCol, const char* due,
                    const char* dueCol, const char* yes, const char* yesCol, const char* no,
                    const char* noCol) {
        return std::vector<GridColDesign>{
            {"Billdate", "单据日期", 80},
            {"billnum", "单据编号", 120},
            {QLatin1String(partnerCol), QString::fromUtf8(partner), 160},
            {QLatin1String(dueCol), QString::fromUtf8(due), 80},
            {"cqdate", "超期天数", 60},
            {"Totsum", "单据金额", 90, true, false, true, "s"},
            {"yhsum", "优惠金额", 80, true, false, true, "s"},
            {QLatin1String(yesCol), QString::fromUtf8(yes), 90, true, false, true, "s"},
            {QLatin1String(noCol), QString::fromUtf8(no), 90, true, false, true, "s"},
            {"ygname", "经办人", 70},
            {"Zy", "摘要", 120}};
    };
    remind(RemindTab::OutBills, bills("客户", "khname", "收款日期", "getday", "已收金额", "YesGet",
                                      "未收金额", "NoGet"));
    remind(RemindTab::InBills, bills("供应商", "gysname", "付款日期", "payday", "已付金额",
                                     "YesPay", "未付金额", "NoPay"));

    // The designer's grids of layout rows.
    const std::vector<GridColDesign> layout{
        {"Autoid", "Autoid", 50},
        {"Modtype", "模块类型Modtype", 80, true, true},
        {"Modname", "主分类名Modname", 90, true, true},
        {"Billtype", "单据类型billtype", 90, true, true},
        {"Billname", "模块类型billname", 100, true, true},
        {"Tabtype", "表格类型tabtype", 60, true, true},
        {"Tabname", "类型名Tabname", 80, true, true},
        {"Colname", "字段名称Colname", 100, true, true},
        {"Colkey", "字段字Colkey", 90, true, true},
        {"Colwidth", "宽度 Colwidth", 60, true, true},
        {"Colnum", "排序号 Colnum", 60, true, true},
        {"IsSum", "是否合计 IsSum", 60, true, true},
        {"Isdian", "小数点控制 Isdian", 60, true, true},
        {"diantype", "点类型diantype", 60, true, true},
        {"IsSeecolor", "高亮显示IsSeeColor", 60, true, true},
        {"Seecolor", "高亮颜色Seecolor", 60, true, true},
        {"IsColsetup", "是否配置表格列IsColsetup", 60, true, true},
        {"IsVis", "是否可见ISvis", 60, true, true},
        {"IsMustVis", "是否必须显示IsMustVis", 60, true, true},
        {"IsColNovis", "表配置中不显示IsColNoVis", 60, true, true},
        {"RepColnum", "默认序号", 60, true, true},
        {"RepColname", "默认字段名", 90, true, true},
        {"RepColwidth", "默认宽度", 60, true, true}};
    // Both designer grids share these columns under one key and are told apart only by type 0 or
    // 2.
    RegisterGridDesign({QStringLiteral("Oth"), QStringLiteral("其他"), QStringLiteral("devpCol"),
                        QStringLiteral("多表配置"), 0, QStringLiteral("表格列配置"), false,
                        layout});
    RegisterGridDesign({QStringLiteral("Oth"), QStringLiteral("其他"), QStringLiteral("devpCol"),
                        QStringLiteral("多表配置"), 2, QStringLiteral("读取表格列"), false,
                        layout});
}
