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
// to the find box to the grid, and Enter in the grid chooses.
class TBaseModSelfrm : public TBaseModfrm
{
    Q_OBJECT
public:
    explicit TBaseModSelfrm(QWidget* parent = nullptr);

    QGroupBox* GroupBox1 = nullptr; // "快速查找"
    QLineEdit* Findtj = nullptr;    // "查询条件："
    QComboBox* Findtype = nullptr;  // "查询类型 ："
    QTreeWidget* TreeView1 = nullptr;
    DbGrid* DBGridEh1 = nullptr;
    QFrame* Panel3 = nullptr;
    QPushButton* Btsel = nullptr;   // "选择(&Z)"
    QPushButton* Btadd = nullptr;   // "新增(&A)"
    QPushButton* Btclose = nullptr; // "取消(&C)"
    QPushButton* Btaddlb = nullptr; // "新增类别"
    QPushButton* BtMore = nullptr;  // "多选加入" (hidden unless multi-select)
    DataSet* ADOQuery1 = nullptr;
    DataSet* ADOtree = nullptr;

    void FormCreate();
    void FormShow();
    void findfsChange();
    void FormResize();
    void BtcloseClick();

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool m_shown = false;
};
