#pragma once

// The card shown by the card-operation and stored-value dialogs: the card
// number with "查询", the card type, the holder's data and the card's
// state, read-only.

#include "ElidedLabel.h"

#include <QDate>
#include <QSqlRecord>
#include <QWidget>

class QLineEdit;
class QPushButton;

// An amount as the money boxes show it: at most 2 decimals, no trailing
// zeros ("310", "309.5").
QString AmountText(double v);

// The settlement-account button beside a read-only name box: the picker,
// then the chosen account's code in `banknum` and its name in the box.
void OnBankButton(QPushButton* button, QWidget* caller, QString* banknum, QLineEdit* nameBox);

// A read-only box that shows a value and takes no focus.
QLineEdit* ShownBox(QWidget* parent, const char* object);

// An editable box named `object`, holding `text`.
QLineEdit* EntryBox(QWidget* parent, const char* object, const QString& text = {});

// The amount typed in `box`, thousands separators and all.
double AmountIn(const QLineEdit* box);

class CardInfoPanel : public QWidget
{
    Q_OBJECT
public:
    explicit CardInfoPanel(QWidget* parent = nullptr);

    QLineEdit* Cardnum;
    QPushButton* btquery;   // "查询"
    ElidedLabel* typeLabel; // "卡类型：" + the type's name, shortened where the room ends
    QLineEdit *Hyname, *sex, *zjnum, *Phone, *tel, *gzdw, *Hyadd, *email, *srfw, *Linkkhname, *qq,
        *rem, *Colum1, *Colum2, *Colum3;
    QLineEdit *Cardzt, *Nowjfsum, *Nowczsum, *fkdate, *yxdate, *Nowcssum;

    // Reads the card of the number box after its expiry test and shows it.
    // An empty box or an unknown card is refused with its message (the
    // shown values cleared, the box focused).
    void Query();
    bool Queried() const { return m_queried; }
    // The card number as queried, and the card's row.
    QString Card() const { return m_card; }
    const QSqlRecord& Row() const { return m_row; }
    int State() const;
    // The refusal of a card in another state: "当前卡状态为：\" <state> \"无法
    // 执行<operation>！".
    QString StateRefusal(const QString& operation) const;
    // The saving's common start: refused when no card was queried or the
    // number box changed since.
    void CheckStillQueried() const;
    // The member picker for the number box; true when a card was chosen
    // (its number is then in the box).
    bool PickCard();
    void Clear();

signals:
    // Double click in the number box: the holder picks a card.
    void PickRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool m_queried = false;
    QString m_card;
    QSqlRecord m_row;
};
