#pragma once

#include "Base.h"

#include <QPair>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;
class DataSet;
class DbGrid;

// Base of the master-data list windows: the toolbar, the title panel with
// the quick find, the category tree beside the grid, the status bar. The
// toolbar buttons check the operator's rights; the derived list binds each
// button again (BindClick) with a handler that first calls the base's.
class TbaseMdizlfrm : public TBaseMdifrm
{
    Q_OBJECT
public:
    explicit TbaseMdizlfrm(QWidget* parent = nullptr);

    // Toolbar
    QFrame* Panel1 = nullptr;
    QPushButton* Baddlb = nullptr;   // "新增类别"
    QPushButton* Badd = nullptr;     // "新增"
    QPushButton* Bedit = nullptr;    // "修改"
    QPushButton* Bdel = nullptr;     // "删除"
    QPushButton* Btal = nullptr;     // "表格列"
    QPushButton* Bsee = nullptr;     // "预览" (hidden)
    QPushButton* Bprint = nullptr;   // "打印"
    QPushButton* Bout = nullptr;     // "导出"
    QPushButton* Bflash = nullptr;   // "刷新"
    QPushButton* Bfind = nullptr;    // "高级查询"
    QPushButton* Bclose = nullptr;   // "关闭"
    QPushButton* bthelp = nullptr;   // "帮助"
    QPushButton* btEditlb = nullptr; // "修改类别"
    QPushButton* btdellb = nullptr;  // "删除类别"
    QPushButton* btin = nullptr;     // "导入"
    QPushButton* isstop = nullptr;   // "禁用"
    QPushButton* Fisstop = nullptr;  // "反禁用"
    // Title panel
    QFrame* Topname = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* Qfind = nullptr;      // "编码\名称快速查询："
    QPushButton* btfindgo = nullptr; // "查询"
    QCheckBox* zdnum = nullptr;      // "新增时自动编码" (hidden)
    // Body
    QTreeWidget* TreeView1 = nullptr;
    DbGrid* DBGridEh1 = nullptr;
    QMenu* TreeMenu = nullptr; // "新增类别", "修改类别", "删除类别"
    QMenu* GridMenu = nullptr; // "新增", "修改", "删除"
    // Status bar
    QFrame* Panelbar = nullptr;
    QLabel* bar1 = nullptr; // "F1:新增,F2:修改"
    QLabel* bar3 = nullptr;
    DataSet* ADOQuery1 = nullptr; // the list
    DataSet* ADOTree = nullptr;

    void FormShow();
    void FormResize();
    void BaddClick();
    void BaddlbClick();
    void BeditClick();
    void BdelClick();
    void btinClick();
    void isstopClick();
    void FisstopClick();
    void BtalClick();
    void BprintClick();
    void BoutClick();
    void bthelpClick();
    void BcloseClick();
    // Layout type and key under which the main grid's layout is saved on
    // close; empty type when this list saves nothing.
    QPair<QString, QString> SavedLayout() const;
    // Columns moved or resized in this grid count as a changed layout.
    void WatchGridLayout(DbGrid* grid);

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    bool m_shown = false;
};
