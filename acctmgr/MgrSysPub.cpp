/*
 * Keeps the manager's global state: MgrState with the server and credential settings, and a single
 * TDmFrm holding the AcctAdmin made from them. LoadServerSettings, or the setup profile's Apply,
 * fills MgrState. MgrConnectMaster then builds a TDmFrm from MgrConnParams and installs it only
 * when Connect succeeds; on failure MgrDmFrm() is left as it was. The file also checks and stores
 * the manager's password in LogStp, records the program in the registry, and adds click-to-sort to
 * table titles.
 */
#include "MgrSysPub.h"

#include "AppLook.h"
#include "Dialogs.h"
#include "IniFile.h"
#include "Password.h"
#include "SysPub.h"

#include <QCoreApplication>
#include <QDate>
#include <QGuiApplication>
#include <QHeaderView>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QTableView>

namespace dbacct {

namespace Mgr {

ManagerState MgrState;

namespace {
// A function-local static, made on first use and kept until the program exits.
std::unique_ptr<TDmFrm>& dmSlot()
{
    static std::unique_ptr<TDmFrm> dm;
    return dm;
}

const QString kDBSetup = QStringLiteral("DBSetup");
const QString kDBPass = QStringLiteral("DBPass");
const QString kDBPassHash = QStringLiteral("DBPassHash");
} // namespace

void SetUpApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Dorvanesys"));
    QCoreApplication::setApplicationName(QStringLiteral("DorvaneTrqLumDBAcct"));
    QGuiApplication::setApplicationDisplayName(ProductName + QStringLiteral("帐套管理"));
    InstallAppLook();
}

QString UsersConnectedText(int users, const QString& tail)
{
    return QStringLiteral("当前数据库有") + QString::number(users) +
           QStringLiteral("个用户正在连接使用，") + tail;
}

ConnParams MgrConnParams()
{
    ConnParams p;
    p.DLtype = MgrState.DLtype;
    p.Server = MgrState.ServerName;
    // Only DLtype "s" passes user and password; for any other type they stay empty.
    if (p.DLtype == QLatin1String("s")) {
        p.User = MgrState.DbUser;
        p.Password = MgrState.DbPass;
    }
    return p;
}

// The AcctAdmin is built from MgrState as it stands right now, so the settings must be loaded
// before construction.
TDmFrm::TDmFrm() : m_admin(acctadmin::AcctAdmin::Make(MgrConnParams())) {}

TDmFrm* MgrDmFrm()
{
    return dmSlot().get();
}

void SetMgrDmFrm(std::unique_ptr<TDmFrm> dm)
{
    dmSlot() = std::move(dm);
}

bool MgrConnectMaster()
{
    MgrState.AppDir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    auto dm = std::make_unique<TDmFrm>();
    bool reached = false;
    // reached tells the failure message whether the server itself could be reached.
    MgrState.MgrConnOk = dm->Admin().Connect(nullptr, &reached);
    if (!MgrState.MgrConnOk) {
        // Connected, but the account-set table could not be made there.
        ShowInfo(reached ? QStringLiteral("数据库连接错误！请检查网络连接设置！") : ConnFailedText);
        return false;
    }
    // Replaces and destroys any earlier TDmFrm, together with its AcctAdmin.
    SetMgrDmFrm(std::move(dm));
    return true;
}

void LoadServerSettings()
{
    MgrState.AppDir = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    const ConnParams server = ReadSessionServer();
    MgrState.DLtype = server.DLtype;
    MgrState.ServerName = server.Server;
    MgrState.DbUser = server.User;
    MgrState.DbPass = server.Password;
}

ServerSetupProfile MgrSetupProfile()
{
    ServerSetupProfile p;
    p.TestFailedText = ConnFailedText;
    p.Apply = [](const ConnParams& c) {
        MgrState.DLtype = c.DLtype;
        MgrState.ServerName = c.Server;
        MgrState.DbUser = c.User;
        MgrState.DbPass = c.Password;
    };
    return p;
}

bool MgrCheckPassword(const QString& typed)
{
    IniFile ini = LogStp();
    const QString hash = ini.ReadString(kDBSetup, kDBPassHash);
    // Once a hash is stored, it alone decides; a value that is not a valid hash rejects every
    // password.
    if (!hash.isEmpty())
        return IsPasswordHash(hash) && VerifyPassword(hash, typed);
    const QString old = ini.ReadString(kDBSetup, kDBPass);
    // With neither a hash nor an older value stored, only an empty password is accepted.
    if (old.isEmpty())
        return typed.isEmpty();
    // Throws on a value that is not hexadecimal; the action's boundary shows it.
    if (UnscrambleText(old) != typed)
        return false;
    // The old scrambled value stays when the password cannot be hashed.
    try {
        // A correct login under the older scrambled form writes the hash and removes the old key.
        MgrSetPassword(typed);
    } catch (const PasswordHashError&) {
    }
    return true;
}

void MgrSetPassword(const QString& password)
{
    IniFile ini = LogStp();
    if (!ini.WriteString(kDBSetup, kDBPassHash, HashPassword(password)))
        throw std::runtime_error("LogStp.ini");
    // The old key is removed only after the hash is written; a failed write throws first and keeps
    // the old key.
    ini.DeleteKey(kDBSetup, kDBPass);
}

void MgrShowWait(const QString& text)
{
    ShowWait(text, WaitAnim::Busy);
}

bool BrowseFolder(const QString& title, QString& path)
{
    const QString chosen = AskFolder(title, path);
    if (chosen.isEmpty())
        return false;
    path = chosen;
    return true;
}

void WriteMgrRegInfo()
{
    auto reg = OpenRegKey(QStringLiteral("DorvaneTrqLumDBAcct"));
    // A different version rewrites every value; otherwise only ProPath is updated, and only if the
    // program has moved.
    if (reg->value(QStringLiteral("ProVerNum")).toString().trimmed() != Version) {
        reg->setValue(QStringLiteral("SysProname"), ProductName + QStringLiteral("服务器端"));
        reg->setValue(QStringLiteral("Sysname"), QStringLiteral("DorvaneTrqLumDBAcct"));
        reg->setValue(QStringLiteral("ProVerNum"), Version);
        reg->setValue(QStringLiteral("DBVerNum"), QStringLiteral("1304"));
        reg->setValue(QStringLiteral("ProUpDate"), QStringLiteral("2013.09"));
        reg->setValue(QStringLiteral("ProPath"), MgrState.AppDir);
        reg->setValue(QStringLiteral("Creatdate"),
                      QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    } else if (reg->value(QStringLiteral("ProPath")).toString() != MgrState.AppDir) {
        reg->setValue(QStringLiteral("ProPath"), MgrState.AppDir);
    }
    reg->sync();
}

void MgrEnableTitleSort(QTableView* grid)
{
    QHeaderView* header = grid->horizontalHeader();
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    // Section -1 means no marker is drawn.
    header->setSortIndicator(-1, Qt::DescendingOrder); // no marker until a title is clicked
    QObject::connect(header, &QHeaderView::sectionClicked, grid, [grid, header](int section) {
        QAbstractItemModel* m = grid->model();
        if (!m)
            return;
        // No marker or ascending becomes descending; descending ascending.
        const bool wasDesc = grid->property("mgrSorted").toInt() == section + 1 &&
                             grid->property("mgrDesc").toBool();
        const Qt::SortOrder order = wasDesc ? Qt::AscendingOrder : Qt::DescendingOrder;
        m->sort(section, order);
        header->setSortIndicator(section, order);
        grid->setProperty("mgrDesc", !wasDesc);
        grid->setProperty("mgrSorted", section + 1);
    });
}

} // namespace Mgr

} // namespace dbacct
