#pragma once

#include <QDialog>
#include <QPointer>

class DbGrid;
class QLineEdit;
class QComboBox;
class QCheckBox;
class QLabel;

// The grid's find dialog: a text, where to look (all columns or one), how
// it must match, and the direction. Each "查找下一个" moves the grid's current
// record to the next match; the dialog stays open until closed.
class GridFindDlg : public QDialog
{
    Q_OBJECT
public:
    explicit GridFindDlg(DbGrid* grid);

    QLineEdit* FindText = nullptr;   // "查找内容："
    QComboBox* FindColumn = nullptr; // "查找范围：" (全部列, then each visible column)
    QComboBox* FindMatch = nullptr;  // "匹配：" 字段任意部分 / 整个字段 / 字段开头
    QCheckBox* CaseSensitive = nullptr; // "区分大小写"
    QCheckBox* Backward = nullptr;      // "向上查找"
    QLabel* Status = nullptr;

    // Finds the next match from the grid's current record; false when none.
    bool FindNext();

private:
    QPointer<DbGrid> m_grid;
    QList<int> m_columns;
};
