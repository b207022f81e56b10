#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// One worksheet of a workbook as text cells. Rows and columns count from 1;
// lastRow and lastCol are the last row and column that hold a value, however
// far below row 1 or right of column A the data start; firstRow and firstCol
// the first ones (0 for an empty sheet).
struct SheetCells
{
    int firstRow = 0;
    int firstCol = 0;
    int lastRow = 0;
    int lastCol = 0;
    QHash<quint64, QString> cells;

    QString cell(int row, int col) const { return cells.value(key(row, col)); }
    void set(int row, int col, const QString& text);
    // Rows and columns of the used range, from the first value to the last.
    int usedRows() const { return lastRow ? lastRow - firstRow + 1 : 0; }
    int usedCols() const { return lastCol ? lastCol - firstCol + 1 : 0; }
    static quint64 key(int row, int col) { return (quint64(quint32(row)) << 32) | quint32(col); }
};

// The names of the sheets of a .xls or .xlsx workbook, in order. False with
// a reason in `error` when the file cannot be read.
bool ReadSheetNames(const QString& path, QStringList* names, QString* error);
// The cells of the sheet at `index` (from 0). Numbers come as their shortest
// decimal text; cells formatted as dates as "yyyy-MM-dd", date-times as
// "yyyy-MM-dd HH:mm:ss" and times as "HH:mm:ss", from either kind of file.
// A sheet that names a cell beyond the format's limits (row 1,048,576,
// column XFD) is refused with SheetDamagedText() in `error`.
bool ReadSheet(const QString& path, int index, SheetCells* sheet, QString* error);
// What the operator is told of a workbook that cannot be imported.
QString SheetDamagedText();
