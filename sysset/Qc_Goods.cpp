/*
 * Builds the opening-stock screens: a warehouse-filtered list of goods with their opening
 * quantities, a goods picker, and the dialogs that enter those quantities. The list takes codes
 * from the picker, either one code through its return value or several through PubState.SelCodes.
 * 修改 then goes by the row's Hstypenum: a single moving-average entry, or a list of batches or
 * layers whose items each open their own entry dialog. Each entry dialog passes its typed text to
 * a save function and, when the save succeeds, writes the stored figures back into the list row it
 * was opened for. Once the account set is started, as read afresh by started(), the list and the
 * entry dialogs disable their add, delete and save controls. QcFigures keeps the quantity, price
 * and amount boxes in step, and the units and serial-number dialogs feed it totals or a count.
 */
#include "QcGoodsForms.h"

#include "AcctState.h"
#include "CategoryForms.h"
#include "DataSet.h"
#include "DbGrid.h"
#include "DialogExec.h"
#include "Dialogs.h"
#include "Engine.h"
#include "FormEvents.h"
#include "GoodsForms.h"
#include "GoodsOps.h"
#include "GridLayout.h"
#include "MasterTree.h"
#include "PubState.h"
#include "SysPub.h"
#include "SysPubUi.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The one list window. A QPointer becomes null when its window is destroyed, so OpenQcGoods can
// tell whether a window still exists.
QPointer<TQc_goodsfrm> g_qcGoods;

// Reads the started flag from the database on every call, so each dialog sees the current state
// when it opens rather than a cached value.
bool started()
{
    return ReadAccountSetState(MainDb()).started;
}

// Entry box for figures. The validator rejects keystrokes that do not fit QcNumberPattern, so the
// save functions only receive text of that shape.
QLineEdit* numberBox(QWidget* parent, const char* object)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(object));
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QcNumberPattern), e));
    return e;
}

// Display-only box: NoFocus keeps Tab moving between the editable fields.
QLineEdit* readOnlyBox(QWidget* parent, const char* object)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(object));
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

// Formats with eight decimals, then strips trailing zeros and a bare trailing dot. For example,
// 2.5 becomes "2.50000000" and then "2.5", 10 becomes "10", and 0 becomes "0". The fixed decimal
// point stops zeros in the integer part from being stripped.
QString numText(double v)
{
    return QString::number(v, 'f', 8).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

// autoDefault is turned off so that Enter in a field does not press whichever of these buttons
// last had focus.
QPushButton* button(QWidget* parent, const char* object, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(object));
    b->setAutoDefault(false);
    return b;
}

// F1 opens the dialog's help page, named by its caption as the list's is.
void helpKey(QWidget* w)
{
    // The page name is read when the key is pressed, so a later change of title changes which page
    // opens.
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), w);
    QObject::connect(f1, &QShortcut::activated, w, [w] {
        RunAction([w] {
            OpenHelpTopic(QStringLiteral("htm/") + w->windowTitle() + QStringLiteral(".htm"));
        });
    });
}

// Shows a refused write and puts the focus where it belongs.
void refused(const QcOutcome& o, const std::map<QString, QWidget*>& fields)
{
    // o.focus names the field to blame. An unknown or empty name only shows the message.
    ShowInfo(o.message);
    if (const auto it = fields.find(o.focus); it != fields.end() && it->second)
        it->second->setFocus();
}

} // namespace

// Defined at the end of this file.
void RegisterQcGoodsGridDesigns();

// ------------------------------------------------------------ entry figures

void QcFigures::Wire(QObject* owner, QLineEdit* q, QLineEdit* p, QLineEdit* a)
{
    // Keeps the three boxes so the Recalc methods can read and write them after wiring.
    quantity = q;
    price = p;
    amount = a;
    // textEdited fires only for user typing, not for setText, so the boxes these handlers fill do
    // not re-enter them.
    QObject::connect(q, &QLineEdit::textEdited, owner, [this] { RecalcAmount(); });
    QObject::connect(p, &QLineEdit::textEdited, owner, [this] { RecalcAmount(); });
    // Typing in the amount only sets a flag. The price is worked out once, when editing finishes,
    // instead of on every keystroke.
    QObject::connect(a, &QLineEdit::textEdited, owner, [this] { m_amountTyped = true; });
    QObject::connect(a, &QLineEdit::editingFinished, owner, [this] { RecalcPrice(); });
}

void QcFigures::RecalcAmount()
{
    // Text that does not parse counts as 0. With quantity "3" and price "2.5", the amount shows
    // whatever QcAmount returns for 3 and 2.5.
    amount->setText(numText(
        QcAmount(QcNumber(quantity->text()).value_or(0), QcNumber(price->text()).value_or(0))));
}

void QcFigures::RecalcPrice()
{
    // Runs only after the user has typed an amount. Leaving the amount box untouched, or calling
    // this a second time, keeps the current price.
    if (!m_amountTyped)
        return;
    m_amountTyped = false;
    price->setText(numText(
        QcPriceOf(QcNumber(amount->text()).value_or(0), QcNumber(quantity->text()).value_or(0))));
}

void QcFigures::EnterUnits(const QString& goods, const QString& goodsName)
{
    QcUnitTotals t;
    // Cancelling the units dialog leaves all three boxes as they were.
    if (!EnterQcFzUnits(goods, goodsName, &t))
        return;
    // The dialog's totals replace the typed figures directly. Amount is set here rather than
    // recalculated, so it matches the dialog's sum.
    quantity->setText(numText(t.quantity));
    price->setText(numText(t.price));
    amount->setText(numText(t.amount));
    quantity->setFocus();
}

// ------------------------------------------------------------------ the list

TQc_goodsfrm::TQc_goodsfrm(QWidget* parent)
    : TbaseMdizlfrm(QStringLiteral("qcgoods"), QStringLiteral("期初库存数据"), parent)
{
    // The buttons hidden below are the list's options that are not used on this screen.
    setObjectName(QStringLiteral("TQc_goodsfrm"));
    setWindowTitle(QStringLiteral("期初库存"));
    titleLabel->setText(QStringLiteral("期初库存"));
    for (QToolButton* b : {Baddlb, btEditlb, btdellb, btin, isstop, Fisstop, Bfind})
        b->hide();
    Badd->setText(QStringLiteral("添加"));
    keyHint->setText(QStringLiteral("F1:添加,F2:修改"));
    // The "qc" design is the first one registered in RegisterQcGoodsGridDesigns.
    LoadGridCols(grid, QStringLiteral("qc"), ModKey, true, 0);
    grid->SetSumListActive(true);
    grid->SetGridReadOnly(true);
    resize(860, 520);
    // A double click acts only when 修改 is enabled, which updateStatus limits to a non-empty list.
    connect(grid, &QAbstractItemView::doubleClicked, this, [this] {
        if (Bedit->isEnabled())
            Bedit->click();
    });
    // A null item occurs while the tree is cleared. It is ignored so that no listing runs without
    // a selected warehouse.
    connect(categoryTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* n) {
        if (!n)
            return;
        RunAction([this, n] {
            m_nodeText = n->text(0);
            // The root node carries no data, so choosing it leaves m_cknum empty, which lists
            // every warehouse. The name is kept only for a real warehouse.
            m_cknum = n->data(0, Qt::UserRole).toString();
            m_ckname = m_cknum.isEmpty() ? QString() : n->text(0);
            // The search box is emptied without signals so that switching warehouses lists the
            // whole warehouse once.
            const QSignalBlocker b(Qfind);
            Qfind->clear();
            ListRows();
        });
    });
    // The search runs on Enter only, not on every keystroke.
    connect(Qfind, &QLineEdit::returnPressed, this, [this] { RunAction([this] { ListRows(); }); });
    // Any change to the rows, including the appends and deletes below, refreshes the count and the
    // 修改 button.
    connect(ADOQuery1, &DataSet::ValuesChanged, this, [this] { updateStatus(); });
    loadTree();
}

void TQc_goodsfrm::loadTree()
{
    // The started flag is cached here for onAdd and onDelete; 刷新 reads it again.
    m_started = started();
    // Blocking the tree stops clear() and setCurrentItem() from firing the selection handler,
    // which would list rows a second time.
    const QSignalBlocker b(categoryTree);
    categoryTree->clear();
    auto* root = new QTreeWidgetItem(categoryTree, {QStringLiteral("全部仓库")});
    QSqlQuery q =
        RunQuery(MainDb(), QStringLiteral("SELECT cknum, ckname FROM Z_Ck ORDER BY cknum"));
    while (q.next()) {
        // Each warehouse node shows its name and stores its code under UserRole, which the
        // selection handler reads.
        auto* n = new QTreeWidgetItem(root, {q.value(1).toString().trimmed()});
        n->setData(0, Qt::UserRole, q.value(0).toString().trimmed());
    }
    root->setExpanded(true);
    // A rebuild always returns to the root, so the state below is reset to "all warehouses" to
    // match.
    categoryTree->setCurrentItem(root);
    m_nodeText = root->text(0);
    m_cknum.clear();
    m_ckname.clear();
    // Once the set is started the list only shows; 修改 opens the entries
    // read-only.
    Badd->setEnabled(!m_started);
    Bdel->setEnabled(!m_started);
    const QSignalBlocker bf(Qfind);
    Qfind->clear();
    ListRows();
}

void TQc_goodsfrm::ListRows()
{
    ShowWait(QStringLiteral("正在查询，请稍候......"));
    // Lists the chosen warehouse, or all of them when m_cknum is empty, filtered by the search
    // text.
    ADOQuery1->OpenPaged(MainDb(), QcGoodsListSql(m_cknum, Qfind->text()));
    updateStatus();
}

void TQc_goodsfrm::updateStatus()
{
    const int n = ADOQuery1->RecordCount();
    // Where the room ends the note gives way first, then the warehouse's
    // name; the count stays whole.
    statusText->SetParts(
        {{QStringLiteral("*期初库存数据添加完成后需要编辑才能保存，数量为0的数据不保存"), 1},
         {QStringLiteral("    "), 0},
         {m_nodeText, 2},
         {QStringLiteral("：共有期初数据%1条").arg(n), 0}});
    // 修改 needs a row. 添加 and 删除 are set only by the started flag in loadTree.
    Bedit->setEnabled(n > 0);
}

int TQc_goodsfrm::rowOf(const QString& goods) const
{
    // Everything is fetched first, so that RecordCount and the search cover the whole result
    // rather than only what OpenPaged has loaded so far.
    ADOQuery1->FetchAll();
    // A row matches on both goods code and warehouse. onAdd only calls this with a warehouse
    // chosen, so m_cknum is never empty here.
    for (int r = 0; r < ADOQuery1->RecordCount(); ++r)
        if (ADOQuery1->Value(r, QStringLiteral("Goodsnum")).toString().trimmed() == goods &&
            ADOQuery1->Value(r, QStringLiteral("Cknum")).toString().trimmed() == m_cknum)
            return r;
    return -1;
}

void TQc_goodsfrm::appendGoods(const QString& code, bool openEntry)
{
    // The same goods may appear only once per warehouse. A duplicate is reported by name, and the
    // list is left unchanged.
    if (rowOf(code) >= 0) {
        const QString name =
            ScalarOn(MainDb(), QStringLiteral("SELECT Goodsname FROM Z_Goods WHERE Goodsnum=?"),
                     {code})
                .toString()
                .trimmed();
        ShowInfo(QStringLiteral("商品 “") + name + QStringLiteral("” 在 “") + m_nodeText +
                 QStringLiteral("” 的期初库存数据已存在！"));
        grid->setFocus();
        return;
    }
    // An empty map means no new row could be built, and nothing is added.
    const QVariantMap v = QcGoodsNewRow(MainDb(), code, m_cknum, m_ckname);
    if (v.isEmpty())
        return;
    QVariantList values;
    // Values are laid out in the dataset's field order, matching names without regard to case. A
    // field the map lacks gets a null value, and if two keys match, the later one wins.
    for (const QString& f : ADOQuery1->Fields()) {
        QVariant x;
        for (auto it = v.cbegin(); it != v.cend(); ++it)
            if (it.key().compare(f, Qt::CaseInsensitive) == 0)
                x = it.value();
        values << x;
    }
    // The row exists only in the list at this point; the status note warns that an added row must
    // be edited before it is saved.
    const int row = ADOQuery1->AppendRow(values);
    grid->SetCurrentRecord(row);
    // Only a single pick opens the entry at once. Several picked codes are appended without
    // opening an entry for each.
    if (openEntry)
        Bedit->click();
}

void TQc_goodsfrm::onAdd()
{
    // Guards the menu key as well as the disabled button.
    if (m_started)
        return;
    // A new row needs a real warehouse, because the root node means all of them.
    if (m_cknum.isEmpty()) {
        ShowInfo(QStringLiteral("请在左侧选择一个仓库后再添加期初数据！"));
        categoryTree->setFocus();
        return;
    }
    // A non-empty code means the picker returned one selection. An empty code means either a
    // cancel or a multiple selection left in PubState.
    const QString code = SelectQcGoods(QStringLiteral("TQc_goodsfrm"), m_cknum);
    if (!code.isEmpty()) {
        appendGoods(code, true);
        return;
    }
    // The codes are copied and the shared list cleared first, so a later pick cannot append them
    // again. A cancelled pick leaves the list empty and appends nothing.
    const QStringList many = PubState.SelCodes;
    PubState.SelCodes.clear();
    PubState.SelCodeCount = 0;
    for (const QString& c : many)
        appendGoods(c, false);
}

void TQc_goodsfrm::onEdit()
{
    if (ADOQuery1->IsEmpty())
        return;
    // With no current record, the first row is used.
    const int row = grid->CurrentRecord() < 0 ? 0 : grid->CurrentRecord();
    // A non-zero Hstypenum goes to the batch or layer list, and zero goes to the single
    // moving-average entry.
    if (ADOQuery1->Value(row, QStringLiteral("Hstypenum")).toInt() != 0)
        EditQcGoodsBatches(ADOQuery1, row);
    else
        EditQcGoodsAvg(ADOQuery1, row);
    // Both dialogs may have written new figures into the row, so the footer sums are recalculated.
    grid->RecalcFooter();
}

void TQc_goodsfrm::onDelete()
{
    // Started sets and empty lists delete nothing, even from a shortcut.
    if (m_started || ADOQuery1->IsEmpty())
        return;
    const int row = grid->CurrentRecord() < 0 ? 0 : grid->CurrentRecord();
    const QString name = ADOQuery1->Value(row, QStringLiteral("Goodsname")).toString().trimmed();
    // A MsgBox result of 1 is the OK answer. Any other result cancels.
    if (MsgBox(MsgButtons::OkCancel, MsgIcon::Question,
               QStringLiteral("确认删除商品: \" ") + name + QStringLiteral(" \" 的期初数据吗？"),
               QStringLiteral("删除确认")) != 1)
        return;
    // The delete is keyed by goods and warehouse together, because a goods item can have a row in
    // each warehouse.
    const QcOutcome o =
        DeleteQcGoods(MainDb(), ADOQuery1->Value(row, QStringLiteral("Goodsnum")).toString(),
                      ADOQuery1->Value(row, QStringLiteral("Cknum")).toString());
    if (!o.done) {
        ShowInfo(o.message);
        return;
    }
    // The row leaves the list only after the database delete succeeds. A refusal keeps it shown.
    ADOQuery1->RemoveRow(row);
    grid->RecalcFooter();
}

void TQc_goodsfrm::onRefresh()
{
    loadTree();
}

TQc_goodsfrm* OpenQcGoods(const QString& callerName)
{
    // Reuses or creates the window through the shared pointer, then records who opened it.
    TQc_goodsfrm* f = ShowMdiForm(g_qcGoods);
    f->CallFrom = callerName;
    return f;
}

// ------------------------------------------------------------------ picker

TQc_Selgoodsfrm::TQc_Selgoodsfrm(const QString& cknum, QWidget* parent)
    : TBaseModSelfrm(parent), m_cknum(cknum.trimmed())
{
    setObjectName(QStringLiteral("TQc_Selgoodsfrm"));
    setWindowTitle(QStringLiteral("商品选择"));
    helpKey(this);
    // ModKey selects the "sel" grid design loaded below.
    ModKey = QStringLiteral("Qc_Selgoods");
    ModName = QStringLiteral("期初资料选择");
    resize(715, 460);
    // The find types' order matters: Findtype's index goes to QcPickSql unchanged.
    Findtype->addItems(QcPickFindTypes());
    Btadd->setText(QStringLiteral("新增商品"));
    BtMore->setVisible(true);
    CbAllSel = new QCheckBox(QStringLiteral("全选"), findGroup);
    CbAllSel->setObjectName(QStringLiteral("CbAllSel"));
    if (auto* l = qobject_cast<QBoxLayout*>(findGroup->layout()))
        l->addWidget(CbAllSel);
    LoadGridCols(grid, QStringLiteral("sel"), ModKey, false, 0);
    // The Sel column becomes an editable checkbox, which is what onMultiSelect reads. Without a
    // Sel field, the grid stays read-only.
    if (const int c = grid->ColumnByField(QStringLiteral("Sel")); c >= 0) {
        GridColumn tick = grid->Column(c);
        tick.Checkboxes = true;
        tick.ReadOnly = false;
        grid->SetColumn(c, tick);
    }
    grid->setToolTip(QStringLiteral("双击鼠标左键选择"));
    if (!FillCategoryTree(categoryTree, QStringLiteral("GS"), QStringLiteral("全部商品")))
        ShowInfo(QStringLiteral("类别读取错误！"));
    // Switching category lists it with no find text. The box is cleared with signals blocked, so
    // its textChanged handler does not list a second time.
    connect(categoryTree, &QTreeWidget::currentItemChanged, this, [this] {
        {
            const QSignalBlocker b(Findtj);
            Findtj->clear();
        }
        RunAction([this] { ListRows(); });
    });
    // Each change to the find text lists again, with the text applied.
    connect(Findtj, &QLineEdit::textChanged, this,
            [this] { RunAction([this] { ListRows(true); }); });
    // With text present, clearing it fires textChanged, which lists. Either branch therefore lists
    // exactly once under the new find type.
    connect(Findtype, &QComboBox::currentIndexChanged, this, [this] {
        if (Findtj->text().isEmpty())
            RunAction([this] { ListRows(); });
        else
            Findtj->clear();
    });
    connect(CbAllSel, &QCheckBox::clicked, this, [this](bool on) {
        // Every page is fetched so that 全选 ticks rows beyond those loaded so far.
        ADOQuery1->FetchAll();
        for (int r = 0; r < ADOQuery1->RecordCount(); ++r)
            ADOQuery1->SetValue(r, QStringLiteral("Sel"), on ? 1 : 0);
    });
    ListRows();
    Findtj->setFocus();
}

void TQc_Selgoodsfrm::ListRows(bool fromFindText)
{
    // A fresh listing starts with 全选 unticked.
    CbAllSel->setChecked(false);
    ShowWait(QStringLiteral("正在查询，请稍候......"));
    // When the call does not come from the find box, the text is passed empty, so a category or
    // type change ignores what is typed.
    ADOQuery1->OpenPaged(MainDb(), QcPickSql(m_cknum, NodeSortnum(categoryTree->currentItem()),
                                             Findtype->currentIndex(),
                                             fromFindText ? Findtj->text() : QString()));
}

void TQc_Selgoodsfrm::onSelect()
{
    // A single pick clears any earlier multiple selection, so onAdd cannot use both.
    PubState.SelCodes.clear();
    PubState.SelCodeCount = 0;
    // With no rows, Code and IsOk stay unset, and SelectQcGoods returns an empty string.
    if (!ADOQuery1->IsEmpty()) {
        const int r = grid->CurrentRecord() < 0 ? 0 : grid->CurrentRecord();
        Code = ADOQuery1->Value(r, QStringLiteral("Goodsnum")).toString().trimmed();
        IsOk = 1;
    }
    accept();
}

void TQc_Selgoodsfrm::onMultiSelect()
{
    // Commits a checkbox still being edited, so its tick is counted.
    grid->PostEdit();
    PubState.SelCodes.clear();
    // Only rows whose values were changed are read, and of those only ticked ones. A row ticked
    // and then unticked is skipped by the Sel test.
    for (int r : ADOQuery1->ChangedRows())
        if (ADOQuery1->Value(r, QStringLiteral("Sel")).toInt() != 0)
            PubState.SelCodes
                << ADOQuery1->Value(r, QStringLiteral("Goodsnum")).toString().trimmed();
    PubState.SelCodeCount = int(PubState.SelCodes.size());
    // Code is cleared so SelectQcGoods returns an empty string, and onAdd then reads
    // PubState.SelCodes instead.
    Code.clear();
    accept();
}

void TQc_Selgoodsfrm::onAdd()
{
    CheckRight(QStringLiteral("goods"), Right::Isadd);
    // Automatic goods numbering is used only when the system options set is open and has the
    // option on.
    const bool autoNo = DmFrm->ADOSysCF.IsOpen() && DmFrm->ADOSysCF.Bool(WsOpt::IsZlAddAutonum);
    const QString code =
        EditGoods(ADOQuery1, grid->CurrentRecord(), EditKind::Add, QStringLiteral("Qc_Selgoods"),
                  autoNo, NodeSortnum(categoryTree->currentItem()));
    // An empty code means the new-goods entry was cancelled.
    if (code.isEmpty())
        return;
    {
        const QSignalBlocker b(Findtj);
        Findtj->clear();
    }
    // The list is read again without find text, so the new goods can appear. It is then located by
    // code and made current.
    ListRows();
    ADOQuery1->FetchAll();
    for (int r = 0; r < ADOQuery1->RecordCount(); ++r)
        if (ADOQuery1->Value(r, QStringLiteral("Goodsnum")).toString().trimmed() == code)
            grid->SetCurrentRecord(r);
}

void TQc_Selgoodsfrm::onAddCategory()
{
    // The category is read again and its limit of 200 children checked
    // before the dialog opens.
    CheckRight(QStringLiteral("goods"), Right::Isadd);
    AddCategoryFromList(categoryTree, QStringLiteral("GS"), QStringLiteral("Qc_Selgoods"));
}

QString SelectQcGoods(const QString& callerName, const QString& cknum)
{
    // Clearing first means that cancelling the picker leaves no stale codes for onAdd to append.
    PubState.SelCodes.clear();
    PubState.SelCodeCount = 0;
    TQc_Selgoodsfrm f(cknum);
    f.CallFrom = callerName;
    ExecDialog(f);
    // Gives a code only after a single pick; see onMultiSelect for the other case.
    return f.IsOk ? f.Code : QString();
}

// ------------------------------------------------- the moving-average entry

TQc_GoodsPJAddfrm::TQc_GoodsPJAddfrm(DataSet* list, int row, QWidget* parent)
    : TBaseModZlAddfrm(parent), m_list(list), m_row(row)
{
    setObjectName(QStringLiteral("TQc_GoodsPJAddfrm"));
    setWindowTitle(QStringLiteral("期初商品库存录入"));
    helpKey(this);
    cb1->hide();
    // Goods code, warehouse code and warehouse name come from the list row this dialog edits.
    m_goods = list->Value(row, QStringLiteral("Goodsnum")).toString().trimmed();
    m_cknum = list->Value(row, QStringLiteral("Cknum")).toString().trimmed();
    m_ckname = list->Value(row, QStringLiteral("Ckname")).toString().trimmed();
    auto* f = new QFormLayout(fieldsPanel);
    goodsname = readOnlyBox(fieldsPanel, "goodsname");
    hstype = readOnlyBox(fieldsPanel, "hstype");
    IsLocknumRun = new QCheckBox(QStringLiteral("序列号管理"), fieldsPanel);
    IsLocknumRun->setObjectName(QStringLiteral("IsLocknumRun"));
    IsLocknumRun->setEnabled(false);
    quantity = numberBox(fieldsPanel, "quantity");
    price = numberBox(fieldsPanel, "price");
    amount = numberBox(fieldsPanel, "amount");
    units = new ElidedLabel(fieldsPanel); // the goods' unit
    btFzUnits = button(fieldsPanel, "btFzUnits", QStringLiteral("辅助单位录入"));
    btLocknum = button(fieldsPanel, "btLocknum", QStringLiteral("..."));
    btLocknum->setToolTip(QStringLiteral("序列号录入"));
    auto* qrow = new QHBoxLayout;
    qrow->addWidget(quantity, 1);
    qrow->addWidget(units);
    qrow->addWidget(btLocknum);
    qrow->addWidget(btFzUnits);
    f->addRow(QStringLiteral("仓库："), readOnlyBox(fieldsPanel, "ckname"));
    // The warehouse box is not kept in a member, so it is found again by its object name.
    findChild<QLineEdit*>(QStringLiteral("ckname"))->setText(m_ckname);
    f->addRow(QStringLiteral("商品名称："), goodsname);
    f->addRow(QStringLiteral("计价方式："), hstype);
    f->addRow(QString(), IsLocknumRun);
    f->addRow(QStringLiteral("期初数量："), qrow);
    f->addRow(QStringLiteral("成本价："), price);
    f->addRow(QStringLiteral("金额："), amount);
    resize(420, 260);

    QSqlQuery g =
        RunQuery(MainDb(),
                 QStringLiteral(
                     "SELECT Goodsname, Hstype, IsLocknumRun, Units FROM Z_Goods WHERE Goodsnum=?"),
                 {m_goods});
    if (g.next()) {
        goodsname->setText(g.value(0).toString().trimmed());
        hstype->setText(g.value(1).toString().trimmed());
        // Serial-number management is on only when IsLocknumRun is exactly 1.
        m_serial = g.value(2).toInt() == 1;
        units->SetName({}, g.value(3).toString().trimmed());
    }
    IsLocknumRun->setChecked(m_serial);
    // The units button needs at least two units for the goods. It is hidden for serial goods,
    // whose quantity comes from the serial dialog instead.
    btFzUnits->setEnabled(Engine::HasGoodsUnits(MainDb(), m_goods) >= 2);
    btFzUnits->setVisible(!m_serial);
    btLocknum->setVisible(m_serial);
    // The row's stored figures fill the boxes before wiring. setText does not emit textEdited, so
    // loading them recalculates nothing.
    quantity->setText(numText(list->Value(row, QStringLiteral("Firquantity")).toDouble()));
    price->setText(numText(list->Value(row, QStringLiteral("Firprice")).toDouble()));
    amount->setText(numText(list->Value(row, QStringLiteral("Firsum")).toDouble()));
    m_fig.Wire(this, quantity, price, amount);
    OnClick(btFzUnits, this, [this] { m_fig.EnterUnits(m_goods, goodsname->text()); });
    OnClick(btLocknum, this, [this] { EditSerials(); });
    // The filter below replaces typing in the quantity with the serial dialog.
    quantity->installEventFilter(this);
    // In a started set, saving and units entry are disabled. Serials can still be viewed, because
    // their dialog opens read-only.
    if (started()) {
        Btadd->setEnabled(false);
        btFzUnits->setEnabled(false);
    }
    quantity->setFocus();
}

bool TQc_GoodsPJAddfrm::eventFilter(QObject* o, QEvent* e)
{
    // The quantity of a serial goods is the number of its serial numbers:
    // any key opens their dialog instead.
    if (o == quantity && m_serial && e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        // Navigation, Enter and Escape pass through so the dialog still works by keyboard. Every
        // other key is swallowed.
        if (k->key() != Qt::Key_Tab && k->key() != Qt::Key_Backtab && k->key() != Qt::Key_Return &&
            k->key() != Qt::Key_Enter && k->key() != Qt::Key_Escape) {
            RunAction([this] { EditSerials(); });
            return true;
        }
    }
    return TBaseModZlAddfrm::eventFilter(o, e);
}

void TQc_GoodsPJAddfrm::EditSerials()
{
    // The first opening reads the stored serials. After that, the last confirmed list is shown,
    // even before it is saved.
    const QList<QcSerial> shown = Serials ? *Serials : ReadQcSerials(MainDb(), m_goods, m_cknum);
    const std::optional<QList<QcSerial>> s = EditQcLocknums(m_goods, m_cknum, shown);
    // A cancelled dialog leaves the quantity and the kept serials unchanged.
    if (!s)
        return;
    Serials = s;
    // A confirmed empty list is kept, but the quantity is left as it was. Otherwise the quantity
    // becomes the count: five serials give "5", and the amount is recalculated from the current
    // price.
    if (!s->isEmpty()) {
        quantity->setText(QString::number(s->size()));
        m_fig.RecalcAmount();
    }
}

void TQc_GoodsPJAddfrm::onSave()
{
    // Applies a typed amount whose editing had not finished, so the price sent matches it.
    m_fig.RecalcPrice();
    QcAvgInput in{m_goods, m_cknum, quantity->text(), price->text(), amount->text(), {}};
    // Serials are sent only for serial goods. If the serial dialog was never opened, none are
    // sent.
    if (m_serial)
        in.serials = Serials;
    const QcOutcome o = SaveQcGoodsAvg(MainDb(), in);
    if (!o.done) {
        // The outcome's focus names map onto these three boxes.
        refused(o, {{QStringLiteral("quantity"), quantity},
                    {QStringLiteral("price"), price},
                    {QStringLiteral("amount"), amount}});
        return;
    }
    // The list row gets the figures as the save returned them, not the typed text, so rounding
    // done there shows in the list.
    m_list->SetValue(m_row, QStringLiteral("Firquantity"), o.quantity);
    m_list->SetValue(m_row, QStringLiteral("Firprice"), o.price);
    m_list->SetValue(m_row, QStringLiteral("Firsum"), o.amount);
    m_list->SetValue(m_row, QStringLiteral("FirFzquan"), o.fzQuan);
    IsOk = 1;
    accept();
}

void EditQcGoodsAvg(DataSet* list, int row)
{
    TQc_GoodsPJAddfrm f(list, row);
    ExecDialog(f);
}

// ------------------------------------------------------------ serial numbers

TQc_LockNumfrm::TQc_LockNumfrm(const QString& goods, const QString& cknum,
                               const QList<QcSerial>& shown, QWidget* parent)
    : TBaseModZlAddfrm(parent)
{
    setObjectName(QStringLiteral("TQc_LockNumfrm"));
    setWindowTitle(QStringLiteral("序列号管理"));
    helpKey(this);
    cb1->hide();
    Btadd->setText(QStringLiteral("确定"));
    auto* v = new QVBoxLayout(fieldsPanel);
    auto* head = new QFormLayout;
    v->addLayout(head);
    // Goods details and warehouse name are read here, so the dialog needs only the codes.
    QSqlQuery g =
        RunQuery(MainDb(),
                 QStringLiteral("SELECT Goodsnum, Goodsname, Hstype FROM Z_Goods WHERE Goodsnum=?"),
                 {goods.trimmed()});
    const bool found = g.next();
    const QString ck = ScalarOn(MainDb(), QStringLiteral("SELECT ckname FROM Z_Ck WHERE cknum=?"),
                                {cknum.trimmed()})
                           .toString()
                           .trimmed();
    const char* const objects[] = {"goodsnum", "goodsname", "hstype", "ckname"};
    const QString labels[] = {QStringLiteral("商品编码："), QStringLiteral("商品名称："),
                              QStringLiteral("计价方式："), QStringLiteral("仓库：")};
    for (int i = 0; i < 4; ++i) {
        QLineEdit* e = readOnlyBox(fieldsPanel, objects[i]);
        // The first three boxes take the goods query's columns in order and are left empty if the
        // goods is missing. The fourth takes the warehouse name.
        e->setText(i < 3 ? (found ? g.value(i).toString().trimmed() : QString()) : ck);
        head->addRow(labels[i], e);
    }
    rows = new DataSet(this);
    // An in-memory dataset: edits stay in the dialog until onSave hands the list back.
    rows->OpenMemory({QStringLiteral("Locknum"), QStringLiteral("LockRem")});
    for (const QcSerial& s : shown)
        rows->AppendRow({s.locknum, s.rem});
    grid = new DbGrid(fieldsPanel);
    grid->setObjectName(QStringLiteral("DBGridEh1"));
    // The row-number column has no field and is read-only. The other columns can be edited.
    auto col = [this](const char* field, const char* title, int width, bool number) {
        GridColumn c;
        c.FieldName = QLatin1String(field);
        c.Title = QString::fromUtf8(title);
        c.Width = width;
        c.RowNumber = number;
        c.ReadOnly = number;
        grid->AddColumn(c);
    };
    col("", "序号", 40, true);
    col("Locknum", "序列号", 180, false);
    col("LockRem", "备注说明", 180, false);
    grid->SetDataSet(rows);
    v->addWidget(grid, 1);
    auto* bar = new QHBoxLayout;
    btAddRow = button(fieldsPanel, "btAddRow", QStringLiteral("添加"));
    btDelRow = button(fieldsPanel, "btDelRow", QStringLiteral("删除"));
    bar->addWidget(btAddRow);
    bar->addWidget(btDelRow);
    bar->addStretch(1);
    v->addLayout(bar);
    resize(460, 400);
    OnClick(btAddRow, this, [this] {
        // A cell being edited is posted first so it is not lost when the new row becomes current.
        grid->PostEdit();
        const int r = rows->AppendRow({QString(), QString()});
        grid->SetCurrentRecord(r);
        // The focus goes to the serial-number cell of the new row.
        grid->setCurrentIndex(grid->model()->index(r, 1));
        grid->setFocus();
    });
    OnClick(btDelRow, this, [this] {
        grid->PostEdit();
        // Deletes nothing when there is no current row.
        if (grid->CurrentRecord() >= 0)
            rows->RemoveRow(grid->CurrentRecord());
    });
    // In a started set, the list can only be viewed.
    if (started()) {
        for (QPushButton* b : {Btadd, btAddRow, btDelRow})
            b->setEnabled(false);
        grid->SetGridReadOnly(true);
    }
}

void TQc_LockNumfrm::onSave()
{
    // Commits the cell being edited, so its text is included.
    grid->PostEdit();
    QList<QcSerial> list;
    for (int r = 0; r < rows->RecordCount(); ++r)
        list.append({rows->Value(r, QStringLiteral("Locknum")).toString(),
                     rows->Value(r, QStringLiteral("LockRem")).toString()});
    int bad = -1;
    // A non-empty refusal rejects the whole list. bad, when not negative, is the row to show.
    const QString refusal = CheckQcSerials(list, &bad);
    if (!refusal.isEmpty()) {
        ShowInfo(refusal);
        if (bad >= 0)
            grid->SetCurrentRecord(bad);
        return;
    }
    // Confirmed holds the checked list for EditQcLocknums to return.
    Confirmed = list;
    IsOk = 1;
    accept();
}

std::optional<QList<QcSerial>> EditQcLocknums(const QString& goods, const QString& cknum,
                                              const QList<QcSerial>& shown)
{
    TQc_LockNumfrm f(goods, cknum, shown);
    ExecDialog(f);
    // Only a confirmed close returns a list, which may be empty. Any other close returns nothing.
    if (f.IsOk != 1)
        return std::nullopt;
    return f.Confirmed;
}

// ---------------------------------------------------------- batches, layers

TQc_GoodsOthHsAddfrm::TQc_GoodsOthHsAddfrm(DataSet* list, int row, QWidget* parent)
    : TBaseModZlAddfrm(parent), m_list(list), m_row(row)
{
    setObjectName(QStringLiteral("TQc_GoodsOthHsAddfrm"));
    setWindowTitle(QStringLiteral("期初商品库存录入"));
    helpKey(this);
    cb1->hide();
    // This dialog only lists and has no save. Its items are saved one by one through
    // TQc_GoodsOthHsINfrm.
    Btadd->hide();
    Btclose->setText(QStringLiteral("关闭"));
    m_goods = list->Value(row, QStringLiteral("Goodsnum")).toString().trimmed();
    m_cknum = list->Value(row, QStringLiteral("Cknum")).toString().trimmed();
    auto* v = new QVBoxLayout(fieldsPanel);
    auto* head = new QGridLayout;
    v->addLayout(head);
    goodsname = readOnlyBox(fieldsPanel, "goodsname");
    spec = readOnlyBox(fieldsPanel, "spec");
    hstype = readOnlyBox(fieldsPanel, "hstype");
    ckname = readOnlyBox(fieldsPanel, "ckname");
    ckname->setText(list->Value(row, QStringLiteral("Ckname")).toString().trimmed());
    head->addWidget(new QLabel(QStringLiteral("商品名称："), fieldsPanel), 0, 0);
    head->addWidget(goodsname, 0, 1);
    head->addWidget(new QLabel(QStringLiteral("规格型号："), fieldsPanel), 0, 2);
    head->addWidget(spec, 0, 3);
    head->addWidget(new QLabel(QStringLiteral("计价方式："), fieldsPanel), 1, 0);
    head->addWidget(hstype, 1, 1);
    head->addWidget(new QLabel(QStringLiteral("仓库："), fieldsPanel), 1, 2);
    head->addWidget(ckname, 1, 3);
    QSqlQuery g = RunQuery(
        MainDb(),
        QStringLiteral("SELECT Goodsname, spec, Hstype, Hstypenum FROM Z_Goods WHERE Goodsnum=?"),
        {m_goods});
    if (g.next()) {
        goodsname->setText(g.value(0).toString().trimmed());
        spec->setText(g.value(1).toString().trimmed());
        hstype->setText(g.value(2).toString().trimmed());
        // An Hstypenum of 2 means layers keyed by receipt date. Any other value found is treated
        // as batches with batch numbers and production dates.
        m_method = g.value(3).toInt() == 2 ? 2 : 1;
    }
    grid = new DbGrid(fieldsPanel);
    grid->setObjectName(QStringLiteral("DBGridEh1"));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->SetGridReadOnly(true);
    grid->SetSumListActive(true);
    // A dian of -1 means the column keeps no display format. Summed columns show their footer in
    // the column's own format.
    auto col = [this](const char* field, const char* title, int width, int dian, bool sum) {
        GridColumn c;
        c.FieldName = QLatin1String(field);
        c.Title = QString::fromUtf8(title);
        c.Width = width;
        if (dian >= 0)
            c.DisplayFormat = GetDianFormat(dian);
        if (sum) {
            c.FooterType = TFooterValueType::Sum;
            c.FooterFormat = c.DisplayFormat;
        }
        grid->AddColumn(c);
    };
    {
        GridColumn n;
        n.Title = QStringLiteral("序号");
        n.Width = 40;
        n.RowNumber = true;
        n.FooterType = TFooterValueType::StaticText;
        n.FooterText = QStringLiteral("合计：");
        grid->AddColumn(n);
    }
    // The key column depends on the method: receipt date for layers, batch number otherwise. Only
    // batches have a production date.
    if (m_method == 2)
        col("InStockDate", "入库日期", 90, -1, false);
    else
        col("Batchnum", "批号", 100, -1, false);
    col("firQuantity", "数量", 80, PubState.QuanDian, true);
    col("Units", "基本单位", 60, -1, false);
    col("firfzQuan", "辅助数量", 100, -1, false);
    col("fzUnits", "辅助单位", 110, -1, false);
    col("firPrice", "成本均价", 80, PubState.PriceDian, false);
    col("FirSum", "金额", 90, PubState.SumDian, true);
    if (m_method == 1)
        col("MakeDate", "生产日期", 90, -1, false);
    rows = new DataSet(this);
    grid->SetDataSet(rows);
    v->addWidget(grid, 1);
    auto* bar = new QHBoxLayout;
    btAddItem = button(fieldsPanel, "btAddItem", QStringLiteral("新增明细"));
    btEditItem = button(fieldsPanel, "btEditItem", QStringLiteral("修改明细"));
    btDelItem = button(fieldsPanel, "btDelItem", QStringLiteral("删除明细"));
    btRefresh = button(fieldsPanel, "btRefresh", QStringLiteral("刷新"));
    for (QPushButton* b : {btAddItem, btEditItem, btDelItem, btRefresh})
        bar->addWidget(b);
    bar->addStretch(1);
    v->addLayout(bar);
    resize(720, 420);
    OnClick(btAddItem, this, [this] { AddItem(); });
    OnClick(btEditItem, this, [this] { EditItem(); });
    OnClick(btDelItem, this, [this] { DelItem(); });
    OnClick(btRefresh, this, [this] { Reload(); });
    connect(grid, &QAbstractItemView::doubleClicked, this, [this] {
        if (btEditItem->isEnabled())
            btEditItem->click();
    });
    // 关闭 writes the totals into the list row; other ways out leave it.
    disconnect(Btclose, nullptr, this, nullptr);
    OnClick(Btclose, this, [this] { CloseList(); });
    // In a started set, items can only be viewed.
    if (started())
        for (QPushButton* b : {btAddItem, btEditItem, btDelItem})
            b->setEnabled(false);
    Reload();
    grid->setFocus();
}

void TQc_GoodsOthHsAddfrm::Reload(qint64 autoid)
{
    // The rows are read for this goods and warehouse under the chosen method.
    const SqlWithBinds q = QcBatchesSql(m_method, m_goods, m_cknum);
    rows->Open(MainDb(), q.sql, q.binds);
    // The footer is recalculated even when the result is empty, so that old sums clear.
    grid->RecalcFooter();
    if (rows->IsEmpty())
        return;
    // The row whose Autoid matches becomes current, and row 0 is used when none matches. After a
    // save returns autoid 57, the row with Autoid 57 is shown.
    int at = 0;
    for (int r = 0; r < rows->RecordCount(); ++r)
        if (rows->Value(r, QStringLiteral("Autoid")).toLongLong() == autoid)
            at = r;
    grid->SetCurrentRecord(at);
}

void TQc_GoodsOthHsAddfrm::AddItem()
{
    // The entry dialog reads this dialog's method and goods, and calls Reload itself after saving.
    EditQcGoodsBatch(this, EditKind::Add);
}

void TQc_GoodsOthHsAddfrm::EditItem()
{
    // An edit needs an open, non-empty list, because the entry dialog reads the current row.
    if (!rows->IsOpen() || rows->IsEmpty())
        return;
    EditQcGoodsBatch(this, EditKind::Edit);
}

void TQc_GoodsOthHsAddfrm::DelItem()
{
    if (rows->IsEmpty())
        return;
    const int r = grid->CurrentRecord() < 0 ? 0 : grid->CurrentRecord();
    // The confirmation names the item by its key: the receipt date for layers, the batch number
    // for batches.
    const QString text = m_method == 2
                             ? QStringLiteral("确定要删除入库日期为：") +
                                   StoredDate(rows->Value(r, QStringLiteral("InStockDate")))
                                       .toString(QStringLiteral("yyyy-MM-dd")) +
                                   QStringLiteral(" 的数据吗？")
                             : QStringLiteral("确定要删除批号为：") +
                                   rows->Value(r, QStringLiteral("Batchnum")).toString().trimmed() +
                                   QStringLiteral(" 的数据吗？");
    if (MsgBox(MsgButtons::OkCancel, MsgIcon::Question, text, QStringLiteral("删除确认")) != 1)
        return;
    const QcOutcome o = DeleteQcGoodsBatch(MainDb(), m_method, m_goods, m_cknum,
                                           rows->Value(r, QStringLiteral("Autoid")).toLongLong());
    if (!o.done)
        ShowInfo(o.message);
    // The list is read again whether or not the delete succeeded, so it shows what the database
    // holds.
    Reload();
}

void TQc_GoodsOthHsAddfrm::CloseList()
{
    // Totals are read from the database rather than summed from the grid, and written into the
    // list row this dialog was opened for.
    const QcOutcome t = QcGoodsTotals(MainDb(), m_goods, m_cknum);
    m_list->SetValue(m_row, QStringLiteral("Firquantity"), t.quantity);
    m_list->SetValue(m_row, QStringLiteral("Firprice"), t.price);
    m_list->SetValue(m_row, QStringLiteral("Firsum"), t.amount);
    m_list->SetValue(m_row, QStringLiteral("FirFzquan"), t.fzQuan);
    IsOk = 1;
    accept();
}

void EditQcGoodsBatches(DataSet* list, int row)
{
    TQc_GoodsOthHsAddfrm f(list, row);
    ExecDialog(f);
}

TQc_GoodsOthHsINfrm::TQc_GoodsOthHsINfrm(TQc_GoodsOthHsAddfrm* owner, EditKind mode,
                                         QWidget* parent)
    : TBaseModZlAddfrm(parent), m_owner(owner), m_mode(mode)
{
    setObjectName(QStringLiteral("TQc_GoodsOthHsINfrm"));
    setWindowTitle(QStringLiteral("期初库存录入"));
    helpKey(this);
    // Chooses between the two forms: receipt date for layers, batch number and production date for
    // batches.
    const bool layer = owner->Method() == 2;
    auto* f = new QFormLayout(fieldsPanel);
    InStockDate = new QDateEdit(fieldsPanel);
    InStockDate->setObjectName(QStringLiteral("InStockDate"));
    InStockDate->setCalendarPopup(true);
    InStockDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // The date boxes and the amount get the key filter below.
    InStockDate->installEventFilter(this);
    Batchnum = new QLineEdit(fieldsPanel);
    Batchnum->setObjectName(QStringLiteral("Batchnum"));
    Batchnum->setMaxLength(50);
    MakeDate = new QDateEdit(fieldsPanel);
    MakeDate->setObjectName(QStringLiteral("MakeDate"));
    MakeDate->setCalendarPopup(true);
    MakeDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    MakeDate->installEventFilter(this);
    quantity = numberBox(fieldsPanel, "quantity");
    price = numberBox(fieldsPanel, "price");
    amount = numberBox(fieldsPanel, "amount");
    units = new ElidedLabel(fieldsPanel); // the goods' unit
    btFzUnits = button(fieldsPanel, "btFzUnits", QStringLiteral("辅助单位录入"));
    auto* qrow = new QHBoxLayout;
    qrow->addWidget(quantity, 1);
    qrow->addWidget(units);
    qrow->addWidget(btFzUnits);
    if (layer) {
        f->addRow(QStringLiteral("入库日期："), InStockDate);
        Batchnum->hide();
        MakeDate->hide();
    } else {
        f->addRow(QStringLiteral("批号："), Batchnum);
        InStockDate->hide();
    }
    f->addRow(QStringLiteral("数量："), qrow);
    f->addRow(QStringLiteral("成本价："), price);
    f->addRow(QStringLiteral("金额："), amount);
    if (!layer)
        f->addRow(QStringLiteral("生产日期："), MakeDate);
    resize(380, 230);
    // The tab order starts at whichever key field is shown.
    setTabOrder(layer ? static_cast<QWidget*>(InStockDate) : Batchnum, quantity);
    setTabOrder(quantity, price);
    setTabOrder(price, amount);
    if (!layer)
        setTabOrder(amount, MakeDate);

    QSqlQuery g = RunQuery(MainDb(), QStringLiteral("SELECT Units FROM Z_Goods WHERE Goodsnum=?"),
                           {owner->Goods()});
    if (g.next())
        units->SetName({}, g.value(0).toString().trimmed());
    btFzUnits->setEnabled(Engine::HasGoodsUnits(MainDb(), owner->Goods()) >= 2);
    // Starts with no production date. An edit sets one only when the stored date is valid.
    clearMakeDate();
    // Dates default to the server's day rather than the local clock.
    const QDate today = QDate::fromString(GetServerDate(), QStringLiteral("yyyy-MM-dd"));
    if (mode == EditKind::Edit) {
        // Continuous add applies only to adding.
        cb1->hide();
        DataSet* r = owner->rows;
        // The edited item is the owner's current row, or row 0 when there is none.
        const int at = owner->grid->CurrentRecord() < 0 ? 0 : owner->grid->CurrentRecord();
        m_autoid = r->Value(at, QStringLiteral("Autoid")).toLongLong();
        quantity->setText(numText(r->Value(at, QStringLiteral("FirQuantity")).toDouble()));
        price->setText(numText(r->Value(at, QStringLiteral("FirPrice")).toDouble()));
        amount->setText(numText(r->Value(at, QStringLiteral("FirSum")).toDouble()));
        if (layer) {
            InStockDate->setDate(StoredDate(r->Value(at, QStringLiteral("InStockDate"))));
        } else {
            // The batch number before editing is kept so the save can tell a renamed batch from
            // the one it was.
            m_oldBatch = r->Value(at, QStringLiteral("Batchnum")).toString().trimmed();
            Batchnum->setText(m_oldBatch);
            const QDate d = StoredDate(r->Value(at, QStringLiteral("MakeDate")));
            if (d.isValid()) {
                MakeDate->setDate(d);
                m_makeDateSet = true;
            }
        }
    } else {
        InStockDate->setDate(today);
        quantity->setText(QStringLiteral("0"));
        price->setText(QStringLiteral("0"));
        amount->setText(QStringLiteral("0"));
    }
    // Any date other than the minimum counts as set. Clearing back to the minimum leaves the flag
    // false, and clearMakeDate resets it anyway.
    connect(MakeDate, &QDateEdit::dateChanged, this, [this] {
        if (MakeDate->date() != MakeDate->minimumDate())
            m_makeDateSet = true;
    });
    // Wired after the defaults and stored figures are in place, so loading them recalculates
    // nothing.
    m_fig.Wire(this, quantity, price, amount);
    OnClick(btFzUnits, this,
            [this] { m_fig.EnterUnits(m_owner->Goods(), m_owner->goodsname->text()); });
    amount->installEventFilter(this);
    if (started()) {
        Btadd->setEnabled(false);
        btFzUnits->setEnabled(false);
    }
    (layer ? static_cast<QWidget*>(InStockDate) : Batchnum)->setFocus();
}

void TQc_GoodsOthHsINfrm::clearMakeDate()
{
    // No production date: the field shows its mask, and the save stores NULL.
    MakeDate->setMinimumDate(QDate(1900, 1, 1));
    MakeDate->setSpecialValueText(QStringLiteral("    -  -  "));
    MakeDate->setDate(MakeDate->minimumDate());
    m_makeDateSet = false;
}

bool TQc_GoodsOthHsINfrm::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() != QEvent::KeyPress)
        return TBaseModZlAddfrm::eventFilter(o, e);
    const auto* k = static_cast<QKeyEvent*>(e);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    const bool layer = m_owner->Method() == 2;
    // Enter in a layer's amount or a batch's production date also saves.
    if (enter && ((o == amount && layer) || (o == MakeDate && !layer))) {
        m_fig.RecalcPrice();
        RunAction([this] { Btadd->click(); });
        return true;
    }
    // The dates come from their calendars: the receipt date takes no key,
    // the production date is emptied by Backspace.
    if (o == InStockDate && !enter && k->key() != Qt::Key_Tab && k->key() != Qt::Key_Backtab)
        return true;
    if (o == MakeDate && !enter && k->key() != Qt::Key_Tab && k->key() != Qt::Key_Backtab) {
        if (k->key() == Qt::Key_Backspace)
            clearMakeDate();
        return true;
    }
    return TBaseModZlAddfrm::eventFilter(o, e);
}

void TQc_GoodsOthHsINfrm::onSave()
{
    m_fig.RecalcPrice();
    QcBatchInput in;
    in.goods = m_owner->Goods();
    in.cknum = m_owner->Cknum();
    // Autoid 0 marks a new item, and an edit sends the item's own Autoid.
    in.autoid = m_mode == EditKind::Edit ? m_autoid : 0;
    in.oldBatch = m_oldBatch;
    in.batch = Batchnum->text();
    // An unset production date is sent as a null QDate.
    in.makeDate = m_makeDateSet ? MakeDate->date() : QDate();
    in.inDate = InStockDate->date();
    in.quantity = quantity->text();
    in.price = price->text();
    in.amount = amount->text();
    const QcOutcome o = SaveQcGoodsBatch(MainDb(), in);
    if (!o.done) {
        refused(o, {{QStringLiteral("quantity"), quantity},
                    {QStringLiteral("price"), price},
                    {QStringLiteral("amount"), amount},
                    {QStringLiteral("batch"), Batchnum},
                    {QStringLiteral("makedate"), MakeDate}});
        return;
    }
    // The owner lists again and selects the saved item by the Autoid the save returned.
    m_owner->Reload(o.autoid);
    IsOk = 1;
    // Editing, or adding with 连续新增 unticked, closes after one save.
    if (m_mode == EditKind::Edit || !cb1->isChecked()) {
        accept();
        return;
    }
    // "连续新增": the next one starts empty.
    quantity->setText(QStringLiteral("0"));
    price->setText(QStringLiteral("0"));
    amount->setText(QStringLiteral("0"));
    if (m_owner->Method() == 2) {
        // Layers keep adding at the server's date, and batches start with an empty number and no
        // production date.
        InStockDate->setDate(QDate::fromString(GetServerDate(), QStringLiteral("yyyy-MM-dd")));
        InStockDate->setFocus();
    } else {
        Batchnum->clear();
        clearMakeDate();
        Batchnum->setFocus();
    }
}

void EditQcGoodsBatch(TQc_GoodsOthHsAddfrm* owner, EditKind mode)
{
    TQc_GoodsOthHsINfrm f(owner, mode);
    ExecDialog(f);
}

// ------------------------------------------------------------ units dialog

TQc_FzUnitsInFrm::TQc_FzUnitsInFrm(const QString& goods, const QString& goodsName, QWidget* parent)
    : TBaseModZlAddfrm(parent)
{
    setObjectName(QStringLiteral("TQc_FzUnitsInFrm"));
    setWindowTitle(QStringLiteral("辅助数量录入"));
    helpKey(this);
    cb1->hide();
    Btadd->setText(QStringLiteral("确定"));
    auto* v = new QVBoxLayout(fieldsPanel);
    auto* head = new QFormLayout;
    goodsnum = readOnlyBox(fieldsPanel, "goodsnum");
    goodsname = readOnlyBox(fieldsPanel, "goodsname");
    goodsnum->setText(goods.trimmed());
    goodsname->setText(goodsName);
    head->addRow(QStringLiteral("商品编码："), goodsnum);
    head->addRow(QStringLiteral("商品名称："), goodsname);
    v->addLayout(head);
    // m_rows holds the unit figures. The dataset below only displays them, and cellChanged copies
    // edits back.
    m_rows = LoadQcUnits(MainDb(), goods);
    rows = new DataSet(this);
    rows->OpenMemory({QStringLiteral("UnitsType"), QStringLiteral("Units"), QStringLiteral("Fzsf"),
                      QStringLiteral("fzQuan"), QStringLiteral("Price"), QStringLiteral("Sums")});
    // A row without a unit shows no figures: nothing can be typed into it.
    for (const QcUnitRow& r : m_rows)
        rows->AppendRow(r.units.isEmpty() ? QVariantList{UnitsTypeName(r.typenum), r.units}
                                          : QVariantList{UnitsTypeName(r.typenum), r.units, r.fzsf,
                                                         0.0, 0.0, 0.0});
    grid = new DbGrid(fieldsPanel);
    grid->setObjectName(QStringLiteral("DBGridEh1"));
    auto col = [this](const char* field, const char* title, int width, const QString& format,
                      bool edit) {
        GridColumn c;
        c.FieldName = QLatin1String(field);
        c.Title = QString::fromUtf8(title);
        c.Width = width;
        c.DisplayFormat = format;
        c.ReadOnly = !edit;
        grid->AddColumn(c);
    };
    col("UnitsType", "单位类型", 80, {}, false);
    col("Units", "计量单位", 70, {}, false);
    col("Fzsf", "换算率", 60, QStringLiteral("#0.00"), false);
    // Only quantity and price can be edited. Amount comes from RecalcQcUnit.
    col("fzQuan", "数量", 80, GetDianFormat(PubState.QuanDian), true);
    col("Price", "成本价", 80, GetDianFormat(PubState.PriceDian), true);
    col("Sums", "金额", 90, GetDianFormat(PubState.SumDian), false);
    grid->SetDataSet(rows);
    v->addWidget(grid, 1);
    auto* totals = new QHBoxLayout;
    totalQuan = new QLabel(FormatDian(0, PubState.QuanDian), fieldsPanel);
    totalQuan->setObjectName(QStringLiteral("totalQuan"));
    totalSum = new QLabel(FormatDian(0, PubState.SumDian), fieldsPanel);
    totalSum->setObjectName(QStringLiteral("totalSum"));
    totals->addWidget(new QLabel(QStringLiteral("基本单位数量合计："), fieldsPanel));
    totals->addWidget(totalQuan);
    totals->addSpacing(20);
    totals->addWidget(new QLabel(QStringLiteral("金额合计："), fieldsPanel));
    totals->addWidget(totalSum);
    totals->addStretch(1);
    v->addLayout(totals);
    resize(540, 320);
    // A row without a unit takes nothing.
    connect(rows, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& tl) {
        const QString f = rows->FieldName(tl.column());
        if (f.compare(QLatin1String("fzQuan"), Qt::CaseInsensitive) == 0 ||
            f.compare(QLatin1String("Price"), Qt::CaseInsensitive) == 0)
            cellChanged(tl.row(), f);
    });
    // Starts in the quantity cell of the first row.
    grid->setCurrentIndex(grid->model()->index(0, 3));
    grid->setFocus();
}

void TQc_FzUnitsInFrm::cellChanged(int row, const QString& field)
{
    // Only the four unit rows are handled.
    if (row < 0 || row > 3)
        return;
    QcUnitRow& r = m_rows[size_t(row)];
    // Blocks the dataset's signals so that the values showRow writes do not call this method
    // again.
    const QSignalBlocker b(rows);
    if (r.units.isEmpty()) {
        // Nothing can be typed into a row without a unit.
        showRow(row);
        return;
    }
    const bool quan = field.compare(QLatin1String("fzQuan"), Qt::CaseInsensitive) == 0;
    const double v = rows->Value(row, field).toDouble();
    (quan ? r.quan : r.price) = v < 0 ? 0 : v;
    RecalcQcUnit(r, quan);
    // Price spreading happens only when the system options set is open and has bit1 on.
    const bool propagate = DmFrm->ADOSysCF.IsOpen() && DmFrm->ADOSysCF.Bool(WsOpt::bit1);
    // A new base-unit price is remembered and passed to every row. Rows 1 to 3 are then shown
    // again, since their figures may have changed.
    if (propagate && !quan && r.typenum == 0) {
        m_basePrice = r.price;
        PropagateQcUnitPrice(m_rows, m_basePrice);
        for (int i = 1; i < 4; ++i)
            showRow(i);
    } else if (propagate && quan && r.typenum > 0 && m_basePrice != 0) {
        PropagateQcUnitPrice(m_rows, m_basePrice, row);
    }
    showRow(row);
    showTotals();
}

void TQc_FzUnitsInFrm::showRow(int row)
{
    const QcUnitRow& r = m_rows[size_t(row)];
    const bool none = r.units.isEmpty();
    // Unitless rows show null figures instead of zeros.
    rows->SetValue(row, QStringLiteral("fzQuan"), none ? QVariant() : QVariant(r.quan));
    rows->SetValue(row, QStringLiteral("Price"), none ? QVariant() : QVariant(r.price));
    rows->SetValue(row, QStringLiteral("Sums"), none ? QVariant() : QVariant(r.sums));
    // The viewport is repainted because the blocked signals did not tell the grid about the new
    // values.
    grid->viewport()->update();
}

void TQc_FzUnitsInFrm::showTotals()
{
    // The totals come from m_rows, not from the grid cells.
    const QcUnitTotals t = QcUnitsTotal(m_rows);
    totalQuan->setText(FormatDian(t.quantity, PubState.QuanDian));
    totalSum->setText(FormatDian(t.amount, PubState.SumDian));
}

void TQc_FzUnitsInFrm::onSave()
{
    // Posting the cell being edited fires dataChanged, so the last typed figure reaches m_rows
    // before the totals are taken.
    grid->PostEdit();
    Totals = QcUnitsTotal(m_rows);
    IsOk = 1;
    accept();
}

bool EnterQcFzUnits(const QString& goods, const QString& goodsName, QcUnitTotals* out)
{
    TQc_FzUnitsInFrm f(goods, goodsName);
    ExecDialog(f);
    if (f.IsOk != 1)
        return false;
    // out may be null, in which case only the confirmation is returned.
    if (out)
        *out = f.Totals;
    return true;
}

// ------------------------------------------------------------ grid designs

void RegisterQcGoodsGridDesigns()
{
    // The "qc" design is the one the list window loads through LoadGridCols, and its field names
    // are the ones the list code reads.
    RegisterGridDesign({QStringLiteral("qc"),
                        QStringLiteral("期初"),
                        QStringLiteral("qcgoods"),
                        QStringLiteral("期初库存数据"),
                        0,
                        QStringLiteral("列表"),
                        true,
                        {{"Goodsnum", "商品编码", 90},
                         {"Goodsname", "商品名称", 160},
                         {"Spec", "规格型号", 80},
                         {"GoodsSortname", "商品类别", 80},
                         {"Ckname", "仓库", 80},
                         {"Hstype", "计价方式", 105},
                         {"Firquantity", "期初数量", 80, true, false, true, "q"},
                         {"Units", "基本单位", 50},
                         {"FirFzquan", "辅助数量", 100},
                         {"Fzunits", "辅助单位", 110},
                         {"Firprice", "成本均价", 80, true, false, false, "p"},
                         {"Firsum", "期初金额", 90, true, false, true, "s"},
                         {"Pinpai", "品牌", 60},
                         {"Candi", "产地", 60},
                         {"Hw", "货位", 60}}});
    // The "sel" design is the picker's. Its Sel column is made editable in the picker's
    // constructor.
    RegisterGridDesign({QStringLiteral("sel"),
                        QStringLiteral("选择"),
                        QStringLiteral("Qc_Selgoods"),
                        QStringLiteral("期初资料选择"),
                        0,
                        QStringLiteral("列表"),
                        true,
                        {{"Sel", "选择", 40, true, true},
                         {"Goodsnum", "商品编码", 90},
                         {"Goodsname", "商品名称", 160},
                         {"spec", "规格型号", 80},
                         {"GoodsSortname", "类别", 70},
                         {"Units", "单位", 40},
                         {"Hstype", "计价方式", 105},
                         {"Pinpai", "品牌", 60},
                         {"candi", "产地", 60},
                         {"hw", "货位", 60},
                         {"Py", "助记码", 70}}});
}
