#pragma once

#include "Engine.h"

#include <QString>

// The member settings of the account set (columns of its options row): the
// card type an issue proposes and what issuing a card requires.
namespace Members {

struct MemberSettings
{
    QString typeName; // empty: no type proposed
    int typeId = 0;
    bool mustSalesman = false;   // Ishymastywy
    bool mustPersonData = false; // IsHyMastZL: name and a telephone number
    // A sale discounted below `share` per cent of the price earns no points
    // (stored; the points of a sale do not read it yet).
    bool noPointsBelowShare = false;
    int share = 0;
};

MemberSettings ReadMemberSettings();
// The settings "恢复默认" restores.
MemberSettings DefaultMemberSettings();
// Writes them to the open options row, which every part of the program
// reads. Refused: the share missing while points are withheld.
Engine::Outcome SaveMemberSettings(const MemberSettings& s);

} // namespace Members
