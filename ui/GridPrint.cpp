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
    double width; // device pixels
};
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

    std::vector<PrintColumn> cols;
    double total = 0;
    for (int pos = 0; pos < Grid->ColumnCount(); ++pos) {
        const int c = Grid->ColumnAtPosition(pos);
        if (c < 0 || !Grid->ColumnVisible(c))
            continue;
        const double w = Grid->ColumnWidth(c) * px;
        cols.push_back({c, w});
        total += w;
    }
    // Too wide for the paper: the whole grid is narrowed to fit.
    const double fit = total > area.width() && total > 0 ? area.width() / total : 1.0;
    for (PrintColumn& c : cols)
        c.width *= fit;

    const QFont body = printFont(int(std::lround(12 * px * fit)));
    const QFont header = printFont(int(std::lround(HeaderPixelSize * px)), true);
    const QFont small = printFont(int(std::lround(12 * px)));
    const double rowH = QFontMetricsF(body).height() * 1.4;
    const double headH = PageHeaderCenter.isEmpty() ? 0 : QFontMetricsF(header).height() * 1.6;
    const double beforeH = BeforeGridText.isEmpty() ? 0 : QFontMetricsF(small).height() * 1.4;
    const double footH = QFontMetricsF(small).height() * 1.6;
    const bool footerRow = Grid->SumListActive();

    const double gridTop = area.top() + headH + beforeH;
    const double gridBottom = area.bottom() - footH;
    // Titles "heading|caption" take two rows: the heading once across its
    // columns, the captions under it.
    bool twoLevel = false;
    for (const PrintColumn& c : cols)
        twoLevel = twoLevel || Grid->Column(c.col).Title.contains(QLatin1Char('|'));
    const int titleRows = twoLevel ? 2 : 1;
    const int perPage =
        std::max(1, int((gridBottom - gridTop) / rowH) - titleRows); // less the titles
    int pages = rows == 0 ? 1 : (rows + perPage - 1) / perPage;
    // The totals row needs room on the last page.
    if (footerRow && rows > 0 && rows % perPage == 0)
        ++pages;
    if (!p)
        return pages;

    auto drawRow = [&](double y, const std::function<QString(int)>& text, bool bold, bool shade,
                       const RowColors& colors = {}) {
        double x = area.left();
        for (const PrintColumn& c : cols) {
            const QRectF r(x, y, c.width, rowH);
            if (shade)
                p->fillRect(r, QColor(0xF0, 0xF0, 0xF0));
            else if (colors.background.isValid())
                p->fillRect(r, colors.background);
            const QPen pen = p->pen();
            p->drawRect(r);
            if (colors.text.isValid())
                p->setPen(QPen(colors.text, pen.widthF()));
            QFont f = body;
            f.setBold(bold);
            p->setFont(f);
            const GridColumn& col = Grid->Column(c.col);
            const Qt::Alignment al =
                bold ? Qt::AlignCenter : (col.Alignment & Qt::AlignHorizontal_Mask);
            p->drawText(r.adjusted(3 * px * fit, 0, -3 * px * fit, 0), int(al | Qt::AlignVCenter),
                        text(c.col));
            p->setPen(pen);
            x += c.width;
        }
    };

    // Headings over their columns; a one-level title takes both rows.
    auto drawTwoLevelTitles = [&](double y) {
        QFont f = body;
        f.setBold(true);
        p->setFont(f);
        auto headingOf = [&](size_t i) {
            const QString t = Grid->Column(cols[i].col).Title;
            return t.contains(QLatin1Char('|')) ? t.section(QLatin1Char('|'), 0, 0) : QString();
        };
        double x = area.left();
        for (size_t i = 0; i < cols.size();) {
            const QString heading = headingOf(i);
            size_t last = i;
            double w = cols[i].width;
            while (!heading.isEmpty() && last + 1 < cols.size() && headingOf(last + 1) == heading)
                w += cols[++last].width;
            const QRectF r(x, y, w, heading.isEmpty() ? 2 * rowH : rowH);
            p->fillRect(r, QColor(0xF0, 0xF0, 0xF0));
            p->drawRect(r);
            p->drawText(r, Qt::AlignCenter,
                        heading.isEmpty() ? Grid->Column(cols[i].col).Title : heading);
            double cx = x;
            for (size_t k = i; !heading.isEmpty() && k <= last; ++k) {
                const QRectF cr(cx, y + rowH, cols[k].width, rowH);
                p->fillRect(cr, QColor(0xF0, 0xF0, 0xF0));
                p->drawRect(cr);
                p->drawText(cr, Qt::AlignCenter,
                            Grid->Column(cols[k].col).Title.section(QLatin1Char('|'), -1));
                cx += cols[k].width;
            }
            x += w;
            i = last + 1;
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
                y, [&](int c) { return Grid->Column(c).Title; }, true, true);
            y += rowH;
        }
        for (int i = 0; i < perPage && row < rows; ++i, ++row) {
            drawRow(
                y, [&](int c) { return Grid->CellText(row, c); }, false, false,
                Grid->RowColorsOf(row));
            y += rowH;
        }
        if (pg == pages && footerRow)
            drawRow(
                y, [&](int c) { return Grid->FooterValue(c); }, false, true);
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
