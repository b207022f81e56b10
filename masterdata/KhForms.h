#pragma once

// The customer windows: the list "客户资料", the edit dialog "客户资料管理",
// the picker "客户选择" and the search "客户资料高级查询".

#include "BaseModFindGj.h"
#include "MasterForms.h"

#include <QPointer>

class QCheckBox;
class QPushButton;
class QComboBox;
class QLabel;
class QLineEdit;

class TZ_khfrm;
// Opens the customer list once (brings an open one to the front).
TZ_khfrm* OpenKhList();

// Adds a customer or edits one; `autoid` is the row to edit. Returns the
// Autoid of the saved row (0 when nothing was saved).
qint64 EditKh(EditKind mode, qint64 autoid, const QString& callerName, const QString& sortnum,
              const QString& sortname, bool autoNumber);

// The picker: the chosen code and name, empty when nothing was chosen or
// after a multi-select (whose codes go to PubState.SelCodes).
void SelectKh(int multi, QString& name, QString& code);

// The search: the query with which the list re-reads its rows; empty sql
// when the operator cancelled.
SqlWithBinds FindKhWhere(const QString& paraText);

class TZ_khAddfrm : public MasterAddFrm
{
    Q_OBJECT
public:
    TZ_khAddfrm(EditKind mode, qint64 autoid, const QString& sortnum, const QString& sortname,
                bool autoNumber, QWidget* parent = nullptr);
    QLineEdit* sortName; // "khsortname"
    QComboBox* grade;    // "Grade"
    QLineEdit *area, *hytype, *lxman, *tel, *fax, *phone, *address, *post, *qq, *email, *bankname,
        *banknum, *xysum, *jsday, *rem;
    QComboBox *shengfen, *diqu, *xianshi;
    // "..." beside the category and the word-book boxes.
    QPushButton *sortButton, *areaButton, *hytypeButton, *bankButton;
    OpeningBoxes opening; // 期初应收, 期初预收, 应收余额

protected:
    bool gather(SaveRequest& r) override;
    void clearForNext() override;

private:
    void loadCities(QComboBox* box, const QString& where, const Binds& binds);
    QString m_sortnum;
    QStringList m_provinceCodes, m_prefectureCodes;
};

class TZ_khfrm : public MasterListFrm
{
    Q_OBJECT
public:
    explicit TZ_khfrm(QWidget* parent = nullptr);
    ListLayoutRef SavedLayout() const override { return LayoutUntilStarted(QStringLiteral("kh")); }
    bool TakesChildSize() const override { return true; }

protected:
    qint64 editRecord(EditKind mode, qint64 autoid) override;
    SqlWithBinds findWhere() override;
};

class TSel_khfrm : public MasterSelFrm
{
    Q_OBJECT
public:
    explicit TSel_khfrm(int multi, QWidget* parent = nullptr);

protected:
    qint64 addRecord(const QTreeWidgetItem* node) override;
};

class TFindGj_Khfrm : public TBaseModFindGjfrm
{
    Q_OBJECT
public:
    explicit TFindGj_Khfrm(QWidget* parent = nullptr);
    QLineEdit *scode, *ecode, *name, *sort, *area, *hytype, *xysum;
    QComboBox* grade;
    SqlWithBinds Result;

protected:
    void onSearch() override;
};
