/*
 * Keeps member cards in line with their ledger. Ledger rows in B_Member and accounts rows in
 * V_BankAllList are the stored facts, and the Z_Member totals are rebuilt from them by
 * C_UpdateaMember rather than adjusted in place. Point postings and stored-value payments each
 * insert their rows first, then recompute the affected part of the card. ApproveSteps and
 * UnapproveSteps apply this to sales deliveries and returns: they lock card rows before checking
 * state and balance, and throw Refused so the caller's transaction rolls back. Everything runs on
 * the caller's connection; only RecomputeAllCards wraps its work in RunInTransaction.
 */
#include "Members.h"

#include "Engine.h"
#include "EngineSql.h"
#include "Password.h"
#include "SysPub.h"

#include <QDate>
#include <algorithm>
#include <set>

namespace Engine::Members {

using namespace Engine::Sql;

namespace {

// Case-insensitive match of an operation code against a Latin-1 literal, so "XF", "xf" and "Xf"
// select the same branch; spaces are not stripped here, so callers trim first where input may
// carry them.
bool isCode(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

// Text columns are written empty, never NULL.
QString nn(const QString& s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

// The server's date, taken as the first ten characters of ServerTime, which the expiry checks
// parse as an ISO date.
QString today(const QSqlDatabase& db)
{
    return ServerTime(db).left(10);
}

// One row of the member ledger; amounts not given are 0.
struct LedgerRow
{
    // The operation code decides which recompute part picks the row up; for example, "sk" rows
    // feed SkAllSum.
    QString cardnum, code, name;
    // CzSum and JfSum are signed: positive values count as added and negative values as used in
    // the recomputed totals.
    double getSum = 0, czSum = 0, jfSum = 0;
    QString banknum, bankname, billnum, rem, czy;
    // Written to Isxsth; ledger rows that come from a sales return set it to 1.
    int isxsth = 0;
};

// Appends one ledger row stamped with the server time. XFsum, CzYesum and JfYeSum are always
// written as 0; the card's balances are not kept here, and callers run C_UpdateaMember after
// inserting.
void insertLedgerRow(const QSqlDatabase& db, const LedgerRow& r)
{
    MustExec(db,
             QStringLiteral("INSERT INTO B_Member (Cardnum, Cztypenum, Cztype, GetSum, CzSum, "
                            "XFsum, CzYesum, JfSum, JfYeSum, banknum, bankname, Billnum, Rem, "
                            "Czy, Indate, Isxsth) VALUES (?, ?, ?, ?, ?, 0, 0, ?, 0, ?, ?, ?, ?, "
                            "?, ?, ?)"),
             {r.cardnum, r.code, r.name, r.getSum, r.czSum, r.jfSum, nn(r.banknum), nn(r.bankname),
              nn(r.billnum), nn(r.rem), nn(r.czy), ServerTime(db), r.isxsth});
}

// The statements of C_UpdateaMember, one per part. `%1` is the condition
// on the ledger's or bills' card number that limits the sums to one card
// (empty for every card), `%2` the same on Z_Member.
//
// How each total is derived, always from the rows as stored:
//  - Czsum: the sum of the card's B_Member.CzSum; CzAllsum the sum of the
//    positive ones; Czusesum the negative ones taken positive.
//  - Jfsum, JfAllsum, Jfusesum: the same over B_Member.JfSum.
//  - XFAllsum: TotSum of the card's approved member deliveries (IsHy 1)
//    less TotSum of its approved member returns; Xfcssum the number of
//    those deliveries; Lastxfdate the latest approval time (ShDate) among
//    them, NULL when there is none.
//  - SkAllSum: the sum of GetSum of the card's "sk" rows.
// Operation codes compare without regard to case. A card without rows
// gets zeros: each part first clears its totals, then sets them from the
// grouped sums, so "all" over every card is two statements per part.
struct Part
{
    const char* kind;
    const char* clear;  // SET list that zeroes the part
    const char* assign; // SET list from the grouped sums `a`
    const char* sums;   // SELECT of the grouped sums by Cardnum
};
// Only the "xf" part reads the bills; the other three read B_Member alone, which lets
// recomputeEveryCard merge them into one pass.
const Part kParts[] = {
    {.kind = "cz",
     .clear = "Czsum = 0, CzAllsum = 0, Czusesum = 0",
     .assign = "Czsum = a.s, CzAllsum = a.p, Czusesum = a.u",
     .sums =
         "SELECT Cardnum, SUM(CzSum) AS s, SUM(CASE WHEN CzSum > 0 THEN CzSum ELSE 0 END) AS p, "
         "-SUM(CASE WHEN CzSum < 0 THEN CzSum ELSE 0 END) AS u FROM B_Member WHERE 1 = 1%1 "
         "GROUP BY Cardnum"},
    {.kind = "jf",
     .clear = "Jfsum = 0, JfAllsum = 0, Jfusesum = 0",
     .assign = "Jfsum = a.s, JfAllsum = a.p, Jfusesum = a.u",
     .sums =
         "SELECT Cardnum, SUM(JfSum) AS s, SUM(CASE WHEN JfSum > 0 THEN JfSum ELSE 0 END) AS p, "
         "-SUM(CASE WHEN JfSum < 0 THEN JfSum ELSE 0 END) AS u FROM B_Member WHERE 1 = 1%1 "
         "GROUP BY Cardnum"},
    {.kind = "xf",
     .clear = "XFAllsum = 0, Xfcssum = 0, Lastxfdate = NULL",
     .assign = "XFAllsum = a.s, Xfcssum = a.c, Lastxfdate = a.d",
     .sums =
         "SELECT Cardnum, SUM(s) AS s, SUM(c) AS c, MAX(d) AS d FROM (SELECT Cardnum, TotSum AS s, "
         "1 AS c, ShDate AS d FROM B_GoodsOut WHERE IsSh = 1 AND IsHy = 1%1 UNION ALL SELECT "
         "Cardnum, -TotSum, 0, NULL FROM B_GoodsOutBack WHERE IsSh = 1 AND IsHy = 1%1) x "
         "GROUP BY Cardnum"},
    {.kind = "sk",
     .clear = "SkAllSum = 0",
     .assign = "SkAllSum = a.s",
     .sums = "SELECT Cardnum, SUM(GetSum) AS s FROM B_Member WHERE LOWER(Cztypenum) = 'sk'%1 "
             "GROUP BY Cardnum"},
};

// Recomputes one part for one card, or for every card when cardnum is empty. The clear statement
// runs first so that a card whose rows have all gone gets zeros. The UPDATE ... FROM the grouped
// sums that follows touches only cards that still have rows.
void recomputePart(const QSqlDatabase& db, const Part& p, const QString& cardnum)
{
    const bool one = !cardnum.isEmpty();
    const QString onCard = one ? QStringLiteral(" AND Cardnum = ?") : QString();
    // The clear statement has a placeholder only when it is limited to one card, so its binds must
    // match that count.
    const Binds clearBinds = one ? Binds{cardnum} : Binds{};
    MustExec(db,
             QStringLiteral("UPDATE Z_Member SET %1").arg(QLatin1String(p.clear)) +
                 (one ? QStringLiteral(" WHERE Cardnum = ?") : QString()),
             clearBinds);
    // The xf sums name the card twice (deliveries and returns).
    Binds sumBinds;
    // QString::arg replaces every %1 in the sums template. The xf template names %1 in both its
    // deliveries and its returns branch, so it gets two placeholders and needs the card number
    // twice; the other parts need it once.
    if (one) {
        sumBinds << cardnum;
        if (isCode(QLatin1String(p.kind), "xf"))
            sumBinds << cardnum;
    }
    MustExec(db,
             QStringLiteral("UPDATE Z_Member SET %1 FROM (%2) a WHERE Z_Member.Cardnum = a.Cardnum")
                 .arg(QLatin1String(p.assign), QString::fromLatin1(p.sums).arg(onCard)),
             sumBinds);
}

// "all" over every card: one pass over the ledger gives the stored value,
// points and receipts of every card together, one over the bills its
// consumption; the cards are first cleared in one statement, so that a
// card without rows gets zeros as above.
void recomputeEveryCard(const QSqlDatabase& db)
{
    // Clears every part's totals in a single UPDATE without a WHERE, so cards with no ledger rows
    // and no bills end at zero, with Lastxfdate NULL.
    QStringList clear;
    for (const Part& p : kParts)
        clear << QLatin1String(p.clear);
    MustExec(db, QStringLiteral("UPDATE Z_Member SET ") + clear.join(QStringLiteral(", ")));
    // cz, jf and sk are merged into one grouped pass over B_Member. sk is summed with a CASE
    // rather than a WHERE, so cards with only cz or jf rows still appear in the grouping and get 0
    // in SkAllSum.
    MustExec(
        db,
        QStringLiteral(
            "UPDATE Z_Member SET Czsum = a.s, CzAllsum = a.p, Czusesum = a.u, Jfsum = a.js, "
            "JfAllsum = a.jp, Jfusesum = a.ju, SkAllSum = a.k FROM (SELECT Cardnum, SUM(CzSum) "
            "AS s, SUM(CASE WHEN CzSum > 0 THEN CzSum ELSE 0 END) AS p, -SUM(CASE WHEN CzSum < "
            "0 THEN CzSum ELSE 0 END) AS u, SUM(JfSum) AS js, SUM(CASE WHEN JfSum > 0 THEN JfSum "
            "ELSE 0 END) AS jp, -SUM(CASE WHEN JfSum < 0 THEN JfSum ELSE 0 END) AS ju, SUM(CASE "
            "WHEN LOWER(Cztypenum) = 'sk' THEN GetSum ELSE 0 END) AS k FROM B_Member GROUP BY "
            "Cardnum) a WHERE Z_Member.Cardnum = a.Cardnum"));
    // The xf part reads the bills, so it cannot join the ledger pass; its template is used with %1
    // empty to cover every card.
    for (const Part& p : kParts)
        if (isCode(QLatin1String(p.kind), "xf"))
            MustExec(db,
                     QStringLiteral("UPDATE Z_Member SET %1 FROM (%2) a WHERE Z_Member.Cardnum "
                                    "= a.Cardnum")
                         .arg(QLatin1String(p.assign), QString::fromLatin1(p.sums).arg(QString())));
}

// Returns an empty Row when the card number is unknown, and callers test isEmpty before reading
// fields. With lock set, the clause from ForUpdate(db) is appended to the SELECT.
Row cardRow(const QSqlDatabase& db, const QString& cardnum, bool lock)
{
    return One(db,
               QStringLiteral("SELECT * FROM Z_Member WHERE Cardnum = ?") +
                   (lock ? ForUpdate(db) : QString()),
               {cardnum});
}

// Looks up the card type by Autoid; the id comes from Z_Member.Membertypenum and is bound as an
// int.
Row typeRow(const QSqlDatabase& db, const QVariant& id)
{
    return One(db, QStringLiteral("SELECT * FROM Z_Membertype WHERE Autoid = ?"), {id.toInt()});
}

// Whole numbers of the card type's rules and of the points per unit.
double whole(const Row& r, const char* col)
{
    return R(D(r, col), 0);
}

} // namespace

// Dispatches on kind. "all" with an empty card goes to the single-pass recompute, while "all" with
// a card runs every part for that card. A single kind runs its own part, for every card when
// cardnum is empty. A kind that matches no part, such as "abc", does nothing and raises no error.
void C_UpdateaMember(const QSqlDatabase& db, const QString& cardnum, const QString& kind)
{
    // Trimmed so that a card number made only of spaces counts as empty, meaning every card.
    const QString card = cardnum.trimmed();
    const bool all = isCode(kind.trimmed(), "all");
    if (all && card.isEmpty()) {
        recomputeEveryCard(db);
        return;
    }
    for (const Part& p : kParts)
        if (all || isCode(kind.trimmed(), p.kind))
            recomputePart(db, p, card);
}

void RecomputeAllCards(const QSqlDatabase& db)
{
    RunInTransaction(db, [&] { C_UpdateaMember(db, {}, QStringLiteral("all")); });
}

// The card is found through the customer it is linked to, not by card number. A customer without a
// card, a card not in state Normal, or a type without IsZK gives kind 0 and value 0. IsZKlu sets a
// rate from ZKluSum. IsZkGoodsPrice then replaces it with a unit price when the goods unit has a
// row, so with both flags set the rate is only a fallback.
MemberPrice GetMemberPrice(const QSqlDatabase& db, const QString& khnum, const QString& goodsnum,
                           const QString& units)
{
    MemberPrice out;
    // The Linkkhnum <> '' condition stops an empty customer number from matching cards left
    // unlinked with ''.
    const Row card =
        One(db,
            QStringLiteral("SELECT Ztnum, Membertypenum FROM Z_Member WHERE Linkkhnum = ? AND "
                           "Linkkhnum <> ''"),
            {khnum.trimmed()});
    if (card.isEmpty() || I(card, "Ztnum") != Normal)
        return out;
    const Row type = typeRow(db, V(card, "Membertypenum"));
    if (type.isEmpty() || I(type, "IsZK") == 0)
        return out;
    if (I(type, "IsZKlu") != 0)
        out.value = D(type, "ZKluSum");
    if (I(type, "IsZkGoodsPrice") != 0) {
        // The reference prices in the order of the editor's list.
        static const char* const kPrices[] = {"VipPrice", "pfPrice",  "xsPrice",
                                              "onePrice", "twoPrice", "trePrice"};
        const int n = I(type, "ZKGoodsPricenum");
        // ZKGoodsPricenum indexes kPrices, and any value outside 0 to 5, such as 7 or -1, falls
        // back to VipPrice. The column name spliced into the SQL always comes from this fixed
        // table.
        const char* col = kPrices[n >= 0 && n < 6 ? n : 0];
        // A goods may have several rows for one unit; the one with the lowest Unitstypenum is
        // used.
        const Row u = One(db,
                          QStringLiteral("SELECT %1 FROM Z_GoodsUnits WHERE Goodsnum = ? "
                                         "AND Units = ? ORDER BY Unitstypenum LIMIT 1")
                              .arg(QLatin1String(col)),
                          {goodsnum, units});
        if (!u.isEmpty()) {
            out.kind = 1;
            out.value = D(u, col);
        }
    }
    return out;
}

// Computes the points first, then writes them. Nothing is written and no recompute runs if the
// card is missing, not in state Normal, has no type, or the chosen rule gives 0.
void PostMemberPoints(const QSqlDatabase& db, const QString& kind, const QString& cardnum,
                      const QString& billnum, double amount, const QString& direction,
                      const QString& user)
{
    const bool ret = isCode(kind, "XSTH");
    const bool bill = ret || isCode(kind, "XSCK");
    // Any direction other than "jfadd" (case aside) writes a "jfdel" row and skips the upgrade.
    const bool add = isCode(direction, "jfadd");
    const Row card = cardRow(db, cardnum, false);
    if (card.isEmpty() || I(card, "Ztnum") != Normal)
        return;
    const Row type = typeRow(db, V(card, "Membertypenum"));
    if (type.isEmpty())
        return;
    double points = 0;
    QString rem;
    if (isCode(kind, "cz")) {
        if (I(type, "IsJf") != 0 && I(type, "IsCzjf") != 0 && D(type, "Czjfsum") != 0) {
            // Points from stored value are CzjfFen points per Czjfsum of money: with CzjfFen 10,
            // Czjfsum 100 and amount 250, that is 10 × 2.5 = 25 points.
            points = R(whole(type, "CzjfFen") * (amount / D(type, "Czjfsum")), 0);
            rem = QStringLiteral("储值收款赠送积分。收款金额：") + Num(amount);
        }
    } else if (bill && I(type, "IsJf") != 0) {
        // A delivery reads B_GoodsOut and B_GoodsOutList; a return reads B_GoodsOutBack and
        // B_GoodsOutBackList.
        const QString hdr = ret ? QStringLiteral("B_GoodsOutBack") : QStringLiteral("B_GoodsOut");
        const QString lines = hdr + QStringLiteral("List");
        // The rules below run in order, and each enabled one overwrites points and rem. When
        // several flags are set, the last enabled one decides: IsJfGoodssort over IsJfGoods over
        // IsJfcs over IsJfje.
        if (I(type, "IsJfje") != 0) {
            const std::vector<double> tot = Nums(
                db, QStringLiteral("SELECT TotSum FROM %1 WHERE Billnum = ?").arg(hdr), {billnum});
            const double t = tot.empty() ? 0 : tot[0];
            // Points by bill value are JfjeFen points per Jfjesum: with JfjeFen 1, Jfjesum 10 and
            // TotSum 95, the value is 1 × 9.5 before R. A missing bill or a zero rate gives 0.
            points = t != 0 && D(type, "Jfjesum") != 0
                         ? R(whole(type, "JfjeFen") * (t / D(type, "Jfjesum")), 0)
                         : 0;
            rem = QStringLiteral("会员商品消费积分。商品消费总值：") + Num(t);
        }
        if (I(type, "IsJfcs") != 0) {
            // A fixed number of points per bill, whatever its value.
            points = whole(type, "JFCSFen");
            rem = QStringLiteral("会员一次消费积分。");
        }
        if (I(type, "IsJfGoods") != 0) {
            points = 0;
            // Each line earns its quantity times the goods unit's JfSum, rounded per line. Lines
            // whose unit has no row, or a NULL JfSum, earn nothing.
            for (const Row& l :
                 All(db,
                     QStringLiteral("SELECT l.Quantity, (SELECT u.JfSum FROM Z_GoodsUnits u WHERE "
                                    "u.Goodsnum = l.Goodsnum AND u.Units = l.Units ORDER BY "
                                    "u.Unitstypenum LIMIT 1) AS Jf FROM %1 l WHERE l.Billnum = ? "
                                    "ORDER BY l.Autoid")
                         .arg(lines),
                     {billnum}))
                if (!V(l, "Jf").isNull())
                    points += R(D(l, "Quantity") * whole(l, "Jf"), 0);
            rem = QStringLiteral("商品消费单一积分。");
        }
        if (I(type, "IsJfGoodssort") != 0) {
            // A line earns the rate set for the parent category of its
            // goods' category.
            points = 0;
            // The rate is looked up for the card's own type, bound by its Autoid. The LEFT JOIN
            // keeps lines whose goods is missing from Z_Goods; those find no category and earn
            // nothing.
            for (const Row& l :
                 All(db,
                     QStringLiteral(
                         "SELECT l.Quantity, (SELECT f.jfsum FROM Z_MemberGSFA f WHERE "
                         "f.Membertypenum = ? AND f.GoodsSortnum = (SELECT s.Fnum FROM Z_Sort s "
                         "WHERE s.Modname = 'GS' AND s.Sortnum = g.GoodsSortnum LIMIT 1) ORDER BY "
                         "f.Autoid LIMIT 1) AS Jf FROM %1 l LEFT JOIN Z_Goods g ON g.Goodsnum = "
                         "l.Goodsnum WHERE l.Billnum = ? ORDER BY l.Autoid")
                         .arg(lines),
                     {I(type, "Autoid"), billnum}))
                if (!V(l, "Jf").isNull())
                    points += R(D(l, "Quantity") * whole(l, "Jf"), 0);
            rem = QStringLiteral("商品类别消费积分。");
        }
        // A return reverses whatever the rules gave, so its row carries negative JfSum and the
        // recompute counts it as used.
        if (ret) {
            points = -points;
            rem = QStringLiteral("销售退货，会员积分减少");
        }
    }
    if (points == 0)
        return;
    // The ledger code follows direction, while the sign follows kind. ApproveSteps passes "jfdel"
    // with XSTH, so a return's row is a jfdel with negative points and Isxsth 1.
    LedgerRow row;
    row.cardnum = S(card, "Cardnum");
    row.code = add ? QStringLiteral("jfadd") : QStringLiteral("jfdel");
    row.name = add ? QStringLiteral("积分增加") : QStringLiteral("积分减少");
    row.jfSum = points;
    row.billnum = billnum;
    row.rem = rem;
    row.czy = user;
    row.isxsth = ret ? 1 : 0;
    insertLedgerRow(db, row);
    // Points are recomputed before the upgrade check, because that check reads Jfsum or JfAllsum
    // back from Z_Member.
    C_UpdateaMember(db, row.cardnum, QStringLiteral("jf"));
    // A return never upgrades a card, whatever its direction.
    if (!add || ret || I(type, "IsJFAutoup") == 0)
        return;
    const Row now = cardRow(db, row.cardnum, false);
    // JfUptype 1 compares the current balance Jfsum; any other value compares the all-time earned
    // JfAllsum.
    const bool current = I(type, "JfUptype") == 1;
    const double have = D(now, current ? "Jfsum" : "JfAllsum");
    const double threshold = whole(type, "JfupFen");
    // A tolerance of 0.00005 absorbs stored fractions: with JfupFen 1000, a card holding 999.99996
    // counts as having reached it.
    if (have < threshold - 0.00005)
        return;
    // The upgrade leaves a zero-amount cardjfup row as its trace. It then moves the card to the
    // target type named on its current type, by id and name.
    LedgerRow up;
    up.cardnum = row.cardnum;
    up.code = QStringLiteral("cardjfup");
    up.name = QStringLiteral("会员卡自动升级");
    up.rem = (current ? QStringLiteral("会员当前积分大于等于：")
                      : QStringLiteral("会员累计积分大于等于")) +
             Num(threshold) + QStringLiteral("自动升级为:") + S(type, "JfUpMembertype");
    up.isxsth = row.isxsth;
    insertLedgerRow(db, up);
    MustExec(
        db,
        QStringLiteral("UPDATE Z_Member SET Membertypenum = ?, Membertype = ? WHERE Cardnum = ?"),
        {I(type, "JfUpMembertypeId"), S(type, "JfUpMembertype"), row.cardnum});
}

// Writes one V_BankAllList row. sk and tk take the account and summary from the caller. czjs and
// czbc take the customer from bill ref and store that bill in oldbillnum, which is how
// UnapproveSteps finds and deletes them.
void PostMemberReceipt(const QSqlDatabase& db, const QString& kind, const QString& cardnum,
                       const QString& text, double amount, const QString& ref)
{
    QString billtype, khnum, banknum, oldbill, zy;
    double pay = 0, get = 0;
    if (isCode(kind, "sk") || isCode(kind, "tk")) {
        // A receipt goes to GetSum and a refund to PaySum, each as the positive amount given.
        const bool sk = isCode(kind, "sk");
        billtype = sk ? QStringLiteral("会员收款") : QStringLiteral("会员退卡退款");
        banknum = ref.trimmed();
        zy = text.trimmed();
        (sk ? get : pay) = amount;
    } else {
        const bool js = isCode(kind, "czjs");
        const Row h =
            One(db,
                QStringLiteral("SELECT KhNum FROM %1 WHERE Billnum = ?")
                    .arg(js ? QStringLiteral("B_GoodsOut") : QStringLiteral("B_GoodsOutBack")),
                {ref});
        // An unknown bill writes nothing and raises no error.
        if (h.isEmpty())
            return;
        billtype = js ? QStringLiteral("储值余额结算") : QStringLiteral("会员储值退款");
        khnum = S(h, "KhNum");
        oldbill = ref;
        zy = (js ? QStringLiteral("销售单号：") : QStringLiteral("退货单号：")) + ref;
        // A stored-value settlement is a receipt in GetSum, and a refund to stored value is its
        // negative in the same column: 30 gives GetSum -30 and PaySum 0.
        get = js ? amount : -amount;
    }
    const QString now = ServerTime(db);
    // Both czjs and czbc are filed under billtypenum HYJS. Billdate is the date part of the same
    // timestamp that fills indate and shdate.
    MustExec(db,
             QStringLiteral("INSERT INTO V_BankAllList (Billdate, Billnum, Billtype, billtypenum, "
                            "Othbilltype, Khnum, Cardnum, banknum, Isgoods, oldbillnum, ygnum, "
                            "bmnum, pjnum, czy, entmen, zy, indate, shdate, YhSum, PaySum, GetSum, "
                            "IsYu, IsNoAccount) VALUES (?, '', ?, ?, ?, ?, ?, ?, 0, ?, '', '', '', "
                            "'', '', ?, ?, ?, 0, ?, ?, 0, 0)"),
             {QDate::fromString(now.left(10), Qt::ISODate), billtype,
              isCode(kind, "sk")   ? QStringLiteral("HYSK")
              : isCode(kind, "tk") ? QStringLiteral("HYTK")
                                   : QStringLiteral("HYJS"),
              QStringLiteral("会员卡号：") + cardnum, nn(khnum), cardnum, nn(banknum), nn(oldbill),
              nn(zy), now, now, pay, get});
}

// Only a Normal card with IsYxq 1 whose YxEdate is strictly before today moves to Expired (5); a
// card ending today stays usable. False means either the card is not due or it was already moved.
bool CheckCardExpiry(const QSqlDatabase& db, const QString& cardnum)
{
    return MustExec(db,
                    QStringLiteral("UPDATE Z_Member SET Ztnum = 5, ztname = '过期' WHERE Cardnum "
                                   "= ? AND Ztnum = 1 AND IsYxq = 1 AND YxEdate < ?"),
                    {cardnum.trimmed(), QDate::fromString(today(db), Qt::ISODate)}) > 0;
}

// Applies the same rule as CheckCardExpiry to all cards at once and returns the count MustExec
// reports.
int ExpireDueCards(const QSqlDatabase& db)
{
    return MustExec(db,
                    QStringLiteral("UPDATE Z_Member SET Ztnum = 5, ztname = '过期' WHERE Ztnum = "
                                   "1 AND IsYxq = 1 AND YxEdate < ?"),
                    {QDate::fromString(today(db), Qt::ISODate)});
}

// There are three cases. An empty stored password accepts anything typed. A hash is checked by
// VerifyPassword. Otherwise the typed text is scrambled and compared exactly. oldRule becomes true
// only on a match in the last case.
bool CardPasswordMatches(const QString& stored, const QString& typed, bool* oldRule)
{
    if (oldRule)
        *oldRule = false;
    if (stored.isEmpty())
        return true;
    if (IsPasswordHash(stored))
        return VerifyPassword(stored, typed);
    const bool ok = ScrambleText(typed) == stored;
    if (oldRule)
        *oldRule = ok;
    return ok;
}

// ---------------------------------------------------------------- sales bills

namespace {
// delivery is written on every path, so callers may read it even when false is returned.
bool salesBill(const BillType& t, bool* delivery)
{
    *delivery = qstrcmp(t.code, "XSCK") == 0;
    return *delivery || qstrcmp(t.code, "XSTH") == 0;
}

QString refuseAtApproval(bool delivery)
{
    return delivery ? QStringLiteral("该客户会员卡状态非正常，无法使用储值结算！请重新修改单据！")
                    : QStringLiteral("该客户会员卡状态非正常，无法退回储值余额！请重新修改单据！");
}
} // namespace

// Payment from stored value needs all four conditions: a sales bill, IsHy 1, IsCzGet 1 and a
// nonzero GetSum. A member bill paid otherwise is posted only for points and consumption.
bool PaidFromCard(const BillType& t, const Row& h)
{
    bool delivery = false;
    return salesBill(t, &delivery) && I(h, "IsHy") == 1 && I(h, "IsCzGet") == 1 &&
           D(h, "GetSum") != 0;
}

// Runs only for member sales bills. The order is fixed: lock and recheck the card, take or refund
// stored value, then post points, then recompute consumption. A refusal in step A therefore
// happens before any member row is written.
void ApproveSteps(const QSqlDatabase& db, const BillType& t, const Row& h, const QString& billnum,
                  const QString& user)
{
    bool delivery = false;
    if (!salesBill(t, &delivery) || I(h, "IsHy") != 1)
        return;
    const QString hdr = QLatin1String(t.header);
    const bool stored = PaidFromCard(t, h);
    const double amount = D(h, "GetSum");
    const QString kh = S(h, "KhNum");
    // When the card check fails and the bill is not paid from the card, the bill loses its member
    // link instead of being refused, and it approves as a plain sale.
    auto dropCard = [&] {
        MustExec(db,
                 QStringLiteral("UPDATE %1 SET IsHy = 0, Cardnum = '' WHERE Billnum = ?").arg(hdr),
                 {billnum});
    };
    // Step A: the customer's card as it is now, its row locked.
    Row card = One(db,
                   QStringLiteral("SELECT Cardnum FROM Z_Member WHERE Linkkhnum = ? AND "
                                  "Linkkhnum <> ''") +
                       ForUpdate(db),
                   {kh});
    const QString changed = QStringLiteral("该客户会员卡信息已变更，无法审核，请修改结算方式！");
    if (card.isEmpty()) {
        if (stored)
            throw Refused(changed);
        dropCard();
        return;
    }
    const QString cardnum = S(card, "Cardnum");
    // When the numbers differ (case aside), the customer's current card replaces the bill's. If
    // the money comes from the card, the bill is refused instead, since another card's balance
    // would be charged.
    if (cardnum.compare(S(h, "Cardnum"), Qt::CaseInsensitive) != 0) {
        if (stored)
            throw Refused(changed);
        MustExec(db, QStringLiteral("UPDATE %1 SET Cardnum = ? WHERE Billnum = ?").arg(hdr),
                 {cardnum, billnum});
    }
    // Expiry is applied first and the row read again, so a card that is past its end date is seen
    // as not Normal.
    CheckCardExpiry(db, cardnum);
    card = cardRow(db, cardnum, false);
    if (I(card, "Ztnum") != Normal) {
        if (stored)
            throw Refused(refuseAtApproval(delivery));
        dropCard();
        return;
    }
    // A delivery may not take more than the card's current Czsum, compared after R to four places;
    // a return has no such limit.
    if (delivery && stored && R(amount, 4) > R(D(card, "Czsum"), 4))
        throw Refused(QStringLiteral("储值余额小于收款金额，无法审核！请重新录入！"));
    // Step B: the money, in place of a receipt bill.
    if (stored) {
        LedgerRow row;
        row.cardnum = cardnum;
        // Stored value moves opposite to the goods: a delivery writes czdel with negative CzSum, a
        // return czadd with positive CzSum.
        row.code = delivery ? QStringLiteral("czdel") : QStringLiteral("czadd");
        row.name = delivery ? QStringLiteral("储值减少") : QStringLiteral("储值增加");
        row.czSum = delivery ? -amount : amount;
        row.billnum = billnum;
        row.rem = delivery ? QStringLiteral("会员消费，储值余额支付。")
                           : QStringLiteral("会员退货，会员卡储值退款。");
        row.czy = user;
        row.isxsth = delivery ? 0 : 1;
        insertLedgerRow(db, row);
        C_UpdateaMember(db, cardnum, QStringLiteral("cz"));
        PostMemberReceipt(db, delivery ? QStringLiteral("czjs") : QStringLiteral("czbc"), cardnum,
                          delivery ? QStringLiteral("储值卡结算") : QStringLiteral("储值卡退款"),
                          amount, billnum);
        // C_UpDateBal is called for the customer after its accounts row exists.
        C_UpDateBal(db, {}, kh, {}, 0);
    }
    // Step C: the points and the consumption.
    PostMemberPoints(db, QLatin1String(t.code), cardnum, billnum, 0,
                     delivery ? QStringLiteral("jfadd") : QStringLiteral("jfdel"), user);
    // Consumption is recomputed last; its sums count only bills with IsSh 1 and IsHy 1.
    C_UpdateaMember(db, cardnum, QStringLiteral("xf"));
}

// Reverses ApproveSteps. It collects and locks the cards involved, checks the paying card, deletes
// the bill's B_Member and HYJS rows, then recomputes cz, jf and xf for each card found, since the
// deleted rows may belong to more than one card.
void UnapproveSteps(const QSqlDatabase& db, const BillType& t, const Row& h, const QString& billnum)
{
    bool delivery = false;
    if (!salesBill(t, &delivery) || I(h, "IsHy") != 1)
        return;
    QString card = S(h, "Cardnum");
    const QString kh = S(h, "KhNum");
    // Every card the bill's rows name, and the bill's own card, locked in
    // the engine's order before the bill's card is checked. A card change or
    // take-back that held one of them when this unapproval came to it has
    // renamed the bill's member rows meanwhile and left the bill's header
    // to it (see the member operations): the rows are read again under the
    // locks until no other number turns up, and the header takes the
    // number its rows now bear.
    auto named = [&] {
        // Card numbers come from the bill's ledger rows and its HYJS accounts rows; empty numbers
        // are skipped.
        std::set<QString> found;
        for (const Row& r : All(db,
                                QStringLiteral("SELECT Cardnum FROM B_Member WHERE Billnum = ? "
                                               "UNION SELECT Cardnum FROM V_BankAllList WHERE "
                                               "billtypenum = 'HYJS' AND oldbillnum = ?"),
                                {billnum, billnum}))
            if (!S(r, "Cardnum").isEmpty())
                found.insert(S(r, "Cardnum"));
        return found;
    };
    std::set<QString> cards = named();
    if (!card.isEmpty())
        cards.insert(card);
    std::set<QString> now;
    // std::includes needs sorted ranges, which std::set provides. The locked set grows until a
    // read under the locks finds no new number: for example, {A} is locked, the rows now name B,
    // so {A, B} is locked and the rows are read again.
    for (;;) {
        LockRowsInOrder(db, {.cards = QStringList(cards.begin(), cards.end())});
        now = named();
        if (std::includes(cards.begin(), cards.end(), now.begin(), now.end()))
            break;
        cards.insert(now.begin(), now.end());
    }
    // The header takes the rows' card only when they all name one card other than the header's;
    // with rows on two cards, the header is left as it is.
    if (now.size() == 1 && !now.contains(card)) {
        card = *now.begin();
        MustExec(db,
                 QStringLiteral("UPDATE %1 SET Cardnum = ? WHERE Billnum = ?")
                     .arg(QLatin1String(t.header)),
                 {card, billnum});
    }
    // A stored-value bill cannot be unapproved when its card is gone, no longer linked to this
    // customer, or not in state Normal.
    if (I(h, "IsCzGet") == 1) {
        const Row m = One(db,
                          QStringLiteral("SELECT Ztnum, ztname FROM Z_Member WHERE Cardnum "
                                         "= ? AND Linkkhnum = ?"),
                          {card, kh});
        if (m.isEmpty())
            throw Refused(delivery ? QStringLiteral("该单据收款结算的会员卡不存在，可能退卡，不能"
                                                    "执行反审核操作！")
                                   : QStringLiteral("该单据储值卡退款的会员卡不存在，可能退卡，不能"
                                                    "执行反审核操作！"));
        if (I(m, "Ztnum") != Normal)
            throw Refused((delivery ? QStringLiteral("该单据收款结算的会员卡状态为：“")
                                    : QStringLiteral("该单据储值卡退款的会员卡状态为：“")) +
                          S(m, "ztname") + QStringLiteral("” 不能执行反审核操作！"));
    }
    // Deleting by bill number removes the bill's stored-value and point rows from every card they
    // were written to.
    MustExec(db, QStringLiteral("DELETE FROM B_Member WHERE Billnum = ?"), {billnum});
    MustExec(
        db,
        QStringLiteral("DELETE FROM V_BankAllList WHERE billtypenum = 'HYJS' AND oldbillnum = ?"),
        {billnum});
    // Each card in the locked set is recomputed, not only the header's, so every card whose rows
    // were just deleted drops to its new totals.
    for (const QString& c : cards) {
        C_UpdateaMember(db, c, QStringLiteral("cz"));
        C_UpdateaMember(db, c, QStringLiteral("jf"));
        C_UpdateaMember(db, c, QStringLiteral("xf"));
    }
    // The customer's balance is updated after its HYJS rows are gone.
    C_UpDateBal(db, {}, kh, {}, 0);
}

} // namespace Engine::Members
