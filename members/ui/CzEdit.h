#pragma once

// The stored-value dialog "会员卡储值操作": a top-up against money received
// ("会员储值") or a correction of the stored value up or down ("储值调整").

#include "BaseModzlAdd.h"

class CardInfoPanel;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QTabBar;

void ShowCzEdit();

class TZ_MemberCzEditfrm : public TBaseModZlAddfrm
{
    Q_OBJECT
public:
    explicit TZ_MemberCzEditfrm(QWidget* parent = nullptr);

    QTabBar* tabs; // "会员储值", "储值调整"
    CardInfoPanel* card;
    QGroupBox *topUpPanel, *adjustPanel;
    QLineEdit *GetSum, *bankname, *CzSum; // top-up
    QLineEdit *EditCzSum, *NewCzsum;      // adjustment
    QComboBox* tztype;                    // "储值增加", "储值减少"
    QLineEdit* Nowrem;                    // "备注："
    QPushButton *bankButton, *bthelp;

    void QueryCard();
    void TabChanged();
    void ReceivedChanged();
    void AdjustChanged();

protected:
    void onSave() override;

private:
    bool topUp() const;
    void saveTopUp();
    void saveAdjustment();
    QString m_banknum;
    int m_type = 0;
    bool m_cz = false, m_bonus = false;
};
