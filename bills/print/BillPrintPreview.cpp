/*
 * Turns a template file and a bill's data into printed or previewed pages. Both file-based entry
 * points load the template and lay it out with the saved variables and this PC's decimals. They
 * also set up the printer from the template. PreviewTemplate hands the loaded document to
 * PreviewDocument, which the designer also calls with its unsaved document. The preview dialog
 * gets one extra toolbar action that exports the laid-out pages to an Excel workbook, and each
 * file-based path holds a BillPrintOps::InUse on the file while its call runs.
 */
#include "BillPrint.h"
#include "BillPrintOps.h"
#include "ReportRender.h"

#include "DialogExec.h"
#include "Dialogs.h"
#include "Paths.h"

#include <QAction>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QToolBar>

namespace {

// Loads the template at path. An unreadable file ends the action through Refuse, naming the file
// and the load error, so callers go on only with a loaded document.
Report::Document loadOrRefuse(const QString& path)
{
    Report::Document doc;
    QString error;
    if (!Report::Load(path, doc, &error))
        Refuse(QStringLiteral("格式文件 ") + QFileInfo(path).fileName() +
               QStringLiteral(" 无法读取！") + error);
    return doc;
}

} // namespace

void PreviewTemplate(const QString& path, const PrintData::BillData& data, QWidget* parent)
{
    // Held until the preview dialog closes, since the preview runs modally inside this call.
    BillPrintOps::InUse inUse(path);
    PreviewDocument(loadOrRefuse(path), data, parent);
}

void PreviewDocument(const Report::Document& doc, const PrintData::BillData& data, QWidget* parent)
{
    const Report::Rendered pages =
        Report::Layout(doc, data, Report::ReadVariables(), PrintDecimals());
    QPrinter printer(QPrinter::HighResolution);
    Report::SetupPrinter(printer, doc);
    QPrintPreviewDialog dlg(&printer, parent);
    dlg.setObjectName(QStringLiteral("ReportPreview"));
    dlg.setWindowTitle(doc.title.isEmpty() ? QStringLiteral("打印预览")
                                           : doc.title + QStringLiteral(" - 打印预览"));
    // Captures pages by reference, which is sound because they live until ExecDialog returns; the
    // preview repaints from them each time it asks.
    QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, &dlg,
                     [&pages](QPrinter* p) { Report::PrintAll(*p, pages); });
    // The export action goes onto the preview's own toolbar; when no toolbar is found, the preview
    // has no export button.
    if (auto* bar = dlg.findChild<QToolBar*>()) {
        bar->addSeparator();
        QAction* excel = bar->addAction(QStringLiteral("导出Excel"));
        excel->setObjectName(QStringLiteral("actExportExcel"));
        QObject::connect(excel, &QAction::triggered, &dlg, [&pages, &doc] {
            RunAction([&] {
                QString file = AskSaveFile(
                    QStringLiteral("导出到Excel"),
                    Paths::FitFileName(doc.title.isEmpty() ? QStringLiteral("报表") : doc.title,
                                       QStringLiteral(".xlsx")),
                    QStringLiteral("Excel 工作簿 (*.xlsx)"));
                if (file.isEmpty())
                    return;
                // A name typed without the extension gets ".xlsx" appended, so "bill" becomes
                // "bill.xlsx".
                if (!file.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
                    file += QStringLiteral(".xlsx");
                QString error;
                if (!Report::ExportExcel(pages, file, &error))
                    Refuse(QStringLiteral("导出失败！") + error);
                OpenDocument(file);
                ShowInfo(QStringLiteral("导出完成！"));
            });
        });
    }
    dlg.resize(900, 700);
    ExecDialog(dlg);
}

void PrintTemplate(const QString& path, const PrintData::BillData& data, QWidget* parent)
{
    BillPrintOps::InUse inUse(path);
    const Report::Document doc = loadOrRefuse(path);
    const Report::Rendered pages =
        Report::Layout(doc, data, Report::ReadVariables(), PrintDecimals());
    QPrinter printer(QPrinter::HighResolution);
    Report::SetupPrinter(printer, doc);
    QPrintDialog dlg(&printer, parent);
    // Limits the page range the operator can pick to the pages the layout produced, for example 1
    // to 3 for three pages.
    dlg.setMinMax(1, int(pages.pages.size()));
    // A cancelled printer dialog prints nothing.
    if (ExecDialog(dlg) != QDialog::Accepted)
        return;
    Report::PrintAll(printer, pages);
}
