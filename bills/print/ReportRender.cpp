/*
 * Lays a template out for one bill and turns the result into print, PDF or a spreadsheet. A
 * Layouter walks the bands and yields pages of pieces: texts, lines, boxes or bar codes. Each
 * piece has a rectangle in millimetres from the paper's corner and a pointer to its template item,
 * so the Document must outlive the Rendered. PaintPage draws one page in device pixels, PrintAll
 * and WritePdf paint page ranges through it, and ExportExcel writes the text pieces of each page
 * to a sheet. Page numbers stay placeholders until all pages exist.
 */
#include "ReportRender.h"

#include "Dm.h"
#include "PdfTextMap.h"
#include "PubState.h"
#include "ReportFormat.h"
#include "SysPub.h"

#include <QFile>
#include <QFontMetricsF>
#include <QMap>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QRegularExpression>
#include <xlsxwriter.h>
#include <zint.h>

namespace Report {

namespace {

// Names a template writes in brackets or as a Variable item. kMain is the alias a bare field name
// falls back to outside line bands.
const QString kPage = QStringLiteral("页码");
const QString kPages = QStringLiteral("总页数");
const QString kLineNo = QStringLiteral("行号");
const QString kMain = QStringLiteral("主项数据");

// Tries the main table, then the two line tables; null when no alias matches.
const PrintData::Table* tableOf(const PrintData::BillData& d, const QString& alias)
{
    if (alias == d.main.alias)
        return &d.main;
    if (alias == d.list.alias)
        return &d.list;
    if (alias == d.list2.alias)
        return &d.list2;
    return nullptr;
}

// Lays out the bands of one template for one bill.
class Layouter
{
public:
    Layouter(const Document& doc, const PrintData::BillData& data, const Variables& vars,
             const PrintData::Decimals& dec)
        : m_doc(doc), m_data(data), m_vars(vars), m_dec(dec)
    {
    }

    Rendered run();

private:
    // The band's current row: its data set and row for line bands.
    struct RowRef
    {
        // Null outside line bands; fields then read row 0 of their table.
        const PrintData::Table* table = nullptr;
        int row = -1;
        int lineNo = 0;
    };

    void newPage();
    void place(const Band& band, double y, const RowRef& row);
    bool fits(double h) const { return m_y + h <= m_bottom + 1e-6; }
    void runLines(const Band* band);
    QVariant fieldValue(const QString& dataset, const QString& field, const RowRef& row) const;
    QString expand(const QString& text, const RowRef& row, bool* pageVars) const;
    Piece valuePiece(const Item& it, const QVariant& v, const QString& format) const;

    const Document& m_doc;
    const PrintData::BillData& m_data;
    const Variables& m_vars;
    const PrintData::Decimals& m_dec;
    Rendered m_out;
    double m_left = 0, m_top = 0;
    // m_y is the next free position on the page, m_bottom the lowest a band may end above the page
    // footer, m_bodyTop the position just below the page's headers.
    double m_y = 0, m_bottom = 0, m_bodyTop = 0;
    Page* m_page = nullptr;
};

QVariant Layouter::fieldValue(const QString& dataset, const QString& field, const RowRef& row) const
{
    // An empty data set means the current row's table, or the main table outside line bands. Any
    // other table gives its first row, so a main field inside a line band reads main row 0.
    const QString alias = dataset.isEmpty() ? (row.table ? row.table->alias : kMain) : dataset;
    const PrintData::Table* t = tableOf(m_data, alias);
    if (!t)
        return {};
    return t->Value(t == row.table ? row.row : 0, field);
}

// Replaces each [name]. Page variables are kept and flagged, and [行号] gives the line number in
// line bands; next come template variables, then fields written as set.field or field. A bare
// field uses the current row when its table has it, else the main table. Unmatched names keep
// their brackets. pageVars must not be null when a page variable can appear.
QString Layouter::expand(const QString& text, const RowRef& row, bool* pageVars) const
{
    if (!text.contains(QLatin1Char('[')))
        return text;
    // Only brackets with no bracket inside match, so in "[[a]]" only "[a]" is replaced.
    static const QRegularExpression re(QStringLiteral("\\[([^\\[\\]]+)\\]"));
    QString out;
    qsizetype at = 0;
    for (auto it = re.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(at, m.capturedStart() - at);
        at = m.capturedEnd();
        const QString name = m.captured(1).trimmed();
        if (name == kPage || name == kPages) {
            *pageVars = true;
            out += m.captured(0); // filled in once the pages are counted
        } else if (name == kLineNo && row.table) {
            out += QString::number(row.lineNo);
        } else if (m_vars.contains(name)) {
            out += m_vars.value(name);
        } else {
            const qsizetype dot = name.indexOf(QLatin1Char('.'));
            const QString ds = dot > 0 ? name.left(dot) : QString();
            const QString field = dot > 0 ? name.mid(dot + 1) : name;
            const PrintData::Table* t = tableOf(m_data, ds.isEmpty() ? kMain : ds);
            if (ds.isEmpty() && row.table && row.table->FieldIndex(field) >= 0)
                t = row.table;
            if (t && t->FieldIndex(field) >= 0)
                out += FormatValue(fieldValue(t->alias, field, row), QString(), m_dec);
            else
                out += m.captured(0); // not a name this template can print
        }
    }
    return out + text.mid(at);
}

// Also keeps the rounded number and its decimals when the format is numeric, the text is non-empty
// and the value converts; ExportExcel writes these as number cells. A blankZero: zero has empty
// text and so no number.
Piece Layouter::valuePiece(const Item& it, const QVariant& v, const QString& format) const
{
    Piece p;
    p.kind = Piece::Text;
    p.item = &it;
    p.text = FormatValue(v, format, m_dec);
    if (const auto n = FormatDecimals(format, m_dec); n && !p.text.isEmpty()) {
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (ok) {
            p.number = PrintData::RoundHalfAway(d, *n);
            p.decimals = *n;
        }
    }
    return p;
}

// Each item becomes one piece, moved from band millimetres to page millimetres by the margins and
// the band's position y.
void Layouter::place(const Band& band, double y, const RowRef& row)
{
    for (const Item& it : band.items) {
        Piece p;
        switch (it.type) {
        case ItemType::Text:
            p.kind = Piece::Text;
            p.item = &it;
            p.text = expand(it.text, row, &p.pageVariables);
            break;
        case ItemType::Field:
            p = valuePiece(it, fieldValue(it.dataset, it.field, row), it.format);
            break;
        // Sums the field over every row of its table, not only this page's rows. The data set
        // defaults to the line band's, a non-numeric value adds 0, and without a format the sum
        // uses the bill's sum decimals.
        case ItemType::Sum: {
            const PrintData::Table* t =
                tableOf(m_data, it.dataset.isEmpty() ? Report::DefaultDataset(BandKind::Lines)
                                                     : it.dataset);
            double sum = 0;
            const int f = t ? t->FieldIndex(it.field) : -1;
            if (f >= 0)
                for (const QVariantList& r : t->rows)
                    sum += r.value(f).toDouble();
            p = valuePiece(it, sum, it.format.isEmpty() ? QStringLiteral("sum") : it.format);
            break;
        }
        case ItemType::Variable:
            // Left as the bracketed name and flagged so run can fill it once pages are counted.
            if (it.name == kPage || it.name == kPages) {
                p.kind = Piece::Text;
                p.item = &it;
                p.text = QLatin1Char('[') + it.name + QLatin1Char(']');
                p.pageVariables = true;
            } else if (it.name == kLineNo) {
                // Outside a line band the line number is null and prints empty.
                p = valuePiece(it, row.table ? QVariant(row.lineNo) : QVariant(), it.format);
            } else {
                p = valuePiece(it, m_vars.value(it.name), it.format);
            }
            break;
        case ItemType::Line:
            p.kind = Piece::Line;
            p.item = &it;
            break;
        case ItemType::Box:
            p.kind = Piece::Box;
            p.item = &it;
            break;
        case ItemType::Barcode:
            p.kind = Piece::Barcode;
            p.item = &it;
            // A set field wins over the item's text.
            p.text = it.field.isEmpty()
                         ? expand(it.text, row, &p.pageVariables)
                         : FormatValue(fieldValue(it.dataset, it.field, row), QString(), m_dec);
            break;
        }
        p.rect = it.rect.translated(m_left, m_top + y);
        m_page->pieces.push_back(std::move(p));
    }
}

// Starts a page and stacks its headers from the top: page and column headers on every page, the
// bill header only on the first unless it repeats; none is checked for fit. The lowest end for a
// band is the page height less top and bottom margins and the footer: 297 mm, 10 mm margins and a
// 15 mm footer give 262.
void Layouter::newPage()
{
    m_out.pages.emplace_back();
    m_page = &m_out.pages.back();
    m_y = 0;
    const double content = m_out.pageSize.height() - m_top - m_doc.page.margins[3];
    const Band* footer = m_doc.FindBand(BandKind::PageFooter);
    m_bottom = content - (footer ? footer->height : 0);
    const bool first = m_out.pages.size() == 1;
    for (BandKind k : {BandKind::PageHeader, BandKind::BillHeader, BandKind::ColumnHeader}) {
        const Band* b = m_doc.FindBand(k);
        if (!b || (k == BandKind::BillHeader && !first && !b->repeat))
            continue;
        place(*b, m_y, {});
        m_y += b->height;
    }
    m_bodyTop = m_y;
}

// Places the band once per row of its data set, its own or the default for its kind; no band or no
// table places nothing.
void Layouter::runLines(const Band* band)
{
    if (!band)
        return;
    const QString alias = band->dataset.isEmpty() ? DefaultDataset(band->kind) : band->dataset;
    const PrintData::Table* t = tableOf(m_data, alias);
    if (!t)
        return;
    for (int r = 0; r < int(t->rows.size()); ++r) {
        // A row that does not fit goes to the next page, unless the page has
        // nothing below its headers yet (a band taller than a page).
        if (!fits(band->height) && m_y > m_bodyTop + 1e-6)
            newPage();
        place(*band, m_y, {t, r, r + 1});
        m_y += band->height;
    }
}

// Order matters: first page and headers, both line bands, the totals once, then the footer on
// every page, which needs all pages, and last the page placeholders. With 3 pages, "[页码]/[总页数]" on
// the second reads 2/3.
Rendered Layouter::run()
{
    m_out.pageSize = m_doc.page.SizeMm();
    m_out.font = m_doc.font;
    m_out.title = m_doc.title;
    m_left = m_doc.page.margins[0];
    m_top = m_doc.page.margins[1];
    newPage();
    runLines(m_doc.FindBand(BandKind::Lines));
    runLines(m_doc.FindBand(BandKind::Lines2));
    if (const Band* totals = m_doc.FindBand(BandKind::Totals)) {
        if (!fits(totals->height) && m_y > m_bodyTop + 1e-6)
            newPage();
        place(*totals, m_y, {});
        m_y += totals->height;
    }
    if (const Band* footer = m_doc.FindBand(BandKind::PageFooter)) {
        // Pinned to the bottom of the content area, not after the last band.
        const double at = m_out.pageSize.height() - m_top - m_doc.page.margins[3] - footer->height;
        for (Page& pg : m_out.pages) {
            m_page = &pg;
            place(*footer, at, {});
        }
    }
    const QString total = QString::number(m_out.pages.size());
    for (int i = 0; i < int(m_out.pages.size()); ++i)
        for (Piece& p : m_out.pages[size_t(i)].pieces)
            if (p.pageVariables) {
                p.text.replace(QLatin1Char('[') + kPage + QLatin1Char(']'), QString::number(i + 1));
                p.text.replace(QLatin1Char('[') + kPages + QLatin1Char(']'), total);
            }
    return std::move(m_out);
}

// ---------------------------------------------------------------- painting

QFont fontOf(const FontSpec& base, const FontSpec& own)
{
    // Each property comes from the item's font, then the template's, then a fixed default; sizes
    // below 1 pt become 1.
    QFont f(own.family.value_or(base.family.value_or(QStringLiteral("Noto Sans CJK SC"))));
    f.setPointSizeF(std::max(1.0, own.size.value_or(base.size.value_or(9))));
    f.setBold(own.bold.value_or(base.bold.value_or(false)));
    f.setItalic(own.italic.value_or(base.italic.value_or(false)));
    f.setUnderline(own.underline.value_or(base.underline.value_or(false)));
    return PrintFont(f);
}

Qt::Alignment alignOf(const Item& it)
{
    Qt::Alignment a = it.align == HAlign::Center  ? Qt::AlignHCenter
                      : it.align == HAlign::Right ? Qt::AlignRight
                                                  : Qt::AlignLeft;
    a |= it.valign == VAlign::Top      ? Qt::AlignTop
         : it.valign == VAlign::Bottom ? Qt::AlignBottom
                                       : Qt::AlignVCenter;
    return a;
}

// A pen of `pt` points (0: the hairline of half a point).
QPen penOf(double pt, double pxPerPt)
{
    QPen pen(Qt::black);
    // At 600 dpi a 0 pt pen is 0.5 × 600/72 ≈ 4.2 pixels; none is thinner than 0.1 pt.
    pen.setWidthF(std::max(pt > 0 ? pt : 0.5, 0.1) * pxPerPt);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

// Encodes the text with zint as vector shapes in the item's symbology (qrcode, ean13, else Code
// 128) and scales them into the rectangle. Linear codes stretch to fill it and show their
// human-readable text. Empty text or a failed encoding draws nothing; once created, the symbol is
// freed either way.
void paintBarcode(QPainter& p, const Piece& piece, const QRectF& r, const QFont& font)
{
    if (piece.text.isEmpty())
        return;
    zint_symbol* sym = ZBarcode_Create();
    if (!sym)
        return;
    const QString s = piece.item->symbology;
    sym->symbology = s == QLatin1String("qrcode")  ? BARCODE_QRCODE
                     : s == QLatin1String("ean13") ? BARCODE_EANX
                                                   : BARCODE_CODE128;
    sym->input_mode = UNICODE_MODE;
    sym->show_hrt = sym->symbology == BARCODE_QRCODE ? 0 : 1;
    const QByteArray utf8 = piece.text.toUtf8();
    const int rc = ZBarcode_Encode_and_Buffer_Vector(
        sym, reinterpret_cast<const unsigned char*>(utf8.constData()), int(utf8.size()), 0);
    // Results below ZINT_ERROR are warnings, so such a symbol is still drawn.
    if (rc < ZINT_ERROR && sym->vector && sym->vector->width > 0 && sym->vector->height > 0) {
        const zint_vector* v = sym->vector;
        double sx = r.width() / v->width, sy = r.height() / v->height;
        QPointF origin = r.topLeft();
        if (sym->symbology == BARCODE_QRCODE) { // square modules, centred
            // The smaller scale keeps modules square; leftover space is split evenly.
            sx = sy = std::min(sx, sy);
            origin += QPointF((r.width() - v->width * sx) / 2, (r.height() - v->height * sy) / 2);
        }
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        for (const zint_vector_rect* b = v->rectangles; b; b = b->next)
            if (b->colour == -1 || b->colour == 7)
                p.drawRect(QRectF(origin.x() + b->x * sx, origin.y() + b->y * sy, b->width * sx,
                                  b->height * sy));
        p.setPen(Qt::black);
        // A string's y is its baseline, hence the top at y less the font size. halign 1 anchors
        // the left edge at x, 2 the right edge, any other the centre, and the box is never
        // narrower than the text.
        for (const zint_vector_string* t = v->strings; t; t = t->next) {
            QFont f = font;
            f.setPixelSize(std::max(1, int(t->fsize * sy)));
            p.setFont(f);
            const QString text =
                QString::fromUtf8(reinterpret_cast<const char*>(t->text), t->length);
            const double w =
                std::max<double>(t->width * sx, QFontMetricsF(f).horizontalAdvance(text));
            const double x = origin.x() + t->x * sx;
            const double left = t->halign == 1 ? x : t->halign == 2 ? x - w : x - w / 2;
            p.drawText(QRectF(left, origin.y() + t->y * sy - t->fsize * sy, w, t->fsize * sy * 1.2),
                       Qt::AlignHCenter | Qt::AlignTop, text);
        }
        p.restore();
    }
    ZBarcode_Delete(sym);
}

} // namespace

Rendered Layout(const Document& doc, const PrintData::BillData& data, const Variables& vars,
                const PrintData::Decimals& decimals)
{
    return Layouter(doc, data, vars, decimals).run();
}

// Draws one page, converting millimetres to pixels by the device's horizontal logical dpi for both
// axes: at 600 dpi 1 mm ≈ 23.6 pixels. An out-of-range page draws nothing.
void PaintPage(QPainter& p, const Rendered& r, int page)
{
    if (page < 0 || page >= int(r.pages.size()))
        return;
    const double dpi = p.device()->logicalDpiX();
    const double pxPerMm = dpi / 25.4, pxPerPt = dpi / 72.0;
    auto px = [pxPerMm](const QRectF& mm) {
        return QRectF(mm.x() * pxPerMm, mm.y() * pxPerMm, mm.width() * pxPerMm,
                      mm.height() * pxPerMm);
    };
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    for (const Piece& piece : r.pages[size_t(page)].pieces) {
        const Item& it = *piece.item;
        const QRectF rect = px(piece.rect);
        switch (piece.kind) {
        case Piece::Line:
            p.setPen(penOf(it.width, pxPerPt));
            // Corner to corner, so a zero-height rectangle gives a horizontal line.
            p.drawLine(rect.topLeft(), rect.bottomRight());
            continue;
        case Piece::Box:
            p.setPen(penOf(it.width, pxPerPt));
            // Only a fill QColor accepts as a colour name is painted; the brush is reset so later
            // shapes stay unfilled.
            p.setBrush(QColor::isValidColorName(it.fill) ? QBrush(QColor::fromString(it.fill))
                                                         : QBrush(Qt::NoBrush));
            p.drawRect(rect);
            p.setBrush(Qt::NoBrush);
            continue;
        case Piece::Barcode:
            paintBarcode(p, piece, rect, fontOf(r.font, it.font));
            break;
        case Piece::Text: {
            const QFont font = fontOf(r.font, it.font);
            p.setFont(font);
            p.setPen(Qt::black);
            const QRectF inner = rect.adjusted(0.5 * pxPerMm, 0, -0.5 * pxPerMm, 0);
            if (it.wrap) {
                p.drawText(inner, int(alignOf(it)) | Qt::TextWordWrap | Qt::TextWrapAnywhere,
                           piece.text);
            } else {
                // A non-wrapping text is kept to one line and elided at the right when too wide.
                const QFontMetricsF fm(font, p.device());
                p.drawText(inner, int(alignOf(it)) | Qt::TextSingleLine,
                           fm.elidedText(piece.text, Qt::ElideRight, inner.width()));
            }
            break;
        }
        }
        // Reached only by texts and bar codes, since lines and boxes continue above; each frame
        // bit draws one side.
        if (it.frame) {
            p.setPen(penOf(it.width, pxPerPt));
            if (it.frame & FrameLeft)
                p.drawLine(rect.topLeft(), rect.bottomLeft());
            if (it.frame & FrameTop)
                p.drawLine(rect.topLeft(), rect.topRight());
            if (it.frame & FrameRight)
                p.drawLine(rect.topRight(), rect.bottomRight());
            if (it.frame & FrameBottom)
                p.drawLine(rect.bottomLeft(), rect.bottomRight());
        }
    }
    p.restore();
}

namespace {
// Turns a size as it lies on the page into a portrait paper size plus orientation: 297 × 210 mm
// becomes 210 × 297 landscape; a square counts as portrait.
QPageLayout pageLayoutOf(const QSizeF& oriented)
{
    const bool landscape = oriented.width() > oriented.height();
    const QSizeF portrait = landscape ? oriented.transposed() : oriented;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}

// One painter covers pages from to to inclusive, with a new page before each but the first.
void paintAll(QPagedPaintDevice& device, const Rendered& r, int from, int to)
{
    QPainter p(&device);
    for (int i = from; i <= to; ++i) {
        if (i > from)
            device.newPage();
        PaintPage(p, r, i);
    }
}
} // namespace

void SetupPrinter(QPrinter& printer, const Document& doc)
{
    // The origin goes to the paper's corner, as the layout adds the template margins itself.
    printer.setFullPage(true);
    printer.setPageLayout(pageLayoutOf(doc.page.SizeMm()));
    printer.setDocName(doc.title);
}

void PrintAll(QPrinter& printer, const Rendered& r)
{
    // Printer pages are 1-based and a from page of 0 means all; asking for 2 to 5 of 3 pages
    // prints the second and third. An empty range paints nothing.
    int from = 0, to = int(r.pages.size()) - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        from = std::max(0, printer.fromPage() - 1);
        to = std::min(to, printer.toPage() - 1);
    }
    if (from <= to) {
        paintAll(printer, r, from, to);
        MapPrintedPdfText(printer);
    }
}

bool WritePdf(const Rendered& r, const QString& path)
{
    QPdfWriter pdf(path);
    pdf.setResolution(600);
    pdf.setPageLayout(pageLayoutOf(r.pageSize));
    pdf.setTitle(r.title);
    pdf.setCreator(QStringLiteral("Velmora"));
    paintAll(pdf, r, 0, int(r.pages.size()) - 1);
    // Success needs a non-empty file and a true result from MapPdfFileTextToIdeographs.
    return QFile::exists(path) && QFileInfo(path).size() > 0 && MapPdfFileTextToIdeographs(path);
}

// Writes each page to a sheet named 第N页 with its non-empty texts in cells: numbered pieces as
// numeric cells with their decimals, others as strings, bold when the item's own font is. error
// gets a message when the workbook cannot be created or saved.
bool ExportExcel(const Rendered& r, const QString& path, QString* error)
{
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook* wb = workbook_new(file.constData());
    if (!wb) {
        if (error)
            *error = QStringLiteral("cannot create %1").arg(path);
        return false;
    }
    // Columns: every left edge of a text on any page, half a millimetre
    // apart at least, so that the texts of one column of the lines share
    // one column of the sheet on every page.
    auto key = [](double mm) { return qRound(mm * 2); };
    QMap<int, int> columnOf;
    for (const Page& pg : r.pages)
        for (const Piece& p : pg.pieces)
            if (p.kind == Piece::Text && !p.text.isEmpty())
                columnOf.insert(key(p.rect.left()), 0);
    QList<int> lefts = columnOf.keys();
    for (int i = 0; i < lefts.size(); ++i)
        columnOf[lefts[i]] = i;
    QHash<int, lxw_format*> numberFormats;
    // One number format per decimal count, made on first use: 2 gives "0.00", 0 gives "0".
    auto numberFormat = [&](int decimals) {
        if (!numberFormats.contains(decimals)) {
            lxw_format* f = workbook_add_format(wb);
            const QByteArray nf = decimals > 0 ? "0." + QByteArray(decimals, '0') : QByteArray("0");
            format_set_num_format(f, nf.constData());
            numberFormats.insert(decimals, f);
        }
        return numberFormats.value(decimals);
    };
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    for (int i = 0; i < int(r.pages.size()); ++i) {
        const QByteArray name = QStringLiteral("第%1页").arg(i + 1).toUtf8();
        lxw_worksheet* ws = workbook_add_worksheet(wb, name.constData());
        for (int c = 0; c < lefts.size(); ++c) {
            // A column is as wide as the gap to the next left edge, halved again: keys 20 and 60
            // give width 10. The last column assumes 20 mm, and no column is narrower than 2.
            const double w = (c + 1 < lefts.size() ? lefts[c + 1] - lefts[c] : 40) / 2.0;
            worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), std::max(2.0, w / 2.0), nullptr);
        }
        QMap<int, int> rowOf;
        for (const Piece& p : r.pages[size_t(i)].pieces)
            if (p.kind == Piece::Text && !p.text.isEmpty())
                rowOf.insert(key(p.rect.top()), 0);
        int n = 0;
        for (auto it = rowOf.begin(); it != rowOf.end(); ++it)
            it.value() = n++;
        for (const Piece& p : r.pages[size_t(i)].pieces) {
            if (p.kind != Piece::Text || p.text.isEmpty())
                continue;
            const auto row = lxw_row_t(rowOf.value(key(p.rect.top())));
            const auto col = lxw_col_t(columnOf.value(key(p.rect.left())));
            if (p.number)
                worksheet_write_number(ws, row, col, *p.number, numberFormat(p.decimals));
            else
                worksheet_write_string(ws, row, col, p.text.toUtf8().constData(),
                                       p.item->font.bold.value_or(false) ? bold : nullptr);
        }
    }
    // The file is only written on close, so its result decides success.
    const lxw_error rc = workbook_close(wb);
    if (rc != LXW_NO_ERROR) {
        if (error)
            *error = QString::fromUtf8(lxw_strerror(rc));
        return false;
    }
    return true;
}

// Company entries are added only when DmFrm exists and its ADOSys is open; the operator always is,
// and the current time is empty without DmFrm.
Variables ReadVariables()
{
    Variables v;
    if (DmFrm && DmFrm->ADOSys.IsOpen()) {
        v.insert(QStringLiteral("公司名称"), DmFrm->ADOSys.Text(Opt::Groupname));
        v.insert(QStringLiteral("公司地址"), DmFrm->ADOSys.Text(Opt::Groupadd));
        v.insert(QStringLiteral("公司电话"), DmFrm->ADOSys.Text(Opt::Tel));
    }
    v.insert(QStringLiteral("操作员"), PubState.Username);
    v.insert(QStringLiteral("当前时间"), DmFrm ? GetServerTime() : QString());
    return v;
}

} // namespace Report
