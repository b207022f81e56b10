#pragma once

#include "Base.h"
#include "PrintData.h"

class DataSet;
class DbGrid;
class QLineEdit;
class QPushButton;

// The print-template chooser of one bill type.
class TOth_BillPrintfrm : public TBaseModfrm
{
    Q_OBJECT
public:
    TOth_BillPrintfrm(const QString& billName, const QString& code, const QString& billnum,
                      PrintData::BillData data, QWidget* parent = nullptr);

    // The buttons' work, one user action each (the buttons run them).
    void BtPrintClick();
    void BtseeClick();
    void BtaddClick();
    void btsjClick();
    void btcmmClick();
    void btdelClick();

    // Number of the template of the current row, 0 when none.
    int CurrentPrtnum() const;
    void Requery(int prtnum = 0);

    DbGrid* dbgrid = nullptr;
    DataSet* ADOQuery1 = nullptr;
    QPushButton *BtPrint = nullptr, *Btsee = nullptr, *Btadd = nullptr, *btsj = nullptr,
                *btcmm = nullptr, *btdel = nullptr, *bthelp = nullptr, *btcancel = nullptr;
    PrintData::BillData Data;

private:
    // The current template's file for a use; shows why not and ends the
    // action when there is none.
    QString fileFor(int use);
    QString m_billName, m_code, m_billnum;
};

// The add or rename dialog of a template.
class TOth_BillPrintAddfrm : public TBaseModfrm
{
    Q_OBJECT
public:
    TOth_BillPrintAddfrm(const QString& code, const QString& billName, bool edit, int prtnum,
                         QWidget* parent = nullptr);
    void BtaddClick();

    QLineEdit* Prtname = nullptr;
    QLineEdit* Rem = nullptr;
    QPushButton* Btadd = nullptr;
    QPushButton* btcancel = nullptr;
    int ResultPrtnum = 0;

private:
    QString m_code, m_billName;
    bool m_edit = false;
    int m_prtnum = 0;
};
