#pragma once

#include "PrintData.h"
#include "ReportTemplate.h"

#include <QHash>
#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

class QPainter;
class QPagedPaintDevice;
class QPrinter;

// The one way a template is printed: Layout() lays the bill's data out on
// pages once; the pages are then painted onto any device (printer, print
// preview, PDF) or written to a workbook (ExportExcel), so all of them show
// the same thing.
namespace Report {

// One thing drawn on a page, in millimetres from the paper's top left.
struct Piece
{
    enum Kind { Text, Line, Box, Barcode };
    Kind kind = Text;
    QRectF rect;
    const Item* item = nullptr;   // style: font, alignment, frame, pen, fill
    QString text;                 // text, or the barcode's value
    std::optional<double> number; // the value of a number, for the workbook
    int decimals = 0;
    bool pageVariables = false; // text still holds [页码] or [总页数]
};

struct Page
{
    std::vector<Piece> pieces;
};

// What the program answers for the names a template may print.
using Variables = QHash<QString, QString>;

struct Rendered
{
    QSizeF pageSize; // millimetres, with the orientation
    std::vector<Page> pages;
    FontSpec font;
    QString title;
};

// Lays the data out page by page: the bands in their order, the lines of a
// page as many as fit, the page and column headers on every page, the page
// numbers filled in. `doc` must outlive the result.
Rendered Layout(const Document& doc, const PrintData::BillData& data, const Variables& vars,
                const PrintData::Decimals& decimals);

// Paints one page; the painter's device gives the resolution, its origin is
// the paper's top left corner.
void PaintPage(QPainter& painter, const Rendered& r, int page);
// Sets the printer's paper from the template (size, orientation, no margins
// of its own: the template's margins are in the layout).
void SetupPrinter(QPrinter& printer, const Document& doc);
// Paints every page (or the pages from..to, 1-based, of the printer's range).
void PrintAll(QPrinter& printer, const Rendered& r);
// Writes the pages to a PDF file; false when the file cannot be written.
bool WritePdf(const Rendered& r, const QString& path);
// Writes the pages to an .xlsx workbook, one sheet a page, each text in a
// cell by its place on the page (numbers as numbers with their decimals).
// False (and `error`) when the workbook could not be written.
bool ExportExcel(const Rendered& r, const QString& path, QString* error = nullptr);

// The variables of the company, the operator and the server's time.
Variables ReadVariables();

} // namespace Report
