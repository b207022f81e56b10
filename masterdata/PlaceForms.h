#pragma once

// The flat master lists and their dialogs and pickers: departments
// "部门资料管理", warehouses "仓库资料", settlement accounts "结算账户",
// expense items "费用项目" with their categories, and other income and
// expense items "其他收支项目".
//
// Pickers return the chosen code as stored (for the items: the Autoid as
// text), empty when nothing was chosen. Deactivated records never reach
// them.

#include "BaseMdizl.h"
#include "BaseModSel.h"
#include "BaseModzlAdd.h"
#include "PlaceOps.h"

#include <QHash>
#include <QPointer>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;
class QToolButton;

class TPlaceListfrm;
class TZ_Farefrm;
class TZ_Bankfrm;

// Departments.
TPlaceListfrm* OpenBmList(const QString& callerName = {});
// With a department tree (the employee list's), an add puts a node for each
// new department under the tree's top node, its bmnum in Qt::UserRole, and
// an edit renames the tree's current node. Returns the Autoid of the last
// saved row, 0 when nothing was saved.
qint64 EditBm(EditKind mode, qint64 autoid, const QString& callerName, bool autoNumber,
              QTreeWidget* tree = nullptr);
QString SelectBm(const QString& callerName);

// Warehouses.
TPlaceListfrm* OpenCkList();
qint64 EditCk(EditKind mode, qint64 autoid, const QString& callerName, bool autoNumber);
QString SelectCk(const QString& callerName);

// Settlement accounts.
TZ_Bankfrm* OpenBankList(const QString& callerName = {});
qint64 EditBank(EditKind mode, qint64 autoid, const QString& callerName, bool autoNumber);
QString SelectBank(const QString& callerName);

// Expense items and their categories.
TZ_Farefrm* OpenFareList();
// A new item goes into the category sortnum (the category's Autoid as
// text; empty for none).
qint64 EditFareItem(EditKind mode, qint64 autoid, const QString& sortnum, const QString& sortname);
// Adds a category (autoid 0) or renames one; with a tree, a new category
// becomes a child of its top node (Autoid in Qt::UserRole) and a rename
// renames the current node. Returns the category's Autoid, 0 when nothing
// was saved.
qint64 EditOthSort(EditKind mode, const QString& modname, qint64 autoid, const QString& callerName,
                   QTreeWidget* tree = nullptr);
QString SelectFareItem(const QString& callerName);

// Other income and expense items. `fixedDirection` "in" or "out" fixes the
// direction box; empty lets the operator choose.
TPlaceListfrm* OpenOthIOList();
qint64 EditOthIOItem(EditKind mode, qint64 autoid, const QString& fixedDirection);
// direction: 0 income, 1 expense.
QString SelectOthIOItem(const QString& callerName, int direction);

// A box of a flat family's dialog.
struct PlaceField
{
    enum Type { Line, Remark, Money, Combo, Display };
    QString col;   // the column it is saved to and loaded from
    QString label; // its caption
    Type type = Line;
    QStringList items;        // Combo: its items
    QString indexCol;         // Combo: the column that takes the item's index
    bool hidden = false;      // kept and saved, not shown
    bool openingOnly = false; // shown and saved only before the start
};

// What one family's dialog is made of.
struct PlaceDialogSpec
{
    const MasterKind* kind = nullptr;
    QString objectName;
    QString caption;
    QString group;
    QString codeLabel; // empty: the family has no code
    QString nameLabel;
    std::vector<PlaceField> fields;
};

// The add and edit dialog of a flat family: code with 自动编码, name and
// the family's boxes; saving goes through SaveMaster.
class TPlaceAddfrm : public TBaseModZlAddfrm
{
    Q_OBJECT
public:
    TPlaceAddfrm(const PlaceDialogSpec& spec, EditKind mode, qint64 autoid, bool autoNumber,
                 QWidget* parent = nullptr);
    QLineEdit* code = nullptr;
    QCheckBox* zdnum = nullptr; // "自动编码"
    QLineEdit* name = nullptr;
    // The family's boxes, by column.
    QWidget* Field(const QString& col) const;
    QLineEdit* Line(const QString& col) const;
    QComboBox* Combo(const QString& col) const;
    // Values written on add only (the category of a new expense item).
    QVariantMap AddValues;
    // Fixes a combo box to an item and disables it (the direction of an
    // item added from a picker).
    void FixCombo(const QString& col, int index);
    // Runs after every successful save with the saved row's Autoid and code.
    std::function<void(EditKind, qint64, const QString&)> AfterSave;
    qint64 SavedAutoid = 0;

protected:
    void onSave() override;

private:
    void clearForNext();
    PlaceDialogSpec m_spec;
    EditKind m_mode;
    qint64 m_autoid;
    QVariantMap m_loaded;
    std::vector<std::pair<PlaceField, QWidget*>> m_boxes;
    QHash<QString, int> m_fixed;
    bool m_started = false;
};

// The category dialog of expense items.
class TZ_OthSortFrm : public TBaseModZlAddfrm
{
    Q_OBJECT
public:
    TZ_OthSortFrm(EditKind mode, const QString& modname, qint64 autoid, QWidget* parent = nullptr);
    QLineEdit* name = nullptr; // "类别名称："
    void SetTree(QTreeWidget* tree) { m_tree = tree; }
    qint64 SavedAutoid = 0;

protected:
    void onSave() override;

private:
    EditKind m_mode;
    QString m_modname;
    qint64 m_autoid;
    QTreeWidget* m_tree = nullptr;
};

// What one flat list is made of.
struct PlaceListSpec
{
    const MasterKind* kind = nullptr;
    QString modKey, modName, objectName, caption, heading;
    QString gridKey;         // its layout under "zl"
    bool savesLayout = true; // changed widths saved on closing
    bool autoNumber = true;  // offers 新增时自动编码
    bool exports = false;
    QString statusFmt;    // %1 the number of rows
    QString msgEditEmpty; // 修改 with no rows
    QString msgDelEmpty;  // 删除 with no rows
    QString delConfirm;   // %1 the name
    // Opens the family's dialog; returns the saved Autoid, 0 for none.
    std::function<qint64(EditKind, qint64 autoid, bool autoNumber)> edit;
};

class TPlaceListfrm : public TbaseMdizlfrm
{
    Q_OBJECT
public:
    TPlaceListfrm(const PlaceListSpec& spec, QWidget* parent = nullptr);
    ListLayoutRef SavedLayout() const override;
    virtual void ListRows();
    const PlaceListSpec& Spec() const { return m_spec; }

protected:
    void onAdd() override;
    void onEdit() override;
    void onDelete() override;
    void onRefresh() override;
    // The rows' query; the expense list narrows it to its category.
    virtual SqlWithBinds listSql() const;
    virtual qint64 addRow();
    void updateStatus();
    qint64 currentAutoid() const;
    QString currentName() const;
    void selectAutoid(qint64 id);
    PlaceListSpec m_spec;
};

class TZ_Bankfrm : public TPlaceListfrm
{
    Q_OBJECT
public:
    explicit TZ_Bankfrm(QWidget* parent = nullptr);
    QToolButton* Brecalc = nullptr; // "重新计算"
    void ListRows() override;

protected:
    void onEdit() override;
    void onRefresh() override;

private:
    void showBalanceColumns();
};

class TZ_Farefrm : public TPlaceListfrm
{
    Q_OBJECT
public:
    explicit TZ_Farefrm(QWidget* parent = nullptr);
    // The current category's Autoid as text, empty at the root.
    QString SelectedSortnum() const;

protected:
    void onAdd() override;
    void onAddCategory() override;
    void onEdit() override;
    void onEditCategory() override;
    void onDelete() override;
    void onDeleteCategory() override;
    void onRefresh() override;
    SqlWithBinds listSql() const override;

private:
    void loadTree();
};

class TPlaceSelfrm;

// What one flat picker is made of.
struct PlaceSelSpec
{
    const MasterKind* kind = nullptr;
    QString objectName, caption, modKey, modName, gridKey;
    QString listModKey;       // the list whose add right 新增 needs
    QString resultCol;        // the column returned (trimmed)
    bool closeOnEmpty = true; // 选择 on an empty list closes the picker
    QString where;            // a fixed condition of the rows, with its values
    Binds binds;
    std::function<qint64(TPlaceSelfrm&)> add; // 新增: the saved Autoid, 0 for none
};

class TPlaceSelfrm : public TBaseModSelfrm
{
    Q_OBJECT
public:
    TPlaceSelfrm(const PlaceSelSpec& spec, QWidget* parent = nullptr);
    QString Code;
    void ListRows();
    // The fare picker's current category.
    QString SelectedSortnum() const;

protected:
    void onSelect() override;
    void onAdd() override;
    void onAddCategory() override;

private:
    PlaceSelSpec m_spec;
};

// The category tree of expense items: a root "所有类别" and one node per
// category with its Autoid in Qt::UserRole.
QTreeWidgetItem* FillOthSortTree(QTreeWidget* tree, const QString& modname);
