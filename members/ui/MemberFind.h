#pragma once

#include "BaseModFindGj.h"
#include "MemberSearch.h"

#include <optional>

class QComboBox;
class QLineEdit;

// The advanced member search (" 会员高级查询"). "查询" gathers the boxes
// into a condition set; the member list turns it into bound conditions.
class TFindGj_Hyfrm : public TBaseModFindGjfrm
{
    Q_OBJECT
public:
    explicit TFindGj_Hyfrm(QWidget* parent = nullptr);

    QLineEdit *sHynum = nullptr, *eHynum = nullptr, *Hyname = nullptr, *Phone = nullptr;
    QComboBox* sex = nullptr;
    QComboBox* Membertype = nullptr; // the names; each item's data is its Autoid
    QLineEdit *minzu = nullptr, *jiguan = nullptr, *whcd = nullptr, *srfw = nullptr;
    QLineEdit *jsr = nullptr, *ygname = nullptr;

    Members::MemberSearch Result;

    // The conditions the boxes hold now.
    Members::MemberSearch Conditions() const;
    // Fills the card-type list (an empty first item).
    void FillTypes();

protected:
    void onSearch() override;
};

// Fills a card-type list: an empty first item, then the type names with
// each type's Autoid as the item's data.
void FillCardTypeList(QComboBox* list);

// Shows the search; the conditions, or nothing when it was closed without
// "查询".
std::optional<Members::MemberSearch> FindHyWhere(const QString& callFrom);
