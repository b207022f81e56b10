/*
 * Builds a plain modal dialog that lists every department in Z_Bm in bmnum order and returns the
 * chosen code. Each item shows the code and name, while the trimmed code is kept under
 * Qt::UserRole, so the result is the code, not the display text. The dialog closes on OK, Cancel
 * or a double-click; it returns an empty string when cancelled or when no department exists.
 */
#include "YgDeptStandIn.h"

#include "DialogExec.h"
#include "Dm.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

QString PickBmForYg(const QString& callerName)
{
    QDialog d;
    d.setObjectName(QStringLiteral("TSel_Bmfrm"));
    d.setWindowTitle(QStringLiteral("部门选择"));
    // The caller's name is attached as a dynamic "CallFrom" property.
    d.setProperty("CallFrom", callerName);
    auto* v = new QVBoxLayout(&d);
    auto* list = new QListWidget(&d);
    v->addWidget(list);
    QSqlQuery q = RunQuery(DmFrm->ADOConnMain,
                           QStringLiteral("SELECT bmnum, bmname FROM Z_Bm ORDER BY bmnum"));
    while (q.next()) {
        auto* item = new QListWidgetItem(q.value(0).toString().trimmed() + QStringLiteral("  ") +
                                             q.value(1).toString().trimmed(),
                                         list);
        item->setData(Qt::UserRole, q.value(0).toString().trimmed());
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    v->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &d, &QDialog::accept);
    // The first department is preselected, so pressing OK at once returns the first one.
    if (list->count() > 0)
        list->setCurrentRow(0);
    if (ExecDialog(d) != QDialog::Accepted || !list->currentItem())
        return {};
    return list->currentItem()->data(Qt::UserRole).toString();
}
