#pragma once

#include "BaseMdiBillYw.h"

#include <QPointer>

class QCheckBox;

// The purchase receipt "采购入库单" (CGRK).
class TBill_GoodsInFrm : public TBasemdibillywfrm
{
    Q_OBJECT
public:
    explicit TBill_GoodsInFrm(QWidget* parent = nullptr);
};

// The sales delivery "销售出库单" (XSCK). Member handling of a sales bill
// goes into the Member hooks; until member cards exist they keep the bill
// without a member.
class TBill_GoodsOutfrm : public TBasemdibillywfrm
{
    Q_OBJECT
public:
    explicit TBill_GoodsOutfrm(QWidget* parent = nullptr);

    QCheckBox* IsCzGet = nullptr; // "使用储值余额结算", hidden without a card

protected:
    // ---- member handling of the sales bills
    virtual void MemberReset() {}
    virtual void MemberCustomerPicked() {}
    virtual void MemberEdit() {}
    virtual void MemberLoaded(const QSqlRecord& head) { Q_UNUSED(head); }
    virtual void MemberLinePrice(int row) { Q_UNUSED(row); }
    virtual void MemberSaveChecks() {}
    virtual void MemberApproved() {}
    virtual void MemberUnapproved() {}
    // The member columns of the header: no member, nothing paid from a card.
    virtual void MemberHeader(QVariantMap& header);

    void NewBillDefaults() override { MemberReset(); }
    void PartnerPicked() override;
    void EditStarted() override { MemberEdit(); }
    void HeaderLoaded(const QSqlRecord& head) override { MemberLoaded(head); }
    void LineGoodsPicked(int row) override { MemberLinePrice(row); }
    void CheckBeforeSave() override { MemberSaveChecks(); }
    void GatherExtraHeader(QVariantMap& header) override { MemberHeader(header); }
    void Approved() override { MemberApproved(); }
    void Unapproved() override { MemberUnapproved(); }
};

// The show functions: caller name, bill number (empty for a new bill), open
// mode (1 normal, 2 view only).
TBill_GoodsInFrm* ShowBillGoodsIn(const QString& caller, const QString& billnum = {},
                                  int openMode = 1);
TBill_GoodsOutfrm* ShowBillGoodsOut(const QString& caller, const QString& billnum = {},
                                    int openMode = 1);

// Registers the windows of this library with the bill dispatcher.
void RegisterTradeBillWindows();
// The designed columns of their line grids.
void RegisterTradeGridDesigns();
