// The user list "用户及权限", the user dialog, the rights grid and the own
// password change.
#include "SysUserForms.h"

#include "DataSet.h"
#include "DbGrid.h"
#include "DialogExec.h"
#include "Dialogs.h"
#include "GridLayout.h"
#include "Icons.h"
#include "PubState.h"
#include "SysPubUi.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace sysusers;

namespace {

// Creates a line edit with masked echo and an object name so it can be found by name.
QLineEdit* passwordBox(QWidget* parent, const char* object)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(object));
    e->setEchoMode(QLineEdit::Password);
    return e;
}

// Shown in the password boxes of an edited user instead of the password,
// which is only kept as a hash.
const QString kPlaceholder = QStringLiteral("********");

// Any outcome but Done is passed to Refuse with its message; Done does nothing.
void refuseOutcome(const UserOutcome& o)
{
    if (o.kind != UserOutcome::Done)
        Refuse(o.message);
}

} // namespace

// icon may be null, as for Bstop, which then gets no icon.
QPushButton* FormButton(QWidget* parent, const QString& text, const char* object, const char* icon)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(object));
    if (icon)
        SetIcon(b, QLatin1String(icon));
    return b;
}

// Registers the three grid designs that the windows load by key through LoadGridCols: "sysuser",
// "sysusermod" and "syslog".
void RegisterSysUserGridDesigns()
{
    RegisterGridDesign({QStringLiteral("sys"),
                        QStringLiteral("系统"),
                        QStringLiteral("sysuser"),
                        QStringLiteral("用户及权限"),
                        0,
                        QStringLiteral("用户列表"),
                        true,
                        {{"Username", "用户名称", 140},
                         {"Usermodname", "权限组别", 110},
                         {"Isstops", "状态", 70}}});
    // The rights design is built from RightsGridColumns, so its fields match the mark columns
    // RightsRowsSql selects. Each mark column is 48 wide, after a 150-wide module name.
    std::vector<GridColDesign> rights{{"Modname", "模块名称", 150}};
    for (Right r : RightsGridColumns())
        rights.push_back({RightColumn(r), RightCaption(r), 48});
    RegisterGridDesign({QStringLiteral("sys"), QStringLiteral("系统"), QStringLiteral("sysusermod"),
                        QStringLiteral("用户权限管理"), 0, QStringLiteral("权限"), true, rights});
    RegisterGridDesign({QStringLiteral("sys"),
                        QStringLiteral("系统"),
                        QStringLiteral("syslog"),
                        QStringLiteral("系统日志"),
                        0,
                        QStringLiteral("日志"),
                        true,
                        {{"Indate", "操作时间", 140},
                         {"Username", "用户", 80},
                         {"Modtypename", "模块类型", 80},
                         {"Modname", "模块名称", 110},
                         {"Edittype", "操作", 70},
                         {"Rem", "描述说明", 220},
                         {"Pcname", "主机名称", 100},
                         {"Pcip", "IP地址", 100}}});
}

// ---------------------------------------------------------------- list

TSys_Usersfrm::TSys_Usersfrm(QWidget* parent) : TBaseModfrm(parent)
{
    setObjectName(QStringLiteral("TSys_Usersfrm"));
    setWindowTitle(QStringLiteral("用户及权限"));
    ModKey = QStringLiteral("sysuser");
    ModName = QStringLiteral("用户管理");
    resize(560, 380);
    ADOQuery1 = new DataSet(this);
    grid = new DbGrid(this);
    grid->setObjectName(QStringLiteral("DBGridEh1"));
    grid->SetDataSet(ADOQuery1);
    grid->SetGridReadOnly(true);
    // Loads the "sysuser" design registered by RegisterSysUserGridDesigns.
    LoadGridCols(grid, QStringLiteral("sys"), QStringLiteral("sysuser"), true, 0);

    Badd = FormButton(this, QStringLiteral("新增(&A)"), "Badd", "list-add");
    Bedit = FormButton(this, QStringLiteral("修改(&E)"), "Bedit", "document-properties");
    Bdel = FormButton(this, QStringLiteral("删除(&B)"), "Bdel", "list-remove");
    Bmod = FormButton(this, QStringLiteral("授权(&Z)"), "Bmod", "system-users");
    Bstop = FormButton(this, QStringLiteral("禁用(&P)"), "Bstop");
    Bflash = FormButton(this, QStringLiteral("刷新"), "Bflash", "view-refresh");
    bthelp = FormButton(this, QStringLiteral("帮助"), "bthelp", "help-browser");
    Bclose = FormButton(this, QStringLiteral("退出(&X)"), "Bclose", "system-log-out");
    // Only a mode no factory user has shows the disable command.
    Bstop->setVisible(PubState.UserMod == 2);

    auto* side = new QVBoxLayout;
    for (QPushButton* b : {Badd, Bedit, Bdel, Bmod, Bstop, Bflash})
        side->addWidget(b);
    side->addStretch();
    side->addWidget(bthelp);
    side->addWidget(Bclose);
    auto* top = new QHBoxLayout(this);
    top->addWidget(grid, 1);
    top->addLayout(side);

    connect(Badd, &QPushButton::clicked, this, &TSys_Usersfrm::BaddClick);
    connect(Bedit, &QPushButton::clicked, this, &TSys_Usersfrm::BeditClick);
    connect(Bdel, &QPushButton::clicked, this, &TSys_Usersfrm::BdelClick);
    connect(Bmod, &QPushButton::clicked, this, &TSys_Usersfrm::BmodClick);
    connect(Bstop, &QPushButton::clicked, this, &TSys_Usersfrm::BstopClick);
    // The refresh goes through RunAction like every other action of the window.
    connect(Bflash, &QPushButton::clicked, this, [this] { RunAction([this] { ListRows(); }); });
    connect(bthelp, &QPushButton::clicked, this,
            [] { RunAction([] { OpenHelpTopic(QStringLiteral("htm/用户及权限.htm")); }); });
    connect(Bclose, &QPushButton::clicked, this, &QDialog::reject);
    // A double click on a row does the same as the edit button.
    connect(grid, &QAbstractItemView::doubleClicked, this, &TSys_Usersfrm::BeditClick);
    // The disable button's text follows the current row, both after a reload and when the
    // selection moves.
    connect(ADOQuery1, &QAbstractItemModel::modelReset, this, [this] { updateStopCaption(); });
    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { updateStopCaption(); });
    // The first load happens when the window is built, so it opens with the list filled.
    RunAction([this] { ListRows(); });
}

void TSys_Usersfrm::ListRows()
{
    // The current name is read before the reopen, so the same user stays selected. The loop
    // compares trimmed names; if none match, the grid's own current row stays.
    const QString keep = CurrentName();
    ADOQuery1->Open(UserListSql());
    for (int r = 0; r < ADOQuery1->RecordCount(); ++r)
        if (ADOQuery1->Value(r, QStringLiteral("Username")).toString().trimmed() == keep)
            grid->SetCurrentRecord(r);
    updateStopCaption();
}

QString TSys_Usersfrm::CurrentName() const
{
    // Empty when the data set is closed or no row is current; callers treat empty as nothing to
    // do.
    const int r = grid->CurrentRecord();
    if (!ADOQuery1->IsOpen() || r < 0 || r >= ADOQuery1->RecordCount())
        return {};
    return ADOQuery1->Value(r, QStringLiteral("Username")).toString().trimmed();
}

void TSys_Usersfrm::updateStopCaption()
{
    const int r = grid->CurrentRecord();
    // Treated as not stopped when no row is current, so the button then reads as disable.
    const bool stopped = ADOQuery1->IsOpen() && r >= 0 && r < ADOQuery1->RecordCount() &&
                         ADOQuery1->Value(r, QStringLiteral("Isstop")).toInt() != 0;
    Bstop->setText(stopped ? QStringLiteral("反禁用") : QStringLiteral("禁用"));
}

// The add right is checked before the dialog opens. The list reloads only when the dialog saved.
void TSys_Usersfrm::BaddClick()
{
    RunAction([this] {
        CheckRight(ModKey, Right::Isadd);
        if (ShowUserAdd(windowTitle(), {}))
            ListRows();
    });
}

void TSys_Usersfrm::BeditClick()
{
    RunAction([this] {
        CheckRight(ModKey, Right::IsEdit);
        const QString name = CurrentName();
        if (name.isEmpty())
            return;
        // Admin is refused here before the dialog loads; EditUser refuses it again.
        if (name.compare(kAdmin, Qt::CaseInsensitive) == 0)
            Refuse(QStringLiteral("Admin 为系统内置账户，不能修改！"));
        if (ShowUserAdd(windowTitle(), name))
            ListRows();
    });
}

void TSys_Usersfrm::BdelClick()
{
    RunAction([this] {
        CheckRight(ModKey, Right::Isdel);
        const QString name = CurrentName();
        if (name.isEmpty())
            return;
        if (name.compare(kAdmin, Qt::CaseInsensitive) == 0)
            Refuse(QStringLiteral("‘Admin’为默认系统管理员账户，不能删除！"));
        // These checks repeat those of DeleteUser so that a refusal comes before the confirmation
        // question.
        if (UserMadeBills(name))
            Refuse(QStringLiteral("该用户已有业务数据，无法删除！"));
        // MsgBox returns 1 for Yes; any other answer cancels.
        if (MsgBox(MsgButtons::YesNo, MsgIcon::Question,
                   QStringLiteral("确认删除用户：“") + name + QStringLiteral("”吗？"),
                   QStringLiteral("删除确认")) != 1)
            return;
        const UserOutcome o = DeleteUser(name);
        // A Stale outcome is shown as information and the list is reloaded, so the vanished row
        // disappears. Other outcomes go to refuseOutcome before the reload.
        if (o.kind == UserOutcome::Stale) {
            ShowInfo(o.message);
            ListRows();
            return;
        }
        refuseOutcome(o);
        ListRows();
    });
}

void TSys_Usersfrm::BmodClick()
{
    RunAction([this] {
        // Opening the grid needs the run right of the rights module's key, not the edit right of
        // this list.
        CheckRight(QStringLiteral("sysusermod"), Right::IsRun);
        const QString name = CurrentName();
        if (name.isEmpty())
            return;
        // Admin, oneself, a disabled user and a vanished user never get the rights grid.
        const QString why = RightsRefusal(name);
        if (!why.isEmpty())
            Refuse(why);
        // The mode name for the heading comes from Usermodname of the current row.
        ShowUserRights(windowTitle(), name,
                       ADOQuery1->Value(grid->CurrentRecord(), QStringLiteral("Usermodname"))
                           .toString()
                           .trimmed());
    });
}

void TSys_Usersfrm::BstopClick()
{
    RunAction([this] {
        CheckRight(ModKey, Right::IsEdit);
        const QString name = CurrentName();
        if (name.isEmpty())
            return;
        // The state is read from the listed row, not from the database. SetUserStopped writes the
        // value chosen here even if another administrator changed it meanwhile.
        const int r = grid->CurrentRecord();
        const QString mode =
            ADOQuery1->Value(r, QStringLiteral("Usermodname")).toString().trimmed();
        const bool stopped = ADOQuery1->Value(r, QStringLiteral("Isstop")).toInt() != 0;
        // Enabling skips the Admin check, since Admin may always be enabled.
        if (stopped) {
            if (MsgBox(MsgButtons::YesNo, MsgIcon::Question,
                       QStringLiteral("确定要反禁用用户：") + name + QLatin1Char('/') + mode +
                           QStringLiteral("?  "),
                       QStringLiteral("禁用提示")) != 1)
                return;
            refuseOutcome(SetUserStopped(name, false));
            ListRows();
            return;
        }
        if (name.compare(kAdmin, Qt::CaseInsensitive) == 0)
            Refuse(QStringLiteral("Admin为内置系统管理员，不能禁用！"));
        if (MsgBox(MsgButtons::YesNo, MsgIcon::Question,
                   QStringLiteral("确定要禁用用户：") + name + QLatin1Char('/') + mode +
                       QStringLiteral("?  用户禁用后该用户将无法登陆系统!"),
                   QStringLiteral("提示")) != 1)
            return;
        refuseOutcome(SetUserStopped(name, true));
        ListRows();
        ShowInfo(QStringLiteral("用户已禁用！"));
    });
}

void ShowUsers(const QString& callerName)
{
    ExecModal<TSys_Usersfrm>(callerName);
}

// ---------------------------------------------------------------- add / edit

TSys_UserAddfrm::TSys_UserAddfrm(const QString& name, QWidget* parent)
    : TBaseModfrm(parent), m_name(name)
{
    setObjectName(QStringLiteral("TSys_UserAddfrm"));
    // An empty name means a new user; otherwise the dialog edits the user with that name.
    const bool adding = name.isEmpty();
    setWindowTitle(adding ? QStringLiteral("用户管理-新增") : QStringLiteral("用户管理-修改"));
    Username = new QLineEdit(this);
    Username->setObjectName(QStringLiteral("Username"));
    Username->setMaxLength(50);
    UserPsd = passwordBox(this, "UserPsd");
    UserPsd2 = passwordBox(this, "UserPsd2");
    Usermod = new QComboBox(this);
    Usermod->setObjectName(QStringLiteral("Usermod"));
    Usermod->addItems({ModeName(0), ModeName(1)});
    // Operator is preselected, like the default mode of UserForm.
    Usermod->setCurrentIndex(1);
    hint = new QLabel(this);
    hint->setStyleSheet(QStringLiteral("color:#1d4f91;"));
    Btadd = FormButton(this, adding ? QStringLiteral("添加") : QStringLiteral("保存"), "Btadd",
                       "document-save");
    Btclose = FormButton(this, QStringLiteral("取消"), "Btclose", "process-stop");

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("用户名称："), Username);
    form->addRow(QStringLiteral("用户密码："), UserPsd);
    form->addRow(QStringLiteral("确认密码："), UserPsd2);
    form->addRow(QStringLiteral("权限组别："), Usermod);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Btadd);
    buttons->addWidget(Btclose);
    auto* top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addWidget(hint);
    top->addLayout(buttons);
    setMinimumWidth(380);

    // When editing, the stored row is read by the given name. If it is gone, the name box stays
    // empty and the save then reports that a name is needed.
    if (!adding) {
        RunAction([this] {
            QSqlQuery q =
                RunQuery(DmFrm->ADOConnMain,
                         QStringLiteral("SELECT Username, Usermod FROM Sys_Users WHERE Username=?"),
                         {m_name});
            if (q.next()) {
                Username->setText(q.value(0).toString().trimmed());
                Usermod->setCurrentIndex(q.value(1).toInt() == 0 ? 0 : 1);
            }
            // The placeholder fills both boxes. m_passwordTouched stays false until the user
            // types, and that makes the save keep the stored hash.
            UserPsd->setText(kPlaceholder);
            UserPsd2->setText(kPlaceholder);
            // The name box is disabled for a user with bills, in line with EditUser's refusal to
            // rename such a user.
            Username->setEnabled(!UserMadeBills(m_name));
        });
    }
    // textEdited fires only on edits by the user, not on the setText calls above, so loading the
    // placeholder does not count as touching.
    for (QLineEdit* e : {UserPsd, UserPsd2})
        connect(e, &QLineEdit::textEdited, this, [this] { m_passwordTouched = true; });
    // The hint text follows the chosen mode.
    connect(Usermod, &QComboBox::currentIndexChanged, this, [this] { showHint(); });
    connect(Btadd, &QPushButton::clicked, this, &TSys_UserAddfrm::BtaddClick);
    connect(Btclose, &QPushButton::clicked, this, &QDialog::reject);
    showHint();
}

void TSys_UserAddfrm::showHint()
{
    hint->setText(Usermod->currentIndex() == 1
                      ? QStringLiteral("* 操作员创建后部分功能禁止使用，需由管理员或\n  "
                                       "系统管理员授予权限")
                      : QStringLiteral("* 管理员创建后具有软件操作的所有权限，同时管理员\n  "
                                       "可以给操作员进行授权，管理员权限可由系统管理员\n  "
                                       "\"Admin\" 授予"));
}

void TSys_UserAddfrm::BtaddClick()
{
    RunAction([this] {
        UserForm f;
        f.name = Username->text();
        f.password = UserPsd->text();
        f.confirm = UserPsd2->text();
        // The password is kept only when editing and neither box was typed in.
        f.passwordKept = !m_name.isEmpty() && !m_passwordTouched;
        f.mode = Usermod->currentIndex();
        UserOutcome o;
        if (m_name.isEmpty()) {
            ShowWait(QStringLiteral("正在添加操作员......"));
            o = AddUser(f);
        } else {
            // The first try passes false. On AskEmptyPassword the question is shown and, on Yes,
            // the same form is saved again with true. No returns with nothing saved.
            o = EditUser(m_name, f, false);
            if (o.kind == UserOutcome::AskEmptyPassword) {
                if (MsgBox(MsgButtons::YesNo, MsgIcon::Question, o.message,
                           QStringLiteral("提示信息")) != 1)
                    return;
                o = EditUser(m_name, f, true);
            }
        }
        // Done marks the dialog saved and closes it. Other kinds prepare the form and then go to
        // Refuse with the message.
        switch (o.kind) {
        case UserOutcome::Done:
            Saved = true;
            accept();
            return;
        case UserOutcome::NameTaken:
            // The name box is cleared only when adding; an edit keeps the typed name so it can be
            // corrected.
            if (m_name.isEmpty())
                Username->clear();
            Username->setFocus();
            break;
        case UserOutcome::PasswordsDiffer:
            UserPsd->clear();
            UserPsd2->clear();
            // Marked touched so that the emptied boxes are compared on the next save instead of
            // being taken as the kept placeholder.
            m_passwordTouched = true;
            UserPsd->setFocus();
            break;
        default:
            break;
        }
        Refuse(o.message);
    });
}

// Saved is read after the modal dialog ends; only a Done outcome sets it.
bool ShowUserAdd(const QString& callerName, const QString& name)
{
    TSys_UserAddfrm f(name);
    f.CallFrom = callerName;
    ExecDialog(f);
    return f.Saved;
}

// ---------------------------------------------------------------- rights

TSys_UserModfrm::TSys_UserModfrm(const QString& user, const QString& modeName, QWidget* parent)
    : TBaseModfrm(parent), m_user(user), m_node(kAllModules)
{
    setObjectName(QStringLiteral("TSys_UserModfrm"));
    setWindowTitle(QStringLiteral("用户权限管理"));
    ModKey = QStringLiteral("sysusermod");
    ModName = QStringLiteral("用户授权");
    resize(900, 560);
    heading = new QLabel(
        QStringLiteral("用户名称：") + user + QStringLiteral("      权限组别：") + modeName, this);
    // Plain text, so a user name is never read as markup.
    heading->setTextFormat(Qt::PlainText);
    tree = new QTreeWidget(this);
    tree->setObjectName(QStringLiteral("TreeView1"));
    tree->setHeaderHidden(true);
    QHash<QString, QTreeWidgetItem*> nodes;
    QTreeWidgetItem* root = nullptr;
    // RightsTree lists the root first and each child after its parent. The first node becomes the
    // root, and each later node finds its parent by text in nodes; an empty parent attaches to the
    // root.
    for (const RightsNode& n : RightsTree()) {
        QTreeWidgetItem* item = nullptr;
        if (!root)
            item = root = new QTreeWidgetItem(tree, {n.text});
        else
            item = new QTreeWidgetItem(n.parent.isEmpty() ? root : nodes.value(n.parent), {n.text});
        nodes.insert(n.text, item);
    }
    tree->expandAll();
    // The root is made current before the currentItemChanged connection exists, so this does not
    // trigger SelectNode; the first load is the loadNode call at the end.
    tree->setCurrentItem(root);

    ADOQuery1 = new DataSet(this);
    grid = new DbGrid(this);
    grid->setObjectName(QStringLiteral("DBGridEh1"));
    grid->SetDataSet(ADOQuery1);
    grid->SetGridReadOnly(true);
    // Loads the "sysusermod" design, whose field names are the RightColumn names that ToggleCell
    // matches.
    LoadGridCols(grid, QStringLiteral("sys"), QStringLiteral("sysusermod"), true, 0);
    auto* note =
        new QLabel(QStringLiteral("说明：双击改变权限，“√”为有权，“ㄨ”为无权，“○”为空"), this);
    Bsave = FormButton(this, QStringLiteral("保存"), "Bsave", "document-save");
    Ball = FormButton(this, QStringLiteral("全选"), "Ball", "list-add");
    Bclear = FormButton(this, QStringLiteral("全清"), "Bclear", "list-remove");
    auto* help = FormButton(this, QStringLiteral("帮助"), "bthelp", "help-browser");
    Bclose = FormButton(this, QStringLiteral("退出"), "Bclose", "system-log-out");

    auto* split = new QSplitter(this);
    split->addWidget(tree);
    split->addWidget(grid);
    split->setStretchFactor(1, 1);
    split->setSizes({180, 700});
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(note, 1);
    for (QPushButton* b : {Bsave, Ball, Bclear, help, Bclose})
        buttons->addWidget(b);
    auto* top = new QVBoxLayout(this);
    top->addWidget(heading);
    top->addWidget(split, 1);
    top->addLayout(buttons);

    // A change of node goes through SelectNode, which offers to save the pending changes first.
    connect(tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* n) {
        if (n)
            RunAction([this, n] { SelectNode(n->text(0)); });
    });
    connect(grid, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
        // The row is the grid's current record and the column is the one that was clicked.
        RunAction([this, i] { ToggleCell(grid->CurrentRecord(), i.column()); });
    });
    connect(Bsave, &QPushButton::clicked, this, &TSys_UserModfrm::BsaveClick);
    connect(Ball, &QPushButton::clicked, this, [this] { RunAction([this] { SetAll(true); }); });
    connect(Bclear, &QPushButton::clicked, this, [this] { RunAction([this] { SetAll(false); }); });
    connect(help, &QPushButton::clicked, this,
            [] { RunAction([] { OpenHelpTopic(QStringLiteral("htm/用户权限管理.htm")); }); });
    // close, not reject, so closeEvent runs and can offer to save pending changes.
    connect(Bclose, &QPushButton::clicked, this, &QWidget::close);
    RunAction([this] { loadNode(); });
}

void TSys_UserModfrm::loadNode()
{
    // Reopening replaces the grid contents from the database, so marks changed only in the grid
    // are lost; callers handle m_pending before this.
    const SqlWithBinds q = RightsRowsSql(m_user, m_node);
    ADOQuery1->Open(q.sql, q.binds);
}

void TSys_UserModfrm::ToggleCell(int row, int col)
{
    // Ignores clicks outside the loaded rows or the grid's columns.
    if (row < 0 || row >= ADOQuery1->RecordCount() || col < 0 || col >= grid->ColumnCount())
        return;
    // Only mark columns react. The field name is matched, ignoring case, against the RightColumn
    // of each right, so a click on Modname runs through the loop and changes nothing.
    const QString field = grid->Column(col).FieldName;
    for (Right r : RightsGridColumns()) {
        if (field.compare(RightColumn(r), Qt::CaseInsensitive) != 0)
            continue;
        const QString mark = ADOQuery1->Value(row, field).toString().trimmed();
        const QString next = ToggledMark(mark);
        // kNone and any other text stay as they are, and nothing is recorded.
        if (next == mark)
            return;
        ADOQuery1->SetValue(row, field, next);
        // Keyed by (Autoid, right), so toggling a cell twice leaves one entry with the latest
        // mark. For example √ to ㄨ and back to √ records √, which is written even though it equals
        // the stored value.
        m_pending[{ADOQuery1->Value(row, QStringLiteral("Autoid")).toLongLong(), int(r)}] = next;
        return;
    }
}

bool TSys_UserModfrm::writePending()
{
    // Returns false and writes nothing when no changes are pending.
    if (m_pending.empty())
        return false;
    std::vector<RightChange> changes;
    for (const auto& [key, mark] : m_pending)
        changes.push_back({key.first, Right(key.second), mark});
    // SaveRights checks RightsRefusal again; the pending changes are cleared only after it
    // returns.
    SaveRights(m_user, changes);
    m_pending.clear();
    return true;
}

void TSys_UserModfrm::SelectNode(const QString& node)
{
    // With changes pending, Yes checks the edit right and writes them. Either way they are dropped
    // before the new node loads, so No discards them.
    if (!m_pending.empty()) {
        if (MsgBox(MsgButtons::YesNo, MsgIcon::Question, QStringLiteral("    数据已修改是否保存？"),
                   QStringLiteral("提示信息")) == 1) {
            CheckRight(ModKey, Right::IsEdit);
            writePending();
        }
        m_pending.clear();
    }
    m_node = node;
    loadNode();
}

void TSys_UserModfrm::BsaveClick()
{
    RunAction([this] {
        // Reloads the node after writing so the grid shows what is stored. The success message is
        // shown even when nothing was pending.
        CheckRight(ModKey, Right::IsEdit);
        writePending();
        loadNode();
        ShowInfo(QStringLiteral("用户权限保存成功！"));
    });
}

void TSys_UserModfrm::SetAll(bool grant)
{
    // Grant or clear runs in the database over the whole node. Pending changes are then dropped,
    // since the reload shows the new state.
    CheckRight(ModKey, Right::IsEdit);
    SetAllRights(m_user, m_node, grant);
    m_pending.clear();
    loadNode();
}

void TSys_UserModfrm::closeEvent(QCloseEvent* e)
{
    // The question is asked only when changes are pending and the user holds the edit right;
    // without that right the changes are dropped without asking. Pending changes are cleared in
    // every case before the base class closes.
    if (!m_pending.empty() && HasRight(ModKey, Right::IsEdit)) {
        RunAction([this] {
            if (MsgBox(MsgButtons::YesNo, MsgIcon::Question,
                       QStringLiteral("     数据已修改是否保存？"),
                       QStringLiteral("提示信息")) == 1)
                writePending();
        });
    }
    m_pending.clear();
    TBaseModfrm::closeEvent(e);
}

void ShowUserRights(const QString& callerName, const QString& user, const QString& modeName)
{
    ExecModal<TSys_UserModfrm>(callerName, user, modeName);
}

// ---------------------------------------------------------------- password

TSys_UserPassfrm::TSys_UserPassfrm(QWidget* parent) : TBaseModfrm(parent)
{
    setObjectName(QStringLiteral("TSys_UserPassfrm"));
    setWindowTitle(QStringLiteral("更换密码"));
    auto* who = new ElidedLabel(this);
    // Shows who is logged in, so it is clear whose password changes.
    who->SetName(QStringLiteral("当前用户："), PubState.OperatorText());
    oldpsd = passwordBox(this, "oldpsd");
    newpsd = passwordBox(this, "newpsd");
    newpsd2 = passwordBox(this, "newpsd2");
    Btent = FormButton(this, QStringLiteral("确定(&A)"), "Btent", "dialog-ok");
    Btclose = FormButton(this, QStringLiteral("退出(&X)"), "Btclose", "system-log-out");
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("原始密码："), oldpsd);
    form->addRow(QStringLiteral("新 密 码："), newpsd);
    form->addRow(QStringLiteral("确认密码："), newpsd2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Btent);
    buttons->addWidget(Btclose);
    auto* top = new QVBoxLayout(this);
    top->addWidget(who);
    top->addLayout(form);
    top->addLayout(buttons);
    setMinimumWidth(340);
    connect(Btent, &QPushButton::clicked, this, &TSys_UserPassfrm::BtentClick);
    connect(Btclose, &QPushButton::clicked, this, &QDialog::reject);
}

void TSys_UserPassfrm::BtentClick()
{
    RunAction([this] {
        // The boxes are passed as typed; ChangeOwnPassword does no trimming.
        PassOutcome o = ChangeOwnPassword(oldpsd->text(), newpsd->text(), newpsd2->text(), false);
        // An empty new password is asked about. On Yes, the same texts are sent again with
        // emptyAccepted true; No returns with nothing changed.
        if (o.kind == PassOutcome::AskEmpty) {
            if (MsgBox(MsgButtons::YesNo, MsgIcon::Question, o.message,
                       QStringLiteral("空密码提示")) != 1)
                return;
            o = ChangeOwnPassword(oldpsd->text(), newpsd->text(), newpsd2->text(), true);
        }
        // On Differ only the new boxes are cleared; the old password stays typed.
        if (o.kind == PassOutcome::Differ) {
            newpsd->clear();
            newpsd2->clear();
            newpsd->setFocus();
        }
        // Any outcome but Done is passed to Refuse. After that, the outcome's message is shown as
        // information, IsOk is set to 1 and the dialog is accepted.
        if (o.kind != PassOutcome::Done)
            Refuse(o.message);
        ShowInfo(o.message);
        IsOk = 1;
        accept();
    });
}

void ShowUserPass(const QString& callerName)
{
    ExecModal<TSys_UserPassfrm>(callerName);
}
