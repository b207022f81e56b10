#pragma once

#include "BaseModzlAdd.h"
#include "SmsAccount.h"

class DataSet;
class DbGrid;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

// The SMS centre "短信中心": log in to the SMS account, gather members,
// customers, suppliers and employees as recipients, compose one text and
// send it to each; the second page lists the log of messages sent.
class TZ_MemberSMSfrm : public TBaseModZlAddfrm
{
    Q_OBJECT
public:
    explicit TZ_MemberSMSfrm(QWidget* parent = nullptr);
    ~TZ_MemberSMSfrm() override;

    QTabWidget* tabs = nullptr;
    QLineEdit* Username = nullptr;
    QLineEdit* UserPsd = nullptr;
    QLabel* lbzt = nullptr; // the login state
    QPushButton* btlogin = nullptr;
    QPushButton* lbreg = nullptr;  // "短信平台注册"
    QPushButton* lbsm = nullptr;   // "短信发送说明"
    QPushButton* lbinfo = nullptr; // "用户信息查询"
    QComboBox* stype = nullptr;    // recipient kind
    QPushButton* btadd = nullptr;
    QPushButton* btdel = nullptr;
    QPushButton* btclear = nullptr;
    DbGrid* DBGridEh1 = nullptr; // recipients
    DataSet* Recipients = nullptr;
    QLineEdit* qz = nullptr;      // prefix
    QPlainTextEdit* nr = nullptr; // content
    QLineEdit* hz = nullptr;      // suffix
    QLabel* note = nullptr;
    QPushButton* btsend = nullptr;
    QPushButton* bthelp = nullptr;
    DbGrid* DBGridEh2 = nullptr; // the log
    DataSet* Log = nullptr;

    bool LoggedIn() const { return m_loggedIn; }
    // Adds a recipient row of a kind (0 会员 … 3 员工) by its code; false when
    // the code names nobody.
    bool AddRecipient(int kind, const QString& code, const QString& name = {});

    void LoginClick();
    void AddClick();
    void SendClick();
    void InfoClick();

protected:
    void done(int r) override;

private:
    void logout();
    void reloadLog();
    Members::SmsAccount m_read;
    bool m_loggedIn = false;
};

// Shows the SMS centre modally.
void ShowSmsCenter();
// "短信平台用户协议": the terms of use and the fee note.
void ShowSmsAgreement();
// "短信平台用户信息": the account information text.
void ShowSmsUserInfo(const QString& text);
