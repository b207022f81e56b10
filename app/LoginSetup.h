#pragma once

#include "Base.h"

class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

// The server connection dialog: where the account sets live (a data folder
// of this PC, or a PostgreSQL server) and how to log in there.
class TLoginSetupfrm : public TBaseModfrm
{
    Q_OBJECT
public:
    explicit TLoginSetupfrm(QWidget* parent = nullptr);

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
    QPushButton* bthelp = nullptr;

    // "f", "w" or "s": the mode currently ticked.
    QString SetupMode;

    void FormShow();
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

private:
    void setMode(const QString& mode);
    bool m_shown = false;
};

void ShowLoginSetup(const QString& callFrom);
