#pragma once

// The member-card dialog "会员信息管理": issues a card (开卡) with its
// money received and stored value, or edits the person's data of a card.

#include "BaseModzlAdd.h"

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLineEdit;
class QPushButton;

// Issues cards (EditKind::Add; `typeMarker` the card type proposed, an
// Autoid or "Main" for none) or edits the card `cardnum` (EditKind::Edit).
// Returns the number of the last card saved, empty when none was.
QString ShowMemberAdd(EditKind mode, const QString& cardnum, const QString& typeMarker);

class TZ_MemberAddfrm : public TBaseModZlAddfrm
{
    Q_OBJECT
public:
    TZ_MemberAddfrm(EditKind mode, const QString& cardnum, const QString& typeMarker,
                    QWidget* parent = nullptr);

    QLineEdit* Cardnum;
    QComboBox* Membertype; // an empty first entry, then the types; data: Autoid
    QLineEdit *Hyname, *zjnum, *Phone, *tel, *gzdw, *Hyadd, *email, *srfw, *Likes, *Minzu, *jiguan,
        *whcd, *Glbirdate, *Ylbirdate, *Linkkhname, *jshyname, *qq, *ygname, *rem, *Colum1, *Colum2,
        *Colum3, *YxSdate, *CsSum;
    QComboBox* sex;
    QDateEdit* YxEdate;
    QGroupBox* moneyPanel; // "收款信息"
    QLineEdit *GetSum, *bankname, *CzSum;
    QPushButton *ygButton, *khButton, *jshyButton, *bankButton;
    QString SavedCardnum;

    // The rules of the chosen card type: amount received, stored value,
    // validity and uses.
    void TypeChanged();
    // The stored value credited for the amount received (the type's bonus).
    void ReceivedChanged();

protected:
    void onSave() override;

private:
    int typeId() const;
    void clearForNext();
    QVariantMap person() const;
    const EditKind m_mode;
    QString m_cardnum;
    QString m_ygnum, m_khnum, m_jshynum, m_banknum;
    bool m_yxq = false, m_yxcs = false, m_cz = false, m_bonus = false;
};
