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
// panels p2 and p3 and build their WHERE text into ResultText on "查询".
class TBaseModFindGjfrm : public TBaseModfrm
{
    Q_OBJECT
public:
    explicit TBaseModFindGjfrm(QWidget* parent = nullptr);

    QTabWidget* PageControl1 = nullptr;
    QFrame* p1 = nullptr; // business date range
    QFrame* p2 = nullptr; // filled by derived searches
    QFrame* p3 = nullptr;
    QFrame* p4 = nullptr;         // entry dates, operator, approver
    QLineEdit* sdate = nullptr;   // "日期范围："
    QLineEdit* edate = nullptr;   // "至"
    QLineEdit* sindate = nullptr; // "录入日期："
    QLineEdit* eindate = nullptr;
    QComboBox* czy = nullptr;    // "操 作 员："
    QLineEdit* entmen = nullptr; // "批准人："
    QPushButton* Selentmen = nullptr;
    QFrame* Panel2 = nullptr;
    QPushButton* Btent = nullptr;   // "查询": bound by each derived search
    QPushButton* Btclose = nullptr; // "取消"
    QPushButton* btclear = nullptr; // "清空条件"
    DataSet* ADOFind = nullptr;

    // Text of an empty date box.
    static QString EmptyDate() { return QStringLiteral("    -  -  "); }

    void FormShow();
    void FormResize();
    void btclearClick();
    void BtcloseClick();
    // Puts the name of the employee whose code is in ParaText into entmen.
    void SelentmenClick();

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void resetDates();
    bool m_shown = false;
};
