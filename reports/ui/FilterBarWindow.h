#pragma once

#include "BaseMdiFindGo.h"

class QDateEdit;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QToolButton;

// A report window with a filter bar of its own in its header instead of a
// condition dialog: the dates, the boxes a derived window adds, and 查询.
// Opened with conditions that name what it shows (a drill-down), it fills
// the bar from them and runs at once; opened bare (the menu), it shows the
// bar with the month's dates and waits for 查询.
class TBaseFilterBarfrm : public TBaseMdifindGofrm
{
    Q_OBJECT
public:
    explicit TBaseFilterBarfrm(const Reports::ReportDef* def, QWidget* parent = nullptr);

    void FormShow() override;

    QDateEdit* sDate = nullptr;
    QDateEdit* eDate = nullptr;
    QPushButton* btfind = nullptr;

protected:
    // A box of the bar with its caption and, for a picker, its button.
    QLineEdit* addBox(const char* name, const QString& caption, bool readOnly, QToolButton** button,
                      const QString& hint);
    // Whether the conditions name what the window shows (then it runs).
    virtual bool conditionsComplete(const Reports::ConditionSet& c) const = 0;
    // Fills the boxes from the conditions, and the conditions from the boxes.
    virtual void fillBar(const Reports::ConditionSet& c) = 0;
    virtual Reports::ConditionSet readBar() const = 0;
    // 查询 of the bar (also 刷新): checks the dates, reads the bar, runs.
    virtual void btfindClick();

    QHBoxLayout* barLayout = nullptr;
};

// Creates the stock family's windows of their own for OpenReportList.
void RegisterStockReportWindows();
// Creates the funds family's ledger windows.
void RegisterFundsReportWindows();
// Creates the business analysis family's statement windows.
void RegisterAnalysisReportWindows();
