// Draws what a newcomer sees of the sample account set into the folder
// given as the argument: the main window after login, a purchase receipt
// and a sales delivery of the sample's month, and the print preview of that
// receipt with its factory template. The company, its month of bills and
// the account set's name are those velmora_initdata prepares on the first
// run (scripts/run). Run by scripts/screenshots on the offscreen platform.

#include "BillPrint.h"
#include "BillPrintOps.h"
#include "DemoCompany.h"
#include "DialogExec.h"
#include "Dialogs.h"
#include "Dm.h"
#include "Engine.h"
#include "GridDesignsAll.h"
#include "MainFrm.h"
#include "MainMenu.h"
#include "NavPanel.h"
#include "PrintData.h"
#include "PubState.h"
#include "SysPub.h"
#include "TestDb.h"
#include "TradeBills.h"

#include "ShotSave.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSqlQuery>
#include <cstdio>

using namespace client;

namespace {

bool g_ok = true;

void settle()
{
    for (int i = 0; i < 8; ++i)
        QCoreApplication::processEvents();
}

void save(QWidget& w, const QString& dir, const char* name)
{
    settle();
    if (!SaveShot(w, dir, name, 300))
        g_ok = false;
}

QString firstBill(const char* table)
{
    QSqlQuery q = RunQuery(
        DmFrm->ADOConnMain,
        QStringLiteral("SELECT Billnum FROM %1 ORDER BY Billnum").arg(QLatin1String(table)));
    return q.next() ? q.value(0).toString().trimmed() : QString();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("VELMORA_TEST_PG"); // the sample lives on the embedded back end
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);

    TestDb db;
    Engine::InstallSqlFunctions();
    QString error;
    if (!DemoCompany::FillDemoCompany(db.dm->ADOConnMain,
                                      DemoCompany::StartMonth(QDate::currentDate()), &error)) {
        std::fprintf(stderr, "the sample company: %s\n", qPrintable(error));
        return 1;
    }
    // As velmora_initdata names and registers the sample.
    ExecSqlOn(db.dm->ADOConnMain,
              QStringLiteral("UPDATE Sys_Setup SET Groupname = ?, Tel = ?, Groupadd = ?"),
              {QStringLiteral("示例商贸有限公司"), QStringLiteral("010-88886666"),
               QStringLiteral("北京市朝阳区建国路88号")});
    PubState.ZtAcctnum = QStringLiteral("1");
    PubState.ZtAcctname = QStringLiteral("示例帐套");
    PubState.ZtDbname = QStringLiteral("SempleDorvaneTrqLum");
    PubState.Username = QStringLiteral("Admin");
    PubState.UserMod = 0;
    PubState.UserModname = QStringLiteral("系统管理员");
    DmFrm->OpenOptions();

    RegisterAllGridDesigns();
    InstallBillWindows();
    TMainFrm::SetNavPanelFactory([](TMainFrm* m) {
        return new TDhfrm([m](const QString& name) { return m->MenuAction(name); });
    });
    TMainFrm w;
    w.resize(1280, 800);
    w.show();
    RunAction([&w] { w.FormShow(); });
    // The reminder that opens at login, at its own size.
    settle();
    save(w, dir, "reminder-at-login.png");
    // The reminders that open at login are closed, as a newcomer would, to
    // show the navigation page.
    if (auto* area = w.findChild<QMdiArea*>())
        for (QMdiSubWindow* sub : area->subWindowList())
            if (!qobject_cast<TDhfrm*>(sub->widget()))
                sub->close();
    save(w, dir, "main-window.png");

    // A list with no size of its own: its grid's columns whole.
    if (QAction* a = w.MenuAction(QStringLiteral("N166"))) {
        a->trigger();
        save(w, dir, "warehouse-list.png");
        if (auto* area = w.findChild<QMdiArea*>(); area && area->activeSubWindow())
            area->activeSubWindow()->close();
    }

    // A receipt and a delivery of the sample's month, as the menu opens them.
    const QString receipt = firstBill("B_GoodsIn");
    if (TBill_GoodsInFrm* f = ShowBillGoodsIn(QStringLiteral("MainFrm"))) {
        RunAction([&] { f->OpenBill(receipt, 1); });
        save(w, dir, "purchase-receipt.png");
        f->close();
    }
    if (TBill_GoodsOutfrm* f = ShowBillGoodsOut(QStringLiteral("MainFrm"))) {
        RunAction([&] { f->OpenBill(firstBill("B_GoodsOut"), 1); });
        save(w, dir, "sales-delivery.png");
        f->close();
    }

    // The receipt's print preview with the template the sample registers.
    const QString code = QStringLiteral("CGRK");
    if (BillPrintOps::List(DmFrm->ADOConnConfig, code).empty())
        BillPrintOps::Add(DmFrm->ADOConnConfig, code, QStringLiteral("采购入库单"),
                          QStringLiteral("采购入库单"), QStringLiteral("出厂格式"));
    const BillPrintOps::Outcome file = BillPrintOps::FileFor(
        DmFrm->ADOConnConfig, code, BillPrintOps::List(DmFrm->ADOConnConfig, code).front().prtnum,
        BillPrintOps::Use::Preview);
    PrintData::Decimals decimals;
    decimals.quan = PubState.QuanDian;
    decimals.price = PubState.PriceDian;
    decimals.sum = PubState.SumDian;
    SetDialogRunner([&dir](QDialog& d) {
        d.resize(980, 760);
        save(d, dir, "print-preview.png");
        return 0;
    });
    if (file.ok)
        PreviewTemplate(file.prtFile, PrintData::Read(DmFrm->ADOConnMain, code, receipt, decimals),
                        nullptr);
    else {
        std::fprintf(stderr, "no print format: %s\n", qPrintable(file.message));
        g_ok = false;
    }
    SetDialogRunner({});
    return g_ok ? 0 : 1;
}
