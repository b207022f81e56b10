// Placeholder until the template chooser lands: a bill type has no
// templates yet.
#include "BillPrint.h"

#include "Dialogs.h"

void ShowBillPrint(const QString&, const QString&, const QString&)
{
    ShowInfo(QStringLiteral("无打印报表格式！新增一个格式后再编辑！"));
}
