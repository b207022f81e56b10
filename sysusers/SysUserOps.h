#pragma once

// The work of the users-and-rights windows, the password change, the lock
// screen and the operation log, without widgets. The windows gather input,
// call these and show the outcome; the tests call them directly.

#include "Dm.h"
#include "SysPub.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace sysusers {

// The built-in system administrator: never edited, deleted, disabled or
// given rights here; its rights rows are the template of every new user.
inline const QString kAdmin = QStringLiteral("Admin");
inline const QString kStaleUser =
    QStringLiteral("该用户已被其他管理员修改或删除，请刷新后重新选择!");

// "管理员" for mode 0, "操作员" for mode 1.
QString ModeName(int mode);

// The user list with its state text "正常"/"禁用" in Isstops.
QString UserListSql();
// Whether the user made (Czy) any bill.
bool UserMadeBills(const QString& name);

struct UserForm
{
    QString name;     // as typed; trimmed by the save
    QString password; // as typed; trimmed by the save
    QString confirm;
    // Edit: the password boxes still hold the placeholder, so the stored
    // hash stays as it is.
    bool passwordKept = false;
    int mode = 1; // 0 administrator, 1 operator
};

struct UserOutcome
{
    enum Kind {
        Done,
        NoName,
        NameTaken,
        PasswordsDiffer,
        AskEmptyPassword, // a question: ask it and save again with the answer
        Refused,          // `message` says why (Admin, bills, ...)
        Stale,            // the user row is gone or changed meanwhile
    };
    Kind kind = Done;
    QString message;
};

// Adds a user with a copy of Admin's rights rows (with the operator denials
// for an operator): one transaction, with its log row.
UserOutcome AddUser(const UserForm& f);
// Saves an edited user: the row, a rename of the rights rows and the grants
// or denials of a changed mode, in one transaction.
UserOutcome EditUser(const QString& oldName, const UserForm& f, bool emptyPasswordAccepted);
// Deletes a user with his rights rows; Admin and makers of bills are refused.
UserOutcome DeleteUser(const QString& name);
// Disables or enables a user.
UserOutcome SetUserStopped(const QString& name, bool stop);

// ---- Rights grid ----

// The fixed tree of module groups: root first, then (group, parent) pairs.
struct RightsNode
{
    QString text;
    QString parent; // empty for the root and its direct children
};
const std::vector<RightsNode>& RightsTree();
inline const QString kAllModules = QStringLiteral("全部模块");

// The mark columns in grid order (运行, 新增, 修改, 删除, 审核, 查询, 引出,
// 导入, 打印, 表格列).
const std::vector<Right>& RightsGridColumns();
QString RightCaption(Right r);

// The user's rights rows of a node (all of them under the root), by Autoid:
// Autoid, Modname and the mark columns.
SqlWithBinds RightsRowsSql(const QString& user, const QString& node);

// What a double click makes of a mark: "√" and "ㄨ" swap, others stay.
QString ToggledMark(const QString& mark);

struct RightChange
{
    qint64 autoid = 0;
    Right column = Right::IsRun;
    QString mark;
};
// Why the rights of a user cannot be changed (Admin, oneself, disabled, gone);
// empty when they can.
QString RightsRefusal(const QString& user);
// Writes the changes of the grid in one transaction; logs "用户授权" when
// there were any.
void SaveRights(const QString& user, const std::vector<RightChange>& changes);
// "全选" (grant) and "全清": every mark of the node's rows except "○" cells
// and the import column, in one transaction.
void SetAllRights(const QString& user, const QString& node, bool grant);

// ---- Own password and lock screen ----

// Whether `typed` is the user's password; a password still stored in clear
// is replaced by its hash once it has been shown to be right. `gone`: the
// user row is not there.
bool CheckUserPassword(const QSqlDatabase& db, const QString& user, const QString& typed,
                       bool* gone = nullptr);

struct PassOutcome
{
    enum Kind { Done, WrongOld, Differ, AskEmpty, Gone, Failed }; // Failed: not hashed
    Kind kind = Done;
    QString message;
};
// The logged-in user's password change; the new password is stored hashed,
// as typed.
PassOutcome ChangeOwnPassword(const QString& oldPass, const QString& newPass,
                              const QString& confirm, bool emptyAccepted);

enum class Unlock { Ok, Wrong, UserGone };
// The lock screen: the password as typed or trimmed.
Unlock CheckUnlock(const QString& typed);

// ---- Operation log ----

inline const QString kAllUsers = QStringLiteral("全部操作员");
inline const QString kAllModulesLog = QStringLiteral("所有模块");
inline const QString kAllKinds = QStringLiteral("所有类型");

struct LogConditions
{
    QString start, end; // "yyyy-MM-dd"
    bool allTimes = false;
    QString kind = kAllKinds;
    QString module = kAllModulesLog;
    QString user = kAllUsers;
};
// The module filter's entries, "所有模块" first.
const QStringList& LogModuleFilters();
// The module type an entry of the filter selects; -1 for "所有模块".
int LogModuleType(const QString& filter);
// "日期范围：全部时段" or "日期范围：" start "至" end.
QString LogRangeText(const LogConditions& c);
// The listing, with the module type's text in Modtypename.
SqlWithBinds LogListSql(const LogConditions& c);
// Deletes what the conditions list, in one transaction; the rows deleted.
int DeleteLogs(const LogConditions& c);

} // namespace sysusers
