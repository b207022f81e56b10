#pragma once

#include "OpenItems.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <vector>

class DataSet;

// Which columns a funds bill's line list carries and which of them are its
// key, its open amount and its this-amount.
struct FundsLineRules
{
    QString code;      // CGFK, XSSK, ZJHX, QTFK, QTSK, FARE
    QString keyField;  // what a line must have before another starts
    QString codeField; // the key as remembered (item code or source number)
    QString openField; // NoPay, NoGet, NoHx; empty for item lines
    QString thisField; // ThisPay, ThisGet, ThisHx or Unitsum
    QString doneField; // YesPay, YesGet, YesHx; empty for item lines
    int tabtype = 0;   // write-off list: 1 advances, 2 dues
    QStringList fields;
};

// The line rules of a bill type's list (`tabtype` 1 or 2 for a write-off).
FundsLineRules FundsRules(const QString& code, int tabtype = 0);

// The line work of a funds bill without any widget: the line check against
// the open amount, the amount cells' key filter, the new-line rule, "合计",
// "分摊", "自动分配", the copy of picked open items and the lines as the
// engine saves them. The windows forward their grids' events here; tests
// call it directly. Amounts are worked in whole units of 0.000001.
class FundsLineCalc
{
public:
    FundsLineCalc(DataSet& lines, FundsLineRules rules);

    const FundsLineRules& Rules() const { return m_rules; }
    DataSet& Lines() { return m_lines; }
    void Open(); // an empty list

    // The line rule of a source line: on a refusal the message (the caller
    // shows it) and the line's this-amount set to 0; empty when it passes.
    QString CheckLine(int row);

    // What the key filter does with a typed character.
    enum class Key { Accept, Refuse, Replace };
    struct KeyResult
    {
        Key action = Key::Accept;
        QString text; // the cell's new text for Replace
    };
    // `editor`: the cell editor's text before the key.
    KeyResult FilterKey(int row, const QString& field, QChar key, const QString& editor) const;
    // A new line may start: the list is empty or the current line has its
    // key.
    bool MayAppend(int currentRow) const;
    bool HasKey(int row) const;

    // The this-amount typed into a cell: false when it is not a number
    // (the cell goes back to 0); else rounded to the stored scale.
    bool TakeTyped(int row, const QString& text);

    Engine::Micros LineTotal() const; // Σ this-amount
    Engine::Micros OpenTotal() const; // Σ open amount
    Engine::Micros Micro(int row, const QString& field) const;
    void SetMicro(int row, const QString& field, Engine::Micros v);

    // "合计": with no this-amount entered every line takes its open amount;
    // returns the bill amount, line total less the discount.
    Engine::Micros Total(Engine::Micros discount);
    // "分摊": spreads amount + discount over the lines in row order, each
    // taking at most its open amount; a line open by less than 0 takes its
    // whole open amount first. Returns what is left (> 0: the amount is
    // more than is open).
    Engine::Micros Spread(Engine::Micros amountPlusDiscount);
    // "自动分配" of a write-off: the smaller side in full, the larger up to
    // the same total.
    static void AutoAllocate(FundsLineCalc& advances, FundsLineCalc& dues);

    // Appends the picked open item unless its bill is already a line;
    // returns whether it was added.
    bool AddOpenItem(const Engine::OpenItem& item);
    bool HasSource(const QString& billnum) const;
    void DropLinesWithoutKey(int fromRow);

    // The lines as the engine saves them, in row order.
    std::vector<QVariantMap> EngineLines() const;

private:
    DataSet& m_lines;
    FundsLineRules m_rules;
};

// Text ↔ amount. A text that is not a number gives false.
bool ParseAmount(const QString& text, Engine::Micros& out);
// The shortest decimal form of an amount ("12.5", "-3", "0").
QString AmountText(Engine::Micros m);
