#pragma once

#include "BaseMdiBillYw.h"

#include <QPointer>

class QCheckBox;
class QLabel;
class QToolButton;

// The purchase receipt "采购入库单" (CGRK).
class TBill_GoodsInFrm : public TBasemdibillywfrm
{
    Q_OBJECT
public:
    explicit TBill_GoodsInFrm(QWidget* parent = nullptr);
};

// The purchase return "采购退货单" (CGTH).
class TBill_GoodsInBackFrm : public TBasemdibillywfrm
{
    Q_OBJECT
public:
    explicit TBill_GoodsInBackFrm(QWidget* parent = nullptr);
};

// The consignment-in bill "受托入库单" (STRK): "受托入库" and "受托退货".
class TBill_GoodsInSTfrm : public TBasemdibillywfrm
{
    Q_OBJECT
public:
    explicit TBill_GoodsInSTfrm(QWidget* parent = nullptr);
};

// The consignment-out bill "委托代销单" (WTDX): "委托代销" and "委托退货".
class TBill_GoodsOutWTFrm : public TBasemdibillywfrm
{
    Q_OBJECT
public:
    explicit TBill_GoodsOutWTFrm(QWidget* parent = nullptr);
};

// The purchase and sales orders: beyond a goods bill, "终止执行" (stop the
// order) and the command that makes a receipt or delivery of its open
// lines ("生成采购单", "生成销售单").
class TradeOrderBill : public TBasemdibillywfrm
{
    Q_OBJECT
public:
    QToolButton* BtCGD = nullptr;    // "生成采购单" / "生成销售单"
    QToolButton* btddStop = nullptr; // "终止执行"

    void btddStopClick();
    void BtCGDClick();

protected:
    TradeOrderBill(GoodsBillSpec spec, QWidget* parent);
    // Opens the receipt or delivery window with a new bill of the order's
    // open lines.
    virtual void OpenFollowUp(const QString& billnum) = 0;
    // "生成采购单" closes the order window; "生成销售单" leaves it open.
    bool m_closeAfterFollowUp = false;

private:
    bool purchase() const;
    // The state checks both commands share; `what` ends their texts.
    void checkLoadedOrder(const QString& what);
};

// The purchase order "采购订单" (CGDD).
class TBill_GoodsInDDfrm : public TradeOrderBill
{
    Q_OBJECT
public:
    explicit TBill_GoodsInDDfrm(QWidget* parent = nullptr);

protected:
    void OpenFollowUp(const QString& billnum) override;
};

// The sales order "销售订单" (XSDD).
class TBill_GoodsOutDDfrm : public TradeOrderBill
{
    Q_OBJECT
public:
    explicit TBill_GoodsOutDDfrm(QWidget* parent = nullptr);

protected:
    void OpenFollowUp(const QString& billnum) override;
};

// The sales bills with a customer who may hold a member card: the delivery
// and the return. The window looks the customer's card up, shows it, offers
// member prices (delivery), payment from or refund to the card's stored
// value and asks the card's password; the engine re-checks everything and
// posts the card at approval.
class SalesMemberBill : public TBasemdibillywfrm
{
    Q_OBJECT
public:
    // "使用储值余额结算" on a delivery, "退款至会员储值卡余额" on a return.
    QCheckBox* IsCzGet = nullptr;
    // The card as the window knows it ("所选客户为会员,储值余额：").
    QLabel* Czsumlab = nullptr;

    // What the window knows of the customer's card.
    struct MemberContext
    {
        int member = 0; // the bill may use the card
        QString cardnum;
        int state = 0;
        QString stateName;
        bool pricesApplied = false; // delivery: member prices on the lines
    };
    const MemberContext& Member() const { return m_member; }

    void IsCzGetClick();

protected:
    SalesMemberBill(GoodsBillSpec spec, const QString& storedValueCaption, QWidget* parent);
    bool delivery() const;

    void MemberReset();
    void MemberLookup(bool picked);
    void MemberLoaded(const QSqlRecord& head);
    void MemberLinePrice(int row);
    void MemberSaveChecks();
    void MemberHeader(QVariantMap& header);
    void ApplyMemberPrices();
    void ApplyDefaultPrices();

    void NewBillDefaults() override { MemberReset(); }
    void PartnerPicked() override;
    void EditStarted() override { MemberLookup(false); }
    void Cancelled() override;
    void HeaderLoaded(const QSqlRecord& head) override { MemberLoaded(head); }
    void LineGoodsPicked(int row) override { MemberLinePrice(row); }
    void CheckBeforeSave() override { MemberSaveChecks(); }
    void GatherExtraHeader(QVariantMap& header) override { MemberHeader(header); }
    Engine::Bill GatherBill() override;

private:
    void showCard(double czsum, bool usable);
    double defaultPrice(int row) const;
    MemberContext m_member;
    QString m_cardPsw;  // the card's stored password, read by the save
    QString m_typedPsw; // what the member typed, for the engine
};

// The sales delivery "销售出库单" (XSCK).
class TBill_GoodsOutfrm : public SalesMemberBill
{
    Q_OBJECT
public:
    explicit TBill_GoodsOutfrm(QWidget* parent = nullptr);
};

// The sales return "销售退货单" (XSTH).
class TBill_GoodsOutBackfrm : public SalesMemberBill
{
    Q_OBJECT
public:
    explicit TBill_GoodsOutBackfrm(QWidget* parent = nullptr);
};

// The show functions: caller name, bill number (empty for a new bill), open
// mode (1 normal, 2 view only).
TBill_GoodsInFrm* ShowBillGoodsIn(const QString& caller, const QString& billnum = {},
                                  int openMode = 1);
TBill_GoodsOutfrm* ShowBillGoodsOut(const QString& caller, const QString& billnum = {},
                                    int openMode = 1);
TBill_GoodsInBackFrm* ShowBillGoodsInBack(const QString& caller, const QString& billnum = {},
                                          int openMode = 1);
TBill_GoodsInDDfrm* ShowBillGoodsInDD(const QString& caller, const QString& billnum = {},
                                      int openMode = 1);
TBill_GoodsInSTfrm* ShowBillGoodsInST(const QString& caller, const QString& billnum = {},
                                      int openMode = 1);
TBill_GoodsOutBackfrm* ShowBillGoodsOutBack(const QString& caller, const QString& billnum = {},
                                            int openMode = 1);
TBill_GoodsOutDDfrm* ShowBillGoodsOutDD(const QString& caller, const QString& billnum = {},
                                        int openMode = 1);
TBill_GoodsOutWTFrm* ShowBillGoodsOutWT(const QString& caller, const QString& billnum = {},
                                        int openMode = 1);

// Registers the windows of this library with the bill dispatcher.
void RegisterTradeBillWindows();
// The designed columns of their line grids.
void RegisterTradeGridDesigns();
