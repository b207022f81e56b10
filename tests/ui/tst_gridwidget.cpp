/*
 * Qt Test cases for the data-bound grid widget: footer layout and totals, red drawing, the
 * title-click sort cycle, editing, finding, printing to PDF, names with line breaks, preview
 * through the dialog runner, and Excel export. Most tests build a memory DataSet and a DbGrid with
 * build or buildList and keep them in the test object's unique_ptrs. init gives each test a fresh
 * ScriptedUi, which records the messages shown and answers save-file prompts, and cleanup tears
 * things down again. Print tests render into a temporary PDF through GridPdf and read the ruled
 * cells back with ReadPdfCells. Export tests read the written workbook back with ReadSheet.
 */
#include "DialogExec.h"
#include "DrawnText.h"
#include "GridFind.h"
#include "GridPrint.h"
#include "ImportSheet.h"
#include "PdfCells.h"
#include "ScriptedUi.h"
#include "SysPub.h"
#include "SysPubUi.h"
#include "Watchdog.h"
#include "tst_gridfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <array>

using namespace gridtest;

namespace {
// A column of a printed grid: its field (none: the row number), title,
// width on the screen, and for a number its display format (shown on the
// right) and whether the totals row sums it.
struct PrintCol
{
    // An empty field makes buildList mark the column as the row-number column and leave it out of
    // the data set's field list.
    QString field;
    QString title;
    // Copied unchanged into GridColumn::Width by buildList.
    int width = 64;
    // A non-empty format also right-aligns the column in buildList, and it serves as the footer
    // format too, so totals print in the same pattern.
    QString format;
    // If any column sums, buildList puts the "合计:" caption in column 0's footer and turns the
    // totals row on.
    bool sum = false;
};
using PrintCols = QList<PrintCol>;

// A cell of the last printed page: its row (0 the titles, 1 the first line,
// -1 the last row, -2 the one above), its column and its text. An elided
// cell holds a text too long for its column: a beginning of it and "…".
struct PrintedCell
{
    // Negative rows count from the end of the rows read back, as cells.size() + row. With 40 rows
    // read, -1 is row 39 and -3 is row 37.
    int row;
    int col;
    QString text;
    // An elided cell passes when the printed text ends in U+2026, has no faults, and the text
    // before it is a non-empty prefix of text.
    bool elided = false;
};
using PrintedCells = QList<PrintedCell>;

// A line break in a name (a workbook cell imported whole, a text typed on
// another system): each kind, with the goods name that holds it. A grid
// shows a name's first line and "…" for the rest, on the screen and on
// paper, whichever break it is.
struct LineBreak
{
    const char* tag;
    QString chars;
    QString firstLine;
    // The first line, the break characters, then a fixed second line. For "\r\n" two break
    // characters sit in the name, and both must be hidden.
    QString name() const { return firstLine + chars + QStringLiteral("第二行的名称"); }
    // The first line followed by the single ellipsis character U+2026, which both the screen and
    // the paper must show.
    QString shown() const { return firstLine + QChar(0x2026); }
};
// Each entry has its own first line, so printed rows can be told apart. The tags become the
// data-row names of cellsShowTheirFirstLineAsPrinted.
const QList<LineBreak> kLineBreaks{
    {"line feed", QStringLiteral("\n"), QStringLiteral("一号货")},
    {"carriage return", QStringLiteral("\r"), QStringLiteral("二号货")},
    {"carriage return and line feed", QStringLiteral("\r\n"), QStringLiteral("三号货")},
    {"line separator", QString(QChar::LineSeparator), QStringLiteral("四号货")},
    {"paragraph separator", QString(QChar::ParagraphSeparator), QStringLiteral("五号货")},
    {"vertical tab", QStringLiteral("\v"), QStringLiteral("六号货")},
    {"form feed", QStringLiteral("\f"), QStringLiteral("七号货")},
    {"next line", QString(QChar(0x85)), QStringLiteral("八号货")},
};

// A grid's print into a PDF file of a folder of its own, with the list's
// page header and a fixed print date.
struct GridPdf
{
    // dir is declared before file because members are initialised in declaration order, and file's
    // initialiser calls dir.filePath. The PDF is removed with the folder when the GridPdf goes out
    // of scope.
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("grid.pdf"));
    // High resolution gives the PDF fine coordinates, so cell boundaries and type heights can be
    // read back precisely.
    QPrinter printer{QPrinter::HighResolution};
    GridPrinter p;

    // Only prepares the printer and the GridPrinter. The caller still calls PageCount or Print on
    // p with &printer.
    GridPdf(DbGrid* grid, const QString& header, QDate date)
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        p.Grid = grid;
        p.PageHeaderCenter = header;
        p.PrintDate = date;
    }
};
} // namespace
// These declarations let QTest::addColumn and QFETCH carry the local types in data rows.
Q_DECLARE_METATYPE(PrintCols)
Q_DECLARE_METATYPE(PrintedCells)
Q_DECLARE_METATYPE(LineBreak)

class TestGridWidget : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void footerFollowsColumns();
    void redDrawing();
    void totalCaptionFitsANarrowColumn_data();
    void totalCaptionFitsANarrowColumn();
    void lastRowStaysReachableAboveFooter();
    void geometrySettlesInOnePass_data();
    void geometrySettlesInOnePass();
    void titleClicksCycleSort_data();
    void titleClicksCycleSort();
    void titleSortFailureMessage_data();
    void titleSortFailureMessage();
    void operatorChangesAreSignalledCodeChangesNot();
    void rowNumbersFollowShownOrder();
    void editsReachDataSetOnlyInEditableColumns();
    void ellipsisButtonClick();
    void findNext_data();
    void findNext();
    void findDialogMovesToMatch();
    void printPagesAndFooters_data();
    void printPagesAndFooters();
    void printedCellsHoldTheirWholeText_data();
    void printedCellsHoldTheirWholeText();
    void cellsShowTheirFirstLineAsPrinted_data();
    void cellsShowTheirFirstLineAsPrinted();
    void previewGoesThroughDialogRunner();
    void excelExportOfGrid();
    void excelExportWritesFieldValues_data();
    void excelExportWritesFieldValues();

private:
    // cleanup resets these in the order grid, ds, ui, so a grid never outlives the data set it
    // shows.
    std::unique_ptr<ScriptedUi> ui;
    std::unique_ptr<DataSet> ds;
    std::unique_ptr<DbGrid> grid;
    // A memory data set of `rows` rows and a grid of four columns:
    // Code, Name, Qty (sum, 2 decimals), Amount (sum).
    void build(int rows, bool rowNumber = false);
    // A memory data set of `lines` repeated to `count` rows and a grid of
    // these columns, with the totals row where a column is summed.
    void buildList(const PrintCols& columns, const QList<QVariantList>& lines, int count);
};

void TestGridWidget::init()
{
    // A new ScriptedUi per test keeps calls, texts and answers from leaking between tests.
    ui = std::make_unique<ScriptedUi>();
}

void TestGridWidget::cleanup()
{
    // Drops any runner a test installed. The one in previewGoesThroughDialogRunner captures a
    // local counter that is gone once that test returns.
    SetDialogRunner({});
    grid.reset();
    ds.reset();
    ui.reset();
}

void TestGridWidget::build(int rows, bool rowNumber)
{
    ds = std::make_unique<DataSet>();
    // Rows are numbered from 1. Code is "C" plus i padded to four digits (i = 7 gives "C0007").
    // Name is "Pear" plus i when i is divisible by 3, otherwise "apple" plus i. Qty is i and
    // Amount is i * 0.5.
    ds->OpenMemory({QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("Qty"),
                    QStringLiteral("Amount")});
    for (int i = 1; i <= rows; ++i)
        ds->AppendRow({QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0')),
                       (i % 3 ? QStringLiteral("apple%1") : QStringLiteral("Pear%1")).arg(i), i,
                       i * 0.5});
    grid = std::make_unique<DbGrid>();
    grid->SetDataSet(ds.get());
    // With a row number, a 30-pixel "序号" column comes first and shifts Code, Name, Qty and Amount
    // to indexes 1 to 4.
    if (rowNumber) {
        GridColumn n;
        n.Title = QStringLiteral("序号");
        n.Width = 30;
        grid->AddColumn(n);
        DrawGridRowNumber(grid.get());
    }
    auto col = [&](const char* f, int w, bool sum) {
        GridColumn c;
        c.FieldName = QLatin1String(f);
        c.Title = QLatin1String(f);
        c.Width = w;
        // Summed columns show two decimals, and their footer values follow that format: Qty over
        // 50 rows reads "1275.00".
        if (sum) {
            c.FooterType = TFooterValueType::Sum;
            c.DisplayFormat = QStringLiteral("#0.00");
        }
        grid->AddColumn(c);
    };
    col("Code", 80, false);
    col("Name", 120, false);
    col("Qty", 90, true);
    col("Amount", 100, true);
    // Column returns a value that is edited here and only takes effect through SetColumn. Column 0
    // is Code, or the row-number column when rowNumber is set.
    GridColumn first = grid->Column(0);
    first.FooterType = TFooterValueType::StaticText;
    first.FooterText = QStringLiteral("合计:");
    grid->SetColumn(0, first);
    // Shows the footer (totals) row under the rows.
    grid->SetSumListActive(true);
}

// A return's grid draws titles, cells and footer in red; a row-colour
// rule's text colour still wins in its rows; switched off, all is as before.
void TestGridWidget::redDrawing()
{
    build(3);
    grid->resize(400, 200);
    grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
    // The footer's colours are not reachable through the model, so its grab is scanned for any
    // clearly red pixel: red above 180, green and blue below 90.
    auto footerHasRed = [&] {
        const QImage img = grid->Footer()->grab().toImage();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                if (c.red() > 180 && c.green() < 90 && c.blue() < 90)
                    return true;
            }
        return false;
    };
    QAbstractItemModel* m = grid->model();
    // Before red drawing there is no foreground colour at all, not even black.
    QVERIFY(!m->data(m->index(0, 1), Qt::ForegroundRole).isValid());
    QVERIFY(!footerHasRed());
    grid->SetRedDrawing(true);
    QCOMPARE(m->data(m->index(0, 1), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    QCOMPARE(m->headerData(2, Qt::Horizontal, Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    QVERIFY(footerHasRed());
    // Row 1 gets an invalid background and blue text. The empty RowColors of the other rows leave
    // them to red drawing, so row 2 stays red.
    grid->SetRowColorRule([](int row) {
        return row == 1 ? RowColors{QColor(), QColor(Qt::blue)} : RowColors{};
    });
    QCOMPARE(m->data(m->index(1, 1), Qt::ForegroundRole).value<QColor>(), QColor(Qt::blue));
    QCOMPARE(m->data(m->index(2, 1), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    // The rule is removed before red drawing is switched off, so the last checks see neither
    // effect.
    grid->SetRowColorRule({});
    grid->SetRedDrawing(false);
    QVERIFY(!m->data(m->index(0, 1), Qt::ForegroundRole).isValid());
    QVERIFY(!m->headerData(2, Qt::Horizontal, Qt::ForegroundRole).isValid());
    QVERIFY(!footerHasRed());
}

void TestGridWidget::footerFollowsColumns()
{
    build(50);
    // At 260 pixels the four columns (80 + 120 + 90 + 100 = 390) do not fit, so a horizontal
    // scroll range exists for the scroll check.
    grid->resize(260, 200);
    grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
    GridFooter* f = grid->Footer();
    QVERIFY(f->isVisible());
    // For each logical column, the footer cell must start where the header section starts in grid
    // coordinates (viewport left plus section position) and be exactly as wide.
    auto check = [&](const char* when) {
        for (int c = 0; c < grid->ColumnCount(); ++c) {
            const int headerX = grid->viewport()->geometry().left() +
                                grid->horizontalHeader()->sectionViewportPosition(c);
            const QRect cell = f->CellRect(c);
            QVERIFY2(cell.left() + f->geometry().left() == headerX, when);
            QVERIFY2(cell.width() == grid->horizontalHeader()->sectionSize(c), when);
        }
    };
    check("shown");
    // Resizing Name, moving Amount to the first visual place and scrolling to the far right must
    // each re-lay the footer cells.
    grid->horizontalHeader()->resizeSection(1, 200);
    check("resized");
    grid->horizontalHeader()->moveSection(3, 0);
    check("moved");
    QScrollBar* own = grid->horizontalScrollBar();
    QVERIFY(own->maximum() > 0);
    own->setValue(own->maximum());
    check("scrolled");
    // The footer sits below the rows, inside the grid.
    QVERIFY(f->geometry().top() >= grid->viewport()->geometry().bottom());
    // 50 rows: Qty sums 1 + ... + 50 = 1275 and Amount sums half of that, 637.5, both formatted
    // "#0.00".
    QCOMPARE(grid->FooterValue(0), QStringLiteral("合计:"));
    QCOMPARE(grid->FooterValue(2), QStringLiteral("1275.00"));
    QCOMPARE(grid->FooterValue(3), QStringLiteral("637.50"));
}

void TestGridWidget::totalCaptionFitsANarrowColumn_data()
{
    QTest::addColumn<bool>("nextIsSummed");
    QTest::newRow("next footer empty: runs on") << false;
    QTest::newRow("next footer summed: drawn smaller") << true;
}

// "合计:" sits under the 30-pixel row-number column.
void TestGridWidget::totalCaptionFitsANarrowColumn()
{
    QFETCH(bool, nextIsSummed);
    // Column 0 is now the 30-pixel row-number column, whose footer carries the caption.
    build(5, true);
    GridColumn first = grid->Column(0);
    first.FooterType = TFooterValueType::StaticText;
    first.FooterText = QStringLiteral("合计:");
    grid->SetColumn(0, first);
    grid->resize(420, 200);
    grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
    QHeaderView* h = grid->horizontalHeader();
    // Moves Qty to visual position 1, right beside the row-number column, so its sum fills the
    // neighbouring footer cell. Otherwise the neighbour is Code, whose footer is empty.
    if (nextIsSummed)
        h->moveSection(h->visualIndex(grid->ColumnByField(QStringLiteral("Qty"))), 1);
    GridFooter* f = grid->Footer();
    QFont font;
    // TextRect gives the rectangle the caption is drawn into and fills font with the font used for
    // it.
    const QRect r = f->TextRect(0, &font);
    QVERIFY(QFontMetrics(font).horizontalAdvance(QStringLiteral("合计:")) <= r.width());
    // The caption starts 3 pixels inside its cell in both cases.
    QCOMPARE(r.left(), f->CellRect(0).left() + 3);
    if (nextIsSummed) {
        QVERIFY(r.right() < f->CellRect(0).right()); // the sum beside it keeps its cell
    } else {
        // With an empty neighbour the caption runs past its cell's right edge at the footer's own
        // pixel size rather than shrinking.
        QVERIFY(r.right() > f->CellRect(0).right());
        QCOMPARE(QFontInfo(font).pixelSize(), QFontInfo(f->font()).pixelSize());
    }
    // When VELMORA_SHOTS names a folder, a grab of the grid is saved there for inspection.
    if (!qEnvironmentVariableIsEmpty("VELMORA_SHOTS"))
        grid->grab().save(qEnvironmentVariable("VELMORA_SHOTS") +
                          QStringLiteral("/footer-%1.png").arg(nextIsSummed));
}

void TestGridWidget::lastRowStaysReachableAboveFooter()
{
    // 200 rows in a 220-pixel-high grid force vertical scrolling.
    build(200);
    grid->resize(400, 220);
    grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
    grid->scrollToBottom();
    // Row 199 is the last record. After scrolling to the bottom it must lie fully inside the
    // viewport, not under the footer.
    const QRect last = grid->visualRect(grid->model()->index(199, 0));
    QVERIFY(last.isValid());
    QVERIFY(last.bottom() <= grid->viewport()->height());
    QVERIFY(grid->Footer()->geometry().top() >= grid->viewport()->geometry().bottom());
}

namespace {
// Counts the layout passes of the grid.
class CountingGrid : public DbGrid
{
public:
    int passes = 0;

protected:
    // Counts each layout pass and then runs DbGrid's own.
    void updateGeometries() override
    {
        ++passes;
        DbGrid::updateGeometries();
    }
};
} // namespace

void TestGridWidget::geometrySettlesInOnePass_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("footer");
    QTest::newRow("a few rows, footer") << 6 << true;
    QTest::newRow("a few rows, no footer") << 6 << false;
    QTest::newRow("many rows, footer") << 40 << true;
}

// Around the sizes where one scroll bar decides the other (the rows just fit
// without the horizontal bar, the columns just fit without the vertical
// one), the grid settles: after the resize no further layout pass comes, and
// each bar shows exactly when its content does not fit.
void TestGridWidget::geometrySettlesInOnePass()
{
    QFETCH(int, rows);
    QFETCH(bool, footer);
    build(rows);
    // A separate CountingGrid gets build's columns. The original grid is destroyed so only this
    // one is shown, and owner deletes it when the test returns, before cleanup drops ds.
    auto* g = new CountingGrid;
    std::unique_ptr<DbGrid> owner(g);
    g->SetDataSet(ds.get());
    for (int c = 0; c < grid->ColumnCount(); ++c)
        g->AddColumn(grid->Column(c));
    // Turns the footer on or off for this grid alone; the copied columns still carry their footer
    // types.
    g->SetSumListActive(footer);
    grid.reset();
    g->resize(300, 200);
    g->show();
    QVERIFY(QTest::qWaitForWindowExposed(g));
    // Frame width on both sides of the widget.
    const int frame = g->frameWidth() * 2;
    const int contentW = g->horizontalHeader()->length();
    const int contentH = g->verticalHeader()->length();
    const int headH = g->horizontalHeader()->height();
    const int fh = footer ? g->Footer()->height() : 0;
    // One scroll bar thickness, taken from the vertical bar's size hint, is used for both bars.
    const int bar = g->verticalScrollBar()->sizeHint().width();
    auto settle = [] {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::processEvents();
    };
    // The height at which the rows just fit without bars: content height (capped at 260, for the
    // 40-row case) plus header, footer and frame.
    const int h0 = std::min(contentH, 260) + headH + fh + frame;
    // Widths sweep in 3-pixel steps from 6 below the just-fitting width to 6 past it plus a bar.
    // Heights sweep in 2-pixel steps from 24 below h0 to a bar plus 6 above. This crosses every
    // point where one bar's appearance decides the other.
    for (int w = contentW + frame - 6; w <= contentW + frame + bar + 6; w += 3) {
        for (int h = h0 - 24; h <= h0 + bar + 6; h += 2) {
            g->resize(w, h);
            // Four rounds of event processing let queued layout finish. The pass count is then
            // zeroed and events processed again, so any pass counted afterwards means the layout
            // never settles.
            settle();
            g->passes = 0;
            settle();
            QVERIFY2(g->passes == 0,
                     qPrintable(QStringLiteral("%1x%2 keeps laying out").arg(w).arg(h)));
            const QRect vp = g->viewport()->geometry();
            QCOMPARE(g->verticalScrollBar()->isVisible(), contentH > vp.height());
            // The horizontal bar is read from space: if viewport bottom plus footer height stays
            // above the contents bottom, the bar occupies the rest.
            const bool hbarShown = vp.bottom() + fh < g->contentsRect().bottom();
            QCOMPARE(hbarShown, contentW > vp.width());
        }
    }
}

void TestGridWidget::titleClicksCycleSort_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("afterFirst"); // codes of the first two rows
    QTest::addColumn<QStringList>("afterSecond");
    // Qty: the first click sorts descending (C0005, C0004), the second ascending (C0001, C0002).
    QTest::newRow("number") << 2 << QStringList{"C0005", "C0004"} << QStringList{"C0001", "C0002"};
    // Text by character code: "Pear3" sorts before the lower-case names.
    QTest::newRow("text") << 1 << QStringList{"C0005", "C0004"} << QStringList{"C0003", "C0001"};
}

void TestGridWidget::titleClicksCycleSort()
{
    QFETCH(int, column);
    QFETCH(QStringList, afterFirst);
    QFETCH(QStringList, afterSecond);
    build(5);
    grid->SetTitleSort(true);
    grid->resize(500, 200);
    grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
    QHeaderView* h = grid->horizontalHeader();
    // Clicks the middle of a column's title section, as a user would.
    auto click = [&](int col) {
        const QPoint p(h->sectionViewportPosition(col) + h->sectionSize(col) / 2, h->height() / 2);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, p);
    };
    // Reads the data set, not the view, so the checks prove the records themselves were reordered.
    auto firstTwo = [&] {
        return QStringList{ds->Value(0, QStringLiteral("Code")).toString(),
                           ds->Value(1, QStringLiteral("Code")).toString()};
    };
    click(column);
    QCOMPARE(firstTwo(), afterFirst);
    // SortMarker is 1 after the first click (descending), 2 after the second (ascending) and 0
    // after the third (no sort, empty Sort()).
    QCOMPARE(grid->SortMarker(column), 1);
    QVERIFY(h->isSortIndicatorShown());
    QCOMPARE(h->sortIndicatorOrder(), Qt::DescendingOrder);
    click(column);
    QCOMPARE(firstTwo(), afterSecond);
    QCOMPARE(grid->SortMarker(column), 2);
    QCOMPARE(h->sortIndicatorOrder(), Qt::AscendingOrder);
    ds->SetValue(0, QStringLiteral("Code"), QStringLiteral("Z")); // edits stay through the cycle
    click(column);
    QCOMPARE(ds->Sort(), QString());
    QCOMPARE(grid->SortMarker(column), 0);
    QVERIFY(!h->isSortIndicatorShown());
    // The order changes with the third click, so the edited record is counted among all rows
    // rather than looked up at row 0.
    int edited = 0;
    for (int r = 0; r < ds->RecordCount(); ++r)
        edited += ds->Value(r, QStringLiteral("Code")).toString() == QLatin1String("Z");
    QCOMPARE(edited, 1);
    // Another column starts its own cycle and takes the marker.
    click(column);
    // The extra click above starts the first column's cycle again. Clicking Amount then clears
    // that marker and gives Amount marker 1.
    click(3);
    QCOMPARE(grid->SortMarker(column), 0);
    QCOMPARE(grid->SortMarker(3), 1);
    // None of the sorting may show a message or any other prompt.
    QVERIFY(ui->calls.isEmpty());
}

void TestGridWidget::titleSortFailureMessage_data()
{
    QTest::addColumn<bool>("plain");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    // plain false shows the text as an info message; plain true shows it in a message box.
    QTest::newRow("list") << false << "info"
                          << "数据库连接错误！请重新登录！";
    QTest::newRow("picker") << true << "msgbox"
                            << "未连接数据源，程序错误！";
}

void TestGridWidget::titleSortFailureMessage()
{
    QFETCH(bool, plain);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    build(3);
    QWidget form;
    // The grid becomes a child of the form so that EnableTitleSort, given the form, applies to it.
    grid->setParent(&form);
    EnableTitleSort(&form, text, plain);
    // With its data set closed the sort fails: GridTitleSort returns false and the text appears
    // exactly once, in the kind of message plain chose.
    ds->Close();
    QVERIFY(!grid->GridTitleSort(1));
    QCOMPARE(ui->texts(kind), QStringList{text});
    // form is a stack widget that would delete its children, so the grid the unique_ptr still owns
    // is detached first.
    grid->setParent(nullptr);
}

void TestGridWidget::operatorChangesAreSignalledCodeChangesNot()
{
    build(3);
    // Only changes an operator makes through the header should emit these signals.
    QSignalSpy widths(grid.get(), &DbGrid::ColWidthsChanged);
    QSignalSpy moves(grid.get(), &DbGrid::ColumnMoved);
    // Changes made by code, width or visibility, emit no ColWidthsChanged.
    grid->SetColumnWidth(1, 55);
    grid->SetColumnVisible(2, false);
    grid->SetColumnVisible(2, true);
    QCOMPARE(widths.count(), 0);
    // Calling the header directly counts as the operator's drag: one width signal and one move
    // signal.
    grid->horizontalHeader()->resizeSection(1, 70); // as a drag does
    grid->horizontalHeader()->moveSection(0, 2);
    QCOMPARE(widths.count(), 1);
    QCOMPARE(moves.count(), 1);
    QCOMPARE(grid->ColumnWidth(2), 90); // shown again at its width
}

void TestGridWidget::rowNumbersFollowShownOrder()
{
    build(4, true);
    QCOMPARE(grid->Column(0).RowNumber, true);
    // Sorting by Qty descending puts C0004 first, yet the row-number column still counts 1 to 4
    // down the rows as shown.
    ds->SetSort(QStringLiteral("Qty DESC"));
    QCOMPARE(grid->CellText(0, 0), QStringLiteral("1"));
    QCOMPARE(grid->CellText(3, 0), QStringLiteral("4"));
    QCOMPARE(grid->CellText(0, 1), QStringLiteral("C0004"));
    // The row-number column's field role is an empty string, a valid value and not an absent one.
    QCOMPARE(grid->model()->headerData(0, Qt::Horizontal, FieldNameRole).toString(), QString());
    QVERIFY(grid->model()->headerData(0, Qt::Horizontal, FieldNameRole).isValid());
}

void TestGridWidget::editsReachDataSetOnlyInEditableColumns()
{
    build(2);
    // Only Name is made editable; Code keeps the column's default and refuses the edit.
    GridColumn name = grid->Column(1);
    name.ReadOnly = false;
    grid->SetColumn(1, name);
    QAbstractItemModel* m = grid->model();
    QVERIFY(!m->setData(m->index(0, 0), QStringLiteral("x"), Qt::EditRole));
    QVERIFY(m->setData(m->index(0, 1), QStringLiteral("changed"), Qt::EditRole));
    QCOMPARE(ds->Value(0, QStringLiteral("Name")).toString(), QStringLiteral("changed"));
    // The grid-wide read-only switch overrides the column's own setting, in the flags and in
    // setData alike.
    grid->SetGridReadOnly(true);
    QVERIFY(!(m->flags(m->index(0, 1)) & Qt::ItemIsEditable));
    QVERIFY(!m->setData(m->index(1, 1), QStringLiteral("no"), Qt::EditRole));
}

void TestGridWidget::ellipsisButtonClick()
{
    build(3);
    GridColumn c = grid->Column(1);
    c.EditButton = true;
    grid->SetColumn(1, c);
    grid->resize(500, 200);
    grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(grid.get()));
    QSignalSpy clicks(grid.get(), &DbGrid::EditButtonClick);
    const QModelIndex i = grid->model()->index(1, 1);
    // The cell is made current first; the button is clicked at the centre of the rectangle
    // EditButtonRect gives for it.
    grid->setCurrentIndex(i);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->EditButtonRect(i).center());
    QCOMPARE(clicks.count(), 1);
    // The signal's first argument is 1, the cell being at row 1 and column 1.
    QCOMPARE(clicks.at(0).at(0).toInt(), 1);
    // A click elsewhere in the cell is no button click.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(i).topLeft() + QPoint(3, 3));
    QCOMPARE(clicks.count(), 1);
}

void TestGridWidget::findNext_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("match");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<int>("from");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<int>("found");
    // Names: apple1, apple2, Pear3, apple4, apple5, Pear6 ...
    QTest::newRow("any part") << "ear" << -1 << 0 << false << -1 << true << 2;
    QTest::newRow("next after a match") << "ear" << -1 << 0 << false << 2 << true << 5;
    QTest::newRow("case ignored") << "PEAR6" << -1 << 1 << false << -1 << true << 5;
    QTest::newRow("case kept") << "PEAR6" << -1 << 1 << true << -1 << true << -1;
    QTest::newRow("whole field") << "apple1" << 1 << 1 << false << -1 << true << 0;
    QTest::newRow("whole field, not a part") << "apple" << 1 << 1 << false << -1 << true << -1;
    // "C001" starts only C0010, row 9, among the twelve codes.
    QTest::newRow("start of field") << "C001" << -1 << 2 << false << -1 << true << 9;
    QTest::newRow("one column only") << "C0003" << 1 << 0 << false << -1 << true << -1;
    QTest::newRow("backwards") << "Pear" << -1 << 0 << false << 5 << false << 2;
    // Qty 2 is displayed "2.00", and a whole-field search for that text finds row 1, so the search
    // compares displayed text.
    QTest::newRow("formatted number") << "2.00" << 2 << 1 << false << -1 << true << 1;
}

void TestGridWidget::findNext()
{
    QFETCH(QString, text);
    QFETCH(int, column);
    QFETCH(int, match);
    QFETCH(bool, caseSensitive);
    QFETCH(int, from);
    QFETCH(bool, forward);
    QFETCH(int, found);
    build(12);
    // GridFindNext returns the row of the match, or -1 when none is left in the chosen direction.
    QCOMPARE(GridFindNext(grid.get(), text, column, match, caseSensitive, from, forward), found);
}

void TestGridWidget::findDialogMovesToMatch()
{
    build(12);
    // With Name hidden, the column list holds one entry for all columns plus one per visible
    // column.
    grid->SetColumnVisible(1, false);
    GridFindDlg dlg(grid.get());
    QCOMPARE(dlg.FindColumn->count(), 4); // all columns and the three visible ones
    dlg.FindText->setText(QStringLiteral("C0007"));
    // C0007 is record 6. A second search finds nothing after it and leaves the current record
    // where it was.
    QVERIFY(dlg.FindNext());
    QCOMPARE(grid->CurrentRecord(), 6);
    QVERIFY(!dlg.FindNext());
    QCOMPARE(grid->CurrentRecord(), 6);
}

void TestGridWidget::printPagesAndFooters_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("sums");
    // Even an empty list prints one page.
    QTest::newRow("empty") << 0 << false;
    QTest::newRow("one page") << 5 << true;
    QTest::newRow("several pages") << 400 << true;
}

void TestGridWidget::printPagesAndFooters()
{
    QFETCH(int, rows);
    QFETCH(bool, sums);
    // Built with totals on; SetSumListActive then switches them off for the empty case.
    build(rows, true);
    grid->SetSumListActive(sums);
    GridPdf pdf(grid.get(), QStringLiteral("商品资料"), QDate(2013, 9, 1));
    GridPrinter& p = pdf.p;
    QPrinter& printer = pdf.printer;
    // PageCount must agree with the pages Print actually produces.
    const int pages = p.PageCount(&printer);
    QVERIFY(pages >= 1);
    if (rows <= 5)
        QCOMPARE(pages, 1);
    else
        QVERIFY(pages > 1);
    QCOMPARE(p.Print(&printer), pages);
    QVERIFY(QFileInfo(printer.outputFileName()).size() > 0);
    // Expand fills the page-footer templates: the left one with the print date, the right one with
    // the page number and page total given (2 and 7 here, not the real count).
    QCOMPARE(p.Expand(p.PageFooterLeft, 1, pages), QStringLiteral("打印日期：2013-09-01"));
    QCOMPARE(p.Expand(p.PageFooterRight, 2, 7), QStringLiteral("第 2页/共7页"));
    // GridPdf sets no margins, so the 1 mm left margin comes from the GridPrinter's own calls.
    QCOMPARE(printer.pageLayout().margins(QPageLayout::Millimeter).left(), 1.0);
}

void TestGridWidget::buildList(const PrintCols& columns, const QList<QVariantList>& lines,
                               int count)
{
    // The data set's fields are the columns' fields in column order, so each line's values must
    // follow that order.
    QStringList fields;
    for (const PrintCol& c : columns)
        if (!c.field.isEmpty())
            fields << c.field;
    ds = std::make_unique<DataSet>();
    ds->OpenMemory(fields);
    // Lines repeat cyclically through i % lines.size(): one line and a count of 10000 give 10000
    // identical rows.
    for (int i = 0; i < count; ++i)
        ds->AppendRow(lines.at(i % lines.size()));
    grid = std::make_unique<DbGrid>();
    grid->SetDataSet(ds.get());
    bool sums = false;
    for (const PrintCol& pc : columns) {
        GridColumn c;
        c.FieldName = pc.field;
        c.Title = pc.title;
        c.Width = pc.width;
        c.RowNumber = pc.field.isEmpty();
        c.DisplayFormat = pc.format;
        // Totals use the column's display format, so a sum prints like the figures above it.
        c.FooterFormat = pc.format;
        if (!pc.format.isEmpty())
            c.Alignment = Qt::AlignRight | Qt::AlignVCenter;
        if (pc.sum)
            c.FooterType = TFooterValueType::Sum;
        sums = sums || pc.sum;
        grid->AddColumn(c);
    }
    // The caption goes into column 0 only when some column sums; otherwise no totals row is drawn.
    if (sums) {
        GridColumn first = grid->Column(0);
        first.FooterType = TFooterValueType::StaticText;
        first.FooterText = QStringLiteral("合计:");
        grid->SetColumn(0, first);
        grid->SetSumListActive(true);
    }
    // Brings the totals up to date once rows and columns are all set, before anything is printed
    // or shown.
    grid->RecalcFooter();
}

void TestGridWidget::printedCellsHoldTheirWholeText_data()
{
    QTest::addColumn<PrintCols>("columns");
    QTest::addColumn<QList<QVariantList>>("lines");
    QTest::addColumn<int>("count"); // the lines repeated to this many rows
    QTest::addColumn<PrintedCells>("printed");

    const PrintCol name{QStringLiteral("Goodsname"), QStringLiteral("商品名称"), 120};
    const PrintCol quantity{QStringLiteral("Quantity"), QStringLiteral("数量"), 60,
                            QStringLiteral("#0"), true};
    const PrintCol price{QStringLiteral("Price"), QStringLiteral("单价"), 60,
                         QStringLiteral("#0.00")};
    const PrintCol amount{QStringLiteral("Unitsum"), QStringLiteral("金额"), 80,
                          QStringLiteral("#0.00"), true};
    const PrintCol rowNumber{QString(), QStringLiteral("序号"), 30};
    // Each line's amount is quantity times price, for example 1 * 1234567.5.
    auto line = [](const QString& goods, int quantity, double price) {
        return QVariantList{goods, quantity, price, quantity * price};
    };

    QTest::newRow("price of seven and more digits")
        << PrintCols{name, quantity, price, amount}
        << QList<QVariantList>{line(QStringLiteral("可乐"), 1, 1234567.5),
                               line(QStringLiteral("复印纸"), 1, 98765432.1)}
        << 2
        << PrintedCells{{1, 2, QStringLiteral("1234567.50")},
                        {2, 2, QStringLiteral("98765432.10")}};
    // Quantity -1 at 1234567.89 gives an amount of -1234567.89, whose minus sign must also fit its
    // cell.
    QTest::newRow("negative amount")
        << PrintCols{name, quantity, price, amount}
        << QList<QVariantList>{line(QStringLiteral("可乐"), -1, 1234567.89)} << 1
        << PrintedCells{{1, 1, QStringLiteral("-1")}, {1, 3, QStringLiteral("-1234567.89")}};
    // 金额 is the widest number column of the list: every line fits it,
    // their total is longer.
    QTest::newRow("totals row of a wide column")
        << PrintCols{name, quantity, amount}
        << QList<QVariantList>{{QStringLiteral("可乐"), 1, 9876543.21}} << 120
        << PrintedCells{{1, 2, QStringLiteral("9876543.21")},
                        {-1, 1, QStringLiteral("120")},
                        {-1, 2, QStringLiteral("1185185185.20")}};
    // 10000 rows: on the last page, row -3 holds number 9999, row -2 holds 10000, and row -1 is
    // the totals row with its caption and the quantity total 10000.
    QTest::newRow("four- and five-digit row numbers")
        << PrintCols{rowNumber, name, quantity} << QList<QVariantList>{{QStringLiteral("可乐"), 1}}
        << 10000
        << PrintedCells{{0, 0, QStringLiteral("序号")},
                        {-3, 0, QStringLiteral("9999")},
                        {-2, 0, QStringLiteral("10000")},
                        {-1, 0, QStringLiteral("合计:")},
                        {-1, 2, QStringLiteral("10000")}};
    // The name exceeds the 120-pixel column and is elided; the short spec prints whole beside it.
    QTest::newRow("long name")
        << PrintCols{name, {QStringLiteral("Spec"), QStringLiteral("规格型号"), 70}}
        << QList<QVariantList>{{QStringLiteral("特级高山乌龙茶叶礼盒装（半斤装）两罐配手提袋"),
                                QStringLiteral("250g×2")}}
        << 1
        << PrintedCells{
               {1, 0, QStringLiteral("特级高山乌龙茶叶礼盒装（半斤装）两罐配手提袋"), true},
               {1, 1, QStringLiteral("250g×2")}};
    // A name with a line break in it (a workbook cell imported whole) stays
    // on its row, cut at the break as the screen shows it.
    QTest::newRow("line break in a name")
        << PrintCols{name, quantity}
        << QList<QVariantList>{{QStringLiteral("三号货\n换行后的名称"), 1},
                               {QStringLiteral("可乐"), 2}}
        << 2
        << PrintedCells{{1, 0, QStringLiteral("三号货…")},
                        {1, 1, QStringLiteral("1")},
                        {2, 0, QStringLiteral("可乐")},
                        {2, 1, QStringLiteral("2")}};
    // Every kind of line break alike, as the screen shows it
    // (cellsShowTheirFirstLineAsPrinted).
    {
        // Row numbers on paper start at 1 under the titles, so each cell's row is the line count
        // just after its line is added, and the quantity column numbers the lines the same way.
        QList<QVariantList> lines;
        PrintedCells cells;
        for (const LineBreak& b : kLineBreaks) {
            lines << QVariantList{b.name(), int(lines.size() + 1)};
            cells << PrintedCell{int(lines.size()), 0, b.shown()};
        }
        QTest::newRow("every line break in a name")
            << PrintCols{name, quantity} << lines << int(lines.size()) << cells;
    }
    // 基本数量 of the sales line list, and a quantity in its units' ladder.
    QTest::newRow("figures with their units")
        << PrintCols{name,
                     {QStringLiteral("basUnitquan"), QStringLiteral("基本数量"), 70},
                     {QStringLiteral("fzQuan"), QStringLiteral("辅助数量"), 70}}
        << QList<QVariantList>{{QStringLiteral("可乐"), QStringLiteral("100000000个"),
                                QStringLiteral("-1234567箱11个")}}
        << 1
        << PrintedCells{{1, 1, QStringLiteral("100000000个")},
                        {1, 2, QStringLiteral("-1234567箱11个")}};
    // 基本数量 and 辅助数量 of the sales and order line lists: a unit is the
    // goods' own word, longer, with figures or brackets in it, a blank typed
    // after it (half- or full-width).
    QTest::newRow("figures with any unit")
        << PrintCols{name,
                     {QStringLiteral("basUnitquan"), QStringLiteral("基本数量"), 70},
                     {QStringLiteral("Fzquan"), QStringLiteral("辅助数量"), 70}}
        << QList<QVariantList>{{QStringLiteral("可乐"), QStringLiteral("100000000个 "),
                                QStringLiteral("3箱(24瓶)8瓶")},
                               {QStringLiteral("面粉"), QStringLiteral("100000000个\u3000"),
                                QStringLiteral("12袋")},
                               {QStringLiteral("鸡蛋"), QStringLiteral("100000000dozen"),
                                QString()},
                               {QStringLiteral("大米"), QStringLiteral("99999999.99kg/袋"),
                                QString()},
                               {QStringLiteral("啤酒"), QStringLiteral("100000000箱(24瓶)"),
                                QString()},
                               {QStringLiteral("矿泉水"), QStringLiteral("100000000瓶(500ml)"),
                                QStringLiteral("99999999.99瓶(500ml)")}}
        << 6 << PrintedCells{{1, 1, QStringLiteral("100000000个")},
                             {1, 2, QStringLiteral("3箱(24瓶)8瓶")},
                             {2, 1, QStringLiteral("100000000个")},
                             {3, 1, QStringLiteral("100000000dozen")},
                             {4, 1, QStringLiteral("99999999.99kg/袋")},
                             {5, 1, QStringLiteral("100000000箱(24瓶)")},
                             {6, 1, QStringLiteral("100000000瓶(500ml)")},
                             {6, 2, QStringLiteral("99999999.99瓶(500ml)")}};
    // A name or a 规格型号 may start with a figure (a year, a size): it is
    // still shortened with "…" in its column, however short the word after
    // the figure.
    QTest::newRow("name that starts with a figure")
        << PrintCols{name, {QStringLiteral("Spec"), QStringLiteral("规格型号"), 70}}
        << QList<QVariantList>{{QStringLiteral("2024年新款礼盒装特级高山乌龙茶叶两罐配手提袋"),
                                QStringLiteral("2024款升级加厚版")},
                               {QStringLiteral("500ml矿泉水整箱二十四瓶装塑封加手提把"),
                                QStringLiteral("330ml")}}
        << 2
        << PrintedCells{
               {1, 0, QStringLiteral("2024年新款礼盒装特级高山乌龙茶叶两罐配手提袋"), true},
               {1, 1, QStringLiteral("2024款升级加厚版"), true},
               {2, 0, QStringLiteral("500ml矿泉水整箱二十四瓶装塑封加手提把"), true},
               {2, 1, QStringLiteral("330ml")}};
    // Two titles share the part before "|" over columns 40 and 50 pixels wide; only the figures
    // and the Unitsum total are checked.
    QTest::newRow("two-level heading wider than its columns")
        << PrintCols{name,
                     {QStringLiteral("Quantity"), QStringLiteral("本期已退货商品合计|数量"), 40,
                      QStringLiteral("#0"), true},
                     {QStringLiteral("Unitsum"), QStringLiteral("本期已退货商品合计|金额"), 50,
                      QStringLiteral("#0.00"), true},
                     {QStringLiteral("Spec"), QStringLiteral("规格型号"), 70}}
        << QList<QVariantList>{{QStringLiteral("可乐"), 3, 7.5, QStringLiteral("330ml")}} << 1
        << PrintedCells{{1, 1, QStringLiteral("3")},
                        {1, 2, QStringLiteral("7.50")},
                        {-1, 2, QStringLiteral("7.50")}};
    // A title wider than its 40-pixel column must still print whole on row 0.
    QTest::newRow("title wider than its column")
        << PrintCols{name,
                     {QStringLiteral("Quantity"), QStringLiteral("本月累计销售数量"), 40,
                      QStringLiteral("#0")}}
        << QList<QVariantList>{{QStringLiteral("可乐"), 3}} << 1
        << PrintedCells{{0, 1, QStringLiteral("本月累计销售数量")}, {1, 1, QStringLiteral("3")}};
    // -98765432.1 in a 60-pixel price column prints whole as "-98765432.10".
    QTest::newRow("negative number wider than its column")
        << PrintCols{name, quantity, price}
        << QList<QVariantList>{{QStringLiteral("复印纸"), 1, -98765432.1}} << 1
        << PrintedCells{{1, 2, QStringLiteral("-98765432.10")}};
    // The columns of the sales line list: far wider than a page.
    QTest::newRow("grid narrowed to fit the page")
        << PrintCols{{QStringLiteral("Billdate"), QStringLiteral("单据日期"), 80},
                     {QStringLiteral("Billnum"), QStringLiteral("单据编号"), 130},
                     {QStringLiteral("OutBilltype"), QStringLiteral("单据类型"), 70},
                     {QStringLiteral("Khname"), QStringLiteral("客户"), 110},
                     {QStringLiteral("Goodsnum"), QStringLiteral("商品编码"), 80},
                     name,
                     {QStringLiteral("Spec"), QStringLiteral("规格型号"), 70},
                     {QStringLiteral("Ckname"), QStringLiteral("仓库"), 70},
                     {QStringLiteral("Units"), QStringLiteral("单位"), 40},
                     quantity,
                     price,
                     amount,
                     {QStringLiteral("Rebatesum"), QStringLiteral("折扣金额"), 70,
                      QStringLiteral("#0.00"), true},
                     {QStringLiteral("Taxsum"), QStringLiteral("税额"), 70, QStringLiteral("#0.00"),
                      true}}
        << QList<QVariantList>{{QStringLiteral("2024-01-31"), QStringLiteral("XSCK202401310001"),
                                QStringLiteral("销售出库"), QStringLiteral("华联超市"),
                                QStringLiteral("GS00002"), QStringLiteral("可乐"),
                                QStringLiteral("330ml"), QStringLiteral("总仓"),
                                QStringLiteral("箱"), 1200, 82304.53, 98765436.0, 4938271.8,
                                12839506.68}}
        << 1
        << PrintedCells{
               {0, 0, QStringLiteral("单据日期")},     {0, 12, QStringLiteral("折扣金额")},
               {1, 0, QStringLiteral("2024-01-31")},   {1, 9, QStringLiteral("1200")},
               {1, 10, QStringLiteral("82304.53")},    {1, 11, QStringLiteral("98765436.00")},
               {1, 12, QStringLiteral("4938271.80")},  {1, 13, QStringLiteral("12839506.68")},
               {-1, 0, QStringLiteral("合计:")},       {-1, 11, QStringLiteral("98765436.00")},
               {-1, 13, QStringLiteral("12839506.68")}};
}

// What the paper shows, read back from the PDF: every number, date, total
// and row number whole inside its own cell, and a text too long for its
// column shortened with "…" rather than cut.
void TestGridWidget::printedCellsHoldTheirWholeText()
{
    QFETCH(PrintCols, columns);
    QFETCH(QList<QVariantList>, lines);
    QFETCH(int, count);
    QFETCH(PrintedCells, printed);
    // The test is skipped unless both command-line tools are on the search path.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        QSKIP("pdftotext and pdftoppm (poppler-utils) are not installed");
    // Ten thousand rows printed and a page read back: no window's work, the
    // watchdog waits.
    Watchdog::Pause longWork;
    buildList(columns, lines, count);

    GridPdf pdf(grid.get(), QStringLiteral("销售单明细表"), QDate(2024, 2, 1));
    // The page count from Print tells ReadPdfCells how many pages the file holds.
    const int pages = pdf.p.Print(&pdf.printer);
    QVERIFY(pages >= 1);

    if (!qEnvironmentVariableIsEmpty("VELMORA_SHOTS"))
        QFile::copy(pdf.file, qEnvironmentVariable("VELMORA_SHOTS") +
                                  QStringLiteral("/print-%1.pdf").arg(QTest::currentDataTag()));
    // Rows of cells in column order, row 0 the titles, as used below.
    const QList<QList<PdfCell>> cells = ReadPdfCells(pdf.file, pages);
    QVERIFY2(!cells.isEmpty(), "no ruled cells found on the page");
    QStringList wrong;
    for (const PrintedCell& want : printed) {
        // A negative row counts from the end of what was read, so -1 is the last row there.
        const int row = want.row < 0 ? int(cells.size()) + want.row : want.row;
        QVERIFY2(row >= 0 && row < cells.size(),
                 qPrintable(QStringLiteral("row %1 of %2").arg(want.row).arg(cells.size())));
        // Every row read back must have one cell per column, so no text spilled across a ruling or
        // merged two cells.
        QCOMPARE(cells[row].size(), columns.size());
        const PdfCell& cell = cells[row][want.col];
        // The text without its last character (nothing is removed from an empty text), that is the
        // part before the "…".
        const QString begin = cell.text.chopped(std::min<qsizetype>(1, cell.text.size()));
        const bool right = want.elided
                               ? cell.faults.isEmpty() && cell.text.endsWith(QChar(0x2026)) &&
                                     !begin.isEmpty() && want.text.startsWith(begin)
                               : cell.seen() == want.text;
        // Mismatches are collected so that one failure reports every wrong cell at once.
        if (!right)
            wrong << QStringLiteral("row %1 %2 reads \"%3\" for \"%4\"")
                         .arg(want.row)
                         .arg(columns.at(want.col).title, cell.seen(),
                              want.elided ? QStringLiteral("a beginning of %1 and …").arg(want.text)
                                          : want.text);
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));

    // One type size on the page: a text that is made to fit its cell by a
    // smaller type is whole but still wrong. The titles are of one height,
    // and the words of the lines and the totals of another, per script (a
    // fallback font for Latin letters may stand higher or lower).
    auto oneType = [&](int from, int to, const char* what) {
        std::vector<std::pair<int, PdfWord>> words; // with their rows
        std::array<double, 2> tallest{};            // other scripts, Latin
        for (int r = from; r < to; ++r)
            for (const PdfCell& cell : cells[r])
                for (const PdfWord& w : cell.words) {
                    words.emplace_back(r, w);
                    // isLatin picks slot 1 for Latin words and slot 0 for the rest.
                    double& t = tallest[pdfcells::isLatin(w.text)];
                    t = std::max(t, w.box.height());
                }
        for (const auto& [r, w] : words) {
            const double share = w.box.height() / tallest[pdfcells::isLatin(w.text)];
            if (share < 0.97)
                wrong << QStringLiteral("%1 \"%2\" (row %3) printed at %4% of the type")
                             .arg(QLatin1String(what), w.text)
                             .arg(r)
                             .arg(std::lround(share * 100));
        }
    };
    // The titles are measured alone; the lines and the totals row are measured together.
    oneType(0, 1, "title");
    oneType(1, int(cells.size()), "line");
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
}

void TestGridWidget::cellsShowTheirFirstLineAsPrinted_data()
{
    // One data row per kind of break, named by its tag.
    QTest::addColumn<LineBreak>("lineBreak");
    for (const LineBreak& b : kLineBreaks)
        QTest::newRow(b.tag) << b;
}

// What the grid draws in a cell whose name holds a line break: its first
// line and "…", as the print shows it (printedCellsHoldTheirWholeText
// prints the same names).
void TestGridWidget::cellsShowTheirFirstLineAsPrinted()
{
    QFETCH(LineBreak, lineBreak);
    // Two columns and two rows: the broken name with quantity 1, then a plain name with quantity
    // 2.
    buildList({{QStringLiteral("Goodsname"), QStringLiteral("商品名称"), 120},
               {QStringLiteral("Quantity"), QStringLiteral("数量"), 60, QStringLiteral("#0")}},
              {{lineBreak.name(), 1}, {QStringLiteral("可乐"), 2}}, 2);
    grid->resize(300, 150);
    grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(grid.get()));

    // DrawnPieces collects the text pieces drawn on the viewport; cell reads those falling inside
    // a cell's visual rectangle.
    const QList<DrawnPiece> drawn = DrawnPieces(grid->viewport());
    auto cell = [&](int row, int col) {
        return DrawnTextIn(drawn, grid->visualRect(grid->model()->index(row, col)));
    };
    // The drawn text must equal the first line plus "…", the same string the print test expects.
    QCOMPARE(cell(0, 0), lineBreak.shown());
    QCOMPARE(cell(0, 1), QStringLiteral("1"));
    QCOMPARE(cell(1, 0), QStringLiteral("可乐"));
}

void TestGridWidget::previewGoesThroughDialogRunner()
{
    build(3);
    int ran = 0;
    // The runner stands in for running dialogs: it counts preview dialogs and returns 0 at once
    // instead of waiting for a user.
    SetDialogRunner([&](QDialog& d) {
        if (qobject_cast<QPrintPreviewDialog*>(&d))
            ++ran;
        return 0;
    });
    // Printdbgrid returns a reference to a GridPrinter that lives beyond this test.
    GridPrinter& p = Printdbgrid();
    p.Grid = grid.get();
    p.Preview();
    QCOMPARE(ran, 1);
    // Cleared so the shared printer does not point at the grid that cleanup destroys.
    p.Grid = nullptr;
}

void TestGridWidget::excelExportOfGrid()
{
    // With a row number, index 2 is Name, so the export runs with that column hidden.
    build(3, true);
    grid->SetColumnVisible(2, false);
    QTemporaryDir dir;
    // ScriptedUi answers the save-file prompt with this path, which GridToExcel returns once
    // written.
    ui->saveFileAnswer = dir.filePath(QStringLiteral("out.xlsx"));
    const QString file =
        GridToExcel(grid.get(), QStringLiteral("商品资料"), QStringLiteral("日期:2013-09-01"));
    QCOMPARE(file, ui->saveFileAnswer);
    QVERIFY(QFileInfo(file).size() > 0);
    QCOMPARE(ui->lastInfo(), QStringLiteral("导出完成！"));
    // With the data set closed, the export returns an empty path. ui->clear() first, so lastInfo
    // is the new message only.
    ds->Close();
    ui->clear();
    QVERIFY(GridToExcel(grid.get(), QStringLiteral("x"), QString()).isEmpty());
    QCOMPARE(ui->lastInfo(), QStringLiteral("无数据或数据没有激活！"));
}

void TestGridWidget::excelExportWritesFieldValues_data()
{
    // Values typed as each back end's driver gives them: the server's as
    // numbers, dates, date-times and booleans, the embedded one's dates as
    // their stored text.
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("format");
    QTest::addColumn<bool>("ticks");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("written");
    // A null value of type double: a number field with no value, distinct from the untyped null of
    // "null text".
    const QVariant noNumber(QMetaType(QMetaType::Double));
    // 800 / 13 = 61.538461538…: shown rounded to two places, written with fifteen significant
    // digits.
    QTest::newRow("rounded display") << QVariant(800.0 / 13) << "#0.00" << false << "61.54"
                                     << "61.5384615384615";
    QTest::newRow("thousands-separated amount")
        << QVariant(1234567.5) << "#,##0.00" << false << "1234567.50"
        << "1234567.5";
    // 0.1 + 0.2 is slightly above 0.3 as a double, yet it is shown as "0.30" and written as "0.3".
    QTest::newRow("sum with binary noise") << QVariant(0.1 + 0.2) << "#0.00" << false << "0.30"
                                           << "0.3";
    QTest::newRow("whole amount") << QVariant(392.0) << "#0.00" << false << "392.00"
                                  << "392";
    QTest::newRow("null amount") << noNumber << "#0.00" << false << ""
                                 << "";
    QTest::newRow("null text") << QVariant() << "" << false << ""
                               << "";
    // Booleans are shown as "true" and "false" on the screen but written as 是 and 否.
    QTest::newRow("boolean true") << QVariant(true) << "" << false << "true"
                                  << "是";
    QTest::newRow("boolean false") << QVariant(false) << "" << false << "false"
                                   << "否";
    // A checkbox column shows no text in the cell, and the export writes the raw 1.
    QTest::newRow("flag shown as a tick") << QVariant(1) << "" << true << ""
                                          << "1";
    QTest::newRow("date, server") << QVariant(QDate(2024, 3, 4)) << "" << false << "2024-03-04"
                                  << "2024-03-04";
    QTest::newRow("date, embedded")
        << QVariant(QStringLiteral("2024-03-04")) << "" << false << "2024-03-04"
        << "2024-03-04";
    QTest::newRow("date-time, server") << QVariant(QDateTime(QDate(2024, 3, 4), QTime(9, 5, 7)))
                                       << "" << false << "2024-03-04 09:05:07"
                                       << "2024-03-04 09:05:07";
    QTest::newRow("date-time, embedded")
        << QVariant(QStringLiteral("2024-03-04 09:05:07")) << "" << false << "2024-03-04 09:05:07"
        << "2024-03-04 09:05:07";
    QTest::newRow("code with leading zeros")
        << QVariant(QStringLiteral("0012")) << "" << false << "0012"
        << "0012";
}

// Each cell holds its field's value as text, whatever the column shows;
// the row-number column counts the rows.
void TestGridWidget::excelExportWritesFieldValues()
{
    QFETCH(QVariant, value);
    QFETCH(QString, format);
    QFETCH(bool, ticks);
    QFETCH(QString, shown);
    QFETCH(QString, written);
    ds = std::make_unique<DataSet>();
    ds->OpenMemory({QStringLiteral("V")});
    // Two identical rows, so the row-number column must write 1 and 2.
    ds->AppendRow({value});
    ds->AppendRow({value});
    grid = std::make_unique<DbGrid>();
    grid->SetDataSet(ds.get());
    GridColumn n;
    n.Title = QStringLiteral("序号");
    grid->AddColumn(n);
    DrawGridRowNumber(grid.get());
    GridColumn c;
    c.FieldName = QStringLiteral("V");
    c.Title = QStringLiteral("值");
    c.DisplayFormat = format;
    c.Checkboxes = ticks;
    grid->AddColumn(c);
    // CellText is the screen's text, checked before export to contrast it with what is written.
    QCOMPARE(grid->CellText(0, 1), shown);

    QTemporaryDir dir;
    ui->saveFileAnswer = dir.filePath(QStringLiteral("values.xlsx"));
    QCOMPARE(GridToExcel(grid.get(), QStringLiteral("值"), QStringLiteral("日期:2024-03-04")),
             ui->saveFileAnswer);
    SheetCells sheet;
    QString error;
    QVERIFY2(ReadSheet(ui->saveFileAnswer, 0, &sheet, &error), qPrintable(error));
    // As read here, the column titles sit on sheet row 3 and the data start on row 4, with column
    // 1 the row number and column 2 the value.
    QCOMPARE(sheet.cell(3, 2), QStringLiteral("值"));
    for (int r = 0; r < 2; ++r) {
        QCOMPARE(sheet.cell(4 + r, 1), QString::number(r + 1));
        QCOMPARE(sheet.cell(4 + r, 2), written);
    }
}

// QTEST_MAIN creates the application the widgets need, and the moc include builds the Q_OBJECT
// class declared in this file.
QTEST_MAIN(TestGridWidget)
#include "tst_gridwidget.moc"
