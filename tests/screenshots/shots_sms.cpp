// Draws the SMS centre after a sending in which one recipient failed, into
// the folder given as the argument. The driver answers from a table, as
// the centre's tests script it. Run by scripts/screenshots on the
// offscreen platform.
#include "DataSet.h"
#include "Dm.h"
#include "GridDesignsAll.h"
#include "PubState.h"
#include "ScriptedUi.h"
#include "Sms.h"
#include "SmsCenter.h"
#include "TestDb.h"

#include "ShotSave.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <cstdio>

namespace {
// Every call succeeds except a send to a number that is blank once trimmed, which returns -2. The
// third card has no phone, so exactly one recipient fails in the picture.
class TableSms : public Members::SmsDriver
{
public:
    int SkInit(const QString&, const QString&, const QString&) override { return 0; }
    int SkMultiSend(const QString& phone, const QString&) override
    {
        return phone.trimmed().isEmpty() ? -2 : 0;
    }
    QString SkSwapUserInfo() override { return {}; }
    void SkLogout() override {}
};
} // namespace

int main(int argc, char** argv)
{
    // The platform is set only when the caller has not chosen one, so a run on a real display
    // keeps it.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("VELMORA_TEST_PG"); // the pictures show the embedded back end
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    RegisterAllGridDesigns();
    bool ok = true;
    {
        ScriptedUi ui; // the closing message is answered, not shown
        TestDb db;
        PubState.Username = QStringLiteral("张丽");
        const QSqlDatabase c = DmFrm->ADOConnMain;
        MustExec(c, QStringLiteral("INSERT INTO Z_Membertype (Membertype) VALUES ('金卡')"));
        // Each row holds a card number, a name and a phone; the third phone is empty on purpose.
        const char* cards[][3] = {{"HY0001", "赵敏", "13601010001"},
                                  {"HY0002", "孙强", "13601010002"},
                                  {"HY0003", "周婷", ""},
                                  {"HY0004", "吴磊", "13601010004"}};
        // Each member gets the same type, state and IsStop 0; only card, name and phone vary.
        for (const auto& m : cards)
            MustExec(c,
                     QStringLiteral("INSERT INTO Z_Member (Cardnum, Hyname, Phone, Membertypenum, "
                                    "Ztnum, ztname, IsStop) VALUES (?, ?, ?, 1, 1, '正常', 0)"),
                     {QLatin1String(m[0]), QString::fromUtf8(m[1]), QLatin1String(m[2])});
        MustExec(c, QStringLiteral("INSERT INTO Z_Kh (khnum, khname, Phone, khsortnum, isstop) "
                                   "VALUES ('KH00001', '朝阳便利店', '13801010001', '00', 0)"));
        // Installed before the window is built and removed only after the inner block has
        // destroyed it, so every login and send in between reaches TableSms.
        Members::InstallSmsDriver(std::make_unique<TableSms>());
        {
            TZ_MemberSMSfrm f;
            f.Username->setText(QStringLiteral("velmora-shop"));
            f.UserPsd->setText(QStringLiteral("secret"));
            f.btlogin->click();
            // The kind 0 takes the members by card number; the kind 1 below takes the customer by
            // its number.
            for (const auto& m : cards)
                f.AddRecipient(0, QLatin1String(m[0]));
            f.AddRecipient(1, QStringLiteral("KH00001"));
            f.qz->setText(QStringLiteral("【维摩拉便利】"));
            f.nr->setPlainText(QStringLiteral("本周六会员日，全场饮料九折，储值满500送50。"));
            f.hz->setText(QStringLiteral("退订回T"));
            // The send reaches SkMultiSend once per recipient; the blank phone returns -2 and the
            // others return 0.
            f.btsend->click();
            ok = SaveShot(f, dir, "sms-centre.png", 200);
        }
        // Cleared so no driver outlives the window that used it.
        Members::InstallSmsDriver(nullptr);
    }
    return ok ? 0 : 1;
}
