#pragma once

#include "Base.h"
#include "ElidedLabel.h"

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class QTreeWidget;
class DataSet;
class DbGrid;
class ElidedLabel;

// Where a list keeps the layout of its main grid: layout type and key of the
// layout rows. An empty type saves nothing.
struct ListLayoutRef
{
    QString type;
    QString key;
};

// Base of the master-data list windows: the toolbar, the title panel with
// the quick find, the category tree beside the grid, the status bar.
//
// The base owns every toolbar button: its handler checks the operator's
// right for the list's module key, then calls the matching virtual hook
// (onAdd, onEdit, ...) that the derived list overrides. A derived list has
// no rights code of its own and cannot skip the check.
class TbaseMdizlfrm : public TBaseMdifrm
{
    Q_OBJECT
public:
    // modKey: the list's module key, which names its rights row and its grid
    // layout rows; modName: its title in log rows, printouts and help.
    explicit TbaseMdizlfrm(const QString& modKey, const QString& modName,
                           QWidget* parent = nullptr);

    // Toolbar
    QFrame* toolBar = nullptr;       // "Panel1"
    QToolButton* Baddlb = nullptr;   // "新增类别"
    QToolButton* Badd = nullptr;     // "新增"
    QToolButton* Bedit = nullptr;    // "修改"
    QToolButton* Bdel = nullptr;     // "删除"
    QToolButton* Btal = nullptr;     // "表格列"
    QToolButton* Bsee = nullptr;     // "预览" (hidden)
    QToolButton* Bprint = nullptr;   // "打印"
    QToolButton* Bout = nullptr;     // "导出"
    QToolButton* Bflash = nullptr;   // "刷新"
    QToolButton* Bfind = nullptr;    // "高级查询"
    QToolButton* Bclose = nullptr;   // "关闭"
    QToolButton* bthelp = nullptr;   // "帮助"
    QToolButton* btEditlb = nullptr; // "修改类别"
    QToolButton* btdellb = nullptr;  // "删除类别"
    QToolButton* btin = nullptr;     // "导入"
    QToolButton* isstop = nullptr;   // "禁用"
    QToolButton* Fisstop = nullptr;  // "反禁用"
    // Title panel
    QFrame* titlePanel = nullptr;    // "Topname"
    QLabel* titleLabel = nullptr;    // "Label1": the list's heading
    QLineEdit* Qfind = nullptr;      // "编码\名称快速查询："
    QPushButton* btfindgo = nullptr; // "查询"
    QCheckBox* zdnum = nullptr;      // "新增时自动编码" (hidden)
    // Body
    QTreeWidget* categoryTree = nullptr; // "TreeView1"
    DbGrid* grid = nullptr;              // "DBGridEh1"
    QMenu* TreeMenu = nullptr;           // "新增类别", "修改类别", "删除类别"
    QMenu* GridMenu = nullptr;           // "新增", "修改", "删除"
    // Status bar
    QFrame* statusBar = nullptr;       // "Panelbar"
    ElidedLabel* keyHint = nullptr;    // "bar1": "F1:新增,F2:修改"
    ElidedLabel* statusText = nullptr; // "bar3": the count line of the list
    DataSet* ADOQuery1 = nullptr;      // the list
    DataSet* ADOTree = nullptr;

    void FormShow();
    void FormResize();
    // The buttons' handlers: the right first, then the hook.
    void BaddClick();
    void BaddlbClick();
    void BeditClick();
    void btEditlbClick();
    void BdelClick();
    void btdellbClick();
    void btinClick();
    void isstopClick();
    void FisstopClick();
    void BtalClick();
    void BprintClick();
    void BoutClick();
    void BflashClick();
    void BfindClick();
    void btfindgoClick();
    void bthelpClick();
    void BcloseClick();
    // Columns moved or resized in this grid count as a changed layout.
    void WatchGridLayout(DbGrid* watched);

    // Facts of the window, given by the derived list.
    // The layout under which closing saves a changed main grid; the default
    // saves nothing.
    virtual ListLayoutRef SavedLayout() const { return {}; }
    // Whether the window takes the size ChildWidth x ChildHeight when shown.
    virtual bool TakesChildSize() const { return false; }

    // A list with no size of its own opens showing every column of its grid
    // as laid out and about ten rows.
    QSize sizeHint() const override;

protected:
    // The count line "<name><count>": where its room ends the name is
    // shortened with "…" and the count stays whole.
    void SetCountLine(const QString& name, const QString& count);
    // Parts of the list's own in the title row (a caption and its box), put
    // after the heading in this order; a box among them gives up width where
    // the row is narrow.
    void AddTitleParts(const QList<QWidget*>& parts);

    // Hooks of the toolbar, run after the base checked the right; the
    // defaults do nothing, except print and export, which print or export
    // the main grid.
    virtual void onAdd() {}            // "新增", F1, menu "新增"; right "isadd"
    virtual void onAddCategory() {}    // "新增类别"; right "isadd"
    virtual void onEdit() {}           // "修改", F2, menu "修改"; right "isedit"
    virtual void onEditCategory() {}   // "修改类别"; right "isedit"
    virtual void onDelete() {}         // "删除", menu "删除"; right "isdel"
    virtual void onDeleteCategory() {} // "删除类别"; right "isdel"
    virtual void onImport() {}         // "导入"; right "isin"
    virtual void onDeactivate() {}     // "禁用"; right "isedit"
    virtual void onReactivate() {}     // "反禁用"; right "isedit"
    virtual void onPrint();            // "打印"; right "isprint"
    virtual void onExport();           // "导出"; right "isOut"
    virtual void onRefresh() {}        // "刷新"
    virtual void onFind() {}           // "高级查询"
    virtual void onQuickFind() {}      // "查询" beside the quick-find box

    // The layout of the customer and supplier lists: under their own key
    // once the account set is started, before that under the key followed
    // by "qc" (the layout of their opening balances).
    static ListLayoutRef LayoutUntilStarted(const QString& key);

    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void placeTitleRow();
    void placeStatusLine();

    bool m_shown = false;
    struct TitlePart
    {
        QPointer<QWidget> widget;
        int width = 0;
    };
    QList<TitlePart> m_titleParts;
    int m_titlePartsX = 0;
};
