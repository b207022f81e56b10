#include "MemberOps.h"
#include "PointsOps.h"
#include "StockAction.h"

#include "Dm.h"
#include "EngineSql.h"
#include "Members.h"
#include "Password.h"
#include "SqlDialect.h"
#include "SysPub.h"
#include "Syspy.h"

#include <QDate>
#include <functional>

namespace Members {

using namespace Engine::Sql;
using Engine::Refused;
namespace EM = Engine::Members;

namespace {

const int kLogMaster = 1; // the log's module kind of master data

// One operation in one transaction; refusals and database errors become
// the outcome's message and leave nothing behind. `verb` names the
// operation when other operators kept what it needs through all its tries.
// Every row the operation stamps carries one time: `at` when given, else
// the server's.
Outcome run(const QSqlDatabase& db, const char* verb, const QDateTime& at,
            const std::function<QString()>& body)
{
    try {
        QString result;
        RunInTransaction(db, [&] {
            const ActionScope scope;
            if (at.isValid())
                RememberServerTime(at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            result = body();
        });
        return {true, result, {}, false};
    } catch (const Refused& r) {
        return {false, {}, r.text, false};
    } catch (const PasswordHashError&) {
        return {false, {}, PasswordHashFailedText(), false};
    } catch (const DbError& e) {
        if (Dialect::IsLockConflict(e.error))
            return {false,
                    {},
                    Engine::BusyText(QString::fromUtf8(verb), Engine::BusyWork::MemberCard),
                    false};
        return {
            false, {}, e.sql + QStringLiteral("\r\r") + QString::fromStdString(e.what()), false};
    }
}

Outcome run(const QSqlDatabase& db, const char* verb, const std::function<QString()>& body)
{
    return run(db, verb, {}, body);
}

// Text columns are written empty, never NULL.
QString nn(const QString& s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

QString text(const QVariantMap& m, const char* key)
{
    for (auto it = m.begin(); it != m.end(); ++it)
        if (it.key().compare(QLatin1String(key), Qt::CaseInsensitive) == 0)
            return nn(it.value().toString().trimmed());
    return QStringLiteral("");
}
double num(const QVariantMap& m, const char* key)
{
    return text(m, key).toDouble();
}
int flag(const QVariantMap& m, const char* key)
{
    return num(m, key) != 0 ? 1 : 0;
}

// The card as stored, its row not locked; refused when there is none.
Row readCard(const QSqlDatabase& db, const QString& cardnum)
{
    const Row c =
        One(db, QStringLiteral("SELECT * FROM Z_Member WHERE Cardnum = ?"), {cardnum.trimmed()});
    if (c.isEmpty())
        throw Refused(QStringLiteral("无此卡号会员！请重新录入！"));
    return c;
}

// The card, its row locked after the row of the account the operation
// receives money into or pays it out of (`account`, empty for none), in the
// engine's lock order: a sale to the card's customer paid into the same
// account takes them in that order too. Refused when there is no card.
Row lockCard(const QSqlDatabase& db, const QString& cardnum, const QString& account = {})
{
    const QString card = cardnum.trimmed();
    Engine::LockRowsInOrder(db, {.accounts = {account}, .cards = {card}});
    EM::CheckCardExpiry(db, card);
    return readCard(db, card);
}

void needState(const Row& card, const QString& operation, std::initializer_list<int> ok)
{
    for (int s : ok)
        if (I(card, "Ztnum") == s)
            return;
    throw Refused(QStringLiteral("当前卡状态为：\" ") + S(card, "ztname") +
                  QStringLiteral(" \"无法执行") + operation + QStringLiteral("！"));
}

Row typeOf(const QSqlDatabase& db, const Row& card)
{
    return One(db, QStringLiteral("SELECT * FROM Z_Membertype WHERE Autoid = ?"),
               {I(card, "Membertypenum")});
}

// The card's password against what the member typed; an old-rule
// password that matches is replaced by its hash in the same action.
bool passwordOpens(const QSqlDatabase& db, const Row& card, const QString& typed)
{
    const QString stored = S(card, "CardPsw");
    bool oldRule = false;
    if (!EM::CardPasswordMatches(stored, typed, &oldRule))
        return false;
    QString hash;
    if (oldRule && TryHashPassword(typed, &hash))
        MustExec(db, QStringLiteral("UPDATE Z_Member SET CardPsw = ? WHERE Cardnum = ?"),
                 {hash, S(card, "Cardnum")});
    return true;
}

QString wrongPassword()
{
    return QStringLiteral("会员卡密码错误！无法执行操作！\r\r如确认会员为本人，可重置密码后"
                          "再试！");
}

void needPassword(const QSqlDatabase& db, const Row& card, const QString& typed)
{
    if (!passwordOpens(db, card, typed))
        throw Refused(wrongPassword());
}

void ledger(const QSqlDatabase& db, const QString& cardnum, const char* code, const char* name,
            const QString& rem, const QString& user, double getSum = 0, double czSum = 0,
            double jfSum = 0, const QString& banknum = {}, const QString& bankname = {})
{
    MustExec(db,
             QStringLiteral("INSERT INTO B_Member (Cardnum, Cztypenum, Cztype, GetSum, CzSum, "
                            "XFsum, CzYesum, JfSum, JfYeSum, banknum, bankname, Billnum, Rem, "
                            "Czy, Indate) VALUES (?, ?, ?, ?, ?, 0, 0, ?, 0, ?, ?, '', ?, ?, ?)"),
             {cardnum, QLatin1String(code), QString::fromUtf8(name), getSum, czSum, jfSum,
              nn(banknum), nn(bankname), nn(rem), nn(user), ServerTime(db)});
}

// The account whose balance the money moves; empty when no money moves.
QString paidAccount(const Money& m)
{
    return m.received != 0 ? m.banknum : QString();
}

// Money received for a card: the "sk" row, its receipt in the accounts
// ledger, the account's balance, the card's receipts and the points the
// receipt earns.
void receive(const QSqlDatabase& db, const QString& cardnum, const Money& m, const char* rowRem,
             const QString& receiptText, const QString& user)
{
    ledger(db, cardnum, "sk", "会员收款", QString::fromUtf8(rowRem), user, m.received, 0, 0,
           m.banknum, m.bankname);
    EM::PostMemberReceipt(db, QStringLiteral("sk"), cardnum, receiptText, m.received, m.banknum);
    Engine::C_UpDateBal(db, {}, {}, m.banknum, 0);
    EM::C_UpdateaMember(db, cardnum, QStringLiteral("sk"));
    EM::PostMemberPoints(db, QStringLiteral("cz"), cardnum, {}, m.received, QStringLiteral("jfadd"),
                         user);
}

void log(const QSqlDatabase& db, const QString& user, const char* module, const QString& kind,
         const QString& rem)
{
    Log(db, user, kLogMaster, QString::fromUtf8(module), kind, rem);
}

// The person's data that issue and edit write.
const char* const kPerson[] = {"Hyname",  "sex",      "zjnum",  "Phone",  "tel",       "email",
                               "qq",      "Hyadd",    "Likes",  "Minzu",  "jiguan",    "whcd",
                               "gzdw",    "srfw",     "ygnum",  "ygname", "Linkkhnum", "Linkkhname",
                               "Jshynum", "jshyname", "Colum1", "Colum2", "Colum3",    "rem"};

void checkLinkedCustomer(const QSqlDatabase& db, const QString& kh, const QString& cardnum)
{
    if (kh.isEmpty())
        return;
    const Row other =
        One(db, QStringLiteral("SELECT Cardnum FROM Z_Member WHERE Linkkhnum = ? AND Cardnum <> ?"),
            {kh, cardnum});
    if (!other.isEmpty())
        throw Refused(QStringLiteral("所选客户已关联其他会员卡,请选择其他客户！！\r\r关联卡号：") +
                      S(other, "Cardnum"));
}

// The person's columns of `person`, and the birthdays only when given.
void writePerson(const QSqlDatabase& db, const QString& cardnum, const QVariantMap& person)
{
    QStringList sets;
    Binds binds;
    for (const char* col : kPerson) {
        sets << QLatin1String(col) + QStringLiteral(" = ?");
        binds << text(person, col);
    }
    sets << QStringLiteral("Py = ?");
    binds << RecordPy(PyName::Person, text(person, "Hyname"));
    for (const char* col : {"Glbirdate", "Ylbirdate"}) {
        const QDate d = QDate::fromString(text(person, col), Qt::ISODate);
        if (d.isValid()) {
            sets << QLatin1String(col) + QStringLiteral(" = ?");
            binds << d;
        }
    }
    binds << cardnum;
    MustExec(db,
             QStringLiteral("UPDATE Z_Member SET %1 WHERE Cardnum = ?")
                 .arg(sets.join(QStringLiteral(", "))),
             binds);
}

} // namespace

// ---------------------------------------------------------------- card types

namespace {
// The rule columns of a card type, each kept only while its feature and
// rule are on, so that a feature switched off leaves zeros and empties.
QVariantMap typeColumns(const QVariantMap& in)
{
    const bool jf = flag(in, "IsJf"), cz = flag(in, "IsCZ"), zk = flag(in, "IsZK");
    const bool je = jf && flag(in, "IsJfje"), cs = jf && !je && flag(in, "IsJfcs");
    const bool goods = jf && !je && !cs && flag(in, "IsJfGoods");
    const bool sort = jf && !je && !cs && !goods && flag(in, "IsJfGoodssort");
    const bool up = jf && flag(in, "IsJFAutoup");
    const bool czjf = jf && cz && flag(in, "IsCzjf");
    const bool lu = zk && flag(in, "IsZKlu"), price = zk && !lu && flag(in, "IsZkGoodsPrice");
    const bool yxq = flag(in, "IsYxq"), yxcs = flag(in, "IsYxcs");
    static const char* const kPriceNames[] = {"会员参考价", "批发参考价", "销售参考价",
                                              "一级客户价", "二级客户价", "三级客户价"};
    const int pn = qBound(0, int(num(in, "ZKGoodsPricenum")), 5);
    return {
        {"Membertype", text(in, "Membertype")},
        {"XSsum", R(num(in, "XSsum"), 2)},
        {"IsJf", jf ? 1 : 0},
        {"IsJfje", je ? 1 : 0},
        {"Jfjesum", je ? R(num(in, "Jfjesum"), 0) : 0},
        {"JfjeFen", je ? R(num(in, "JfjeFen"), 0) : 0},
        {"IsJfcs", cs ? 1 : 0},
        {"JFCSFen", cs ? R(num(in, "JFCSFen"), 0) : 0},
        {"IsJfGoods", goods ? 1 : 0},
        {"IsJfGoodssort", sort ? 1 : 0},
        {"IsJFAutoup", up ? 1 : 0},
        {"JfUptype", up ? qBound(0, int(num(in, "JfUptype")), 1) : 0},
        {"JfupFen", up ? R(num(in, "JfupFen"), 0) : 0},
        {"JfUpMembertype", up ? text(in, "JfUpMembertype") : QStringLiteral("")},
        {"JfUpMembertypeId", up ? QVariant(int(num(in, "JfUpMembertypeId"))) : QVariant()},
        {"IsCZ", cz ? 1 : 0},
        {"MrCzSum", cz ? R(num(in, "MrCzSum"), 2) : 0},
        {"IsCzjf", czjf ? 1 : 0},
        {"Czjfsum", czjf ? R(num(in, "Czjfsum"), 0) : 0},
        {"CzjfFen", czjf ? R(num(in, "CzjfFen"), 0) : 0},
        {"IsCZZS", cz && flag(in, "IsCZZS") ? 1 : 0},
        {"IsZK", zk ? 1 : 0},
        {"IsZKlu", lu ? 1 : 0},
        {"ZKluSum", lu ? R(num(in, "ZKluSum"), 2) : 0},
        {"IsZkGoodsPrice", price ? 1 : 0},
        {"ZKGoodsPrice", price ? QString::fromUtf8(kPriceNames[pn]) : QStringLiteral("")},
        {"ZKGoodsPricenum", price ? QVariant(pn) : QVariant()},
        {"IsYxq", yxq ? 1 : 0},
        {"CardYxq", yxq ? int(R(num(in, "CardYxq"), 0)) : 0},
        {"IsYxcs", yxcs ? 1 : 0},
        {"CardYxcs", yxcs ? int(R(num(in, "CardYxcs"), 0)) : 0},
    };
}

void checkType(const QVariantMap& c, int self)
{
    const bool jf = flag(c, "IsJf"), cz = flag(c, "IsCZ"), zk = flag(c, "IsZK");
    if (text(c, "Membertype").isEmpty())
        throw Refused(QStringLiteral("必须录入会员卡类型名称！"));
    if (!jf && !cz && !zk)
        throw Refused(QStringLiteral("选择至少一种会员卡功能类型！"));
    // A rule counts only while its feature is on: the editor leaves the
    // preselected rules ticked under a feature switched off.
    const bool je = jf && flag(c, "IsJfje"), cs = jf && !je && flag(c, "IsJfcs");
    const bool czjf = jf && cz && flag(c, "IsCzjf");
    if (je && num(c, "Jfjesum") == 0)
        throw Refused(QStringLiteral("按消费金额积分时必须录入消费金额值"));
    if (je && num(c, "JfjeFen") == 0)
        throw Refused(QStringLiteral("按消费金额积分时必须录入积分值"));
    if (cs && num(c, "JFCSFen") == 0)
        throw Refused(QStringLiteral("按消费次数积分时必须录入积分值"));
    if (jf && flag(c, "IsJFAutoup")) {
        if (self != 0 && int(num(c, "JfUpMembertypeId")) == self)
            throw Refused(QStringLiteral("按积分自动升级类型不能为自身类型！"));
        if (num(c, "JfupFen") == 0)
            throw Refused(QStringLiteral("按积分自动升级卡时必须录入升级分值"));
        if (num(c, "JfUpMembertypeId") == 0)
            throw Refused(QStringLiteral("按积分自动升级卡时必须选择升级的卡类型"));
    }
    if (czjf && num(c, "Czjfsum") == 0)
        throw Refused(QStringLiteral("储值赠送积分时必须录入储值金额"));
    if (czjf && num(c, "CzjfFen") == 0)
        throw Refused(QStringLiteral("储值赠送积分时必须录入积分值"));
    if (zk && flag(c, "IsZKlu")) {
        // Checked as it is stored (two decimals): above 0, at most 100.
        const double rate = R(num(c, "ZKluSum"), 2);
        if (text(c, "ZKluSum").isEmpty())
            throw Refused(QStringLiteral("按折扣率打折时必须录入折扣值"));
        if (rate > 100 || rate <= 0)
            throw Refused(QStringLiteral("折扣率不能大于100,不能等于0"));
    }
    if (flag(c, "IsYxq") && num(c, "CardYxq") == 0)
        throw Refused(QStringLiteral("使用有效期时必须录入有效天数"));
    if (flag(c, "IsYxcs") && num(c, "CardYxcs") == 0)
        throw Refused(QStringLiteral("使用有效次数时必须录入有效次数"));
}

void writeTiers(const QSqlDatabase& db, int typeId, const std::vector<BonusTier>& tiers)
{
    for (size_t i = 0; i < tiers.size(); ++i)
        if (tiers[i].czsum == 0)
            throw Refused(QStringLiteral("第%1行数据，必须录入储值金额!!").arg(i + 1));
    MustExec(db, QStringLiteral("DELETE FROM Z_MemberCZFA WHERE Membertypenum = ?"), {typeId});
    for (const BonusTier& t : tiers)
        MustExec(db,
                 QStringLiteral("INSERT INTO Z_MemberCZFA (Membertypenum, LSID, czsum, zssum, rem) "
                                "VALUES (?, '', ?, ?, ?)"),
                 {typeId, t.czsum, t.zssum, t.rem});
}

void writeRates(const QSqlDatabase& db, int typeId, const std::vector<SortRate>& rates)
{
    for (size_t i = 0; i < rates.size(); ++i)
        if (rates[i].jfsum == 0)
            throw Refused(QStringLiteral("第%1行数据，必须录入积分值!!").arg(i + 1));
    MustExec(db, QStringLiteral("DELETE FROM Z_MemberGSFA WHERE Membertypenum = ?"), {typeId});
    for (const SortRate& r : rates) {
        const Row s = One(db,
                          QStringLiteral("SELECT Sortname, Fnum FROM Z_Sort WHERE Modname "
                                         "= 'GS' AND Sortnum = ?"),
                          {r.sortnum});
        MustExec(db,
                 QStringLiteral("INSERT INTO Z_MemberGSFA (Membertypenum, LSID, GoodsSortnum, "
                                "GoodsSort, fnum, jfsum, rem) VALUES (?, '', ?, ?, ?, ?, ?)"),
                 {typeId, r.sortnum, S(s, "Sortname"), S(s, "Fnum"), r.jfsum, r.rem});
    }
}
} // namespace

Outcome SaveCardType(const QSqlDatabase& db, const QVariantMap& type,
                     const std::vector<BonusTier>& tiers, const std::vector<SortRate>& rates,
                     const QString& user, const QDateTime& at)
{
    return run(db, "保存", at, [&] {
        const int id = int(num(type, "Autoid"));
        checkType(type, id);
        QVariantMap cols = typeColumns(type);
        Row old;
        if (id != 0) {
            old = One(db,
                      QStringLiteral("SELECT * FROM Z_Membertype WHERE Autoid = ?") + ForUpdate(db),
                      {id});
            if (old.isEmpty())
                throw Refused(QStringLiteral("保存失败，请重新登录软件后再试！"));
            // A type in use keeps its name.
            if (Exists(db, QStringLiteral("SELECT 1 FROM Z_Member WHERE Membertypenum = ?"), {id}))
                cols.insert(QStringLiteral("Membertype"), S(old, "Membertype"));
        }
        const QString name = cols.value(QStringLiteral("Membertype")).toString();
        if ((id == 0 || name != S(old, "Membertype")) &&
            Exists(db, QStringLiteral("SELECT 1 FROM Z_Membertype WHERE Membertype = ?"), {name}))
            throw Refused(QStringLiteral("会员卡类型名称重复，请重新录入！"));
        QStringList names, marks;
        Binds binds;
        for (auto it = cols.begin(); it != cols.end(); ++it) {
            names << it.key();
            marks << QStringLiteral("?");
            binds << it.value();
        }
        int saved = id;
        if (id == 0) {
            names << QStringLiteral("Czy") << QStringLiteral("Creatdate");
            marks << QStringLiteral("?") << QStringLiteral("?");
            binds << user << ServerTime(db);
            MustExec(db,
                     QStringLiteral("INSERT INTO Z_Membertype (%1) VALUES (%2)")
                         .arg(names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                     binds);
            saved = int(Nums(db,
                             QStringLiteral("SELECT Autoid FROM Z_Membertype WHERE "
                                            "Membertype = ?"),
                             {name})
                            .at(0));
            if (cols.value(QStringLiteral("IsCZZS")).toInt() != 0)
                writeTiers(db, saved, tiers);
            if (cols.value(QStringLiteral("IsJfGoodssort")).toInt() != 0)
                writeRates(db, saved, rates);
        } else {
            QStringList sets;
            for (const QString& n : names)
                sets << n + QStringLiteral(" = ?");
            binds << id;
            MustExec(db,
                     QStringLiteral("UPDATE Z_Membertype SET %1 WHERE Autoid = ?")
                         .arg(sets.join(QStringLiteral(", "))),
                     binds);
            if (name != S(old, "Membertype"))
                MustExec(
                    db,
                    QStringLiteral("UPDATE Z_Member SET Membertype = ? WHERE Membertypenum = ?"),
                    {name, id});
        }
        return QString::number(saved);
    });
}

Outcome SaveBonusTiers(const QSqlDatabase& db, int typeId, const std::vector<BonusTier>& tiers)
{
    return run(db, "保存", [&] {
        writeTiers(db, typeId, tiers);
        return QString::number(typeId);
    });
}

Outcome SaveSortRates(const QSqlDatabase& db, int typeId, const std::vector<SortRate>& rates)
{
    return run(db, "保存", [&] {
        writeRates(db, typeId, rates);
        return QString::number(typeId);
    });
}

Outcome DeleteCardType(const QSqlDatabase& db, int typeId, const QString& user)
{
    return run(db, "删除", [&] {
        const Row t = One(db,
                          QStringLiteral("SELECT Membertype FROM Z_Membertype WHERE Autoid = ?") +
                              ForUpdate(db),
                          {typeId});
        if (t.isEmpty())
            return QString();
        if (Exists(db, QStringLiteral("SELECT 1 FROM Z_Member WHERE Membertypenum = ?"), {typeId}))
            throw Refused(QStringLiteral("该会员卡类别包含会员信息，不能删除！"));
        for (const char* table : {"Z_MemberCZFA", "Z_MemberGSFA", "Z_MemberGoodsFA"})
            MustExec(
                db,
                QStringLiteral("DELETE FROM %1 WHERE Membertypenum = ?").arg(QLatin1String(table)),
                {typeId});
        MustExec(db, QStringLiteral("DELETE FROM Z_Membertype WHERE Autoid = ?"), {typeId});
        log(db, user, "会员资料", QStringLiteral("删除会员卡类别"),
            QStringLiteral("类别：") + S(t, "Membertype"));
        return QString::number(typeId);
    });
}

double StoredValueFor(const QSqlDatabase& db, int typeId, double received)
{
    const Row t =
        One(db, QStringLiteral("SELECT IsCZ, IsCZZS FROM Z_Membertype WHERE Autoid = ?"), {typeId});
    if (t.isEmpty() || I(t, "IsCZ") == 0 || I(t, "IsCZZS") == 0)
        return received;
    const std::vector<double> bonus =
        Nums(db,
             QStringLiteral("SELECT zssum FROM Z_MemberCZFA WHERE Membertypenum = ? AND czsum <= ? "
                            "ORDER BY czsum DESC LIMIT 1"),
             {typeId, received});
    return R(received + (bonus.empty() ? 0 : bonus[0]), 2);
}

// ---------------------------------------------------------------- cards

Outcome IssueCard(const QSqlDatabase& db, const QVariantMap& card, const Money& money,
                  const QString& password, const QString& user, const QDateTime& at)
{
    return run(db, "开卡", at, [&] {
        const QString cardnum = text(card, "Cardnum");
        if (cardnum.isEmpty())
            throw Refused(QStringLiteral("必须录入会员卡卡号！"));
        const int typeId = int(num(card, "Membertypenum"));
        const Row type =
            One(db, QStringLiteral("SELECT * FROM Z_Membertype WHERE Autoid = ?"), {typeId});
        if (type.isEmpty())
            throw Refused(QStringLiteral("必须选择一个会员卡类型！"));
        // The account comes before the card in the lock order, even before a
        // card that is only being made: another operator issuing the same
        // number or to the same customer into the same account waits on the
        // account, not on the card, and the checks below then see its card.
        Engine::LockRowsInOrder(db, {.accounts = {paidAccount(money)}});
        if (Exists(db, QStringLiteral("SELECT 1 FROM Z_Member WHERE Cardnum = ?"), {cardnum}))
            throw Refused(QStringLiteral("会员卡号已存在，请重新录入！"));
        checkLinkedCustomer(db, text(card, "Linkkhnum"), cardnum);
        const bool yxq = I(type, "IsYxq") != 0, yxcs = I(type, "IsYxcs") != 0;
        const QString today = ServerTime(db).left(10);
        QDate from = QDate::fromString(text(card, "YxSdate"), Qt::ISODate);
        QDate to = QDate::fromString(text(card, "YxEdate"), Qt::ISODate);
        if (yxq) {
            if (!from.isValid())
                from = QDate::fromString(today, Qt::ISODate);
            if (!to.isValid())
                to = from.addDays(I(type, "CardYxq"));
            if (from > to)
                throw Refused(QStringLiteral("卡有效期截至日期不能小于起始日期！"));
        }
        MustExec(db,
                 QStringLiteral("INSERT INTO Z_Member (Cardnum, Membertypenum, Membertype, Ztnum, "
                                "ztname, czy, crdate, IsYxq, YxSdate, YxEdate, IsYxcs, CsSum, "
                                "CardPsw, IsStop) VALUES (?, ?, ?, 1, '正常', ?, ?, ?, ?, ?, ?, ?, "
                                "?, 0)"),
                 {cardnum, typeId, S(type, "Membertype"), user, today, yxq ? 1 : 0,
                  yxq ? QVariant(from) : QVariant(), yxq ? QVariant(to) : QVariant(), yxcs ? 1 : 0,
                  yxcs ? (text(card, "CsSum").isEmpty() ? D(type, "CardYxcs") : num(card, "CsSum"))
                       : 0.0,
                  password.isEmpty() ? QStringLiteral("") : HashPassword(password)});
        writePerson(db, cardnum, card);
        ledger(db, cardnum, "kk", "会员开卡", QStringLiteral("新增会员开卡"), user);
        if (I(type, "IsCZ") != 0 && money.credited != 0) {
            ledger(db, cardnum, "czadd", "储值增加",
                   QStringLiteral("会员开卡储值。收款金额：") + Num(money.received), user, 0,
                   money.credited);
            EM::C_UpdateaMember(db, cardnum, QStringLiteral("cz"));
        }
        if (money.received != 0)
            receive(db, cardnum, money, "会员开卡储值收款", QStringLiteral("会员开卡收款"), user);
        log(db, user, "会员资料", QStringLiteral("新增"),
            QStringLiteral("新增会员：") + text(card, "Hyname") + QStringLiteral("，卡号：") +
                cardnum);
        return cardnum;
    });
}

Outcome EditCard(const QSqlDatabase& db, const QString& cardnum, const QVariantMap& person,
                 const QString& user)
{
    return run(db, "保存", [&] {
        const Row c = One(
            db, QStringLiteral("SELECT Cardnum FROM Z_Member WHERE Cardnum = ?") + ForUpdate(db),
            {cardnum});
        if (c.isEmpty())
            throw Refused(
                QStringLiteral("该会员数据之前已被其他用户修改或删除，无法修改保存！\r\r请退"
                               "出编辑窗体,并“刷新”数据后重新选择！"));
        checkLinkedCustomer(db, text(person, "Linkkhnum"), S(c, "Cardnum"));
        writePerson(db, S(c, "Cardnum"), person);
        log(db, user, "会员资料", QStringLiteral("编辑"),
            QStringLiteral("会员：") + text(person, "Hyname") + QStringLiteral("，卡号：") +
                S(c, "Cardnum"));
        return S(c, "Cardnum");
    });
}

Outcome DeleteCard(const QSqlDatabase& db, const QString& cardnum, const QString& user)
{
    return run(db, "删除", [&] {
        const Row c = One(
            db, QStringLiteral("SELECT Cardnum FROM Z_Member WHERE Cardnum = ?") + ForUpdate(db),
            {cardnum.trimmed()});
        if (c.isEmpty())
            throw Refused(QStringLiteral("该会员信息已被其他用户删除或修改，请点击刷新后重试！"));
        const QString card = S(c, "Cardnum");
        if (Exists(db, QStringLiteral("SELECT 1 FROM B_Member WHERE Cardnum = ?"), {card}))
            throw Refused(QStringLiteral("该会员卡已有操作信息，不能删除！"));
        MustExec(db, QStringLiteral("DELETE FROM Z_Member WHERE Cardnum = ?"), {card});
        log(db, user, "会员资料", QStringLiteral("删除会员"), QStringLiteral("会员卡号：") + card);
        return card;
    });
}

Outcome DisableCard(const QSqlDatabase& db, const QString& cardnum, const QString& user)
{
    return run(db, "禁用", [&] {
        const QString card = cardnum.trimmed();
        if (MustExec(db,
                     QStringLiteral("UPDATE Z_Member SET Ztnum = 6, ztname = '禁用' WHERE "
                                    "Cardnum = ? AND Ztnum <> 6"),
                     {card}) != 1)
            throw Refused(QStringLiteral("所选会员卡：“") + card +
                          QStringLiteral("”已被其他用户删除或修改！\r\r请点击：“刷新”按钮后重新选"
                                         "择！"));
        log(db, user, "会员资料", QStringLiteral("会员卡禁用"), QStringLiteral("会员：") + card);
        return card;
    });
}

Outcome TopUp(const QSqlDatabase& db, const QString& cardnum, const Money& money,
              const QString& remark, const QString& user)
{
    return run(db, "储值", [&] {
        const Row c = lockCard(db, cardnum, paidAccount(money));
        needState(c, QStringLiteral("会员储值"), {EM::Normal});
        const Row type = typeOf(db, c);
        if (I(type, "IsCZ") == 0)
            throw Refused(QStringLiteral("当前会员卡类型为：\" ") + S(c, "Membertype") +
                          QStringLiteral(" \" 无储值功能！ 无法完成操作！"));
        if (money.credited == 0)
            throw Refused(QStringLiteral("储值金额不能为0！"));
        const QString card = S(c, "Cardnum");
        ledger(db, card, "czadd", "储值增加",
               QStringLiteral("会员储值。收款金额：") + Num(money.received) + remark, user, 0,
               money.credited);
        EM::C_UpdateaMember(db, card, QStringLiteral("cz"));
        if (money.received != 0)
            receive(db, card, money, "会员储值收款", QStringLiteral("会员储值收款"), user);
        log(db, user, "会员资料", QStringLiteral("储值"),
            QStringLiteral("会员：") + S(c, "Hyname") + QStringLiteral("，卡号：") + card +
                QStringLiteral(",储值金额：") + Num(money.credited));
        return card;
    });
}

namespace {
// A correction of stored value or of points by hand: what differs between
// the two.
struct Adjustment
{
    const char* operation; // in the state message
    const char* feature;   // the type's flag
    const char* lacking;   // the type's missing feature
    const char* zero;      // refusal of a zero amount
    const char* negative;  // refusal of a negative result
    const char* total;     // the card's balance
    const char* addCode;
    const char* addName;
    const char* delCode;
    const char* delName;
    const char* rem;
    const char* part; // of C_UpdateaMember
    const char* logKind;
    const char* logAmount;
    const char* verb; // when the card stayed busy
};
const Adjustment kStoredAdjustment{"储值金额调整",
                                   "IsCZ",
                                   " \" 无储值功能！ 无法完成操作！",
                                   "调整金额不能为0！",
                                   "调整后金额不能小于0！",
                                   "Czsum",
                                   "czadd",
                                   "储值增加",
                                   "czdel",
                                   "储值减少",
                                   "储值调整。",
                                   "cz",
                                   "储值金额调整",
                                   ",调整储值金额：",
                                   "调整储值"};
const Adjustment kPointsAdjustment{"积分调整",
                                   "IsJf",
                                   " \" 无积分功能！ 无法完成操作！",
                                   "调整积分不能为0！",
                                   "调整后积分不能小于0！",
                                   "Jfsum",
                                   "jfadd",
                                   "积分增加",
                                   "jfdel",
                                   "积分减少",
                                   "积分调整。",
                                   "jf",
                                   "积分金额调整",
                                   ",调整积分金额：",
                                   "调整积分"};

Outcome adjust(const QSqlDatabase& db, const Adjustment& a, const QString& cardnum, double amount,
               const QString& remark, const QString& user)
{
    return run(db, a.verb, [&] {
        const Row c = lockCard(db, cardnum);
        needState(c, QString::fromUtf8(a.operation), {EM::Normal});
        if (I(typeOf(db, c), a.feature) == 0)
            throw Refused(QStringLiteral("当前会员卡类型为：\" ") + S(c, "Membertype") +
                          QString::fromUtf8(a.lacking));
        if (amount == 0)
            throw Refused(QString::fromUtf8(a.zero));
        if (R(D(c, a.total) + amount, 4) < 0)
            throw Refused(QString::fromUtf8(a.negative));
        const QString card = S(c, "Cardnum");
        const bool up = amount > 0;
        const bool points = qstrcmp(a.part, "jf") == 0;
        ledger(db, card, up ? a.addCode : a.delCode, up ? a.addName : a.delName,
               QString::fromUtf8(a.rem) + remark, user, 0, points ? 0 : amount,
               points ? amount : 0);
        // A manual adjustment of points never upgrades the card.
        EM::C_UpdateaMember(db, card, QLatin1String(a.part));
        log(db, user, "会员资料", QString::fromUtf8(a.logKind),
            QStringLiteral("会员：") + S(c, "Hyname") + QStringLiteral("，卡号：") + card +
                QString::fromUtf8(a.logAmount) + Num(amount));
        return card;
    });
}
} // namespace

Outcome AdjustStoredValue(const QSqlDatabase& db, const QString& cardnum, double amount,
                          const QString& remark, const QString& user)
{
    return adjust(db, kStoredAdjustment, cardnum, amount, remark, user);
}

Outcome AdjustPoints(const QSqlDatabase& db, const QString& cardnum, double amount,
                     const QString& remark, const QString& user)
{
    return adjust(db, kPointsAdjustment, cardnum, amount, remark, user);
}

// ---------------------------------------------------------------- card operations

namespace {
QString memberRem(const Row& c)
{
    return QStringLiteral("会员名：") + S(c, "Hyname") + QStringLiteral("，会员卡号：") +
           S(c, "Cardnum");
}
void setState(const QSqlDatabase& db, const QString& card, int state, const char* name)
{
    MustExec(db, QStringLiteral("UPDATE Z_Member SET Ztnum = ?, ztname = ? WHERE Cardnum = ?"),
             {state, QString::fromUtf8(name), card});
}
// The sales bills that name a card, returns first (a return's approval
// holds its own header before its source delivery's), and the ledgers of
// goods and money.
const char* const kBillTables[] = {"B_GoodsOutBack", "B_GoodsOut"};
const char* const kLedgerTables[] = {"V_GoodsAllList", "V_BankAllList"};
// The member's own ledgers, written under the card's lock.
const char* const kMemberTables[] = {"B_Member", "B_MemberJFDH"};

enum class Held { Wait, StepBack };
// Renames card `from` to `to` in the sales bills, in bill-number order; a
// bill another operator holds is waited for, or with `Held::StepBack` not
// waited for: the server refuses the statement at once (NOWAIT), a lock
// conflict, and the operation gives way and is tried again.
void renameInBills(const QSqlDatabase& db, const QString& from, const QString& to, Held held)
{
    for (const char* table : kBillTables) {
        if (!IsPg(db)) {
            MustExec(db,
                     QStringLiteral("UPDATE %1 SET Cardnum = ? WHERE Cardnum = ?")
                         .arg(QLatin1String(table)),
                     {to, from});
            continue;
        }
        MustExec(db,
                 QStringLiteral("UPDATE %1 SET Cardnum = ? WHERE Billnum IN (SELECT Billnum FROM "
                                "%1 WHERE Cardnum = ? ORDER BY Billnum FOR NO KEY UPDATE%2)")
                     .arg(QLatin1String(table),
                          held == Held::StepBack ? QStringLiteral(" NOWAIT") : QString()),
                 {to, from});
    }
}
void renameIn(const QSqlDatabase& db, const char* const (&tables)[2], const QString& from,
              const QString& to, const QString& alsoSet = {})
{
    for (const char* table : tables)
        MustExec(db,
                 QStringLiteral("UPDATE %1 SET Cardnum = ?%2 WHERE Cardnum = ?")
                     .arg(QLatin1String(table), alsoSet),
                 {to, from});
}

// The card an operation renames (a change of number, a take-back), locked
// after `account`, with everything that names it renamed to
// `renamed(card)` but the card's own row and the member's ledgers, which
// the operation renames under the lock.
//
// Why no bill is left naming a card that is gone, and why this meets no
// other operator in a circle. An approval of a sale holds its bill's header
// first and reaches the card last (by the customer's link, the engine's
// lock order), and it writes the card's number as it finds it there into
// the bill and the member's ledgers. So:
//  1. The card is read and checked without a lock, and everything that
//     names it is renamed, waiting for whoever holds one of those rows. The
//     operation holds no card yet, so whoever it waits for can finish.
//  2. The account, then the card, are locked and checked again (a card
//     reported lost, a password changed or a number taken meanwhile counts
//     as from the start). From now on no approval gets past its card step
//     before this operation commits; one that got past it before has
//     committed, as the lock waited for it.
//  3. The bills and ledgers are renamed once more: this takes the bills
//     saved and approved between 1 and 2, which 1 could not see. A bill
//     header another operator holds now is never waited for: that operator
//     has not reached the card (this operation holds it) and waits for it
//     there, so waiting for the operator would close the circle. Nor is it
//     left to that operator to write the new number when it reaches the
//     card: its work may be refused and rolled back (an unapproval of a
//     stored-value sale whose card was taken back), or refuse the bill
//     because the card changed under it, and the bill would keep a number
//     that is gone. So the operation steps back instead: the statement
//     fails at once, the whole operation rolls back, which lets that
//     operator finish, and it starts again from 1 after a short pause, a
//     bounded number of times, as for any row another operator kept (after
//     the last try the operator is told the card is busy). The ledgers are
//     waited for: their rows that name a card are written only under the
//     card's lock, and who holds one without it (a cost walk, an
//     unapproval before its member step) never waits for a card.
Row renameWithLock(const QSqlDatabase& db, const QString& cardnum, const QString& account,
                   const QString& password, const std::function<void(const Row&)>& check,
                   const std::function<QString(const QString&)>& renamed)
{
    const Row seen = readCard(db, cardnum);
    check(seen);
    if (!EM::CardPasswordMatches(S(seen, "CardPsw"), password))
        throw Refused(wrongPassword());
    const QString card = S(seen, "Cardnum");
    const QString to = renamed(card);
    renameInBills(db, card, to, Held::Wait);
    renameIn(db, kLedgerTables, card, to);
    const Row c = lockCard(db, card, account);
    check(c);
    needPassword(db, c, password);
    renameInBills(db, card, to, Held::StepBack);
    renameIn(db, kLedgerTables, card, to);
    return c;
}
} // namespace

Outcome ReportLost(const QSqlDatabase& db, const QString& cardnum, const QString& remark,
                   const QString& password, const QString& user)
{
    return run(db, "挂失", [&] {
        const Row c = lockCard(db, cardnum);
        needState(c, QStringLiteral("挂失处理"), {EM::Normal});
        needPassword(db, c, password);
        const QString card = S(c, "Cardnum");
        ledger(db, card, "gs", "挂失", remark, user);
        setState(db, card, EM::Lost, "挂失");
        log(db, user, "会员操作", QStringLiteral("挂失"), memberRem(c));
        return card;
    });
}

Outcome Recover(const QSqlDatabase& db, const QString& cardnum, const QString& remark,
                const QString& user)
{
    return run(db, "解挂", [&] {
        const Row c = lockCard(db, cardnum);
        needState(c, QStringLiteral("解挂处理"), {EM::Lost});
        const QString card = S(c, "Cardnum");
        ledger(db, card, "jg", "解挂", remark, user);
        setState(db, card, EM::Normal, "正常");
        log(db, user, "会员操作", QStringLiteral("解挂"), memberRem(c));
        return card;
    });
}

Outcome ChangeCard(const QSqlDatabase& db, const QString& cardnum, const QString& newCardnum,
                   const QString& password, const QString& user)
{
    return run(db, "换卡", [&] {
        const QString fresh = newCardnum.trimmed();
        if (fresh.isEmpty())
            throw Refused(QStringLiteral("请录入新卡卡号！"));
        const Row c = renameWithLock(
            db, cardnum, {}, password,
            [&](const Row& r) {
                if (fresh.compare(S(r, "Cardnum"), Qt::CaseInsensitive) == 0)
                    throw Refused(QStringLiteral("新卡卡号不能与原卡卡号相同！"));
                if (Exists(db, QStringLiteral("SELECT 1 FROM Z_Member WHERE Cardnum = ?"), {fresh}))
                    throw Refused(QStringLiteral("新卡卡号已被使用请重新录入！"));
                needState(r, QStringLiteral("换卡操作"), {EM::Normal});
            },
            [&](const QString&) { return fresh; });
        const QString card = S(c, "Cardnum");
        renameIn(db, kMemberTables, card, fresh);
        MustExec(db, QStringLiteral("UPDATE Z_Member SET Cardnum = ? WHERE Cardnum = ?"),
                 {fresh, card});
        ledger(db, fresh, "hk", "换卡",
               QStringLiteral("原卡号：") + card + QStringLiteral("，新卡号：") + fresh, user);
        log(db, user, "会员操作", QStringLiteral(" 换卡"),
            QStringLiteral("会员名：") + S(c, "Hyname") + QStringLiteral("，会员卡号：") + fresh);
        return fresh;
    });
}

Outcome Renew(const QSqlDatabase& db, const QString& cardnum, int days, int uses,
              const Money& money, const QString& user)
{
    return run(db, "续卡", [&] {
        const Row c = lockCard(db, cardnum, paidAccount(money));
        needState(c, QStringLiteral("续卡操作"), {EM::Normal, EM::Expired});
        if (I(c, "IsYxq") == 0)
            throw Refused(QStringLiteral("该卡没有有效期限制"));
        if (days == 0)
            throw Refused(QStringLiteral("续卡天数不能为0！"));
        const QString card = S(c, "Cardnum");
        QDate end = V(c, "YxEdate").toDate();
        if (!end.isValid())
            end = QDate::fromString(ServerTime(db).left(10), Qt::ISODate);
        const QString to = end.addDays(days).toString(Qt::ISODate);
        ledger(db, card, "xk", "续卡", QStringLiteral("续卡天数：%1,有效期至：").arg(days) + to,
               user);
        // The card is normal again before money received earns points. The
        // uses bought with the renewal are kept where the card counts them; a
        // card without a number of uses has none to add to.
        MustExec(db,
                 QStringLiteral("UPDATE Z_Member SET Ztnum = 1, ztname = '正常', YxEdate = ?, "
                                "CsSum = CASE WHEN COALESCE(IsYxcs, 0) <> 0 THEN COALESCE(CsSum, "
                                "0) + ? ELSE CsSum END WHERE Cardnum = ?"),
                 {QDate::fromString(to, Qt::ISODate), qMax(0, uses), card});
        if (money.received != 0)
            receive(db, card, money, "会员续卡收款", QStringLiteral("会员续卡收款"), user);
        EM::C_UpdateaMember(db, card, QStringLiteral("sk"));
        log(db, user, "会员操作", QStringLiteral("续卡"), memberRem(c));
        return card;
    });
}

Outcome TakeBack(const QSqlDatabase& db, const QString& cardnum, const Money& refund,
                 const QString& password, const QString& user)
{
    return run(db, "退卡", [&] {
        // A card taken back keeps its rows under its number marked so.
        auto takenBack = [](const QString& card) { return card + QStringLiteral("-T"); };
        const Row c = renameWithLock(
            db, cardnum, paidAccount(refund), password,
            [](const Row& r) { needState(r, QStringLiteral("退卡操作"), {EM::Normal}); },
            takenBack);
        const QString card = S(c, "Cardnum");
        const QString gone = takenBack(card);
        renameIn(db, kMemberTables, card, gone, QStringLiteral(", Istk = 1"));
        if (refund.received != 0) {
            EM::PostMemberReceipt(db, QStringLiteral("tk"), gone, QStringLiteral("会员退卡退款"),
                                  refund.received, refund.banknum);
            Engine::C_UpDateBal(db, {}, {}, refund.banknum, 0);
        }
        MustExec(db, QStringLiteral("DELETE FROM Z_Member WHERE Cardnum = ?"), {card});
        ledger(db, gone, "tk", "退卡",
               QStringLiteral("会员卡号：") + card + QStringLiteral("，会员姓名：") +
                   S(c, "Hyname"),
               user);
        log(db, user, "会员操作", QStringLiteral(" 退卡"), memberRem(c));
        return gone;
    });
}

Outcome ChangePassword(const QSqlDatabase& db, const QString& cardnum, const QString& oldPassword,
                       const QString& newPassword, const QString& user)
{
    return run(db, "修改密码", [&] {
        const Row c = lockCard(db, cardnum);
        if (!EM::CardPasswordMatches(S(c, "CardPsw"), oldPassword))
            throw Refused(QStringLiteral("原密码错误！请重新录入！"));
        const QString card = S(c, "Cardnum");
        ledger(db, card, "psdedit", "密码修改", {}, user);
        MustExec(db, QStringLiteral("UPDATE Z_Member SET CardPsw = ? WHERE Cardnum = ?"),
                 {newPassword.isEmpty() ? QStringLiteral("") : HashPassword(newPassword), card});
        log(db, user, "会员操作", QStringLiteral("密码修改"), memberRem(c));
        return card;
    });
}

Outcome ResetPassword(const QSqlDatabase& db, const QString& cardnum, const QString& newPassword,
                      const QString& user)
{
    return run(db, "重置密码", [&] {
        const Row c = lockCard(db, cardnum);
        const QString card = S(c, "Cardnum");
        ledger(db, card, "psdcz", "密码重置", {}, user);
        MustExec(db, QStringLiteral("UPDATE Z_Member SET CardPsw = ? WHERE Cardnum = ?"),
                 {newPassword.isEmpty() ? QStringLiteral("") : HashPassword(newPassword), card});
        log(db, user, "会员操作", QStringLiteral("密码重置"), memberRem(c));
        return card;
    });
}

bool CheckCardPassword(const QSqlDatabase& db, const QString& cardnum, const QString& typed)
{
    bool ok = false;
    const Outcome o = run(db, "核对密码", [&] {
        const Row c =
            One(db, QStringLiteral("SELECT Cardnum, CardPsw FROM Z_Member WHERE Cardnum = ?"),
                {cardnum.trimmed()});
        ok = !c.isEmpty() && passwordOpens(db, c, typed);
        return QString();
    });
    return o.ok && ok;
}

// ---------------------------------------------------------------- points for goods

Outcome SaveGoodsUnitPoints(const QSqlDatabase& db,
                            const std::vector<std::pair<qint64, double>>& points)
{
    return run(db, "保存", [&] {
        for (const auto& [id, jf] : points)
            MustExec(db, QStringLiteral("UPDATE Z_GoodsUnits SET JfSum = ? WHERE Autoid = ?"),
                     {jf > 0 ? R(jf, 0) : 0.0, id});
        return QString();
    });
}

Outcome SaveRedeemableGoods(const QSqlDatabase& db, const std::vector<RedeemableGoods>& rows,
                            const QString& user)
{
    return run(db, "保存", [&] {
        for (size_t i = 0; i < rows.size(); ++i)
            if (R(rows[i].jfsum, 0) <= 0)
                throw Refused(QStringLiteral("第%1行商品，无兑换积分，请重新录入！").arg(i + 1));
        for (const RedeemableGoods& g : rows) {
            if (g.autoid != 0 &&
                Exists(db, QStringLiteral("SELECT 1 FROM Z_MemberDhGoods WHERE Autoid = ?"),
                       {g.autoid})) {
                MustExec(db,
                         QStringLiteral("UPDATE Z_MemberDhGoods SET JfSum = ? WHERE Autoid = ?"),
                         {R(g.jfsum, 0), g.autoid});
                continue;
            }
            const Row u = One(db,
                              QStringLiteral("SELECT u.Goodsnum, u.Unitstypenum, u.Units, "
                                             "u.Fzsf, g.Units AS BasicUnits FROM "
                                             "Z_GoodsUnits u LEFT JOIN Z_Goods g ON "
                                             "g.Goodsnum = u.Goodsnum WHERE u.Autoid = ?"),
                              {g.goodsUnitsId});
            if (u.isEmpty())
                continue;
            if (Exists(db, QStringLiteral("SELECT 1 FROM Z_MemberDhGoods WHERE Goodsunitsid = ?"),
                       {g.goodsUnitsId}))
                throw Refused(QStringLiteral("所选商品已存在"));
            const int kind = I(u, "Unitstypenum");
            MustExec(db,
                     QStringLiteral("INSERT INTO Z_MemberDhGoods (Goodsunitsid, Goodsnum, "
                                    "Unitstypenum, Unitstype, Units, Fzsf, basicunits, JfSum, czy, "
                                    "Indate) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {g.goodsUnitsId, S(u, "Goodsnum"), kind,
                      kind == 0 ? QStringLiteral("基本单位") : QStringLiteral("辅助单位"),
                      S(u, "Units"), D(u, "Fzsf"), nn(S(u, "BasicUnits")), R(g.jfsum, 0), nn(user),
                      ServerTime(db)});
        }
        return QString();
    });
}

Outcome DeleteRedeemableGoods(const QSqlDatabase& db, qint64 autoid)
{
    return run(db, "删除", [&] {
        MustExec(db, QStringLiteral("DELETE FROM Z_MemberDhGoods WHERE Autoid = ?"), {autoid});
        return QString();
    });
}

namespace {
// A redeemable row with its goods, as a redemption line needs it.
Row redeemable(const QSqlDatabase& db, qint64 id)
{
    return One(db,
               QStringLiteral("SELECT d.*, g.Goodsname, g.Bar, g.Hstypenum FROM Z_MemberDhGoods d "
                              "LEFT JOIN Z_Goods g ON g.Goodsnum = d.Goodsnum WHERE d.Autoid = ?"),
               {id});
}
} // namespace

QString RedeemLineRefusal(const QSqlDatabase& db, const std::vector<RedeemLine>& lines)
{
    for (size_t i = 0; i < lines.size(); ++i) {
        const RedeemLine& l = lines[i];
        const Row g = redeemable(db, l.dhGoodsId);
        const QString head = QStringLiteral("第%1行商品，").arg(i + 1);
        if (l.cknum.trimmed().isEmpty())
            return head + QStringLiteral("必须选择仓库，请重新录入！");
        if (I(g, "Hstypenum") == 1 && l.batchnum.trimmed().isEmpty())
            return head + QStringLiteral("为分批计价商品，必须选择批号，请重新录入！");
        if (R(l.quantity, 0) <= 0)
            return head + QStringLiteral("无兑换数量为0，请重新录入！");
        if (g.isEmpty() || R(D(g, "JfSum"), 0) <= 0)
            return head + QStringLiteral("无兑换积分，请重新录入！");
    }
    return {};
}

double PointsNeeded(const QSqlDatabase& db, const std::vector<RedeemLine>& lines)
{
    double needed = 0;
    for (const RedeemLine& l : lines)
        needed += R(D(redeemable(db, l.dhGoodsId), "JfSum") * R(l.quantity, 0), 0);
    return needed;
}

Outcome Redeem(const QSqlDatabase& db, const QString& cardnum, const std::vector<RedeemLine>& lines,
               const QString& password, const Engine::Actor& who)
{
    const QString card = cardnum.trimmed();
    if (lines.empty())
        return run(db, "兑换积分", [&] {
            lockCard(db, card);
            EM::C_UpdateaMember(db, card, QStringLiteral("jf"));
            return QString();
        });
    if (const QString no = RedeemLineRefusal(db, lines); !no.isEmpty())
        return {false, {}, no, false};
    std::vector<Row> goods;
    auto ledgerRows = [&] {
        goods.clear();
        const QString number =
            NewBillnumOn(db, QStringLiteral("JFDH"), QStringLiteral("B_MemberJFDH"));
        const QString now = ServerTime(db);
        for (const RedeemLine& l : lines) {
            const Row g = redeemable(db, l.dhGoodsId);
            goods.push_back(g);
            const double quan = R(l.quantity, 0);
            MustExec(db,
                     QStringLiteral(
                         "INSERT INTO V_GoodsAllList (Billdate, Billnum, Billtype, billtypenum, "
                         "Cardnum, cknum, goodsnum, bar, Quantity, Price, Unitsum, fzsf, units, "
                         "basicunits, batchnum, Makedate, inquan, inprice, insum, incbPrice, "
                         "incbsum, Outquan, OutPrice, Outsum, OutcbPrice, Outcbsum, oldbillnum, "
                         "oldRownum, ygnum, bmnum, pjnum, czy, entmen, Rownum, rem, zy, indate, "
                         "shdate, Colum1, Colum2, Colum3, Colum4) VALUES (?, ?, "
                         "'会员积分兑换', 'JFDH', ?, ?, ?, ?, ?, 0, 0, ?, ?, ?, ?, NULL, 0, 0, 0, "
                         "0, 0, ?, 0, 0, 0, 0, '', 0, ?, '', '', ?, ?, 0, ?, '', ?, ?, '', '', "
                         "'', '')"),
                     {now.left(10), number, card, l.cknum.trimmed(), S(g, "Goodsnum"),
                      nn(S(g, "Bar")), quan, D(g, "Fzsf"), nn(S(g, "Units")),
                      nn(S(g, "basicunits")), nn(l.batchnum.trimmed()), R(quan * D(g, "Fzsf"), 4),
                      nn(who.user), nn(who.user), nn(who.user), nn(l.rem), now, now});
        }
        return number;
    };
    auto memberRows = [&](const QString& number) {
        const Row c = lockCard(db, card);
        needState(c, QStringLiteral("积分兑换"), {EM::Normal});
        if (I(typeOf(db, c), "IsJf") == 0)
            throw Refused(QStringLiteral("当前会员卡类型为：\" ") + S(c, "Membertype") +
                          QStringLiteral(" \" 无积分功能！ 无法完成操作！"));
        double needed = 0;
        for (size_t i = 0; i < lines.size(); ++i)
            needed += R(D(goods[i], "JfSum") * R(lines[i].quantity, 0), 0);
        if (R(D(c, "Jfsum"), 4) < R(needed, 4))
            throw Refused(QStringLiteral("兑换商品所需积分超出客户当前积分！\r\r当前积分：") +
                          Num(D(c, "Jfsum")) + QStringLiteral(",兑换商品所需积分：") + Num(needed));
        if (!passwordOpens(db, c, password))
            throw Refused(QStringLiteral("会员卡密码错误！！"));
        const QString now = ServerTime(db);
        for (size_t i = 0; i < lines.size(); ++i) {
            const RedeemLine& l = lines[i];
            const Row& g = goods[i];
            const double quan = R(l.quantity, 0);
            const double points = R(D(g, "JfSum") * quan, 0);
            MustExec(db,
                     QStringLiteral("INSERT INTO B_MemberJFDH (Billnum, Rownum, Cardnum, goodsnum, "
                                    "Unitstypenum, Unitstype, Units, Cknum, Batchnum, Quantity, "
                                    "Fzsf, Basicquan, JfSum, basicjfsum, goodsUnitsid, Rem, Czy, "
                                    "Indate, Istk) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                    "?, ?, ?, ?, ?, 0)"),
                     {number, int(i + 1), card, S(g, "Goodsnum"), I(g, "Unitstypenum"),
                      nn(S(g, "Unitstype")), nn(S(g, "Units")), l.cknum.trimmed(),
                      nn(l.batchnum.trimmed()), quan, D(g, "Fzsf"), R(quan * D(g, "Fzsf"), 4),
                      points, D(g, "JfSum"), l.dhGoodsId, nn(l.rem), nn(who.user), now});
            MustExec(db,
                     QStringLiteral("INSERT INTO B_Member (Cardnum, Cztypenum, Cztype, GetSum, "
                                    "CzSum, XFsum, CzYesum, JfSum, JfYeSum, banknum, bankname, "
                                    "Billnum, Rem, Czy, Indate) VALUES (?, 'jfdel', '积分减少', 0, "
                                    "0, 0, 0, ?, 0, '', '', ?, ?, ?, ?)"),
                     {card, -points, number,
                      QStringLiteral("积分兑换。兑换商品：") + nn(S(g, "Goodsname")), nn(who.user),
                      now});
        }
        // A redemption never upgrades the card.
        EM::C_UpdateaMember(db, card, QStringLiteral("jf"));
    };
    try {
        return Engine::RunStockAction(db, who, QStringLiteral("JFDH"), ledgerRows, memberRows);
    } catch (const Refused& r) {
        return {false, {}, r.text, false};
    }
}

} // namespace Members
