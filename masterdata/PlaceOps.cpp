/*
 * Defines how the flat families are stored and checked: each MasterKind gives a family's table,
 * columns, messages, uniqueness rules and the tables that name its records, built once on first
 * call. usesIn reads the account set's schema so that warehouse and account checks cover every
 * matching table and column. Beside the kinds are the cash account creation, the balance
 * recalculation, and the add, rename and delete of expense item categories kept in Z_Sort.
 * Category changes run in one transaction each; a refusal is thrown as SortRefusal to roll it back
 * and comes out as the outcome's message.
 */
#include "PlaceOps.h"

#include "Engine.h"
#include "Schema.h"
#include "SysPub.h"

namespace {

// Every column of the bills, ledgers, stock and queue tables that holds one
// of `columns`: the places that name a record of a family by its code.
std::vector<UseOf> usesIn(const QStringList& prefixes, const QStringList& columns)
{
    // A table counts when its name starts with any prefix, case ignored; each of its columns named
    // in `columns`, case ignored, adds one entry, e.g. a table B_X with a column cknum gives {B_X,
    // cknum}.
    std::vector<UseOf> out;
    for (const Schema::Table& t : Schema::Tables(Schema::Db::AccountSet)) {
        bool ours = false;
        for (const QString& p : prefixes)
            ours = ours || t.name.startsWith(p, Qt::CaseInsensitive);
        if (!ours)
            continue;
        for (const Schema::Column& c : t.columns)
            if (columns.contains(c.name, Qt::CaseInsensitive))
                out.push_back({t.name, c.name});
    }
    return out;
}

const QString kItemStale = QStringLiteral("该数据之前已被其他用户修改或删除，无法修改保存！\r\r"
                                          "请退出编辑窗体,并“刷新”数据后重新选择！");

// The categories kept in Z_Sort for a family of items, and the items that
// copy a category's name.
struct OthSortFamily
{
    const char* modname;
    const char* itemTable;
    const char* logModName;
    const char* msgHasItems;
};
const OthSortFamily* othSortFamily(const QString& modname)
{
    // FARE is the only family of categories; the name is matched case-insensitively.
    static const OthSortFamily fams[] = {
        {.modname = "FARE",
         .itemTable = "Z_Fare",
         .logModName = "费用项目",
         .msgHasItems = "该类别中包含项目资料，必须删除所有费用项目后才能删除！"},
    };
    for (const OthSortFamily& f : fams)
        if (modname.compare(QLatin1String(f.modname), Qt::CaseInsensitive) == 0)
            return &f;
    // Any other module name is a caller error, not a refusal, and leaves the function as
    // std::invalid_argument.
    throw std::invalid_argument("OthSort: not a family of item categories");
}

// Raised inside a transaction to roll it back with a refusal.
struct SortRefusal
{
    QString message;
    // Set when a rename found no row to update.
    bool stale = false;
};

} // namespace

const MasterKind& BmKind()
{
    static const MasterKind k{
        .table = QStringLiteral("Z_Bm"),
        .codeCol = QStringLiteral("bmnum"),
        .nameCol = QStringLiteral("bmname"),
        .prefix = QStringLiteral("BM"),
        .billCol = QStringLiteral("bmnum"),
        .modName = QStringLiteral("部门资料"),
        .noun = QStringLiteral("部门"),
        .columns = QStringList{"Entmen", "rem"},
        .msgNoCode = QStringLiteral("请输入部门编码！"),
        .msgNoName = QStringLiteral("请输入部门名称！"),
        .msgCodeTaken = QStringLiteral("部门编码重复，请重新输入！"),
        .msgStale = QStringLiteral("保存失败！该部门被其他用户修改或删除，无法修改保存！\r\r"
                                   "请退出编辑窗体,并“刷新”数据后重新选择！"),
        .msgGone = QStringLiteral("所选部门：“%1”已被其他用户删除或修改！\r\r"
                                  "请点击：“刷新”按钮重新选择！"),
        .msgInUse = QStringLiteral("该部门中包含员工资料，必须删除员工信息后才能删除部门！"),
        .uniqueName = true,
        .msgNameTaken = QStringLiteral("部门名称重复，请重新输入！"),
        .uses = {{QStringLiteral("Z_Yg"), QStringLiteral("bmnum")}},
        // Bills lock a department's code, but only its employees stop a
        // delete: a bill keeps the code it was written with.
        .billsBlockDelete = false,
        .nameCopies = {{QStringLiteral("Z_Yg"), QStringLiteral("bmnum"), QStringLiteral("bmname")}},
        .stamps = false,
        .deactivates = false};
    return k;
}

const MasterKind& CkKind()
{
    // Built once on first call, so the tables and columns found by usesIn are those of the schema
    // at that moment.
    static const MasterKind k{
        .table = QStringLiteral("Z_Ck"),
        .codeCol = QStringLiteral("cknum"),
        .nameCol = QStringLiteral("ckname"),
        .prefix = QStringLiteral("CK"),
        .modName = QStringLiteral("仓库资料"),
        .noun = QStringLiteral("仓库"),
        .columns = QStringList{"Entmen", "Cktype", "Cktypenum", "rem"},
        .msgNoCode = QStringLiteral("请输入仓库编码！"),
        .msgNoName = QStringLiteral("请输入仓库名称！"),
        .msgCodeTaken = QStringLiteral("仓库编号重复，请重新输入！"),
        .msgStale = QStringLiteral("保存失败！ 该仓库已被其他用户修改或删除，无法修改保存！\r\r"
                                   "请退出编辑窗体,并“刷新”数据后重新选择！"),
        .msgGone = QStringLiteral("所选仓库：“%1”已被其他用户删除或修改！\r\r"
                                  "请点击：“刷新”按钮后重试！"),
        .msgInUse = QStringLiteral("该仓库已被使用，无法删除！可通过禁用方式，使其不再显示！"),
        .uniqueName = true,
        .msgNameTaken = QStringLiteral("仓库名称重复，请重新输入！"),
        // Any bill, approved or not, the opening stock, the stock, the
        // ledger and the cost queue: approving a bill later would post stock
        // to a warehouse that no longer exists.
        .uses = usesIn(
            {QStringLiteral("B_"), QStringLiteral("V_"), QStringLiteral("Oth_")},
            {QStringLiteral("Cknum"), QStringLiteral("SelCkNum"), QStringLiteral("Incknum")}),
        .codeCopies = {{QStringLiteral("Z_Goods"), QStringLiteral("Mrcknum")}},
        .nameCopies = {{QStringLiteral("Z_Goods"), QStringLiteral("Mrcknum"),
                        QStringLiteral("Mrckname")}},
        .stamps = false,
        .deactivates = false,
        .delLogFmt = QStringLiteral("删除仓库：%1")};
    return k;
}

const MasterKind& BankKind()
{
    static const MasterKind k{
        .table = QStringLiteral("Z_Bank"),
        .codeCol = QStringLiteral("Banknum"),
        .nameCol = QStringLiteral("Bankname"),
        .prefix = QStringLiteral("BK"),
        .billCol = QStringLiteral("banknum"),
        .balCol = QStringLiteral("BankBal"),
        .modName = QStringLiteral("结算账户"),
        .noun = QStringLiteral("账户"),
        .columns = QStringList{"Yhname", "Yhnum", "rem"},
        .openingCols = QStringList{"QcBankBal"},
        .runningCols = QStringList{"BankBal"},
        .msgNoCode = QStringLiteral("请输入账户编码！"),
        .msgNoName = QStringLiteral("请输入账户名称！"),
        .msgCodeTaken = QStringLiteral("账户编号重复，请重新输入！"),
        .msgStale = QStringLiteral("保存失败！该结算账户被其他用户修改或删除，无法修改保存！\r\r"
                                   "请退出编辑窗体,并“刷新”数据后重新选择！"),
        .msgGone = QStringLiteral("所选结算账户：“%1”已被其他用户删除或修改！\r\r"
                                  "请点击：“刷新”按钮重新选择！"),
        .msgBalance = QStringLiteral("该结算账户余额不为0，不能删除！"),
        .msgInUse = QStringLiteral("该结算账户已在业务中使用，不能删除！"),
        .uniqueName = true,
        .msgNameTaken = QStringLiteral("账户名称重复，请重新输入！"),
        // The bills' second account (the transfer's receiving one), member
        // top-ups and the accounts ledger name accounts as well.
        .uses = usesIn({QStringLiteral("B_"), QStringLiteral("V_")},
                       {QStringLiteral("Banknum"), QStringLiteral("inBanknum")}),
        .builtinCode = QString::fromLatin1(CashBanknum),
        .msgBuiltinEdit = QStringLiteral("现金账户是系统默认账户，不能修改！"),
        .msgBuiltinDelete = QStringLiteral("现金账户是系统默认账户，不能删除！"),
        .openingBlocksDelete = true,
        .stamps = false,
        .deactivates = false,
        .delModName = QStringLiteral("结算账户资料")};
    return k;
}

const MasterKind& FareKind()
{
    // No code column: items of this family are identified by Autoid, which the picker returns as
    // text.
    static const MasterKind k{
        .table = QStringLiteral("Z_Fare"),
        .nameCol = QStringLiteral("Farename"),
        .sortCol = QStringLiteral("Sortnum"),
        .sortNameCol = QStringLiteral("Sortname"),
        .sortMod = QStringLiteral("FARE"),
        .modName = QStringLiteral("费用项目"),
        .noun = QStringLiteral("费用项目"),
        .columns = QStringList{"Sortnum", "Sortname", "Rem"},
        .msgNoName = QStringLiteral("必须输入费用项目！"),
        .msgStale = kItemStale,
        .msgGone = QStringLiteral("所选费用项目：“%1”已被其他用户删除或修改！\r\r"
                                  "请点击：“刷新”按钮后重新选择！"),
        .msgInUse = QStringLiteral("该费用项目存在业务记录，无法删除！"),
        .uniqueName = true,
        .msgNameTaken = QStringLiteral("费用项目已存在，请重新输入！"),
        .uses = {{QStringLiteral("B_ZjFareList"), QStringLiteral("Fareitemsnum")}},
        .stamps = false,
        .deactivates = false,
        .delLogFmt = QStringLiteral("项目名称：%1"),
        .orderBy = QStringLiteral("Autoid"),
        .sortExact = true};
    return k;
}

const MasterKind& OthIOKind()
{
    // Also without a code column; listed by type number, then by Autoid.
    static const MasterKind k{
        .table = QStringLiteral("Z_OthIO"),
        .nameCol = QStringLiteral("OthIoname"),
        .modName = QStringLiteral("其他收支项目"),
        .noun = QStringLiteral("项目"),
        .columns = QStringList{"Othiotypenum", "Othiotype", "Rem"},
        .msgNoName = QStringLiteral("必须输入收支项目！"),
        .msgStale = kItemStale,
        .msgGone = QStringLiteral("所选项目：“%1”已被其他用户删除或修改！\r\r"
                                  "请点击：“刷新”按钮后重新选择！"),
        .msgInUse = QStringLiteral("该收支项目存在业务记录，无法删除！"),
        .uniqueName = true,
        .msgNameTaken = QStringLiteral("收支项目已存在，请重新输入！"),
        // The lines of other receipts and payments name their items; a
        // deleted item would leave them naming nothing.
        .uses = {{QStringLiteral("B_ZjOthGetList"), QStringLiteral("Getitemsnum")},
                 {QStringLiteral("B_ZjOthPayList"), QStringLiteral("Payitemsnum")}},
        .stamps = false,
        .deactivates = false,
        .orderBy = QStringLiteral("Othiotypenum, Autoid")};
    return k;
}

const QStringList& CkTypes()
{
    // The names of the warehouse types, in this order.
    static const QStringList t{"普通仓", "赠品仓"};
    return t;
}

const QStringList& OthIOTypes()
{
    // Order matches the header's direction numbering: 0 income, 1 expense.
    static const QStringList t{"其他收入", "其他支出"};
    return t;
}

void EnsureCashAccount()
{
    // The check and the insert share one transaction, so the account is added only when no row has
    // either its code or its name.
    RunInTransaction(MainDb(), [] {
        const QString code = QString::fromLatin1(CashBanknum);
        const QString name = QStringLiteral("现金");
        // An account that took the name meanwhile keeps it.
        if (ScalarOn(MainDb(),
                     QStringLiteral("SELECT 1 FROM Z_Bank WHERE Banknum=? OR Bankname=? LIMIT 1"),
                     {code, name})
                .isValid())
            return;
        // Starts at zero opening and running balance, with XJ as its mnemonic.
        MustExec(MainDb(),
                 QStringLiteral("INSERT INTO Z_Bank (Banknum, Bankname, py, QcBankBal, BankBal) "
                                "VALUES (?, ?, ?, 0, 0)"),
                 {code, name, QStringLiteral("XJ")});
    });
}

void RecalcBankBalances(const QStringList& banknums)
{
    // All accounts are recalculated in one transaction; each code is trimmed first. An empty list
    // changes nothing.
    RunInTransaction(MainDb(), [&] {
        for (const QString& b : banknums)
            Engine::C_UpDateBal(MainDb(), QString(), QString(), b.trimmed(), 0);
    });
}

QString OthSortName(const QString& modname, qint64 autoid)
{
    // Passes the family's own spelling of the module, so "fare" is looked up as FARE; an unknown
    // category returns an empty string.
    return ScalarOn(MainDb(),
                    QStringLiteral("SELECT Sortname FROM Z_Sort WHERE Modname=? AND Autoid=?"),
                    {othSortFamily(modname)->modname, autoid})
        .toString()
        .trimmed();
}

OthSortOutcome SaveOthSort(const QString& modname, qint64 autoid, const QString& name)
{
    const OthSortFamily& f = *othSortFamily(modname);
    const QString mod = QLatin1String(f.modname);
    const QString n = name.trimmed();
    OthSortOutcome out;
    // A blank name is refused before any database access.
    if (n.isEmpty()) {
        out.message = QStringLiteral("必须输入类别名称！");
        return out;
    }
    try {
        RunInTransaction(MainDb(), [&] {
            // Excludes the category being renamed, so keeping its own name is not a duplicate.
            if (ScalarOn(MainDb(),
                         QStringLiteral("SELECT 1 FROM Z_Sort WHERE Modname=? AND Sortname=? "
                                        "AND Autoid<>? LIMIT 1"),
                         {mod, n, autoid})
                    .isValid())
                throw SortRefusal{QStringLiteral("类别名称重复，请重新录入！")};
            if (autoid == 0) {
                // One level under a root that is not stored ("0").
                MustExec(MainDb(),
                         QStringLiteral("INSERT INTO Z_Sort (Modname, Sortname, Fnum, Cj) VALUES "
                                        "(?, ?, '0', 1)"),
                         {mod, n});
                // The name was just checked to be unique in the family, so reading it back finds
                // the new row.
                out.autoid =
                    ScalarOn(MainDb(),
                             QStringLiteral("SELECT Autoid FROM Z_Sort WHERE Modname=? AND "
                                            "Fnum='0' AND Sortname=?"),
                             {mod, n})
                        .toLongLong();
                WriteLog(1, QString::fromUtf8(f.logModName), QStringLiteral("新增类别"),
                         QStringLiteral("类别：%1").arg(n));
            } else {
                // Exactly one row must change; 0 means another user deleted the category, and the
                // refusal marks the outcome stale.
                if (MustExec(MainDb(),
                             QStringLiteral("UPDATE Z_Sort SET Sortname=? WHERE Modname=? AND "
                                            "Autoid=?"),
                             {n, mod, autoid}) != 1)
                    throw SortRefusal{QStringLiteral("所选类别已被其他用户修改或删除！"), true};
                // Items store the category's Autoid as text in Sortnum and keep a copy of its
                // name, which is rewritten here in the same transaction.
                MustExec(MainDb(),
                         QStringLiteral("UPDATE %1 SET Sortname=? WHERE Sortnum=?")
                             .arg(QLatin1String(f.itemTable)),
                         {n, QString::number(autoid)});
                out.autoid = autoid;
                WriteLog(1, QString::fromUtf8(f.logModName), QStringLiteral("编辑类别"),
                         QStringLiteral("类别：%1").arg(n));
            }
        });
        // Reached only when the transaction ran through; other exceptions than SortRefusal leave
        // the function.
        out.done = true;
    } catch (const SortRefusal& r) {
        out.message = r.message;
        out.stale = r.stale;
    }
    return out;
}

OthSortOutcome DeleteOthSort(const QString& modname, qint64 autoid)
{
    const OthSortFamily& f = *othSortFamily(modname);
    OthSortOutcome out;
    try {
        RunInTransaction(MainDb(), [&] {
            const QVariant name =
                ScalarOn(MainDb(),
                         QStringLiteral("SELECT Sortname FROM Z_Sort WHERE Modname=? AND Autoid=?"),
                         {QLatin1String(f.modname), autoid});
            // Ending the transaction without a refusal reports success, so the caller removes the
            // node as for a real delete.
            if (!name.isValid())
                return; // already gone: the window only drops the node
            // A category is deleted only when no item refers to it; its items must be deleted
            // first.
            if (ScalarOn(MainDb(),
                         QStringLiteral("SELECT 1 FROM %1 WHERE Sortnum=? LIMIT 1")
                             .arg(QLatin1String(f.itemTable)),
                         {QString::number(autoid)})
                    .isValid())
                throw SortRefusal{QString::fromUtf8(f.msgHasItems)};
            MustExec(MainDb(), QStringLiteral("DELETE FROM Z_Sort WHERE Modname=? AND Autoid=?"),
                     {QLatin1String(f.modname), autoid});
            WriteLog(1, QString::fromUtf8(f.logModName), QStringLiteral("删除类别"),
                     QStringLiteral("类别：%1").arg(name.toString().trimmed()));
        });
        out.done = true;
        // Set also when the category was already gone, with no log written.
        out.autoid = autoid;
    } catch (const SortRefusal& r) {
        out.message = r.message;
        out.stale = r.stale;
    }
    return out;
}
