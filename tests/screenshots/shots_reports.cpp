// Pictures of the report windows: the bill query centre, stock on hand with
// its category tree, and the goods in/out summary with the ledger it drilled
// into, over the small shop of the report cases.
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
        argc, argv, SourcePath(QStringLiteral("tests/reports/seeds/shop.json")),
        [](const QString& dir) {
            bool ok = true;
            auto shoot = [&](TBaseMdifindGofrm* w, const QString& d, const char* name) {
                ok = ShootReport(w, d, name) && ok;
            };
            Reports::ConditionSet all = january();
            all.edate = QDate(2024, 2, 29);
            all.SetList(0, 0, QStringLiteral("所有类型"));
            shoot(OpenReportList(QStringLiteral("bill_alllist"), all), dir,
                  "report-bill-centre.png");

            Reports::ConditionSet merged;
            merged.SetList(0, 1, QStringLiteral("合仓查询"));
            merged.checks[QStringLiteral("IsStopSee")] = true;
            shoot(OpenReportList(QStringLiteral("ck_jsstock"), merged), dir,
                  "report-stock-on-hand.png");

            TBaseMdifindGofrm* hz = OpenReportList(QStringLiteral("ck_goodsiohz"), january());
            shoot(hz, dir, "report-goods-summary.png");
            hz->DBGridEh1->SetCurrentRecord(0);
            QTest::mouseClick(hz->BMxSee, Qt::LeftButton);
            shoot(ReportWindow(QStringLiteral("ck_goodsiomx")), dir, "report-goods-ledger.png");
            return ok;
        });
}
