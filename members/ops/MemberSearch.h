#pragma once

#include "Dm.h"

#include <QString>

// The conditions of the advanced member search. The search dialog fills
// them and hands them to the member list, which turns them into bound
// conditions of its own query: no text typed in the dialog ever becomes
// SQL.
namespace Members {

struct MemberSearch
{
    // A card-number range; a bound left empty leaves that side open.
    QString fromCard, toCard;
    QString name, phone, sex;
    int typeId = 0; // Z_Membertype.Autoid; 0: any type
    QString minzu, jiguan, whcd, srfw;
    QString introducer; // the introducing member's name
    QString salesman;   // the salesperson's name
    QString czy;        // the operator who issued the card
};

// The conditions as " AND col=?" terms over Z_Member's columns (unqualified,
// or qualified with `alias` + "." when given), with their values. Every box
// is compared trimmed; an empty one adds nothing.
SqlWithBinds MemberSearchWhere(const MemberSearch& s, const QString& alias = {});

// The whole search as a list query: the cards that meet the conditions, in
// card-number order.
SqlWithBinds MemberSearchSql(const MemberSearch& s);

// A query of the member windows: the rows in card-number order, the same
// rows without their order and the bound values (both take the same). The
// windows count the rows from the unordered text: counting the ordered one
// walks every card in card-number order, one table read per card.
struct MemberQuery
{
    QString sql, unordered;
    Binds binds;
};
MemberQuery MemberSearchQuery(const MemberSearch& s);
// The member list: the cards not disabled, of the type `typeId` (0: every
// type), and, when `text` is not empty, whose number, name or mnemonic
// holds it.
MemberQuery MemberListQuery(const QSqlDatabase& db, qint64 typeId, const QString& text);
// The member picker's find: the cards in use whose name and mnemonic
// (`findType` 0), number (1) or telephones (2) hold `text`.
MemberQuery MemberPickerQuery(const QSqlDatabase& db, int findType, const QString& text);

} // namespace Members
