#pragma once

#include "Base.h"

class DataSet;
class DbGrid;
class QPushButton;
class QGroupBox;

// The column dialog "表格列配置": the operator renames, hides, resizes and
// reorders the columns of one grid layout, or restores the shipped
// defaults. Changes stay in the dialog until saved ("保存", or at once by
// "上移", "下移" and "默认值"); closing drops what was not saved.
class TOth_TableSetFrm : public TBaseModfrm
{
    Q_OBJECT
public:
    TOth_TableSetFrm(const QString& modType, const QString& key, int tabType,
                     QWidget* parent = nullptr);

    QGroupBox* columnsGroup = nullptr; // "表格列属性"
    DbGrid* grid = nullptr;
    QPushButton* colup = nullptr;            // "上移"
    QPushButton* coldown = nullptr;          // "下移"
    QPushButton* FlatSpeedButton2 = nullptr; // "默认值"
    QPushButton* Btsave = nullptr;           // "保存"
    QPushButton* Btclose = nullptr;          // "退出(&C)"
    DataSet* ADOTableSep = nullptr;          // the rows being edited

    void FormShow();
    void colupClick();
    void coldownClick();
    void FlatSpeedButton2Click();
    void BtsaveClick();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    // Writes the edited rows; false after telling the operator.
    bool saveBatch();
    void reopen(int autoid);
    int autoidAt(int row) const;

    QString m_modType, m_key;
    int m_tabType = 0;
};

// Opens the column dialog for a grid layout; true when anything was saved.
// The caller re-applies the layout (ApplyGridCols) when it returns true.
bool ShowTableSet(const QString& modType, const QString& key, DbGrid* grid, int tabType);
