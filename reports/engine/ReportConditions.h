#pragma once

#include <QDate>
#include <QString>
#include <QVariant>
#include <map>
#include <vector>

// The conditions a report runs with: what the condition dialog's boxes hold,
// as typed values. The dialog fills it, a drill-down adds the row's key to a
// copy of it, a test or the benchmark writes it directly. No field ever
// becomes SQL text: each one is bound to a column its report names from a
// fixed list in code.
namespace Reports {

// A box with a name mode and a category mode (customer, supplier, goods,
// member card).
struct DualBox
{
    bool sortMode = false; // category mode
    QString code;          // the picked code (name mode) or category number (category mode)
    QString text;          // the box's text as shown or typed

    bool IsEmpty() const { return code.trimmed().isEmpty() && text.trimmed().isEmpty(); }
};

// A box filled by a picker only (warehouse, account, salesperson,
// department): the code of the pick, or a name typed or left in the box.
struct PickBox
{
    QString code;
    QString text;

    bool IsEmpty() const { return code.trimmed().isEmpty() && text.trimmed().isEmpty(); }
};

// Approval state list "全部", "已审核", "未审核".
enum class ShState { All = 0, Approved = 1, Unapproved = 2 };

// The quantity comparison of stock on hand: one of five operators and a
// number.
enum class QuanOp { None, Greater, GreaterEq, Equal, LessEq, Less };
struct QuanCompare
{
    QuanOp op = QuanOp::None;
    double value = 0;
};

// One more condition "column = value": a drill-down adds the row's key this
// way. The column must be one of its report's key columns.
struct KeyCondition
{
    QString column;
    QVariant value;
};

struct ConditionSet
{
    QDate sdate;
    QDate edate;
    QString billnum; // bill number or ticket number
    DualBox kh, gys, goods, hy;
    QString spec;
    PickBox ck, bank, yg, bm;
    ShState sh = ShState::All;
    QString czy;    // operator, empty: any
    QString entmen; // approver, empty: any
    // Chosen item of each list of the dialog (the type or grouping list
    // first, then a second list), with its text for the window's header.
    std::vector<int> lists;
    std::vector<QString> listTexts;
    // Boxes a report adds: check boxes and pick-only boxes by their name.
    std::map<QString, bool> checks;
    std::map<QString, PickBox> picks;
    QuanCompare quan;
    // A literal text matched in goods code, name or pinyin code (quick find).
    QString quickFind;
    std::vector<KeyCondition> keys;
    // The server's date the report runs on (states that compare with
    // today, such as an overdue order); OpenReport fills it from the
    // request when left empty.
    QDate serverDate;

    int List(size_t i) const { return i < lists.size() ? lists[i] : 0; }
    QString ListText(size_t i) const { return i < listTexts.size() ? listTexts[i] : QString(); }
    void SetList(size_t i, int index, const QString& text = {});
    bool Check(const QString& name) const;
    PickBox Pick(const QString& name) const;
};

// The dates a dialog opens with: the first day of the server date's month
// and the server date.
ConditionSet DefaultConditions(const QDate& serverDate);

} // namespace Reports
