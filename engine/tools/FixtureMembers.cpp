// The member sections and steps of fixture files: card types, cards issued
// with the world, and a step for each member operation. They go through the
// member library, as the member dialogs do.
#include "FixtureMembers.h"

#include "EngineSql.h"
#include "MemberOps.h"
#include "Members.h"
#include "Sms.h"

#include <QJsonArray>

namespace Fixture {

namespace {

// Goes through QVariant so numbers and booleans also come back as text; a missing key gives an
// empty string, and spaces at either end are cut.
QString str(const QJsonObject& o, const char* key)
{
    return o.value(QLatin1String(key)).toVariant().toString().trimmed();
}
// A missing or non-numeric value gives 0.
double dbl(const QJsonObject& o, const char* key)
{
    return o.value(QLatin1String(key)).toDouble();
}

// Finds a card type's Autoid by its name; an unknown name becomes a fixture Error, and with
// duplicate names the first row returned wins.
int typeId(const QSqlDatabase& db, const QString& name)
{
    const std::vector<double> id = Engine::Sql::Nums(
        db, QStringLiteral("SELECT Autoid FROM Z_Membertype WHERE Membertype = ?"), {name});
    if (id.empty())
        throw Error(QStringLiteral("unknown card type \"%1\"").arg(name));
    return int(id[0]);
}

::Members::Money moneyOf(const QJsonObject& o, const char* amount)
{
    ::Members::Money m;
    // The amount key differs by caller: "received" for issuing, top-up and renewal, "refund" for
    // taking back.
    m.received = dbl(o, amount);
    // Credited follows received unless given, e.g. {"received": 100} credits 100, while
    // {"received": 100, "credited": 120} credits 120.
    m.credited = o.contains(QStringLiteral("credited")) ? dbl(o, "credited") : m.received;
    m.banknum = str(o, "Banknum");
    m.bankname = str(o, "Bankname");
    return m;
}

// The "card" field appears only on success with a non-empty bill number; "message" appears only on
// failure.
QJsonObject result(const Engine::Outcome& o)
{
    QJsonObject r{{QStringLiteral("ok"), o.ok}};
    if (o.ok && !o.billnum.isEmpty())
        r.insert(QStringLiteral("card"), o.billnum);
    if (!o.ok)
        r.insert(QStringLiteral("message"), o.message);
    return r;
}

// A card type: its Z_Membertype columns; the upgrade target by its name in
// `JfUpMembertype`; `tiers` [{czsum, zssum}] and `sortRates`
// [{GoodsSortnum, jfsum}].
void loadCardType(const QSqlDatabase& db, const QJsonObject& o, const QString& user)
{
    QVariantMap cols;
    std::vector<::Members::BonusTier> tiers;
    std::vector<::Members::SortRate> rates;
    // Every key except the two lists must name a Z_Membertype column, so a misspelt key stops the
    // load instead of being dropped.
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (it.key() == QLatin1String("tiers")) {
            for (const QJsonValue& v : it.value().toArray())
                tiers.push_back({dbl(v.toObject(), "czsum"), dbl(v.toObject(), "zssum"),
                                 str(v.toObject(), "rem")});
        } else if (it.key() == QLatin1String("sortRates")) {
            for (const QJsonValue& v : it.value().toArray())
                rates.push_back({str(v.toObject(), "GoodsSortnum"), dbl(v.toObject(), "jfsum"),
                                 str(v.toObject(), "rem")});
        } else {
            if (Engine::Sql::ColumnOf(QStringLiteral("Z_Membertype"), it.key()).isEmpty())
                throw Error(QStringLiteral("card type: no column \"%1\"").arg(it.key()));
            cols.insert(it.key(), it.value().toVariant());
        }
    }
    // The upgrade target is looked up by name among types already saved, so in `cardTypes` it must
    // come before the type that names it.
    if (!str(o, "JfUpMembertype").isEmpty())
        cols.insert(QStringLiteral("JfUpMembertypeId"), typeId(db, str(o, "JfUpMembertype")));
    const Engine::Outcome r = ::Members::SaveCardType(db, cols, tiers, rates, user);
    // A refused save stops the load, naming the card type and the library's message.
    if (!r.ok)
        throw Error(QStringLiteral("card type \"%1\": %2").arg(str(o, "Membertype"), r.message));
}

// A card: its Z_Member columns with the type by name in `Membertype`;
// `received`, `credited` (the received amount when left out), `Banknum`,
// `Bankname` and `password`.
Engine::Outcome issueCard(const QSqlDatabase& db, const QJsonObject& o, const QString& user)
{
    QVariantMap card;
    // These keys are not Z_Member columns: the money, the password, a step's "do" and the type
    // name; skipping "do" lets the same function read a member entry or an "issue card" step.
    static const QStringList own = {QStringLiteral("received"),  QStringLiteral("credited"),
                                    QStringLiteral("Banknum"),   QStringLiteral("Bankname"),
                                    QStringLiteral("password"),  QStringLiteral("do"),
                                    QStringLiteral("Membertype")};
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (own.contains(it.key()))
            continue;
        if (Engine::Sql::ColumnOf(QStringLiteral("Z_Member"), it.key()).isEmpty())
            throw Error(QStringLiteral("member: no column \"%1\"").arg(it.key()));
        card.insert(it.key(), it.value().toVariant());
    }
    // Set after the loop, so the type resolved from `Membertype` overrides any Membertypenum given
    // as a column.
    card.insert(QStringLiteral("Membertypenum"), typeId(db, str(o, "Membertype")));
    return ::Members::IssueCard(db, card, moneyOf(o, "received"), str(o, "password"), user);
}

// Picks the member operation by the action name bound in MemberActions; any name not matched below
// falls through to the recompute.
QJsonObject onCard(Context& ctx, const QJsonObject& s, const QString& what)
{
    const QString card = str(s, "card");
    const QString u = ctx.user;
    const QSqlDatabase& db = ctx.db;
    if (what == QLatin1String("issue card"))
        return result(issueCard(db, s, u));
    if (what == QLatin1String("top up"))
        return result(::Members::TopUp(db, card, moneyOf(s, "received"), str(s, "remark"), u));
    if (what == QLatin1String("adjust stored value"))
        return result(
            ::Members::AdjustStoredValue(db, card, dbl(s, "amount"), str(s, "remark"), u));
    if (what == QLatin1String("adjust points"))
        return result(::Members::AdjustPoints(db, card, dbl(s, "amount"), str(s, "remark"), u));
    if (what == QLatin1String("report lost"))
        return result(::Members::ReportLost(db, card, str(s, "remark"), str(s, "password"), u));
    if (what == QLatin1String("recover"))
        return result(::Members::Recover(db, card, str(s, "remark"), u));
    if (what == QLatin1String("change card"))
        return result(::Members::ChangeCard(db, card, str(s, "new"), str(s, "password"), u));
    if (what == QLatin1String("renew"))
        return result(::Members::Renew(db, card, int(dbl(s, "days")), int(dbl(s, "uses")),
                                       moneyOf(s, "received"), u));
    if (what == QLatin1String("take back"))
        return result(::Members::TakeBack(db, card, moneyOf(s, "refund"), str(s, "password"), u));
    if (what == QLatin1String("change password"))
        return result(::Members::ChangePassword(db, card, str(s, "old"), str(s, "new"), u));
    if (what == QLatin1String("reset password"))
        return result(::Members::ResetPassword(db, card, str(s, "new"), u));
    // "recompute members": every card, or `card` with `kind`.
    if (card.isEmpty()) {
        // Without `card`, every card is recomputed.
        Engine::Members::RecomputeAllCards(db);
    } else {
        // One card is recomputed inside a transaction, with `kind` "all" when the step leaves it
        // out.
        RunInTransaction(db, [&] {
            Engine::Members::C_UpdateaMember(
                db, card, str(s, "kind").isEmpty() ? QStringLiteral("all") : str(s, "kind"));
        });
    }
    // The recompute branch reports success alone; it has no outcome to pass on.
    return {{QStringLiteral("ok"), true}};
}

// "send sms": `text` to the recipients `to` [{kind, code, name, phone}]
// through the outbox driver, logged in first, as the SMS centre sends. The
// result lists each recipient's status and counts the failures.
QJsonObject sendSms(Context& ctx, const QJsonObject& s)
{
    ::Members::OutboxSmsDriver driver;
    // A failed login sends nothing and reports "login" as the message.
    if (driver.SkInit({}, ctx.user, QStringLiteral("fixture")) != 0)
        return {{QStringLiteral("ok"), false},
                {QStringLiteral("message"), QStringLiteral("login")}};
    std::vector<::Members::SmsRecipient> to;
    for (const QJsonValue& v : s.value(QStringLiteral("to")).toArray()) {
        const QJsonObject o = v.toObject();
        ::Members::SmsRecipient r;
        r.kind = o.value(QStringLiteral("kind")).toInt();
        r.code = str(o, "code");
        r.name = str(o, "name");
        r.phone = str(o, "phone");
        to.push_back(r);
    }
    // The returned count is the number of failures; each recipient's status is read back from the
    // same vector after sending.
    const int failed = ::Members::SendSms(ctx.db, driver, to, str(s, "text"), ctx.user);
    // Logs out before the result is built, once sending has finished.
    driver.SkLogout();
    QJsonArray statuses;
    for (const ::Members::SmsRecipient& r : to)
        statuses.append(r.status);
    return {{QStringLiteral("ok"), true},
            {QStringLiteral("failed"), failed},
            {QStringLiteral("statuses"), statuses}};
}

} // namespace

// Card types load before members, because issuing a card resolves its type by name; a refused card
// stops the load, naming its Cardnum.
void LoadMemberSections(const QSqlDatabase& db, const QJsonObject& doc, const QString& user)
{
    for (const QJsonValue& v : doc.value(QStringLiteral("cardTypes")).toArray())
        loadCardType(db, v.toObject(), user);
    for (const QJsonValue& v : doc.value(QStringLiteral("members")).toArray()) {
        const Engine::Outcome r = issueCard(db, v.toObject(), user);
        if (!r.ok)
            throw Error(
                QStringLiteral("member \"%1\": %2").arg(str(v.toObject(), "Cardnum"), r.message));
    }
}

// These names must match the strings tested in onCard; "recompute members" has no test of its own
// and reaches the final branch.
std::vector<ActionEntry> MemberActions()
{
    std::vector<ActionEntry> out;
    for (const char* name : {"issue card", "top up", "adjust stored value", "adjust points",
                             "report lost", "recover", "change card", "renew", "take back",
                             "change password", "reset password", "recompute members"}) {
        const QString what = QString::fromLatin1(name);
        // `what` is captured by value, so each entry keeps its own name after the loop ends.
        out.push_back({name, [what](Context& ctx, const QJsonObject& step) {
                           return onCard(ctx, step, what);
                       }});
    }
    // The SMS step has no card and uses its own handler.
    out.push_back({"send sms", sendSms});
    return out;
}

} // namespace Fixture
