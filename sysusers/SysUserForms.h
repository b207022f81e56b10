#pragma once

// The system windows of the logged-in client: users and rights, the own
// password, the lock screen, the operation log, and backup, restore and
// shrink of the account set.

#include "Base.h"
#include "DialogExec.h"
#include "ElidedLabel.h"
#include "SysUserOps.h"

#include <QPointer>
#include <functional>
#include <map>

class DataSet;
class DbGrid;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;

// Creates a modal dialog of the caller, shows it and frees it.
template <class T, class... Args> void ExecModal(const QString& callerName, Args&&... args)
{
    T f(std::forward<Args>(args)...);
    f.CallFrom = callerName;
    ExecDialog(f);
}

// How the client ends itself when its account set is gone from under it (a
// restore, the logged-in user deleted while the screen was locked): closes
// the connections and ends the process. Tests record the call instead.
void SetClientEnd(std::function<void()> end);

// A push button of these forms, named `object` for the key maps and tests,
// with the icon `icon` when one is given.
QPushButton* FormButton(QWidget* parent, const QString& text, const char* object,
                        const char* icon = nullptr);

// ---------------------------------------------------------------- users

class TSys_Usersfrm : public TBaseModfrm
{
    Q_OBJECT
public:
    explicit TSys_Usersfrm(QWidget* parent = nullptr);
    DbGrid* grid;        // "DBGridEh1"
    DataSet* ADOQuery1;  // the user list
    QPushButton* Badd;   // "新增(&A)"
    QPushButton* Bedit;  // "修改(&E)"
    QPushButton* Bdel;   // "删除(&B)"
    QPushButton* Bmod;   // "授权(&Z)"
    QPushButton* Bstop;  // "禁用(&P)"
    QPushButton* Bflash; // "刷新"
    QPushButton* Bclose; // "退出(&X)"
    QPushButton* bthelp; // "帮助"
    void ListRows();
    QString CurrentName() const;
    void BaddClick();
    void BeditClick();
    void BdelClick();
    void BmodClick();
    void BstopClick();

private:
    void updateStopCaption();
};
void ShowUsers(const QString& callerName);

class TSys_UserAddfrm : public TBaseModfrm
{
    Q_OBJECT
public:
    // `name` empty: add.
    explicit TSys_UserAddfrm(const QString& name, QWidget* parent = nullptr);
    QLineEdit* Username; // "用户名称："
    QLineEdit* UserPsd;  // "用户密码："
    QLineEdit* UserPsd2; // "确认密码："
    QComboBox* Usermod;  // "权限组别："
    QLabel* hint;
    QPushButton* Btadd;   // "添加" / "保存"
    QPushButton* Btclose; // "取消"
    bool Saved = false;
    void BtaddClick();

private:
    void showHint();
    QString m_name;
    bool m_passwordTouched = false;
};
// Adds a user (`name` empty) or edits one; true when saved.
bool ShowUserAdd(const QString& callerName, const QString& name);

class TSys_UserModfrm : public TBaseModfrm
{
    Q_OBJECT
public:
    TSys_UserModfrm(const QString& user, const QString& modeName, QWidget* parent = nullptr);
    QTreeWidget* tree; // "TreeView1"
    DbGrid* grid;      // "DBGridEh1"
    DataSet* ADOQuery1;
    QLabel* heading;
    QPushButton* Bsave;  // "保存"
    QPushButton* Ball;   // "全选"
    QPushButton* Bclear; // "全清"
    QPushButton* Bclose; // "退出"
    // The current cell's mark turned ("√" <-> "ㄨ"), kept until saved.
    void ToggleCell(int row, int col);
    void SelectNode(const QString& node);
    bool HasPending() const { return !m_pending.empty(); }
    void BsaveClick();
    void SetAll(bool grant);

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void loadNode();
    bool writePending();
    QString m_user, m_node;
    std::map<std::pair<qint64, int>, QString> m_pending; // (Autoid, Right) -> mark
};
void ShowUserRights(const QString& callerName, const QString& user, const QString& modeName);

class TSys_UserPassfrm : public TBaseModfrm
{
    Q_OBJECT
public:
    explicit TSys_UserPassfrm(QWidget* parent = nullptr);
    QLineEdit* oldpsd;  // "原始密码："
    QLineEdit* newpsd;  // "新 密 码："
    QLineEdit* newpsd2; // "确认密码："
    QPushButton* Btent; // "确定(&A)"
    QPushButton* Btclose;
    void BtentClick();
};
void ShowUserPass(const QString& callerName);

// ---------------------------------------------------------------- lock screen

class TSys_waitfrm : public TBaseModfrm
{
    Q_OBJECT
public:
    explicit TSys_waitfrm(QWidget* parent = nullptr);
    ElidedLabel* Label4; // "当前用户："
    QLineEdit* Edit1;    // "密    码："
    QPushButton* Btent;  // "重新进入"
    QPushButton* bthelp;
    void BtentClick();

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool m_unlocked = false;
};
void ShowSysWait(const QString& callerName);

// ---------------------------------------------------------------- log

class TSys_LogContfrm : public TBaseModfrm
{
    Q_OBJECT
public:
    explicit TSys_LogContfrm(QWidget* parent = nullptr);
    QDateEdit* dtp1;
    QDateEdit* dtp2;
    QCheckBox* CheckBox1; // "全部时段"
    QComboBox* username;
    QComboBox* Modename;
    QComboBox* Stattype;
    QPushButton* Btent;
    QPushButton* Btclose;
    sysusers::LogConditions Conditions() const;
    void BtentClick();
};
// The condition dialog; true when "确定(&A)" was pressed (the list shows).
bool ShowLogCond(const QString& callerName);

class TSys_logfrm : public TBaseMdifrm
{
    Q_OBJECT
public:
    explicit TSys_logfrm(QWidget* parent = nullptr);
    DbGrid* grid;
    DataSet* Adolog;
    QLabel* Label1; // range
    QLabel* Label4; // total
    QToolButton *Bdel, *Bflash, *Bprint, *Bfind, *Bclose, *Bout, *bthelp;
    void ListRows();
    void BdelClick();
    void BoutClick();
    void BprintClick();
    void BfindClick();
};
// Stores the conditions; brings an open list to the front (its rows stay),
// or opens it, which lists.
TSys_logfrm* OpenLogList(const QString& callerName, const sysusers::LogConditions& c);
sysusers::LogConditions CurrentLogConditions();

// ---------------------------------------------------------------- backup

class TSys_Backupfrm : public TBaseModfrm
{
    Q_OBJECT
public:
    explicit TSys_Backupfrm(QWidget* parent = nullptr);
    QLineEdit* backlj;   // "备份路径："
    QLineEdit* backname; // "备份名称："
    QToolButton* SelZy;
    QPushButton* Btent; // "备份(&A)"
    QPushButton* Btclose;
    QPushButton* bthelp;
    void BtentClick();
};
void ShowBackup(const QString& callerName);

class TSys_DbRestorefrm : public TBaseModfrm
{
    Q_OBJECT
public:
    explicit TSys_DbRestorefrm(QWidget* parent = nullptr);
    QLineEdit* backlj; // "文件路径："
    QToolButton* btFile;
    QPushButton* Btent; // "执行(&A)"
    QPushButton* Btclose;
    QPushButton* bthelp;
    void btFileClick();
    void BtentClick();
};
void ShowDbRestore(const QString& callerName);

class TSys_DBRepairfrm : public TBaseModfrm
{
    Q_OBJECT
public:
    explicit TSys_DBRepairfrm(QWidget* parent = nullptr);
    QPushButton* Btent;            // "收缩数据库"
    QPushButton* FlatSpeedButton1; // "清空Sql日志"
    QPushButton* btclose;
    QPushButton* bthelp;
    void BtentClick();
    void FlatSpeedButton1Click();
};
void ShowDbRepair(const QString& callerName);

// ---------------------------------------------------------------- carry-over

class TSys_ZTOverfrm : public TBaseModfrm
{
    Q_OBJECT
public:
    explicit TSys_ZTOverfrm(QWidget* parent = nullptr);
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;     // "结转日期：" and the PC's date
    QLineEdit* NewNum;  // "新帐套编码*："
    QLineEdit* Newname; // "新帐套名称*："
    QPushButton* Btent; // "帐套结转(&A)"
    QPushButton* Btclose;
    QPushButton* bthelp;
    void BtentClick();
};
void ShowZtOver(const QString& callerName);

// ---------------------------------------------------------------- rebuild

class QProgressBar;
class QRadioButton;

class TSys_rebuildfrm : public TBaseModfrm
{
    Q_OBJECT
public:
    explicit TSys_rebuildfrm(QWidget* parent = nullptr);
    QLabel* Label1;
    QRadioButton* rb1;             // everything, as RbAll
    QRadioButton* rb2;             // business data and opening data (level 2)
    QRadioButton* RbQc;            // back to the opening state, as rb3
    QRadioButton* rb3;             // business data only (level 1)
    QRadioButton* RbAll;           // everything (level 3)
    QPushButton* FlatSpeedButton4; // beside rb3
    QPushButton* FlatSpeedButton5; // beside RbAll
    QCheckBox *cgoods, *cgoodsSort, *cKh, *cgys, *cYg;
    QPushButton* FlatSpeedButton1;
    QCheckBox *cQcgoods, *cQcwt, *cQcst;
    QPushButton* FlatSpeedButton2;
    QCheckBox *cCGDD, *cCGRK, *cCGTH, *cSTRK, *cXSDD, *cXSCK, *cXSTH, *cWTDX, *cFKD, *cSKD, *stock,
        *fqy;
    QPushButton* FlatSpeedButton3;
    QProgressBar* fpb1;
    QPushButton* Btent; // "执行(&A)"
    QPushButton* Btclose;
    QPushButton* bthelp; // no action
    void FlatSpeedButton1Click();
    void FlatSpeedButton2Click();
    void FlatSpeedButton3Click();
    void FlatSpeedButton4Click();
    void FlatSpeedButton5Click();
    void BtentClick();

private:
    // The list-driven rebuild of a level with its confirmation and outcome.
    void rebuild(int level, const QString& question);
};
void ShowSysRebuild(const QString& callerName);
