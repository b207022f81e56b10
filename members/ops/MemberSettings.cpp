/*
 * Maps the member settings to and from columns of the shared options row DmFrm->ADOSys. Saving
 * first checks the share. It then sets every column and posts the row, calling Cancel when the
 * post fails.
 */
#include "MemberSettings.h"

#include "Dm.h"

namespace Members {

MemberSettings ReadMemberSettings()
{
    const AcctOptions& o = DmFrm->ADOSys;
    MemberSettings s;
    s.typeName = o.Text(Opt::MrMemberType);
    s.typeId = o.Text(Opt::MrMemberTypenum).toInt();
    // A type number without a type name is dropped, so typeId is 0 whenever typeName is empty.
    if (s.typeName.isEmpty())
        s.typeId = 0;
    s.mustSalesman = o.Bool(Opt::Ishymastywy);
    s.mustPersonData = o.Bool(Opt::IsHyMastZL);
    s.noPointsBelowShare = o.Bool(Opt::IsHyZKNoJF);
    // The share is read only while points are withheld; otherwise it reads as 0.
    s.share = s.noPointsBelowShare ? int(o.Num(Opt::HyzkNojflu)) : 0;
    return s;
}

MemberSettings DefaultMemberSettings()
{
    MemberSettings s;
    s.mustPersonData = true;
    return s;
}

Engine::Outcome SaveMemberSettings(const MemberSettings& s)
{
    Engine::Outcome r;
    if (s.noPointsBelowShare && s.share <= 0) {
        r.message = QStringLiteral("消费折扣不积分时必须录入折扣率");
        return r;
    }
    AcctOptions& o = DmFrm->ADOSys;
    // The type is kept only as a complete pair. A name with id 0, or an id with a blank name,
    // clears both columns.
    const bool typed = !s.typeName.trimmed().isEmpty() && s.typeId > 0;
    o.Set(Opt::MrMemberType, typed ? s.typeName.trimmed() : QString());
    o.Set(Opt::MrMemberTypenum, typed ? QString::number(s.typeId) : QString());
    o.Set(Opt::Ishymastywy, s.mustSalesman ? 1 : 0);
    o.Set(Opt::IsHyMastZL, s.mustPersonData ? 1 : 0);
    o.Set(Opt::IsHyZKNoJF, s.noPointsBelowShare ? 1 : 0);
    o.Set(Opt::HyzkNojflu, s.noPointsBelowShare ? s.share : 0);
    if (!o.Post()) {
        o.Cancel();
        r.message = QStringLiteral("会员设置保存失败！");
        return r;
    }
    r.ok = true;
    return r;
}

} // namespace Members
