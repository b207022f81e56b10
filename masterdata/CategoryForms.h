#pragma once

// The category dialog "类别管理", the category picker "类别选择窗口", and the
// category commands that every list and picker with a tree shares: a list
// or picker calls them with its tree and its family ("GS", "KH", "GYS").

#include "BaseModzlAdd.h"
#include "ElidedLabel.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// Adds a category under `sortnum` ("Add", with "连续新增" any number) or
// renames it ("Edit"); `fnum` is its parent. The caller's tree gets the new
// nodes or the new name at once. Returns the code of the last category
// saved, empty when none was.
QString EditSort(EditKind mode, const QString& modname, const QString& fnum, const QString& sortnum,
                 const QString& callerName, QTreeWidget* tree);

// A list's "新增类别" and "修改类别" on its selected node (the list's base
// has checked the right): the category is read again and the limits are
// checked before the dialog opens.
void AddCategoryFromList(QTreeWidget* tree, const QString& modname, const QString& callerName);
void EditCategoryFromList(QTreeWidget* tree, const QString& modname, const QString& callerName);
// A picker's "新增类别": the same right as the family's list, then as above.
void AddCategoryFromPicker(QTreeWidget* tree, const QString& modname, const QString& callerName);

// The picker of a category ("GS", "KH", "GYS") or of a member card type
// ("HY", whose code is the type's Autoid, "Main" for the top node). Both
// texts are empty when nothing was chosen.
void SelectSort(const QString& modname, QString& name, QString& code);

class TZ_Sortfrm : public TBaseModZlAddfrm
{
    Q_OBJECT
public:
    TZ_Sortfrm(EditKind mode, const QString& modname, const QString& fnum, const QString& sortnum,
               QTreeWidget* tree, QWidget* parent = nullptr);
    ElidedLabel* parentLabel; // "上级类别："
    QLineEdit* sortName;      // "类别名称："
    QString SavedSortnum;     // the last category saved

protected:
    void onSave() override;

private:
    EditKind m_mode;
    QString m_modname, m_fnum, m_sortnum, m_loadedName;
    QTreeWidget* m_tree;
};

class TSel_Sortfrm : public TBaseModfrm
{
    Q_OBJECT
public:
    explicit TSel_Sortfrm(const QString& modname, QWidget* parent = nullptr);
    QLabel* heading;
    QTreeWidget* tree; // "TreeView1"
    QPushButton *Btsel, *Btadd, *Btclose;
    QString Name, Code;

private:
    void choose();
    QString m_modname;
};
