#pragma once

#include "Base.h"
#include "SessionLock.h"

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TDmFrm;
struct ConnParams;

namespace client {

// The login dialog: reads the last connection, account set and operator
// from the settings file, checks the chosen account set in the catalog,
// opens the data module and checks the operator. The same dialog serves the
// main window's re-login.
class TLoginfrm : public TBaseModfrm
{
    Q_OBJECT
public:
    explicit TLoginfrm(QWidget* parent = nullptr);
    ~TLoginfrm() override;

    QLineEdit* Username = nullptr;
    QLineEdit* pass = nullptr;
    QLineEdit* zt = nullptr; // account-set name, read-only
    QPushButton* btent = nullptr;
    QPushButton* btclose = nullptr;
    QToolButton* btseldb = nullptr;
    QToolButton* btLinksetup = nullptr;
    QToolButton* bthelp = nullptr;
    QLabel* versionLabel = nullptr;

    bool ReloginMode = false;

    // The two dialogs the login opens (server connection, account-set
    // choice). Tests replace them; by default they show the real dialogs.
    std::function<void()> OpenSetup;
    std::function<bool()> OpenSeldb;

    void FormShow();
    void btentClick();
    void btcloseClick();
    void btseldbClick();
    void btLinksetupClick();
    void bthelpClick();

    // The data module of the successful attempt and its session lock, for
    // the caller to install.
    std::unique_ptr<TDmFrm> TakeDataModule();
    std::unique_ptr<SessionLock> TakeSessionLock();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void attempt();
    void forgetAccountSet();
    // Takes the session lock and builds this attempt's data module; false
    // when the operator was sent to the connection setup.
    bool openAccountSet();
    // Upgrades the chosen account set (an older revision) with this
    // attempt's connections closed, then opens it again.
    bool upgradeAccountSet();
    std::unique_ptr<TDmFrm> m_dm;
    std::unique_ptr<SessionLock> m_session;
    bool m_shown = false;
};

// Shows the login dialog modally; true when an operator logged in. On
// success the new data module becomes DmFrm and PubState holds the new
// operator and account set. In re-login mode the running session stays
// untouched until the new one has succeeded, and a cancel leaves it exactly
// as it was (PubState included).
bool ShowLogin(const QString& callFrom, bool relogin);
// The same with the modal run replaced: `run` drives the dialog (tests).
bool ShowLoginWith(const QString& callFrom, bool relogin,
                   const std::function<void(TLoginfrm&)>& run);

// The logged-in session's data module and the lock that tells the
// administrator the account set is in use: the data module becomes DmFrm,
// and the session installed before by this function is closed and its lock
// released.
void InstallSession(std::unique_ptr<TDmFrm> dm, std::unique_ptr<SessionLock> lock);
// Closes and frees the installed data module and releases its lock (program
// end).
void ReleaseSession();
// Closes the installed data module's connections and releases its lock,
// keeping the data module, so that a restore or shrink of the account set can
// count only the other sessions; ResumeSession takes the lock and connects
// again (false with the reason).
void SuspendSession();
bool ResumeSession(QString* error = nullptr);

// The result of checking the chosen account set against the catalog. With
// Ok, `folder` receives the folder of an embedded account set recorded in
// its catalog row (empty: the data folder).
// Unreadable: the catalog is there but the login's role may not read it
// (`reason` gets the server's answer).
enum class AcctCheck { NoConnection, NoCatalogTable, Unreadable, NotFound, Stopped, Ok };
AcctCheck CheckChosenAccountSet(const ConnParams& p, const QString& acctnum, const QString& dbname,
                                QString* folder = nullptr, QString* reason = nullptr);
// What the operator is told when the account-set register cannot be read.
QString RegisterUnreadableText(const QString& reason);

} // namespace client
