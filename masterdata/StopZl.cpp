#include "StopZl.h"

#include "Members.h"
#include "SysPub.h"

namespace {

// Raised inside the transaction to roll it back.
struct Stale
{
};

} // namespace

const StopZlKind* FindStopZlKind(const QString& kind)
{
    static const std::vector<StopZlKind> kinds = {
        {"GS",
         "禁用资料管理-商品",
         "Z_Goods",
         "Goodsnum",
         "Goodsname",
         "Isstop=1",
         "Isstop=0",
         {},
         "商品资料",
         "商品：",
         0},
        {"GYS",
         "禁用资料管理-供应商",
         "Z_Gys",
         "gysnum",
         "gysname",
         "isstop=1",
         "isstop=0",
         {},
         "供应商资料",
         "供应商：",
         1},
        {"KH",
         "禁用资料管理-客户",
         "Z_Kh",
         "khnum",
         "khname",
         "isstop=1",
         "isstop=0",
         {},
         "客户资料",
         "客户：",
         2},
        // A returning employee has no leaving date or reason.
        {"YG",
         "离职员工管理",
         "Z_Yg",
         "ygnum",
         "ygname",
         "isstop=1",
         "isstop=0, StopDay=NULL, StopWhy=?",
         {QStringLiteral("")},
         "员工资料",
         "员工：",
         3},
        {"HY",
         "禁用资料管理-会员",
         "Z_Member",
         "Cardnum",
         "Cardnum",
         "Ztnum=6",
         "Ztnum=1, ztname=?",
         {QStringLiteral("正常")},
         "会员资料",
         "会员卡号：",
         4},
    };
    for (const StopZlKind& k : kinds)
        if (k.kind.compare(kind, Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

SqlWithBinds StopZlListSql(const StopZlKind& k)
{
    return {
        QStringLiteral("SELECT * FROM %1 WHERE %2 ORDER BY %3").arg(k.table, k.stopped, k.keyCol),
        {}};
}

ActionOutcome ReactivateRecords(const StopZlKind& k, const QStringList& codes)
{
    ActionOutcome out;
    const QSqlDatabase db = DmFrm->ADOConnMain;
    try {
        RunInTransaction(db, [&] {
            for (const QString& code : codes) {
                const QVariant name = ScalarOn(db,
                                               QStringLiteral("SELECT %1 FROM %2 WHERE %3=? AND %4")
                                                   .arg(k.nameCol, k.table, k.keyCol, k.stopped),
                                               {code});
                if (!name.isValid() || MustExec(db,
                                                QStringLiteral("UPDATE %1 SET %2 WHERE %3=? AND %4")
                                                    .arg(k.table, k.enable, k.keyCol, k.stopped),
                                                Binds(k.enableBinds) << code) != 1)
                    throw Stale{};
                if (k.kind == QLatin1String("HY"))
                    Engine::Members::CheckCardExpiry(db, code);
                WriteLog(1, k.modName, QStringLiteral("反禁用"),
                         k.remark + name.toString().trimmed());
            }
        });
        out.done = true;
    } catch (const Stale&) {
        out.message =
            QStringLiteral("数据保存失败，可能被其他用户修改或删除，请“刷新”数据后再试！");
    }
    return out;
}
