#pragma once

#include "Base.h"
#include "ElidedLabel.h"
#include "FundsLines.h"
#include "OpenItems.h"

#include <vector>

class DataSet;
class DbGrid;
class QLabel;
class QPushButton;

// "选择未付款单据": the open bills of one supplier or customer, from the
// open-items service; ticked bills become lines of the calling bill with a
// this-amount of 0. Nothing is written to the account set.
class TSel_headbillfrm : public TBaseModfrm
{
    Q_OBJECT
public:
    TSel_headbillfrm(FundsLineCalc& target, const QString& partner, const QString& partnerName,
                     const QString& callerCode, Engine::OpenMode mode, const QString& editing = {},
                     QWidget* parent = nullptr);

    ElidedLabel* Label1 = nullptr; // the partner and the count
    QLabel* Label2 = nullptr;      // the heading
    DbGrid* DBGridEh1 = nullptr;
    DataSet* ADOQuery1 = nullptr;
    QPushButton *Btsel, *Btclose, *btSeebill, *Allsel, *Allfalsh;
    std::vector<Engine::OpenItem> Items;
    int Copied = 0;

    void Tick(int row);
    // Space or a click on the tick box: ticks the row, or clears its tick.
    void Toggle(int row);
    void TickAll(bool on);
    void BtselClick();
    void btSeebillClick();
    // The row a write-off does not take: a due bill open by less than 0.
    bool NotTaken(int row) const;

protected:
    // Space ticks or unticks the current row: the keyboard's double-click.
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    FundsLineCalc& m_target;
    QString m_caller;
    Engine::OpenMode m_mode;
};

// Shows the picker modally; returns how many lines were appended.
int SelHeadBill(FundsLineCalc& target, const QString& partner, const QString& partnerName,
                const QString& callerCode, Engine::OpenMode mode, const QString& editing = {});

// The picker's captions by mode.
QString HeadBillCaption(Engine::OpenMode mode);

void RegisterFundsPickerGridDesigns();
