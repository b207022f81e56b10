/*
 * Implements the data operations on master records. It holds the static MasterKind description of
 * each family (customers, suppliers, employees), builds the list and search SQL, and runs the
 * transactional save, delete, deactivate and category delete. SaveMaster runs checkMasterInput
 * before any transaction. Inside RunInTransaction it then calls takeMasterCode and masterColumns,
 * followed by insertMaster or updateMaster. Steps inside a transaction throw Refusal to roll it
 * back, and the public function turns that into a SaveOutcome or ActionOutcome message. Rows are
 * read through readRow, whose lower-cased keys let valueOf look up a column in any spelling.
 */
#include "MasterOps.h"

#include "PubState.h"
#include "Schema.h"
#include "SortOps.h"
#include "SqlDialect.h"
#include "SysPub.h"
#include "Syspy.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <cmath>
#include <optional>

namespace {

// Values as the dialog compares them: trimmed text, numbers by value,
// pictures byte for byte.
bool sameValue(const QVariant& a, const QVariant& b)
{
    // A blob on either side is compared byte for byte. Everything else goes on to the text and
    // number comparison.
    if (a.typeId() == QMetaType::QByteArray || b.typeId() == QMetaType::QByteArray)
        return a.toByteArray() == b.toByteArray();
    const QString ta = a.toString().trimmed();
    const QString tb = b.toString().trimmed();
    // Equal trimmed texts match at once. Otherwise both are tried as numbers, so "12.50" equals
    // "12.5", and an empty text counts as 0, so "" equals "0".
    if (ta == tb)
        return true;
    bool okA = false, okB = false;
    const double da = ta.isEmpty() ? 0 : ta.toDouble(&okA);
    const double db = tb.isEmpty() ? 0 : tb.toDouble(&okB);
    // Both sides must parse as numbers or be empty. "abc" against "abd" falls through to false.
    if ((okA || ta.isEmpty()) && (okB || tb.isEmpty()))
        return std::abs(da - db) < 1e-9;
    return false;
}

// Returns an empty map when no row has this Autoid. Callers treat that as the record being gone.
QVariantMap readRow(const MasterKind& k, qint64 autoid, bool lock = false)
{
    // A row read to be deleted is held: a bill that names the record and
    // commits meanwhile is seen by the look for its uses, and a bill being
    // saved with it (which holds the row shared) makes the delete wait.
    // SQLite's single writer already serialises the two.
    const bool pg = Dialect::Of(MainDb()) == Backend::PostgreSQL;
    QSqlQuery q = RunQuery(MainDb(),
                           QStringLiteral("SELECT * FROM %1 WHERE Autoid=?").arg(k.table) +
                               (lock && pg ? QStringLiteral(" FOR UPDATE") : QString()),
                           {autoid});
    QVariantMap m;
    if (!q.next())
        return m;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        m.insert(rec.fieldName(i).toLower(), rec.value(i));
    return m;
}

// Employees hold a person's name; customers and suppliers may.
PyName pyNameOf(const MasterKind& k)
{
    // Matches the table names exactly. Any other family gets PyName::Thing for its initials.
    if (k.table == QLatin1String("Z_Yg"))
        return PyName::Person;
    if (k.table == QLatin1String("Z_Kh") || k.table == QLatin1String("Z_Gys"))
        return PyName::Partner;
    return PyName::Thing;
}

QVariant valueOf(const QVariantMap& row, const QString& col)
{
    // Lower-cases the column to match the keys readRow stored.
    return row.value(col.toLower());
}

bool codeExists(const MasterKind& k, const QString& code, qint64 exceptAutoid)
{
    // "Autoid<>?" leaves the edited row out of the search for duplicates. An add passes -1 here.
    return ScalarOn(MainDb(),
                    QStringLiteral("SELECT Autoid FROM %1 WHERE %2=? AND Autoid<>?")
                        .arg(k.table, k.codeCol),
                    {code, exceptAutoid})
        .isValid();
}

bool nameExists(const MasterKind& k, const QString& name, qint64 exceptAutoid)
{
    return ScalarOn(MainDb(),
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

// Built once on first call and handed out by reference. Fields not named here take MasterKind's
// defaults.
const MasterKind& KhKind()
{
    static const MasterKind k{
        .table = QStringLiteral("Z_Kh"),
        .codeCol = QStringLiteral("khnum"),
        .nameCol = QStringLiteral("khname"),
        .sortCol = QStringLiteral("khsortnum"),
        .sortNameCol = QStringLiteral("khsortname"),
        .sortMod = QStringLiteral("KH"),
        .prefix = QStringLiteral("KH"),
        .billCol = QStringLiteral("Khnum"),
        .balCol = QStringLiteral("khbal"),
        .modName = QStringLiteral("客户资料"),
        .noun = QStringLiteral("客户"),
        .columns =
            QStringList{"khsortnum", "khsortname", "Gradenum", "Grade",   "Area",     "Hytype",
                        "lxman",     "tel",        "fax",      "phone",   "address",  "post",
                        "email",     "QQ",         "Bankname", "banknum", "shengfen", "diqu",
                        "xianshi",   "xysum",      "JsDay",    "rem"},
        .openingCols = QStringList{"Qcys", "Qcyus", "Qckhbal"},
        .runningCols = QStringList{"YsSum", "YusSum", "khbal"},
        .codeRefs = {{"Z_Member", "Linkkhnum"}},
        .msgNoCode = QStringLiteral("请输入客户编号！"),
        .msgNoName = QStringLiteral("请输入客户名称！"),
        .msgCodeTaken = QStringLiteral("客户编号已存在，请重新输入！"),
        .msgSameName = QStringLiteral("资料中已存在同名的客户，是否继续保存？"),
        .msgStale = QStringLiteral("保存失败！ 该客户数据被其他用户修改或删除，无法修改保存！"
                                   "\r\r请退出编辑窗体,并“刷新”数据后重新选择！"),
        .msgGone = QStringLiteral("所选客户：“%1”已被其他用户删除或修改！\r\r"
                                  "请点击：“刷新”按钮后重新选择！"),
        .msgBalance = QStringLiteral("该客户存在往来余额！不能删除！"),
        .msgInUse = QStringLiteral("该客户存在业务记录，无法删除！可通过禁用方式，使其不再显示！"),
        .msgStopStale = QStringLiteral("该客户数据之前已被其他用户修改或删除，无法修改保存！"
                                       "\r\r请“刷新”数据后重试！"),
        .codeCopies = {{QStringLiteral("Z_Member"), QStringLiteral("Linkkhnum")}}};
    return k;
}

// The automatic-code prefix "SP" differs from the category module "GYS". NewZlCode numbers with
// the prefix, and updateMaster refuses to change a code that begins with it.
const MasterKind& GysKind()
{
    static const MasterKind k{
        .table = QStringLiteral("Z_Gys"),
        .codeCol = QStringLiteral("gysnum"),
        .nameCol = QStringLiteral("gysname"),
        .sortCol = QStringLiteral("GysSortnum"),
        .sortNameCol = QStringLiteral("Gyssortname"),
        .sortMod = QStringLiteral("GYS"),
        .prefix = QStringLiteral("SP"),
        .billCol = QStringLiteral("gysnum"),
        .balCol = QStringLiteral("gysbal"),
        .modName = QStringLiteral("供应商资料"),
        .noun = QStringLiteral("供应商"),
        .columns =
            QStringList{"GysSortnum", "Gyssortname", "lxman", "tel", "fax", "phone", "Address",
                        "post", "email", "http", "bankname", "banknum", "xysum", "JsDay", "rem"},
        .openingCols = QStringList{"Qcyf", "Qcyuf", "QcGysBal"},
        .runningCols = QStringList{"YfSum", "YufSum", "gysbal"},
        // The goods' default supplier follows the code.
        .codeRefs = {{"Z_Goods", "Mrgysnum"}},
        .msgNoCode = QStringLiteral("必须输入供应商编码！"),
        .msgNoName = QStringLiteral("必须输入供应商名称！"),
        .msgCodeTaken = QStringLiteral("供应商编号已存在，请重新输入！"),
        .msgSameName = QStringLiteral("资料中已存在同名的供应商，是否继续保存？"),
        .msgStale = QStringLiteral("该供应商数据之前已被其他用户修改或删除，无法修改保存！"
                                   "\r\r请退出编辑窗体,并“刷新”数据后重新选择！"),
        .msgGone = QStringLiteral("所选供应商：“%1”已被其他用户删除或修改！\r\r"
                                  "请点击：“刷新”按钮后重新选择！"),
        .msgBalance = QStringLiteral("该供应商存在往来余额！不能删除！"),
        .msgInUse =
            QStringLiteral("该供应商存在业务记录，无法删除！可通过禁用方式，使其不再显示！"),
        .msgStopStale = QStringLiteral("该供应商数据之前已被其他用户修改或删除，无法修改保存！"
                                       "\r\r请“刷新”数据后重新选择！")};
    return k;
}

// Employees are grouped by department code with groupExact, so a list shows one department
// exactly. With no balCol and no openingCols, DeleteMaster finds no balance for them. With no
// sortMod, their category operations have no module to match.
const MasterKind& YgKind()
{
    static const MasterKind k{
        .table = QStringLiteral("Z_Yg"),
        .codeCol = QStringLiteral("ygnum"),
        .nameCol = QStringLiteral("ygname"),
        .sortCol = QStringLiteral("bmnum"),
        .groupExact = true,
        .sortNameCol = QStringLiteral("bmname"),
        .prefix = QStringLiteral("YG"),
        .billCol = QStringLiteral("ygnum"),
        .modName = QStringLiteral("员工资料"),
        .noun = QStringLiteral("员工"),
        .columns = QStringList{"bmnum",   "bmname",  "sex",    "birthday",  "Workday", "zhiwu",
                               "Xueli",   "Zhuanye", "HYZK",   "ZZmm",      "Minzu",   "Jg",
                               "Address", "Phone",   "qq",     "Email",     "Lytype",  "school",
                               "sfznum",  "basicgz", "Khbank", "Khbanknum", "Photo",   "Rem"},
        // Member cards name the employee who sold them.
        .codeRefs = {{"Z_Member", "ygnum"}},
        .msgNoCode = QStringLiteral("必须输入员工编码！"),
        .msgNoName = QStringLiteral("必须输入员工名称！"),
        .msgCodeTaken = QStringLiteral("员工编号已存在，请重新输入！"),
        .msgSameName = QStringLiteral("资料中已存在同名的员工，是否继续保存？"),
        .msgStale = QStringLiteral("保存失败！ 员工数据已被其他用户修改或删除，无法修改保存！"
                                   "\r\r请退出编辑窗体,并“刷新”数据后重新选择！"),
        .msgGone = QStringLiteral("所选员工：“%1”已被其他用户删除或修改！\r\r"
                                  "请点击：“刷新”按钮后重新选择！"),
        .msgInUse = QStringLiteral("该员工存在业务记录，无法删除！可通过禁用方式，使其不再显示！"),
        .msgStopStale =
            QStringLiteral("数据保存失败，可能被其他用户修改或删除，请“刷新”数据后再试！")};
    return k;
}

const QStringList& KhGrades()
{
    static const QStringList g{"零售客户", "批发客户", "会员客户", "委托代销客户",
                               "一级客户", "二级客户", "三级客户"};
    return g;
}

// Each blob column becomes a 0/1 flag so a list never fetches the pictures. Photo, for example,
// becomes "CASE WHEN Photo IS NULL THEN 0 ELSE 1 END AS HasPhoto". A table missing from the schema
// falls back to "*".
QString ListColumns(const QString& table)
{
    const Schema::Table* t = Schema::FindTable(Schema::Db::AccountSet, table);
    if (!t)
        return QStringLiteral("*");
    QStringList cols;
    for (const Schema::Column& c : t->columns)
        cols << (c.type == Schema::ColType::Blob
                     ? QStringLiteral("CASE WHEN %1 IS NULL THEN 0 ELSE 1 END AS Has%1").arg(c.name)
                     : c.name);
    return cols.join(QStringLiteral(", "));
}

bool MasterRowExists(const MasterKind& k, qint64 autoid)
{
    return ScalarOn(MainDb(), QStringLiteral("SELECT 1 FROM %1 WHERE Autoid=?").arg(k.table),
                    {autoid})
        .isValid();
}

// Example: a customer list with sortnum "01" and find "ab" gives "... WHERE isstop=0 AND khsortnum
// <like> ? AND (COALESCE(khnum,'') <like> ? OR COALESCE(khname,'') <like> ? OR COALESCE(py,'')
// <like> ?) ORDER BY khnum". It has four binds: a starts-with pattern for "01" and three anywhere
// patterns for "ab".
SqlWithBinds MasterListSql(const MasterKind& k, const QString& sortnum, const QString& find,
                           const QString& extraCols, const QString& extraWhere,
                           const Binds& extraBinds, bool withStopped)
{
    SqlWithBinds r;
    // extraCols is pasted straight after the column list with no separator, so a non-empty value
    // must begin with a comma.
    r.sql = QStringLiteral("SELECT %1%2 FROM %3 WHERE %4")
                .arg(ListColumns(k.table), extraCols, k.table,
                     k.deactivates && !withStopped ? QStringLiteral("isstop=0")
                                                   : QStringLiteral("1=1"));
    // At the root ("" or "00") no group condition is added, so every group is listed.
    if (!k.sortCol.isEmpty() && !IsRootCategory(sortnum)) {
        // An exact match takes one group only. The LIKE branch also takes every group whose code
        // begins with the selected one.
        if (k.sortExact || k.groupExact) {
            r.sql += QStringLiteral(" AND %1=?").arg(k.sortCol);
            r.binds << sortnum.trimmed();
        } else {
            r.sql += QStringLiteral(" AND %1 %2 ? ESCAPE '\\'").arg(k.sortCol, LikeOperator());
            r.binds << LikeStartsWith(sortnum.trimmed());
        }
    }
    if (!extraWhere.isEmpty()) {
        r.sql += QStringLiteral(" AND (%1)").arg(extraWhere);
        // The extra binds follow the group bind, so they stay in the order of the placeholders.
        r.binds << extraBinds;
    }
    const QString text = find.trimmed();
    if (!text.isEmpty()) {
        // Families without a code column search name and py only. Each searched column takes its
        // own copy of the same pattern.
        const QStringList cols = !k.findCols.isEmpty() ? k.findCols
                                 : k.codeCol.isEmpty()
                                     ? QStringList{k.nameCol, QStringLiteral("py")}
                                     : QStringList{k.codeCol, k.nameCol, QStringLiteral("py")};
        QStringList ors;
        for (const QString& c : cols) {
            ors << QStringLiteral("COALESCE(%1,'') %2 ? ESCAPE '\\'").arg(c, LikeOperator());
            r.binds << LikeAnywhere(text);
        }
        r.sql += QStringLiteral(" AND (%1)").arg(ors.join(QStringLiteral(" OR ")));
    }
    r.sql += QStringLiteral(" ORDER BY %1").arg(!k.orderBy.isEmpty() ? k.orderBy : k.codeCol);
    return r;
}

namespace {

// Runs one probe per listed use and stops at the first table that names the key.
bool usedBy(const std::vector<UseOf>& uses, const QString& key)
{
    for (const UseOf& u : uses)
        if (ScalarOn(MainDb(),
                     QStringLiteral("SELECT 1 FROM %1 WHERE %2=? LIMIT 1").arg(u.table, u.column),
                     {key})
                .isValid())
            return true;
    return false;
}

bool billsName(const MasterKind& k, const QString& key)
{
    // A family without a bill column is never found in bills.
    return !k.billCol.isEmpty() &&
           ScalarOn(MainDb(),
                    QStringLiteral("SELECT 1 FROM Q_BillAllList WHERE %1=? LIMIT 1").arg(k.billCol),
                    {key})
               .isValid();
}

// What the bills and the other tables know the record by.
QString keyOf(const MasterKind& k, const QVariantMap& row)
{
    // Families without a code are known to other tables by their Autoid as text.
    return k.codeCol.isEmpty() ? valueOf(row, QStringLiteral("Autoid")).toString().trimmed()
                               : valueOf(row, k.codeCol).toString().trimmed();
}

bool nonZero(const QVariant& v)
{
    return std::abs(v.toDouble()) > 1e-9;
}

} // namespace

bool CodeInUse(const MasterKind& k, const QString& code)
{
    const QString key = code.trimmed();
    // A blank code is never in use, so no query runs.
    if (key.isEmpty())
        return false;
    return billsName(k, key) || usedBy(k.uses, key);
}

QVariantMap ReadMasterRow(const MasterKind& k, qint64 autoid)
{
    return readRow(k, autoid);
}

// The lock only takes effect on PostgreSQL, and only while the caller's transaction lasts.
QVariantMap LockMasterRow(const MasterKind& k, qint64 autoid)
{
    return readRow(k, autoid, true);
}

namespace {

// What the checks before the transaction settled, for the steps inside it.
struct MasterSavePlan
{
    QString code, name;       // as typed, trimmed
    QString oldCode, oldName; // edit: as the dialog loaded them
    bool hasCode = false;     // the family has a code column
    bool autoCode = false;
    bool codeChanged = false;
    bool nameChanged = false;
    bool started = false; // the account set has started: openings are fixed
    qint64 self = -1;     // the row itself, left out of the uniqueness checks
};

// The checks of the typed dialog and the same-name question, before any
// transaction: a refusal, or nothing when the save may go on.
std::optional<SaveOutcome> checkMasterInput(const MasterKind& k, const SaveRequest& r,
                                            MasterSavePlan& p)
{
    p.code = r.code.trimmed();
    p.name = r.name.trimmed();
    p.hasCode = !k.codeCol.isEmpty();
    // Automatic numbering applies only to an add. An edit always takes the typed code, so an edit
    // with the code box emptied is refused with NoCode.
    p.autoCode = p.hasCode && r.adding && r.autoCode;
    if (p.hasCode && !p.autoCode && p.code.isEmpty())
        return SaveOutcome{SaveOutcome::NoCode, k.msgNoCode};
    if (p.name.isEmpty())
        return SaveOutcome{SaveOutcome::NoName, k.msgNoName};
    // The value keys are later written into INSERT and UPDATE as column names. Only names from the
    // family's column or opening lists pass, compared case-insensitively, and anything else throws
    // before the save starts.
    for (auto it = r.values.begin(); it != r.values.end(); ++it)
        if (!k.columns.contains(it.key(), Qt::CaseInsensitive) &&
            !k.openingCols.contains(it.key(), Qt::CaseInsensitive))
            throw std::invalid_argument("SaveMaster: column not in the family's list");

    if (!r.adding && p.hasCode)
        p.oldCode = valueOf(r.loaded, k.codeCol).toString().trimmed();
    if (!r.adding)
        p.oldName = valueOf(r.loaded, k.nameCol).toString().trimmed();
    // The code is compared case-insensitively, so "kh001" to "KH001" is not a change. The name
    // comparison is exact.
    p.codeChanged = p.hasCode && !r.adding && p.code.compare(p.oldCode, Qt::CaseInsensitive) != 0;
    p.nameChanged = r.adding || p.name != p.oldName;
    // Counts as started only when the system options are open and IsSysStat is set.
    p.started = DmFrm->ADOSys.IsOpen() && DmFrm->ADOSys.Bool(Opt::IsSysStat);
    p.self = r.adding ? -1 : r.autoid;

    // An edit of the family's built-in record is refused.
    if (!r.adding && !k.builtinCode.isEmpty() &&
        p.oldCode.compare(k.builtinCode, Qt::CaseInsensitive) == 0)
        return SaveOutcome{SaveOutcome::Stale, k.msgBuiltinEdit};
    // Only for families whose names may repeat. SameName lets the caller ask the question, and a
    // request with sameNameAccepted set passes this point.
    if (p.nameChanged && !k.uniqueName && !r.sameNameAccepted && nameExists(k, p.name, p.self))
        return SaveOutcome{SaveOutcome::SameName, k.msgSameName};
    return std::nullopt;
}

// Inside the transaction: the code the record gets (the next automatic one,
// or the typed one while no other record has taken it meanwhile), and the
// name checked again where it must be unique, since the unique index stops
// two operators saving the same name at once.
QString takeMasterCode(const MasterKind& k, const SaveRequest& r, const MasterSavePlan& p)
{
    QString code = p.code;
    // The automatic code is drawn inside the transaction, so two operators adding at once get
    // different codes from NewZlCode.
    if (p.autoCode)
        code = NewZlCode(k.table, k.codeCol, k.prefix);
    else if (p.hasCode && (r.adding || p.codeChanged) && codeExists(k, code, p.self))
        throw Refusal{SaveOutcome::CodeTaken, k.msgCodeTaken};
    if (p.nameChanged && k.uniqueName && nameExists(k, p.name, p.self))
        throw Refusal{SaveOutcome::NameTaken, k.msgNameTaken};
    return code;
}

struct MasterColumns
{
    QStringList cols;
    Binds binds;
};

// The columns and values that an add and an edit both write.
MasterColumns masterColumns(const MasterKind& k, const SaveRequest& r, const MasterSavePlan& p)
{
    // The name and its initials head every write, and the initials are always recomputed from the
    // saved name.
    MasterColumns mc{{k.nameCol, QStringLiteral("py")}, {p.name, RecordPy(pyNameOf(k), p.name)}};
    for (auto it = r.values.begin(); it != r.values.end(); ++it) {
        // Once the account set has started, opening amounts sent by the dialog are dropped, so
        // they can no longer change.
        if (p.started && k.openingCols.contains(it.key(), Qt::CaseInsensitive))
            continue;
        mc.cols << it.key();
        mc.binds << it.value();
    }
    // Example: a customer added after the start writes YsSum, YusSum and khbal as 0, and also
    // Qcys, Qcyus and Qckhbal as 0. An edit before the start zeroes the running columns and keeps
    // the openings the dialog sent. An edit after the start writes neither.
    if (r.adding || !p.started) {
        // Before the start the running balances are zero (the start
        // carries the openings into them); a record added after the
        // start begins with nothing at all.
        for (const QString& c : k.runningCols) {
            mc.cols << c;
            mc.binds << 0;
        }
        if (p.started)
            for (const QString& c : k.openingCols) {
                mc.cols << c;
                mc.binds << 0;
            }
    }
    return mc;
}

// A new record with its code and stamps; its Autoid.
qint64 insertMaster(const MasterKind& k, MasterColumns mc, const MasterSavePlan& p,
                    const QString& code)
{
    if (p.hasCode) {
        mc.cols << k.codeCol;
        mc.binds << code;
    }
    // Stamped families get the server date, the operator and isstop=0 on creation.
    if (k.stamps) {
        mc.cols << QStringLiteral("Createdate") << QStringLiteral("CreateCzy")
                << QStringLiteral("isstop");
        mc.binds << GetServerDateOn(MainDb()) << PubState.Username << 0;
    }
    QStringList marks;
    for (int i = 0; i < mc.cols.size(); ++i)
        marks << QStringLiteral("?");
    MustExec(MainDb(),
             QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                 .arg(k.table, mc.cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
             mc.binds);
    // The code, or for families without one the unique name, finds the new
    // row.
    const qint64 autoid = ScalarOn(MainDb(),
                                   QStringLiteral("SELECT Autoid FROM %1 WHERE %2=?")
                                       .arg(k.table, p.hasCode ? k.codeCol : k.nameCol),
                                   {p.hasCode ? code : p.name})
                              .toLongLong();
    WriteLog(1, k.modName, QStringLiteral("新增"),
             QStringLiteral("新增%1：%2").arg(k.noun, p.name));
    return autoid;
}

// The record as edited, while it still holds what the dialog showed; a
// changed code and name are carried to the rows that copy them.
void updateMaster(const MasterKind& k, const SaveRequest& r, MasterColumns mc,
                  const MasterSavePlan& p, const QString& code)
{
    // Read without a lock. The affected-row check below catches a delete in between.
    const QVariantMap now = readRow(k, r.autoid);
    if (now.isEmpty())
        throw Refusal{SaveOutcome::Stale, k.msgStale};
    // The columns this save writes must still hold what the dialog showed.
    QStringList watched{k.nameCol};
    if (p.hasCode)
        watched << k.codeCol;
    watched << r.values.keys();
    // Only the columns the dialog loaded are compared. Example: if another operator changed tel
    // from "1" to "2" after the dialog showed "1", the save is refused as stale.
    for (const QString& c : watched)
        if (r.loaded.contains(c.toLower()) && !sameValue(valueOf(now, c), valueOf(r.loaded, c)))
            throw Refusal{SaveOutcome::Stale, k.msgStale};
    if (p.codeChanged) {
        // An old automatic code (one that begins with the family prefix), or a code that bills or
        // other tables still name, may not change. This is reported as stale.
        if (p.oldCode.startsWith(k.prefix, Qt::CaseInsensitive) || CodeInUse(k, p.oldCode))
            throw Refusal{SaveOutcome::Stale, k.msgStale};
        mc.cols << k.codeCol;
        mc.binds << code;
    }
    QStringList sets;
    for (const QString& c : mc.cols)
        sets << c + QStringLiteral("=?");
    // Autoid is bound last, to match the WHERE placeholder after the SET list.
    mc.binds << r.autoid;
    if (MustExec(MainDb(),
                 QStringLiteral("UPDATE %1 SET %2 WHERE Autoid=?")
                     .arg(k.table, sets.join(QLatin1Char(','))),
                 mc.binds) != 1)
        throw Refusal{SaveOutcome::Stale, k.msgStale};
    // Only when the code changed do the referencing tables follow from the old code to the new
    // one.
    if (p.codeChanged)
        for (const auto& [table, col] : k.codeRefs)
            MustExec(MainDb(), QStringLiteral("UPDATE %1 SET %2=? WHERE %2=?").arg(table, col),
                     {code, p.oldCode});
    // codeCopies run on every edit. When the code is unchanged, they set the column to the value
    // it already holds.
    for (const UseOf& c : k.codeCopies)
        MustExec(MainDb(), QStringLiteral("UPDATE %1 SET %2=? WHERE %2=?").arg(c.table, c.column),
                 {code, p.oldCode});
    // The copied name is matched by code, or by the Autoid as text for families without a code.
    if (p.name != p.oldName)
        for (const NameCopy& c : k.nameCopies)
            MustExec(MainDb(),
                     QStringLiteral("UPDATE %1 SET %2=? WHERE %3=?")
                         .arg(c.table, c.nameColumn, c.codeColumn),
                     {p.name, p.hasCode ? code : QString::number(r.autoid)});
    WriteLog(1, k.modName, QStringLiteral("编辑"), QStringLiteral("%1：%2").arg(k.noun, p.name));
}

} // namespace

SaveOutcome SaveMaster(const MasterKind& k, const SaveRequest& r)
{
    // The question comes before the transaction; the checks that refuse run
    // again inside it.
    MasterSavePlan plan;
    // The same-name question and the input refusals return here without opening a transaction.
    if (std::optional<SaveOutcome> refused = checkMasterInput(k, r, plan))
        return *refused;
    SaveOutcome out;
    try {
        RunInTransaction(MainDb(), [&] {
            // Reset at the start of each run of the body, so the outcome carries only this save's
            // Autoid and code.
            out = SaveOutcome{};
            const QString code = takeMasterCode(k, r, plan);
            const MasterColumns mc = masterColumns(k, r, plan);
            if (r.adding) {
                out.autoid = insertMaster(k, mc, plan, code);
            } else {
                updateMaster(k, r, mc, plan, code);
                out.autoid = r.autoid;
            }
            out.code = code;
        });
    } catch (const Refusal& f) {
        // A refusal rolls back and returns only its kind and message, with no Autoid or code.
        return {f.kind, f.message};
    }
    return out;
}

ActionOutcome DeleteMaster(const MasterKind& k, qint64 autoid)
{
    ActionOutcome out;
    try {
        RunInTransaction(MainDb(), [&] {
            // Read with a lock, so a bill committed meanwhile is seen by the checks for its uses
            // below.
            const QVariantMap row = readRow(k, autoid, true);
            if (row.isEmpty())
                throw Refusal{SaveOutcome::Stale, k.msgGone.arg(QString())};
            const QString name = valueOf(row, k.nameCol).toString().trimmed();
            const QString key = keyOf(k, row);
            if (!k.builtinCode.isEmpty() && key.compare(k.builtinCode, Qt::CaseInsensitive) == 0)
                throw Refusal{SaveOutcome::Stale, k.msgBuiltinDelete};
            // The running balance, and also the openings when the family asks for it: any amount
            // beyond 1e-9 blocks the delete.
            bool balance = !k.balCol.isEmpty() && nonZero(valueOf(row, k.balCol));
            if (k.openingBlocksDelete)
                for (const QString& c : k.openingCols)
                    balance = balance || nonZero(valueOf(row, c));
            if (balance)
                throw Refusal{SaveOutcome::Stale, k.msgBalance};
            // Bills block the delete only when the family says so. The other listed uses always
            // block it.
            if ((k.billsBlockDelete && billsName(k, key)) || usedBy(k.uses, key))
                throw Refusal{SaveOutcome::Stale, k.msgInUse};
            // Anything other than one deleted row means the row went away between the read and the
            // delete.
            if (MustExec(MainDb(), QStringLiteral("DELETE FROM %1 WHERE Autoid=?").arg(k.table),
                         {autoid}) != 1)
                throw Refusal{SaveOutcome::Stale, k.msgGone.arg(name)};
            // The family may log deletes under another module name and text format.
            WriteLog(
                1, k.delModName.isEmpty() ? k.modName : k.delModName, QStringLiteral("删除"),
                (k.delLogFmt.isEmpty() ? k.noun + QStringLiteral("：%1") : k.delLogFmt).arg(name));
        });
        out.done = true;
    } catch (const Refusal& f) {
        out.message = f.message;
    }
    return out;
}

namespace {

// Marks a record stopped (deactivated, or an employee who left) with the
// other columns given, and its log row; refused when it is gone or already
// stopped by someone else.
ActionOutcome stopMaster(const MasterKind& k, qint64 autoid, const QString& verb,
                         const QStringList& cols, const Binds& values)
{
    ActionOutcome out;
    try {
        RunInTransaction(MainDb(), [&] {
            // Read only for the logged name. The conditional UPDATE below decides whether the stop
            // succeeds.
            const QVariantMap row = readRow(k, autoid);
            // Example for a departure: "isstop=1,StopDay=?,StopWhy=?", with the values bound in
            // the order of the columns.
            QString sets = QStringLiteral("isstop=1");
            for (const QString& c : cols)
                sets += QStringLiteral(",%1=?").arg(c);
            Binds binds = values;
            // Autoid is bound after the column values, to match "WHERE Autoid=?".
            binds << autoid;
            // "AND isstop=0" makes a second stop of an already-stopped record update no rows, so
            // it is refused like a missing row.
            if (row.isEmpty() ||
                MustExec(MainDb(),
                         QStringLiteral("UPDATE %1 SET %2 WHERE Autoid=? AND isstop=0")
                             .arg(k.table, sets),
                         binds) != 1)
                throw Refusal{SaveOutcome::Stale, k.msgStopStale};
            WriteLog(
                1, k.modName, verb,
                QStringLiteral("%1：%2").arg(k.noun, valueOf(row, k.nameCol).toString().trimmed()));
        });
        out.done = true;
    } catch (const Refusal& f) {
        out.message = f.message;
    }
    return out;
}

} // namespace

ActionOutcome DeactivateMaster(const MasterKind& k, qint64 autoid)
{
    return stopMaster(k, autoid, QStringLiteral("禁用"), {}, {});
}

ActionOutcome SetYgLeaveOp(qint64 autoid, const QString& stopDay, const QString& stopWhy)
{
    const QString day = stopDay.trimmed();
    // A blank day is stored as a null date. Any other day is read as ISO text (yyyy-MM-dd).
    return stopMaster(YgKind(), autoid, QStringLiteral("离职"),
                      {QStringLiteral("StopDay"), QStringLiteral("StopWhy")},
                      {day.isEmpty() ? QVariant(QMetaType(QMetaType::QDate))
                                     : QVariant(QDate::fromString(day, Qt::ISODate)),
                       stopWhy.trimmed()});
}

ActionOutcome DeleteMasterCategory(const MasterKind& k, const QString& sortnum)
{
    ActionOutcome out;
    const QString s = sortnum.trimmed();
    // The root is refused before any transaction.
    if (IsRootCategory(s)) {
        out.message = QStringLiteral("根节点不能修改！");
        return out;
    }
    try {
        RunInTransaction(MainDb(), [&] {
            const QVariant name = ScalarOn(
                MainDb(),
                QStringLiteral("SELECT Sortname FROM Z_Sort WHERE Modname=? AND Sortnum=?"),
                {k.sortMod, s});
            // A category already deleted is not an error. The body returns normally and the
            // outcome reports done.
            if (!name.isValid())
                return; // already gone: the window only drops the node
            // Any child category, found through Fnum in the same module, blocks the delete.
            if (ScalarOn(MainDb(),
                         QStringLiteral("SELECT 1 FROM Z_Sort WHERE Modname=? AND Fnum=? LIMIT 1"),
                         {k.sortMod, s})
                    .isValid())
                throw Refusal{
                    SaveOutcome::Stale,
                    !k.msgCatChildren.isEmpty()
                        ? k.msgCatChildren
                        : QStringLiteral(
                              "该类别中包含有下级类别，必须删除所有下级类别后才能删除！")};
            // Only records whose group column equals this code exactly block the delete. Records
            // in child categories are covered by the child check above.
            if (ScalarOn(
                    MainDb(),
                    QStringLiteral("SELECT 1 FROM %1 WHERE %2=? LIMIT 1").arg(k.table, k.sortCol),
                    {s})
                    .isValid())
                throw Refusal{
                    SaveOutcome::Stale,
                    !k.msgCatRecords.isEmpty()
                        ? k.msgCatRecords
                        : QStringLiteral("该类别中包含%1资料，必须删除所有包含的%1信息后才能删除！")
                              .arg(k.noun)};
            MustExec(MainDb(), QStringLiteral("DELETE FROM Z_Sort WHERE Modname=? AND Sortnum=?"),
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

SearchSql::SearchSql(const QString& table)
{
    // Starting with "WHERE 1=1" lets every filter append with " AND".
    m_q.sql = QStringLiteral("SELECT * FROM %1 WHERE 1=1").arg(table);
}

// Example: from "A01" with an empty to adds only "col>=?", bound to "A01". Both bounds empty add
// nothing.
void SearchSql::Range(const QString& col, const QString& from, const QString& to)
{
    // A code range with one bound is open on the other side.
    if (!from.trimmed().isEmpty()) {
        m_q.sql += QStringLiteral(" AND %1>=?").arg(col);
        m_q.binds << from.trimmed();
    }
    if (!to.trimmed().isEmpty()) {
        m_q.sql += QStringLiteral(" AND %1<=?").arg(col);
        m_q.binds << to.trimmed();
    }
}

void SearchSql::Equal(const QString& col, const QString& text)
{
    // A blank text adds no condition. The QVariant overload always adds one, even for a null
    // value.
    if (text.trimmed().isEmpty())
        return;
    Equal(col, QVariant(text.trimmed()));
}

void SearchSql::Equal(const QString& col, const QVariant& value)
{
    m_q.sql += QStringLiteral(" AND %1=?").arg(col);
    m_q.binds << value;
}

void SearchSql::StartsWith(const QString& col, const QString& text)
{
    if (text.trimmed().isEmpty())
        return;
    m_q.sql += QStringLiteral(" AND %1 %2 ? ESCAPE '\\'").arg(col, LikeOperator());
    // The trimmed text is turned into a starts-with pattern, escaped with a backslash as the
    // ESCAPE clause declares.
    m_q.binds << LikeStartsWith(text.trimmed());
}

SqlWithBinds SearchSql::OrderBy(const QString& col) const
{
    // Returns a copy, so the builder is unchanged and can be ordered again.
    SqlWithBinds r = m_q;
    r.sql += QStringLiteral(" ORDER BY %1").arg(col);
    return r;
}

QString LikeOperator()
{
    // Gives the operator Dialect::LikeCI provides for the backend of the main connection.
    return Dialect::LikeCI(Dialect::Of(DmFrm->ADOConnMain));
}

bool IsRootCategory(const QString& sortnum)
{
    const QString s = sortnum.trimmed();
    // Trims first, so " 00 " counts as the root too.
    return s.isEmpty() || s == QLatin1String("00");
}
