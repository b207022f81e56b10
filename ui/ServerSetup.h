#pragma once

#include "Base.h"
#include "Connection.h"
#include "ServerSettings.h"

#include <functional>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

// What the two programs do differently with the connection dialog.
struct ServerSetupProfile
{
    // Help page of the "帮助" button; empty: the dialog has no help button.
    QString HelpTopic;
    // Said when "测试连接" cannot reach the server.
    QString TestFailedText;
    // Said when the server answers but holds no account set yet; empty: that
    // is a successful test (the manager makes the catalog itself).
    QString NoCatalogText;
    // The catalog the test looks for.
    QString Catalog = QLatin1String(Conn::CatalogName);
    // Enter in a box moves the focus to the next control.
    bool EnterMovesFocus = false;
    // The saved details become the program's own for its next connection
    // (User and Password are empty unless DLtype is "s").
    std::function<void(const ConnParams&)> Apply;
};

// The server connection dialog: where the account sets live (a data folder
// of this PC, or a PostgreSQL server) and how to log in there. Both programs
// show it; what they do differently comes in the profile.
class TLoginSetupfrm : public TBaseModfrm
{
    Q_OBJECT
public:
    explicit TLoginSetupfrm(ServerSetupProfile profile, QWidget* parent = nullptr);

    QLineEdit* serverip = nullptr;
    QToolButton* btLinksetup = nullptr; // "本机"
    QToolButton* btFolder = nullptr;    // picks the data folder
    QGroupBox* loginGroup = nullptr;
    QLineEdit* dbuser = nullptr;
    QLineEdit* dbuserpsd = nullptr;
    QRadioButton* ftype = nullptr; // embedded data folder
    QRadioButton* wtype = nullptr; // operating-system user
    QRadioButton* stype = nullptr; // user and password
    QPushButton* Btent = nullptr;
    QPushButton* Btclose = nullptr;
    QPushButton* BtCs = nullptr;
    QPushButton* bthelp = nullptr; // null without a help topic

    // "f", "w" or "s": the mode currently ticked.
    QString SetupMode;

    void FormShow();
    void SetMode(const QString& mode);
    void BtentClick();
    void BtCsClick();
    void BtcloseClick();
    void btLinksetupClick();
    void btFolderClick();
    void ftypeClick();
    void wtypeClick();
    void stypeClick();
    void bthelpClick();

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    ServerSetupProfile m_profile;
    bool m_shown = false;
};
