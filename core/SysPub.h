#pragma once

#include <QSqlDatabase>
#include <QString>
#include <memory>

class QSettings;

class QAbstractItemModel;
class QAbstractItemView;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class QLineEdit;

// ---- Operation log and rights ----

// Appends one row to Sys_logs dated by the server. Never fails its caller:
// an error only means the row is not written.
void WriteLog(int modtype, const QString& modname, const QString& edittype, const QString& rem);
// Ends the action with "您无权操作该功能！" when the operator's rights row for
// the module holds "ㄨ" in the right column. "Admin" passes every check; a
// missing row allows. Names, keys and columns compare without regard to case.
void CheckRight(const QString& modKey, const QString& right);
// The same test without a message or abort.
bool HasRight(const QString& modKey, const QString& right);

// ---- Codes, bill numbers, server clock ----

// Next master-data code after the last-added row that begins with the prefix
// (GS00001 for an empty table). `table` and `column` come from fixed lists.
QString NewZlCode(const QString& table, const QString& column, const QString& prefix);
// Next bill number of the server's day: code + yyyymmdd + four-digit
// sequence, shared by every bill type kept in the same header table. Call it
// inside the saving transaction: it holds the table's numbering lock until
// the transaction ends, so two operators never get one number. The 10,000th
// bill of a day is refused with a message (SilentAbort).
QString NewBillnum(const QString& billType, const QString& table);
QString NewBillnumOn(const QSqlDatabase& db, const QString& billType, const QString& table);
// Holds the numbering lock of a table until the current transaction ends
// (PostgreSQL; on SQLite the write transaction already serialises writers).
void LockNumbering(const QSqlDatabase& db, const QString& table);

QString GetServerDate(); // "yyyy-MM-dd"
QString GetServerTime(); // "yyyy-MM-dd HH:mm:ss"
QString GetServerDateOn(const QSqlDatabase& db);
QString GetServerTimeOn(const QSqlDatabase& db);

// ---- Number entry and rounding ----

// Filters one typed character of a numeric box; a refused key becomes '\0'.
// inputType 1 anything, 2 signed whole, 3 signed decimal, 4 unsigned decimal.
void CheckNumKey(const QString& text, int caretPos, int selLength, QChar& key, int inputType,
                 int decimals);
void NumKeyPress(QLineEdit* edit, QChar& key, int inputType, int decimals);
QString FixNumText(const QString& text);
double RoundDian(double value, int n);
QString GetDianFormat(int n);
// Formats a number for display with n decimals (the "#0.00" format).
QString FormatDian(double value, int n);

// ---- Scramble, registry, PC identity, version ----

QString ScrambleText(const QString& text);
// Throws std::invalid_argument when a pair is not hexadecimal.
QString UnscrambleText(const QString& text);
void WriteRegInfo();
// The registry record of a program ("DorvaneTrqLum", "DorvaneTrqLumDBAcct").
std::unique_ptr<QSettings> OpenRegKey(const QString& application);
QString GetPcName();
bool GetLocalIp(QString& address);
// Tells which side is older; always returns false.
bool CheckDatabaseVersion(const QString& version);

// ---- Help and tools ----

// Opens "htm/<topic>.htm" of the help pages in the help window.
void OpenHelpTopic(const QString& topic);
// Starts the desktop's calculator or text editor; says so when none is found.
void OpenCalculator();
void OpenTextEditor();

// ---- Excel export ----

// Header role of a grid model that gives a column's field name; a column whose
// field name is empty is the row-number column "序号".
inline constexpr int FieldNameRole = 0x0100 + 100; // Qt::UserRole + 100

// Writes the rows of a grid's model to an .xlsx workbook and opens it with
// the desktop's default program. `fileName` empty asks where to save (the
// test double answers with a path, or a temporary file is used). Returns
// the file written, empty when nothing was written.
QString GridToExcel(QTableView* grid, const QString& title, const QString& dateText,
                    const QString& unused = {}, const QString& fileName = {});
// The same on a bare model (all columns).
QString ModelToExcel(const QAbstractItemModel* model, const QString& title,
                     const QString& dateText, const QString& fileName);

// ---- Category trees ----

// Fills a tree from the Z_Sort rows of one kind ("GS", "KH", "GYS") in Autoid
// order; a row whose parent has not come yet is left out. Each node carries
// its category code in Qt::UserRole. False when a database error stopped it.
bool LoadSortTree(QTreeWidget* tree, const QString& kind);
QTreeWidgetItem* AddSortNode(QTreeWidget* tree, QTreeWidgetItem* parent, const QString& name,
                             const QString& sortnum);
QTreeWidgetItem* FindSortNode(QTreeWidget* tree, const QString& sortnum);

// ---- Temporary tables, date formats, grid editor ----

// Drops a connection-local temporary table when it exists. `name` comes
// from the code's own list.
void DropTempTable(const QString& name);
struct DateFormats
{
    QString shortDate, longDate, time;
};
// The program formats every date itself, so these are its own formats.
DateFormats GetSysDateFormats();
// The desktop's formats are not changed; always succeeds.
bool SetSysDateFormats();
// The in-place editor of a grid cell and the text being typed into it.
QWidget* FindGridEditor(QAbstractItemView* grid);
QString GetGridEditText(QAbstractItemView* grid);

// ---- Files, text ----

bool DeleteDirTree(const QString& folder);
bool IsFileInUse(const QString& fileName);
QString RightChars(const QString& text, int n);
QString LeftChars(const QString& text, int n);
bool IsNumText(const QString& text);
bool NormDateText(const QString& text, QString& result);
