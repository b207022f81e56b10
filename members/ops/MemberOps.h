#pragma once

#include "Engine.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QVariantMap>
#include <vector>

// The member operations without widgets: card types with their rules,
// issuing and editing cards, stored value and points, and the card
// operations. The dialogs, the tests, the fixture tool and the benchmarks
// call them alike. Each is one transaction: the card row is locked (in the
// engine's lock order, after the bills that name it when the card is
// renamed and after the account its money moves through), the checks run
// again inside with the operator's texts, the rows are written,
// the card's totals recomputed and the log row added; nothing stays when
// a step fails. Questions, confirmations and the operator's own password
// prompts come before, in the caller.
namespace Members {

using Engine::Outcome;

// ---- card types ----

struct BonusTier // Z_MemberCZFA: a top-up of at least czsum earns zssum
{
    double czsum = 0, zssum = 0;
    QString rem;
};
struct SortRate // Z_MemberGSFA: points per unit for a goods category
{
    QString sortnum; // the category chosen
    double jfsum = 0;
    QString rem;
};

// Adds (Autoid absent or 0) or changes a card type given by its columns.
// When adding, the tiers and category rates are written with the type,
// only for the features ticked. The result's billnum is the type's Autoid.
// A new type is dated `at`; left empty, as the windows leave it, the
// server's time.
Outcome SaveCardType(const QSqlDatabase& db, const QVariantMap& type,
                     const std::vector<BonusTier>& tiers, const std::vector<SortRate>& rates,
                     const QString& user, const QDateTime& at = {});
// The rule editors of a type being edited: replace its rows.
Outcome SaveBonusTiers(const QSqlDatabase& db, int typeId, const std::vector<BonusTier>& tiers);
Outcome SaveSortRates(const QSqlDatabase& db, int typeId, const std::vector<SortRate>& rates);
// Deletes a type that no card uses, with its rule rows.
Outcome DeleteCardType(const QSqlDatabase& db, int typeId, const QString& user);

// The bonus of the best tier for an amount received: amount + zssum of
// the tier with the largest czsum not above it (the type must hold stored
// value with the bonus scheme, else the amount itself).
double StoredValueFor(const QSqlDatabase& db, int typeId, double received);

// ---- cards ----

struct Money
{
    double received = 0; // money received (or paid back)
    double credited = 0; // stored value credited
    QString banknum, bankname;
};

// Issues a card: `card` holds its Z_Member columns (Cardnum, Membertypenum,
// the person's data, Linkkhnum/Linkkhname, YxSdate/YxEdate, CsSum). The
// password is stored as a hash; an empty one stays empty. The issue takes
// place at `at`: the card's issue date (and the start of a validity not
// given), its ledger rows, the receipt of its money and its log row carry
// it. Left empty, as the windows leave it, it is the server's time.
Outcome IssueCard(const QSqlDatabase& db, const QVariantMap& card, const Money& money,
                  const QString& password, const QString& user, const QDateTime& at = {});
// Changes the person's data of a card (never its number, type, validity,
// uses, stored value or totals).
Outcome EditCard(const QSqlDatabase& db, const QString& cardnum, const QVariantMap& person,
                 const QString& user);
// Deletes a card that has no ledger row yet (an issued card always has
// one; a card leaves by being taken back).
Outcome DeleteCard(const QSqlDatabase& db, const QString& cardnum, const QString& user);
// Disables a card (state 6): it leaves the member list until "反禁用".
Outcome DisableCard(const QSqlDatabase& db, const QString& cardnum, const QString& user);

Outcome TopUp(const QSqlDatabase& db, const QString& cardnum, const Money& money,
              const QString& remark, const QString& user);
// `amount` signed: positive adds, negative takes off.
Outcome AdjustStoredValue(const QSqlDatabase& db, const QString& cardnum, double amount,
                          const QString& remark, const QString& user);
Outcome AdjustPoints(const QSqlDatabase& db, const QString& cardnum, double amount,
                     const QString& remark, const QString& user);

// ---- card operations; `password` is what the member typed, checked when
// the card has one ----

Outcome ReportLost(const QSqlDatabase& db, const QString& cardnum, const QString& remark,
                   const QString& password, const QString& user);
Outcome Recover(const QSqlDatabase& db, const QString& cardnum, const QString& remark,
                const QString& user);
Outcome ChangeCard(const QSqlDatabase& db, const QString& cardnum, const QString& newCardnum,
                   const QString& password, const QString& user);
// A renewal adds `days` to the card's end date and, on a card that carries
// a number of uses, `uses` to the uses left (CsSum).
Outcome Renew(const QSqlDatabase& db, const QString& cardnum, int days, int uses,
              const Money& money, const QString& user);
Outcome TakeBack(const QSqlDatabase& db, const QString& cardnum, const Money& refund,
                 const QString& password, const QString& user);
Outcome ChangePassword(const QSqlDatabase& db, const QString& cardnum, const QString& oldPassword,
                       const QString& newPassword, const QString& user);
Outcome ResetPassword(const QSqlDatabase& db, const QString& cardnum, const QString& newPassword,
                      const QString& user);

// True when the typed password opens the card (a card without one always
// opens); a password kept by the old rule is replaced by its hash.
bool CheckCardPassword(const QSqlDatabase& db, const QString& cardnum, const QString& typed);

} // namespace Members
