/*
 * Category trees kept in Z_Sort for the goods, customer and supplier families, the only three that
 * SortFamilyOf registers. Each operation resolves its family, rejects bad input before touching
 * the database, then does its reads and writes inside one transaction through refusable. A refusal
 * is thrown as CategoryRefusal, which unwinds the transaction and comes back as a SortOutcome with
 * done false. The root has the code "00" and a child's code is its parent's code followed by a
 * zero-padded number. The parent's Maxchild holds the highest number ever handed out, so a deleted
 * child's code is never reused.
 */
#include "SortOps.h"

#include "Dm.h"
#include "SysPub.h"

#include <QHash>
#include <QSqlQuery>
#include <stdexcept>

namespace {

const QString kRoot = QStringLiteral("00");

// The code is trimmed, and both an empty code and "00" stand for the root.
bool isRoot(const QString& sortnum)
{
    const QString s = sortnum.trimmed();
    return s.isEmpty() || s == kRoot;
}

// Raised inside a transaction to roll it back with a refusal.
struct CategoryRefusal
{
    QString message;
    bool stale = false;
};

// Keys, the table name and column names are converted as Latin-1; the texts shown to the user are
// decoded as UTF-8.
SortFamily family(const char* mod, const char* caption, const char* logModule, const char* noun,
                  const char* rootName, const char* listKey, const char* table, const char* sortCol,
                  const char* sortNameCol)
{
    SortFamily f;
    f.modname = QLatin1String(mod);
    f.caption = QString::fromUtf8(caption);
    f.logModule = QString::fromUtf8(logModule);
    f.noun = QString::fromUtf8(noun);
    f.rootName = QString::fromUtf8(rootName);
    f.listKey = QLatin1String(listKey);
    f.table = QLatin1String(table);
    f.sortCol = QLatin1String(sortCol);
    f.sortNameCol = QLatin1String(sortNameCol);
    return f;
}

// done is set only once the transaction returns normally. Only CategoryRefusal is caught and
// turned into a message with its stale flag; any other exception propagates to the caller.
template <typename Fn> SortOutcome refusable(Fn&& fn)
{
    SortOutcome out;
    try {
        RunInTransaction(MainDb(), [&] {
            out = SortOutcome{};
            fn(out);
        });
        out.done = true;
    } catch (const CategoryRefusal& r) {
        out = SortOutcome{};
        out.message = r.message;
        out.stale = r.stale;
    }
    return out;
}

} // namespace

const SortFamily& SortFamilyOf(const QString& modname)
{
    // The table is built once, on the first call; C++ makes the initialisation of this local
    // static thread-safe.
    static const QHash<QString, SortFamily> families = [] {
        QHash<QString, SortFamily> h;
        for (const SortFamily& f : {family("GS", "商品", "商品资料", "商品", "全部商品", "goods",
                                           "Z_Goods", "GoodsSortnum", "Goodssortname"),
                                    family("KH", "客户", "客户资料", "客户", "全部客户", "kh",
                                           "Z_Kh", "khsortnum", "khsortname"),
                                    family("GYS", "供应商", "供应商资料", "供应商", "全部供应商",
                                           "gys", "Z_Gys", "GysSortnum", "Gyssortname")})
            h.insert(f.modname, f);
        return h;
    }();
    // The lookup trims and upper-cases its argument, so " kh " finds the KH family.
    const auto it = families.constFind(modname.trimmed().toUpper());
    if (it == families.constEnd())
        throw std::invalid_argument("SortFamilyOf: not a coded category tree");
    return *it;
}

QString SortNameOf(const QString& modname, const QString& sortnum)
{
    const SortFamily& f = SortFamilyOf(modname);
    // The root is always looked up as "00". When its row is missing the root answers with the
    // family's rootName, while any other missing category answers with an empty string.
    const QVariant n = ScalarOn(
        MainDb(), QStringLiteral("SELECT Sortname FROM Z_Sort WHERE Modname=? AND Sortnum=?"),
        {f.modname, isRoot(sortnum) ? kRoot : sortnum.trimmed()});
    if (n.isValid())
        return n.toString().trimmed();
    return isRoot(sortnum) ? f.rootName : QString();
}

bool SortExists(const QString& modname, const QString& sortnum)
{
    return isRoot(sortnum) || !SortNameOf(modname, sortnum).isEmpty();
}

int SortChildCount(const QString& modname, const QString& sortnum)
{
    // Only direct children are counted, meaning rows whose Fnum is this code; deeper descendants
    // are not.
    return ScalarOn(MainDb(),
                    QStringLiteral("SELECT COUNT(*) FROM Z_Sort WHERE Modname=? AND Fnum=?"),
                    {SortFamilyOf(modname).modname, isRoot(sortnum) ? kRoot : sortnum.trimmed()})
        .toInt();
}

SortOutcome AddSort(const QString& modname, const QString& parentCode, const QString& nameIn)
{
    const SortFamily& f = SortFamilyOf(modname);
    const QString name = nameIn.trimmed();
    const QString parent = isRoot(parentCode) ? kRoot : parentCode.trimmed();
    if (name.isEmpty())
        return {false, QStringLiteral("必须输入分类名称！")};
    return refusable([&](SortOutcome& out) {
        QSqlQuery p = RunQuery(MainDb(),
                               QStringLiteral("SELECT Autoid, Cj, Maxchild FROM Z_Sort "
                                              "WHERE Modname=? AND Sortnum=?"),
                               {f.modname, parent});
        qint64 parentId = 0;
        int level = 1;
        qint64 highest = 0;
        if (p.next()) {
            parentId = p.value(0).toLongLong();
            // A null Cj on the parent is read as level 1.
            level = p.value(1).isNull() ? 1 : p.value(1).toInt();
            highest = p.value(2).toLongLong();
        } else if (parent == kRoot) {
            // An account set without its root row: the root comes back, so
            // that it can keep the numbering of its children.
            MustExec(MainDb(),
                     QStringLiteral("INSERT INTO Z_Sort (Modname, Sortnum, Sortname, Fnum, Cj, "
                                    "ismr, Maxchild) VALUES (?, '00', ?, '0', 1, 1, 0)"),
                     {f.modname, f.rootName});
            parentId = ScalarOn(MainDb(),
                                QStringLiteral("SELECT Autoid FROM Z_Sort WHERE Modname=? AND "
                                               "Sortnum='00'"),
                                {f.modname})
                           .toLongLong();
        } else {
            throw CategoryRefusal{QStringLiteral("所选类别已被其他用户删除，无法添加下级类别！\r\r"
                                                 "请点击：“刷新”按钮后重新选择！"),
                                  true};
        }
        // level is the parent's level, and the child would sit at level + 1. A parent already at
        // MaxSortLevel (10) refuses new children.
        if (level >= MaxSortLevel)
            throw CategoryRefusal{QStringLiteral("分类层级已达到10级上限，无法再建立下级分类！")};
        // Sibling names must differ; the comparison uses the trimmed new name against the stored
        // names under the same parent.
        if (ScalarOn(MainDb(),
                     QStringLiteral("SELECT 1 FROM Z_Sort WHERE Modname=? AND Fnum=? AND "
                                    "Sortname=?"),
                     {f.modname, parent, name})
                .isValid())
            throw CategoryRefusal{QStringLiteral("同级类别名称重复，请重新录入！")};

        // The next number: past the highest ever handed out and past every
        // child there is (rows written before the mark was kept).
        const QString prefix = parent == kRoot ? QString() : parent;
        // Worked example: under the root with highest 3, the new code is "0004". Under "0004" with
        // highest 12, it is "0004013".
        const int width = parent == kRoot ? 4 : 3;
        QSqlQuery c = RunQuery(
            MainDb(), QStringLiteral("SELECT Sortnum FROM Z_Sort WHERE Modname=? AND Fnum=?"),
            {f.modname, parent});
        int children = 0;
        while (c.next()) {
            ++children;
            const QString code = c.value(0).toString().trimmed();
            bool ok = false;
            // A child code whose suffix is not a number, or that does not start with the parent's
            // code, does not count toward the highest number.
            const qint64 n = code.mid(prefix.size()).toLongLong(&ok);
            if (ok && code.startsWith(prefix, Qt::CaseInsensitive))
                highest = std::max(highest, n);
        }
        // The 200-child limit counts every row under this parent, whatever its code looks like.
        if (children >= MaxSortChildren)
            throw CategoryRefusal{QStringLiteral("每个分类最多建立200个下级类别！")};
        const qint64 next = highest + 1;
        // Numbering stops at 9999 under the root and at 999 below it, even if fewer than 200
        // children exist.
        if (next > (width == 4 ? 9999 : 999))
            throw CategoryRefusal{QStringLiteral("分类数据溢出，无法继续建立！")};
        const QString code = prefix + QStringLiteral("%1").arg(next, width, 10, QLatin1Char('0'));
        MustExec(MainDb(),
                 QStringLiteral("INSERT INTO Z_Sort (Modname, Sortnum, Sortname, Fnum, Cj, ismr, "
                                "Maxchild) VALUES (?, ?, ?, ?, ?, 0, 0)"),
                 {f.modname, code, name, parent, level + 1});
        // Recording next as Maxchild keeps a later add from handing out this number again after
        // the child is deleted.
        MustExec(MainDb(), QStringLiteral("UPDATE Z_Sort SET Maxchild=? WHERE Autoid=?"),
                 {next, parentId});
        WriteLog(1, f.logModule, QStringLiteral("新增类别"), QStringLiteral("类别：") + name);
        out.sortnum = code;
    });
}

SortOutcome RenameSort(const QString& modname, const QString& sortnum, const QString& loadedName,
                       const QString& nameIn)
{
    const SortFamily& f = SortFamilyOf(modname);
    const QString name = nameIn.trimmed();
    const QString code = sortnum.trimmed();
    if (isRoot(code))
        return {false, QStringLiteral("根节点不能修改！")};
    if (name.isEmpty())
        return {false, QStringLiteral("必须输入分类名称！")};
    return refusable([&](SortOutcome& out) {
        QSqlQuery q = RunQuery(
            MainDb(),
            QStringLiteral("SELECT Sortname, Fnum FROM Z_Sort WHERE Modname=? AND Sortnum=?"),
            {f.modname, code});
        // A missing row, or a stored name that differs from the one the dialog loaded, means
        // another operator got there first, so the rename is refused as stale.
        if (!q.next() || q.value(0).toString().trimmed() != loadedName.trimmed())
            throw CategoryRefusal{QStringLiteral("所选类别已被其他用户修改或删除！"), true};
        const QString fnum = q.value(1).toString().trimmed();
        // The duplicate check runs only when the name actually changes, and it leaves the
        // category's own row out of the comparison.
        if (name != loadedName.trimmed() &&
            ScalarOn(MainDb(),
                     QStringLiteral("SELECT 1 FROM Z_Sort WHERE Modname=? AND Fnum=? AND "
                                    "Sortname=? AND Sortnum<>?"),
                     {f.modname, fnum, name, code})
                .isValid())
            throw CategoryRefusal{QStringLiteral("同级类别名称重复，请重新录入！")};
        MustExec(MainDb(),
                 QStringLiteral("UPDATE Z_Sort SET Sortname=? WHERE Modname=? AND Sortnum=?"),
                 {name, f.modname, code});
        // The records filed in this category carry its name; those of its
        // sub-categories carry their own.
        if (!f.table.isEmpty())
            MustExec(MainDb(),
                     QStringLiteral("UPDATE %1 SET %2=? WHERE %3=?")
                         .arg(f.table, f.sortNameCol, f.sortCol),
                     {name, code});
        WriteLog(1, f.logModule, QStringLiteral("编辑类别"), QStringLiteral("类别：") + name);
        out.sortnum = code;
    });
}

SortOutcome DeleteSort(const QString& modname, const QString& sortnum)
{
    const SortFamily& f = SortFamilyOf(modname);
    const QString code = sortnum.trimmed();
    if (isRoot(code))
        return {false, QStringLiteral("根节点不能修改！")};
    return refusable([&](SortOutcome&) {
        const QVariant name = ScalarOn(
            MainDb(), QStringLiteral("SELECT Sortname FROM Z_Sort WHERE Modname=? AND Sortnum=?"),
            {f.modname, code});
        if (!name.isValid())
            return; // already gone: the window only drops the node
        if (ScalarOn(MainDb(),
                     QStringLiteral("SELECT 1 FROM Z_Sort WHERE Modname=? AND Fnum=? LIMIT 1"),
                     {f.modname, code})
                .isValid())
            throw CategoryRefusal{
                QStringLiteral("该类别中包含有下级类别，必须删除所有下级类别后才能删除！")};
        // The record check looks for any row at all with this code, so deactivated records also
        // block the delete.
        if (!f.table.isEmpty() &&
            ScalarOn(MainDb(),
                     QStringLiteral("SELECT 1 FROM %1 WHERE %2=? LIMIT 1").arg(f.table, f.sortCol),
                     {code})
                .isValid())
            throw CategoryRefusal{
                QStringLiteral("该类别中包含%1资料，必须删除所有包含的%1信息后才能删除！")
                    .arg(f.noun)};
        MustExec(MainDb(), QStringLiteral("DELETE FROM Z_Sort WHERE Modname=? AND Sortnum=?"),
                 {f.modname, code});
        WriteLog(1, f.logModule, QStringLiteral("删除类别"),
                 QStringLiteral("类别：") + name.toString().trimmed());
    });
}
