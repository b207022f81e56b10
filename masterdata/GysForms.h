#pragma once

// The supplier windows: the list "供应商资料", the edit dialog "供应商管理",
// the picker "供应商选择" and the search "供应商资料高级查询".

#include "BaseModFindGj.h"
#include "MasterForms.h"

#include <QPointer>

class QLineEdit;

class TZ_Gysfrm;
// Opens the supplier list once (brings an open one to the front).
TZ_Gysfrm* OpenGysList();

// Adds a supplier (in the category `sortnum`) or edits the row `autoid`.
// Returns the Autoid of the saved row (0 when nothing was saved).
qint64 EditGys(EditKind mode, qint64 autoid, const QString& callerName, const QString& sortnum,
               bool autoNumber);

// The picker: the chosen code and name, empty when nothing was chosen or
// after a multi-select (whose codes go to PubState.SelCodes).
void SelectGys(int multi, QString& name, QString& code);

// The search: the query with which the list re-reads its rows; empty sql
// when the operator cancelled.
SqlWithBinds FindGysWhere(const QString& paraText);

class TZ_GysAddfrm : public MasterAddFrm
{
    Q_OBJECT
public:
    TZ_GysAddfrm(EditKind mode, qint64 autoid, const QString& sortnum, bool autoNumber,
                 QWidget* parent = nullptr);
    QLineEdit* sortName; // "Gyssortname"
    QLineEdit *lxman, *tel, *address, *fax, *post, *phone, *email, *bankname, *http, *banknum,
        *xysum, *jsday, *rem;
    OpeningBoxes opening; // 期初应付款, 期初预付款, 应付余额

protected:
    bool gather(SaveRequest& r) override;
    void clearForNext() override;

private:
    QString m_sortnum;
};

class TZ_Gysfrm : public MasterListFrm
{
    Q_OBJECT
public:
    explicit TZ_Gysfrm(QWidget* parent = nullptr);
    ListLayoutRef SavedLayout() const override { return LayoutUntilStarted(QStringLiteral("gys")); }
    bool TakesChildSize() const override { return true; }

protected:
    qint64 editRecord(EditKind mode, qint64 autoid) override;
    SqlWithBinds findWhere() override;
};

class TSel_gysfrm : public MasterSelFrm
{
    Q_OBJECT
public:
    explicit TSel_gysfrm(int multi, QWidget* parent = nullptr);

protected:
    qint64 addRecord(const QTreeWidgetItem* node) override;
};

class TFindGj_gysfrm : public TBaseModFindGjfrm
{
    Q_OBJECT
public:
    explicit TFindGj_gysfrm(QWidget* parent = nullptr);
    QLineEdit *scode, *ecode, *name, *sort, *xysum;
    SqlWithBinds Result;

protected:
    void onSearch() override;
};
