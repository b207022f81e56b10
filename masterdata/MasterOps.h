#pragma once

// The work of the master-data lists, without widgets: listing queries,
// saving a record, deleting and deactivating it with the refusals, and the
// category delete. The windows gather input, call these and show the
// outcome; the tests call them directly.

#include "Dm.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <vector>

// A column of another table that names a record of a family (by its code,
// or by its Autoid as text for the families without a code).
struct UseOf
{
    QString table;
    QString column;
};

// A copy of a record's name kept beside its code in another table.
struct NameCopy
{
    QString table;
    QString codeColumn;
    QString nameColumn;
};

// One family of master records kept in a list (with a category tree or
// flat) and checked against the bills before a delete. Every name here is a
// fixed text of the program, never input.
struct MasterKind
{
    QString table;           // Z_Kh
    QString codeCol;         // khnum
    QString nameCol;         // khname
    QString sortCol;         // khsortnum ("" when the family has no tree)
    bool groupExact = false; // sortCol names one group (a department), not a category tree
    QString sortNameCol;     // khsortname
    QString sortMod;         // Modname of its categories in Z_Sort
    QString prefix;          // automatic codes: prefix and a number, 7 characters
    QString billCol;         // its code column in Q_BillAllList ("" when bills never name it)
    QString balCol;          // running balance that forbids a delete ("" when none)
    QString modName;         // log rows: "客户资料"
    QString noun;            // "客户"
    QStringList columns;     // the other columns a save may write
    QStringList openingCols; // opening balances: written only before the start
    QStringList runningCols; // running balances: "0" on add, kept by the engine after
    // Other tables' columns that hold the code and follow a change of it
    // (table, column), for links that bills do not lock.
    QList<QPair<QString, QString>> codeRefs;
    // Texts of the refusals.
    QString msgNoCode, msgNoName, msgCodeTaken, msgSameName, msgStale, msgGone, msgBalance,
        msgInUse, msgStopStale;
    // Refusals of the category delete; empty: the texts shared by the families.
    QString msgCatChildren, msgCatRecords;

    // Families without a code ("" codeCol) are keyed by Autoid, which the
    // bills store as text.
    bool uniqueName = false; // a second record of the same name is refused
    QString msgNameTaken;
    std::vector<UseOf> uses;          // further places whose rows lock the code and refuse a delete
    bool billsBlockDelete = true;     // false: bills lock the code but do not stop a delete
    std::vector<UseOf> codeCopies;    // rows that carry the code and follow a change of it
    std::vector<NameCopy> nameCopies; // copies of the name that follow a rename
    QString builtinCode;              // a record of the program that is neither edited nor deleted
    QString msgBuiltinEdit, msgBuiltinDelete;
    bool openingBlocksDelete = false; // an opening balance refuses a delete as a running one does
    bool stamps = true;               // Createdate, CreateCzy and isstop written on add
    bool deactivates = true;          // isstop hides a record from the list
    QString delModName;               // log rows of a delete, when not modName
    QString delLogFmt;                // "%1" the name; default "<noun>：%1"
    QString orderBy;                  // the list's order; default the code
    bool sortExact = false;           // a category lists only its own rows
    QStringList findCols;             // quick find; default code, name and initials
};

const MasterKind& KhKind();
const MasterKind& GysKind();
const MasterKind& YgKind();

// The customer grades, by Gradenum.
const QStringList& KhGrades();

// A query and its bound values.
// The root of a category tree ("00", or no category): every record.
bool IsRootCategory(const QString& sortnum);

// The case-insensitive LIKE of the account set's back end.
QString LikeOperator();

// The list of a category (all when sortnum is "00" or empty; for a family
// grouped by department, the department's code, all when empty) and, when
// `find` is not empty, only rows whose code, name or initials hold it.
// Deactivated records are left out unless `withStopped`.
SqlWithBinds MasterListSql(const MasterKind& k, const QString& sortnum, const QString& find,
                           const QString& extraCols = {}, const QString& extraWhere = {},
                           const Binds& extraBinds = {}, bool withStopped = false);

// Whether any bill, approved or not, or any of the family's further uses
// names the code (the Autoid as text for families without a code).
bool CodeInUse(const MasterKind& k, const QString& code);

struct SaveRequest
{
    bool adding = true;
    qint64 autoid = 0;     // edit: the row
    QVariantMap loaded;    // edit: the row as the dialog loaded it
    bool autoCode = false; // add: take the next automatic code
    QString code;          // typed code (trimmed by the save)
    QString name;
    QVariantMap values; // the other columns (names from MasterKind::columns)
    bool sameNameAccepted = false;
};

struct SaveOutcome
{
    enum Kind { Saved, NoCode, NoName, CodeTaken, SameName, Stale, NameTaken };
    Kind kind = Saved;
    QString message; // the refusal or question to show
    qint64 autoid = 0;
    QString code;
};

// Saves one record in one transaction, with its log row. SameName is a
// question: ask it and save again with sameNameAccepted; families with
// unique names refuse with NameTaken instead. An edit whose row another
// operator changed or deleted since it was loaded is Stale. A code change of
// an edit is refused when bills use the old code, and otherwise carried to
// the rows that hold it; a rename is carried to the copies of the name.
SaveOutcome SaveMaster(const MasterKind& k, const SaveRequest& r);

struct ActionOutcome
{
    bool done = false;
    QString message; // the refusal when not done
};

// Deletes a record with its log row; refused when it has a balance or a bill
// names it, or when it is gone.
ActionOutcome DeleteMaster(const MasterKind& k, qint64 autoid);
// Sets isstop with its log row.
ActionOutcome DeactivateMaster(const MasterKind& k, qint64 autoid);
// An employee leaves: isstop with the leaving date and reason, and its log
// row "离职".
ActionOutcome SetYgLeaveOp(qint64 autoid, const QString& stopDay, const QString& stopWhy);

// Deletes a category of the family's tree (one with neither sub-categories
// nor records, deactivated ones included) with its log row.
ActionOutcome DeleteMasterCategory(const MasterKind& k, const QString& sortnum);

// The row's current values, empty when it is gone.
QVariantMap ReadMasterRow(const MasterKind& k, qint64 autoid);
// Whether the record is still there, without reading it.
bool MasterRowExists(const MasterKind& k, qint64 autoid);
// The columns a list of the table reads: every column but the pictures,
// and for each picture column X a flag HasX (1 when there is a picture).
QString ListColumns(const QString& table);
// The same as ReadMasterRow, holding the row until the transaction ends (a delete's read).
QVariantMap LockMasterRow(const MasterKind& k, qint64 autoid);

// The WHERE conditions of an advanced search, each value bound.
class SearchSql
{
public:
    explicit SearchSql(const QString& table);
    // A code range; a bound left empty leaves that side open.
    void Range(const QString& col, const QString& from, const QString& to);
    // col = the trimmed text, when there is any.
    void Equal(const QString& col, const QString& text);
    void Equal(const QString& col, const QVariant& value);
    // col begins with the text (a category and its sub-categories).
    void StartsWith(const QString& col, const QString& text);
    SqlWithBinds OrderBy(const QString& col) const;

private:
    SqlWithBinds m_q;
};
