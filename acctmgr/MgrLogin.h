#pragma once

#include "Base.h"

class QLineEdit;
class QPushButton;

namespace dbacct {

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

class TOth_aboutfrm : public TBaseModfrm
{
    Q_OBJECT
public:
    explicit TOth_aboutfrm(QWidget* parent = nullptr);
};

} // namespace dbacct
