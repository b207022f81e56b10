/*
 * Implements the column-layout dialog over the Sys_DevpTabCol rows chosen by module type, bill key
 * and tab type. The rows load into the DataSet ADOTableSep, which a five-column DbGrid shows.
 * Edits stay in the DataSet until saveBatch writes every changed row in one transaction. The move
 * and restore buttons change Colnum and other fields, save at once and reload the rows. The move,
 * restore and save actions set IsOk, which ShowTableSet hands back to its caller. Closing closes
 * the DataSet and so drops unsaved edits.
 */
#include "Oth_TableSet.h"

#include "DataSet.h"
#include "DbGrid.h"
#include "DialogExec.h"
#include "Dialogs.h"
#include "Dm.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QColor ReadOnlyGrey(0xF7, 0xF7, 0xF7);
const QString SaveError = QStringLiteral("数据库连接错误！请重新登录！");
} // namespace

// Keys are trimmed once here so every query uses the same values. The rows load last, after the
// grid is bound to the DataSet.
TOth_TableSetFrm::TOth_TableSetFrm(const QString& modType, const QString& key, int tabType,
                                   QWidget* parent)
    : TBaseModfrm(parent), m_modType(modType.trimmed()), m_key(key.trimmed()), m_tabType(tabType)
{
    setWindowTitle(QStringLiteral("表格列配置"));
    resize(460, 420);
    ADOTableSep = new DataSet(this);

    columnsGroup = new QGroupBox(QStringLiteral("表格列属性"), this);

    columnsGroup->setObjectName(QStringLiteral("GroupBox1"));
    grid = new DbGrid(columnsGroup);
    grid->setObjectName(QStringLiteral("DBGridEh1"));
    grid->SetDataSet(ADOTableSep);
    auto* g = new QVBoxLayout(columnsGroup);
    g->addWidget(grid);

    colup = new QPushButton(QStringLiteral("上移"), this);
    coldown = new QPushButton(QStringLiteral("下移"), this);
    FlatSpeedButton2 = new QPushButton(QStringLiteral("默认值"), this);
    Btsave = new QPushButton(QStringLiteral("保存"), this);
    Btclose = new QPushButton(QStringLiteral("退出(&C)"), this);
    // No button is auto-default, so Enter inside the grid does not press Save or a move button.
    for (QPushButton* b : {colup, coldown, FlatSpeedButton2, Btsave, Btclose})
        b->setAutoDefault(false);
    auto* bar = new QHBoxLayout;
    bar->addWidget(colup);
    bar->addWidget(coldown);
    bar->addWidget(FlatSpeedButton2);
    bar->addStretch();
    bar->addWidget(Btsave);
    bar->addWidget(Btclose);
    auto* v = new QVBoxLayout(this);
    v->addWidget(columnsGroup, 1);
    v->addLayout(bar);

    // The four data actions go through RunAction. Exit calls close() directly and so reaches
    // closeEvent.
    connect(colup, &QPushButton::clicked, this, [this] { RunAction([this] { colupClick(); }); });
    connect(coldown, &QPushButton::clicked, this,
            [this] { RunAction([this] { coldownClick(); }); });
    connect(FlatSpeedButton2, &QPushButton::clicked, this,
            [this] { RunAction([this] { FlatSpeedButton2Click(); }); });
    connect(Btsave, &QPushButton::clicked, this, [this] { RunAction([this] { BtsaveClick(); }); });
    connect(Btclose, &QPushButton::clicked, this, &QDialog::close);

    // A column that must stay visible cannot be unticked.
    connect(ADOTableSep, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& a, const QModelIndex& b) {
                // For each row in the changed range, a row with IsMustVis = 1 whose IsVis is not 1
                // has IsVis set back to 1.
                const int vis = ADOTableSep->FieldIndex(QStringLiteral("IsVis"));
                for (int r = a.row(); r <= b.row(); ++r)
                    if (ADOTableSep->Value(r, QStringLiteral("IsMustVis")).toInt() == 1 &&
                        ADOTableSep->Value(r, vis).toInt() != 1)
                        ADOTableSep->SetValue(r, vis, 1);
            });
    FormShow();
}

void TOth_TableSetFrm::FormShow()
{
    reopen(-1);
}

void TOth_TableSetFrm::reopen(int autoid)
{
    // Rows with IsColNovis set are never loaded, so they cannot be edited here, yet they still
    // hold Colnum values. NOCASE lets the two text keys match in any letter case.
    ADOTableSep->Open(DmFrm->ADOConnConfig,
                      QStringLiteral("SELECT Autoid, Colnum, RepColname, Colname, IsVis, Colwidth, "
                                     "IsMustVis, RepColwidth, RepIsvis, RepColnum "
                                     "FROM Sys_DevpTabCol WHERE Modtype = ? COLLATE NOCASE "
                                     "AND Billtype = ? COLLATE NOCASE AND Tabtype = ? "
                                     "AND COALESCE(IsColNovis, 0) = 0 ORDER BY Colnum, Autoid"),
                      {m_modType, m_key, m_tabType});
    ADOTableSep->FetchAll();
    // Columns are built only while the grid still has default columns or a count other than five.
    // Later reloads keep the columns defined here.
    if (grid->HasDefaultColumns() || grid->ColumnCount() != 5) {
        grid->ClearColumns();
        auto col = [&](const char* f, const char* t, int w, bool ro, bool grey, bool check) {
            GridColumn c;
            c.FieldName = QLatin1String(f);
            c.Title = QString::fromUtf8(t);
            c.Width = w;
            c.ReadOnly = ro;
            c.Checkboxes = check;
            c.Color = grey ? ReadOnlyGrey : QColor(Qt::white);
            grid->AddColumn(c);
        };
        col("Colnum", "序号", 40, true, true, false);
        col("RepColname", "默认列名", 110, true, true, false);
        col("Colname", "显示名称", 110, false, false, false);
        col("IsVis", "显示", 40, false, false, true);
        col("Colwidth", "列宽", 50, false, false, false);
    }
    // Reselects the row with the given Autoid. With -1, or an id no longer loaded, row 0 is
    // selected.
    int row = 0;
    for (int r = 0; r < ADOTableSep->RecordCount(); ++r)
        if (autoidAt(r) == autoid)
            row = r;
    grid->SetCurrentRecord(row);
}

int TOth_TableSetFrm::autoidAt(int row) const
{
    return ADOTableSep->Value(row, QStringLiteral("Autoid")).toInt();
}

bool TOth_TableSetFrm::saveBatch()
{
    // The grid's pending edit is posted before the changed rows are read.
    grid->PostEdit();
    try {
        TxGuard tx(DmFrm->ADOConnConfig);
        // Each changed row is updated by Autoid inside one transaction, and any non-zero IsVis is
        // stored as 1. On a DbError the TxGuard is never committed, the operator sees SaveError,
        // false is returned and the DataSet keeps its edits.
        for (int r : ADOTableSep->ChangedRows()) {
            MustExec(DmFrm->ADOConnConfig,
                     QStringLiteral("UPDATE Sys_DevpTabCol SET Colnum = ?, Colname = ?, IsVis = ?, "
                                    "Colwidth = ? WHERE Autoid = ?"),
                     {ADOTableSep->Value(r, QStringLiteral("Colnum")).toInt(),
                      ADOTableSep->Value(r, QStringLiteral("Colname")),
                      ADOTableSep->Value(r, QStringLiteral("IsVis")).toInt() ? 1 : 0,
                      ADOTableSep->Value(r, QStringLiteral("Colwidth")).toInt(), autoidAt(r)});
        }
        tx.Commit();
        return true;
    } catch (const DbError&) {
        ShowInfo(SaveError);
        return false;
    }
}

void TOth_TableSetFrm::colupClick()
{
    // Row 0 cannot move up, and rows numbered 0 or 99 stay where they are.
    const int r = grid->CurrentRecord();
    if (r <= 0)
        return;
    const int colnum = ADOTableSep->Value(r, QStringLiteral("Colnum")).toInt();
    if (colnum == 0 || colnum == 99)
        return;
    const int id = autoidAt(r);
    // Trades places with the row above. For example, Colnum 5 becomes 4 and the row above rises by
    // one, from 4 to 5. Both rows are saved, then reopen re-sorts by Colnum and keeps the moved
    // row selected by its Autoid.
    ADOTableSep->SetValue(r, QStringLiteral("Colnum"), colnum - 1);
    ADOTableSep->SetValue(r - 1, QStringLiteral("Colnum"),
                          ADOTableSep->Value(r - 1, QStringLiteral("Colnum")).toInt() + 1);
    if (!saveBatch())
        return;
    reopen(id);
    IsOk = 1;
}

void TOth_TableSetFrm::coldownClick()
{
    const int r = grid->CurrentRecord();
    // The last loaded row cannot move down, and a row numbered 99 stays put.
    if (r < 0 || r >= ADOTableSep->RecordCount() - 1)
        return;
    const int colnum = ADOTableSep->Value(r, QStringLiteral("Colnum")).toInt();
    if (colnum == 99)
        return;
    // The row one place further down in the whole layout, hidden rows included.
    QSqlQuery f = OpenSqlCF(QStringLiteral("SELECT Autoid, Colnum FROM Sys_DevpTabCol "
                                           "WHERE Modtype = ? COLLATE NOCASE AND Billtype = ? "
                                           "COLLATE NOCASE AND Tabtype = ? AND Colnum = ?"),
                            {m_modType, m_key, m_tabType, colnum + 1});
    // Nothing happens when no row holds the next number, or when that row is numbered 99.
    if (!f.next() || f.value(1).toInt() == 99)
        return;
    const int nextId = f.value(0).toInt();
    const int id = autoidAt(r);
    ADOTableSep->SetValue(r, QStringLiteral("Colnum"), colnum + 1);
    // The partner is found by Autoid. It stays -1 when the partner is a row this dialog did not
    // load.
    int nextRow = -1;
    for (int i = 0; i < ADOTableSep->RecordCount(); ++i)
        if (autoidAt(i) == nextId)
            nextRow = i;
    if (nextRow >= 0) {
        ADOTableSep->SetValue(nextRow, QStringLiteral("Colnum"), colnum);
        if (!saveBatch())
            return;
    } else {
        // Not offered in the dialog; moved all the same, in the same transaction.
        try {
            TxGuard tx(DmFrm->ADOConnConfig);
            MustExec(DmFrm->ADOConnConfig,
                     QStringLiteral("UPDATE Sys_DevpTabCol SET Colnum = ? WHERE Autoid = ?"),
                     {colnum, nextId});
            if (!saveBatch())
                return;
            tx.Commit();
        } catch (const DbError&) {
            ShowInfo(SaveError);
            return;
        }
    }
    // Reloading re-sorts by Colnum and keeps the moved row current.
    reopen(id);
    IsOk = 1;
}

void TOth_TableSetFrm::FlatSpeedButton2Click()
{
    if (ShowMsgDlg(DlgIcon::Question, DlgButtons::OkCancel,
                   QStringLiteral("确定要恢复默认列配置吗？")) != 1)
        return;
    // Copies each loaded row's Rep* values back into its editable fields, then saves them all in
    // one batch. Rows that were not loaded are left as they are.
    for (int r = 0; r < ADOTableSep->RecordCount(); ++r) {
        ADOTableSep->SetValue(r, QStringLiteral("Colname"),
                              ADOTableSep->Value(r, QStringLiteral("RepColname")));
        ADOTableSep->SetValue(r, QStringLiteral("Colwidth"),
                              ADOTableSep->Value(r, QStringLiteral("RepColwidth")));
        ADOTableSep->SetValue(r, QStringLiteral("IsVis"),
                              ADOTableSep->Value(r, QStringLiteral("RepIsvis")));
        ADOTableSep->SetValue(r, QStringLiteral("Colnum"),
                              ADOTableSep->Value(r, QStringLiteral("RepColnum")));
    }
    if (!saveBatch())
        return;
    reopen(-1);
    grid->SetCurrentRecord(0);
    IsOk = 1;
}

void TOth_TableSetFrm::BtsaveClick()
{
    // The dialog closes after the save attempt. saveBatch has already shown any error.
    saveBatch();
    IsOk = 1;
    close();
}

void TOth_TableSetFrm::closeEvent(QCloseEvent* e)
{
    // Unsaved edits are dropped with the rows.
    ADOTableSep->Close();
    TBaseModfrm::closeEvent(e);
}

bool ShowTableSet(const QString& modType, const QString& key, DbGrid* grid, int tabType)
{
    // The grid's window is the parent, and a null grid gives a parentless dialog. IsOk is reset
    // first, so true means an action in this run set it.
    TOth_TableSetFrm dlg(modType, key, tabType, grid ? grid->window() : nullptr);
    dlg.IsOk = 0;
    ExecDialog(dlg);
    return dlg.IsOk != 0;
}
