#pragma once

#include <QSqlDatabase>
#include <QString>
#include <vector>

// The templates of a bill type on this PC, without windows: the rows of
// Sys_billPrint in the configuration database and their files in the
// configuration folder's Report/ folder. The chooser and its add dialog
// call these; so do the tests.
namespace BillPrintOps {

// The base name of a bill type's template files ("GoodsIn" for "CGRK"),
// empty for a code that prints no bill.
QString BaseName(const QString& code);
// Report/ in the configuration folder: the operator's templates.
QString ReportDir();
// The factory template of a base name, shipped with the program.
QString FactoryFile(const QString& baseName);
// The file of a template: Report/<prtFile>.rmf. Empty when prtFile is not a
// plain file name (a stored name can never reach outside the folder).
QString TemplateFile(const QString& prtFile);

struct Row
{
    int prtnum = 0;
    QString billname, prtname, prtFile, rem;
};
// The templates of a bill type in Prtnum order.
std::vector<Row> List(const QSqlDatabase& cfg, const QString& code);

// The end of an operation: `ok`, or the message to show the operator.
struct Outcome
{
    bool ok = false;
    QString message;
    int prtnum = 0;
    QString prtFile;
    // A template whose file had gone: its row has been removed.
    bool rowDropped = false;
};

// Adds a template: copies the factory file to the next number's file
// (overwriting a file left behind) and inserts its row, as one step: when
// the row cannot be written the copy is removed again and DbError raised.
Outcome Add(const QSqlDatabase& cfg, const QString& code, const QString& billName,
            const QString& name, const QString& rem);
// Renames a template: only its name and remark change; a template whose
// file has gone is removed instead.
Outcome Rename(const QSqlDatabase& cfg, const QString& code, int prtnum, const QString& name,
               const QString& rem);
// Deletes a template and its file, refused while the file is in use.
Outcome Remove(const QSqlDatabase& cfg, const QString& code, int prtnum);

// What the operator is about to do with a template's file.
enum class Use { Rename, Design, Preview, Print };
// The template's file for the use; when the file has gone, its row is
// removed and the outcome carries the message of the use.
Outcome FileFor(const QSqlDatabase& cfg, const QString& code, int prtnum, Use use);

// The templates this program has open in a designer or a preview: a file in
// use cannot be deleted. The guard marks a file for its lifetime.
class InUse
{
public:
    explicit InUse(const QString& path);
    ~InUse();
    InUse(const InUse&) = delete;
    InUse& operator=(const InUse&) = delete;

private:
    QString m_key;
};
// Open here, or locked by another program.
bool IsInUse(const QString& path);

} // namespace BillPrintOps
