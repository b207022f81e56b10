#pragma once

#include "Base.h"
#include "ReportDef.h"

#include <QDate>
#include <QPointer>

class DataSet;
class DbGrid;
class QFrame;
class QLabel;
class QToolButton;

// The result window every report shows its rows in: tool bar, header with
// title, list texts and date range, the grid with row numbers, title sort
// and footer totals, and the count. Showing it sizes it, drains the cost
// queue for a cost report, loads the layout of the grouping shown and runs
// the report; 刷新 shows it again. It keeps one column layout per report (or
// per grouping), prints through the grid printer and exports to Excel.
class TBaseMdifindGofrm : public TBaseMdifrm
{
    Q_OBJECT
public:
    TBaseMdifindGofrm(const Reports::ReportDef* def, QWidget* parent = nullptr);
    ~TBaseMdifindGofrm() override;

    // The conditions and grouping the next showing runs with.
    void SetConditions(const Reports::ConditionSet& conds, int grouping = -1);
    const Reports::ConditionSet& Conditions() const { return m_conds; }
    int GroupingShown() const { return m_grouping; }
    // Shows the window again with the stored conditions (刷新).
    virtual void FormShow();

    QFrame* Panel1 = nullptr;
    QToolButton* Bfind = nullptr;
    QToolButton* Bref = nullptr;
    QToolButton* BMxSee = nullptr;
    QToolButton* Bsee = nullptr;
    QToolButton* Btal = nullptr;
    QToolButton* Bprint = nullptr;
    QToolButton* Bout = nullptr;
    QToolButton* bthelp = nullptr;
    QToolButton* Bclose = nullptr;
    QToolButton* Badd = nullptr;
    QFrame* Panel2 = nullptr;
    QLabel* Bt = nullptr;
    QLabel* typeLab = nullptr;
    QLabel* Othtypelab = nullptr;
    QLabel* timefw = nullptr;
    DbGrid* DBGridEh1 = nullptr;
    DataSet* Adofind = nullptr;
    QFrame* Panel3 = nullptr;
    QLabel* bar = nullptr;
    // Buttons the definition adds, by name.
    std::vector<QToolButton*> extraButtons;

    const Reports::ReportDef* Def() const { return m_def; }

protected:
    // Hooks a window with rows of its own overrides: fills Adofind.
    virtual void openRows();
    // After the rows are open (columns that follow the rows, labels).
    virtual void afterOpen() {}
    // The text above the printed grid and the export's date text.
    virtual QString dateText() const;
    virtual void BfindClick();
    virtual void BMxSeeClick();
    virtual void BseeClick();
    void BtalClick();
    virtual void BprintClick();
    virtual void BoutClick();
    void bthelpClick();
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void FormResize();
    // Window size: 90 % x 80 % of the main window's working area.
    void sizeToArea();
    int layoutShown() const;
    QString groupingText() const;

    const Reports::ReportDef* m_def;
    Reports::ConditionSet m_conds;
    int m_grouping = 0;
    int m_layoutLoaded = -1;
    bool m_shown = false;
};

// The window of any registered report: one per report key.
class TReportListfrm : public TBaseMdifindGofrm
{
    Q_OBJECT
public:
    explicit TReportListfrm(const Reports::ReportDef* def, QWidget* parent = nullptr);
};

// Opens the window of a report with these conditions: creates it (its
// showing runs the report), or brings the open one forward with its old
// rows (the conditions take effect at its next 刷新, or at once for a report
// that runs when opened). `grouping` -1 takes the definition's grouping
// list. Returns the window; null for a key that is not registered.
TBaseMdifindGofrm* OpenReportList(const QString& key, const Reports::ConditionSet& conds,
                                  int grouping = -1);
// The open window of a report, null when none.
TBaseMdifindGofrm* ReportWindow(const QString& key);

// A window class of its own for a report (filter-bar ledgers, stock on hand
// with its tree): OpenReportList creates it through this factory.
using ReportWindowFactory = std::function<TBaseMdifindGofrm*(const Reports::ReportDef*)>;
void RegisterReportWindow(const QString& key, ReportWindowFactory make);
// Action of a named extra button of a definition (its window and the row).
using ReportButtonFn = std::function<void(TBaseMdifindGofrm* window)>;
void RegisterReportButton(const QString& key, const QString& name, ReportButtonFn fn);

// The factory column layouts of every registered report ("reportfind").
void RegisterReportGridDesigns();
