/*
 * Reads and seeds the [Server] section of the LogStp settings file through IniFile.
 * ReadSessionServer seeds the defaults before reading. The password passes through UnscrambleText;
 * an exception from it is shown to the operator and becomes an empty password.
 */
#include "ServerSettings.h"

#include "Dialogs.h"
#include "IniFile.h"
#include "Paths.h"
#include "SysPub.h"

#include <QDir>
#include <QFileInfo>
#include <stdexcept>

namespace {
const QString kServer = QStringLiteral("Server");
} // namespace

QString ReadServerPass()
{
    const QString stored = LogStp().ReadString(kServer, QStringLiteral("Pass"));
    try {
        return UnscrambleText(stored);
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
        return {};
    }
}

ConnParams ReadServerSettings()
{
    IniFile ini = LogStp();
    ConnParams p;
    p.DLtype = ini.ReadString(kServer, QStringLiteral("DLtype"));
    p.Server = ini.ReadString(kServer, QStringLiteral("IP"));
    p.User = ini.ReadString(kServer, QStringLiteral("User"));
    p.Password = ReadServerPass();
    return p;
}

// Seeding first means a PC whose DLtype is unset reads "f" and the default data folder. For "f"
// and "w", User and Password stay empty.
ConnParams ReadSessionServer()
{
    EnsureServerDefaults();
    IniFile ini = LogStp();
    ConnParams p;
    p.DLtype = ini.ReadString(kServer, QStringLiteral("DLtype")).trimmed();
    p.Server = ini.ReadString(kServer, QStringLiteral("IP")).trimmed();
    if (p.DLtype == QLatin1String("s")) {
        p.User = ini.ReadString(kServer, QStringLiteral("User"));
        p.Password = ReadServerPass();
    }
    return p;
}

QString MissingDataFolder(const ConnParams& p)
{
    const QString folder = p.Server.trimmed();
    // Both paths go through cleanPath before comparing, so "/x/data/" and "/x/data" count as the
    // same folder. Any DLtype other than "f" yields an empty result.
    if (p.DLtype.trimmed() != QLatin1String("f") || folder.isEmpty() || QFileInfo(folder).isDir() ||
        QDir::cleanPath(folder) == QDir::cleanPath(Paths::DataDir()))
        return {};
    return folder;
}

QString MissingDataFolderText(const QString& folder)
{
    return QStringLiteral("设置文件中配置的数据文件夹不存在：") + QDir::toNativeSeparators(folder) +
           QStringLiteral("\r\r帐套数据未打开，也未新建任何数据。请将数据文件夹恢复到该位置，"
                          "或在登录设置中重新指定数据文件夹！");
}

void EnsureServerDefaults()
{
    IniFile ini = LogStp();
    // Only a missing DLtype starts the seeding. A DLtype already set leaves the section untouched,
    // even when IP is empty, and an IP already written is kept.
    if (!ini.ReadString(kServer, QStringLiteral("DLtype")).trimmed().isEmpty())
        return;
    ini.WriteString(kServer, QStringLiteral("DLtype"), QStringLiteral("f"));
    if (ini.ReadString(kServer, QStringLiteral("IP")).trimmed().isEmpty())
        ini.WriteString(kServer, QStringLiteral("IP"), Paths::DataDir());
}
