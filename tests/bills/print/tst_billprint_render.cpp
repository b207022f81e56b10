/*
 * Exercises bill printing with no database: a template is loaded from its JSON form, and
 * Report::Layout combines it with generated bill data, variables and decimal places into pages of
 * positioned text pieces. WritePdf, ExportExcel and PaintPage each take that Rendered result.
 * Value formatting and capital amounts are checked on their own through data rows. A grid is also
 * printed through GridPrinter to a PDF printer, and the print and preview entry points run with
 * their dialogs answered by code. PDF content is read back with pdftotext, and those checks are
 * skipped or left out when it is absent.
 */
#include "BillPrint.h"
#include "DataSet.h"
#include "DbGrid.h"
#include "DialogExec.h"
#include "GridPrint.h"
#include "ImportSheet.h"
#include "PdfText.h"
#include "ReportFormat.h"
#include "ReportRender.h"
#include "SampleBill.h"
#include "ScriptedUi.h"
#include "SourcePath.h"

#include <QAction>
#include <QImage>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Every layout case loads this one template, so the counts asserted below hold only for its band
// heights and page size: six bands, 38 lines on the first page and 40 on the others. Editing the
// file means revising those numbers.
const QString kTemplate = SourcePath(QStringLiteral("tests/bills/print/data/GoodsIn.rmf"));

// Values the template's variable fields print. longBillPrintsPageByPage expects the company name
// on every page, and pdfTextReadsAsPrinted finds that piece and overwrites it, so a change here
// must be made in those lookups as well.
Report::Variables variables()
{
    return {{QStringLiteral("公司名称"), QStringLiteral("维摩拉测试商贸公司")},
            {QStringLiteral("操作员"), QStringLiteral("Admin")},
            {QStringLiteral("当前时间"), QStringLiteral("2026-12-13 10:00:00")}};
}

} // namespace

// The template format, the formats of values, the pages of a long bill and
// what the PDF and the workbook hold: no database.
class TestBillPrintRender : public QObject
{
    Q_OBJECT
private slots:
    void numberFormats_data();
    void numberFormats();
    void capitalNumerals_data();
    void capitalNumerals();
    void templateKeepsUnknownKeys();
    void longBillPrintsPageByPage();
    void pdfHoldsWhatThePagesShow();
    void pdfTextReadsAsPrinted_data();
    void pdfTextReadsAsPrinted();
    void gridPdfTextReadsAsPrinted();
    void excelWorkbookHoldsThePages();
    void printAndPreviewExportGoThroughTheSamePages();
    void barcodesDrawTheirValue_data();
    void barcodesDrawTheirValue();

private:
    QTemporaryDir dir;
};

// Rows cover halves rounded away from zero, text parsed as a number, a tiny negative printing no
// minus sign, a null printing nothing, a place count after a colon, the blankZero prefix, and date
// and capital formats. The literal 2.675 is stored slightly below 2.675 in a double, so rounding
// the binary value as it is would print 2.67.
void TestBillPrintRender::numberFormats_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("shown");
    QTest::newRow("quan 0 decimals") << QVariant(12.5) << "quan"
                                     << "13";
    QTest::newRow("price 4 decimals") << QVariant(3.14159) << "price"
                                      << "3.1416";
    QTest::newRow("sum 2 decimals half away") << QVariant(2.675) << "sum"
                                              << "2.68";
    QTest::newRow("sum negative half away") << QVariant(-0.125) << "sum"
                                            << "-0.13";
    QTest::newRow("sum from text") << QVariant(QStringLiteral("7")) << "sum"
                                   << "7.00";
    QTest::newRow("sum no minus zero") << QVariant(-0.001) << "sum"
                                       << "0.00";
    QTest::newRow("sum null is empty") << QVariant() << "sum"
                                       << "";
    // The place count after the colon sets the places, so 1.0 prints with three even though no
    // Decimals entry has three.
    QTest::newRow("number:3") << QVariant(1.0) << "number:3"
                              << "1.000";
    QTest::newRow("blankZero zero") << QVariant(0.0) << "blankZero:sum"
                                    << "";
    QTest::newRow("blankZero value") << QVariant(5) << "blankZero:quan"
                                     << "5";
    QTest::newRow("date of text") << QVariant(QStringLiteral("2026-12-13 08:09:10")) << "date"
                                  << "2026-12-13";
    QTest::newRow("datetime") << QVariant(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)))
                              << "datetime"
                              << "2026-01-02 03:04:05";
    QTest::newRow("text of a date") << QVariant(QDate(2026, 5, 6)) << ""
                                    << "2026-05-06";
    QTest::newRow("capital") << QVariant(1234.56) << "capital"
                             << "壹仟贰佰叁拾肆元伍角陆分";
    QTest::newRow("text") << QVariant(QStringLiteral("abc")) << "text"
                          << "abc";
}

void TestBillPrintRender::numberFormats()
{
    QFETCH(QVariant, value);
    QFETCH(QString, format);
    QFETCH(QString, shown);
    // Quantities whole, prices with four decimals, amounts with two.
    const PrintData::Decimals dec{0, 4, 2};
    // FormatValue receives the same Decimals for every row, so the quan, price and sum rows take
    // their places from it: for example, 12.5 under quan with 0 places gives 13.
    QCOMPARE(Report::FormatValue(value, format, dec), shown);
}

// The rows check where 零 and 整 appear. One 零 stands for a run of zeros inside or across groups
// (1001.5, 100010000, 1000001). An empty yuan part before fen prints nothing (0.05 is 伍分 alone). 整
// ends the text only when there are no fen, and 负 precedes a negative. Amounts round half away to
// fen first, so 0.125 gives 壹角叁分.
void TestBillPrintRender::capitalNumerals_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("shown");
    QTest::newRow("0") << 0.0 << "零元整";
    QTest::newRow("0.05") << 0.05 << "伍分";
    QTest::newRow("0.5") << 0.5 << "伍角整";
    QTest::newRow("10") << 10.0 << "壹拾元整";
    QTest::newRow("1001.5") << 1001.5 << "壹仟零壹元伍角整";
    QTest::newRow("1000.05") << 1000.05 << "壹仟元零伍分";
    QTest::newRow("100000000") << 100000000.0 << "壹亿元整";
    QTest::newRow("100010000") << 100010000.0 << "壹亿零壹万元整";
    QTest::newRow("1000001") << 1000001.0 << "壹佰万零壹元整";
    QTest::newRow("120345.6") << 120345.6 << "壹拾贰万零叁佰肆拾伍元陆角整";
    QTest::newRow("negative") << -35.2 << "负叁拾伍元贰角整";
    QTest::newRow("rounds half away") << 0.125 << "壹角叁分";
}

void TestBillPrintRender::capitalNumerals()
{
    QFETCH(double, amount);
    QFETCH(QString, shown);
    QCOMPARE(Report::CapitalAmount(amount), shown);
}

// Saves a loaded template after editing a known item field, adding an unrecognised item key and
// adding an unrecognised band, then loads it again. All three edits must survive, a top-level key
// carried only by the file must come back unchanged, and both documents must serialize
// identically.
void TestBillPrintRender::templateKeepsUnknownKeys()
{
    Report::Document doc;
    QVERIFY(Report::Load(kTemplate, doc));
    // These are the template's six recognised bands. The band pushed to otherBands below must stay
    // out of this list, which the same count after the reload confirms.
    QCOMPARE(doc.bands.size(), size_t(6));
    doc.bands.front().items.front().text = QStringLiteral("新标题");
    doc.bands.front().items.front().extra.insert(QStringLiteral("future"), 7);
    doc.otherBands.push_back(
        {{QStringLiteral("kind"), QStringLiteral("groupHeader")}, {QStringLiteral("height"), 5}});
    const QString path = dir.path() + QStringLiteral("/saved.rmf");
    QVERIFY(Report::Save(path, doc));
    Report::Document again;
    QVERIFY(Report::Load(path, again));
    QCOMPARE(again.extra.value(QStringLiteral("designerNote")).toString(),
             QStringLiteral("kept as it is"));
    QCOMPARE(again.bands.front().items.front().text, QStringLiteral("新标题"));
    QCOMPARE(again.bands.front().items.front().extra.value(QStringLiteral("future")).toInt(), 7);
    QCOMPARE(again.otherBands.size(), size_t(1));
    QCOMPARE(again.bands.size(), size_t(6));
    QCOMPARE(Report::ToJson(again), Report::ToJson(doc));
    QVERIFY(!Report::FromJson("{\"format\":\"other\"}", again));
    QVERIFY(!Report::FromJson("not json", again));
}

// Two hundred generated lines force several pages. The case checks what repeats on each page, what
// only the first page carries, how many lines each page holds, and that these add up to the whole
// bill.
void TestBillPrintRender::longBillPrintsPageByPage()
{
    Report::Document doc;
    QVERIFY(Report::Load(kTemplate, doc));
    const PrintData::BillData data = SampleReceipt(200);
    const Report::Rendered r = Report::Layout(doc, data, variables(), {2, 2, 2});
    // Page 1: 273 mm inside the margins less the headers (37) and the footer
    // (8) leaves 38 lines of 6 mm; the pages after it, without the bill
    // header, 40 lines; 200 = 38 + 4 * 40 + 2, the totals after the last two.
    QCOMPARE(int(r.pages.size()), 6);
    int lines = 0;
    // On each page the column title, company name and page count repeat, and the bill number from
    // the bill header shows only on page 1. Every piece must end at least 12 mm above the bottom
    // of the 297 mm page, with 1e-6 allowed for floating-point error.
    for (int i = 0; i < 6; ++i) {
        QStringList texts;
        for (const Report::Piece& p : r.pages[size_t(i)].pieces)
            texts << p.text;
        QVERIFY2(texts.contains(QStringLiteral("商品名称")), "column header on every page");
        QVERIFY(texts.contains(QStringLiteral("维摩拉测试商贸公司")));
        QVERIFY(texts.contains(QStringLiteral("第 %1页/共6页").arg(i + 1)));
        QCOMPARE(texts.contains(QStringLiteral("CGRK202612130001")), i == 0);
        // The pattern matches only generated goods names with three digits, such as 商品001, so the
        // column title and other pieces are not counted as lines.
        const int onPage =
            int(texts.filter(QRegularExpression(QStringLiteral("^商品\\d{3}$"))).size());
        QCOMPARE(onPage, i == 0 ? 38 : i < 5 ? 40 : 2);
        lines += onPage;
        // Nothing below the page footer's top but the footer.
        for (const Report::Piece& p : r.pages[size_t(i)].pieces)
            QVERIFY(p.rect.bottom() <= 297 - 12 + 1e-6);
    }
    QCOMPARE(lines, 200);
    // An empty bill prints one page with its fixed parts.
    const Report::Rendered empty = Report::Layout(doc, SampleReceipt(0), variables(), {2, 2, 2});
    QCOMPARE(int(empty.pages.size()), 1);
}

// The PDF is written before pdftotext is looked for, so WritePdf runs and must succeed even where
// the text checks are skipped. Its decimals differ from the layout case (whole quantities, three
// price places), so the checked line shows each setting applied.
void TestBillPrintRender::pdfHoldsWhatThePagesShow()
{
    Report::Document doc;
    QVERIFY(Report::Load(kTemplate, doc));
    const PrintData::BillData data = SampleReceipt(200);
    const Report::Rendered r = Report::Layout(doc, data, variables(), {0, 3, 2});
    const QString pdf = dir.path() + QStringLiteral("/bill.pdf");
    QVERIFY(Report::WritePdf(r, pdf));
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    const QString text = PdfText(pdf);
    QVERIFY(!text.isEmpty());
    QCOMPARE(text.count(QLatin1Char('\f')), 6); // one form feed after every page
    QVERIFY(text.contains(QStringLiteral("第 1页/共6页")));
    QVERIFY(text.contains(QStringLiteral("第 6页/共6页")));
    QCOMPARE(text.count(QStringLiteral("商品名称")), 6);
    QVERIFY(text.contains(QStringLiteral("CGRK202612130001")));
    QVERIFY(text.contains(QStringLiteral("维摩拉测试商贸公司")));
    QVERIFY(text.contains(QStringLiteral("华东五金供应公司")));
    // Line 200: quantity 4 (whole), price 4.49 with three decimals, amount 17.96.
    QVERIFY(
        text.contains(QRegularExpression(QStringLiteral("商品200\\s+4\\s+4\\.490\\s+17\\.96"))));
    double total = 0;
    // The total is recomputed from the lines' UnitSum values, so it tracks whatever SampleReceipt
    // generates. The figure is rounded half away to two places to match the amount decimals, while
    // CapitalAmount gets the unrounded sum and rounds to fen itself.
    for (int r = 0; r < int(data.list.rows.size()); ++r)
        total += data.list.Value(r, QStringLiteral("UnitSum")).toDouble();
    QVERIFY(text.contains(QString::number(PrintData::RoundHalfAway(total, 2), 'f', 2)));
    QVERIFY(text.contains(Report::CapitalAmount(total)));
}

void TestBillPrintRender::pdfTextReadsAsPrinted_data()
{
    QTest::addColumn<QString>("printed");
    QTest::newRow("日期 示例") << QStringLiteral("日期：示例商贸有限公司");
    // Ideographs the font draws with the glyph of a supplement radical.
    QTest::newRow("页 入 角 门") << QStringLiteral("第1页 入库 角 门店 长 见 金 食 马 鱼 鸟 龟 齐");
    // An extension-A character the font draws with the glyph of 胶.
    QTest::newRow("胶带") << QStringLiteral("PVC 电工胶带");
    // Glyphs in a row whose radicals follow each other: one range of the
    // writer's map.
    QTest::newRow("一丨丶丿乙亅二亠人儿") << QStringLiteral("一丨丶丿乙亅二亠人儿入八冂冖");
}

// The text a reader extracts from the PDF is the text printed, as it comes
// out of pdftotext, and the file stays whole for a reader that checks it.
void TestBillPrintRender::pdfTextReadsAsPrinted()
{
    QFETCH(QString, printed);
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    Report::Document doc;
    QVERIFY(Report::Load(kTemplate, doc));
    Report::Rendered r = Report::Layout(doc, SampleReceipt(3), variables(), {2, 2, 2});
    bool placed = false;
    // Overwrites the company piece on page 1 after layout, so the test text is drawn in that
    // piece's font and place. The placed flag fails the case if the template no longer produces
    // that piece.
    for (Report::Piece& p : r.pages[0].pieces)
        if (p.text == QStringLiteral("维摩拉测试商贸公司")) {
            p.text = printed;
            placed = true;
        }
    QVERIFY(placed);
    const QString pdf = dir.filePath(QStringLiteral("printed-text.pdf"));
    QVERIFY(Report::WritePdf(r, pdf));
    const QString text = PdfText(pdf);
    QVERIFY2(text.contains(printed), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("第 1页/共1页")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("商品名称")), qPrintable(text));
    // A reader that checks the cross-reference table finds nothing to repair.
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    QVERIFY(info.waitForFinished(60000));
    QCOMPARE(info.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(info.readAllStandardError()), QString());
}

// A list printed from its grid (a report's 打印): the codes, numbers and
// specifications of its cells read back from the PDF as they were printed.
void TestBillPrintRender::gridPdfTextReadsAsPrinted()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    DataSet rows;
    rows.OpenMemory({QStringLiteral("Goodsnum"), QStringLiteral("Goodsname"),
                     QStringLiteral("Spec"), QStringLiteral("Quantity"),
                     QStringLiteral("Unitsum")});
    rows.AppendRow(
        {QStringLiteral("GS00002"), QStringLiteral("可乐"), QStringLiteral("330ml"), 48, 168.0});
    rows.AppendRow(
        {QStringLiteral("GS00014"), QStringLiteral("洗洁精"), QStringLiteral("1.5kg"), 6, 81.0});
    rows.AppendRow(
        {QStringLiteral("GS00027"), QStringLiteral("复印纸"), QStringLiteral("A4 70g"), 10, 260.5});
    DbGrid grid;
    grid.SetDataSet(&rows);
    auto column = [&](const char* field, const char* title, int width, const char* format = "") {
        GridColumn c;
        c.FieldName = QLatin1String(field);
        c.Title = QString::fromUtf8(title);
        c.Width = width;
        c.DisplayFormat = QLatin1String(format);
        grid.AddColumn(c);
    };
    column("Goodsnum", "商品编码", 90);
    column("Goodsname", "商品名称", 100);
    column("Spec", "规格型号", 80);
    // The format #0 prints whole numbers and #0.00 prints two places, so 168.0 reads back as
    // 168.00 and 260.5 as 260.50.
    column("Quantity", "数量", 60, "#0");
    column("Unitsum", "金额", 80, "#0.00");
    GridPrinter p;
    p.Grid = &grid;
    p.PageHeaderCenter = QStringLiteral("商品销售排行榜");
    p.BeforeGridText = QStringLiteral("日期范围：2024-01-01至2024-01-31");
    p.PrintDate = QDate(2024, 2, 1);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = dir.filePath(QStringLiteral("grid.pdf"));
    printer.setOutputFileName(pdf);
    QCOMPARE(p.Print(&printer), 1);
    // In the order the cells were drawn: a line of the list is one line of
    // the text, whatever the widths of the columns.
    const QStringList read = PdfText(pdf, QStringLiteral("-raw")).split(QLatin1Char('\n'));
    // The last element is a lone form feed: the page ends with one and nothing follows it, so
    // splitting on newlines leaves it as its own entry. The print date and the page number share
    // the final text line.
    const QStringList printed{QStringLiteral("商品销售排行榜"),
                              QStringLiteral("日期范围：2024-01-01至2024-01-31"),
                              QStringLiteral("商品编码 商品名称 规格型号 数量 金额"),
                              QStringLiteral("GS00002 可乐 330ml 48 168.00"),
                              QStringLiteral("GS00014 洗洁精 1.5kg 6 81.00"),
                              QStringLiteral("GS00027 复印纸 A4 70g 10 260.50"),
                              QStringLiteral("打印日期：2024-02-01 第 1页/共1页"),
                              QStringLiteral("\f")};
    QCOMPARE(read, printed);
}

// Fifty lines exceed the 38 the first page holds, and the workbook must have one sheet per
// rendered page. The first sheet is then searched for the bill number, a goods name and the price
// of the first line.
void TestBillPrintRender::excelWorkbookHoldsThePages()
{
    Report::Document doc;
    QVERIFY(Report::Load(kTemplate, doc));
    const Report::Rendered r = Report::Layout(doc, SampleReceipt(50), variables(), {2, 2, 2});
    const QString xlsx = dir.path() + QStringLiteral("/bill.xlsx");
    QString error;
    QVERIFY2(Report::ExportExcel(r, xlsx, &error), qPrintable(error));
    QStringList names;
    QVERIFY2(ReadSheetNames(xlsx, &names, &error), qPrintable(error));
    QCOMPARE(names.size(), int(r.pages.size()));
    SheetCells sheet;
    QVERIFY2(ReadSheet(xlsx, 0, &sheet, &error), qPrintable(error));
    QStringList all;
    for (const QString& v : std::as_const(sheet.cells))
        all << v;
    QVERIFY(all.contains(QStringLiteral("CGRK202612130001")));
    QVERIFY(all.contains(QStringLiteral("商品001")));
    QVERIFY(all.contains(QStringLiteral("2.5"))); // a number cell, shown with its format
    // The lines keep their columns: the name and the price of a line share
    // a row, in the columns of the titles above them.
    int nameTitleCol = 0, priceTitleCol = 0, nameRow = 0, nameCol = 0;
    for (auto it = sheet.cells.cbegin(); it != sheet.cells.cend(); ++it) {
        // Each cell key packs the row into the high 32 bits and the column into the low 32, so row
        // 3, column 5 is (3 << 32) | 5.
        const int row = int(it.key() >> 32), col = int(it.key() & 0xffffffff);
        if (it.value() == QStringLiteral("商品名称"))
            nameTitleCol = col;
        if (it.value() == QStringLiteral("单价"))
            priceTitleCol = col;
        if (it.value() == QStringLiteral("商品001")) {
            nameRow = row;
            nameCol = col;
        }
    }
    // The columns start at 0, meaning not found, so requiring the name title's column to be above
    // 0 also fails when the title is missing. The price title must then lie to the right of it.
    QVERIFY(nameTitleCol > 0 && priceTitleCol > nameTitleCol);
    QCOMPARE(nameCol, nameTitleCol);
    QCOMPARE(sheet.cell(nameRow, priceTitleCol), QStringLiteral("2.5"));
}

// Drives the print and preview entry points with modal dialogs answered by code. ScriptedUi
// supplies the save-file answer and records the last information message, and SetDialogRunner
// stands in for running each dialog.
void TestBillPrintRender::printAndPreviewExportGoThroughTheSamePages()
{
    ScriptedUi ui;
    const PrintData::BillData data = SampleReceipt(60);
    // Printing: the printer dialog is answered with a PDF file as the
    // printer, which then holds the template's pages.
    const QString pdf = dir.filePath(QStringLiteral("printed.pdf"));
    int dialogs = 0;
    // The runner's return value becomes the dialog's result, and any dialog other than the print
    // dialog is answered 0. The count must end at 1, so printing raises no other dialog.
    SetDialogRunner([&](QDialog& d) {
        ++dialogs;
        auto* pd = qobject_cast<QPrintDialog*>(&d);
        if (!pd)
            return 0;
        pd->printer()->setOutputFormat(QPrinter::PdfFormat);
        pd->printer()->setOutputFileName(pdf);
        return int(QDialog::Accepted);
    });
    QVERIFY(RunAction([&] { PrintTemplate(kTemplate, data, nullptr); }));
    QCOMPARE(dialogs, 1);
    if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        const QString text = PdfText(pdf);
        QCOMPARE(text.count(QLatin1Char('\f')), 2);
        QVERIFY(text.contains(QStringLiteral("第 2页/共2页")));
        QVERIFY(text.contains(QStringLiteral("商品060")));
    }
    // The preview's export writes the workbook where the operator said.
    const QString xlsx = dir.filePath(QStringLiteral("preview.xlsx"));
    ui.saveFileAnswer = xlsx;
    // While the preview dialog would be running, its export action is found by object name and
    // triggered, then 0 closes the dialog. The export's file dialog is answered with
    // ui.saveFileAnswer.
    SetDialogRunner([](QDialog& d) {
        if (auto* export_ = d.findChild<QAction*>(QStringLiteral("actExportExcel")))
            export_->trigger();
        return 0;
    });
    QVERIFY(RunAction([&] { PreviewTemplate(kTemplate, data, nullptr); }));
    SetDialogRunner({});
    QCOMPARE(ui.lastInfo(), QStringLiteral("导出完成！"));
    QStringList names;
    QString error;
    QVERIFY2(ReadSheetNames(xlsx, &names, &error), qPrintable(error));
    QCOMPARE(names.size(), 2);
    // A template that cannot be read is refused, nothing shown.
    const QString broken = dir.filePath(QStringLiteral("broken.rmf"));
    QFile f(broken);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("{");
    f.close();
    ui.clear();
    RunAction([&] { PreviewTemplate(broken, data, nullptr); });
    QVERIFY(ui.lastInfo().startsWith(QStringLiteral("格式文件 broken.rmf 无法读取！")));
}

// Rows cover three symbologies and two values left blank: twelve digits for ean13 with no check
// digit given, Chinese text for a QR code, letters that ean13 cannot encode, and an empty value.
void TestBillPrintRender::barcodesDrawTheirValue_data()
{
    QTest::addColumn<QString>("symbology");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("drawn");
    QTest::newRow("code128") << "code128"
                             << "CGRK202612130001" << true;
    QTest::newRow("ean13") << "ean13"
                           << "690123456789" << true;
    QTest::newRow("qrcode of Chinese text") << "qrcode"
                                            << "采购入库单 CGRK0001" << true;
    QTest::newRow("ean13 of letters is left blank") << "ean13"
                                                    << "CGRK" << false;
    QTest::newRow("empty value") << "code128"
                                 << "" << false;
}

void TestBillPrintRender::barcodesDrawTheirValue()
{
    QFETCH(QString, symbology);
    QFETCH(QString, value);
    QFETCH(bool, drawn);
    Report::Document doc;
    // Builds a minimal document inline: a 100 × 60 mm page with no margins and one 40 mm
    // page-header band holding an 80 × 30 mm barcode at 10, 5. The value is pasted into the JSON
    // unescaped, so a row must not contain quotes or backslashes.
    QVERIFY(Report::FromJson(
        QStringLiteral("{\"format\":\"velmora-report\",\"page\":{\"size\":[100,60],"
                       "\"margins\":[0,0,0,0]},\"bands\":[{\"kind\":\"pageHeader\","
                       "\"height\":40,\"items\":[{\"type\":\"barcode\",\"rect\":[10,"
                       "5,80,30],\"symbology\":\"%1\",\"text\":\"%2\"}]}]}")
            .arg(symbology, value)
            .toUtf8(),
        doc));
    const Report::Rendered r = Report::Layout(doc, {}, {}, {});
    QImage img(400, 240, QImage::Format_RGB32); // 4 pixels a millimetre
    img.setDotsPerMeterX(4000);
    img.setDotsPerMeterY(4000);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        Report::PaintPage(p, r, 0);
    }
    // A drawn barcode darkens far more than 500 pixels, since its area is 320 × 120 = 38400 pixels
    // at 4 pixels a millimetre. A blank item on the white page leaves close to none, so 500
    // separates the two cases.
    int dark = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            dark += qGray(img.pixel(x, y)) < 128;
    QCOMPARE(dark > 500, drawn);
}

QTEST_MAIN(TestBillPrintRender)
#include "tst_billprint_render.moc"
