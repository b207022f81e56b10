#pragma once

// The member picker "会员选择": the card-type tree beside the cards, a find
// box by name or mnemonic, card number or telephone, and, for callers that
// take several cards, ticks with "多选加入".

#include "BaseModSel.h"

// Chooses one card: its holder's name and its number, trimmed; both empty
// when the picker was closed without a choice. With `multi` not 0 the
// ticked cards' numbers go to PubState.SelCodes (and SelCodeCount) when
// "多选加入" is pressed, and name and number stay empty. A chosen card
// whose validity has ended is marked expired before the caller reads it.
void SelectMember(int multi, QString& name, QString& cardnum);

class TSel_memberfrm : public TBaseModSelfrm
{
    Q_OBJECT
public:
    explicit TSel_memberfrm(int multi, QWidget* parent = nullptr);
    QString Name, Cardnum;
    // The cards of the selected tree node.
    void ListNode();
    // The cards matching the find box, of every type.
    void ListFound();

protected:
    void onSelect() override;
    void onMultiSelect() override;

private:
    int m_multi;
};
