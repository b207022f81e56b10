// The spreadsheet import of goods: a workbook of 100,000 goods (name, bar
// code, specification, unit) written as .xlsx, read, and imported with
// automatic codes, every bar code checked against the goods already there
// and against the rows before it. Reports the seconds of the read and of the
// import and the peak memory of the read and the import (writing the
// workbook, which only sets the bench up, is not counted). Runs on the embedded back end, or on
// PostgreSQL when VELMORA_TEST_PG is set; VELMORA_BENCH_ROWS changes the
// number of rows.
#include "BenchMain.h"
#include "Dm.h"
#include "ImportData.h"
#include "ImportSheet.h"
#include "PubState.h"
#include "TestDb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>
#include <xlsxwriter.h>

namespace {

int rowCount()
{
    const int n = qEnvironmentVariableIntValue("VELMORA_BENCH_ROWS");
    return n > 0 ? n : 100000;
}

std::unique_ptr<TestDb> t;

QString workbook()
{
    const QString path = t->root + QStringLiteral("/goods.xlsx");
    lxw_workbook* wb = workbook_new(QFile::encodeName(path).constData());
    lxw_worksheet* ws = workbook_add_worksheet(wb, "商品");
    const char* titles[] = {"商品名称", "条码", "规格型号", "计量单位"};
    for (int c = 0; c < 4; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), titles[c], nullptr);
    for (int i = 1, n = rowCount(); i <= n; ++i) {
        worksheet_write_string(ws, lxw_row_t(i), 0,
                               QStringLiteral("测试商品%1").arg(i).toUtf8().constData(), nullptr);
        worksheet_write_string(
            ws, lxw_row_t(i), 1,
            QStringLiteral("69%1").arg(i, 11, 10, QLatin1Char('0')).toUtf8().constData(), nullptr);
        worksheet_write_string(ws, lxw_row_t(i), 2,
                               QStringLiteral("规格%1").arg(i % 37).toUtf8().constData(), nullptr);
        worksheet_write_string(ws, lxw_row_t(i), 3, "个", nullptr);
    }
    if (workbook_close(wb) != LXW_NO_ERROR)
        qFatal("workbook not written");
    return path;
}

void BM_ImportGoodsWithBarCodes(benchmark::State& state)
{
    t = std::make_unique<TestDb>();
    PubState.Username = QStringLiteral("Admin");
    const QString path = workbook();
    double readSeconds = 0, importSeconds = 0;
    int imported = 0;
    double peak = 0;
    for (auto _ : state) {
        ResetPeakMemory();
        QElapsedTimer clock;
        clock.start();
        SheetCells sheet;
        QString error;
        if (!ReadSheet(path, 0, &sheet, &error)) {
            state.SkipWithError(qPrintable(error));
            return;
        }
        readSeconds = double(clock.nsecsElapsed()) / 1e9;
        ImportRequest req{QStringLiteral("goods"),
                          1,
                          true,
                          false,
                          {{"Goodsname", 1}, {"Bar", 2}, {"spec", 3}, {"Units", 4}}};
        clock.restart();
        imported = ImportRows(sheet, req).imported;
        importSeconds = double(clock.nsecsElapsed()) / 1e9;
        peak = PeakMemoryMb();
    }
    if (imported != rowCount())
        state.SkipWithError("not every row was imported");
    state.counters["read_s"] = readSeconds;
    state.counters["import_s"] = importSeconds;
    state.counters["rows"] = imported;
    state.counters["peak_MB"] = peak;
    state.SetLabel(TestDb::UsingPg() ? "PostgreSQL" : "SQLite");
}

} // namespace

BENCHMARK(BM_ImportGoodsWithBarCodes)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const BenchRun run = RunRegistered([] { t.reset(); });
    return run.ExitCode();
}
