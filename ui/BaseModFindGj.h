#pragma once

#include "Base.h"

class QComboBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QTabWidget;
class DataSet;

// Base of the advanced searches: a business date range, an entry date
// range, the operator and the approver; derived searches fill the empty
// panels and build their WHERE text into ResultText in the hook onSearch,
// which "查询" calls.
class TBaseModFindGjfrm : public TBaseModfrm
{
    Q_OBJECT
public:
    explicit TBaseModFindGjfrm(QWidget* parent = nullptr);

    QTabWidget* tabs = nullptr;        // "PageControl1"
    QFrame* dateRangePanel = nullptr;  // "p1": business date range
    QFrame* fieldsPanel = nullptr;     // "p2": filled by derived searches
    QFrame* moreFieldsPanel = nullptr; // "p3": filled by derived searches
    QFrame* entryPanel = nullptr;      // "p4": entry dates, operator, approver
    QLineEdit* sdate = nullptr;        // "日期范围："
    QLineEdit* edate = nullptr;        // "至"
    QLineEdit* sindate = nullptr;      // "录入日期："
    QLineEdit* eindate = nullptr;
    QComboBox* czy = nullptr;    // "操 作 员："
    QLineEdit* entmen = nullptr; // "批准人："
    QPushButton* Selentmen = nullptr;
    QFrame* buttonBar = nullptr;    // "Panel2"
    QPushButton* Btent = nullptr;   // "查询"
    QPushButton* Btclose = nullptr; // "取消"
    QPushButton* btclear = nullptr; // "清空条件"
    DataSet* ADOFind = nullptr;

    // Text of an empty date box.
    static QString EmptyDate() { return QStringLiteral("    -  -  "); }

    void FormShow();
    void FormResize();
    void BtentClick();
    void btclearClick();
    void BtcloseClick();
    // Puts the name of the employee whose code is in ParaText into entmen.
    void SelentmenClick();

protected:
    virtual void onSearch() {} // "查询": builds ResultText and closes
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void resetDates();
    bool m_shown = false;
};
