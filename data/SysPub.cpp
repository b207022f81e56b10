#include "SysPub.h"

#include "Dialogs.h"
#include "Dm.h"
#include "KeptReads.h"
#include "Paths.h"
#include "PubState.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QSqlQuery>
#include <QSysInfo>
#include <cmath>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Names of tables and columns must come from the code's own lists; this
// guard keeps anything else out of the statement text.
void checkIdent(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!re.match(name).hasMatch())
        throw std::invalid_argument("invalid identifier");
}

const unsigned char kScrambleKey[8] = {0x5A, 0xC3, 0x17, 0x8E, 0x61, 0xB4, 0x2D, 0xF9};

} // namespace

// ---------------------------------------------------------------- log and rights

bool WriteLog(int modtype, const QString& modname, const QString& edittype, const QString& rem)
{
    try {
        if (!DmFrm || !DmFrm->ADOConnMain.isOpen())
            return false;
        const QString now =
            ScalarOn(DmFrm->ADOConnMain, Dialect::NowQuery(DmFrm->backend())).toString();
        if (now.isEmpty())
            return false;
        return ExecSqlOn(DmFrm->ADOConnMain,
                         QStringLiteral("INSERT INTO Sys_logs(Username,Edittype,Modtype,Modname,"
                                        "Rem,Indate,Pcip,Pcname) VALUES(?,?,?,?,?,?,?,?)"),
                         {PubState.Username, edittype, modtype, modname, rem, now, PubState.PcIp,
                          PubState.PcName});
    } catch (...) {
        // The log never fails the action that wrote it.
        return false;
    }
}

QString RightColumn(Right right)
{
    static const char* const columns[] = {"IsRun",   "Isadd", "IsEdit", "Isdel",    "Isfind",
                                          "IsPrint", "IsOut", "IsIn",   "IsTabrow", "Issh"};
    return QLatin1String(columns[int(right)]);
}

bool HasRight(const QString& modKey, Right right)
{
    if (PubState.Username == QLatin1String("Admin"))
        return true;
    // The column comes from the enumeration's fixed list, never from input.
    QSqlQuery q =
        OpenSql(QStringLiteral("SELECT %1 FROM Sys_UserMod WHERE Modtype=? AND Username=?")
                    .arg(RightColumn(right)),
                {modKey.trimmed(), PubState.Username});
    return !q.next() || q.value(0).toString().trimmed() != QStringLiteral("ㄨ");
}

void CheckRight(const QString& modKey, Right right)
{
    if (!HasRight(modKey, right))
        Refuse(QStringLiteral("您无权操作该功能！"));
}

// ---------------------------------------------------------------- codes and numbers

namespace {
QString padCode(const QString& prefix, qint64 number)
{
    const int width = std::max(0, 7 - int(prefix.size()));
    return prefix + QStringLiteral("%1").arg(number, width, 10, QLatin1Char('0'));
}
} // namespace

void LockNumbering(const QSqlDatabase& db, const QString& table)
{
    if (Dialect::Of(db) != Backend::PostgreSQL || !InTransaction(db))
        return;
    // On the connection's kept statement: a fresh one is three round trips.
    KeptFirst(db, QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(?))"),
              {QStringLiteral("velmora-number:") + table.toLower()});
}

QString NewZlCode(const QString& table, const QString& column, const QString& prefix)
{
    checkIdent(table);
    checkIdent(column);
    const QSqlDatabase db = DmFrm->ADOConnMain;
    LockNumbering(db, table);
    // The newest code with the prefix is found by walking back from the
    // newest row, which stops at once when codes are given in turn. SQLite
    // would rather read every code with the prefix from the code's index and
    // sort them, a read that grows with the table: an import of many rows
    // then takes time in the square of its rows.
    const QString from = Dialect::Of(db) == Backend::SQLite ? QStringLiteral("%1 NOT INDEXED")
                                                            : QStringLiteral("%1");
    // SQLite reads on the connection's kept statement (an import asks once a
    // row). The server plans this read for its pattern each time: a plan
    // kept for any pattern reads the whole table.
    const QString lastSql = QStringLiteral("SELECT Autoid, %1 FROM %2 WHERE %1 LIKE ? "
                                           "ORDER BY Autoid DESC LIMIT 1")
                                .arg(column, from.arg(table));
    const Binds pattern{prefix + QLatin1Char('%')};
    QVariantList last;
    if (Dialect::Of(db) == Backend::SQLite) {
        last = KeptFirst(db, lastSql, pattern);
    } else {
        QSqlQuery q = RunQuery(db, lastSql, pattern);
        if (q.next())
            last = {q.value(0), q.value(1)};
    }
    QString proposal;
    bool numeric = true;
    if (last.isEmpty() || last.value(1).toString().trimmed().isEmpty()) {
        proposal = prefix + QString(std::max(0, 6 - int(prefix.size())), QLatin1Char('0')) +
                   QLatin1Char('1');
    } else {
        const QString tail = last.value(1).toString().trimmed().mid(prefix.size(), 7);
        const qint64 n = tail.toLongLong(&numeric);
        if (numeric && !tail.isEmpty())
            proposal = padCode(prefix, n + 1);
        else
            numeric = false;
    }
    auto taken = [&](const QString& code) {
        return !KeptFirst(db, QStringLiteral("SELECT 1 FROM %1 WHERE %2=?").arg(table, column),
                          {code})
                    .isEmpty();
    };
    if (!numeric || taken(proposal)) {
        // A hand-typed code (GSA12) or a taken number: propose from the
        // highest Autoid instead, past any number a typed code holds.
        qint64 n =
            ScalarOn(db, QStringLiteral("SELECT MAX(Autoid) FROM %1").arg(table)).toLongLong() + 1;
        proposal = padCode(prefix, n);
        while (taken(proposal))
            proposal = padCode(prefix, ++n);
    }
    return proposal;
}

QString BillnumDayExpr(Backend b)
{
    return b == Backend::PostgreSQL ? QStringLiteral("(substr(Billnum, 5, 8) COLLATE \"C\")")
                                    : QStringLiteral("substr(Billnum, 5, 8)");
}

QString BillnumSeqExpr(Backend b)
{
    return b == Backend::PostgreSQL ? QStringLiteral("(substr(Billnum, 13, 4) COLLATE \"C\")")
                                    : QStringLiteral("substr(Billnum, 13, 4)");
}

QString NewBillnumOn(const QSqlDatabase& db, const QString& billType, const QString& table,
                     const QString& serverTime)
{
    checkIdent(table);
    // The day and the sequence are read back at fixed places (5 and 13), so
    // a code of any other length would number against the wrong digits.
    static const QRegularExpression code(QStringLiteral("^[A-Za-z]{4}$"));
    if (!code.match(billType).hasMatch())
        throw std::invalid_argument("bill type code must be four letters");
    const QString day =
        (serverTime.isEmpty() ? GetServerDateOn(db) : serverTime.left(10)).remove(QLatin1Char('-'));
    const Backend b = Dialect::Of(db);
    // On the server each number handed out is held by its own lock until
    // its transaction ends, so that operators saving bills of one type at
    // once each take the next free number without waiting for each other's
    // posting to commit. (A number whose transaction rolls back while a
    // later one commits stays unused, as a deleted bill's does.) SQLite's
    // writers take turns anyway.
    const bool numberLocks = b == Backend::PostgreSQL && InTransaction(db);
    if (!numberLocks)
        LockNumbering(db, table);
    const QString dayExpr = BillnumDayExpr(b), seqExpr = BillnumSeqExpr(b);
    // The day's highest sequence is read from the end of the day index, not
    // from every bill of the table. As text it is the highest as a number
    // when it is four digits and no sequence of the day starts below '0' (a
    // blank or a sign, which the cast skips or reads); a day with such a
    // number is counted over all its bills as before.
    const QVariantList top = KeptFirst(
        db,
        QStringLiteral("SELECT (SELECT %2 FROM %1 WHERE %3 = ? ORDER BY %2 DESC LIMIT 1), "
                       "EXISTS (SELECT 1 FROM %1 WHERE %3 = ? AND %2 < '0')")
            .arg(table, seqExpr, dayExpr),
        {day, day});
    static const QRegularExpression fourDigits(QStringLiteral("^[0-9]{4}$"));
    const QString topSeq = top.value(0).toString();
    QVariant maxSeq; // NULL: the day has no bill yet
    if (!top.value(0).isNull() && fourDigits.match(topSeq).hasMatch() && !top.value(1).toBool())
        maxSeq = topSeq.toInt();
    else if (!top.value(0).isNull())
        maxSeq = KeptFirst(db,
                           QStringLiteral("SELECT MAX(CAST(substr(Billnum,13,4) AS INTEGER)) "
                                          "FROM %1 WHERE substr(Billnum,5,8)=?")
                               .arg(table),
                           {day})
                     .value(0);
    int next = maxSeq.isNull() ? 1 : maxSeq.toInt() + 1;
    const auto numberAt = [&](int seq) {
        if (seq > 9999)
            Refuse(QStringLiteral("本日单据数量已达9999张上限，无法再生成新的单据编号！"));
        return billType + day + QStringLiteral("%1").arg(seq, 4, 10, QLatin1Char('0'));
    };
    if (!numberLocks)
        return numberAt(next);
    // A sequence another transaction holds is being saved there; one that
    // was committed between the read above and its lock is taken: both are
    // passed over. Once held, a sequence can only have been committed
    // before. The types that share a header table share its sequence.
    for (;; ++next) {
        const QString number = numberAt(next);
        const QString seq = number.right(4);
        const bool held =
            KeptFirst(db, QStringLiteral("SELECT pg_try_advisory_xact_lock(hashtext(?))"),
                      {QStringLiteral("velmora-billnum:%1:%2%3").arg(table.toLower(), day, seq)})
                .value(0)
                .toBool();
        if (held && !KeptFirst(db,
                               QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1 WHERE %2 = ? AND "
                                              "%3 = ?)")
                                   .arg(table, dayExpr, seqExpr),
                               {day, seq})
                         .value(0)
                         .toBool())
            return number;
    }
}

QString NewBillnum(const QString& billType, const QString& table)
{
    return NewBillnumOn(DmFrm->ADOConnMain, billType, table);
}

QString GetServerTimeOn(const QSqlDatabase& db)
{
    return KeptFirst(db, Dialect::NowQuery(Dialect::Of(db))).value(0).toString();
}

QString GetServerDateOn(const QSqlDatabase& db)
{
    return GetServerTimeOn(db).left(10);
}

QString GetServerDate()
{
    return GetServerDateOn(DmFrm->ADOConnMain);
}

QString GetServerTime()
{
    return GetServerTimeOn(DmFrm->ADOConnMain);
}

// ---------------------------------------------------------------- number entry

void CheckNumKey(const QString& text, int caretPos, int selLength, QChar& key, int inputType,
                 int decimals)
{
    const QChar escape(0x1B), backspace(0x08);
    if (key == escape || key == backspace || inputType == 1)
        return;
    const bool isDigit = key >= QLatin1Char('0') && key <= QLatin1Char('9');
    const bool isSign = key == QLatin1Char('+') || key == QLatin1Char('-');
    const bool isPoint = key == QLatin1Char('.');
    bool allowed = false;
    switch (inputType) {
    case 2:
        allowed = isDigit || isSign;
        break;
    case 3:
        allowed = isDigit || isSign || isPoint;
        break;
    case 4:
        allowed = isDigit || isPoint;
        break;
    default:
        allowed = false;
    }
    if (!allowed) {
        key = QChar(0);
        return;
    }
    if (isSign) {
        const bool hasSign = text.contains(QLatin1Char('+')) || text.contains(QLatin1Char('-'));
        if ((hasSign && selLength == 0) || caretPos != 0) {
            key = QChar(0);
            return;
        }
    }
    if (isPoint && (text.contains(QLatin1Char('.')) || caretPos == 0)) {
        key = QChar(0);
        return;
    }
    if ((inputType == 3 || inputType == 4) && decimals > 0) {
        const int point = text.indexOf(QLatin1Char('.'));
        if (point >= 0 && caretPos > point && caretPos + selLength != 0 &&
            text.size() - point - 1 >= decimals)
            key = QChar(0);
    }
}

QString FixNumText(const QString& text)
{
    static const QStringList zeroes = {QString(), QStringLiteral("-"), QStringLiteral("."),
                                       QStringLiteral("-."), QStringLiteral("0.0")};
    return zeroes.contains(text) ? QStringLiteral("0") : text;
}

double RoundDian(double value, int n)
{
    double p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return std::nearbyint(value * p) / p; // halves to even (default rounding mode)
}

QString GetDianFormat(int n)
{
    return n <= 0 ? QStringLiteral("#0") : QStringLiteral("#0.") + QString(n, QLatin1Char('0'));
}

QString FormatDian(double value, int n)
{
    double r = RoundDian(value, std::max(0, n));
    if (r == 0)
        r = 0; // no "-0.00"
    return QString::number(r, 'f', std::max(0, n));
}

// ---------------------------------------------------------------- scramble

QString ScrambleText(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    QString out;
    out.reserve(bytes.size() * 2);
    for (int i = 0; i < bytes.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]) ^ kScrambleKey[i % 8];
        out += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

QString UnscrambleText(const QString& text)
{
    QByteArray bytes;
    for (int i = 0; i + 1 < text.size(); i += 2) {
        bool ok = false;
        const QString pair = text.mid(i, 2);
        const uint v = pair.toUInt(&ok, 16);
        if (!ok || pair.startsWith(QLatin1Char('+')) || pair.startsWith(QLatin1Char('-')))
            throw std::invalid_argument(
                QStringLiteral("“%1”不是有效的十六进制数值").arg(pair).toStdString());
        bytes.append(char(v ^ kScrambleKey[(i / 2) % 8]));
    }
    return QString::fromUtf8(bytes);
}

// ---------------------------------------------------------------- registry, PC

std::unique_ptr<QSettings> OpenRegKey(const QString& application)
{
    // The native settings of this user live beside the configuration folder.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QFileInfo(Paths::ConfigDir()).absolutePath());
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QStringLiteral("Dorvanesys"), application);
}

void WriteRegInfo()
{
    auto reg = OpenRegKey(QStringLiteral("DorvaneTrqLum"));
    const QString proVer = QStringLiteral("2.1.1305");
    if (reg->value(QStringLiteral("ProVerNum")).toString().trimmed() != proVer) {
        reg->setValue(QStringLiteral("SysProname"), QStringLiteral("DorvaneTrq"));
        reg->setValue(QStringLiteral("Sysname"), QStringLiteral("DorvaneTrqLum"));
        reg->setValue(QStringLiteral("ProVerNum"), proVer);
        reg->setValue(QStringLiteral("DBVerNum"), QStringLiteral("1304"));
        reg->setValue(QStringLiteral("ProUpDate"), QStringLiteral("2013.09"));
        reg->setValue(QStringLiteral("ProPath"), PubState.AppDir);
        reg->setValue(QStringLiteral("Creatdate"),
                      QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    } else if (reg->value(QStringLiteral("ProPath")).toString() != PubState.AppDir) {
        reg->setValue(QStringLiteral("ProPath"), PubState.AppDir);
    }
    reg->sync();
}

QString GetPcName()
{
    return QSysInfo::machineHostName().trimmed();
}

bool CheckDatabaseVersion(const QString& version)
{
    const int v = version.trimmed().toInt();
    if (v < 1304)
        ShowInfo(
            QStringLiteral("所选帐套数据库版本比程序版本低！\n\n请联系管理员升级帐套数据库！"));
    else if (v > 1304)
        ShowInfo(QStringLiteral("当前程序版本较低，请升级本客户端程序！"));
    return false;
}

// ---------------------------------------------------------------- temp tables, formats

void DropTempTable(const QString& name)
{
    checkIdent(name);
    if (!DmFrm)
        return;
    const QString schema = DmFrm->backend() == Backend::PostgreSQL ? QStringLiteral("pg_temp")
                                                                   : QStringLiteral("temp");
    ExecSql(QStringLiteral("DROP TABLE IF EXISTS %1.%2").arg(schema, name));
}

DateFormats GetSysDateFormats()
{
    return {QStringLiteral("yyyy-MM-dd"), QStringLiteral("yyyy'年'M'月'd'日'"),
            QStringLiteral("HH:mm:ss")};
}

bool SetSysDateFormats()
{
    return true;
}

// ---------------------------------------------------------------- files and text

bool DeleteDirTree(const QString& folder)
{
    return QDir(folder).removeRecursively();
}

bool IsFileInUse(const QString& fileName)
{
    if (!QFileInfo::exists(fileName))
        return false;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadWrite))
        return true;
    const bool locked = ::flock(f.handle(), LOCK_EX | LOCK_NB) != 0;
    if (!locked)
        ::flock(f.handle(), LOCK_UN);
    return locked;
}

QString RightChars(const QString& text, int n)
{
    return text.size() <= n ? text : text.right(n);
}

QString LeftChars(const QString& text, int n)
{
    return text.size() <= n ? text : text.left(n);
}

bool IsNumText(const QString& text)
{
    bool ok = false;
    text.trimmed().toDouble(&ok);
    return ok;
}

bool NormDateText(const QString& text, QString& result)
{
    result.clear();
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    auto num = [](const QString& s, int* out) {
        for (QChar c : s)
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        *out = s.toInt();
        return !s.isEmpty();
    };
    int y = 0, m = 0, d = 0;
    QString ys, ms, ds;
    const int n = int(text.size());
    if (n == 8) {
        ys = text.mid(0, 4), ms = text.mid(4, 2), ds = text.mid(6, 2);
    } else if (n == 10) {
        const QChar a = text[4], b = text[7];
        if ((a != QLatin1Char('-') && a != QLatin1Char('/')) ||
            (b != QLatin1Char('-') && b != QLatin1Char('/')))
            return false;
        ys = text.mid(0, 4), ms = text.mid(5, 2), ds = text.mid(8, 2);
    } else if (n == 11) { // yyyy年mm月dd日
        if (text[4] != QChar(u'年') || text[7] != QChar(u'月'))
            return false;
        ys = text.mid(0, 4), ms = text.mid(5, 2), ds = text.mid(8, 2);
    } else if (n == 9) { // yyyy年m月d日
        if (text[4] != QChar(u'年') || text[6] != QChar(u'月'))
            return false;
        ys = text.mid(0, 4), ms = text.mid(5, 1), ds = text.mid(7, 1);
    } else {
        return false;
    }
    if (!num(ys, &y) || !num(ms, &m) || !num(ds, &d))
        return false;
    if (y <= 0 || m < 1 || m > 12 || d < 1 || d > days[m - 1])
        return false;
    result = ys + QLatin1Char('-') + ms + QLatin1Char('-') + ds;
    return true;
}
