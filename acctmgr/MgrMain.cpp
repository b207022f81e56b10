/*
 * Shows the catalog's account sets in a table and runs each toolbar action on the selected set.
 * AcctListModel holds the rows returned by AcctAdmin::List. TMainfrm reloads them after each
 * action that may change a set and reselects that set by Autoid. Every model reset or current-row
 * change recomputes which actions are enabled. Each action body runs inside RunAction and does
 * nothing when no row is current. The AcctAdmin comes from the TDmFrm installed at login; Reload
 * checks that it exists, but admin() needs it to be there.
 */
#include "MgrMain.h"

#include "AcctDialogs.h"
#include "Dialogs.h"
#include "Icons.h"
#include "MgrSysPub.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

using namespace dbacct::Mgr;

namespace dbacct {
using acctadmin::AcctInfo;

namespace {
// Column order of the table. ColCount sizes kTitles and the widths array in the constructor, so a
// new column needs an entry in both.
enum Col {
    ColNo,
    ColName,
    ColDb,
    ColState,
    ColVersion,
    ColCreate,
    ColBackup,
    ColStyle,
    ColPath,
    ColCount
};

// Indexed by Col and stored as UTF-8; headerData converts each entry with fromUtf8.
const char* const kTitles[ColCount] = {"序号",         "帐套名称", "数据库名称",
                                       "状态",         "版本",     "建账日期",
                                       "最近备份日期", "示例帐套", "数据文件路径"};
} // namespace

// ---------------------------------------------------------------- list model

void AcctListModel::SetRows(std::vector<AcctInfo> rows)
{
    // A reset drops the view's current index. Reload and SelectAutoid set it again afterwards.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int AcctListModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: any valid parent has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int AcctListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColCount;
}

// Gives ColNo nothing, because the row number depends on position. data computes it, and sort uses
// cell for its keys.
QVariant AcctListModel::cell(const AcctInfo& r, int column) const
{
    switch (column) {
    case ColName:
        return r.AcctName;
    case ColDb:
        return r.Dbname;
    case ColState:
        return r.Statename;
    case ColVersion:
        return r.Version;
    case ColCreate:
        return r.CreateDate;
    case ColBackup:
        return r.LastBackup;
    case ColStyle:
        return r.IsStyle;
    case ColPath:
        return r.DBPath;
    default:
        return {};
    }
}

QVariant AcctListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const AcctInfo& r = m_rows[size_t(index.row())];
    // The number is the row position plus 1, so after a sort the numbers follow the new order: the
    // top row is always 1.
    if (index.column() == ColNo)
        return role == Qt::DisplayRole ? QVariant(index.row() + 1) : QVariant();
    // IsStyle is shown only as a check box. Display returns nothing here, so no "true" or "false"
    // text appears beside it.
    if (index.column() == ColStyle) {
        if (role == Qt::CheckStateRole)
            return r.IsStyle ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (role == Qt::DisplayRole)
        return cell(r, index.column());
    return {};
}

QVariant AcctListModel::headerData(int section, Qt::Orientation o, int role) const
{
    // Vertical headers and other roles fall back to the base class.
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColCount)
        return QString::fromUtf8(kTitles[section]);
    return QAbstractTableModel::headerData(section, o, role);
}

void AcctListModel::sort(int column, Qt::SortOrder order)
{
    // The number column is positional, so sorting by it would change nothing; it is ignored, as
    // are out-of-range columns.
    if (column <= ColNo || column >= ColCount)
        return;
    beginResetModel();
    // Keys are the cells turned into text, so numbers compare as strings: ascending puts "10"
    // before "9". A bool IsStyle becomes "false" and "true", so unchecked sets come first
    // ascending. stable_sort keeps equal keys in their previous order.
    std::stable_sort(m_rows.begin(), m_rows.end(), [&](const AcctInfo& a, const AcctInfo& b) {
        const QString x = cell(a, column).toString();
        const QString y = cell(b, column).toString();
        // Descending swaps the operands instead of negating the test, which keeps a strict
        // ordering for stable_sort.
        return order == Qt::AscendingOrder ? x < y : y < x;
    });
    endResetModel();
}

// ---------------------------------------------------------------- main window

TMainfrm::TMainfrm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Mainfrm"));
    // The exit action's close() therefore also deletes the window.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(960, 560);

    auto* central = new QWidget(this);
    auto* top = new QVBoxLayout(central);
    top->setContentsMargins(0, 0, 0, 0);
    auto* banner = new QLabel(central);
    banner->setText(QStringLiteral("<span style='font-size:20px;font-weight:bold;color:white'>%1 "
                                   "帐套管理</span>&nbsp;&nbsp;&nbsp;<span style='color:#dde'>"
                                   "Ver：%2</span>")
                        .arg(ProductName, Version));
    banner->setStyleSheet(QStringLiteral("background:#1d4f91; padding:10px;"));
    top->addWidget(banner);

    auto* bar = new QToolBar(this);
    bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    bar->setMovable(false);
    bar->setIconSize(QSize(28, 28));
    // Each toolbar action gets an icon from AppIcon by name and the caption under it.
    auto add = [&](const QString& caption, const char* icon) {
        return bar->addAction(AppIcon(QLatin1String(icon)), caption);
    };
    btCreate = add(QStringLiteral("创建帐套"), "document-new");
    btProperty = add(QStringLiteral("帐套属性"), "document-properties");
    btStop = add(QStringLiteral("停用帐套"), "media-playback-pause");
    btDelete = add(QStringLiteral("删除帐套"), "edit-delete");
    btBackup = add(QStringLiteral("数据备份"), "document-save");
    btRestore = add(QStringLiteral("数据恢复"), "edit-undo");
    btShrink = add(QStringLiteral("收缩数据"), "package-x-generic");
    btRegister = add(QStringLiteral("注册帐套"), "document-open");
    btUpgrade = add(QStringLiteral("升级帐套"), "system-software-update");
    btRebuild = add(QStringLiteral("帐套重建"), "view-refresh");
    btPassword = add(QStringLiteral("密码修改"), "system-lock-screen");
    btAbout = add(QStringLiteral("关于"), "dialog-information");
    btExit = add(QStringLiteral("退出"), "system-log-out");
    top->addWidget(bar);

    ADOQuery1 = new AcctListModel(this);
    grid = new QTableView(central);
    grid->setObjectName(QStringLiteral("DBGridEh1"));
    grid->setModel(ADOQuery1);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(22);
    grid->horizontalHeader()->setStretchLastSection(true);
    // Pixel widths in Col order, from ColNo through ColPath.
    const int widths[ColCount] = {40, 160, 150, 60, 60, 90, 100, 70, 200};
    for (int c = 0; c < ColCount; ++c)
        grid->setColumnWidth(c, widths[c]);
    // Header clicks call AcctListModel::sort, and each sort resets the model.
    MgrEnableTitleSort(grid);
    top->addWidget(grid, 1);
    setCentralWidget(central);

    sbr1 = new QLabel(this);
    statusBar()->addWidget(sbr1, 1);

    // Must follow setModel, which creates the selection model being connected here; a later
    // setModel would replace it and drop this connection.
    connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { SetButtonStates(); });
    // Covers both Reload and header sorts, since both reset the model.
    connect(ADOQuery1, &QAbstractItemModel::modelReset, this, [this] { SetButtonStates(); });

    connect(btCreate, &QAction::triggered, this, [this] {
        RunAction([this] {
            // CreateAcct returns whether a set was made; only then is the list reloaded around the
            // new id.
            int id = 0;
            if (CreateAcct(admin(), &id))
                Reload(id);
        });
    });
    connect(btProperty, &QAction::triggered, this, [this] {
        RunAction([this] {
            AcctInfo r;
            if (CurrentRow(&r)) {
                EditAcctProperty(admin(), r);
                // Reloads even when the dialog was cancelled, keeping the same set selected.
                Reload(r.Autoid);
            }
        });
    });
    connect(btStop, &QAction::triggered, this, &TMainfrm::btStopClick);
    connect(btDelete, &QAction::triggered, this, &TMainfrm::btDeleteClick);
    connect(btBackup, &QAction::triggered, this, [this] {
        RunAction([this] {
            AcctInfo r;
            if (CurrentRow(&r)) {
                BackupAcct(QStringLiteral("main"), admin(), r);
                Reload(r.Autoid);
            }
        });
    });
    connect(btRestore, &QAction::triggered, this, [this] {
        RunAction([this] {
            AcctInfo r;
            // Restore is not followed by a reload; the list stays as it was.
            if (CurrentRow(&r))
                RestoreAcct(admin(), r);
        });
    });
    connect(btShrink, &QAction::triggered, this, [this] {
        RunAction([this] {
            AcctInfo r;
            if (CurrentRow(&r))
                ShrinkAcct(admin(), r);
        });
    });
    connect(btRegister, &QAction::triggered, this, [this] {
        RunAction([this] {
            // RegisterAcct returns nothing, so a positive id is the only sign a set was
            // registered.
            int id = 0;
            RegisterAcct(admin(), &id);
            if (id > 0)
                Reload(id);
        });
    });
    connect(btUpgrade, &QAction::triggered, this, &TMainfrm::btUpgradeClick);
    connect(btRebuild, &QAction::triggered, this, &TMainfrm::btRebuildClick);
    connect(btPassword, &QAction::triggered, this, [] { RunAction([] { ChangeMgrPassword(); }); });
    connect(btAbout, &QAction::triggered, this,
            [this] { RunAction([this] { ShowAbout(objectName()); }); });
    connect(btExit, &QAction::triggered, this, &QWidget::close);
}

acctadmin::AcctAdmin& TMainfrm::admin() const
{
    // Assumes MgrDmFrm() is set, which happens only after a successful MgrConnectMaster.
    return MgrDmFrm()->Admin();
}

void TMainfrm::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // The first show records the program in the registry, sets the titles and loads the list;
    // later shows do nothing.
    if (m_shown)
        return;
    m_shown = true;
    RunAction([this] {
        WriteMgrRegInfo();
        setWindowTitle(ProductName + QStringLiteral("帐套管理"));
        sbr1->setText(ProductName + QStringLiteral("帐套管理-版本：") + Version);
        Reload();
    });
}

void TMainfrm::Reload(int keepAutoid)
{
    bool ok = false;
    std::vector<AcctInfo> rows;
    // Without a connection the list is empty and m_listOpen is false, which disables every row
    // action.
    if (MgrDmFrm() && MgrDmFrm()->Connected())
        rows = admin().List(&ok);
    m_listOpen = ok;
    ADOQuery1->SetRows(std::move(rows));
    // With an id, that set is reselected or the first row is used; with none, the first row's name
    // cell becomes current.
    if (keepAutoid > 0)
        SelectAutoid(keepAutoid);
    else if (ADOQuery1->rowCount() > 0)
        grid->setCurrentIndex(ADOQuery1->index(0, 1));
    SetButtonStates();
}

void TMainfrm::SelectAutoid(int autoid)
{
    const auto& rows = ADOQuery1->Rows();
    // Linear search by Autoid. A set that is gone, for example after a delete, falls back to the
    // first row.
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].Autoid == autoid) {
            grid->setCurrentIndex(ADOQuery1->index(int(i), 1));
            return;
        }
    }
    if (!rows.empty())
        grid->setCurrentIndex(ADOQuery1->index(0, 1));
}

bool TMainfrm::CurrentRow(AcctInfo* row) const
{
    // With no current index row() is -1, which fails the range test below.
    const int r = grid->currentIndex().row();
    const auto& rows = ADOQuery1->Rows();
    if (r < 0 || r >= int(rows.size()))
        return false;
    if (row)
        *row = rows[size_t(r)];
    return true;
}

void TMainfrm::SetButtonStates()
{
    QAction* const rowActions[] = {btStop,   btDelete,   btRebuild, btBackup,  btRestore,
                                   btShrink, btRegister, btUpgrade, btProperty};
    AcctInfo r;
    // Row actions need both a successful List and at least one row.
    const bool hasRow = m_listOpen && ADOQuery1->rowCount() > 0;
    for (QAction* a : rowActions)
        a->setEnabled(hasRow);
    if (!hasRow)
        return;
    // Without a current row, the first row decides the states.
    if (!CurrentRow(&r))
        r = ADOQuery1->Rows().front();
    // For Statenum 2, stop, rebuild, shrink and upgrade are disabled, but the stop caption keeps
    // whatever text it had last.
    if (r.Statenum == 2) {
        for (QAction* a : {btStop, btRebuild, btShrink, btUpgrade})
            a->setEnabled(false);
    } else if (r.Isstop) {
        btStop->setText(QStringLiteral("重新启用"));
        btRebuild->setEnabled(false);
        btUpgrade->setEnabled(false);
    } else {
        btStop->setText(QStringLiteral("停用帐套"));
    }
}

void TMainfrm::btStopClick()
{
    RunAction([this] {
        AcctInfo r;
        if (!CurrentRow(&r))
            return;
        // The same action stops a running set and restarts a stopped one.
        const bool stop = !r.Isstop;
        // ShowMsgDlg returns 1 for OK; any other answer ends the action without a change.
        if (ShowMsgDlg(DlgIcon::Warning, DlgButtons::OkCancel,
                       stop ? QStringLiteral("确定要停用该帐套吗？")
                            : QStringLiteral("确定要重新启用该帐套吗？")) != 1)
            return;
        const acctadmin::OpResult res = admin().SetStopped(r.Autoid, stop);
        // A failure carries the admin's detail text out as an exception for RunAction to report.
        if (!res.ok())
            throw std::runtime_error(res.detail.toStdString());
        Reload(r.Autoid);
    });
}

void TMainfrm::btDeleteClick()
{
    RunAction([this] {
        AcctInfo r;
        if (!CurrentRow(&r))
            return;
        if (ShowMsgDlg(DlgIcon::Question, DlgButtons::OkCancel,
                       QStringLiteral("确定要删除帐套‘") + r.AcctName + QStringLiteral("’吗？’"),
                       QStringLiteral("警告：该帐套内的所有数据资料将被删除！")) != 1)
            return;
        bool force = false;
        // With users connected, the delete either stops or goes on with force, but only if the
        // admin can force a disconnect and the user answers Yes.
        const int users = admin().ConnectedUsers(r);
        if (users > 0) {
            if (!admin().CanForceDisconnect())
                Refuse(
                    UsersConnectedText(users, QStringLiteral("请全部用户退出后再执行删除操作！")));
            if (MsgBox(MsgButtons::YesNo, MsgIcon::Question,
                       UsersConnectedText(users, QStringLiteral("是否继续强制执行？？")),
                       QStringLiteral("提示")) != 1)
                return;
            force = true;
        }
        MgrShowWait(QStringLiteral("正在删除数据库....."));
        const acctadmin::OpResult res = admin().Delete(r, force);
        // Checked before ok(): users may connect between the count and the delete, and res.users
        // gives how many did.
        if (res.status == acctadmin::Status::InUse)
            Refuse(
                UsersConnectedText(res.users, QStringLiteral("请全部用户退出后再执行删除操作！")));
        if (!res.ok())
            Refuse(QStringLiteral("数据库删除失败！"));
        // The deleted set is gone, so no Autoid is kept and the first row becomes current.
        Reload();
        ShowInfo(QStringLiteral("数据库删除成功！"));
    });
}

void TMainfrm::btUpgradeClick()
{
    RunAction([this] {
        AcctInfo r;
        if (!CurrentRow(&r))
            return;
        // Sys_Version stays 1304; what may lag behind is the schema, which
        // the upgrade brings to this program's revision.
        const int rev = admin().RevisionOf(r);
        // Only an exact match skips the upgrade; a revision above or below SchemaRevision goes on
        // to Upgrade.
        if (rev == Schema::SchemaRevision) {
            ShowInfo(QStringLiteral("该帐套为最新版本：1304，无需升级！"));
            return;
        }
        MgrShowWait(QStringLiteral("正在升级帐套数据库，请稍后....."));
        const acctadmin::OpResult res = admin().Upgrade(r);
        // A non-empty text from UpgradeText is reported first; the generic connection message
        // covers other failures.
        if (const QString text = acctadmin::UpgradeText(res); !text.isEmpty())
            Refuse(text);
        if (!res.ok())
            Refuse(QStringLiteral("无法连接帐套数据库！"));
        ShowInfo(QStringLiteral("帐套数据库升级成功！"));
    });
}

void TMainfrm::btRebuildClick()
{
    RunAction([this] {
        AcctInfo r;
        if (!CurrentRow(&r))
            return;
        // These checks repeat the toolbar's enabled states, so the action refuses even if it is
        // triggered while those states are stale.
        if (r.Statenum == 2)
            Refuse(QStringLiteral("当前帐套已结转，无法重建帐套数据！"));
        if (r.Statenum == 3)
            Refuse(QStringLiteral("当前帐套已停用，请重新启用后再执行帐套重建！"));
        if (r.IsStyle)
            Refuse(QStringLiteral("示例帐套不能进行帐套重建！"));
        RebuildAcct(admin(), r);
        // Reloads after the dialog whether or not the rebuild ran, keeping this set selected.
        Reload(r.Autoid);
    });
}

} // namespace dbacct
