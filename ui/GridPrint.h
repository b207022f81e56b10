#pragma once

#include <QDate>
#include <QPointer>
#include <QString>

class DbGrid;
class QPrinter;
class QPainter;

// The grid printer every list prints its grid with: margins of 1 mm, the
// print font 宋体, a page header (16 pixels, bold), an optional text above
// the grid, and the page footers "打印日期：…" on the left and
// "第 n页/共m页" on the right. Column titles repeat on every page; the
// footer row of totals closes the last page.
//
// A column takes its width on the screen, or more where its title, a
// number (with its unit, if any: in a column of quantities with their units,
// whatever the unit), a date, a row number or a total would not fit whole in
// the print font; a grid too wide for the paper is then narrowed as a whole,
// type and all, so the page keeps one type size. A longer text of a cell (a
// name, a remark) ends in "…", and a cell prints on one line as the grid
// shows it (CellLine): a text with a line break ends in "…" at the break.
class GridPrinter
{
public:
    GridPrinter();

    DbGrid* Grid = nullptr;
    QString PageHeaderCenter;
    QString BeforeGridText;
    // "&[date]", "&[Page]" and "&[Pages]" are replaced when printing.
    QString PageFooterLeft = QStringLiteral("打印日期：&[date]");
    QString PageFooterCenter;
    QString PageFooterRight = QStringLiteral("第 &[Page]页/共&[Pages]页");
    double MarginMm = 1.0;
    int HeaderPixelSize = 16;
    QDate PrintDate; // invalid: today

    // Paints every page; returns the number of pages.
    int Print(QPrinter* printer);
    // Number of pages the grid takes on this printer.
    int PageCount(QPrinter* printer);
    // Opens the print preview, from which the operator prints.
    void Preview();

    // A page footer text with its fields filled in.
    QString Expand(const QString& text, int page, int pages) const;

private:
    int run(QPrinter* printer, QPainter* painter);
};

// The data module's grid printer (one per program).
GridPrinter& Printdbgrid();
