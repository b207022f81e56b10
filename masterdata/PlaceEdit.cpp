/*
 * Builds the add and edit dialogs of several small master-data families (departments, warehouses,
 * settlement accounts, fee items, other income and expense items) from one class, TPlaceAddfrm,
 * driven by a PlaceDialogSpec. A spec decides whether there is a code row with an auto-code box,
 * the name label, and extra fields that are line edits, read-only displays, money edits, remarks
 * or combo boxes. In edit mode the constructor loads the row. onSave gathers a SaveRequest for
 * SaveFromDialog and then calls AfterSave, which callers use to update a tree. Each Edit* function
 * builds its spec, adjusts the dialog, runs it modally and returns the last saved Autoid.
 * TZ_OthSortFrm is a separate one-field dialog for fee categories, saved through SaveOthSort.
 */
#include "PlaceForms.h"

#include "DialogExec.h"
#include "Dialogs.h"
#include "MasterDialog.h"
#include "SysPub.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The account set counts as started only when the system database is open and its IsSysStat option
// is true. Opening-only fields are then neither shown nor saved.
bool accountSetStarted()
{
    return DmFrm->ADOSys.IsOpen() && DmFrm->ADOSys.Bool(Opt::IsSysStat);
}

PlaceDialogSpec bmSpec()
{
    return {&BmKind(),
            QStringLiteral("TZ_BmAddfrm"),
            QStringLiteral("部门资料添加"),
            QStringLiteral("部门资料"),
            QStringLiteral("部门编码*"),
            QStringLiteral("部门名称*"),
            {{QStringLiteral("Entmen"), QStringLiteral("部门主管")},
             {QStringLiteral("rem"), QStringLiteral("备注"), PlaceField::Remark}}};
}

PlaceDialogSpec ckSpec()
{
    // The type box is kept hidden: new warehouses are ordinary ones and an
    // edit keeps the stored type.
    return {&CkKind(),
            QStringLiteral("TZ_CkAddfrm"),
            QStringLiteral("仓库资料"),
            QStringLiteral("仓库资料"),
            QStringLiteral("仓库编码*"),
            QStringLiteral("仓库名称*"),
            {{QStringLiteral("Entmen"), QStringLiteral("库 管 员")},
             {QStringLiteral("Cktype"), QStringLiteral("仓库类型"), PlaceField::Combo, CkTypes(),
              QStringLiteral("Cktypenum"), true},
             {QStringLiteral("rem"), QStringLiteral("备注"), PlaceField::Remark}}};
}

// With no group, the fields are laid out directly on the panel. The last flag of QcBankBal marks
// the opening balance as opening-only, so it disappears once the account set is started.
PlaceDialogSpec bankSpec()
{
    return {&BankKind(),
            QStringLiteral("TZ_bankAddfrm"),
            QStringLiteral("结算账户管理"),
            QString(),
            QStringLiteral("账户编码*："),
            QStringLiteral("账户名称*："),
            {{QStringLiteral("Yhname"), QStringLiteral("开户银行 ：")},
             {QStringLiteral("Yhnum"), QStringLiteral("银行账号 ：")},
             {QStringLiteral("rem"), QStringLiteral("备    注 ："), PlaceField::Remark},
             {QStringLiteral("QcBankBal"),
              QStringLiteral("期初余额："),
              PlaceField::Money,
              {},
              {},
              false,
              true}}};
}

// With no code label there is no code row and no auto-coding. Sortname is a read-only display that
// the caller fills through AddValues; it is never saved from the box itself.
PlaceDialogSpec fareSpec()
{
    return {&FareKind(),
            QStringLiteral("TZ_FareAddfrm"),
            QStringLiteral("费用项目管理"),
            QString(),
            QString(),
            QStringLiteral("费用项目*："),
            {{QStringLiteral("Sortname"), QStringLiteral("类    别 ："), PlaceField::Display},
             {QStringLiteral("Rem"), QStringLiteral("说    明 ："), PlaceField::Remark}}};
}

// The chosen type's position is saved in Othiotypenum beside its text; EditOthIOItem can lock it.
PlaceDialogSpec othioSpec()
{
    return {&OthIOKind(),
            QStringLiteral("TZ_OthIOAddfrm"),
            QStringLiteral("其他收支项目"),
            QString(),
            QString(),
            QStringLiteral("收支项目*："),
            {{QStringLiteral("Othiotype"), QStringLiteral("类    型*："), PlaceField::Combo,
              OthIOTypes(), QStringLiteral("Othiotypenum")},
             {QStringLiteral("Rem"), QStringLiteral("说    明 ："), PlaceField::Remark}}};
}

// Runs a family's dialog and hands back the last saved row.
qint64 runPlaceDialog(TPlaceAddfrm& f, const QString& callerName)
{
    f.CallFrom = callerName;
    ExecDialog(f);
    return f.SavedAutoid;
}

} // namespace

// The constructor builds the form from the spec and either clears it for a new entry or fills it
// from the stored row.
TPlaceAddfrm::TPlaceAddfrm(const PlaceDialogSpec& spec, EditKind mode, qint64 autoid,
                           bool autoNumber, QWidget* parent)
    : TBaseModZlAddfrm(parent), m_spec(spec), m_mode(mode), m_autoid(autoid)
{
    setObjectName(spec.objectName);
    m_started = accountSetStarted();
    const MasterKind& k = *spec.kind;
    auto* outer = new QVBoxLayout(fieldsPanel);
    QWidget* holder = fieldsPanel;
    if (!spec.group.isEmpty()) {
        auto* g = new QGroupBox(spec.group, fieldsPanel);
        outer->addWidget(g);
        holder = g;
    }
    auto* form = new QFormLayout();
    if (holder == fieldsPanel)
        outer->addLayout(form);
    else
        holder->setLayout(form);

    name = new QLineEdit(holder);
    name->setObjectName(k.nameCol);
    // code and zdnum are created only for families with a code label and stay null otherwise,
    // which is why every later use checks them first.
    if (!spec.codeLabel.isEmpty()) {
        code = new QLineEdit(holder);
        code->setObjectName(k.codeCol);
        zdnum = new QCheckBox(QStringLiteral("自动编码"), holder);
        zdnum->setObjectName(QStringLiteral("zdnum"));
        auto* row = new QHBoxLayout();
        row->addWidget(code, 1);
        row->addWidget(zdnum);
        form->addRow(spec.codeLabel, row);
        connect(zdnum, &QCheckBox::toggled, this, [this] { ApplyAutoCode(code, zdnum, name); });
        WatchCodePrefix(code, zdnum, k.prefix);
    }
    // An item's category comes before its name.
    auto addField = [&](const PlaceField& f) {
        QWidget* w = nullptr;
        if (f.type == PlaceField::Combo) {
            auto* c = new QComboBox(holder);
            c->addItems(f.items);
            w = c;
        } else {
            auto* e = new QLineEdit(holder);
            if (f.type == PlaceField::Display)
                e->setReadOnly(true);
            if (f.type == PlaceField::Money)
                e->setValidator(new QRegularExpressionValidator(
                    QRegularExpression(QStringLiteral("^-?\\d*\\.?\\d{0,2}$")), e));
            w = e;
        }
        w->setObjectName(f.col);
        form->addRow(f.label, w);
        // A row is shown unless the spec hides it or it is opening-only in a started account set.
        // A hidden combo still takes part in loading and saving.
        const bool shown = !f.hidden && !(f.openingOnly && m_started);
        form->setRowVisible(w, shown);
        m_boxes.emplace_back(f, w);
    };
    // Display fields are laid out first, then the name, then all other fields, each group in spec
    // order.
    for (const PlaceField& f : spec.fields)
        if (f.type == PlaceField::Display)
            addField(f);
    form->addRow(spec.nameLabel, name);
    for (const PlaceField& f : spec.fields)
        if (f.type != PlaceField::Display)
            addField(f);
    // Height grows by 32 per row: the settlement account's four fields give 120 + 32 × 6 = 312.
    resize(380, 120 + 32 * int(m_boxes.size() + 2));

    // In Add mode, the form is cleared and auto-coding is set from the caller's choice.
    // ApplyAutoCode then decides the code box's state and focus.
    if (mode == EditKind::Add) {
        setWindowTitle(spec.caption + QStringLiteral("-新增"));
        Btadd->setText(QStringLiteral("新增"));
        Btclose->setText(QStringLiteral("取消"));
        clearForNext();
        if (zdnum) {
            zdnum->setChecked(autoNumber);
            ApplyAutoCode(code, zdnum, name);
        } else {
            name->setFocus();
        }
        return;
    }
    setWindowTitle(spec.caption + QStringLiteral("-编辑"));
    Btadd->setText(QStringLiteral("保存"));
    Btclose->setText(QStringLiteral("退出"));
    cb1->hide();
    m_loaded = ReadMasterRow(k, autoid);
    // Looks up the loaded row by the lower-cased column name.
    auto v = [this](const QString& c) { return m_loaded.value(c.toLower()); };
    name->setText(v(k.nameCol).toString().trimmed());
    if (code) {
        zdnum->hide();
        const QString c = v(k.codeCol).toString().trimmed();
        code->setText(c);
        // Whether the stored code may still be changed is decided by CodeEditable; a disabled code
        // is sent back unchanged on save.
        code->setEnabled(CodeEditable(k, c));
    }
    for (auto& [f, w] : m_boxes) {
        if (auto* c = qobject_cast<QComboBox*>(w)) {
            const QVariant i = v(f.indexCol);
            const int byText = c->findText(v(f.col).toString().trimmed());
            // A stored index is used when it is in range. Otherwise the stored text is looked up,
            // and failing that the first entry is chosen: a stored Cktypenum of 5 with three types
            // falls back to the text.
            c->setCurrentIndex(i.isValid() && !i.isNull() && i.toInt() >= 0 &&
                                       i.toInt() < c->count()
                                   ? i.toInt()
                                   : qMax(0, byText));
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            const QString t = v(f.col).toString();
            // Remarks keep their spacing, money is normalised by FixNumText, and other text is
            // trimmed.
            e->setText(f.type == PlaceField::Remark  ? t
                       : f.type == PlaceField::Money ? FixNumText(t.trimmed())
                                                     : t.trimmed());
        }
    }
    name->setFocus();
}

// Matches the column case-insensitively and returns null when the spec has no such field, so Line
// and Combo can return null too.
QWidget* TPlaceAddfrm::Field(const QString& col) const
{
    for (const auto& [f, w] : m_boxes)
        if (f.col.compare(col, Qt::CaseInsensitive) == 0)
            return w;
    return nullptr;
}

QLineEdit* TPlaceAddfrm::Line(const QString& col) const
{
    return qobject_cast<QLineEdit*>(Field(col));
}

QComboBox* TPlaceAddfrm::Combo(const QString& col) const
{
    return qobject_cast<QComboBox*>(Field(col));
}

// The fixed index is remembered so that clearForNext restores it after each save in place of 0.
// The combo is disabled so the operator cannot change it.
void TPlaceAddfrm::FixCombo(const QString& col, int index)
{
    m_fixed.insert(col, index);
    if (QComboBox* c = Combo(col)) {
        c->setCurrentIndex(index);
        c->setEnabled(false);
    }
}

// Combos go back to their fixed index or the first entry. Display lines are filled from AddValues,
// money starts at "0" and other lines are emptied. The code box is left to ApplyAutoCode.
void TPlaceAddfrm::clearForNext()
{
    name->clear();
    for (auto& [f, w] : m_boxes) {
        if (auto* c = qobject_cast<QComboBox*>(w)) {
            c->setCurrentIndex(m_fixed.value(f.col, 0));
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            if (f.type == PlaceField::Display)
                e->setText(AddValues.value(f.col).toString().trimmed());
            else
                e->setText(f.type == PlaceField::Money ? QStringLiteral("0") : QString());
        }
    }
}

void TPlaceAddfrm::onSave()
{
    const MasterKind& k = *m_spec.kind;
    SaveRequest r;
    r.adding = m_mode == EditKind::Add;
    r.autoid = m_autoid;
    r.loaded = m_loaded;
    if (code) {
        r.autoCode = r.adding && zdnum->isChecked();
        r.code = r.autoCode ? QString() : code->text();
        // A code that could not be edited is sent exactly as it was loaded, untrimmed.
        if (!r.adding && !code->isEnabled())
            r.code = m_loaded.value(k.codeCol.toLower()).toString();
    }
    r.name = name->text();
    for (const auto& [f, w] : m_boxes) {
        // Display fields and, once the account set is started, opening-only fields never reach the
        // save.
        if (f.type == PlaceField::Display || (f.openingOnly && m_started))
            continue;
        if (auto* c = qobject_cast<QComboBox*>(w)) {
            r.values.insert(f.col, c->currentText());
            if (!f.indexCol.isEmpty())
                r.values.insert(f.indexCol, c->currentIndex());
        } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
            if (f.type == PlaceField::Money)
                r.values.insert(f.col, e->text().toDouble());
            else
                r.values.insert(f.col,
                                f.type == PlaceField::Remark ? e->text() : e->text().trimmed());
        }
    }
    // AddValues are merged last, so they replace a box value of the same column. For a fee item,
    // this is how Sortnum and Sortname are saved.
    if (r.adding)
        for (auto it = AddValues.cbegin(); it != AddValues.cend(); ++it)
            r.values.insert(it.key(), it.value());
    const SaveOutcome o = SaveFromDialog(k, r, code, name, this);
    // On a refusal or failure the dialog stays open with the operator's input.
    if (o.kind != SaveOutcome::Saved)
        return;
    SavedAutoid = o.autoid;
    IsOk = 1;
    if (AfterSave)
        AfterSave(m_mode, o.autoid, o.code);
    // With cb1 checked, an addition clears the form for the next entry instead of closing. cb1 is
    // hidden in edit mode.
    if (r.adding && cb1->isChecked()) {
        clearForNext();
        if (zdnum)
            ApplyAutoCode(code, zdnum, name);
        else
            name->setFocus();
        return;
    }
    accept();
}

// With a tree, an edit renames the current node. An addition appends a node under the first
// top-level item, or at the top when the tree is empty, and keeps its code under Qt::UserRole. The
// callback captures f by reference, which holds while runPlaceDialog runs.
qint64 EditBm(EditKind mode, qint64 autoid, const QString& callerName, bool autoNumber,
              QTreeWidget* tree)
{
    TPlaceAddfrm f(bmSpec(), mode, autoid, autoNumber);
    if (tree)
        f.AfterSave = [tree, &f](EditKind m, qint64, const QString& code) {
            const QString n = f.name->text().trimmed();
            if (m == EditKind::Edit) {
                if (QTreeWidgetItem* cur = tree->currentItem())
                    cur->setText(0, n);
                return;
            }
            QTreeWidgetItem* top = tree->topLevelItem(0);
            auto* node = top ? new QTreeWidgetItem(top, {n}) : new QTreeWidgetItem(tree, {n});
            node->setData(0, Qt::UserRole, code.trimmed());
        };
    return runPlaceDialog(f, callerName);
}

qint64 EditCk(EditKind mode, qint64 autoid, const QString& callerName, bool autoNumber)
{
    TPlaceAddfrm f(ckSpec(), mode, autoid, autoNumber);
    return runPlaceDialog(f, callerName);
}

qint64 EditBank(EditKind mode, qint64 autoid, const QString& callerName, bool autoNumber)
{
    TPlaceAddfrm f(bankSpec(), mode, autoid, autoNumber);
    return runPlaceDialog(f, callerName);
}

// The constructor already cleared the form before AddValues existed, so the category display is
// filled here. Its values are then saved through the AddValues merge in onSave.
qint64 EditFareItem(EditKind mode, qint64 autoid, const QString& sortnum, const QString& sortname)
{
    TPlaceAddfrm f(fareSpec(), mode, autoid, false);
    if (mode == EditKind::Add) {
        f.AddValues = {{QStringLiteral("Sortnum"), sortnum.trimmed()},
                       {QStringLiteral("Sortname"), sortname.trimmed()}};
        f.Line(QStringLiteral("Sortname"))->setText(sortname.trimmed());
    }
    return runPlaceDialog(f, QString());
}

// "in" fixes the first type; any other non-empty direction fixes the second.
qint64 EditOthIOItem(EditKind mode, qint64 autoid, const QString& fixedDirection)
{
    TPlaceAddfrm f(othioSpec(), mode, autoid, false);
    if (!fixedDirection.isEmpty())
        f.FixCombo(QStringLiteral("Othiotype"), fixedDirection == QLatin1String("in") ? 0 : 1);
    return runPlaceDialog(f, QString());
}

TZ_OthSortFrm::TZ_OthSortFrm(EditKind mode, const QString& modname, qint64 autoid, QWidget* parent)
    : TBaseModZlAddfrm(parent), m_mode(mode), m_modname(modname), m_autoid(autoid)
{
    setObjectName(QStringLiteral("TZ_OthSortFrm"));
    auto* form = new QFormLayout(fieldsPanel);
    name = new QLineEdit(fieldsPanel);
    name->setObjectName(QStringLiteral("Sortname"));
    form->addRow(QStringLiteral("类别名称："), name);
    resize(320, 130);
    if (mode == EditKind::Add) {
        setWindowTitle(QStringLiteral("费用类别管理-新增"));
        Btadd->setText(QStringLiteral("新增(&A)"));
        Btclose->setText(QStringLiteral("取消(&C)"));
    } else {
        setWindowTitle(QStringLiteral("费用类别管理-编辑"));
        Btadd->setText(QStringLiteral("保存(&A)"));
        Btclose->setText(QStringLiteral("退出(&C)"));
        cb1->hide();
        name->setText(OthSortName(modname, autoid));
    }
    name->setFocus();
}

// Adding passes 0 as the Autoid. A stale row closes the dialog after the message, while any other
// refusal keeps it open for correction. A new node is added to the tree only when the tree has a
// top-level item; it carries the new Autoid as text.
void TZ_OthSortFrm::onSave()
{
    const OthSortOutcome o =
        SaveOthSort(m_modname, m_mode == EditKind::Add ? 0 : m_autoid, name->text());
    if (!o.done) {
        ShowInfo(o.message);
        if (o.stale)
            reject();
        else
            name->setFocus();
        return;
    }
    SavedAutoid = o.autoid;
    IsOk = 1;
    if (m_tree) {
        if (m_mode == EditKind::Edit) {
            if (QTreeWidgetItem* cur = m_tree->currentItem())
                cur->setText(0, name->text().trimmed());
        } else if (QTreeWidgetItem* top = m_tree->topLevelItem(0)) {
            auto* node = new QTreeWidgetItem(top, {name->text().trimmed()});
            node->setData(0, Qt::UserRole, QString::number(o.autoid));
        }
    }
    if (m_mode == EditKind::Add && cb1->isChecked()) {
        name->clear();
        name->setFocus();
        return;
    }
    accept();
}

// In edit mode, an empty loaded name is taken to mean the category was changed or deleted
// elsewhere, so the dialog is never shown and 0 is returned.
qint64 EditOthSort(EditKind mode, const QString& modname, qint64 autoid, const QString& callerName,
                   QTreeWidget* tree)
{
    TZ_OthSortFrm f(mode, modname, autoid);
    f.CallFrom = callerName;
    f.SetTree(tree);
    if (mode == EditKind::Edit && f.name->text().isEmpty()) {
        ShowInfo(QStringLiteral("所选类别已被其他用户修改或删除！"));
        return 0;
    }
    ExecDialog(f);
    return f.SavedAutoid;
}
