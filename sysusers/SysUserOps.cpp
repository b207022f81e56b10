/*
 * Carries out the work of the user, rights, password and operation-log windows as plain functions
 * over the main database, and returns outcomes that the windows turn into messages. Each user
 * change goes through runUserChange, which wraps its steps in one transaction and turns a thrown
 * Refusal or a password-hash failure into a UserOutcome. Form checks run first, outside the
 * transaction. The name and row checks run again inside it, because another administrator may
 * change the same rows in between. Rights rows in Sys_UserMod are keyed by Username, so adding,
 * renaming and deleting a user also touch them. The log listing and the log delete share one WHERE
 * clause built by logWhere.
 */
#include "SysUserOps.h"

#include "Dialogs.h"
#include "Password.h"
#include "PubState.h"
#include "Schema.h"

#include <QDate>
#include <QHash>

namespace sysusers {

namespace {

// The marks stored in the rights columns of Sys_UserMod: kYes grants and kNo denies. kNone marks a
// cell that does not apply, which ToggledMark leaves alone and SetAllRights skips.
const QString kYes = QStringLiteral("√");
const QString kNo = QStringLiteral("ㄨ");
const QString kNone = QStringLiteral("○");
// kSys is the last top-level node of the rights tree. kUserMod is the module name written in the
// log row of each user change.
const QString kSys = QStringLiteral("系统管理");
const QString kUserMod = QStringLiteral("用户管理");

// A refusal found inside the transaction: rolls it back and becomes the
// outcome.
struct Refusal
{
    UserOutcome::Kind kind;
    QString message;
};

// Takes the connection as a parameter so the checks made inside a transaction run on the same
// connection the steps write to. Any matching row counts as taken.
bool userExists(const QSqlDatabase& db, const QString& name)
{
    return ScalarOn(db, QStringLiteral("SELECT 1 FROM Sys_Users WHERE Username=?"), {name})
        .isValid();
}

// Checks of the form common to add and edit; `editing` is the name being
// edited (empty when adding).
UserOutcome checkForm(const UserForm& f, const QString& editing)
{
    // Trimmed here and again by the savers, so "  bob " and "bob" are the same name.
    const QString name = f.name.trimmed();
    if (name.isEmpty())
        return {UserOutcome::NoName, QStringLiteral("必须输入用户名称！")};
    // Adding: any existing row with the name refuses. Editing: a new name that differs from the
    // edited one only in case, e.g. "bob" to "Bob", is not looked up, so the user's own row never
    // refuses him.
    if (editing.isEmpty()) {
        if (userExists(MainDb(), name))
            return {UserOutcome::NameTaken,
                    QStringLiteral("该用户名称已存在,用户名称不能重复，请重新输入！")};
    } else if (name.compare(editing, Qt::CaseInsensitive) != 0 && userExists(MainDb(), name)) {
        return {UserOutcome::NameTaken, QStringLiteral("该用户名称已存在,请输入其他用户名！")};
    }
    // A kept password means the boxes still hold the placeholder, so they are not compared.
    // Otherwise they are compared trimmed, so "abc " and "abc" match.
    if (!f.passwordKept && f.password.trimmed() != f.confirm.trimmed())
        return {UserOutcome::PasswordsDiffer, QStringLiteral("两次输入的密码不一致，请重新输入！")};
    return {};
}

// The steps get the transaction's connection. A Refusal thrown from them rolls back and is
// returned as the outcome. A PasswordHashError gives Refused with the hash-failure text. A normal
// return gives Done with no message. Any other exception passes through to the caller.
UserOutcome runUserChange(const std::function<void(const QSqlDatabase&)>& steps)
{
    try {
        RunInTransaction(MainDb(), [&] { steps(MainDb()); });
    } catch (const Refusal& r) {
        return {r.kind, r.message};
    } catch (const PasswordHashError&) {
        return {UserOutcome::Refused, PasswordHashFailedText()};
    }
    return {};
}

} // namespace

QString ModeName(int mode)
{
    // Any mode other than 0 is named operator, which fits the clamp of modes to 0 or 1 in AddUser
    // and EditUser.
    return mode == 0 ? QStringLiteral("管理员") : QStringLiteral("操作员");
}

QString UserListSql()
{
    // The password hash is never read into a window.
    return QStringLiteral("SELECT Autoid, Username, Usermodname, Usermod, CreatDate, Isstop, "
                          "CASE Isstop WHEN 0 THEN '正常' ELSE '禁用' END AS Isstops "
                          "FROM Sys_Users ORDER BY Autoid");
}

bool UserMadeBills(const QString& name)
{
    // Only whether a row exists matters, so LIMIT 1 stops at the first bill made under the trimmed
    // name.
    return ScalarOn(MainDb(), QStringLiteral("SELECT 1 FROM Q_BillAllList WHERE czy=? LIMIT 1"),
                    {name.trimmed()})
        .isValid();
}

UserOutcome AddUser(const UserForm& f)
{
    // Form errors return before any transaction is opened.
    UserOutcome out = checkForm(f, {});
    if (out.kind != UserOutcome::Done)
        return out;
    const QString name = f.name.trimmed();
    // Any mode but 0 becomes 1, e.g. a mode of 7 is stored as operator.
    const int mode = f.mode == 0 ? 0 : 1;
    return runUserChange([&](const QSqlDatabase& db) {
        // Checked again inside: another administrator may add the name now.
        if (userExists(db, name))
            throw Refusal{UserOutcome::NameTaken,
                          QStringLiteral("该用户名称已存在,用户名称不能重复，请重新输入！")};
        // The creation date is the server's date, parsed from yyyy-MM-dd so that it binds as a
        // date.
        MustExec(db,
                 QStringLiteral("INSERT INTO Sys_Users (Username, UserPsd, Usermodname, Usermod, "
                                "CreatDate, Isstop) VALUES (?,?,?,?,?,0)"),
                 {name, HashPassword(f.password.trimmed()), ModeName(mode), mode,
                  QDate::fromString(GetServerDateOn(db), QStringLiteral("yyyy-MM-dd"))});
        // Copies each rights row of Admin under the new name, in Admin's Autoid order, so a new
        // user starts with the same grid rows as Admin.
        MustExec(db,
                 QStringLiteral(
                     "INSERT INTO Sys_UserMod (Username, Sortname, Sortname2, Modtype, Modname, "
                     "IsRun, Isadd, IsEdit, Isdel, Isfind, IsPrint, IsOut, IsIn, IsTabrow, Issh, "
                     "Rownum) SELECT ?, Sortname, Sortname2, Modtype, Modname, IsRun, Isadd, "
                     "IsEdit, Isdel, Isfind, IsPrint, IsOut, IsIn, IsTabrow, Issh, Rownum "
                     "FROM Sys_UserMod WHERE Username=? ORDER BY Autoid"),
                 {name, kAdmin});
        // Only an operator gets Schema::ApplyModeRights over the copied rows; an administrator
        // keeps Admin's rows as copied.
        if (mode == 1)
            Schema::ApplyModeRights(db, name, true);
        // The log row is written inside the transaction, so it is rolled back together with the
        // user if the commit does not happen.
        WriteLog(0, kUserMod, QStringLiteral("添加用户"), QStringLiteral("用户名称：") + name);
    });
}

UserOutcome EditUser(const QString& oldName, const UserForm& f, bool emptyPasswordAccepted)
{
    // Admin is refused before any other check, whatever the case of the name, e.g. "ADMIN".
    if (oldName.compare(kAdmin, Qt::CaseInsensitive) == 0)
        return {UserOutcome::Refused, QStringLiteral("Admin 为系统内置账户，不能修改！")};
    UserOutcome out = checkForm(f, oldName);
    if (out.kind != UserOutcome::Done)
        return out;
    // An empty new password is a question, not an error. The caller asks it and calls again with
    // emptyPasswordAccepted true, and then the hash of the empty text is stored.
    if (!f.passwordKept && f.password.trimmed().isEmpty() && !emptyPasswordAccepted)
        return {UserOutcome::AskEmptyPassword,
                QStringLiteral("注意！用户密码为空，保存操作将清除该用户原密码，是否继续！？")};
    const QString name = f.name.trimmed();
    const int mode = f.mode == 0 ? 0 : 1;
    return runUserChange([&](const QSqlDatabase& db) {
        // The row is read again inside the transaction, so the stored spelling of the name and the
        // old mode are current rather than what the list showed.
        QSqlQuery q =
            RunQuery(db, QStringLiteral("SELECT Username, Usermod FROM Sys_Users WHERE Username=?"),
                     {oldName});
        // No row means the user was deleted or renamed after the form was opened.
        if (!q.next())
            throw Refusal{UserOutcome::Stale, kStaleUser};
        const QString stored = q.value(0).toString();
        const int oldMode = q.value(1).toInt();
        // Releases the SELECT before the updates run on the same connection.
        q.finish();
        // The comparison is exact, so a change of case only, e.g. "bob" to "Bob", counts as a
        // rename and is written. It still skips the taken check, whose only possible match is this
        // user.
        const bool renamed = name != stored;
        if (renamed && name.compare(stored, Qt::CaseInsensitive) != 0 && userExists(db, name))
            throw Refusal{UserOutcome::NameTaken,
                          QStringLiteral("该用户名称已存在,请输入其他用户名！")};
        // The maker's name stays on his bills, so it cannot change.
        if (renamed && UserMadeBills(stored))
            throw Refusal{UserOutcome::Refused,
                          QStringLiteral("该用户已有业务数据，不能修改用户名称！")};
        // The statement is built in pieces so that UserPsd is only set when the boxes were edited.
        // The binds follow the placeholders in order, with the stored name last for the WHERE.
        QString sql = QStringLiteral("UPDATE Sys_Users SET Username=?, Usermodname=?, Usermod=?");
        Binds binds{name, ModeName(mode), mode};
        if (!f.passwordKept) {
            sql += QStringLiteral(", UserPsd=?");
            binds << HashPassword(f.password.trimmed());
        }
        binds << stored;
        // Exactly one row must change; zero means the row vanished between the read and the write.
        if (MustExec(db, sql + QStringLiteral(" WHERE Username=?"), binds) != 1)
            throw Refusal{UserOutcome::Stale, kStaleUser};
        // The rights rows follow the rename; without this the user would be left with no rights
        // rows.
        if (renamed)
            MustExec(db, QStringLiteral("UPDATE Sys_UserMod SET Username=? WHERE Username=?"),
                     {name, stored});
        // Mode rights are reapplied only when the mode changed, so a rename or a password change
        // leaves the grants made in the grid alone.
        if (oldMode != mode)
            Schema::ApplyModeRights(db, name, mode == 1);
        WriteLog(0, kUserMod, QStringLiteral("编辑"), QStringLiteral("用户名称：") + name);
    });
}

UserOutcome DeleteUser(const QString& name)
{
    // Admin and makers of bills are refused before the transaction for a quick answer. The bill
    // check is repeated inside the transaction because a bill may be made in between.
    if (name.compare(kAdmin, Qt::CaseInsensitive) == 0)
        return {UserOutcome::Refused, QStringLiteral("‘Admin’为默认系统管理员账户，不能删除！")};
    if (UserMadeBills(name))
        return {UserOutcome::Refused, QStringLiteral("该用户已有业务数据，无法删除！")};
    return runUserChange([&](const QSqlDatabase& db) {
        if (UserMadeBills(name))
            throw Refusal{UserOutcome::Refused, QStringLiteral("该用户已有业务数据，无法删除！")};
        // The rights rows are deleted first. If the delete of the user hits no row, the throw
        // rolls back this delete too.
        MustExec(db, QStringLiteral("DELETE FROM Sys_UserMod WHERE Username=?"), {name});
        if (MustExec(db, QStringLiteral("DELETE FROM Sys_Users WHERE Username=?"), {name}) != 1)
            throw Refusal{UserOutcome::Stale, kStaleUser};
        WriteLog(0, kUserMod, QStringLiteral("删除用户"), QStringLiteral("删除用户：") + name);
    });
}

UserOutcome SetUserStopped(const QString& name, bool stop)
{
    // Only disabling Admin is refused; enabling Admin passes.
    if (stop && name.compare(kAdmin, Qt::CaseInsensitive) == 0)
        return {UserOutcome::Refused, QStringLiteral("Admin为内置系统管理员，不能禁用！")};
    return runUserChange([&](const QSqlDatabase& db) {
        // No matching row means the user is gone, which is reported as Stale.
        if (MustExec(db, QStringLiteral("UPDATE Sys_Users SET Isstop=? WHERE Username=?"),
                     {stop ? 1 : 0, name}) != 1)
            throw Refusal{UserOutcome::Stale, kStaleUser};
        WriteLog(0, kUserMod, stop ? QStringLiteral("用户禁用") : QStringLiteral("用户反禁用"),
                 QStringLiteral("用户名称：") + name);
    });
}

// ---------------------------------------------------------------- rights

const std::vector<RightsNode>& RightsTree()
{
    // Built once, on the first call. The root comes first and each group comes after its parent,
    // which the rights dialog relies on when it looks parents up by text. The purchase, sales,
    // stock and funds groups sit under the business node, and the report groups sit under the
    // reports node. The other nodes have an empty parent.
    static const std::vector<RightsNode> tree = [] {
        std::vector<RightsNode> t{{kAllModules, {}}, {QStringLiteral("基础资料"), {}}};
        const QString business = QStringLiteral("业务管理");
        const QString reports = QStringLiteral("报表查询");
        t.push_back({business, {}});
        for (const char* g : {"采购管理", "销售管理", "库存管理", "资金管理"})
            t.push_back({QString::fromUtf8(g), business});
        t.push_back({reports, {}});
        for (const char* g :
             {"销售报表", "采购报表", "库存报表", "资金报表", "经营分析报表", "会员报表"})
            t.push_back({QString::fromUtf8(g), reports});
        t.push_back({QStringLiteral("会员管理"), {}});
        t.push_back({kSys, {}});
        return t;
    }();
    return tree;
}

const std::vector<Right>& RightsGridColumns()
{
    // The order the grid shows its mark columns in. It differs from the order of the list in
    // SetAllRights, which also leaves out IsIn.
    static const std::vector<Right> cols{
        Right::IsRun,  Right::Isadd, Right::IsEdit, Right::Isdel,   Right::Issh,
        Right::Isfind, Right::IsOut, Right::IsIn,   Right::IsPrint, Right::IsTabrow};
    return cols;
}

QString RightCaption(Right r)
{
    // Each enumerator has a return; the empty string after the switch is reached only by a value
    // outside the enum.
    switch (r) {
    case Right::IsRun:
        return QStringLiteral("运行");
    case Right::Isadd:
        return QStringLiteral("新增");
    case Right::IsEdit:
        return QStringLiteral("修改");
    case Right::Isdel:
        return QStringLiteral("删除");
    case Right::Isfind:
        return QStringLiteral("查询");
    case Right::IsPrint:
        return QStringLiteral("打印");
    case Right::IsOut:
        return QStringLiteral("引出");
    case Right::IsIn:
        return QStringLiteral("导入");
    case Right::IsTabrow:
        return QStringLiteral("表格列");
    case Right::Issh:
        return QStringLiteral("审核");
    }
    return {};
}

SqlWithBinds RightsRowsSql(const QString& user, const QString& node)
{
    // Autoid is selected so that ToggleCell can key changes by row. The column names come from
    // RightColumn, so only fixed names are put into the SQL text, while the user and the node are
    // bound.
    QStringList cols{QStringLiteral("Autoid"), QStringLiteral("Modname")};
    for (Right r : RightsGridColumns())
        cols << RightColumn(r);
    SqlWithBinds out{QStringLiteral("SELECT %1 FROM Sys_UserMod WHERE Username=?")
                         .arg(cols.join(QStringLiteral(", "))),
                     {user}};
    // Under the root, all of the user's rows are listed. Any other node matches rows that carry
    // its text in either Sortname or Sortname2.
    if (node != kAllModules) {
        out.sql += QStringLiteral(" AND (Sortname=? OR Sortname2=?)");
        out.binds << node << node;
    }
    out.sql += QStringLiteral(" ORDER BY Autoid");
    return out;
}

QString ToggledMark(const QString& mark)
{
    // kNone and any other text come back unchanged, so a caller can detect "no change" by
    // comparing the result with the input.
    if (mark == kYes)
        return kNo;
    if (mark == kNo)
        return kYes;
    return mark;
}

QString RightsRefusal(const QString& user)
{
    // Admin and then the logged-in user are checked first, both ignoring case. Only then is the
    // database read.
    if (user.compare(kAdmin, Qt::CaseInsensitive) == 0)
        return QStringLiteral("系统管理员为内置账户，拥有所有权限!");
    if (user.compare(PubState.Username, Qt::CaseInsensitive) == 0)
        return QStringLiteral("无法为自己授权！请联系上级管理员！");
    QSqlQuery q =
        RunQuery(MainDb(), QStringLiteral("SELECT Isstop FROM Sys_Users WHERE Username=?"), {user});
    // No row means the user was deleted meanwhile.
    if (!q.next())
        return kStaleUser;
    if (q.value(0).toInt() != 0)
        return QStringLiteral("该用户已禁用！无法授权");
    return {};
}

void SaveRights(const QString& user, const std::vector<RightChange>& changes)
{
    // The check is made again here rather than trusted from the window, since the user may have
    // been disabled after the grid opened.
    const QString why = RightsRefusal(user);
    if (!why.isEmpty())
        Refuse(why);
    // With no changes, nothing is written and no log row is made.
    if (changes.empty())
        return;
    RunInTransaction(MainDb(), [&] {
        // Each change updates one cell, chosen by Autoid and kept to this user by the Username
        // condition.
        for (const RightChange& c : changes)
            MustExec(MainDb(),
                     QStringLiteral("UPDATE Sys_UserMod SET %1=? WHERE Autoid=? AND Username=?")
                         .arg(RightColumn(c.column)),
                     {c.mark, c.autoid, user});
        // One log row per save, however many cells changed.
        WriteLog(0, QStringLiteral("用户授权"), QString(), QStringLiteral("用户名称：") + user);
    });
}

void SetAllRights(const QString& user, const QString& node, bool grant)
{
    const QString why = RightsRefusal(user);
    if (!why.isEmpty())
        Refuse(why);
    // kYes for grant, kNo for clear.
    const QString mark = grant ? kYes : kNo;
    RunInTransaction(MainDb(), [&] {
        // IsIn is not in this list, so grant and clear leave the import column as it is. Cells
        // that hold kNone are excluded by the <> condition. Each column gets its own UPDATE,
        // limited to the node as in RightsRowsSql.
        for (Right r : {Right::Isfind, Right::Isadd, Right::IsEdit, Right::Isdel, Right::IsRun,
                        Right::IsPrint, Right::IsOut, Right::IsTabrow, Right::Issh}) {
            const QString col = RightColumn(r);
            QString sql = QStringLiteral("UPDATE Sys_UserMod SET %1=? WHERE Username=? AND "
                                         "%1<>?")
                              .arg(col);
            Binds binds{mark, user, kNone};
            if (node != kAllModules) {
                sql += QStringLiteral(" AND (Sortname=? OR Sortname2=?)");
                binds << node << node;
            }
            MustExec(MainDb(), sql, binds);
        }
    });
}

// ---------------------------------------------------------------- passwords

bool CheckUserPassword(const QSqlDatabase& db, const QString& user, const QString& typed,
                       bool* gone)
{
    // The name is matched by the database's comparison; the spelling it returns is used for the
    // rehash update.
    QSqlQuery q = RunQuery(
        db, QStringLiteral("SELECT Username, UserPsd FROM Sys_Users WHERE Username=?"), {user});
    // The flag is reset first, so a value left in it from an earlier call does not carry over.
    if (gone)
        *gone = false;
    if (!q.next()) {
        if (gone)
            *gone = true;
        return false;
    }
    const QString stored = q.value(0).toString();
    bool rehash = false;
    // VerifyPassword sets rehash when the stored value should be replaced. A wrong password
    // returns here, before any write.
    if (!VerifyPassword(q.value(1).toString(), typed, &rehash))
        return false;
    q.finish();
    QString hash;
    // If hashing fails, the old stored value stays and the result is still true, since the
    // password was right. The update goes through ExecSqlOn, with no transaction opened here.
    if (rehash && TryHashPassword(typed, &hash))
        ExecSqlOn(db, QStringLiteral("UPDATE Sys_Users SET UserPsd=? WHERE Username=?"),
                  {hash, stored});
    return true;
}

PassOutcome ChangeOwnPassword(const QString& oldPass, const QString& newPass,
                              const QString& confirm, bool emptyAccepted)
{
    bool gone = false;
    // The old password is checked first; gone tells a deleted user apart from a wrong password.
    if (!CheckUserPassword(MainDb(), PubState.Username, oldPass, &gone))
        return gone ? PassOutcome{PassOutcome::Gone, kStaleUser}
                    : PassOutcome{PassOutcome::WrongOld, QStringLiteral("原始密码错误！")};
    // Compared and hashed as typed, without trimming, unlike the user dialog.
    if (newPass != confirm)
        return {PassOutcome::Differ, QStringLiteral("新密码两次录入的不相同，请重新输入！")};
    if (newPass.isEmpty() && !emptyAccepted)
        return {PassOutcome::AskEmpty, QStringLiteral("确认设置密码为“空”吗？")};
    QString hash;
    // Hashing happens before the transaction, so a failure leaves nothing to roll back.
    if (!TryHashPassword(newPass, &hash))
        return {PassOutcome::Failed, PasswordHashFailedText()};
    PassOutcome out;
    // A missing row sets Gone and leaves the lambda normally, so the transaction ends with no
    // change and no log row.
    RunInTransaction(MainDb(), [&] {
        if (MustExec(MainDb(), QStringLiteral("UPDATE Sys_Users SET UserPsd=? WHERE Username=?"),
                     {hash, PubState.Username}) != 1) {
            out = {PassOutcome::Gone, kStaleUser};
            return;
        }
        WriteLog(0, QStringLiteral("密码修改"), QString(), QString());
    });
    // The success text is set only for Done; Gone keeps its stale message.
    if (out.kind == PassOutcome::Done)
        out.message = QStringLiteral("密码修改成功，请用新密码登陆！");
    return out;
}

Unlock CheckUnlock(const QString& typed)
{
    bool gone = false;
    // The password is tried as typed first. Only the first try reports gone.
    if (CheckUserPassword(MainDb(), PubState.Username, typed, &gone))
        return Unlock::Ok;
    if (gone)
        return Unlock::UserGone;
    // If the text has spaces at either end it is tried again trimmed, e.g. " abc" is tried as "
    // abc" and then as "abc".
    if (typed.trimmed() != typed && CheckUserPassword(MainDb(), PubState.Username, typed.trimmed()))
        return Unlock::Ok;
    return Unlock::Wrong;
}

// ---------------------------------------------------------------- log

const QStringList& LogModuleFilters()
{
    // The order the module filter shows its entries in; the first entry selects all modules.
    static const QStringList f{kAllModulesLog,
                               QStringLiteral("销售管理模块"),
                               QStringLiteral("采购管理模块"),
                               QStringLiteral("资金管理模块"),
                               QStringLiteral("仓库管理模块"),
                               QStringLiteral("系统管理模块")};
    return f;
}

int LogModuleType(const QString& filter)
{
    // Types 1 and 6 have no filter entry. kAllModulesLog and any unknown text give -1, which
    // logWhere skips.
    static const QHash<QString, int> types{{QStringLiteral("销售管理模块"), 2},
                                           {QStringLiteral("采购管理模块"), 3},
                                           {QStringLiteral("仓库管理模块"), 4},
                                           {QStringLiteral("资金管理模块"), 5},
                                           {QStringLiteral("系统管理模块"), 0}};
    return types.value(filter, -1);
}

QString LogRangeText(const LogConditions& c)
{
    return c.allTimes ? QStringLiteral("日期范围：全部时段")
                      : QStringLiteral("日期范围：") + c.start + QStringLiteral("至") + c.end;
}

namespace {
// The WHERE part of the listing and the delete. The date range takes whole
// days: from the start day's midnight up to the midnight after the end day.
SqlWithBinds logWhere(const LogConditions& c)
{
    // The always-true 1=1 lets every condition be appended with AND.
    SqlWithBinds w{QStringLiteral(" WHERE 1=1"), {}};
    if (c.user != kAllUsers) {
        w.sql += QStringLiteral(" AND Username=?");
        w.binds << c.user;
    }
    const int type = LogModuleType(c.module);
    if (type >= 0) {
        w.sql += QStringLiteral(" AND Modtype=?");
        w.binds << type;
    }
    // The kind filter matches the Edittype text exactly.
    if (c.kind != kAllKinds) {
        w.sql += QStringLiteral(" AND Edittype=?");
        w.binds << c.kind;
    }
    if (!c.allTimes) {
        const QDate start = QDate::fromString(c.start, QStringLiteral("yyyy-MM-dd"));
        const QDate end = QDate::fromString(c.end, QStringLiteral("yyyy-MM-dd"));
        w.sql += QStringLiteral(" AND Indate>=? AND Indate<?");
        w.binds << start << end.addDays(1);
    }
    return w;
}
} // namespace

SqlWithBinds LogListSql(const LogConditions& c)
{
    const SqlWithBinds w = logWhere(c);
    // Modtype numbers become names in the Modtypename column of the grid. Ordering by Indate and
    // then Autoid keeps rows with the same time in insert order.
    return {QStringLiteral("SELECT *, CASE Modtype WHEN 0 THEN '系统管理' WHEN 1 THEN '基础资料' "
                           "WHEN 2 THEN '销售管理' WHEN 3 THEN '采购管理' WHEN 4 THEN '仓库管理' "
                           "WHEN 5 THEN '资金管理' WHEN 6 THEN '报表查询' ELSE '其他' END AS "
                           "Modtypename FROM Sys_logs") +
                w.sql + QStringLiteral(" ORDER BY Indate, Autoid"),
            w.binds};
}

int DeleteLogs(const LogConditions& c)
{
    const SqlWithBinds w = logWhere(c);
    int n = 0;
    RunInTransaction(MainDb(), [&] {
        // Uses the same WHERE as the listing, so the rows deleted are the ones listed under the
        // same conditions. n is the count that MustExec returns.
        n = MustExec(MainDb(), QStringLiteral("DELETE FROM Sys_logs") + w.sql, w.binds);
    });
    return n;
}

} // namespace sysusers
