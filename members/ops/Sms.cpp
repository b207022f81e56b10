/*
 * Sends short messages through a replaceable driver. The default driver appends each message as a
 * line to a local outbox file instead of reaching a gateway. SkInit must succeed before
 * SkMultiSend; until then, and after SkLogout, every send returns 7777. SendSms sends one text to
 * each recipient, stores each result back on the recipient, and then logs the successful sends in
 * one transaction.
 */
#include "Sms.h"

#include "Dm.h"
#include "Paths.h"
#include "SysPub.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

namespace Members {

const char* const kSmsRegistrationUrl = "https://sms.dorvanesys.com/register";

namespace {
// A function-local static holds the installed driver for the whole process.
std::unique_ptr<SmsDriver>& installed()
{
    static std::unique_ptr<SmsDriver> driver;
    return driver;
}
} // namespace

SmsDriver& CurrentSmsDriver()
{
    // If no driver is installed, the outbox driver is created on first use. So
    // InstallSmsDriver(nullptr) brings the outbox driver back at the next call.
    if (!installed())
        installed() = std::make_unique<OutboxSmsDriver>();
    return *installed();
}

void InstallSmsDriver(std::unique_ptr<SmsDriver> driver)
{
    installed() = std::move(driver);
}

QString OutboxSmsDriver::OutboxPath()
{
    // An environment variable, when set, overrides the default file in the configuration
    // directory.
    const QString own = qEnvironmentVariable("VELMORA_SMS_OUTBOX");
    return own.isEmpty() ? QDir(Paths::ConfigDir()).filePath(QStringLiteral("sms-outbox.txt"))
                         : own;
}

int OutboxSmsDriver::SkInit(const QString&, const QString& user, const QString& password)
{
    // The first argument is ignored. Login needs a user that is not blank and a password that is
    // not empty.
    m_in = !user.trimmed().isEmpty() && !password.isEmpty();
    return m_in ? 0 : 7011;
}

int OutboxSmsDriver::SkMultiSend(const QString& phone, const QString& text)
{
    if (!m_in)
        return 7777;
    if (phone.trimmed().isEmpty() || text.isEmpty())
        return -2;
    const QString path = OutboxPath();
    // The file is created only when it is missing. Opening in Append mode never truncates earlier
    // messages.
    if (!QFile::exists(path)) {
        Paths::EnsureDir(QFileInfo(path).absolutePath());
        Paths::CreatePrivateFile(path);
    }
    QFile f(path);
    if (!f.open(QIODevice::Append | QIODevice::Text))
        return 7777;
    // The outbox holds members' numbers: owner-only after every write, even
    // when someone widened its mode meanwhile. Nothing is written otherwise.
    if (!f.setPermissions(QFile::ReadOwner | QFile::WriteOwner))
        return 7777;
    // One line per message: a line break inside the text would split it.
    QString flat = text;
    flat.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Each line is the local time, a tab, the trimmed phone, a tab, then the flattened text, in
    // UTF-8. For example, "a\nb" is written as "a b".
    const QByteArray line =
        (QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
         QLatin1Char('\t') + phone.trimmed() + QLatin1Char('\t') + flat + QLatin1Char('\n'))
            .toUtf8();
    return f.write(line) == line.size() ? 0 : 7777;
}

QString OutboxSmsDriver::SkSwapUserInfo()
{
    // Only non-blank lines are counted, one per message written. A missing file shows 0.
    int count = 0;
    QFile f(OutboxPath());
    if (f.open(QIODevice::ReadOnly))
        while (!f.atEnd())
            if (!f.readLine().trimmed().isEmpty())
                ++count;
    return QStringLiteral(
               "短信发件箱：%1\r\n已写入短信：%2 条\r\n(未连接短信网关，短信写入发件箱文件)")
        .arg(QDir::toNativeSeparators(OutboxPath()))
        .arg(count);
}

void OutboxSmsDriver::SkLogout()
{
    m_in = false;
}

QString SmsStatusText(int code)
{
    switch (code) {
    case 0:
        return QStringLiteral("成功");
    case 7001:
        return QStringLiteral("失败(数据校验错误)");
    case 7013:
        return QStringLiteral("失败(同ip连接数量过多)");
    case 7020:
        return QStringLiteral("失败(费用不足)");
    case 7031:
        return QStringLiteral("失败(接收号码无效)");
    case 7032:
        return QStringLiteral("失败(账户已被停)");
    case 7035:
        return QStringLiteral("失败(短信内容有非法数据)");
    case 7036:
        return QStringLiteral("失败(接收号码为黑名单)");
    case 7060:
        return QStringLiteral("失败(群发短信被拒绝)");
    case 7777:
        return QStringLiteral("失败(未指明的错误)");
    case -2:
        return QStringLiteral("失败(号码为空 或 发送内容为空)");
    default:
        return QStringLiteral("失败(未知原因)");
    }
}

QString ComposeSmsText(const QString& prefix, const QString& content, const QString& suffix)
{
    QString out;
    if (!prefix.trimmed().isEmpty())
        out = prefix.trimmed() + QLatin1Char(',');
    // Empty parts drop out together with their commas. For example, prefix " A ", content "B" and
    // an empty suffix give "A,B".
    out += content.trimmed();
    if (!suffix.trimmed().isEmpty())
        out += QLatin1Char(',') + suffix.trimmed();
    return out;
}

QString SmsKindName(int kind)
{
    static const char* const names[] = {"会员", "客户", "供应商", "员工"};
    // A kind outside 0..3 falls back to the first name.
    return QString::fromUtf8(names[kind >= 0 && kind < 4 ? kind : 0]);
}

int SendSms(const QSqlDatabase& db, SmsDriver& driver, std::vector<SmsRecipient>& recipients,
            const QString& text, const QString& user)
{
    // One server time is shared by every recipient and every log row of this send.
    const QString at = GetServerTimeOn(db);
    int failed = 0;
    for (SmsRecipient& r : recipients) {
        // Results are written into the caller's vector, which is why it is not const.
        r.result = driver.SkMultiSend(r.phone.trimmed(), text);
        r.status = SmsStatusText(r.result);
        r.sentAt = at;
        if (r.result != 0)
            ++failed;
    }
    // Failed sends leave no B_SMs row. For example, three recipients with one -2 give two rows and
    // a return value of 1.
    RunInTransaction(db, [&] {
        for (const SmsRecipient& r : recipients)
            if (r.result == 0)
                MustExec(
                    db,
                    QStringLiteral("INSERT INTO B_SMs (stype, stypenum, xm, Phone, sms, Indate, "
                                   "czy, xmnum) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                    {SmsKindName(r.kind), r.kind, r.name, r.phone, text, at, user, r.code});
    });
    return failed;
}

} // namespace Members
