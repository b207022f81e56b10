#pragma once

// The work of the master-data lists, without widgets: listing queries,
// saving a record, deleting and deactivating it with the refusals, and the
// category delete. The windows gather input, call these and show the
// outcome; the tests call them directly.

#include "Dm.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

// One family of master records kept in a list with a category tree and
// checked against the bills before a delete. Every name here is a fixed
// text of the program, never input.
struct MasterKind
{
    QString table;           // Z_Kh
    QString codeCol;         // khnum
    QString nameCol;         // khname
    QString sortCol;         // khsortnum ("" when the family has no tree)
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
    // Texts of the refusals.
    QString msgNoCode, msgNoName, msgCodeTaken, msgSameName, msgStale, msgGone, msgBalance,
        msgInUse, msgStopStale;
};

const MasterKind& KhKind();

// The customer grades, by Gradenum.
const QStringList& KhGrades();

// A query and its bound values.
struct SqlWithBinds
{
    QString sql;
    Binds binds;
};

// `text` as a LIKE pattern that matches it literally anywhere (the operator's
// % and _ match only themselves); use with " ESCAPE '\'".
QString LikeAnywhere(const QString& text);
QString LikeStartsWith(const QString& text);

// The list of a category (all when sortnum is "00" or empty) and, when
// `find` is not empty, only rows whose code, name or initials hold it.
// Deactivated records are left out unless `withStopped`.
SqlWithBinds MasterListSql(const MasterKind& k, const QString& sortnum, const QString& find,
                           const QString& extraCols = {}, bool withStopped = false);

// Whether any bill, approved or not, names the code.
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
    enum Kind { Saved, NoCode, NoName, CodeTaken, SameName, Stale };
    Kind kind = Saved;
    QString message; // the refusal or question to show
    qint64 autoid = 0;
    QString code;
};

// Saves one record in one transaction, with its log row. SameName is a
// question: ask it and save again with sameNameAccepted. An edit whose row
// another operator changed or deleted since it was loaded is Stale. A code
// change of an edit is refused when bills use the old code, and otherwise
// carried to the rows that hold it (member links).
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

// Deletes a category of the family's tree (one with neither sub-categories
// nor records, deactivated ones included) with its log row.
ActionOutcome DeleteMasterCategory(const MasterKind& k, const QString& sortnum);

// The row's current values, empty when it is gone.
QVariantMap ReadMasterRow(const MasterKind& k, qint64 autoid);
