#pragma once

#include "AcctAdmin.h"
#include "Connection.h"
#include "ServerSetup.h"

#include <QString>
#include <memory>

class QTableView;
class QWidget;

namespace dbacct {

// Process state and services of the account-set manager.
namespace Mgr {

inline const QString ProductName = QStringLiteral("DorvaneTrq");
inline const QString Version = QStringLiteral("2.1.1305");

// What the manager sets on the application object before its first window:
// its names, and the look it shares with the client (the window icon, Qt's
// own dialogs in Chinese, the calendars).
void SetUpApplication();

// Texts the manager shows in more than one place.
inline const QString ConnFailedText = QStringLiteral(
    "无法连接数据库！请检查\r\r1、本机是否为服务器\r\r2、本机是安装Sql Server数据库\r\r3、"
    "数据库登录名称、密码是否正确");
QString UsersConnectedText(int users, const QString& tail);
inline const QString DamagedFileText =
    QStringLiteral("帐套数据文件已损坏，无法打开！请用该帐套的备份恢复数据。");
inline const QString DigitFirstText = QStringLiteral("数据库名称不能以数字开头，请重新输入！");

struct ManagerState
{
    QString AppDir;
    QString DLtype;     // "f" data folder, "s" user and password, "w" operating-system user
    QString ServerName; // data folder, or host[:port] / socket folder[:port]
    QString DbUser;
    QString DbPass;
    bool MgrConnOk = false;
    void Reset() { *this = ManagerState(); }
};
extern ManagerState MgrState;

ConnParams MgrConnParams();

// The manager's data module: its one connection, to the catalog.
class TDmFrm
{
public:
    TDmFrm();
    acctadmin::AcctAdmin& Admin() const { return *m_admin; }
    bool Connected() const { return m_admin && m_admin->IsConnected(); }

private:
    std::unique_ptr<acctadmin::AcctAdmin> m_admin;
};
// The data module in use, null before the first accepted login.
TDmFrm* MgrDmFrm();
void SetMgrDmFrm(std::unique_ptr<TDmFrm> dm);

// Connects the data module to the catalog of the configured server. A
// failure shows the connection message; MgrConnOk tells the outcome.
bool MgrConnectMaster();
// Reads [Server] of the settings file into MgrState; a settings file that
// names no back end yet is given the embedded one with the data folder.
void LoadServerSettings();

// The manager's own password, kept as an Argon2id hash in [DBSetup]
// DBPassHash. An old scrambled DBPass is accepted once, then replaced by the
// hash. Nothing stored means the empty password.
bool MgrCheckPassword(const QString& typed);
void MgrSetPassword(const QString& password);

void MgrShowWait(const QString& text);
// Folder chooser; true with `path` set when the operator chose one.
bool BrowseFolder(const QString& title, QString& path);
void WriteMgrRegInfo();
// Title clicks sort the grid: descending first, then ascending, in turn.
void MgrEnableTitleSort(QTableView* grid);

void ShowAbout(const QString& callFrom);
// The manager's side of the server connection dialog: no help page, the
// manager's connection message, the saved details going into MgrState.
ServerSetupProfile MgrSetupProfile();
void ShowMgrLoginSetup(const QString& callFrom);

} // namespace Mgr

} // namespace dbacct
