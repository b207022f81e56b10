#pragma once

#include <QString>

// The print-template chooser "打印报表格式选择" of one bill: print, preview,
// export, design, add, rename and delete the templates of the bill's type.
// billnum is empty for a bill not saved yet.
void ShowBillPrint(const QString& billName, const QString& code, const QString& billnum);
