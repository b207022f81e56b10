#include "MemberCardCommands.h"

#include "CardOp.h"
#include "CzEdit.h"
#include "MainMenu.h"
#include "MemberList.h"
#include "SelectMember.h"

namespace client {

void InstallMemberCardCommands()
{
    SetMenuTarget(QStringLiteral("N63"), [] { OpenMembers(); });
    SetMenuTarget(QStringLiteral("N62"), [] { OpenMemberTypes(); });
    SetMenuTarget(QStringLiteral("N83"), [] { ShowCzEdit(); });
    // The card operations of the main menu: the operator types or picks
    // the card.
    for (const auto& [item, mode] :
         {std::pair{"N85", "gs"}, std::pair{"N86", "jg"}, std::pair{"N87", "hk"},
          std::pair{"N91", "xk"}, std::pair{"N92", "tk"}, std::pair{"N97", "psdedit"},
          std::pair{"N99", "psdcz"}}) {
        const QString m = QLatin1String(mode);
        SetMenuTarget(QLatin1String(item), [m] { ShowCardOp(m, QString(), 2); });
    }
}

} // namespace client
