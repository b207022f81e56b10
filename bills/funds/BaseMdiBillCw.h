#pragma once

#include "BaseMdiBill.h"
#include "FundsLines.h"

#include <QPointer>
#include <memory>

class DataSet;
class DbGrid;
class QLabel;
class QLineEdit;

// What one funds bill gives its window, as data: names and tables, the
// header columns, the sub-types and captions, the line rules.
struct FundsBillSpec
{
    BillWindowSpec window;
    enum class Partner { None, Supplier, Customer, Both } partner = Partner::None;
    const char* partnerCol = nullptr; // header column of the partner (Both: by type)
    const char* typeCol = nullptr;    // header column of the sub-type's text
    const char* typeNumCol = nullptr; // and of its number
    QString typeCaption;
    QStringList types;
    const char* amountCol = nullptr; // header column shown in the amount box
    QStringList amountCaptions;      // per type, or one for all
    const char* discountCol = nullptr;
    QString bankCaption; // empty: no account box
    bool inBank = false; // the transfer's in-account
    // Items of the lines: 0 expense items, 1 other income, 2 other expense;
    // -1 for bills whose lines name source bills or that have none.
    int itemKind = -1;
    bool hasLines = false;
    bool smallWindow = false; // the header-only bills open at 639 × 385
    // The grid layout of each type (CGFK and XSSK: the type index).
    bool layoutPerType = false;
};

// The base of the ten funds bills: the line list held in memory until the
// save (its work done by FundsLineCalc), the key filter of the amount
// cells, the new-line rule, the line check against the open amount, the
// amount-not-zero check of the save, and the header columns loaded and
// gathered by the window's FundsBillSpec.
class TBasemdibillcwfrm : public TBasemdibillfrm
{
    Q_OBJECT
public:
    explicit TBasemdibillcwfrm(FundsBillSpec spec, QWidget* parent = nullptr);
    ~TBasemdibillcwfrm() override;

    const FundsBillSpec& FundsSpec() const { return m_fspec; }

    QLineEdit* inbankname = nullptr; // the transfer's in-account
    QToolButton* Selinbank = nullptr;
    QLabel* amountLabel = nullptr;
    DbGrid* DBGridEh1 = nullptr;
    DataSet* ADOList = nullptr;
    std::unique_ptr<FundsLineCalc> Calc;
    QString CurInBanknum;

    int Subtype() const;
    // The line grid's current field (lower case) and row.
    QString CurField() const;
    int CurRow() const;
    QString PartnerCode() const;
    bool SupplierSide() const;

    // ---- handlers
    void CheckFundsLineAmount(DbGrid* grid, FundsLineCalc& calc, int row);
    virtual void btPayClick();
    void SelinbankClick();
    void BtalClick();

protected:
    // The keyboard's order over the header and the grids, set when the
    // window is first shown (heirs add their grids after the base is made).
    void showEvent(QShowEvent* e) override;

    // ---- hooks of TBasemdibillfrm
    void StartNewBill() override;
    void LoadBill(const QString& billnum) override;
    Engine::Bill GatherBill() override;
    void FlushLines() override;
    void SetLinesEditable(bool on) override;
    void ClearLines() override;
    bool HasLines() const override;
    void PartnerPicked() override;
    void SubtypeChanged() override;
    void CheckBeforeSave() override;
    bool AccountIsSubject() const override;

    // ---- hooks of the funds bills
    // Enter on a line without a source bill or item, the ellipsis and a
    // double-click of the key column.
    virtual void PickForLine(DbGrid* grid);
    // The type's look: captions, enabled buttons, the grid's columns.
    virtual void ApplyType(bool reopenLines);
    // Lines of the other list (the write-off's advances).
    virtual void GatherMoreLines(std::vector<QVariantMap>& lines) { Q_UNUSED(lines); }
    virtual void LoadMoreLines(const QString& billnum) { Q_UNUSED(billnum); }
    virtual void ClearMoreLines() {}
    // The partner changed (picked, typed, or typed and not found).
    virtual void PartnerChangedDropLines();

    // Wires a line grid to a calc: the line grid's menu and keys (the base
    // bill's for DBGridEh1), cell leaving, the editor's keys.
    void WireGrid(DbGrid* grid, DataSet* data, FundsLineCalc* calc);
    void OpenLines(FundsLineCalc& calc, DbGrid* grid);
    void LoadGridLayout(DbGrid* grid, int layout);
    int GridLayoutOf(const DbGrid* grid) const;
    void LoadLinesOf(FundsLineCalc& calc, DbGrid* grid, const QString& billnum, int tabtype);
    // Asks about lines with a this-amount of 0 and drops lines without a
    // key; false when the operator kept a zero line (the save ends).
    void WalkLinesBeforeSave(FundsLineCalc& calc, DbGrid* grid);
    bool eventFilter(QObject* o, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

    QString m_prevPartner; // the partner the lines belong to

private:
    void buildHeader();
    void cellLeft(DbGrid* grid, FundsLineCalc& calc, int row, const QString& field);
    bool filterGridKey(DbGrid* grid, FundsLineCalc& calc, QKeyEvent* k, QLineEdit* editor);
    void inBankExit();

    FundsBillSpec m_fspec;
    struct GridState
    {
        DbGrid* grid;
        DataSet* data;
        FundsLineCalc* calc;
        BillLineGrid* lines; // the menu, the keys and the current cell
        bool dirty = false;
    };
    std::vector<GridState> m_grids;
    GridState* stateOf(QObject* o);
    bool m_busy = false;
    bool m_tabOrderSet = false;
    bool m_keyOpensEditor = false;
    int m_inLookupPending = 0;
};

// The plain number box of the adjustment bills: digits and one decimal
// point, at most four decimals, no sign.
void MakePlainAmountBox(QLineEdit* box);
