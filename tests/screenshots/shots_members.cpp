// Pictures of the member list: a card's details and its history, over a
// small shop's cards issued, topped up and operated on through the member
// library.
#include "DataSet.h"
#include "DbGrid.h"
#include "Dialogs.h"
#include "Dm.h"
#include "Engine.h"
#include "GridDesignsAll.h"
#include "MemberList.h"
#include "MemberOps.h"
#include "PubState.h"
#include "ScriptedUi.h"
#include "ShotSave.h"
#include "TestDb.h"

#include <QApplication>
#include <QDate>
#include <QTabWidget>
#include <cstdio>

namespace {

// Fills the test database with two card types, the gold type's top-up plans, five cards and a few
// operations on them. It returns false on the first card that cannot be issued, printing the
// library's message, or when any later operation fails.
bool seed(const QSqlDatabase& db)
{
    // Every operation below is recorded under this user name.
    const QString user = QStringLiteral("Admin");
    // The first type inserted becomes the gold type, whose Autoid is read back below.
    MustExec(db, QStringLiteral(
                     "INSERT INTO Z_Membertype (Membertype, XSsum, IsJf, IsJfje, Jfjesum, JfjeFen, "
                     "IsCZ, MrCzSum, IsCzjf, Czjfsum, CzjfFen, IsCZZS, IsZK, IsZKlu, ZKluSum, "
                     "IsYxq, CardYxq, IsYxcs, CardYxcs) VALUES ('金卡', 0, 1, 1, 10, 1, 1, 0, 1, "
                     "10, 1, 1, 1, 1, 95, 1, 730, 0, 0)"));
    MustExec(db, QStringLiteral("INSERT INTO Z_Membertype (Membertype, XSsum, IsJf, IsCZ, IsZK, "
                                "IsZKlu, ZKluSum, IsYxq, CardYxq, IsYxcs, CardYxcs) VALUES "
                                "('银卡', 20, 0, 0, 1, 1, 98, 0, 0, 0, 0)"));
    // The silver id is taken as the gold id plus one. This holds only if the two inserts got
    // consecutive Autoids and no older row in Z_Membertype has a lower one.
    const int gold = ScalarOn(db, QStringLiteral("SELECT MIN(Autoid) FROM Z_Membertype")).toInt();
    const int silver = gold + 1;
    // Two top-up plans for the gold type, stored as (czsum, zssum) pairs.
    for (const auto& [cz, zs] : {std::pair{100, 10}, std::pair{500, 80}})
        MustExec(db,
                 QStringLiteral("INSERT INTO Z_MemberCZFA (Membertypenum, czsum, zssum) VALUES "
                                "(?, ?, ?)"),
                 {gold, cz, zs});
    struct Card
    {
        // These pointers are string literals, so the table needs no storage of its own.
        const char *num, *name, *phone;
        int type;
        double received;
    };
    // Three gold cards with different amounts received, one of them zero, and two silver cards, so
    // the list shows a mix.
    const Card cards[] = {{"HY0001", "张明", "13812345678", gold, 500},
                          {"HY0002", "李华", "13912345678", gold, 100},
                          {"HY0003", "王芳", "13712345678", silver, 20},
                          {"HY0004", "赵强", "13612345678", gold, 0},
                          {"HY0005", "陈静", "13512345678", silver, 20}};
    // The base payment, copied for each card and the top-up so that their amounts never leak into
    // one another.
    const Members::Money cash0{0, 0, QStringLiteral("0001"), QStringLiteral("现金")};
    for (const Card& c : cards) {
        Members::Money m = cash0;
        m.received = c.received;
        // Only gold cards get a stored value, worked out from the amount received. Silver cards
        // are issued with nothing credited.
        m.credited = c.type == gold ? Members::StoredValueFor(db, c.type, c.received) : 0;
        const Members::Outcome o = Members::IssueCard(db,
                                                      {{"Cardnum", c.num},
                                                       {"Membertypenum", c.type},
                                                       {"Hyname", c.name},
                                                       {"Phone", c.phone},
                                                       {"sex", "男"}},
                                                      m, QString(), user);
        // Any failure to issue a card stops seeding here, so no later step runs on a missing card.
        if (!o.ok) {
            std::fprintf(stderr, "%s\n", qPrintable(o.message));
            return false;
        }
    }
    Members::Money topUp = cash0;
    topUp.received = 300;
    topUp.credited = Members::StoredValueFor(db, gold, 300);
    // HY0001 gets a top-up, a -50 adjustment and 20 points, so its history tab has several kinds
    // of rows.
    bool ok = Members::TopUp(db, QStringLiteral("HY0001"), topUp, QString(), user).ok;
    // Each call comes before "&& ok", so every step still runs after an earlier one has failed.
    ok = Members::AdjustStoredValue(db, QStringLiteral("HY0001"), -50, QStringLiteral("补录消费"),
                                    user)
             .ok &&
         ok;
    ok = Members::AdjustPoints(db, QStringLiteral("HY0001"), 20, QStringLiteral("生日赠送"), user)
             .ok &&
         ok;
    // HY0004 is reported lost, so the list also shows a card that is not in normal use.
    ok = Members::ReportLost(db, QStringLiteral("HY0004"), QStringLiteral("会员电话挂失"),
                             QString(), user)
             .ok &&
         ok;
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    // An offscreen platform is set only when none was given, so a caller can still pick another
    // one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("VELMORA_TEST_PG"); // the pictures show the embedded back end
    QApplication app(argc, argv);
    RegisterAllGridDesigns();
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QString dir = args.at(1);
    QDir().mkpath(dir);
    Engine::InstallSqlFunctions();
    // The test database is built first because seed and the global data module both read its main
    // connection.
    TestDb db;
    ScriptedUi ui;
    // Points the global data module at the test database before any code can reach it through
    // DmFrm.
    SetDmFrm(db.dm.get());
    PubState.Username = QStringLiteral("Admin");
    PubState.UserMod = 0;
    db.dm->OpenOptions();
    // When seeding fails the program returns 1 and takes no pictures.
    if (!seed(db.dm->ADOConnMain))
        return 1;
    bool ok = true;
    {
        TZ_Memberfrm* list = OpenMembers();
        list->resize(1000, 640);
        // Selects the first row, so the details page shows a card rather than an empty record.
        list->grid->SetCurrentRecord(0);
        ok = SaveShot(*list, dir, "member-list-details.png") && ok;
        // The second tab shows the selected card's history.
        list->pages->setCurrentIndex(1);
        ok = SaveShot(*list, dir, "member-list-history.png") && ok;
        // The list comes back from OpenMembers without a parent, so it is deleted here.
        delete list;
    }
    return ok ? 0 : 1;
}
