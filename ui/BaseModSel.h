#pragma once

#include "Base.h"

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class DataSet;
class DbGrid;

// Base of the pickers: a quick-find box with its find type, a category
// tree beside the grid, and the button bar. Enter walks from the find type
// to the find box to the grid, and Enter or a double click in the grid
// chooses. The base owns the buttons; a derived picker overrides the hooks
// (onSelect, onAdd, ...) that they call.
class TBaseModSelfrm : public TBaseModfrm
{
    Q_OBJECT
public:
    // The next picker shown starts with this text in its find box (a name
    // typed into a bill's box that matched no record).
    static void SetNextFilter(const QString& text);

    explicit TBaseModSelfrm(QWidget* parent = nullptr);

    QGroupBox* findGroup = nullptr;      // "GroupBox1": "快速查找"
    QLineEdit* Findtj = nullptr;         // "查询条件："
    QComboBox* Findtype = nullptr;       // "查询类型 ："
    QTreeWidget* categoryTree = nullptr; // "TreeView1"
    DbGrid* grid = nullptr;              // "DBGridEh1"
    QFrame* buttonBar = nullptr;         // "Panel3"
    QPushButton* Btsel = nullptr;        // "选择(&Z)"
    QPushButton* Btadd = nullptr;        // "新增(&A)"
    QPushButton* Btclose = nullptr;      // "取消(&C)"
    QPushButton* Btaddlb = nullptr;      // "新增类别"
    QPushButton* BtMore = nullptr;       // "多选加入" (hidden unless multi-select)
    DataSet* ADOQuery1 = nullptr;
    DataSet* ADOtree = nullptr;

    void FormCreate();
    void FormShow();
    void findfsChange();
    void FormResize();
    // The buttons' handlers: each calls its hook.
    void BtselClick();
    void BtaddClick();
    void BtaddlbClick();
    void BtMoreClick();
    void BtcloseClick();

protected:
    virtual void onSelect() {}      // "选择(&Z)", Enter or a double click in the grid
    virtual void onAdd() {}         // "新增(&A)"
    virtual void onAddCategory() {} // "新增类别"
    virtual void onMultiSelect() {} // "多选加入"

    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool m_shown = false;
};
