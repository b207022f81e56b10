#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// The SMS layer: one interface with the four calls of the SMS client
// library, returning its codes, and the sending of one text to a list of
// recipients with its log. No gateway can be reached from here: the
// shipped driver is an outbox file.
namespace Members {

class SmsDriver
{
public:
    virtual ~SmsDriver() = default;
    // 0 logged in; 7010 no such account; 7011 wrong password; any other
    // value: no connection. `gateways` are the addresses joined with ";".
    virtual int SkInit(const QString& gateways, const QString& user, const QString& password) = 0;
    // 0 sent; −2 an empty number or text; other codes: SmsStatusText.
    virtual int SkMultiSend(const QString& phone, const QString& text) = 0;
    virtual QString SkSwapUserInfo() = 0;
    virtual void SkLogout() = 0;
};

// The registration page of the SMS provider ("短信平台注册").
extern const char* const kSmsRegistrationUrl;

// The shipped driver: login takes any non-empty name and password (there
// is no account behind it); each message becomes one UTF-8 line (server
// time, number, text) appended to the outbox file, readable by its owner
// only: `sms-outbox.txt` in the configuration folder, or the file named by
// VELMORA_SMS_OUTBOX.
class OutboxSmsDriver : public SmsDriver
{
public:
    int SkInit(const QString& gateways, const QString& user, const QString& password) override;
    int SkMultiSend(const QString& phone, const QString& text) override;
    QString SkSwapUserInfo() override;
    void SkLogout() override;
    static QString OutboxPath();

private:
    bool m_in = false;
};

// The driver the SMS centre uses; tests install a scripted one.
SmsDriver& CurrentSmsDriver();
void InstallSmsDriver(std::unique_ptr<SmsDriver> driver); // null: the outbox again

// The status text of a send result ("成功", "失败(费用不足)", …).
QString SmsStatusText(int code);
// Prefix, content and suffix, each trimmed, joined by "," where present.
QString ComposeSmsText(const QString& prefix, const QString& content, const QString& suffix);

struct SmsRecipient
{
    int kind = 0; // 0 会员, 1 客户, 2 供应商, 3 员工
    QString code, name, phone;
    // After a sending:
    int result = 0;
    QString status = QStringLiteral("未发送");
    QString sentAt;
};
QString SmsKindName(int kind);

// Sends the text to every recipient (each again, whatever its status),
// fills their results, then writes one log row (B_SMs) per success, with
// its own recipient's kind, in one transaction. The number of failures.
int SendSms(const QSqlDatabase& db, SmsDriver& driver, std::vector<SmsRecipient>& recipients,
            const QString& text, const QString& user);

} // namespace Members
