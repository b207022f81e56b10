#include "GridPrint.h"

#include "DataSet.h"
#include "DbGrid.h"
#include "DialogExec.h"
#include "PdfTextMap.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <algorithm>
#include <cmath>
#include <functional>

namespace {
QFont printFont(int pixelSize, bool bold = false)
{
    QFont f;
    f.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"),
                   QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
    f.setPixelSize(std::max(1, pixelSize));
    f.setBold(bold);
    return PrintFont(f);
}

struct PrintColumn
{
    int col;
    double width;    // device pixels
    bool quantities; // its texts are quantities with their units
};

// A column of quantities written with their goods' units
// ("100000000瓶(500ml)", "-3箱2个"): the system names its field
// "basUnitquan" (a basic quantity and its unit) or "…Fzquan" (a quantity in
// the goods' unit ladder: Fzquan, FirFzquan, backFzquan…), case ignored.
// Every text of it is a number with its unit, whatever the unit: the goods'
// own word, so no rule on the text alone can tell it from a name that
// starts with a figure.
bool holdsQuantities(const GridColumn& column)
{
    return column.FieldName.compare(QLatin1String("basUnitquan"), Qt::CaseInsensitive) == 0 ||
           column.FieldName.endsWith(QLatin1String("fzquan"), Qt::CaseInsensitive);
}

bool inFigure(QChar c)
{
    return c.isDigit() || QStringView(u"+-.,:%/() ").contains(c);
}

// A text that is printed whole or not at all, wherever it stands: a number
// (an amount, a quantity, a row number), a date or a time, or a figure with
// a short word of a unit ("100000000个", "-3箱2个", "250g×2"). Cut short,
// it would say another number; a name or a remark cut short is still read,
// with "…". Told by the text alone, a unit is a short word without figures
// or brackets: a name that merely starts with a figure ("2024年新款礼盒装")
// goes on longer; a short one ("3号电池") prints whole, which costs only
// its room. A column of quantities with their units (holdsQuantities)
// prints every text whole, whatever its unit.
bool printsWhole(const QString& text)
{
    constexpr qsizetype kUnitChars = 4;
    qsizetype i = 0;
    while (i < text.size()) {
        bool digit = false;
        for (; i < text.size() && inFigure(text[i]); ++i)
            digit = digit || text[i].isDigit();
        if (!digit)
            return false;
        const qsizetype unit = i;
        while (i < text.size() && !inFigure(text[i]) && !text[i].isSpace())
            ++i;
        if (i - unit > kUnitChars || (i == unit && i < text.size()))
            return false;
    }
    return !text.isEmpty();
}

// Draws a cell's text inside `r` (its padding already taken off), on one
// line as the screen shows it (CellLine). A text that must print whole and
// is still too wide (the font's sizes are whole pixels, the fit to the
// paper is not) is drawn in a type just small enough; any other text too
// wide ends in "…".
void drawCellText(QPainter* p, const QRectF& r, Qt::Alignment al, const QString& cellText,
                  bool whole)
{
    const QString text = CellLine(cellText);
    const QFont font = p->font();
    const QFontMetricsF metrics(font, p->device());
    const double wide = metrics.horizontalAdvance(text);
    const int flags = int(al | Qt::AlignVCenter | Qt::TextDontClip);
    if (wide <= r.width()) {
        p->drawText(r, flags, text);
    } else if (!whole) {
        p->drawText(r, flags, metrics.elidedText(text, Qt::ElideRight, r.width()));
    } else {
        QFont smaller = font;
        int size = font.pixelSize();
        while (size > 1 &&
               QFontMetricsF(smaller, p->device()).horizontalAdvance(text) > r.width()) {
            size = std::max(1, std::min(size - 1, int(size * r.width() / wide)));
            smaller.setPixelSize(size);
        }
        p->setFont(smaller);
        p->drawText(r, flags, text);
        p->setFont(font);
    }
}
} // namespace

GridPrinter::GridPrinter() = default;

GridPrinter& Printdbgrid()
{
    static GridPrinter p;
    return p;
}

QString GridPrinter::Expand(const QString& text, int page, int pages) const
{
    QString s = text;
    const QDate d = PrintDate.isValid() ? PrintDate : QDate::currentDate();
    s.replace(QLatin1String("&[date]"), d.toString(QStringLiteral("yyyy-MM-dd")),
              Qt::CaseInsensitive);
    s.replace(QLatin1String("&[Pages]"), QString::number(pages), Qt::CaseInsensitive);
    s.replace(QLatin1String("&[Page]"), QString::number(page), Qt::CaseInsensitive);
    return s;
}

int GridPrinter::PageCount(QPrinter* printer)
{
    if (printer)
        printer->setPageMargins(QMarginsF(MarginMm, MarginMm, MarginMm, MarginMm),
                                QPageLayout::Millimeter);
    return run(printer, nullptr);
}

int GridPrinter::Print(QPrinter* printer)
{
    if (!printer)
        return 0;
    printer->setPageMargins(QMarginsF(MarginMm, MarginMm, MarginMm, MarginMm),
                            QPageLayout::Millimeter);
    QPainter painter;
    if (!painter.begin(printer))
        return 0;
    const int pages = run(printer, &painter);
    painter.end();
    MapPrintedPdfText(*printer);
    return pages;
}

// Lays the grid out on pages of the printer and, with a painter, paints them.
int GridPrinter::run(QPrinter* printer, QPainter* p)
{
    if (!Grid || !printer)
        return 0;
    DataSet* ds = Grid->dataSet();
    // Every row is printed: read them all at once (page after page, the
    // server would run the query again for every page).
    if (ds)
        ds->FetchAll();
    const int rows = ds ? ds->RecordCount() : 0;
    const double dpi = printer->resolution();
    const double px = dpi / 96.0; // one screen pixel on the printer
    // The painter starts at the printable area inside the page margins.
    const QRectF area(QPointF(0, 0), printer->pageLayout().paintRectPixels(int(dpi)).size());

    const bool footerRow = Grid->SumListActive();
    // Titles "heading|caption" take two rows: the heading once across its
    // columns, the captions under it.
    auto headingOf = [&](int c) {
        const QString t = Grid->Column(c).Title;
        return t.contains(QLatin1Char('|')) ? t.section(QLatin1Char('|'), 0, 0) : QString();
    };
    // A title's own text: all of a one-level title, the caption of one under a heading.
    auto captionOf = [&](int c) { return Grid->Column(c).Title.section(QLatin1Char('|'), -1); };

    // Each column as wide as on the screen, or wider where its title, a
    // number, a quantity with its unit, a date or a total needs it in the
    // print font (wider than the screen's); the grid is then narrowed to the
    // paper as a whole, type and all, so that what fitted still fits.
    const double pad = 3 * px; // between a cell's rule and its text
    const QFontMetricsF bodyMetrics(printFont(int(std::lround(12 * px))), printer);
    const QFontMetricsF titleMetrics(printFont(int(std::lround(12 * px)), true), printer);
    std::vector<PrintColumn> cols;
    for (int pos = 0; pos < Grid->ColumnCount(); ++pos) {
        const int c = Grid->ColumnAtPosition(pos);
        if (c < 0 || !Grid->ColumnVisible(c))
            continue;
        const bool quantities = holdsQuantities(Grid->Column(c));
        double need = titleMetrics.horizontalAdvance(captionOf(c));
        if (footerRow)
            need = std::max(need, bodyMetrics.horizontalAdvance(Grid->FooterValue(c)));
        for (int row = 0; row < rows; ++row) {
            const QString text = CellLine(Grid->CellText(row, c));
            if (quantities || printsWhole(text))
                need = std::max(need, bodyMetrics.horizontalAdvance(text));
        }
        cols.push_back({c, std::max(Grid->ColumnWidth(c) * px, need + 2 * pad), quantities});
    }
    // The runs of neighbouring columns under one heading (a column of a
    // one-level title is a run of its own).
    struct TitleRun
    {
        size_t first, last;
        QString heading; // empty for a one-level title
    };
    std::vector<TitleRun> runs;
    for (size_t i = 0; i < cols.size(); ++i) {
        const QString heading = headingOf(cols[i].col);
        if (!heading.isEmpty() && !runs.empty() && runs.back().heading == heading)
            runs.back().last = i;
        else
            runs.push_back({i, i, heading});
    }
    // A heading wider than its columns widens them alike.
    for (const TitleRun& run : runs) {
        if (run.heading.isEmpty())
            continue;
        double span = 0;
        for (size_t k = run.first; k <= run.last; ++k)
            span += cols[k].width;
        const double missing = titleMetrics.horizontalAdvance(run.heading) + 2 * pad - span;
        for (size_t k = run.first; k <= run.last && missing > 0; ++k)
            cols[k].width += missing / double(run.last - run.first + 1);
    }
    const bool twoLevel = std::any_of(runs.cbegin(), runs.cend(),
                                      [](const TitleRun& r) { return !r.heading.isEmpty(); });
    double total = 0;
    for (const PrintColumn& c : cols)
        total += c.width;
    // Too wide for the paper: the whole grid is narrowed to fit.
    const double fit = total > area.width() && total > 0 ? area.width() / total : 1.0;
    for (PrintColumn& c : cols)
        c.width *= fit;

    // Rounded down to whole pixels: never larger than the narrowing asks.
    const QFont body = printFont(int(12 * px * fit));
    const QFont header = printFont(int(std::lround(HeaderPixelSize * px)), true);
    const QFont small = printFont(int(std::lround(12 * px)));
    const double rowH = QFontMetricsF(body).height() * 1.4;
    const double headH = PageHeaderCenter.isEmpty() ? 0 : QFontMetricsF(header).height() * 1.6;
    const double beforeH = BeforeGridText.isEmpty() ? 0 : QFontMetricsF(small).height() * 1.4;
    const double footH = QFontMetricsF(small).height() * 1.6;

    const double gridTop = area.top() + headH + beforeH;
    const double gridBottom = area.bottom() - footH;
    const int titleRows = twoLevel ? 2 : 1;
    const int perPage =
        std::max(1, int((gridBottom - gridTop) / rowH) - titleRows); // less the titles
    int pages = rows == 0 ? 1 : (rows + perPage - 1) / perPage;
    // The totals row needs room on the last page.
    if (footerRow && rows > 0 && rows % perPage == 0)
        ++pages;
    if (!p)
        return pages;

    const double cellPad = pad * fit;
    enum class RowKind { Titles, Line, Totals };
    auto drawRow = [&](double y, const std::function<QString(int)>& text, RowKind kind,
                       const RowColors& colors = {}) {
        QFont f = body;
        f.setBold(kind == RowKind::Titles);
        p->setFont(f);
        double x = area.left();
        for (const PrintColumn& c : cols) {
            const QRectF r(x, y, c.width, rowH);
            if (kind != RowKind::Line)
                p->fillRect(r, QColor(0xF0, 0xF0, 0xF0));
            else if (colors.background.isValid())
                p->fillRect(r, colors.background);
            const QPen pen = p->pen();
            p->drawRect(r);
            if (colors.text.isValid())
                p->setPen(QPen(colors.text, pen.widthF()));
            const Qt::Alignment al =
                kind == RowKind::Titles
                    ? Qt::AlignHCenter
                    : (Grid->Column(c.col).Alignment & Qt::AlignHorizontal_Mask);
            const QString t = text(c.col);
            drawCellText(p, r.adjusted(cellPad, 0, -cellPad, 0), al, t,
                         kind != RowKind::Line || c.quantities || printsWhole(CellLine(t)));
            p->setPen(pen);
            x += c.width;
        }
    };

    // Headings over their columns; a one-level title takes both rows.
    auto drawTwoLevelTitles = [&](double y) {
        QFont f = body;
        f.setBold(true);
        p->setFont(f);
        auto title = [&](const QRectF& r, const QString& text) {
            p->fillRect(r, QColor(0xF0, 0xF0, 0xF0));
            p->drawRect(r);
            drawCellText(p, r.adjusted(cellPad, 0, -cellPad, 0), Qt::AlignHCenter, text, true);
        };
        double x = area.left();
        for (const TitleRun& run : runs) {
            double w = 0;
            for (size_t k = run.first; k <= run.last; ++k)
                w += cols[k].width;
            const bool oneLevel = run.heading.isEmpty();
            title(QRectF(x, y, w, oneLevel ? 2 * rowH : rowH),
                  oneLevel ? captionOf(cols[run.first].col) : run.heading);
            double cx = x;
            for (size_t k = run.first; !oneLevel && k <= run.last; ++k) {
                title(QRectF(cx, y + rowH, cols[k].width, rowH), captionOf(cols[k].col));
                cx += cols[k].width;
            }
            x += w;
        }
    };

    int row = 0;
    for (int pg = 1; pg <= pages; ++pg) {
        if (pg > 1)
            printer->newPage();
        p->setPen(QPen(Qt::black, std::max(1.0, px * 0.5)));
        if (!PageHeaderCenter.isEmpty()) {
            p->setFont(header);
            p->drawText(QRectF(area.left(), area.top(), area.width(), headH), Qt::AlignCenter,
                        PageHeaderCenter);
        }
        if (!BeforeGridText.isEmpty()) {
            p->setFont(small);
            p->drawText(QRectF(area.left(), area.top() + headH, area.width(), beforeH),
                        Qt::AlignLeft | Qt::AlignVCenter, BeforeGridText);
        }
        double y = gridTop;
        if (twoLevel) {
            drawTwoLevelTitles(y);
            y += 2 * rowH;
        } else {
            drawRow(
                y, [&](int c) { return Grid->Column(c).Title; }, RowKind::Titles);
            y += rowH;
        }
        for (int i = 0; i < perPage && row < rows; ++i, ++row) {
            drawRow(
                y, [&](int c) { return Grid->CellText(row, c); }, RowKind::Line,
                Grid->RowColorsOf(row));
            y += rowH;
        }
        if (pg == pages && footerRow)
            drawRow(
                y, [&](int c) { return Grid->FooterValue(c); }, RowKind::Totals);
        p->setFont(small);
        const QRectF foot(area.left(), area.bottom() - footH, area.width(), footH);
        p->drawText(foot, Qt::AlignLeft | Qt::AlignVCenter, Expand(PageFooterLeft, pg, pages));
        p->drawText(foot, Qt::AlignHCenter | Qt::AlignVCenter, Expand(PageFooterCenter, pg, pages));
        p->drawText(foot, Qt::AlignRight | Qt::AlignVCenter, Expand(PageFooterRight, pg, pages));
    }
    return pages;
}

void GridPrinter::Preview()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageMargins(QMarginsF(MarginMm, MarginMm, MarginMm, MarginMm),
                           QPageLayout::Millimeter);
    QPrintPreviewDialog dlg(&printer, Grid ? Grid->window() : nullptr);
    dlg.setWindowTitle(QStringLiteral("打印预览"));
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg,
                     [this](QPrinter* pr) { Print(pr); });
    ExecDialog(dlg);
}
