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

} // namespace Members
