#pragma once

#include "Base.h"

class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace client {

// The account-set choice: lists the account sets of the catalog that the
// settings file points at (stopped ones are not offered) and records the
// chosen one.
class TLoginSeldbfrm : public TBaseModfrm
{
    Q_OBJECT
public:
    explicit TLoginSeldbfrm(QWidget* parent = nullptr);
    ~TLoginSeldbfrm() override;

    QLineEdit* serverip = nullptr; // read-only
    QTableView* grid = nullptr;
    QPushButton* Btent = nullptr;
    QPushButton* Btclose = nullptr;
    QPushButton* bthelp = nullptr;

    void FormShow();
    void BtentClick();
    void BtcloseClick();
    void bthelpClick();

    // Rows listed: Autoid, Dbname, Acctname (tests read them).
    int RowCount() const;
    QString RowDbname(int row) const;
    QString RowAcctname(int row) const;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void fill();
    QStandardItemModel* m_model = nullptr;
    bool m_shown = false;
};

bool ShowLoginSeldb(const QString& callFrom);

} // namespace client
