#pragma once

#include "PrintData.h"

#include <QString>

class QWidget;

// The print-template chooser "打印报表格式选择" of one bill: print, preview,
// export, design, add, rename and delete the templates of the bill's type.
// billnum is empty for a bill not saved yet.
void ShowBillPrint(const QString& billName, const QString& code, const QString& billnum);

// The template add dialog "打印报表管理": mode "add" adds a template of the
// type, "edit" renames template `prtnum`. Returns the number of the template
// added or renamed, 0 when cancelled.
int ShowBillPrintAdd(const QString& code, const QString& billName, const QString& mode,
                     int prtnum = 0, QWidget* parent = nullptr);

// The decimals of quantities, prices and amounts of this PC's options.
PrintData::Decimals PrintDecimals();

// What the chooser does with a template file, each one user action. They
// mark the file in use while they have it open.
// Preview: the pages in the print preview, from which the operator prints
// or exports to Excel.
void PreviewTemplate(const QString& path, const PrintData::BillData& data, QWidget* parent);
// The print preview of a template as it stands (the designer previews what
// is not saved yet).
namespace Report {
struct Document;
}
void PreviewDocument(const Report::Document& doc, const PrintData::BillData& data, QWidget* parent);
// Print: the printer dialog first, then the pages.
void PrintTemplate(const QString& path, const PrintData::BillData& data, QWidget* parent);
// Design: the template designer on the file; what is saved goes back into it.
void DesignTemplate(const QString& path, const PrintData::BillData& data, QWidget* parent);
