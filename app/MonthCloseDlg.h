#pragma once

#include "Base.h"
#include "MonthClose.h"

#include <vector>

class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableWidget;

// "月度结账": closes the open month or reopens the last closed one. The work
// is the engine's (MonthClose.h); the dialog asks the questions and shows
// the outcome.
class TSys_MonBeoverfrm : public TBaseModfrm
{
    Q_OBJECT
public:
    explicit TSys_MonBeoverfrm(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QRadioButton* jz = nullptr;
    QRadioButton* fjz = nullptr;
    QProgressBar* fpb1 = nullptr;
    QPushButton* Btent = nullptr;
    QPushButton* Btclose = nullptr;
    QPushButton* bthelp = nullptr;

private:
    void FormShow();
    void BtentClick();
    void closeMonth();
    void reverseMonth();
    void showPeriod();
};

void ShowMonthClose(const QString& callerName);

// "成本价格录入": the prices the close asks for. Missing prices (one row per
// goods) or new prices of next month's negative openings (one row per goods
// and warehouse, batch editable); true when the operator confirmed with
// every price above 0.
class TOth_MonGoodsCBInfrm : public TBaseModfrm
{
    Q_OBJECT
public:
    explicit TOth_MonGoodsCBInfrm(bool missingMode, QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QTableWidget* grid = nullptr; // DBGridEh1 ("cb") or DBGridEh2 (adjustment)
    QPushButton* Btadd = nullptr;
    QPushButton* Btclose = nullptr;

    void SetRows(const std::vector<Engine::MissingPrice>& rows);
    void SetRows(const std::vector<Engine::AdjustPrice>& rows);
    // The prices (and batches) as entered, in row order.
    std::vector<double> Prices() const;
    QStringList Batches() const;

private:
    void BtaddClick();
    bool m_missing;
};

bool ShowMonGoodsCbIn(std::vector<Engine::MissingPrice>& rows);
bool ShowMonGoodsCbIn(std::vector<Engine::AdjustPrice>& rows);
