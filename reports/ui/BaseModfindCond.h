#pragma once

#include "Base.h"
#include "ReportDef.h"

#include <QDate>
#include <map>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QSpinBox;
class QDoubleSpinBox;
class QFrame;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;
class QVBoxLayout;

// The condition dialog every report asks its conditions with: the shared
// boxes (dates, bill number, customer, supplier, member card, goods,
// specification, account, warehouse, approval state, lists, salesperson,
// department, operator, approver), their pickers and key filters, and the
// first checks of "查询". Which boxes show, in which order and under which
// captions, comes from the report's definition. The dialog hands on a
// condition set, never SQL text.
class TBaseModfindcondfrm : public TBaseModfrm
{
    Q_OBJECT
public:
    // `def` may be null: then the base boxes show as by default.
    explicit TBaseModfindcondfrm(const Reports::ReportDef* def, QWidget* parent = nullptr);

    // The condition set of the boxes as they stand (valid after GoFindClick's
    // checks have run).
    Reports::ConditionSet Conditions() const { return m_cond; }

    QDateEdit* sdate = nullptr;
    QDateEdit* edate = nullptr;
    // A year and a span of its months in place of the dates (a report whose
    // date bar is DateBar::YearMonths); null otherwise.
    QSpinBox* Years = nullptr;
    QSpinBox* sYue = nullptr;
    QSpinBox* eYue = nullptr;
    QLineEdit* billnum = nullptr;
    QLineEdit* kh = nullptr;
    QToolButton* btkh = nullptr;
    QRadioButton* rbkh = nullptr;
    QRadioButton* rbkhsort = nullptr;
    QLineEdit* gys = nullptr;
    QToolButton* btgys = nullptr;
    QRadioButton* rbgys = nullptr;
    QRadioButton* rbgyssort = nullptr;
    QLineEdit* Hy = nullptr;
    QToolButton* hysel = nullptr;
    QRadioButton* rbhycard = nullptr;
    QRadioButton* rbhysort = nullptr;
    QLineEdit* goods = nullptr;
    QToolButton* btgoods = nullptr;
    QRadioButton* rbgoods = nullptr;
    QRadioButton* rbgoodssort = nullptr;
    QLineEdit* spec = nullptr;
    QLineEdit* bank = nullptr;
    QToolButton* btbank = nullptr;
    QLineEdit* ck = nullptr;
    QToolButton* btck = nullptr;
    QComboBox* IsShSet = nullptr;
    QLineEdit* ygname = nullptr;
    QToolButton* Selyg = nullptr;
    QLineEdit* bmname = nullptr;
    QToolButton* SelBm = nullptr;
    QComboBox* czy = nullptr;
    QComboBox* Entmen = nullptr;
    QPushButton* GoFind = nullptr;
    QPushButton* Btclose = nullptr;
    // The definition's lists (Gtype first), check boxes and pick boxes.
    std::vector<QComboBox*> lists;
    std::map<QString, QCheckBox*> checkBoxes;
    std::map<QString, QLineEdit*> pickBoxes;
    QComboBox* quanOp = nullptr;
    QLineEdit* quanValue = nullptr;

    // Codes picked into the boxes; typing drops them.
    QString CondKhnum, CondKhSortnum, CondGysnum, CondGysSortnum, CondGoodsnum, CondGoodsSortnum,
        CondHySortnum, CondCknum, CondBanknum, CondYgnum, CondBmnum;
    std::map<QString, QString> CondPicks;

protected:
    // Opening: default dates from the server's date, operator lists, first
    // modes of the dual boxes, the definition's lists and defaults.
    virtual void FormShow();
    // The base checks of "查询"; false when the action was refused (the
    // reason has been shown). Then the conditions are taken from the boxes.
    bool GoFindChecks();
    // A derived dialog's "查询" after the checks: runs the report.
    virtual void onGoFind() {}
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;

    const Reports::ReportDef* m_def;

private:
    QFrame* panel(const QString& name, QVBoxLayout* into);
    void buildPanels();
    void applyListChange();
    void pickKh();
    void pickGys();
    void pickGoods();
    void pickHy();
    void pickPlace(const QString& kind, QLineEdit* box, QString* code);
    void setDualMode(QLineEdit* box, bool sortMode, QLabel* caption, const QString& text,
                     QString* clearedCode, bool readOnly);
    void GoFindClick();

    Reports::ConditionSet m_cond;
    std::map<Reports::Box, QFrame*> m_panels;
    std::map<QString, QFrame*> m_namedPanels;
    QLabel* khCaption = nullptr;
    QLabel* gysCaption = nullptr;
    QLabel* goodsCaption = nullptr;
    QLabel* hyCaption = nullptr;
    QLabel* ckCaption = nullptr;
    QFrame* bottomBar = nullptr;
    QFrame* dateBar = nullptr;
    bool m_shown = false;
};

// The condition dialog of any registered report: shows the definition's
// boxes and, on "查询", opens the report's window with the conditions.
class TReportCondfrm : public TBaseModfindcondfrm
{
    Q_OBJECT
public:
    explicit TReportCondfrm(const Reports::ReportDef* def, QWidget* parent = nullptr);

protected:
    void onGoFind() override;
};

// The show function of a report's condition dialog: 1 when the operator ran
// the query, 0 when the dialog was closed. A key not registered opens
// nothing and gives 0.
int ShowReportCond(const QString& key, const QString& callerName);
