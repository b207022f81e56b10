// Draws the member pictures of the documentation into the folder given as
// the argument: the card-type editor of a stored-value type with member
// prices, and a sales delivery paid from a member card's stored value with
// the card's label. Run by scripts/screenshots on the offscreen platform.

#include "Dm.h"
#include "Engine.h"
#include "GridDesignsAll.h"
#include "MemberOps.h"
#include "MemberTypeEdit.h"
#include "PubState.h"
#include "SysPub.h"
#include "TestDb.h"
#include "TradeBills.h"

#include "ShotSave.h"

#include <QApplication>
#include <QDir>
#include <cstdio>

namespace {

// Turns false after any failed save or a missing window. It becomes the exit status, but the rest
// of the run still goes on.
bool g_ok = true;

void save(QWidget& w, const QString& dir, const char* name)
{
    // Runs pending events a few times so layout and painting are done before the grab.
    for (int i = 0; i < 8; ++i)
        QCoreApplication::processEvents();
    if (!SaveShot(w, dir, name, 300))
        g_ok = false;
}

// Runs one statement on the main connection. On failure it prints that statement so a broken setup
// row can be found.
bool run(const char* sql)
{
    if (ExecSqlOn(DmFrm->ADOConnMain, QString::fromUtf8(sql)))
        return true;
    std::fprintf(stderr, "failed: %s\n", sql);
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("VELMORA_TEST_PG");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    TestDb db;
    Engine::InstallSqlFunctions();
    RegisterAllGridDesigns();
    RegisterTradeBillWindows();
    PubState.Username = QStringLiteral("Admin");
    PubState.SumDian = 2;
    // Turns system status on with a start date of 2024-01-01, then adds one item with a sale price
    // of 68 and a member price of 58, one warehouse, one supplier and one customer. The bills
    // below are dated after that start date.
    const char* setup[] = {
        "UPDATE Sys_Setup SET IsSysStat = 1, StatDate = '2024-01-01', NowDate = '2024-01-01' "
        "WHERE Autoid = 1",
        "INSERT INTO Z_Goods (Goodsnum, Goodsname, Units, Spec, Hstypenum, Isstop) VALUES "
        "('GS00001', '保温杯', '个', '500ml', 0, 0)",
        "INSERT INTO Z_GoodsUnits (Goodsnum, Unitstypenum, Units, Fzsf, xsPrice, VipPrice) VALUES "
        "('GS00001', 0, '个', 1, 68, 58)",
        "INSERT INTO Z_Ck (cknum, ckname, Cktypenum, isstop) VALUES ('CK00001', '门店仓', 0, 0)",
        "INSERT INTO Z_Gys (gysnum, gysname, isstop) VALUES ('GY00001', '华东日用品', 0)",
        "INSERT INTO Z_Kh (khnum, khname, isstop) VALUES ('KH00001', '林晓', 0)",
    };
    // Stops at the first failing statement with exit code 1.
    for (const char* s : setup)
        if (!run(s))
            return 1;
    // Runs only once the setup rows exist. If it fails, the run ends with 1.
    if (!DmFrm->OpenOptions())
        return 1;
    // This actor's check always returns true, so the saves and approvals below are allowed for any
    // permission they ask about.
    const Engine::Actor who{QStringLiteral("Admin"),
                            [](const QString&, const QString&) { return true; }};
    // A purchase of 50 at 30 (a line total of 1500, with Rebate 100) puts stock in the warehouse
    // before the delivery takes out 2.
    Engine::Bill in{QStringLiteral("CGRK"),
                    {},
                    {{"Billdate", "2024-01-02"}, {"GysNum", "GY00001"}, {"InBilltypenum", 0}},
                    {{{"Goodsnum", "GS00001"},
                      {"Units", "个"},
                      {"Fzsf", 1},
                      {"Cknum", "CK00001"},
                      {"Quantity", 50},
                      {"Price", 30},
                      {"BasicQuan", 50},
                      {"BasicPrice", 30},
                      {"Unitsum", 1500},
                      {"Rebate", 100}}}};
    // The approval uses in.billnum after SaveBill, so that number must be set by the save.
    if (!Engine::SaveBill(DmFrm->ADOConnMain, in, who).ok ||
        !Engine::ApproveBill(DmFrm->ADOConnMain, QStringLiteral("CGRK"), in.billnum, who).ok)
        return 1;
    // The type gets two plans, 500 giving 50 and 1000 giving 150. The new type's id comes back in
    // o.billnum.
    Members::Outcome o =
        Members::SaveCardType(DmFrm->ADOConnMain,
                              {{"Membertype", "金卡"},
                               {"XSsum", 20},
                               {"IsJf", 1},
                               {"IsJfje", 1},
                               {"Jfjesum", 10},
                               {"JfjeFen", 1},
                               {"IsCZ", 1},
                               {"MrCzSum", 500},
                               {"IsCZZS", 1},
                               {"IsZK", 1},
                               {"IsZKlu", 1},
                               {"ZKluSum", 95},
                               {"IsYxq", 1},
                               {"CardYxq", 365}},
                              {{500, 50, {}}, {1000, 150, {}}}, {}, QStringLiteral("Admin"));
    if (!o.ok)
        return 1;
    const int typeId = o.billnum.toInt();
    Members::Money m;
    m.received = 500;
    // Crediting 550 for 500 received matches the first plan: 500 + 50.
    m.credited = 550;
    // Uses the lowest Banknum and its name, so the card's money goes to an account that already
    // exists in Z_Bank.
    m.banknum =
        ScalarOn(DmFrm->ADOConnMain, QStringLiteral("SELECT MIN(Banknum) FROM Z_Bank")).toString();
    m.bankname =
        ScalarOn(DmFrm->ADOConnMain,
                 QStringLiteral("SELECT Bankname FROM Z_Bank WHERE Banknum = ?"), {m.banknum})
            .toString();
    // The card is linked to customer KH00001, the same customer as on the delivery below.
    o = Members::IssueCard(DmFrm->ADOConnMain,
                           {{"Cardnum", "8800012"},
                            {"Membertypenum", typeId},
                            {"Hyname", "林晓"},
                            {"Linkkhnum", "KH00001"},
                            {"Linkkhname", "林晓"}},
                           m, {}, QStringLiteral("Admin"));
    if (!o.ok)
        return 1;

    {
        // Built in its own block, so the editor is destroyed before the delivery is drawn.
        TZ_Membertypefrm f(false, typeId, nullptr);
        f.show();
        save(f, dir, "member-type-editor.png");
    }

    // Two at 68 with Rebate 95 gives 2 × 68 × 95 / 100 = 129.2. GetSum is that same 129.2, and
    // IsCzGet marks it as paid from the card.
    Engine::Bill out{
        QStringLiteral("XSCK"),
        {},
        {{"Billdate", "2024-01-05"}, {"KhNum", "KH00001"}, {"GetSum", 129.2}, {"IsCzGet", 1}},
        {{{"Goodsnum", "GS00001"},
          {"Units", "个"},
          {"Fzsf", 1},
          {"Cknum", "CK00001"},
          {"Quantity", 2},
          {"Price", 68},
          {"Rebate", 95},
          {"BasicQuan", 2},
          {"BasicPrice", 68},
          {"Unitsum", 129.2}}}};
    // The save's outcome is kept in o for the message printed below.
    o = Engine::SaveBill(DmFrm->ADOConnMain, out, who);
    if (!o.ok ||
        !Engine::ApproveBill(DmFrm->ADOConnMain, QStringLiteral("XSCK"), out.billnum, who).ok) {
        std::fprintf(stderr, "delivery: %s\n", qPrintable(o.message));
        return 1;
    }
    // Opens the saved delivery by its number, sized for the picture.
    if (TBill_GoodsOutfrm* f = ShowBillGoodsOut(QStringLiteral("shots"), out.billnum, 1)) {
        f->resize(1000, 560);
        save(*f, dir, "member-delivery-stored-value.png");
        // IsModified is cleared before the delete.
        f->IsModified = 0;
        delete f;
    } else {
        // A delivery window that does not open counts as a failed run.
        g_ok = false;
    }
    return g_ok ? 0 : 1;
}
