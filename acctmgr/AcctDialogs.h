/*
 * Declares the modal dialogs that act on one account set or on the whole list. Each holds a
 * reference to the AcctAdmin it calls. TAcctSetDlg gathers what the backup, restore, repair and
 * rebuild dialogs share: a copy of the chosen row, the label naming the set, and the button row
 * that addButtons lays out. The create and register dialogs keep their own admin reference and
 * report the new row's Autoid through CreatedAutoid, so the caller can select that row. The free
 * functions at the end are the entry points the main window calls; each builds one dialog and runs
 * it modally.
 */
#pragma once

// The manager's dialogs on one account set (or on the list): create,
// register, backup, restore, shrink, properties, rebuild and the manager's
// password. Each only gathers input, calls the administration library and
// tells the outcome.

#include "AcctAdmin.h"
#include "Base.h"
#include "ElidedLabel.h"

class QBoxLayout;
class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace dbacct {

// The create dialog: the database, set and group fields, a folder button and a creation date, with
// its work split into FormShow, LzCbClick and btOkClick.
class TSysAdddbFrm : public TBaseModfrm
{
    Q_OBJECT
public:
    explicit TSysAdddbFrm(acctadmin::AcctAdmin& admin, QWidget* parent = nullptr);

    QLineEdit* dbname = nullptr;
    QLineEdit* Acctname = nullptr;
    QLineEdit* dblj = nullptr;
    QToolButton* btFolder = nullptr;
    QDateEdit* CreatDate = nullptr;
    QCheckBox* LzCb = nullptr;
    QLineEdit* groupname = nullptr;
    QLineEdit* grouptel = nullptr;
    QLineEdit* groupAdd = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btCancel = nullptr;
    QPushButton* btHelp = nullptr;

    void FormShow();
    void LzCbClick();
    void btOkClick();
    // Read back m_next and m_nextText. These start at 1 and an empty string until the dialog sets
    // them.
    int NextIndexnum() const { return m_next; }
    QString NextText() const { return m_nextText; }
    // Autoid of the set this dialog made; it stays 0 when none was made.
    int CreatedAutoid() const { return m_created; }

protected:
    // Pairs with m_shown, which starts false and marks whether the first show has been handled.
    void showEvent(QShowEvent* e) override;

private:
    acctadmin::AcctAdmin& m_admin;
    int m_next = 1;
    QString m_nextText;
    int m_created = 0;
    bool m_shown = false;
};

// The register dialog: a list widget, name and group fields, and OK, close and help buttons. Like
// TSysAdddbFrm, it reports the set it made through CreatedAutoid, which stays 0 otherwise.
class TSyszcFrm : public TBaseModfrm
{
    Q_OBJECT
public:
    explicit TSyszcFrm(acctadmin::AcctAdmin& admin, QWidget* parent = nullptr);

    QListWidget* dbbox = nullptr;
    QLineEdit* dbname = nullptr;
    QLineEdit* Acctname = nullptr;
    QLineEdit* groupname = nullptr;
    QLineEdit* grouptel = nullptr;
    QLineEdit* groupAdd = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btClose = nullptr;
    QPushButton* btHelp = nullptr;

    void FormShow();
    void btOkClick();
    int CreatedAutoid() const { return m_created; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    acctadmin::AcctAdmin& m_admin;
    int m_created = 0;
    bool m_shown = false;
};

// A dialog on one account set: the administration it works through, the
// set's row, a label naming the set and the OK, close and help buttons.
class TAcctSetDlg : public TBaseModfrm
{
    Q_OBJECT
public:
    ElidedLabel* lbAcct = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btClose = nullptr;
    QPushButton* btHelp = nullptr;

protected:
    // Protected, so only the derived dialogs build one. The row is stored by value in m_row, so
    // later changes to the caller's row do not reach the dialog.
    TAcctSetDlg(acctadmin::AcctAdmin& admin, const acctadmin::AcctInfo& row, QWidget* parent);
    // The buttons in a row under `top`, after `first`: close rejects the
    // dialog and help opens `helpTopic`.
    void addButtons(QBoxLayout* top, const QString& okText, const QString& closeText,
                    const QString& helpTopic, const QList<QPushButton*>& first = {});

    // A reference, so the AcctAdmin must outlive the dialog.
    acctadmin::AcctAdmin& m_admin;
    acctadmin::AcctInfo m_row;
};

// The backup dialog: a path field with a folder button and a name field. m_mode keeps the mode
// passed in; the main window's toolbar passes "main".
class TSysBackupfrm : public TAcctSetDlg
{
    Q_OBJECT
public:
    // mode "main" (main window) or "cj" (before a rebuild).
    TSysBackupfrm(acctadmin::AcctAdmin& admin, const acctadmin::AcctInfo& row, const QString& mode,
                  QWidget* parent = nullptr);

    QLineEdit* backlj = nullptr;
    QToolButton* btFolder = nullptr;
    QLineEdit* backname = nullptr;

    void FormShow();
    void btOkClick();

private:
    QString m_mode;
};

// StartFolder is public so the caller can set it before the dialog is shown. btFileClick is the
// handler for btFile.
class TSysDbRestorefrm : public TAcctSetDlg
{
    Q_OBJECT
public:
    TSysDbRestorefrm(acctadmin::AcctAdmin& admin, const acctadmin::AcctInfo& row,
                     QWidget* parent = nullptr);

    QLineEdit* backlj = nullptr;
    QToolButton* btFile = nullptr;
    QString StartFolder; // where the file chooser opens

    void FormShow();
    void btFileClick();
    void btOkClick();
};

// Has no fields beyond the inherited label and buttons; all its work is in btOkClick.
class TSysDBRepairfrm : public TAcctSetDlg
{
    Q_OBJECT
public:
    TSysDBRepairfrm(acctadmin::AcctAdmin& admin, const acctadmin::AcctInfo& row,
                    QWidget* parent = nullptr);

    void btOkClick();
};

// Derives from TBaseModfrm, not TAcctSetDlg. It therefore keeps its own admin reference, its own
// copy of the row, and OK and cancel buttons instead of the shared button row.
class TSysPropertyfrm : public TBaseModfrm
{
    Q_OBJECT
public:
    TSysPropertyfrm(acctadmin::AcctAdmin& admin, const acctadmin::AcctInfo& row,
                    QWidget* parent = nullptr);

    QLineEdit* dbname = nullptr;
    QLineEdit* Acctname = nullptr;
    QLineEdit* Ms = nullptr;
    QLineEdit* groupname = nullptr;
    QLineEdit* grouptel = nullptr;
    QLineEdit* groupAdd = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btCancel = nullptr;

    void btOkClick();

private:
    acctadmin::AcctAdmin& m_admin;
    acctadmin::AcctInfo m_row;
};

// Three radio buttons and a backup button beside the inherited ones. The main window opens it only
// for a set whose Statenum is neither 2 nor 3 and that is not a sample set.
class TSys_rebuildfrm : public TAcctSetDlg
{
    Q_OBJECT
public:
    TSys_rebuildfrm(acctadmin::AcctAdmin& admin, const acctadmin::AcctInfo& row,
                    QWidget* parent = nullptr);

    QRadioButton* RbQc = nullptr;
    QRadioButton* rbzl = nullptr;
    QRadioButton* rbAll = nullptr;
    QPushButton* btBackup = nullptr;

    void btOkClick();
};

// Unlike every other dialog here, it takes no AcctAdmin. It holds the old password and two entries
// of the new one.
class TSys_Userpassfrm : public TBaseModfrm
{
    Q_OBJECT
public:
    explicit TSys_Userpassfrm(QWidget* parent = nullptr);

    QLineEdit* oldpass = nullptr;
    QLineEdit* newpass = nullptr;
    QLineEdit* newpass2 = nullptr;
    QPushButton* btOk = nullptr;
    QPushButton* btCancel = nullptr;

    void btOkClick();
};

// Show functions: each dialog is created, shown modally and destroyed.
bool CreateAcct(acctadmin::AcctAdmin& admin, int* autoid = nullptr);
// Returns nothing, unlike CreateAcct. The main window starts its id at 0 and reloads only if the
// id has become positive.
void RegisterAcct(acctadmin::AcctAdmin& admin, int* autoid = nullptr);
// mode is "main" from the main window's toolbar or "cj" before a rebuild, as the constructor's
// comment states.
void BackupAcct(const QString& mode, acctadmin::AcctAdmin& admin, const acctadmin::AcctInfo& row);
void RestoreAcct(acctadmin::AcctAdmin& admin, const acctadmin::AcctInfo& row);
void ShrinkAcct(acctadmin::AcctAdmin& admin, const acctadmin::AcctInfo& row);
void EditAcctProperty(acctadmin::AcctAdmin& admin, const acctadmin::AcctInfo& row);
void RebuildAcct(acctadmin::AcctAdmin& admin, const acctadmin::AcctInfo& row);
// Takes no account set and no AcctAdmin.
void ChangeMgrPassword();

} // namespace dbacct
