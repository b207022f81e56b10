#pragma once

#include "Engine.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <utility>
#include <vector>

class DataSet;

// Where the price of a new goods line comes from.
enum class PriceGroup {
    None,      // typed by the operator
    Trade,     // the partner's remembered or the goods' reference price
    StockCost, // the stock cost of the line's warehouse
};

// The line rules of one goods bill type: which columns the lines carry and
// how a line is priced. Given by the bill window as data.
struct GoodsLineRules
{
    QString code;  // bill type
    QString inOut; // "IN", "OUT" or empty: side of the price memory
    bool rebateOn = false;
    bool taxOn = false;
    PriceGroup group = PriceGroup::None;
    bool stockQuantity = false; // the quantity is proposed from stock
    // Line columns the save writes (OldbillNum and OldbillRow only for a
    // line that has a source).
    QStringList savedFields;
    // The bill's own line columns beyond those every goods bill has (a
    // transfer's in-side, a stock-taking's count); numbers, 0 when empty.
    QStringList extraFields;
    // Columns set after a line was priced (goods entered, batch picked):
    // each from another column of the line, or 0 when the source is empty.
    std::vector<std::pair<QString, QString>> copiesAfterPricing;
    // The bill's own arithmetic of its extra columns, after the common one
    // of a changed line, for the cell left (field in lower case).
    std::function<void(DataSet& lines, int row, const QString& field)> ownArithmetic;
    // The bill's own key filter after the common one: false swallows the
    // key (and may tell the operator why).
    std::function<bool(const DataSet& lines, int row, const QString& field)> keyAllowed;
};

// The fields of the line data set of every goods bill window, then the
// bill's own extra columns.
QStringList GoodsLineFields(const QStringList& extra = {});

// The line entry of a goods bill without any widget: checks of a left cell,
// the goods, warehouse and price look-ups, the line arithmetic, the
// whole-bill rebate, the totals and the lines as the engine saves them.
// The bill window forwards its grid's events here; tests and benchmarks
// call it directly. Refusals of a cell are shown with ShowInfo.
class GoodsLineCalc
{
public:
    GoodsLineCalc(DataSet& lines, GoodsLineRules rules);

    void SetDb(const QSqlDatabase& db) { m_db = db; }
    const GoodsLineRules& Rules() const { return m_rules; }
    // The fields of this bill's line data set.
    QStringList Fields() const { return GoodsLineFields(m_rules.extraFields); }
    DataSet& Lines() { return m_lines; }
    const DataSet& Lines() const { return m_lines; }

    // The bill around the lines.
    QString partner; // price partner: supplier or customer code
    QString headerCk, headerCkname;
    QString allRebate = QStringLiteral("100");
    bool allRebateVisible = true;
    int priceOption = 0;          // Sys_SetupCF.SetInPricenum / SetOutPricenum
    bool goodsDefaultTax = false; // IsGoodsMrTax
    double taxRate = 0;           // SetTaxrate
    // The goods cell was typed into (a picked or copied code is not looked
    // up again).
    bool goodsTyped = false;

    // Appends an empty line; returns its row.
    int AppendLine();
    // Completes and recomputes a line for the column being left (field
    // name in any case). `changed`: the line has an edit not yet
    // recomputed; without one only the cell's range checks run.
    void RecalcLine(int row, const QString& field, bool changed);
    // Fills the line from the goods record with a warehouse (empty: the
    // line keeps its own), then prices it (the pricing sequence).
    void FillGoods(int row, const QString& goodsnum, const QString& cknum, const QString& ckname);
    // The pricing sequence of a freshly filled line: price, rebate, the
    // line arithmetic and the copies the bill types keep.
    void PriceLine(int row);
    // The line arithmetic from quantity and price with the line's rebate
    // and tax.
    void CalcByQuan(int row);
    // A goods code, name, pinyin code or bar code typed into the goods
    // cell: the goods (deactivated goods never), and the unit when a unit's
    // bar code was typed. False when nothing matches.
    struct TypedGoods
    {
        QString goodsnum, units;
        double fzsf = 1;
        QString bar;
    };
    bool FindTypedGoods(const QString& text, TypedGoods& found) const;
    // A typed goods text into a line: filled and priced, or the goods code
    // emptied when nothing matches. True when a goods was found.
    bool EnterTypedGoods(int row, const QString& text);
    // Whether the key may go into the cell (the grid's key filter).
    bool AcceptKey(int row, const QString& field, QChar key, const QString& cellText) const;
    // The whole-bill rebate typed into its box: normalised ("100" when
    // empty), refused outside 0..100 with a message (false, the box goes
    // back to "100"), else written into every line, each recomputed.
    bool ApplyAllRebate(QString& text);

    double TotalQuan() const;
    double TotalSum() const;
    // The amount of the automatic payment: the total less the discount,
    // rounded to the amount decimals.
    static QString AutoPayText(double total, const QString& discount, bool discountVisible,
                               int sumDian);
    // The lines as the engine saves them, in grid order; blank lines are
    // left out.
    std::vector<QVariantMap> EngineLines() const;
    // A line without goods code, goods name, quantity, price or amount:
    // nothing the clerk sees. A line with any of them goes to the save,
    // whose checks refuse it when it lacks its goods.
    bool IsBlank(int row) const;
    // Puts the rows of a saved bill's line query into the lines.
    void LoadRows(const QSqlDatabase& db, const QString& sql, const QString& billnum);

private:
    void commonRecalc(int row, const QString& field);
    bool hasGoods(int row) const;
    Engine::LineNums lineNums(int row) const;
    // Writes a line's figures into its cells: the rebate and the tax with
    // their sums only where the bill has those columns.
    void storeNums(int row, const Engine::LineNums& n);
    void setNum(int row, const char* field, double v);
    double num(int row, const char* field) const;
    QString text(int row, const char* field) const;

    DataSet& m_lines;
    GoodsLineRules m_rules;
    QSqlDatabase m_db;
};
