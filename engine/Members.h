#pragma once

#include "BillTypes.h"
#include "EngineSql.h"

#include <QSqlDatabase>
#include <QString>

// Member cards in the engine: the totals of a card recomputed from its
// ledger, member prices, the points of sales and receipts with the
// automatic upgrade, the accounts-ledger rows of member money, expiry, the
// card password, and the member steps of the sales delivery's and sales
// return's approval and unapproval. Everything runs inside the caller's
// transaction, the same statements on both back ends.
namespace Engine::Members {

// Card states (Z_Member.Ztnum).
enum CardState { Normal = 1, Lost = 2, Expired = 5, Disabled = 6 };

// Recomputes the totals of one card from stored rows; `kind` is "cz",
// "jf", "xf", "sk" or "all" (case does not matter). An empty card number
// recomputes every card at once.
void C_UpdateaMember(const QSqlDatabase& db, const QString& cardnum, const QString& kind);
// "重算会员余额": every card's totals, in one transaction of its own.
void RecomputeAllCards(const QSqlDatabase& db);

// The member price of a sales line for the customer's card: kind 0 a
// discount rate in per cent, kind 1 a unit price; value 0 when the card
// (in state normal) or its type gives nothing.
struct MemberPrice
{
    int kind = 0;
    double value = 0;
};
MemberPrice GetMemberPrice(const QSqlDatabase& db, const QString& khnum, const QString& goodsnum,
                           const QString& units);

// The points of a receipt of money ("cz", `amount`) or of a sales bill
// ("XSCK", "XSTH", by `billnum`), written as one "jfadd" or "jfdel" row,
// then the card's points recomputed and, after points were added, the
// automatic upgrade. A card not in state normal earns nothing.
void PostMemberPoints(const QSqlDatabase& db, const QString& kind, const QString& cardnum,
                      const QString& billnum, double amount, const QString& direction,
                      const QString& user);

// One accounts-ledger row of member money: "sk" received into account
// `ref`, "tk" paid back from account `ref`, "czjs" stored value settling
// the delivery `ref`, "czbc" a return `ref` refunded to stored value.
void PostMemberReceipt(const QSqlDatabase& db, const QString& kind, const QString& cardnum,
                       const QString& text, double amount, const QString& ref);

// Moves the card to state expired when it is normal, expires and its end
// date lies before the server date; true when it did so now.
bool CheckCardExpiry(const QSqlDatabase& db, const QString& cardnum);
// The same for every card that is due, in one statement; the number moved.
int ExpireDueCards(const QSqlDatabase& db);

// A card password as stored (an Argon2id hash, or the scrambled text of
// the old rule) against what the member typed. `oldRule` tells that it
// matched by the old rule and should be replaced by a hash.
bool CardPasswordMatches(const QString& stored, const QString& typed, bool* oldRule = nullptr);

// ---- the sales bills ----

// True when the bill's money is paid from (or refunded to) the card's
// stored value: the approval makes no receipt bill for it.
bool PaidFromCard(const BillType& t, const Sql::Row& header);
// The member steps of an approval of a sales delivery or return, after its
// postings: the card re-checked with its row locked, the stored value
// taken or refunded, the points and the consumption. Refuses with the
// operator's texts; the caller's transaction then rolls all back. `header`
// is the bill as the approval marked it approved (its customer, card and
// money as they stand).
void ApproveSteps(const QSqlDatabase& db, const BillType& t, const Sql::Row& header,
                  const QString& billnum, const QString& user);
// The member checks and reversal of an unapproval; `header` is the bill as
// it was before the unapproval.
void UnapproveSteps(const QSqlDatabase& db, const BillType& t, const Sql::Row& header,
                    const QString& billnum);

} // namespace Engine::Members
