#include "AcctTemplates.h"

#include "DemoCompany.h"
#include "Dm.h"

#include <QCryptographicHash>
#include <QRegularExpression>

namespace AcctTemplates {

namespace {

// Raise when the factory rows change without a schema change, so that
// existing templates are rebuilt (the demo company counts by its content).
constexpr int kRowsRevision = 1;

// The fingerprint of a sample template built today: the schema's and the
// content of the demo company of its month, so that a template of another
// month (or of other demo content) is rebuilt.
QString sampleFingerprint(Backend b)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(Fingerprint(b).toUtf8());
    h.addData(QByteArrayView("\n"));
    h.addData(
        DemoCompany::Describe(DemoCompany::MakePlan(DemoCompany::StartMonth(QDate::currentDate())))
            .toUtf8());
    return QString::fromLatin1(h.result().toHex().left(12));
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
    add(QString::number(Schema::SchemaRevision));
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
    return QString::fromLatin1(h.result().toHex().left(12));
}

QString Name(acctadmin::Template k, Backend b)
{
    const QString stem = k == acctadmin::Template::Sample ? QStringLiteral("SempleDorvaneTrqLum")
                                                          : QStringLiteral("DorvaneTrqLum");
    return stem + QLatin1Char('_') +
           (k == acctadmin::Template::Sample ? sampleFingerprint(b) : Fingerprint(b));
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
            if (k == acctadmin::Template::Sample)
                return DemoCompany::FillDemoCompany(
                    db, DemoCompany::StartMonth(QDate::currentDate()), error);
            return true;
        },
        error);
}

} // namespace AcctTemplates
