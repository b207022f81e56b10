#pragma once

#include "ImportSheet.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>
#include <vector>

// One importable field of a kind of record: the target column, its name as
// the operator sees it, its type ("数字", "日期" or text), a note, whether
// the field is required, and whether it is the record's code.
struct ImportField
{
    QString fieldname;
    QString Colname;
    QString coltype;
    QString rem;
    bool isMastIn = false;
    bool Isnum = false;
    bool whole = false; // a number stored in a whole-number column (days)
};

// The import map of a kind ("goods", "kh", "gys", "yg"), in display order.
// Fixed in the program: each import keeps its own matching in memory, so two
// operators importing at once never share it. Empty for an unknown kind.
const std::vector<ImportField>& ImportMap(const QString& kind);

// The titles of a sheet: the trimmed texts of the start row from the start
// column to the sheet's last column, keyed by column number (empty titles
// left out).
QList<std::pair<int, QString>> ReadTitles(const SheetCells& sheet, int startRow, int startCol);

struct ImportRequest
{
    QString kind;
    int startRow = 1; // the title row; data start below it
    bool autoCode = true;
    bool overwrite = false;       // "覆盖": a record with the sheet's code is updated in place
    QHash<QString, int> columnOf; // fieldname -> sheet column; missing: not matched
};

struct ImportOutcome
{
    int imported = 0; // records written, new and overwritten
    int missing = 0;  // rows without a required value
    int skipped = 0;
    int overwritten = 0;
    QStringList barConflicts; // "code name bar" of goods whose bar code was not stored
};

// The database refused a row: nothing was imported. The text names the
// sheet row (and the column and value where the database names the column)
// and is what the operator is shown.
struct ImportFailed : std::runtime_error
{
    explicit ImportFailed(const QString& t);
    QString text;
};

// Imports the sheet's rows below the title row in one transaction on the
// account set: either every row is in, or none (ImportFailed leaves
// nothing).
// New records get the kind's fixed values (category "00", …); "覆盖" updates
// only the matched columns of the existing record and keeps its key,
// balances, category, units and deactivation. `progress` (done, total) is
// called as rows are read.
ImportOutcome ImportRows(const SheetCells& sheet, const ImportRequest& req,
                         const std::function<void(int, int)>& progress = {});

// The module name of a kind for the log and the summary ("商品资料", …).
QString ImportModName(const QString& kind);

// The refusal of a sheet too small to hold titles and data (its used range
// is one row or one column), empty when it may be imported.
QString ImportSheetRefusal(const SheetCells& sheet, const QString& sheetName);

// The refusal of an import before it starts: a required field shown in the
// map without a matched title, or a start row or column beyond the sheet.
// Empty when the import may run.
QString ImportRequestRefusal(const SheetCells& sheet, const ImportRequest& req, int startCol);

// What the operator is told when the import has ended: the counts, and the
// goods whose bar code was left out.
QString ImportSummary(const ImportOutcome& o, bool overwrite);
// What the operator still has to set by hand on the imported records.
QString ImportReminder(const QString& kind);
