#pragma once

#include "BaseModzlAdd.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// "会员设置": the card type an issue proposes and what issuing a card
// requires.
class TZ_MemberSetfrm : public TBaseModZlAddfrm
{
    Q_OBJECT
public:
    explicit TZ_MemberSetfrm(QWidget* parent = nullptr);

    QComboBox* MrMemberType = nullptr; // names; each item's data is its Autoid
    QCheckBox* Ishymastywy = nullptr;
    QCheckBox* IsHyMastZL = nullptr;
    QCheckBox* IsHyZKNoJF = nullptr;
    QLineEdit* HyzkNojflu = nullptr;
    QPushButton* btdefault = nullptr; // "恢复默认"

protected:
    void onSave() override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool save();
};

void ShowMemberSet();

// "批量制卡": the form only; making cards in a batch is not defined, so
// "制卡" does nothing and nothing opens the dialog.
class TZ_MemberPLAddfrm : public TBaseModZlAddfrm
{
    Q_OBJECT
public:
    explicit TZ_MemberPLAddfrm(QWidget* parent = nullptr);
};

void ShowMemberPLAdd();
