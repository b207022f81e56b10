#pragma once

// The customer windows: the list "客户资料", the edit dialog "客户资料管理",
// the picker "客户选择" and the search "客户资料高级查询".

#include "BaseMdizl.h"
#include "BaseModFindGj.h"
#include "BaseModSel.h"
#include "BaseModzlAdd.h"
#include "MasterOps.h"

#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QGroupBox;
class QPushButton;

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

class TZ_khAddfrm : public TBaseModZlAddfrm
{
    Q_OBJECT
public:
    TZ_khAddfrm(EditKind mode, qint64 autoid, const QString& sortnum, const QString& sortname,
                bool autoNumber, QWidget* parent = nullptr);
    QLineEdit* code;     // "khnum"
    QCheckBox* zdnum;    // "自动编码"
    QLineEdit* sortName; // "khsortname"
    QLineEdit* name;     // "khname"
    QComboBox* grade;    // "Grade"
    QLineEdit *area, *hytype, *lxman, *tel, *fax, *phone, *address, *post, *qq, *email, *bankname,
        *banknum, *xysum, *jsday, *rem;
    QComboBox *shengfen, *diqu, *xianshi;
    QGroupBox* openingGroup; // "期初数据"
    QLineEdit *qcys, *qcyus, *qckhbal;
    QLabel* stateLabel; // "状态："
    // "..." beside 客户类别 (category picker), 区域, 行业 and 开户银行 (word book).
    QPushButton *sortButton, *areaButton, *hytypeButton, *bankButton;
    qint64 SavedAutoid = 0;

protected:
    void onSave() override;

private:
    void applyAutoCode();
    void openingExit();
    void clearForNext();
    void loadCities(QComboBox* box, const QString& where, const Binds& binds);
    EditKind m_mode;
    qint64 m_autoid;
    QString m_sortnum;
    QVariantMap m_loaded;
    QStringList m_provinceCodes, m_prefectureCodes;
    bool m_started = false;
};

class TZ_khfrm : public TbaseMdizlfrm
{
    Q_OBJECT
public:
    explicit TZ_khfrm(QWidget* parent = nullptr);
    ListLayoutRef SavedLayout() const override { return LayoutUntilStarted(QStringLiteral("kh")); }
    bool TakesChildSize() const override { return true; }
    // Lists the selected category filtered by the quick-find box.
    void ListRows();
    QString SelectedSortnum() const;

protected:
    void onAdd() override;
    void onAddCategory() override;
    void onEdit() override;
    void onEditCategory() override;
    void onDelete() override;
    void onDeleteCategory() override;
    void onDeactivate() override;
    void onReactivate() override;
    void onRefresh() override;
    void onFind() override;
    void onQuickFind() override { ListRows(); }

private:
    void loadTree();
    void updateStatus();
    qint64 currentAutoid() const;
    QString m_sortname;
};

class TSel_khfrm : public TBaseModSelfrm
{
    Q_OBJECT
public:
    explicit TSel_khfrm(int multi, QWidget* parent = nullptr);
    QString Code, Name;
    void ListRows();

protected:
    void onSelect() override;
    void onAdd() override;
    void onAddCategory() override;
    void onMultiSelect() override;

private:
    int m_multi;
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

private:
    QString m_sortnum;
};
