#pragma once

#include <QString>

struct ConnParams;

// A connection name no other open connection uses (each dialog and each
// login attempt keeps its own connections).
QString UniqueConnName(const QString& stem);

// The [Server] section of the settings file. Pass is unscrambled; a value
// that cannot be unscrambled is reported with the standard error box and
// read as empty, so the operator can still reach the setup dialog.
struct ServerSettings
{
    QString DLtype;
    QString IP;
    QString User;
    QString Pass;
};
ServerSettings ReadServerSettings();
QString ReadServerPass();
// The connection the settings file describes.
ConnParams ToConnParams(const ServerSettings& s);

// Closes a named connection when the scope ends.
class ScopedConnection
{
public:
    explicit ScopedConnection(QString name);
    ~ScopedConnection();
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;
    const QString& name() const { return m_name; }

private:
    QString m_name;
};

// Enter in a line edit moves the focus to the next control (edit dialogs).
class QWidget;
void EnterMovesFocus(QWidget* edit);
