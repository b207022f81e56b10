// Printing a purchase receipt of 200 lines (the most a bill may have): its
// print data read from the account set, the template laid out on pages, and
// every page of the preview painted; and the same pages written to a PDF.
#include "BenchMain.h"
#include "BillPrint.h"
#include "Fixture.h"
#include "Paths.h"
#include "PrintData.h"
#include "ReportRender.h"
#include "SampleBill.h"
#include "SourcePath.h"
#include "TestDb.h"

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// The number of goods and bill lines in the fixture, and the size of the sample receipt used when
// the account set returns no lines.
constexpr int kLines = 200;

// State shared by world() and both benchmarks: the account set, the number of the saved bill and
// the loaded template.
std::unique_ptr<TestDb> t;
QString billnum;
Report::Document doc;

// The factory template of the purchase receipt when it ships, else the
// tests' one.
QString templatePath()
{
    // The path is checked at run time, so the benchmark also runs when the shared template is not
    // installed.
    const QString factory = Paths::ShareDir() + QStringLiteral("/report/save/GoodsIn.rmf");
    return QFileInfo::exists(factory)
               ? factory
               : SourcePath(QStringLiteral("tests/bills/print/data/GoodsIn.rmf"));
}

void world()
{
    // Later calls return at once; main's teardown resets t.
    if (t)
        return;
    t = std::make_unique<TestDb>();
    QJsonArray goods, lines;
    for (int g = 0; g < kLines; ++g) {
        // Numbering starts at 1, e.g. g = 0 gives "GS00001".
        const QString num = QStringLiteral("GS%1").arg(g + 1, 5, 10, QLatin1Char('0'));
        goods.append(QJsonObject{{"Goodsnum", num},
                                 {"Goodsname", QStringLiteral("商品%1").arg(g + 1)},
                                 {"Spec", QStringLiteral("规格%1").arg(g % 13)},
                                 {"Units", QStringLiteral("个")},
                                 {"Hstypenum", 0}});
        // The quantity cycles from 1 to 7 and the price grows by a hundredth per goods, e.g. g =
        // 150 gives q = 4, p = 4.0 and Unitsum 16.0.
        const double q = g % 7 + 1, p = 2.5 + g / 100.0;
        lines.append(QJsonObject{{"Goodsnum", num},
                                 {"Cknum", "CK001"},
                                 {"Units", "个"},
                                 {"BasicUnits", "个"},
                                 {"Fzsf", 1},
                                 {"Quantity", q},
                                 {"Price", p},
                                 {"UnitPrice", p},
                                 {"Unitsum", q * p},
                                 {"BasicQuan", q},
                                 {"BasicPrice", p}});
    }
    // Options, master data and one save action that posts a purchase receipt to the supplier with
    // all 200 lines.
    const QJsonObject fixture{
        {"options",
         QJsonObject{{"IsSysStat", 1}, {"StatDate", "2026-01-01"}, {"NowDate", "2026-12-01"}}},
        {"goods", goods},
        {"warehouses", QJsonArray{QJsonObject{{"cknum", "CK001"}, {"ckname", "总仓"}}}},
        {"suppliers",
         QJsonArray{QJsonObject{{"gysnum", "GYS0001"}, {"gysname", "华东五金供应公司"}}}},
        {"actions", QJsonArray{QJsonObject{{"do", "save"},
                                           {"code", "CGRK"},
                                           {"name", "receipt"},
                                           {"header", QJsonObject{{"Billdate", "2026-12-13"},
                                                                  {"InBilltype", "采购入库"},
                                                                  {"InBilltypenum", 0},
                                                                  {"GysNum", "GYS0001"}}},
                                           {"lines", lines}}}}};
    // Each result overwrites billnum, so the last result's value remains.
    for (const QJsonObject& r : Fixture::Run(DmFrm->ADOConnMain, fixture))
        billnum = r.value(QStringLiteral("billnum")).toString();
    // A template that fails to load stops the program, since neither benchmark can run without it.
    if (!Report::Load(templatePath(), doc))
        qFatal("template %s", qPrintable(templatePath()));
}

// The print data of the bill; the hand-made receipt while the account set
// delivers no lines (the counter says which was printed).
PrintData::BillData printData(benchmark::State& state)
{
    // Read on every call, so the database read counts in each timed iteration.
    PrintData::BillData d =
        PrintData::Read(DmFrm->ADOConnMain, QStringLiteral("CGRK"), billnum, PrintDecimals());
    // A value of 0 shows that the sample receipt was printed in place of the account set's bill.
    state.counters["lines_from_db"] = double(d.list.rows.size());
    return d.list.rows.empty() ? SampleReceipt(kLines) : d;
}

void BM_BillPrintPreview(benchmark::State& state)
{
    world();
    // Read once, outside the timed loop.
    const Report::Variables vars = Report::ReadVariables();
    for (auto _ : state) {
        const PrintData::BillData data = printData(state);
        const Report::Rendered r = Report::Layout(doc, data, vars, PrintDecimals());
        // The preview's pages at screen resolution (96 dpi).
        const QSizeF mm = r.pageSize;
        // Millimetres converted to pixels at 96 dpi, e.g. a page 210 mm wide gives int(210 / 25.4
        // * 96) = 793 pixels.
        QImage page(int(mm.width() / 25.4 * 96), int(mm.height() / 25.4 * 96),
                    QImage::Format_RGB32);
        // 3780 dots per metre is close to 96 dpi (96 / 0.0254 ≈ 3779.5), which matches the pixel
        // size above.
        page.setDotsPerMeterX(3780);
        page.setDotsPerMeterY(3780);
        // One image is reused for every page: it is filled white before each page, and the painter
        // is closed at the end of each pass, before the next fill.
        for (int i = 0; i < int(r.pages.size()); ++i) {
            page.fill(Qt::white);
            QPainter p(&page);
            Report::PaintPage(p, r, i);
        }
        state.counters["pages"] = double(r.pages.size());
    }
}

void BM_BillPrintPdf(benchmark::State& state)
{
    world();
    // Each iteration overwrites the same bill.pdf; the folder is removed when dir goes out of
    // scope.
    QTemporaryDir dir;
    const Report::Variables vars = Report::ReadVariables();
    for (auto _ : state) {
        const PrintData::BillData data = printData(state);
        const Report::Rendered r = Report::Layout(doc, data, vars, PrintDecimals());
        Report::WritePdf(r, dir.filePath(QStringLiteral("bill.pdf")));
        state.counters["pages"] = double(r.pages.size());
    }
}

} // namespace

// The iteration counts are fixed, since each run lays out and paints 200 lines.
BENCHMARK(BM_BillPrintPreview)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BillPrintPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    // Set before QApplication is built, so painting needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const BenchRun run = RunRegistered([] { t.reset(); });
    return run.ExitCode();
}
