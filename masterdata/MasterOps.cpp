#include "MasterOps.h"

#include "PubState.h"
#include "SqlDialect.h"
#include "SysPub.h"
#include "Syspy.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>

namespace {

QSqlDatabase mainDb()
{
    return DmFrm->ADOConnMain;
}

QString likeOp()
{
    return Dialect::LikeCI(Dialect::Of(mainDb()));
}

QString escapeLike(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

bool isRoot(const QString& sortnum)
{
    const QString s = sortnum.trimmed();
    return s.isEmpty() || s == QLatin1String("00");
}

// Values as the dialog compares them: trimmed text, numbers by value.
bool sameValue(const QVariant& a, const QVariant& b)
{
    const QString ta = a.toString().trimmed();
    const QString tb = b.toString().trimmed();
    if (ta == tb)
        return true;
    bool okA = false, okB = false;
    const double da = ta.isEmpty() ? 0 : ta.toDouble(&okA);
    const double db = tb.isEmpty() ? 0 : tb.toDouble(&okB);
    if ((okA || ta.isEmpty()) && (okB || tb.isEmpty()))
        return std::abs(da - db) < 1e-9;
    return false;
}

QVariantMap readRow(const MasterKind& k, qint64 autoid)
{
    QSqlQuery q = RunQuery(mainDb(), QStringLiteral("SELECT * FROM %1 WHERE Autoid=?").arg(k.table),
                           {autoid});
    QVariantMap m;
    if (!q.next())
        return m;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        m.insert(rec.fieldName(i).toLower(), rec.value(i));
    return m;
}

QVariant valueOf(const QVariantMap& row, const QString& col)
{
    return row.value(col.toLower());
}

bool codeExists(const MasterKind& k, const QString& code, qint64 exceptAutoid)
{
    return ScalarOn(mainDb(),
                    QStringLiteral("SELECT Autoid FROM %1 WHERE %2=? AND Autoid<>?")
                        .arg(k.table, k.codeCol),
                    {code, exceptAutoid})
        .isValid();
}

bool nameExists(const MasterKind& k, const QString& name, qint64 exceptAutoid)
{
    return ScalarOn(mainDb(),
                    QStringLiteral("SELECT Autoid FROM %1 WHERE %2=? AND Autoid<>?")
                        .arg(k.table, k.nameCol),
                    {name, exceptAutoid})
        .isValid();
}

// Raised inside a transaction to roll it back with a refusal.
struct Refusal
{
    SaveOutcome::Kind kind;
    QString message;
};

} // namespace

const MasterKind& KhKind()
{
    static const MasterKind k = [] {
        MasterKind m;
        m.table = QStringLiteral("Z_Kh");
        m.codeCol = QStringLiteral("khnum");
        m.nameCol = QStringLiteral("khname");
        m.sortCol = QStringLiteral("khsortnum");
        m.sortNameCol = QStringLiteral("khsortname");
        m.sortMod = QStringLiteral("KH");
        m.prefix = QStringLiteral("KH");
        m.billCol = QStringLiteral("Khnum");
        m.balCol = QStringLiteral("khbal");
        m.modName = QStringLiteral("客户资料");
        m.noun = QStringLiteral("客户");
        m.columns =
            QStringList{"khsortnum", "khsortname", "Gradenum", "Grade",   "Area",     "Hytype",
                        "lxman",     "tel",        "fax",      "phone",   "address",  "post",
                        "email",     "QQ",         "Bankname", "banknum", "shengfen", "diqu",
                        "xianshi",   "xysum",      "JsDay",    "rem"};
        m.openingCols = QStringList{"Qcys", "Qcyus", "Qckhbal"};
        m.runningCols = QStringList{"YsSum", "YusSum", "khbal"};
        m.msgNoCode = QStringLiteral("请输入客户编号！");
        m.msgNoName = QStringLiteral("请输入客户名称！");
        m.msgCodeTaken = QStringLiteral("客户编号已存在，请重新输入！");
        m.msgSameName = QStringLiteral("资料中已存在同名的客户，是否继续保存？");
        m.msgStale = QStringLiteral("保存失败！ 该客户数据被其他用户修改或删除，无法修改保存！"
                                    "\r\r请退出编辑窗体,并“刷新”数据后重新选择！");
        m.msgGone = QStringLiteral("所选客户：“%1”已被其他用户删除或修改！\r\r"
                                   "请点击：“刷新”按钮后重新选择！");
        m.msgBalance = QStringLiteral("该客户存在往来余额！不能删除！");
        m.msgInUse = QStringLiteral("该客户存在业务记录，无法删除！可通过禁用方式，使其不再显示！");
        m.msgStopStale = QStringLiteral("该客户数据之前已被其他用户修改或删除，无法修改保存！"
                                        "\r\r请“刷新”数据后重试！");
        return m;
    }();
    return k;
}

const QStringList& KhGrades()
{
    static const QStringList g{"零售客户", "批发客户", "会员客户", "委托代销客户",
                               "一级客户", "二级客户", "三级客户"};
    return g;
}

QString LikeAnywhere(const QString& text)
{
    return QLatin1Char('%') + escapeLike(text) + QLatin1Char('%');
}

QString LikeStartsWith(const QString& text)
{
    return escapeLike(text) + QLatin1Char('%');
}

SqlWithBinds MasterListSql(const MasterKind& k, const QString& sortnum, const QString& find,
                           const QString& extraCols, bool withStopped)
{
    SqlWithBinds r;
    r.sql = QStringLiteral("SELECT *%1 FROM %2 WHERE %3")
                .arg(extraCols, k.table,
                     withStopped ? QStringLiteral("1=1") : QStringLiteral("isstop=0"));
    if (!k.sortCol.isEmpty() && !isRoot(sortnum)) {
        r.sql += QStringLiteral(" AND %1 %2 ? ESCAPE '\\'").arg(k.sortCol, likeOp());
        r.binds << LikeStartsWith(sortnum.trimmed());
    }
    const QString text = find.trimmed();
    if (!text.isEmpty()) {
        const QString pat = LikeAnywhere(text);
        r.sql += QStringLiteral(" AND (%1 %3 ? ESCAPE '\\' OR %2 %3 ? ESCAPE '\\'"
                                " OR COALESCE(py,'') %3 ? ESCAPE '\\')")
                     .arg(k.codeCol, k.nameCol, likeOp());
        r.binds << pat << pat << pat;
    }
    r.sql += QStringLiteral(" ORDER BY %1").arg(k.codeCol);
    return r;
}

bool CodeInUse(const MasterKind& k, const QString& code)
{
    if (k.billCol.isEmpty() || code.trimmed().isEmpty())
        return false;
    return ScalarOn(mainDb(),
                    QStringLiteral("SELECT 1 FROM Q_BillAllList WHERE %1=? LIMIT 1").arg(k.billCol),
                    {code.trimmed()})
        .isValid();
}

QVariantMap ReadMasterRow(const MasterKind& k, qint64 autoid)
{
    return readRow(k, autoid);
}

SaveOutcome SaveMaster(const MasterKind& k, const SaveRequest& r)
{
    SaveOutcome out;
    const QString code = r.code.trimmed();
    const QString name = r.name.trimmed();
    const bool autoCode = r.adding && r.autoCode;
    if (!autoCode && code.isEmpty())
        return {SaveOutcome::NoCode, k.msgNoCode};
    if (name.isEmpty())
        return {SaveOutcome::NoName, k.msgNoName};
    for (auto it = r.values.begin(); it != r.values.end(); ++it)
        if (!k.columns.contains(it.key(), Qt::CaseInsensitive) &&
            !k.openingCols.contains(it.key(), Qt::CaseInsensitive))
            throw std::invalid_argument("SaveMaster: column not in the family's list");

    const QString oldCode =
        r.adding ? QString() : valueOf(r.loaded, k.codeCol).toString().trimmed();
    const QString oldName =
        r.adding ? QString() : valueOf(r.loaded, k.nameCol).toString().trimmed();
    const bool codeChanged = !r.adding && code.compare(oldCode, Qt::CaseInsensitive) != 0;
    const bool nameChanged = r.adding || name != oldName;
    const bool started = DmFrm->ADOSys.IsOpen() && DmFrm->ADOSys.Bool(Opt::IsSysStat);

    // The question comes before the transaction; the checks that refuse run
    // again inside it.
    if (nameChanged && !r.sameNameAccepted && nameExists(k, name, r.adding ? -1 : r.autoid))
        return {SaveOutcome::SameName, k.msgSameName};

    try {
        RunInTransaction(mainDb(), [&] {
            out = SaveOutcome{};
            QString finalCode = code;
            if (autoCode)
                finalCode = NewZlCode(k.table, k.codeCol, k.prefix);
            else if ((r.adding || codeChanged) &&
                     codeExists(k, finalCode, r.adding ? -1 : r.autoid))
                throw Refusal{SaveOutcome::CodeTaken, k.msgCodeTaken};

            QStringList cols{k.nameCol, QStringLiteral("py")};
            Binds binds{name, GetPy(name, 2, 255)};
            for (auto it = r.values.begin(); it != r.values.end(); ++it) {
                if (started && k.openingCols.contains(it.key(), Qt::CaseInsensitive))
                    continue;
                cols << it.key();
                binds << it.value();
            }
            if (r.adding || !started) {
                // Before the start the running balances are zero (the start
                // carries the openings into them); a record added after the
                // start begins with nothing at all.
                for (const QString& c : k.runningCols) {
                    cols << c;
                    binds << 0;
                }
                if (started)
                    for (const QString& c : k.openingCols) {
                        cols << c;
                        binds << 0;
                    }
            }

            if (r.adding) {
                cols << k.codeCol << QStringLiteral("Createdate") << QStringLiteral("CreateCzy")
                     << QStringLiteral("isstop");
                binds << finalCode << GetServerDateOn(mainDb()) << PubState.Username << 0;
                QStringList marks;
                for (int i = 0; i < cols.size(); ++i)
                    marks << QStringLiteral("?");
                MustExec(
                    mainDb(),
                    QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                        .arg(k.table, cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                    binds);
                out.autoid =
                    ScalarOn(
                        mainDb(),
                        QStringLiteral("SELECT Autoid FROM %1 WHERE %2=?").arg(k.table, k.codeCol),
                        {finalCode})
                        .toLongLong();
                WriteLog(1, k.modName, QStringLiteral("新增"),
                         QStringLiteral("新增%1：%2").arg(k.noun, name));
            } else {
                // Still as the dialog loaded it?
                const QVariantMap now = readRow(k, r.autoid);
                if (now.isEmpty())
                    throw Refusal{SaveOutcome::Stale, k.msgStale};
                QStringList watched{k.codeCol, k.nameCol};
                watched << k.columns;
                if (!started)
                    watched << k.openingCols;
                for (const QString& c : watched)
                    if (r.loaded.contains(c.toLower()) &&
                        !sameValue(valueOf(now, c), valueOf(r.loaded, c)))
                        throw Refusal{SaveOutcome::Stale, k.msgStale};
                if (codeChanged) {
                    if (oldCode.startsWith(k.prefix, Qt::CaseInsensitive) || CodeInUse(k, oldCode))
                        throw Refusal{SaveOutcome::Stale, k.msgStale};
                    cols << k.codeCol;
                    binds << finalCode;
                }
                QStringList sets;
                for (const QString& c : cols)
                    sets << c + QStringLiteral("=?");
                binds << r.autoid;
                if (MustExec(mainDb(),
                             QStringLiteral("UPDATE %1 SET %2 WHERE Autoid=?")
                                 .arg(k.table, sets.join(QLatin1Char(','))),
                             binds) != 1)
                    throw Refusal{SaveOutcome::Stale, k.msgStale};
                if (codeChanged && k.table == QLatin1String("Z_Kh"))
                    MustExec(mainDb(),
                             QStringLiteral("UPDATE Z_Member SET Linkkhnum=? WHERE Linkkhnum=?"),
                             {finalCode, oldCode});
                out.autoid = r.autoid;
                WriteLog(1, k.modName, QStringLiteral("编辑"),
                         QStringLiteral("%1：%2").arg(k.noun, name));
            }
            out.code = finalCode;
        });
    } catch (const Refusal& f) {
        return {f.kind, f.message};
    }
    return out;
}

ActionOutcome DeleteMaster(const MasterKind& k, qint64 autoid)
{
    ActionOutcome out;
    try {
        RunInTransaction(mainDb(), [&] {
            const QVariantMap row = readRow(k, autoid);
            if (row.isEmpty())
                throw Refusal{SaveOutcome::Stale, k.msgGone.arg(QString())};
            const QString name = valueOf(row, k.nameCol).toString().trimmed();
            if (!k.balCol.isEmpty() && std::abs(valueOf(row, k.balCol).toDouble()) > 1e-9)
                throw Refusal{SaveOutcome::Stale, k.msgBalance};
            if (CodeInUse(k, valueOf(row, k.codeCol).toString()))
                throw Refusal{SaveOutcome::Stale, k.msgInUse};
            if (MustExec(mainDb(), QStringLiteral("DELETE FROM %1 WHERE Autoid=?").arg(k.table),
                         {autoid}) != 1)
                throw Refusal{SaveOutcome::Stale, k.msgGone.arg(name)};
            WriteLog(1, k.modName, QStringLiteral("删除"),
                     QStringLiteral("%1：%2").arg(k.noun, name));
        });
        out.done = true;
    } catch (const Refusal& f) {
        out.message = f.message;
    }
    return out;
}

ActionOutcome DeactivateMaster(const MasterKind& k, qint64 autoid)
{
    ActionOutcome out;
    try {
        RunInTransaction(mainDb(), [&] {
            const QVariantMap row = readRow(k, autoid);
            if (row.isEmpty() ||
                MustExec(mainDb(),
                         QStringLiteral("UPDATE %1 SET isstop=1 WHERE Autoid=? AND isstop=0")
                             .arg(k.table),
                         {autoid}) != 1)
                throw Refusal{SaveOutcome::Stale, k.msgStopStale};
            WriteLog(
                1, k.modName, QStringLiteral("禁用"),
                QStringLiteral("%1：%2").arg(k.noun, valueOf(row, k.nameCol).toString().trimmed()));
        });
        out.done = true;
    } catch (const Refusal& f) {
        out.message = f.message;
    }
    return out;
}

ActionOutcome DeleteMasterCategory(const MasterKind& k, const QString& sortnum)
{
    ActionOutcome out;
    const QString s = sortnum.trimmed();
    if (isRoot(s)) {
        out.message = QStringLiteral("根节点不能修改！");
        return out;
    }
    try {
        RunInTransaction(mainDb(), [&] {
            const QVariant name = ScalarOn(
                mainDb(),
                QStringLiteral("SELECT Sortname FROM Z_Sort WHERE Modname=? AND Sortnum=?"),
                {k.sortMod, s});
            if (!name.isValid())
                return; // already gone: the window only drops the node
            if (ScalarOn(mainDb(),
                         QStringLiteral("SELECT 1 FROM Z_Sort WHERE Modname=? AND Fnum=? LIMIT 1"),
                         {k.sortMod, s})
                    .isValid())
                throw Refusal{
                    SaveOutcome::Stale,
                    QStringLiteral("该类别中包含有下级类别，必须删除所有下级类别后才能删除！")};
            if (ScalarOn(
                    mainDb(),
                    QStringLiteral("SELECT 1 FROM %1 WHERE %2=? LIMIT 1").arg(k.table, k.sortCol),
                    {s})
                    .isValid())
                throw Refusal{
                    SaveOutcome::Stale,
                    QStringLiteral("该类别中包含%1资料，必须删除所有包含的%1信息后才能删除！")
                        .arg(k.noun)};
            MustExec(mainDb(), QStringLiteral("DELETE FROM Z_Sort WHERE Modname=? AND Sortnum=?"),
                     {k.sortMod, s});
            WriteLog(1, k.modName, QStringLiteral("删除类别"),
                     QStringLiteral("类别：%1").arg(name.toString().trimmed()));
        });
        out.done = true;
    } catch (const Refusal& f) {
        out.message = f.message;
    }
    return out;
}
