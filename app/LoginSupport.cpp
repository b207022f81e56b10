#include "LoginSupport.h"

#include "Connection.h"
#include "Dialogs.h"
#include "IniFile.h"
#include "SysPub.h"

#include <QEvent>
#include <QKeyEvent>
#include <QWidget>
#include <atomic>
#include <stdexcept>

QString UniqueConnName(const QString& stem)
{
    static std::atomic<int> counter{0};
    return QStringLiteral("app_%1_%2").arg(stem).arg(++counter);
}

QString ReadServerPass()
{
    const QString stored = LogStp().ReadString(QStringLiteral("Server"), QStringLiteral("Pass"));
    try {
        return UnscrambleText(stored);
    } catch (const std::exception& e) {
        ShowError(QString::fromUtf8(e.what()));
        return {};
    }
}

ServerSettings ReadServerSettings()
{
    TIniFile ini = LogStp();
    ServerSettings s;
    s.DLtype = ini.ReadString(QStringLiteral("Server"), QStringLiteral("DLtype"));
    s.IP = ini.ReadString(QStringLiteral("Server"), QStringLiteral("IP"));
    s.User = ini.ReadString(QStringLiteral("Server"), QStringLiteral("User"));
    s.Pass = ReadServerPass();
    return s;
}

ConnParams ToConnParams(const ServerSettings& s)
{
    ConnParams p;
    p.DLtype = s.DLtype;
    p.Server = s.IP;
    p.User = s.User;
    p.Password = s.Pass;
    return p;
}

ScopedConnection::ScopedConnection(QString name) : m_name(std::move(name)) {}

ScopedConnection::~ScopedConnection()
{
    Conn::Close(m_name);
}

namespace {
class EnterToNext final : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                auto* w = static_cast<QWidget*>(o);
                if (QWidget* next = w->nextInFocusChain()) {
                    // Skip what cannot take the focus (labels, disabled boxes).
                    while (next != w &&
                           (!next->isEnabled() || !(next->focusPolicy() & Qt::TabFocus)))
                        next = next->nextInFocusChain();
                    next->setFocus(Qt::TabFocusReason);
                }
                return true;
            }
        }
        return false;
    }
};
} // namespace

void EnterMovesFocus(QWidget* edit)
{
    edit->installEventFilter(new EnterToNext(edit));
}
