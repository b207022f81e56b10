// The member ledger and the points redemptions with the names of their
// card, goods and warehouse, as the member reports and the redemption
// dialog read them.
#include "SchemaParts.h"

namespace Schema {

namespace {

const char* kMember =
    "SELECT b.*, m.Membertypenum, m.Hyname AS HyName, m.sex AS Sex, m.Phone, m.tel AS Tel,"
    " m.Ztnum, m.ztname AS Ztname, m.IsYxq, m.IsYxcs AS IsYxCS, m.Linkkhnum AS LinkKHNum,"
    " m.Membertype, m.Linkkhname AS LinkKhname, m.Py, m.IsStop, m.IsSel"
    " FROM B_Member b LEFT JOIN Z_Member m ON m.Cardnum = b.Cardnum";

const char* kMemberJfdh =
    "SELECT j.*, m.Membertypenum, m.Hyname AS HyName, m.Phone, m.tel AS Tel,"
    " m.Linkkhnum AS LinkKHNum, g.Goodsname, g.GoodsSortnum, g.Goodssortname AS GoodsSortname,"
    " g.spec AS Spec, g.Bar, g.Hstypenum AS HsTypenum, g.Hstype AS HsType, g.Pinpai AS PinPai,"
    " g.candi AS Candi, g.hw AS Hw, g.Bzq, g.Bxq, g.Py, g.Isstop AS isStop,"
    " g.Units AS BasicUnits, g.Sel, c.ckname AS Ckname"
    " FROM B_MemberJFDH j"
    " LEFT JOIN Z_Ck c ON c.cknum = j.Cknum"
    " LEFT JOIN Z_Goods g ON g.Goodsnum = j.goodsnum"
    " LEFT JOIN Z_Member m ON m.Cardnum = j.Cardnum";

} // namespace

void AddMemberViews(std::vector<View>& out)
{
    out.push_back({QStringLiteral("Q_Member"), QString::fromLatin1(kMember)});
    out.push_back({QStringLiteral("Q_Memberjfdh"), QString::fromLatin1(kMemberJfdh)});
}

} // namespace Schema
