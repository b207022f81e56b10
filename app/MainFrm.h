#pragma once

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <functional>

class QAction;
class QLabel;
class ElidedLabel;
class QMdiArea;
class QMdiSubWindow;
struct ConnParams;

namespace client {

// The client's main window: a multiple-document frame with the main menu,
// the status bar and the child windows. Created after a successful login;
// FormShow completes the start-up (and runs again after each re-login).
class TMainFrm : public QMainWindow
{
    Q_OBJECT
public:
    explicit TMainFrm(QWidget* parent = nullptr);
    ~TMainFrm() override;

    // Start-up after the login: log row, version check, options, menus,
    // status bar, navigation panel, reminders.
    void FormShow();
    void FormResize();
    // "重新登陆": logs in again and shows anew; the child windows are asked
    // first and closed only once the new login has succeeded.
    void CxdlClick();

    // The menu item (or submenu) whose component name is `objectName`
    // ("N39", "N35", ...), or null. The navigation panel clicks items
    // through trigger(): a disabled item does nothing, a hidden one runs.
    QAction* MenuAction(const QString& objectName) const;
    // Runs an item as its click does: the item's own checks, the rights
    // check on its key, then its target.
    void MenuClick(const QString& name);
    // Enables the items that have something to open, in the account set's
    // state; run again when a module wires a target.
    void ApplyMenuState();

    // The navigation panel: installed once, never closed with the other
    // child windows, brought to the front by "导航图".
    void setNavPanel(QWidget* panel);
    QWidget* NavPanel() const { return m_nav; }
    using NavPanelFactory = std::function<QWidget*(TMainFrm*)>;
    // How FormShow creates the panel when none is installed yet.
    static void SetNavPanelFactory(NavPanelFactory factory);

    // Asks every child window except the navigation panel to close; false
    // as soon as one refuses. The windows that closed are deleted before it
    // returns, so that none holds the connection the caller may close next.
    bool CloseChildWindows();
    // Whether every child window except the navigation panel agrees to
    // close; they all stay open either way.
    bool ChildWindowsMayClose();
    // Removes the child windows that agreed to close, without asking again.
    void DiscardChildWindows();
    QMdiArea* mdiArea() const { return m_mdi; }

    QLabel* sbrTitle = nullptr;     // fixed caption
    ElidedLabel* sbrUser = nullptr; // "用户：" ...
    ElidedLabel* sbrZt = nullptr;   // "帐套：" ... "  期间：" ...

    // Shows the login dialog in re-login mode (tests replace it).
    std::function<bool(const QString& callFrom, bool relogin)> LoginRunner;

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void FormCreate();
    void buildMenu();
    void runMenuItem(const QString& name);
    void openNavPanel();
    bool sysStarted() const;
    bool isNavWindow(const QMdiSubWindow* sw) const;

    QHash<QString, QAction*> m_actions;
    QMdiArea* m_mdi = nullptr;
    QPointer<QWidget> m_nav;
    bool m_sysOver = false;
    bool m_closed = false;
};

extern TMainFrm* MainFrm;

// The account set's period for the status bar: "已结转" once carried over,
// the current month as "yyyy-MM" once started, else "未启用".
QString PeriodText();
// Rewrites the account-set panel of the status bar ("帐套：" number "/" name
// "  期间：" period) after a month-end close and the like.
void RefreshZtStatus();

// Whether the database of the connection is on this PC (the backup command
// is offered only then).
bool IsLocalDbServer(const ConnParams& p);

// Writes the "登录系统" log row. When another program holds the write lock
// of an embedded account set, waits for it under the wait window with the
// event loop running (input held back), then tries once more.
void WriteLoginLog(const QString& rem);
// How long an embedded connection waits for another writer's lock.
inline constexpr int kSqliteBusyTimeoutMs = 15000;

// Opens the start page of the help pages; says so when they are missing.
void OpenHelpStartPage();

// Ends the process at once (the data module is already closed). Tests
// replace the ending; the call never returns to its caller.
void SetEndProcessHook(std::function<void(int)> hook);
[[noreturn]] void EndProcess(int code);

} // namespace client
