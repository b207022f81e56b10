#pragma once

// The card-operation dialog "会员日常操作": report lost (gs), back to
// normal (jg), change the card number (hk), take the card back (tk), renew
// (xk), change (psdedit) or reset (psdcz) the password.

#include "BaseModzlAdd.h"

class CardInfoPanel;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Shows the dialog for `mode`. Source 1: opened from a list for the card
// `cardnum`, which is queried at once and cannot be changed; source 2:
// from the main menu, the operator types or picks the card. True when the
// operation was carried out; `resultCard` then holds the card's number
// after it (the new number of a change, "<number>-T" of a card taken back).
bool ShowCardOp(const QString& mode, const QString& cardnum, int source,
                QString* resultCard = nullptr);

class TZ_MemberEditfrm : public TBaseModZlAddfrm
{
    Q_OBJECT
public:
    TZ_MemberEditfrm(const QString& mode, const QString& cardnum, int source,
                     QWidget* parent = nullptr);

    CardInfoPanel* card; // the card number, its type, holder and state
    QLabel* opLabel;     // the operation's name
    QGroupBox *remarkPanel, *newCardPanel, *moneyPanel, *renewPanel, *passwordPanel;
    QLineEdit *Nowrem, *NewCardnum, *GetSum, *bankname, *CzSum, *XkDays, *NewYxdate, *XkCs, *NewCs,
        *OldPsw, *NewPsw, *NewPsw2;
    QLabel *getSumLabel, *bankLabel;
    QPushButton *bankButton, *bthelp;
    QString ResultCard;

    // "查询": reads the card and applies the mode's state guard.
    void QueryCard();
    // The renewal's new end date and uses, from the days and count typed.
    void RenewChanged();

protected:
    void onSave() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void pickCard();
    // The card's password when it has one: false (and the refusal shown)
    // when the operator did not type it.
    bool askPassword(QString& typed);
    const QString m_mode;
    const int m_source;
    QString m_opName;
    QString m_banknum;
    QString m_name, m_storedPsw;
    QDate m_end;
    bool m_yxq = false, m_yxcs = false;
    double m_cs = 0;
};
