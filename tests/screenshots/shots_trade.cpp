// Pictures of the sales and purchase reports over the March seed of the
// report cases: the sales summary by customer, the ranking with its pie, and
// the purchase payment overview with the payments of its first bill open.
#include "BaseMdiFindGo.h"
#include "DataSet.h"
#include "DbGrid.h"
#include "DialogExec.h"
#include "Engine.h"
#include "Fixture.h"
#include "GridDesignsAll.h"
#include "ReportEngine.h"
#include "ReportShots.h"
#include "ScriptedUi.h"
#include "ShotSave.h"
#include "SourcePath.h"
#include "TestDb.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QPainter>
#include <QPixmap>
#include <QTest>
#include <QToolButton>
#include <cstdio>

namespace {

// Turns false once any picture fails; the lambda in main returns it as the run's result.
bool g_ok = true;

// Writes to dir/name and prints the path on stdout when it succeeds. A failed write goes to
// stderr, and `g_ok = false` both clears the flag and returns false.
bool save(const QPixmap& p, const QString& dir, const char* name)
{
    const QString path = QDir(dir).filePath(QString::fromLatin1(name));
    if (!p.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return g_ok = false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// A window that is never exposed only gets a warning, and its picture is still taken. The 50 ms
// wait leaves time for queued painting.
void settle(TBaseMdifindGofrm* w)
{
    w->resize(1000, 660);
    QTest::mouseMove(w->DBGridEh1->viewport(), QPoint(500, 300));
    w->show();
    if (!QTest::qWaitForWindowExposed(w))
        std::fprintf(stderr, "%s was not shown\n", qPrintable(w->windowTitle()));
    QTest::qWait(50);
}

// The window with the modal dialog its button opens drawn over it.
void shootWithDialog(TBaseMdifindGofrm* w, const char* button, const QString& dir, const char* name)
{
    // A report that did not open counts as a failed picture.
    if (!w) {
        g_ok = false;
        return;
    }
    settle(w);
    // The runner stands in for the dialog's exec only during the click below. It shows the dialog,
    // pumps events five times, grabs the window and the dialog, and paints the dialog over the
    // window before saving.
    SetDialogRunner([&](QDialog& d) {
        d.show();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QPixmap shot = w->grab();
        QPainter p(&shot);
        const QPixmap dlg = d.grab();
        // The dialog is centred, then moved 40 px down. A 1000x660 window and a 400x300 dialog
        // give (300, 220): (1000-400)/2 = 300 and (660-300)/2+40 = 220.
        p.drawPixmap((shot.width() - dlg.width()) / 2, (shot.height() - dlg.height()) / 2 + 40,
                     dlg);
        p.end();
        save(shot, dir, name);
        // The dialog is rejected so it closes, and 0 is handed back as exec's result.
        d.reject();
        return 0;
    });
    // The button is found by its object name, which is given as "BChart" or "BtList".
    QTest::mouseClick(w->findChild<QToolButton*>(QLatin1String(button)), Qt::LeftButton);
    // The runner is cleared so that a later dialog is not drawn into this picture.
    SetDialogRunner({});
}

// Covers March 2024, both ends included.
Reports::ConditionSet march()
{
    Reports::ConditionSet c;
    c.sdate = QDate(2024, 3, 1);
    c.edate = QDate(2024, 3, 31);
    return c;
}

} // namespace

int main(int argc, char** argv)
{
    return RunReportShots(argc, argv, SourcePath(QStringLiteral("tests/reports/seeds/trade.json")),
                          [](const QString& dir) {
                              // The first list uses choice 1 and the second uses choice 0, with
                              // approved bills only.
                              Reports::ConditionSet byCustomer = march();
                              byCustomer.SetList(0, 1, QStringLiteral("客户汇总"));
                              byCustomer.SetList(1, 0, QStringLiteral("全部"));
                              byCustomer.sh = Reports::ShState::Approved;
                              TBaseMdifindGofrm* hz =
                                  OpenReportList(QStringLiteral("xs_outhz"), byCustomer);
                              hz->resize(1000, 520);
                              // SaveShot comes first in the `&&`, so it runs even after an earlier
                              // failure.
                              g_ok = SaveShot(*hz, dir, "report-sales-by-customer.png") && g_ok;

                              Reports::ConditionSet byGoods = march();
                              byGoods.SetList(0, 0, QStringLiteral("商品销售排行"));
                              // The ranking's chart button opens the pie dialog, which is drawn
                              // over the list.
                              shootWithDialog(OpenReportList(QStringLiteral("xs_outphb"), byGoods),
                                              "BChart", dir, "report-sales-ranking-pie.png");

                              Reports::ConditionSet all = march();
                              all.SetList(0, 0, QStringLiteral("全部"));
                              // The list button of the payment overview opens the payments dialog.
                              shootWithDialog(OpenReportList(QStringLiteral("cg_cgfklist"), all),
                                              "BtList", dir, "report-purchase-payments.png");
                              return g_ok;
                          });
}
