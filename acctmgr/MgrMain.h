/*
 * Declares the account-set list model and the manager's main window. TMainfrm owns the toolbar
 * actions, the table and the model. Reload refills the model from AcctAdmin, and SetButtonStates
 * then enables actions from the current row's state. CurrentRow and SelectAutoid translate between
 * the table's current index and rows identified by Autoid.
 */
#pragma once

#include "AcctAdmin.h"

#include <QAbstractTableModel>
#include <QMainWindow>
#include <vector>

class QAction;
class QLabel;
class QTableView;

namespace dbacct {

// The rows of the account-set table as the main window shows them.
class AcctListModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void SetRows(std::vector<acctadmin::AcctInfo> rows);
    // A reference into m_rows: sort reorders it and SetRows replaces it, so callers should not
    // keep it across either.
    const std::vector<acctadmin::AcctInfo>& Rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    // Reorders m_rows itself with a model reset, rather than going through a proxy model.
    void sort(int column, Qt::SortOrder order) override;

private:
    QVariant cell(const acctadmin::AcctInfo& r, int column) const;
    std::vector<acctadmin::AcctInfo> m_rows;
};

class TMainfrm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TMainfrm(QWidget* parent = nullptr);

    QAction* btCreate = nullptr;
    QAction* btProperty = nullptr;
    QAction* btStop = nullptr;
    QAction* btDelete = nullptr;
    QAction* btBackup = nullptr;
    QAction* btRestore = nullptr;
    QAction* btShrink = nullptr;
    QAction* btRegister = nullptr;
    QAction* btUpgrade = nullptr;
    QAction* btRebuild = nullptr;
    QAction* btPassword = nullptr;
    QAction* btAbout = nullptr;
    QAction* btExit = nullptr;
    QTableView* grid = nullptr;
    // The table's model; the table's row index is a direct index into Rows().
    AcctListModel* ADOQuery1 = nullptr;
    QLabel* sbr1 = nullptr;

    // Reads the list again and keeps the row with this Autoid current.
    void Reload(int keepAutoid = 0);
    // Called on every model reset and current-row change.
    void SetButtonStates();
    // The current row; false when the list has none.
    bool CurrentRow(acctadmin::AcctInfo* row) const;
    void SelectAutoid(int autoid);

    void btStopClick();
    void btDeleteClick();
    void btUpgradeClick();
    void btRebuildClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    acctadmin::AcctAdmin& admin() const;
    bool m_shown = false;
    // True only when the last List call reported success; SetButtonStates reads it.
    bool m_listOpen = false;
};

} // namespace dbacct
