/*
 * Keeps a bill type's print templates as pairs of a Sys_billPrint row, keyed by Billtype and
 * Prtnum, and a .rmf file in the Report folder. Add copies the factory file for the type's base
 * name and inserts the row. FileFor, Rename and Remove look the row up first and react when its
 * file is gone or in use. FileFor deletes a row whose file has disappeared, and Rename goes
 * through FileFor, so it does the same. A process-wide count of open files, kept by InUse guards
 * and joined with a lock check in IsInUse, stops Remove from deleting a template that is being
 * designed or previewed.
 */
#include "BillPrintOps.h"

#include "Dm.h"
#include "Paths.h"
#include "PrintData.h"
#include "PubState.h"
#include "SysPub.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

namespace BillPrintOps {

namespace {

// rowOf reads the columns by position in this order, so a change here must be made there too.
const QString kSelect =
    QStringLiteral("SELECT Prtnum, Billname, Prtname, PrtFile, Rem FROM Sys_billPrint ");

// Reads the current record of a query built on kSelect into a Row.
Row rowOf(const QSqlQuery& q)
{
    return {q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
            q.value(4).toString()};
}

// Only the first matching record is read. It returns false when the bill type has no template with
// that number, and row is then left untouched.
bool find(const QSqlDatabase& cfg, const QString& code, int prtnum, Row& row)
{
    QSqlQuery q = RunQuery(cfg, kSelect + QStringLiteral("WHERE Billtype=? AND Prtnum=?"),
                           {code.trimmed(), prtnum});
    if (!q.next())
        return false;
    row = rowOf(q);
    return true;
}

// Deletes the row in its own transaction. FileFor uses it when a row's file has gone.
void dropRow(const QSqlDatabase& cfg, const QString& code, int prtnum)
{
    TxGuard tx(cfg);
    MustExec(cfg, QStringLiteral("DELETE FROM Sys_billPrint WHERE Billtype=? AND Prtnum=?"),
             {code.trimmed(), prtnum});
    tx.Commit();
}

// Builds the operator's message for a template whose file is missing, worded for the use. A value
// outside the four cases gives an empty text.
QString missingText(Use use, const QString& prtFile)
{
    switch (use) {
    case Use::Rename:
        return QStringLiteral("格式文件 ") + prtFile +
               QStringLiteral(".rmf 被删除！请新建一个后再试！");
    case Use::Design:
        return QStringLiteral("格式文件 ") + prtFile +
               QStringLiteral(".rmf 被删除，无法设计！请新建一个后再试！");
    case Use::Preview:
        return QStringLiteral("无法预览！格式文件 ") + prtFile +
               QStringLiteral(".rmf 被删除，请新建一个后再试！");
    case Use::Print:
        return QStringLiteral("无法打印！格式文件 ") + prtFile +
               QStringLiteral(".rmf 被删除！请新建一个后再试！");
    }
    return {};
}

// Holds, for each absolute path, the number of InUse guards alive in this process. A path stays a
// key only while its count is above zero.
QHash<QString, int>& openFiles()
{
    static QHash<QString, int> files;
    return files;
}

// InUse and IsInUse both go through this, so a relative and an absolute spelling of one file meet
// under one key.
QString keyOf(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

} // namespace

QString BaseName(const QString& code)
{
    return PrintData::TemplateBaseName(code.trimmed().toUpper());
}

QString ReportDir()
{
    return Paths::ConfigDir() + QStringLiteral("/Report");
}

QString FactoryFile(const QString& baseName)
{
    return Paths::ShareDir() + QStringLiteral("/report/save/") + baseName + QStringLiteral(".rmf");
}

// Example: " X3 " becomes ReportDir()/X3.rmf, while "../X3", "a/b" or ".hidden" give an empty
// path. Every caller treats an empty path as a failure or as no file.
QString TemplateFile(const QString& prtFile)
{
    const QString name = prtFile.trimmed();
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.startsWith(QLatin1Char('.')))
        return {};
    return ReportDir() + QLatin1Char('/') + name + QStringLiteral(".rmf");
}

// Rows come back in ascending Prtnum; a code with no templates yields an empty vector.
std::vector<Row> List(const QSqlDatabase& cfg, const QString& code)
{
    std::vector<Row> rows;
    QSqlQuery q = RunQuery(cfg, kSelect + QStringLiteral("WHERE Billtype=? ORDER BY Prtnum"),
                           {code.trimmed()});
    while (q.next())
        rows.push_back(rowOf(q));
    return rows;
}

Outcome Add(const QSqlDatabase& cfg, const QString& code, const QString& billName,
            const QString& name, const QString& rem)
{
    Outcome out;
    // This is checked before anything is copied or written.
    if (name.trimmed().isEmpty()) {
        out.message = QStringLiteral("必须输入格式名称，否则无法创建！");
        return out;
    }
    const QString base = BaseName(code);
    const QString factory = FactoryFile(base);
    // An unknown code gives an empty base, which is reported with the same missing-factory
    // message.
    if (base.isEmpty() || !QFileInfo(factory).isFile()) {
        out.message = QStringLiteral("无法新增！默认格式文件 ") + base +
                      QStringLiteral(".rmf 被删除！请重新安装程序！");
        return out;
    }
    const QString created = QStringLiteral("创建失败！请重新安装程序！");
    TxGuard tx(cfg);
    // The highest number in use plus one: the number of a deleted last
    // template is given again, a lower gap never.
    const int prtnum = ScalarOn(cfg,
                                QStringLiteral("SELECT MAX(Prtnum) FROM Sys_billPrint "
                                               "WHERE Billtype=?"),
                                {code.trimmed()})
                           .toInt() +
                       1;
    // With no template yet, MAX gives null, which reads as 0, so the first number is 1. A base of
    // GoodsIn with number 3 gives a name ending in GoodsIn3 after ZtCode.
    const QString prtFile = PubState.ZtCode + base + QString::number(prtnum);
    const QString path = TemplateFile(prtFile);
    // Report/ is created on demand. An unusable name or a failure to create the folder returns
    // before any file is touched.
    if (path.isEmpty() || !Paths::EnsureDir(ReportDir())) {
        out.message = created;
        return out;
    }
    if (QFileInfo::exists(path))
        QFile::remove(path); // left behind by a template deleted elsewhere
    // The copy's result and the file's presence are both checked.
    if (!QFile::copy(factory, path) || !QFileInfo(path).isFile()) {
        out.message = created;
        return out;
    }
    // The shipped file may be read-only; the operator's copy is designed.
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // If the insert throws, the new copy is removed before the exception goes on, so no file is
    // left without a row.
    try {
        MustExec(
            cfg,
            QStringLiteral("INSERT INTO Sys_billPrint (Billname, Billtype, Prtname, Prtnum, "
                           "PrtFile, Rem) VALUES (?,?,?,?,?,?)"),
            {billName.trimmed(), code.trimmed(), name.trimmed(), prtnum, prtFile, rem.trimmed()});
        tx.Commit();
    } catch (...) {
        QFile::remove(path);
        throw;
    }
    // prtFile here is the stored name, not the full path.
    out.ok = true;
    out.prtnum = prtnum;
    out.prtFile = prtFile;
    return out;
}

Outcome FileFor(const QSqlDatabase& cfg, const QString& code, int prtnum, Use use)
{
    Outcome out;
    Row row;
    // Rename and Design get the editing message; Preview and Print get the printing one.
    if (!find(cfg, code, prtnum, row)) {
        out.message = use == Use::Rename || use == Use::Design
                          ? QStringLiteral("无报表格式，新增一个格式后再编辑！")
                          : QStringLiteral("无打印报表格式！新增一个格式后再编辑！");
        return out;
    }
    out.prtnum = prtnum;
    // The stored name is kept until the file is found, so the missing-file message can show it.
    out.prtFile = row.prtFile.trimmed();
    const QString path = TemplateFile(out.prtFile);
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        // The row is dropped at once, so the list no longer offers a template that cannot be
        // opened. Callers learn of this from rowDropped.
        dropRow(cfg, code, prtnum);
        out.rowDropped = true;
        out.message = missingText(use, out.prtFile);
        return out;
    }
    out.ok = true;
    // On success prtFile holds the full path instead of the stored name.
    out.prtFile = path;
    return out;
}

Outcome Rename(const QSqlDatabase& cfg, const QString& code, int prtnum, const QString& name,
               const QString& rem)
{
    Outcome out;
    if (name.trimmed().isEmpty()) {
        out.message = QStringLiteral("必须输入格式名称，否则无法创建！");
        return out;
    }
    // FileFor checks the row and its file first. A missing file drops the row and returns that
    // outcome, so nothing is updated.
    out = FileFor(cfg, code, prtnum, Use::Rename);
    if (!out.ok)
        return out;
    // Only Prtname and Rem change; the number and file name stay. The returned outcome keeps
    // FileFor's full path.
    TxGuard tx(cfg);
    MustExec(cfg,
             QStringLiteral("UPDATE Sys_billPrint SET Prtname=?, Rem=? "
                            "WHERE Billtype=? AND Prtnum=?"),
             {name.trimmed(), rem.trimmed(), code.trimmed(), prtnum});
    tx.Commit();
    return out;
}

Outcome Remove(const QSqlDatabase& cfg, const QString& code, int prtnum)
{
    Outcome out;
    Row row;
    if (!find(cfg, code, prtnum, row)) {
        out.message = QStringLiteral("无打印报表格式文件！");
        return out;
    }
    const QString path = TemplateFile(row.prtFile);
    // An empty path, from an unusable stored name, skips the in-use check and the file handling
    // below, so only the row is removed.
    if (!path.isEmpty() && IsInUse(path)) {
        out.message = QStringLiteral("该格式正被其他用户编辑或使用，无法删除，请稍后再试！");
        return out;
    }
    // The file is set aside first and removed once the row is gone, so a
    // failure leaves both as they were.
    const QString aside = path + QStringLiteral(".deleting");
    const bool hasFile = !path.isEmpty() && QFileInfo::exists(path);
    if (hasFile) {
        // A .deleting file left by an earlier attempt would make the rename fail, so it is cleared
        // first.
        QFile::remove(aside);
        if (!QFile::rename(path, aside)) {
            out.message = QStringLiteral("格式文件 ") + row.prtFile.trimmed() +
                          QStringLiteral(".rmf 无法删除！");
            return out;
        }
    }
    try {
        TxGuard tx(cfg);
        MustExec(cfg, QStringLiteral("DELETE FROM Sys_billPrint WHERE Billtype=? AND Prtnum=?"),
                 {code.trimmed(), prtnum});
        tx.Commit();
    } catch (...) {
        // If the delete throws, the file is put back under its own name.
        if (hasFile)
            QFile::rename(aside, path);
        throw;
    }
    // The set-aside file is removed only after the commit.
    if (hasFile)
        QFile::remove(aside);
    out.ok = true;
    out.prtnum = prtnum;
    return out;
}

// Each guard adds one to its path's count, so two guards on one file must both end before the file
// counts as free.
InUse::InUse(const QString& path) : m_key(keyOf(path))
{
    ++openFiles()[m_key];
}

InUse::~InUse()
{
    // The key is dropped at zero so that IsInUse sees the file as free.
    if (--openFiles()[m_key] <= 0)
        openFiles().remove(m_key);
}

bool IsInUse(const QString& path)
{
    // The in-process count is checked first; IsFileInUse covers other programs.
    return openFiles().contains(keyOf(path)) || IsFileInUse(path);
}

} // namespace BillPrintOps
