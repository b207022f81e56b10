#include "ServerSettings.h"

#include "Dialogs.h"
#include "IniFile.h"
#include "Paths.h"
#include "SysPub.h"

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

void EnsureServerDefaults()
{
    IniFile ini = LogStp();
    if (!ini.ReadString(kServer, QStringLiteral("DLtype")).trimmed().isEmpty())
        return;
    ini.WriteString(kServer, QStringLiteral("DLtype"), QStringLiteral("f"));
    if (ini.ReadString(kServer, QStringLiteral("IP")).trimmed().isEmpty())
        ini.WriteString(kServer, QStringLiteral("IP"), Paths::DataDir());
}
