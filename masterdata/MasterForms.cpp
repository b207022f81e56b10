/*
 * Shared base classes for master data, each driven by a MasterKind. MasterListFrm runs tree
 * selection and Qfind through ListRows and MasterListSql into ADOQuery1, while subclasses supply
 * editRecord and findWhere. init is kept out of the constructor, where the virtual SavedLayout
 * would not reach the subclass. MasterSelFrm narrows the same listing with a find clause spliced
 * into the SQL and returns Code and Name or fills PubState.SelCodes. MasterAddFrm loads the row to
 * edit, and setMode then onSave carry it through gather and SaveMaster. Layout helpers for opening
 * balances, field rows and money boxes follow.
 */
#include "MasterForms.h"

#include "CategoryForms.h"
#include "Oth_inExcel.h"
#include "Z_StopZl.h"

#include "DataSet.h"
#include "DbGrid.h"
#include "DialogExec.h"
#include "Dialogs.h"
#include "GridLayout.h"
#include "MasterTree.h"
#include "PubState.h"
#include "SqlDialect.h"
#include "SysPub.h"
#include "TickColumn.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTreeWidget>

namespace {

const QString kAuto = QStringLiteral("自动编码");

// An empty number is always the root. "00" is the root too unless the kind sets groupExact. For
// example, " 00 " trims to "00", which is the root when groupExact is false.
bool isRootGroup(const MasterKind& k, const QString& sortnum)
{
    const QString s = sortnum.trimmed();
    return s.isEmpty() || (!k.groupExact && s == QLatin1String("00"));
}

} // namespace

bool AutoNumberOption()
{
    return DmFrm->ADOSysCF.IsOpen() && DmFrm->ADOSysCF.Bool(WsOpt::IsZlAddAutonum);
}

QLineEdit* MakeBox(QWidget* parent, const char* object)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(object));
    return e;
}

// A root category gives "未分类". An unknown number gives `fallback`, and a found one gives the
// trimmed Sortname.
QString SortNameOf(const QString& modname, const QString& sortnum, const QString& fallback)
{
    if (IsRootCategory(sortnum))
        return QStringLiteral("未分类");
    const QVariant n =
        ScalarOn(DmFrm->ADOConnMain,
                 QStringLiteral("SELECT Sortname FROM Z_Sort WHERE Modname=? AND Sortnum=?"),
                 {modname, sortnum.trimmed()});
    return n.isValid() ? n.toString().trimmed() : fallback;
}

// ---------------------------------------------------------------- list

MasterListFrm::MasterListFrm(const MasterKind& kind, const QString& modKey,
                             const MasterListTexts& texts, QWidget* parent)
    : TbaseMdizlfrm(modKey, kind.modName, parent), m_kind(kind), m_texts(texts)
{
    setWindowTitle(texts.title);
    titleLabel->setText(texts.heading);
    zdnum->show();
    zdnum->setChecked(AutoNumberOption());
    connect(categoryTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* n) {
        if (!n)
            return;
        RunAction([this, n] {
            const QString s = NodeSortnum(n);
            // A group other than the root is checked to still exist before its name and rows
            // replace the current ones.
            if (!isRootGroup(m_kind, s) && !groupExists(s))
                Refuse(m_texts.groupGone.arg(n->text(0)));
            m_groupName = n->text(0);
            // The blocker keeps the clearing from listing a second time through Qfind's handler.
            const QSignalBlocker b(Qfind);
            Qfind->clear();
            ListRows();
        });
    });
    connect(Qfind, &QLineEdit::textChanged, this, [this] { RunAction([this] { ListRows(); }); });
    connect(ADOQuery1, &QAbstractItemModel::modelReset, this, [this] { updateStatus(); });
}

QString MasterListFrm::SelectedSortnum() const
{
    return NodeSortnum(categoryTree->currentItem());
}

QTreeWidgetItem* MasterListFrm::fillTree()
{
    return FillCategoryTree(categoryTree, m_kind.sortMod, m_texts.rootName);
}

bool MasterListFrm::groupExists(const QString& sortnum) const
{
    return CategoryExists(m_kind.sortMod, sortnum);
}

void MasterListFrm::init()
{
    const ListLayoutRef layout = SavedLayout();
    LoadGridCols(grid, layout.type, layout.key, true, 0);
    loadTree();
}

void MasterListFrm::loadTree()
{
    const QSignalBlocker b(categoryTree);
    m_groupName = fillTree()->text(0);
    ListRows();
}

void MasterListFrm::ListRows()
{
    const SqlWithBinds q = MasterListSql(m_kind, SelectedSortnum(), Qfind->text());
    ADOQuery1->Open(q.sql, q.binds);
    updateStatus();
}

// Take, for example, the template "%1 ：共 %2 位客户" with 12 rows. Filling %1 with nothing gives " ：共
// 12 位客户", and the index of "%1" in the template, 0 here, splits it into an empty part and that
// text. The split holds only while %1 comes before %2, whose digits would otherwise shift the
// index.
void MasterListFrm::updateStatus()
{
    // The group's name is the part that gives way: "<name> ：共 N 位客户".
    const QString count = m_texts.status.arg(QString(), QString::number(ADOQuery1->RecordCount()));
    const qsizetype at = m_texts.status.indexOf(QLatin1String("%1"));
    statusText->SetName(count.left(at), m_groupName, count.mid(at));
}

qint64 MasterListFrm::currentAutoid() const
{
    const int r = grid->CurrentRecord();
    return r >= 0 ? ADOQuery1->Value(r, QStringLiteral("Autoid")).toLongLong() : 0;
}

QString MasterListFrm::currentName() const
{
    const int r = grid->CurrentRecord();
    return r >= 0 ? ADOQuery1->Value(r, m_kind.nameCol).toString().trimmed() : QString();
}

// Every row is scanned and the last match becomes current. If no row matches, the cursor stays
// where ListRows left it.
void MasterListFrm::listAndSelect(qint64 autoid)
{
    ListRows();
    for (int r = 0; r < ADOQuery1->RecordCount(); ++r)
        if (ADOQuery1->Value(r, QStringLiteral("Autoid")).toLongLong() == autoid)
            grid->SetCurrentRecord(r);
}

void MasterListFrm::onAdd()
{
    const QString s = SelectedSortnum();
    if (!isRootGroup(m_kind, s) && !groupExists(s))
        Refuse(m_texts.addGroupGone.arg(m_groupName));
    // editRecord returns 0 when nothing was saved, and then the list is not re-read.
    if (const qint64 id = editRecord(EditKind::Add, 0))
        listAndSelect(id);
}

void MasterListFrm::onEdit()
{
    if (categoryTree->hasFocus()) {
        onEditCategory();
        return;
    }
    if (ADOQuery1->IsEmpty())
        Refuse(m_texts.noRowsEdit);
    const int row = grid->CurrentRecord();
    const qint64 id = currentAutoid();
    // The row is checked in the database again, so a record deleted by another user is reported by
    // its name.
    if (!MasterRowExists(m_kind, id))
        Refuse(m_kind.msgGone.arg(currentName()));
    if (editRecord(EditKind::Edit, id)) {
        ListRows();
        // The row is clamped to the new count, as in onDelete. An empty list gives -1.
        grid->SetCurrentRecord(qMin(row, ADOQuery1->RecordCount() - 1));
    }
}

void MasterListFrm::onDelete()
{
    if (categoryTree->hasFocus()) {
        onDeleteCategory();
        return;
    }
    if (ADOQuery1->IsEmpty())
        Refuse(m_texts.noRowsDelete);
    const int row = grid->CurrentRecord();
    const QString name = currentName();
    if (MsgBox(MsgButtons::OkCancel, MsgIcon::Question, m_texts.askDelete.arg(name),
               QStringLiteral("删除确认")) != 1)
        return;
    const ActionOutcome o = DeleteMaster(m_kind, currentAutoid());
    if (!o.done)
        Refuse(o.message.contains(QStringLiteral("“”")) ? m_kind.msgGone.arg(name) : o.message);
    ListRows();
    grid->SetCurrentRecord(qMin(row, ADOQuery1->RecordCount() - 1));
}

void MasterListFrm::onDeactivate()
{
    if (ADOQuery1->IsEmpty())
        Refuse(m_texts.noRowsStop);
    if (MsgBox(MsgButtons::OkCancel, MsgIcon::Question, m_texts.askStop.arg(currentName()),
               m_texts.askStopTitle) != 1)
        return;
    const ActionOutcome o = DeactivateMaster(m_kind, currentAutoid());
    if (!o.done)
        Refuse(o.message);
    ListRows();
}

void MasterListFrm::onReactivate()
{
    // The rows are re-read only when ShowStopZl returns true.
    if (ShowStopZl(windowTitle(), m_texts.stopKind))
        ListRows();
}

void MasterListFrm::onImport()
{
    // A family without an import kind does nothing here. A successful import reloads the tree as
    // well as the rows.
    if (m_texts.importKind.isEmpty())
        return;
    if (ImportExcel(windowTitle(), m_texts.importKind))
        onRefresh();
}

void MasterListFrm::onAddCategory()
{
    AddCategoryFromList(categoryTree, m_kind.sortMod, windowTitle());
}

void MasterListFrm::onEditCategory()
{
    // The root group cannot be renamed.
    if (isRootGroup(m_kind, SelectedSortnum()))
        Refuse(QStringLiteral("根节点不能修改！"));
    EditCategoryFromList(categoryTree, m_kind.sortMod, windowTitle());
    // The records of the category now carry its new name.
    if (QTreeWidgetItem* n = categoryTree->currentItem())
        m_groupName = n->text(0);
    ListRows();
}

void MasterListFrm::onDeleteCategory()
{
    QTreeWidgetItem* node = categoryTree->currentItem();
    if (!node)
        return;
    if (MsgBox(MsgButtons::OkCancel, MsgIcon::Question,
               m_texts.askDeleteCategory.arg(node->text(0)), m_texts.askDeleteCategoryTitle) != 1)
        return;
    // The operator is asked first. A node with children is refused only after the OK.
    if (node->childCount() > 0)
        Refuse(QStringLiteral("该类别中包含有下级类别，必须删除所有下级类别后才能删除！"));
    const ActionOutcome o = DeleteMasterCategory(m_kind, NodeSortnum(node));
    if (!o.done)
        Refuse(o.message);
    // Only the tree node is removed. The grid is not re-read here.
    delete node;
}

void MasterListFrm::onRefresh()
{
    loadTree();
    grid->setFocus();
}

void MasterListFrm::onFind()
{
    // Empty sql means the search was cancelled and the rows stay. Otherwise Qfind is emptied
    // without re-listing, so the search result stands.
    const SqlWithBinds q = findWhere();
    if (q.sql.isEmpty())
        return;
    {
        const QSignalBlocker b(Qfind);
        Qfind->clear();
    }
    ADOQuery1->Open(q.sql, q.binds);
    updateStatus();
}

// ---------------------------------------------------------------- picker

MasterSelFrm::MasterSelFrm(const MasterKind& kind, const QString& rightKey, int multi,
                           std::vector<PickerFind> finds, const QString& extraCols, QWidget* parent)
    : TBaseModSelfrm(parent), m_kind(kind), m_rightKey(rightKey), m_finds(std::move(finds)),
      m_extraCols(extraCols)
{
    setFixedSize(690, 450);
    for (const PickerFind& f : m_finds)
        Findtype->addItem(f.caption);
    grid->setToolTip(QStringLiteral("双击鼠标左键选择"));
    // A multi-select picker shows only BtMore. A single picker shows the add buttons, and the
    // category button only for kinds with a sortMod.
    BtMore->setVisible(multi != 0);
    Btadd->setVisible(multi == 0);
    // Families with a category tree add categories here; others hide it.
    Btaddlb->setVisible(multi == 0 && !kind.sortMod.isEmpty());
    // A category change empties the find box with its signal blocked, then lists once.
    connect(categoryTree, &QTreeWidget::currentItemChanged, this, [this] {
        const QSignalBlocker b(Findtj);
        Findtj->clear();
        RunAction([this] { ListRows(); });
    });
    connect(Findtj, &QLineEdit::textChanged, this, [this] { RunAction([this] { ListRows(); }); });
}

// For example, "abc" in mode 0 with columns khnum, py and khname adds "AND (COALESCE(khnum,'')
// LIKE ? ESCAPE '\' OR …)" with three LikeAnywhere binds, using the dialect's case-insensitive
// operator. The clause goes in front of " ORDER BY ", so the query must contain that token. The
// binds are appended after the query's own, which keeps them in order only while no placeholder
// follows ORDER BY.
void MasterSelFrm::ListRows()
{
    // Deactivated records never reach a bill: the find box leaves them out
    // as the tree listing does.
    SqlWithBinds q =
        MasterListSql(m_kind, NodeSortnum(categoryTree->currentItem()), {}, m_extraCols);
    const QString text = Findtj->text().trimmed();
    // currentIndex is -1 on an empty combo. The size check skips the filter for any index past
    // m_finds.
    const int t = qMax(0, Findtype->currentIndex());
    if (!text.isEmpty() && size_t(t) < m_finds.size()) {
        QStringList ors;
        const QString like = Dialect::LikeCI(Dialect::Of(DmFrm->ADOConnMain));
        for (const QString& c : m_finds.at(size_t(t)).columns) {
            ors << QStringLiteral("COALESCE(%1,'') %2 ? ESCAPE '\\'").arg(c, like);
            q.binds << LikeAnywhere(text);
        }
        q.sql.replace(QStringLiteral(" ORDER BY "), QStringLiteral(" AND (") +
                                                        ors.join(QStringLiteral(" OR ")) +
                                                        QStringLiteral(") ORDER BY "));
    }
    ADOQuery1->Open(q.sql, q.binds);
}

void MasterSelFrm::onSelect()
{
    const int r = grid->CurrentRecord();
    // Code, Name and IsOk change only when a row is current. accept runs either way.
    if (r >= 0 && !ADOQuery1->IsEmpty()) {
        Code = ADOQuery1->Value(r, m_kind.codeCol).toString().trimmed();
        Name = ADOQuery1->Value(r, m_kind.nameCol).toString().trimmed();
        IsOk = 1;
    }
    accept();
}

void MasterSelFrm::onAdd()
{
    // The same right as adding from the list.
    CheckRight(m_rightKey, Right::Isadd);
    const qint64 id = addRecord(categoryTree->currentItem());
    if (!id)
        return;
    ListRows();
    for (int r = 0; r < ADOQuery1->RecordCount(); ++r)
        if (ADOQuery1->Value(r, QStringLiteral("Autoid")).toLongLong() == id)
            grid->SetCurrentRecord(r);
}

void MasterSelFrm::onAddCategory()
{
    AddCategoryFromPicker(categoryTree, m_kind.sortMod, windowTitle());
}

void MasterSelFrm::onMultiSelect()
{
    // PostEdit commits a tick still being edited, so it is counted. The codes are gathered in row
    // order, and SelCodeCount mirrors their number.
    grid->PostEdit();
    PubState.SelCodes.clear();
    for (int r = 0; r < ADOQuery1->RecordCount(); ++r)
        if (ADOQuery1->Value(r, QStringLiteral("Sel")).toInt() != 0)
            PubState.SelCodes << ADOQuery1->Value(r, m_kind.codeCol).toString().trimmed();
    PubState.SelCodeCount = int(PubState.SelCodes.size());
    accept();
}

void RunMasterPicker(MasterSelFrm& picker, int multi, QString& name, QString& code)
{
    // The outputs are emptied first, so a cancelled pick returns empty. In multi mode the shared
    // selection is reset too, so no earlier selection carries over.
    name.clear();
    code.clear();
    if (multi != 0) {
        PubState.SelCodes.clear();
        PubState.SelCodeCount = 0;
    }
    // The layouts keep the tick column hidden; taking several shows it.
    ShowTickColumn(picker.grid, QStringLiteral("Sel"), multi != 0);
    ExecDialog(picker);
    // In single mode Code and Name are copied only when onSelect set IsOk.
    if (multi == 0 && picker.IsOk) {
        code = picker.Code;
        name = picker.Name;
    }
}

// ---------------------------------------------------------------- dialog

MasterAddFrm::MasterAddFrm(const MasterKind& kind, EditKind mode, qint64 autoid, QWidget* parent)
    : TBaseModZlAddfrm(parent), m_kind(kind), m_mode(mode), m_autoid(autoid)
{
    m_started = DmFrm->ADOSys.IsOpen() && DmFrm->ADOSys.Bool(Opt::IsSysStat);
    code = new QLineEdit(fieldsPanel);
    code->setObjectName(kind.codeCol);
    zdnum = new QCheckBox(kAuto, fieldsPanel);
    zdnum->setObjectName(QStringLiteral("zdnum"));
    name = new QLineEdit(fieldsPanel);
    name->setObjectName(kind.nameCol);
    stateLabel = new QLabel(fieldsPanel);
    stateLabel->setObjectName(QStringLiteral("lbstate"));
    // Only edit mode reads the row, once, into m_loaded. loaded() looks up keys in lower case.
    if (mode == EditKind::Edit)
        m_loaded = ReadMasterRow(kind, autoid);

    connect(zdnum, &QCheckBox::toggled, this, [this] { applyAutoCode(); });
    // Typing the prefix alone switches to automatic numbering.
    connect(code, &QLineEdit::textEdited, this, [this](const QString& t) {
        // This checks the character at index 2, right after a two-character prefix. With prefix
        // "P?", typing "P?" or "P?A" ticks the box, but "P?7" does not. Once zdnum is hidden in
        // edit mode, nothing is ticked.
        if (t.startsWith(m_kind.prefix, Qt::CaseInsensitive) &&
            (t.size() < 3 || !t.at(2).isDigit()) && !zdnum->isHidden())
            zdnum->setChecked(true);
    });
}

// Lower-cases the column, so "Grade" is found as "grade". A missing column gives an empty string.
QString MasterAddFrm::loaded(const QString& col) const
{
    return m_loaded.value(col.toLower()).toString().trimmed();
}

void MasterAddFrm::setMode(const QString& caption, bool autoNumber)
{
    setWindowTitle(caption +
                   (m_mode == EditKind::Add ? QStringLiteral("-新增") : QStringLiteral("-编辑")));
    if (m_mode == EditKind::Add) {
        Btadd->setText(QStringLiteral("新增"));
        Btclose->setText(QStringLiteral("取消"));
        stateLabel->setText(QStringLiteral("状态：新增"));
        // The fields are cleared before the tick is set. Because toggled fires only on a change,
        // applyAutoCode is called directly so that 自动编码 is written into the emptied box even when
        // the tick state stays the same.
        clearForNext();
        zdnum->setChecked(autoNumber);
        applyAutoCode();
        return;
    }
    Btadd->setText(QStringLiteral("保存"));
    Btclose->setText(QStringLiteral("退出"));
    cb1->hide();
    zdnum->hide();
    stateLabel->setText(QStringLiteral("状态：编辑"));
    const QString c = loaded(m_kind.codeCol);
    code->setText(c);
    name->setText(loaded(m_kind.nameCol));
    // A code of the automatic series, or one a bill already names, stays as
    // it is.
    code->setEnabled(!c.startsWith(m_kind.prefix, Qt::CaseInsensitive) && !CodeInUse(m_kind, c));
}

void MasterAddFrm::applyAutoCode()
{
    if (zdnum->isChecked()) {
        code->setText(kAuto);
        code->setEnabled(false);
        name->setFocus();
    } else {
        code->clear();
        code->setEnabled(true);
        code->setFocus();
    }
}

void MasterAddFrm::onSave()
{
    SaveRequest r;
    r.adding = m_mode == EditKind::Add;
    r.autoid = m_autoid;
    r.loaded = m_loaded;
    r.autoCode = r.adding && zdnum->isChecked();
    // With automatic numbering no code is sent. When editing with the code box disabled, the
    // stored code from m_loaded is sent instead of the box's text.
    r.code = r.autoCode ? QString() : code->text();
    if (!r.adding && !code->isEnabled())
        r.code = m_loaded.value(m_kind.codeCol.toLower()).toString();
    r.name = name->text();
    // gather lets the subclass add its own fields and stop the save by returning false.
    if (!gather(r))
        return;
    SaveOutcome o = SaveMaster(m_kind, r);
    if (o.kind == SaveOutcome::SameName) {
        if (MsgBox(MsgButtons::YesNo, MsgIcon::Question, o.message, QStringLiteral("提示信息")) !=
            1) {
            name->setFocus();
            return;
        }
        r.sameNameAccepted = true;
        o = SaveMaster(m_kind, r);
    }
    switch (o.kind) {
    case SaveOutcome::NoCode:
    case SaveOutcome::CodeTaken:
        ShowInfo(o.message);
        code->setFocus();
        return;
    case SaveOutcome::NoName:
    case SaveOutcome::SameName:
    case SaveOutcome::NameTaken:
        ShowInfo(o.message);
        name->setFocus();
        return;
    case SaveOutcome::Stale:
        ShowInfo(o.message);
        // A stale edit closes the dialog without setting IsOk.
        close();
        return;
    case SaveOutcome::Saved:
        break;
    }
    SavedAutoid = o.autoid;
    IsOk = 1;
    // When adding with cb1 ticked, the dialog stays open and empty for the next record. IsOk and
    // SavedAutoid still hold the last save.
    if (r.adding && cb1->isChecked()) {
        clearForNext();
        applyAutoCode();
        return;
    }
    accept();
}

// ---------------------------------------------------------------- opening

OpeningBoxes MakeOpeningBoxes(QWidget* parent, const QStringList& labels,
                              const QStringList& objects)
{
    OpeningBoxes o;
    o.group = new QGroupBox(QStringLiteral("期初数据"), parent);
    auto* og = new QHBoxLayout(o.group);
    // The three boxes are filled in the order first, second, balance. `labels` and `objects` are
    // read by index, and a missing entry gives an empty string.
    QLineEdit** boxes[] = {&o.first, &o.second, &o.balance};
    QValidator* money = MoneyValidator(o.group);
    for (int i = 0; i < 3; ++i) {
        auto* e = new QLineEdit(o.group);
        e->setObjectName(objects.value(i));
        // Only the two entered amounts get the money validator. The balance is computed and
        // read-only.
        if (i < 2)
            e->setValidator(money);
        og->addWidget(new QLabel(labels.value(i), o.group));
        og->addWidget(e);
        *boxes[i] = e;
    }
    o.balance->setReadOnly(true);
    // The lambda holds a copy of `o`, whose members point at the same boxes, so Exit works after
    // this function returns.
    QObject::connect(o.first, &QLineEdit::editingFinished, o.group, [o] { o.Exit(); });
    QObject::connect(o.second, &QLineEdit::editingFinished, o.group, [o] { o.Exit(); });
    return o;
}

// Empty boxes become "0" before the balance is computed. For example, "100" and "30.5" give 69.5,
// printed with up to 15 significant digits.
void OpeningBoxes::Exit() const
{
    if (first->text().trimmed().isEmpty())
        first->setText(QStringLiteral("0"));
    if (second->text().trimmed().isEmpty())
        second->setText(QStringLiteral("0"));
    balance->setText(
        QString::number(first->text().toDouble() - second->text().toDouble(), 'g', 15));
}

// ---------------------------------------------------------------- rows

FieldRows::FieldRows(QWidget* panel, QGridLayout* grid)
    : m_panel(panel), m_grid(grid ? grid : new QGridLayout(panel))
{
}

// Only boxes made here are listed for Clear. Combo boxes and other widgets have to be reset by the
// caller, as the grade combo is in KhSel.cpp.
QLineEdit* FieldRows::Box(const char* object)
{
    QLineEdit* e = MakeBox(m_panel, object);
    m_boxes << e;
    return e;
}

// The label goes in column 0 and the widget in column 1, with an optional second pair in columns 2
// and 3. A null widget leaves only the label, and the row count always advances.
void FieldRows::Row(const char* label, QWidget* w, const char* label2, QWidget* w2)
{
    m_grid->addWidget(new QLabel(QString::fromUtf8(label), m_panel), m_row, 0);
    if (w)
        m_grid->addWidget(w, m_row, 1);
    if (w2) {
        m_grid->addWidget(new QLabel(QString::fromUtf8(label2), m_panel), m_row, 2);
        m_grid->addWidget(w2, m_row, 3);
    }
    ++m_row;
}

void FieldRows::Wide(const char* label, QWidget* w)
{
    m_grid->addWidget(new QLabel(QString::fromUtf8(label), m_panel), m_row, 0);
    // The widget spans columns 1 to 3, while Span below fills all four columns.
    m_grid->addWidget(w, m_row++, 1, 1, 3);
}

void FieldRows::Span(QWidget* w)
{
    m_grid->addWidget(w, m_row++, 0, 1, 4);
}

// Makes two rows: the first carries `label` and the second "至", each with its own "..." button.
// The pick runs inside RunAction, and an empty result leaves the box untouched.
std::pair<QLineEdit*, QLineEdit*> FieldRows::CodeRange(const char* label, const char* objFrom,
                                                       const char* objTo,
                                                       const std::function<QString()>& pick)
{
    QLineEdit* from = Box(objFrom);
    QLineEdit* to = Box(objTo);
    for (QLineEdit* target : {from, to}) {
        auto* b = new QPushButton(QStringLiteral("..."), m_panel);
        QObject::connect(b, &QPushButton::clicked, target, [target, pick] {
            RunAction([target, pick] {
                const QString c = pick();
                if (!c.isEmpty())
                    target->setText(c);
            });
        });
        Row(target == from ? label : "至", target, "", b);
    }
    return {from, to};
}

void FieldRows::Clear() const
{
    for (QLineEdit* e : m_boxes)
        e->clear();
}

QWidget* SideBySide(QWidget* parent, QWidget* first, QWidget* second)
{
    auto* w = new QWidget(parent);
    auto* l = new QHBoxLayout(w);
    // Zero margins keep the pair lined up with the single boxes in the grid.
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(first);
    l->addWidget(second);
    return w;
}

QValidator* MoneyValidator(QObject* parent)
{
    // Accepts "", "12", "12." and "12.34", and rejects "12.345", "-1" and anything other than
    // digits and one point.
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("^\\d*\\.?\\d{0,2}$")),
                                           parent);
}
