/*
 * Resolves the program's folders from environment variables, falling back to home,
 * install-relative or system locations, and builds the fixed file paths from them. Every folder
 * lookup goes through fromEnv, which applies cleanPath only to a value set in the environment. The
 * remaining helpers create owner-only folders and files and fit names within a byte limit.
 */
#include "Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTextBoundaryFinder>

namespace {
// An unset or empty variable returns the fallback as given, without cleanPath.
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

// Without a QCoreApplication instance the fallback is empty. ShareDir then returns "" unless the
// variable is set, and FactoryConfigDbPath becomes "/Configs.qdb".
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
    // RuntimeLocation is empty where the platform has none, and the temporary folder is used
    // instead.
    QString rt = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (rt.isEmpty())
        rt = QDir::tempPath();
    return fromEnv("VELMORA_RUNTIME_DIR", rt);
}

QString BackupDir()
{
    // For example, a data folder of /home/u/.local/share/Dorvanesys/data gives
    // /home/u/.local/share/Dorvanesys/Backup.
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
    if (dir.isEmpty())
        return false;
    // Walks up from the target until it finds an existing folder, prepending each missing level.
    // The list thus runs outermost first, so each parent is made before its child.
    QStringList missing;
    QString at = QDir::cleanPath(QDir(dir).absolutePath());
    while (!QFileInfo(at).isDir()) {
        if (QFileInfo::exists(at))
            return false; // a file where a folder belongs
        missing.prepend(at);
        const QString up = QFileInfo(at).absolutePath();
        // Reaching the root without finding a folder means nothing can be made.
        if (up == at)
            return false;
        at = up;
    }
    const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    for (const QString& d : missing) {
        // Another process may make the same folder meanwhile.
        if (!QDir().mkdir(d, ownerOnly) && !QFileInfo(d).isDir())
            return false;
        // Applies 0700 exactly, since mkdir's permissions are narrowed by the umask. Folders that
        // already existed keep their permissions.
        QFile::setPermissions(d, ownerOnly); // whatever the umask left
    }
    return true;
}

bool CreatePrivateFile(const QString& path, QString* error)
{
    QFile f(path);
    // NewOnly makes open fail on an existing file, so an existing file is never truncated or given
    // new permissions.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    f.close();
    if (!f.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

QString FitFileName(const QString& text, const QString& tail, qsizetype maxBytes)
{
    // A name of the books (a set's, a window's) may hold a slash, which
    // would make the file name a path into a folder that is not there.
    const QString front = QString(text).replace(QLatin1Char('/'), QLatin1Char('_'));
    // When the tail alone fills maxBytes, room is zero or negative, no character fits, and only
    // the tail comes back.
    const qsizetype room = maxBytes - tail.toUtf8().size();
    if (front.toUtf8().size() <= room)
        return front + tail;
    // The longest run of whole characters (a letter with its marks, a pair
    // of surrogates) from the start that fits.
    qsizetype keep = 0, bytes = 0;
    QTextBoundaryFinder chars(QTextBoundaryFinder::Grapheme, front);
    // toNextBoundary returns -1 past the end, which stops the loop. Each step adds one grapheme's
    // UTF-8 size: with room 5, "ab中文" keeps a(1), b(1) and 中(3), giving 5 bytes, then 文 would make
    // 8, so the result is "ab中".
    for (qsizetype at = chars.toNextBoundary(); at > 0; at = chars.toNextBoundary()) {
        bytes += QStringView(front).sliced(keep, at - keep).toUtf8().size();
        if (bytes > room)
            break;
        keep = at;
    }
    return front.left(keep) + tail;
}

QString FileWriteErrorText(const QString& reason)
{
    // The reason follows two carriage returns. An empty reason leaves only the program's own text.
    return QStringLiteral("文件写入错误！") +
           (reason.isEmpty() ? QString() : QStringLiteral("\r\r") + reason);
}

bool MakePrivate(const QString& path)
{
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace Paths
