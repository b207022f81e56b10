#include "IniFile.h"

#include "Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <vector>

namespace {

// One line of the file. `raw` keeps the bytes as they were read, so a line
// nobody changes goes back byte for byte, even when it is not UTF-8.
struct Line
{
    QByteArray raw;
    QString text;
    static Line Of(const QString& t) { return {t.toUtf8(), t}; }
};

std::vector<Line> readLines(const QString& path)
{
    std::vector<Line> lines;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return lines;
    QByteArray data = f.readAll();
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    QList<QByteArray> parts = data.split('\n');
    if (!parts.isEmpty() && parts.last().isEmpty())
        parts.removeLast();
    lines.reserve(size_t(parts.size()));
    for (QByteArray& p : parts) {
        if (p.endsWith('\r'))
            p.chop(1);
        lines.push_back({p, QString::fromUtf8(p)});
    }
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

bool hasLineBreak(const QString& s)
{
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
}

// A value that holds a line break would start a new line (and so a new key
// or section) in the file. Such a value is written as "@Text(...)" with the
// breaks and backslashes escaped; every other value stays literal, so files
// written before keep their meaning.
const QLatin1String kEncoded("@Text(");

QString encodeValue(const QString& v)
{
    if (!hasLineBreak(v) && !v.startsWith(kEncoded))
        return v;
    QString out = kEncoded;
    for (const QChar c : v) {
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else
            out += c;
    }
    return out + QLatin1Char(')');
}

QString decodeValue(const QString& v)
{
    if (!v.startsWith(kEncoded) || !v.endsWith(QLatin1Char(')')))
        return v;
    const QString body = v.mid(kEncoded.size(), v.size() - kEncoded.size() - 1);
    QString out;
    out.reserve(body.size());
    for (int i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        if (c != QLatin1Char('\\') || i + 1 == body.size()) {
            out += c;
            continue;
        }
        const QChar n = body.at(++i);
        out += n == QLatin1Char('n')   ? QChar(QLatin1Char('\n'))
               : n == QLatin1Char('r') ? QChar(QLatin1Char('\r'))
                                       : n;
    }
    return out;
}

// Section and key names come from the programs' code; one that could break
// the layout of the file is refused.
bool validNames(const QString& section, const QString& key)
{
    return !hasLineBreak(section) && !hasLineBreak(key) && !section.contains(QLatin1Char(']')) &&
           !key.contains(QLatin1Char('=')) && !key.trimmed().isEmpty();
}

Line keyLine(const QString& key, const QString& value)
{
    return Line::Of(key + QLatin1Char('=') + encodeValue(value));
}

bool writeLines(const QString& path, const std::vector<Line>& lines)
{
    Paths::EnsureDir(QFileInfo(path).absolutePath());
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // Created owner-only: the file holds the scrambled database password.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    for (const Line& l : lines) {
        f.write(l.raw);
        f.write("\n");
    }
    return f.commit();
}

} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

QString IniFile::ReadString(const QString& section, const QString& key, const QString& def) const
{
    bool in = false;
    for (const Line& line : readLines(m_path)) {
        QString name;
        if (isSection(line.text, &name)) {
            in = same(name, section);
            continue;
        }
        QString value;
        if (in && same(keyOf(line.text, &value), key))
            return decodeValue(value);
    }
    return def;
}

bool IniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    if (!validNames(section, key))
        return false;
    std::vector<Line> lines = readLines(m_path);
    int sectionAt = -1, insertAt = -1;
    bool in = false;
    for (int i = 0; i < int(lines.size()); ++i) {
        const QString& text = lines[size_t(i)].text;
        QString name;
        if (isSection(text, &name)) {
            if (in)
                break; // end of our section
            in = same(name, section);
            if (in)
                sectionAt = insertAt = i + 1;
            continue;
        }
        if (!in)
            continue;
        const QString existing = keyOf(text, nullptr);
        if (same(existing, key)) {
            lines[size_t(i)] = keyLine(existing, value);
            return writeLines(m_path, lines);
        }
        if (!text.trimmed().isEmpty())
            insertAt = i + 1;
    }
    if (sectionAt < 0) {
        if (!lines.empty() && !lines.back().text.trimmed().isEmpty())
            lines.push_back(Line::Of(QString()));
        lines.push_back(Line::Of(QLatin1Char('[') + section + QLatin1Char(']')));
        lines.push_back(keyLine(key, value));
    } else {
        lines.insert(lines.begin() + insertAt, keyLine(key, value));
    }
    return writeLines(m_path, lines);
}

bool IniFile::DeleteKey(const QString& section, const QString& key)
{
    std::vector<Line> lines = readLines(m_path);
    bool in = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        QString name;
        if (isSection(lines[i].text, &name)) {
            in = same(name, section);
            continue;
        }
        if (in && same(keyOf(lines[i].text, nullptr), key)) {
            lines.erase(lines.begin() + qsizetype(i));
            return writeLines(m_path, lines);
        }
    }
    return true;
}

IniFile LogStp()
{
    return IniFile(Paths::LogStpPath());
}
