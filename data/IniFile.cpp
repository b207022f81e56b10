#include "IniFile.h"

#include "Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>

namespace {

QStringList readLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(f.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool isSection(const QString& line, QString* name)
{
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
        *name = t.mid(1, t.size() - 2).trimmed();
        return true;
    }
    return false;
}

// The key of a "key=value" line, or empty for other lines.
QString keyOf(const QString& line, QString* value)
{
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0 || line.trimmed().startsWith(QLatin1Char(';')))
        return {};
    if (value)
        *value = line.mid(eq + 1);
    return line.left(eq).trimmed();
}

bool same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool writeLines(const QString& path, const QStringList& lines)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // Created owner-only: the file holds the scrambled database password.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    for (const QString& l : lines) {
        f.write(l.toUtf8());
        f.write("\n");
    }
    return f.commit();
}

} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& def) const
{
    bool in = false;
    for (const QString& line : readLines(m_path)) {
        QString name;
        if (isSection(line, &name)) {
            in = same(name, section);
            continue;
        }
        QString value;
        if (in && same(keyOf(line, &value), key))
            return value;
    }
    return def;
}

bool IniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    QStringList lines = readLines(m_path);
    int sectionAt = -1, insertAt = -1;
    bool in = false;
    for (int i = 0; i < lines.size(); ++i) {
        QString name;
        if (isSection(lines[i], &name)) {
            if (in)
                break; // end of our section
            in = same(name, section);
            if (in)
                sectionAt = insertAt = i + 1;
            continue;
        }
        if (!in)
            continue;
        if (same(keyOf(lines[i], nullptr), key)) {
            lines[i] = keyOf(lines[i], nullptr) + QLatin1Char('=') + value;
            return writeLines(m_path, lines);
        }
        if (!lines[i].trimmed().isEmpty())
            insertAt = i + 1;
    }
    if (sectionAt < 0) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines << QString();
        lines << QLatin1Char('[') + section + QLatin1Char(']');
        lines << key + QLatin1Char('=') + value;
    } else {
        lines.insert(insertAt, key + QLatin1Char('=') + value);
    }
    return writeLines(m_path, lines);
}

bool IniFile::DeleteKey(const QString& section, const QString& key)
{
    QStringList lines = readLines(m_path);
    bool in = false;
    for (int i = 0; i < lines.size(); ++i) {
        QString name;
        if (isSection(lines[i], &name)) {
            in = same(name, section);
            continue;
        }
        if (in && same(keyOf(lines[i], nullptr), key)) {
            lines.removeAt(i);
            return writeLines(m_path, lines);
        }
    }
    return true;
}

IniFile LogStp()
{
    return IniFile(Paths::LogStpPath());
}
