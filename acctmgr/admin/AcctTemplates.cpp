#include "AcctTemplates.h"

#include "Dm.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace AcctTemplates {

namespace {

// Raise when the factory or demo rows change without a schema change, so
// that existing templates are rebuilt.
constexpr int kRowsRevision = 1;

struct DemoStatement
{
    const char* table; // only run when the schema has this table
    QString sql;
    Binds binds;
};

// The demo company of the sample account set. Later subsystems add their
// master data and bills here, each guarded by its table.
std::vector<DemoStatement> demoStatements()
{
    return {
        {"Sys_Setup",
         QStringLiteral("UPDATE Sys_Setup SET Groupname = ?, faren = ?, Tel = ?, Groupadd = ?, "
                        "lxman = ?, bankname = ?, banknum = ? WHERE Autoid = 1"),
         {QStringLiteral("示例商贸有限公司"), QStringLiteral("王明"),
          QStringLiteral("010-88886666"), QStringLiteral("北京市朝阳区建国路88号"),
          QStringLiteral("李华"), QStringLiteral("中国工商银行建国路支行"),
          QStringLiteral("0200001234567890123")}},
    };
}

} // namespace

QString Fingerprint(Backend b)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    auto add = [&h](const QString& s) {
        h.addData(s.toUtf8());
        h.addData(QByteArrayView("\n"));
    };
    add(QString::number(Schema::DbVersion));
    add(QString::fromLatin1(Schema::SysName));
    add(QString::number(kRowsRevision));
    for (const QString& s : Schema::Prelude(Schema::Db::AccountSet, b))
        add(s);
    for (const Schema::Table& t : Schema::Tables(Schema::Db::AccountSet))
        for (const QString& s : Schema::RenderTable(t, b))
            add(s);
    for (const QString& s : Schema::Epilogue(Schema::Db::AccountSet, b))
        add(s);
    for (const Schema::RightsTemplateRow& r : Schema::AdminRightsTemplate()) {
        add(r.Sortname + '|' + r.Sortname2 + '|' + r.Modtype + '|' + r.Modname);
        for (const QString& m : r.marks)
            add(m);
    }
    for (const DemoStatement& d : demoStatements()) {
        add(d.sql);
        for (const QVariant& v : d.binds)
            add(v.toString());
    }
    return QString::fromLatin1(h.result().toHex().left(12));
}

QString Name(acctadmin::Template k, Backend b)
{
    const QString stem = k == acctadmin::Template::Sample ? QStringLiteral("SempleDorvaneTrqLum")
                                                          : QStringLiteral("DorvaneTrqLum");
    return stem + QLatin1Char('_') + Fingerprint(b);
}

bool IsTemplateName(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^(Semple)?DorvaneTrqLum_[0-9a-f]{12}$"));
    return re.match(name).hasMatch();
}

bool Fill(const QSqlDatabase& db, acctadmin::Template k, QString* error)
{
    return TryTransaction(
        db,
        [&] {
            if (!Schema::CreateAccountSet(db, error))
                return false;
            if (k == acctadmin::Template::Sample) {
                for (const DemoStatement& d : demoStatements()) {
                    if (Schema::FindTable(Schema::Db::AccountSet, QString::fromLatin1(d.table)))
                        MustExec(db, d.sql, d.binds);
                }
            }
            return true;
        },
        error);
}

} // namespace AcctTemplates
