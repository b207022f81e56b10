// Pictures of the report windows: the bill query centre, stock on hand with
// its category tree, and the goods in/out summary with the ledger it drilled
// into, over the small shop of the report cases.
#include "BaseMdiFindGo.h"
#include "DataSet.h"
#include "DbGrid.h"
#include "Engine.h"
#include "Fixture.h"
#include "GridDesignsAll.h"
#include "ReportEngine.h"
#include "ScriptedUi.h"
#include "TestDb.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QPixmap>
#include <QTest>
#include <QToolButton>
#include <cstdio>

namespace {

bool g_ok = true;

void shoot(TBaseMdifindGofrm* w, const QString& dir, const char* name)
{
    if (!w) {
        g_ok = false;
        return;
    }
    w->resize(1000, 520);
    QTest::mouseMove(w->DBGridEh1->viewport(), QPoint(500, 300));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    const QString path = QDir(dir).filePath(QString::fromLatin1(name));
    if (!w->grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        g_ok = false;
        return;
    }
    std::printf("%s\n", qPrintable(path));
}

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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("VELMORA_TEST_PG");
    QApplication app(argc, argv);
    if (app.arguments().size() != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QString dir = app.arguments().at(1);
    QDir().mkpath(dir);
    RegisterAllGridDesigns();
    Engine::InstallSqlFunctions();
    TestDb db;
    ScriptedUi ui;
    QFile seed(QStringLiteral(VELMORA_REPORT_SEEDS "/shop.json"));
    if (!seed.open(QIODevice::ReadOnly))
        return 1;
    Fixture::Run(db.dm->ADOConnMain, QJsonDocument::fromJson(seed.readAll()).object());

    Reports::ConditionSet all = january();
    all.edate = QDate(2024, 2, 29);
    all.SetList(0, 0, QStringLiteral("所有类型"));
    shoot(OpenReportList(QStringLiteral("bill_alllist"), all), dir, "report-bill-centre.png");

    Reports::ConditionSet merged;
    merged.SetList(0, 1, QStringLiteral("合仓查询"));
    merged.checks[QStringLiteral("IsStopSee")] = true;
    shoot(OpenReportList(QStringLiteral("ck_jsstock"), merged), dir, "report-stock-on-hand.png");

    TBaseMdifindGofrm* hz = OpenReportList(QStringLiteral("ck_goodsiohz"), january());
    shoot(hz, dir, "report-goods-summary.png");
    hz->DBGridEh1->SetCurrentRecord(0);
    QTest::mouseClick(hz->BMxSee, Qt::LeftButton);
    shoot(ReportWindow(QStringLiteral("ck_goodsiomx")), dir, "report-goods-ledger.png");
    return g_ok ? 0 : 1;
}
