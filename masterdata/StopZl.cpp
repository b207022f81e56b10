/*
 * Lists the deactivated records of one of five record families and re-enables the ones the
 * operator picks. FindStopZlKind holds a static table in which each family names its table, its
 * key and name columns, and the SQL fragments that test for and undo deactivation. StopZlListSql
 * and ReactivateRecords splice those fragments into their statements. ReactivateRecords handles
 * all chosen codes inside one RunInTransaction call. A row that no longer passes the deactivated
 * test throws Stale, which ends the batch and becomes the refusal message.
 */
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
    // The "YG" entry is initialised by position, so its values must follow the member order of
    // StopZlKind exactly. Its single bind fills the "StopWhy=?" placeholder in its enable text.
    static const std::vector<StopZlKind> kinds = {
        {.kind = "GS",
         .title = "禁用资料管理-商品",
         .table = "Z_Goods",
         .keyCol = "Goodsnum",
         .nameCol = "Goodsname",
         .stopped = "Isstop=1",
         .enable = "Isstop=0",
         .modName = "商品资料",
         .remark = "商品："},
        {.kind = "GYS",
         .title = "禁用资料管理-供应商",
         .table = "Z_Gys",
         .keyCol = "gysnum",
         .nameCol = "gysname",
         .stopped = "isstop=1",
         .enable = "isstop=0",
         .modName = "供应商资料",
         .remark = "供应商：",
         .tabType = 1},
        {.kind = "KH",
         .title = "禁用资料管理-客户",
         .table = "Z_Kh",
         .keyCol = "khnum",
         .nameCol = "khname",
         .stopped = "isstop=1",
         .enable = "isstop=0",
         .modName = "客户资料",
         .remark = "客户：",
         .tabType = 2},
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
        {.kind = "HY",
         .title = "禁用资料管理-会员",
         .table = "Z_Member",
         .keyCol = "Cardnum",
         .nameCol = "Cardnum",
         .stopped = "Ztnum=6",
         .enable = "Ztnum=1, ztname=?",
         .enableBinds = {QStringLiteral("正常")},
         .modName = "会员资料",
         .remark = "会员卡号：",
         .tabType = 4},
    };
    // The match ignores case, so "gs" finds the "GS" family. The returned pointer refers into the
    // static vector and stays valid for the life of the program.
    for (const StopZlKind& k : kinds)
        if (k.kind.compare(kind, Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

SqlWithBinds StopZlListSql(const StopZlKind& k)
{
    // The table, condition and key column are spliced in as text, not bound. This is why the bind
    // list is empty: none of the stopped conditions has a placeholder.
    return {
        QStringLiteral("SELECT * FROM %1 WHERE %2 ORDER BY %3").arg(k.table, k.stopped, k.keyCol),
        {}};
}

ActionOutcome ReactivateRecords(const StopZlKind& k, const QStringList& codes)
{
    ActionOutcome out;
    // All reads and writes of the batch go through the main connection.
    const QSqlDatabase db = DmFrm->ADOConnMain;
    try {
        RunInTransaction(db, [&] {
            for (const QString& code : codes) {
                // The lookup repeats the stopped condition. A row that another operator has
                // already re-enabled or deleted therefore yields an invalid QVariant.
                const QVariant name = ScalarOn(db,
                                               QStringLiteral("SELECT %1 FROM %2 WHERE %3=? AND %4")
                                                   .arg(k.nameCol, k.table, k.keyCol, k.stopped),
                                               {code});
                // Binds run in placeholder order: first the family's enable values, then the code.
                // For "HY" that is "正常" for ztname, then the card number. The update must touch
                // exactly one row; otherwise the batch is abandoned.
                if (!name.isValid() || MustExec(db,
                                                QStringLiteral("UPDATE %1 SET %2 WHERE %3=? AND %4")
                                                    .arg(k.table, k.enable, k.keyCol, k.stopped),
                                                Binds(k.enableBinds) << code) != 1)
                    throw Stale{};
                // For the member family only, the card is checked right after its status is set
                // back, still inside the same transaction.
                if (k.kind == QLatin1String("HY"))
                    Engine::Members::CheckCardExpiry(db, code);
                // One log row is written per record. Its remark is the family's prefix followed by
                // the trimmed name, for example "商品：" plus the goods name.
                WriteLog(1, k.modName, QStringLiteral("反禁用"),
                         k.remark + name.toString().trimmed());
            }
        });
        // This runs only when the whole transaction returned without a throw.
        out.done = true;
    } catch (const Stale&) {
        // Only Stale is caught here. Any other exception passes on to the caller, and done stays
        // false.
        out.message =
            QStringLiteral("数据保存失败，可能被其他用户修改或删除，请“刷新”数据后再试！");
    }
    return out;
}
