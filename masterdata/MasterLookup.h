#pragma once

#include <QSqlDatabase>
#include <QString>

// Finding a master record (supplier, customer, warehouse, settlement
// account, employee, department) from what a clerk typed or from a stored
// code. One place for every window, so that a box in a bill's header, a
// line's warehouse cell and the goods dialog read a typed text alike.
namespace MasterLookup {

enum class Kind { Gys, Kh, Ck, Bank, Yg, Bm };

// Whether deactivated records (isstop = 1) are found. New entries take
// active records only; a box that shows what is already stored (a goods'
// default supplier that was deactivated later) must still find it.
enum class Deactivated { Skip, Match };
// Whether a partner's pinyin initials (py) count as typed text. Kinds
// without initials ignore it.
enum class Initials { Ignore, Match };

struct Found
{
    bool ok = false;
    QString code, name;
    QString contact;       // partners: contact, two spaces and telephone
    QString bmnum, bmname; // employees: their department
};

// The first record (in the order of entry) whose code or name equals the
// trimmed text, or its initials when asked; nothing for an empty text.
Found FindTyped(const QSqlDatabase& db, Kind kind, const QString& text, Deactivated deactivated,
                Initials initials);
// The record of a code (a picker's answer, a stored code, an option).
Found FindByCode(const QSqlDatabase& db, Kind kind, const QString& code, Deactivated deactivated);

} // namespace MasterLookup
