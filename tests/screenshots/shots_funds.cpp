// Pictures of the funds reports: the receivables summary with the ledger it
// opened, a reconciliation statement with goods lines, the assets and
// liabilities analysis and the expense summary, over the shop's money of the
// report cases.
#include "ReportEngine.h"
#include "ReportShots.h"
#include "SourcePath.h"

namespace {

Reports::ConditionSet january()
{
    Reports::ConditionSet c;
    c.sdate = QDate(2024, 1, 1);
    c.edate = QDate(2024, 1, 31);
    return c;
}

} // namespace

int main(int argc, char** argv)
{
    return RunReportShots(
        argc, argv, SourcePath(QStringLiteral("tests/reports/seeds/funds.json")),
        [](const QString& dir) {
            bool ok = true;
            auto shoot = [&](TBaseMdifindGofrm* w, const QString& d, const char* name) {
                ok = ShootReport(w, d, name) && ok;
            };
            Reports::ConditionSet stopped = january();
            stopped.checks[QStringLiteral("IsStopSee")] = true;
            TBaseMdifindGofrm* hz = OpenReportList(QStringLiteral("zj_yskhz"), stopped);
            shoot(hz, dir, "report-receivables-summary.png");
            hz->DBGridEh1->SetCurrentRecord(0);
            QTest::mouseClick(hz->BMxSee, Qt::LeftButton);
            shoot(ReportWindow(QStringLiteral("zj_yskmx")), dir, "report-receivables-ledger.png");

            Reports::ConditionSet statement = january();
            statement.SetList(0, 0, QStringLiteral("客户"));
            statement.kh.code = QStringLiteral("KH00001");
            statement.checks[QStringLiteral("goodsMx")] = true;
            shoot(OpenReportList(QStringLiteral("zj_wldz"), statement), dir,
                  "report-reconciliation-statement.png");

            Reports::ConditionSet february;
            february.sdate = QDate(2024, 2, 1);
            february.edate = QDate(2024, 2, 29);
            shoot(OpenReportList(QStringLiteral("tj_zcfz"), february), dir,
                  "report-assets-liabilities.png");

            // The expense summary at the size it opens with.
            Reports::ConditionSet expenses = february;
            expenses.SetList(0, 0, QStringLiteral("费用支出类别"));
            ok = ShootReport(OpenReportList(QStringLiteral("zj_farehz"), expenses), dir,
                             "report-expense-summary.png", QSize()) &&
                 ok;
            return ok;
        });
}
