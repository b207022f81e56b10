#pragma once

#include "Base.h"

class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class QGroupBox;

// The manager's login: the administrator's own password, then the
// connection to the catalog of the configured server.
class TLoginfrm : public TBaseModfrm
{
    Q_OBJECT
public:
    explicit TLoginfrm(QWidget* parent = nullptr);

    QLineEdit* czy = nullptr;
    QLineEdit* pass = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btCancel = nullptr;
    QPushButton* btHelp = nullptr;
    QPushButton* btSetup = nullptr;

    void FormShow();
    void btOkClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    bool m_shown = false;
};

// Where the account sets live and how the manager logs in there: a data
// folder of this PC ("f"), or a PostgreSQL server as the operating-system
// user ("w") or with a user and password ("s").
class TLoginSetupfrm : public TBaseModfrm
{
    Q_OBJECT
public:
    explicit TLoginSetupfrm(QWidget* parent = nullptr);

    QLineEdit* serverip = nullptr;
    QToolButton* btFolder = nullptr;
    QToolButton* btLocal = nullptr;
    QGroupBox* loginGroup = nullptr;
    QLineEdit* dbuser = nullptr;
    QLineEdit* dbuserpsd = nullptr;
    QRadioButton* ftype = nullptr;
    QRadioButton* wtype = nullptr;
    QRadioButton* stype = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btCancel = nullptr;
    QPushButton* btTest = nullptr;
    QString SetupMode;

    void FormShow();
    void SetMode(const QString& mode);
    void btLocalClick();
    void btTestClick();
    void btOkClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    bool m_shown = false;
};

class TOth_aboutfrm : public TBaseModfrm
{
    Q_OBJECT
public:
    explicit TOth_aboutfrm(QWidget* parent = nullptr);
};
