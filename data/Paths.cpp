#include "Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace {
QString fromEnv(const char* name, const QString& fallback)
{
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? fallback : QDir::cleanPath(v);
}
} // namespace

namespace Paths {

QString ConfigDir()
{
    return fromEnv("VELMORA_CONFIG_DIR", QDir::homePath() + "/.config/Dorvanesys");
}

QString DataDir()
{
    return fromEnv("VELMORA_DATA_DIR", QDir::homePath() + "/.local/share/Dorvanesys/data");
}

QString ShareDir()
{
    QString fallback;
    if (QCoreApplication::instance()) {
        const QString bin = QCoreApplication::applicationDirPath();
        fallback = QDir::cleanPath(bin + "/../share/velmora");
    }
    return fromEnv("VELMORA_SHARE_DIR", fallback);
}

QString RuntimeDir()
{
    if (!qEnvironmentVariableIsEmpty("VELMORA_RUNTIME_DIR"))
        return QDir::cleanPath(qEnvironmentVariable("VELMORA_RUNTIME_DIR"));
    QString rt = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (rt.isEmpty())
        rt = QDir::tempPath();
    return fromEnv("VELMORA_RUNTIME_DIR", rt);
}

QString BackupDir()
{
    return QDir::cleanPath(DataDir() + "/../Backup");
}

QString LogStpPath()
{
    return ConfigDir() + "/LogStp.ini";
}

QString ConfigDbPath()
{
    return ConfigDir() + "/Configs.qdb";
}

QString FactoryConfigDbPath()
{
    return ShareDir() + "/Configs.qdb";
}

bool EnsureDir(const QString& dir)
{
    return QDir().mkpath(dir);
}

} // namespace Paths
