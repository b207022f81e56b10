// Pictures of the funds reports: the receivables summary with the ledger it
// opened, and a reconciliation statement with goods lines, over the shop's
// January money of the report cases.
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
    QFile seed(QStringLiteral(VELMORA_REPORT_SEEDS "/funds.json"));
    if (!seed.open(QIODevice::ReadOnly))
        return 1;
    Fixture::Run(db.dm->ADOConnMain, QJsonDocument::fromJson(seed.readAll()).object());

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
    return g_ok ? 0 : 1;
}
