#pragma once
#include "SqlDialect.h"

#include <QSqlDatabase>
#include <QString>
#include <memory>

class QSettings;

// ---- Operation log and rights ----

// The rights of a module, one column each in Sys_UserMod.
enum class Right { IsRun, Isadd, IsEdit, Isdel, Isfind, IsPrint, IsOut, IsIn, IsTabrow, Issh };

// Appends one row to Sys_logs dated by the server. Never fails its caller:
// an error only means the row is not written (the result is false).
bool WriteLog(int modtype, const QString& modname, const QString& edittype, const QString& rem);
// Ends the action with "您无权操作该功能！" when the operator's rights row for
// the module holds "ㄨ" in the right column. "Admin" passes every check; a
// missing row allows. Names, keys and columns compare without regard to case.
void CheckRight(const QString& modKey, Right right);
// The same test without a message or abort.
bool HasRight(const QString& modKey, Right right);
// The column of Sys_UserMod that holds a right.
QString RightColumn(Right right);

// ---- Codes, bill numbers, server clock ----

// Next master-data code after the last-added row that begins with the prefix
// (GS00001 for an empty table). `table` and `column` come from fixed lists.
QString NewZlCode(const QString& table, const QString& column, const QString& prefix);
// Next bill number of the server's day: code + yyyymmdd + four-digit
// sequence, shared by every bill type kept in the same header table. Call it
// inside the saving transaction: it holds the table's numbering lock until
// the transaction ends, so two operators never get one number. The 10,000th
// bill of a day is refused with a message (SilentAbort). A code that is not
// four letters throws std::invalid_argument.
QString NewBillnum(const QString& billType, const QString& table);
// `serverTime`, when the caller has read the server's time in the same
// transaction ("yyyy-MM-dd HH:mm:ss"), gives the day without reading it again.
QString NewBillnumOn(const QSqlDatabase& db, const QString& billType, const QString& table,
                     const QString& serverTime = QString());
// The day (yyyymmdd) and the day's sequence of a bill number as SQL
// expressions over Billnum: what the bill tables' day index holds and the
// numbering reads through it. On the server they compare bytewise.
QString BillnumDayExpr(Backend b);
QString BillnumSeqExpr(Backend b);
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
// Tells which side is older; always returns false.
bool CheckDatabaseVersion(const QString& version);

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
// ---- Files, text ----

bool DeleteDirTree(const QString& folder);
bool IsFileInUse(const QString& fileName);
QString RightChars(const QString& text, int n);
QString LeftChars(const QString& text, int n);
bool IsNumText(const QString& text);
bool NormDateText(const QString& text, QString& result);
