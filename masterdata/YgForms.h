#pragma once

// The employee windows: the list "员工资料" with its department tree, the
// edit dialog "员工资料" with a photo, the leaving dialog "员工离职管理", the
// picker "员工选择" and the search "员工资料高级查询".

#include "BaseModFindGj.h"
#include "MasterForms.h"

#include <QPointer>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TZ_Ygfrm;
// Opens the employee list once (brings an open one to the front).
TZ_Ygfrm* OpenYgList();

// Adds an employee (proposing the department bmnum/bmname) or edits the row
// `autoid`. Returns the Autoid of the saved row (0 when nothing was saved).
qint64 EditYg(EditKind mode, qint64 autoid, const QString& callerName, const QString& bmnum,
              const QString& bmname, bool autoNumber);

// Records that the employee of the row `autoid` left; true when saved.
bool SetYgLeave(qint64 autoid, const QString& callerName);

// The picker: the chosen employee's code, empty when nothing was chosen or
// after a multi-select (whose codes go to PubState.SelCodes).
void SelectYg(int multi, const QString& callerName, QString& code);

// The search: the query with which the list re-reads its rows; empty sql
// when the operator cancelled.
SqlWithBinds FindYgWhere(const QString& paraText);

class TZ_ygAddfrm : public MasterAddFrm
{
    Q_OBJECT
public:
    TZ_ygAddfrm(EditKind mode, qint64 autoid, const QString& bmnum, const QString& bmname,
                bool autoNumber, QWidget* parent = nullptr);
    QLineEdit* bmname;  // "所属部门"
    QPushButton* selBm; // its button
    QComboBox *sex, *hyzk, *zzmm;
    QLineEdit *birthday, *workday; // "yyyy-MM-dd", empty mask "    -  -  "
    QLineEdit *jg, *sfznum, *address, *phone, *zhiwu, *xueli, *zhuanye, *minzu, *school, *qq,
        *email, *basicgz, *khbank, *khbanknum, *lytype, *rem;
    QLabel* photo; // the picture, "无图像" while empty
    QPushButton *photoAdd, *photoDel, *photoZoom;
    // The picture as JPEG data; empty when there is none.
    QByteArray Photo() const { return m_photo; }
    void SetPhoto(const QByteArray& jpeg);

protected:
    bool gather(SaveRequest& r) override;
    void clearForNext() override;

private:
    // Looks the department box's text up as a code or a name.
    void departmentExit();
    void addPhoto();
    QString m_bmnum;
    QString m_proposedBmname;
    QByteArray m_photo;
};

// "员工离职管理": the leaving date and reason of one employee.
class TZ_ygStopfrm : public TBaseModfrm
{
    Q_OBJECT
public:
    TZ_ygStopfrm(qint64 autoid, QWidget* parent = nullptr);
    QLineEdit* employee; // "员工": name/department
    QLineEdit* stopDay;  // "离职日期"
    QLineEdit* stopWhy;  // "离职原因"
    QPushButton *Btsave, *Btclose;

private:
    void save();
    qint64 m_autoid;
};

class TZ_Ygfrm : public MasterListFrm
{
    Q_OBJECT
public:
    explicit TZ_Ygfrm(QWidget* parent = nullptr);
    ListLayoutRef SavedLayout() const override
    {
        return {QStringLiteral("zl"), QStringLiteral("yg")};
    }
    bool TakesChildSize() const override { return true; }

protected:
    QTreeWidgetItem* fillTree() override;
    bool groupExists(const QString& bmnum) const override;
    qint64 editRecord(EditKind mode, qint64 autoid) override;
    SqlWithBinds findWhere() override;
    void onDeactivate() override; // "离职"
    void onAddCategory() override;
    void onEditCategory() override;
    void onDeleteCategory() override;
};

class TSel_ygfrm : public MasterSelFrm
{
    Q_OBJECT
public:
    TSel_ygfrm(int multi, QWidget* parent = nullptr);

protected:
    qint64 addRecord(const QTreeWidgetItem* node) override;
};

class TFindGj_ygfrm : public TBaseModFindGjfrm
{
    Q_OBJECT
public:
    explicit TFindGj_ygfrm(QWidget* parent = nullptr);
    QLineEdit *scode, *ecode, *name, *bm, *minzu, *zhiwu, *xueli, *zhuanye, *lytype;
    QComboBox *sex, *hyzk, *zzmm;
    SqlWithBinds Result;

protected:
    void onSearch() override;
};
