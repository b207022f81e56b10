#pragma once

// What the windows of customers, suppliers and employees share: the list
// with its tree, the picker, and the add and edit dialog's code, name and
// save. Each family's windows derive from these and add their own boxes.

#include "BaseMdizl.h"
#include "BaseModSel.h"
#include "BaseModzlAdd.h"
#include "MasterOps.h"

#include <functional>
#include <vector>

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTreeWidgetItem;
class QValidator;

// The texts of a list window that differ by family.
struct MasterListTexts
{
    QString title;             // "客户资料": caption, help topic
    QString heading;           // "客户资料管理"
    QString rootName;          // "全部客户": the tree's root when the set has none
    QString status;            // "%1 ：共 %2 位客户": node caption, row count
    QString noRowsEdit;        // "无客户资料"
    QString noRowsDelete;      // "无客户数据！"
    QString askDelete;         // "确认删除客户  \" %1 \" 吗？"
    QString noRowsStop;        // "未选择客户数据!"
    QString askStop;           // "确定要禁用客户：“%1”吗？"
    QString askStopTitle;      // "确认"
    QString askDeleteCategory; // "确认删除客户类别：\" %1 \" 吗？"
    QString askDeleteCategoryTitle;
    QString groupGone;    // selecting a node whose group another operator deleted
    QString addGroupGone; // "新增" in such a node
    QString stopKind;     // "KH": the family in the deactivated-records dialog
    QString importKind;   // "kh": the family in the Excel import ("" for none)
};

// A master list: the tree of groups (categories or departments) beside the
// grid, the quick find, and the add, edit, delete and deactivate paths.
class MasterListFrm : public TbaseMdizlfrm
{
    Q_OBJECT
public:
    MasterListFrm(const MasterKind& kind, const QString& modKey, const MasterListTexts& texts,
                  QWidget* parent = nullptr);
    // Lists the selected group filtered by the quick-find box.
    void ListRows();
    // The selected node's group ("00" or "" at the root).
    QString SelectedSortnum() const;

protected:
    // Fills the tree, selecting its root, and returns the root; by default
    // the family's category tree.
    virtual QTreeWidgetItem* fillTree();
    // Whether a group still exists (another operator may have deleted it).
    virtual bool groupExists(const QString& sortnum) const;
    // Opens the family's add or edit dialog; the saved row's Autoid or 0.
    virtual qint64 editRecord(EditKind mode, qint64 autoid) = 0;
    // The family's advanced search; an empty sql when cancelled.
    virtual SqlWithBinds findWhere() = 0;

    // Loads the grid's columns, fills the tree and lists its root; derived
    // lists call it once built.
    void init();
    void loadTree();
    qint64 currentAutoid() const;
    QString currentName() const;
    // Lists again and makes the row of this Autoid current.
    void listAndSelect(qint64 autoid);

    void onAdd() override;
    void onEdit() override;
    void onDelete() override;
    void onDeactivate() override;
    void onReactivate() override;
    void onImport() override;
    void onAddCategory() override;
    void onEditCategory() override;
    void onDeleteCategory() override;
    void onRefresh() override;
    void onFind() override;
    void onQuickFind() override { ListRows(); }

    const MasterKind& m_kind;
    const MasterListTexts m_texts;
    QString m_groupName; // the selected node's caption

private:
    void updateStatus();
};

// A find type of a picker and the columns it searches.
struct PickerFind
{
    QString caption;
    QStringList columns;
};

// A master picker: the tree of groups, the find box, single or multiple
// choice, and adding a record on the spot (with the list's add right).
class MasterSelFrm : public TBaseModSelfrm
{
    Q_OBJECT
public:
    // rightKey: the list's module key, whose add right adding here needs.
    // extraCols: computed columns added to the listed rows.
    MasterSelFrm(const MasterKind& kind, const QString& rightKey, int multi,
                 std::vector<PickerFind> finds, const QString& extraCols = {},
                 QWidget* parent = nullptr);
    QString Code, Name;
    void ListRows();

protected:
    // Opens the family's add dialog for the selected node; the new Autoid or 0.
    virtual qint64 addRecord(const QTreeWidgetItem* node) = 0;

    void onSelect() override;
    void onAdd() override;
    void onAddCategory() override;
    void onMultiSelect() override;

    const MasterKind& m_kind;

private:
    QString m_rightKey;
    std::vector<PickerFind> m_finds;
    QString m_extraCols;
};

// Runs a picker and hands back its choice: code and name, empty when
// nothing was chosen or after a multi-select (whose codes go to
// PubState.SelCodes).
void RunMasterPicker(MasterSelFrm& picker, int multi, QString& name, QString& code);

// The add and edit dialog of a master record: code with 自动编码, name, the
// state line, and the save with its questions and refusals. A derived dialog
// lays these out among its own boxes, gives the other columns in gather()
// and empties its boxes for the next record in clearForNext().
class MasterAddFrm : public TBaseModZlAddfrm
{
    Q_OBJECT
public:
    MasterAddFrm(const MasterKind& kind, EditKind mode, qint64 autoid, QWidget* parent = nullptr);
    QLineEdit* code;    // the code column's box
    QCheckBox* zdnum;   // "自动编码"
    QLineEdit* name;    // the name column's box
    QLabel* stateLabel; // "状态："
    qint64 SavedAutoid = 0;

protected:
    // The other columns of the record; false stops the save (the dialog has
    // said why).
    virtual bool gather(SaveRequest& r) = 0;
    virtual void clearForNext() = 0;
    // Captions, buttons and the state line of the mode; in edit mode the
    // code and name from the row, and the code locked when it is automatic
    // or a bill uses it. Derived dialogs call it once built.
    void setMode(const QString& caption, bool autoNumber);
    void applyAutoCode();
    // A column of the row as loaded for editing, trimmed.
    QString loaded(const QString& col) const;

    void onSave() override;

    const MasterKind& m_kind;
    const EditKind m_mode;
    const qint64 m_autoid;
    QVariantMap m_loaded;
    bool m_started = false; // the account set is started
};

// The opening balances of a partner: two amounts and their difference.
struct OpeningBoxes
{
    QGroupBox* group = nullptr;
    QLineEdit *first = nullptr, *second = nullptr, *balance = nullptr;
    // Puts "0" into an empty amount and sets the difference.
    void Exit() const;
};
// labels and object names: the two amounts and the balance.
OpeningBoxes MakeOpeningBoxes(QWidget* parent, const QStringList& labels,
                              const QStringList& objects);

// The name of a category for a record's box: "未分类" for none, the fallback
// when the category is gone.
QString SortNameOf(const QString& modname, const QString& sortnum, const QString& fallback);

// A line box with an object name.
QLineEdit* MakeBox(QWidget* parent, const char* object);

// The auto-numbering option of new records.
bool AutoNumberOption();

// Labelled boxes laid out in rows of one or two, as the dialogs and the
// searches show them.
class FieldRows
{
public:
    // On `grid` when given, else on a new grid of the panel.
    explicit FieldRows(QWidget* panel, QGridLayout* grid = nullptr);
    QLineEdit* Box(const char* object);
    void Row(const char* label, QWidget* w, const char* label2 = nullptr, QWidget* w2 = nullptr);
    // One box over the whole row.
    void Wide(const char* label, QWidget* w);
    // A widget over the whole row, without a label.
    void Span(QWidget* w);
    // A code range "<label>" ... "至": two boxes, each with a button that
    // puts the code chosen with `pick` (empty: nothing chosen) into its box.
    std::pair<QLineEdit*, QLineEdit*> CodeRange(const char* label, const char* objFrom,
                                                const char* objTo,
                                                const std::function<QString()>& pick);
    // Empties the boxes made by Box.
    void Clear() const;
    QGridLayout* Grid() const { return m_grid; }
    int NextRow() const { return m_row; }

private:
    QWidget* m_panel;
    QGridLayout* m_grid;
    int m_row = 0;
    QList<QLineEdit*> m_boxes;
};

// Two widgets side by side (a box and its button), as one.
QWidget* SideBySide(QWidget* parent, QWidget* first, QWidget* second);

// Digits and one point with at most 2 decimals.
QValidator* MoneyValidator(QObject* parent);
