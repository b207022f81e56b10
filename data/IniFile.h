#pragma once

#include <QString>

// The settings file LogStp.ini: sections of "key=value" lines. Section and
// key names match without regard to case, values are stored exactly as given
// (no quoting or escaping), a missing file or key reads as empty, and writing
// creates the file and section when missing. The one exception: a value with
// a line break is stored encoded ("@Text(...)") and decoded on reading, so
// that no value can add a line, a key or a section to the file. Lines that
// are not changed are written back byte for byte. The file is readable by
// its owner only. Nobody keeps a handle: each call reads or writes the file.
class IniFile
{
public:
    explicit IniFile(QString path);
    QString ReadString(const QString& section, const QString& key, const QString& def = {}) const;
    bool WriteString(const QString& section, const QString& key, const QString& value);
    bool DeleteKey(const QString& section, const QString& key);
    const QString& path() const { return m_path; }

private:
    QString m_path;
};

// The shared settings file of both programs.
IniFile LogStp();
