/*
 * Screen helpers used across the program: numeric key checks for line edits, the PC's address, the
 * help window, the desktop's calculator and text editor, export of a grid or model to an .xlsx
 * workbook, category trees built from Z_Sort, and a grid's open cell editor. For export,
 * GridToExcel and ModelToExcel pick the columns, and exportRows asks for a file when none is
 * given. It then writes the title rows and the values through libxlsxwriter. finishExport opens
 * and reports the file only when a path comes back, so a cancelled or refused export ends quietly
 * with an empty result. Desktop programs come from the mimeapps.list defaults and desktop entries
 * first, then from fixed name lists searched on the PATH.
 */
#include "SysPubUi.h"

#include "DataSet.h"
#include "DbGrid.h"
#include "Dialogs.h"
#include "Dm.h"
#include "Paths.h"
#include "SysPub.h"

#include <QAbstractItemModel>
#include <QColor>
#include <QDateTime>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QHeaderView>
#include <QHostAddress>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QStyle>
#include <QTableView>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QUrl>
#include <cerrno>
#include <xlsxwriter.h>

void NumKeyPress(QLineEdit* edit, QChar& key, int inputType, int decimals)
{
    // With a selection, the caret is its start and the length is the number of characters a key
    // would replace; without one, the length is 0. CheckNumKey decides from these and can change
    // key through the reference.
    const int sel = edit->hasSelectedText() ? int(edit->selectedText().size()) : 0;
    const int caret = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    CheckNumKey(edit->text(), caret, sel, key, inputType, decimals);
}

bool GetLocalIp(QString& address)
{
    // The first non-loopback IPv4 address, in the order Qt lists the interfaces, wins. With none,
    // address is left as it was and false is returned.
    for (const QHostAddress& a : QNetworkInterface::allAddresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) {
            address = a.toString();
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------- help and tools

void OpenHelpTopic(const QString& topic)
{
    // The topic is brought to the form htm/<name>.htm: "sales" becomes "htm/sales.htm", and
    // "htm/a.htm" stays as it is.
    QString rel = topic;
    if (!rel.startsWith(QLatin1String("htm/")))
        rel = QStringLiteral("htm/") + rel;
    if (!rel.endsWith(QLatin1String(".htm")))
        rel += QStringLiteral(".htm");
    const QString path = Paths::ShareDir() + QStringLiteral("/help/") + rel;
    if (!QFileInfo::exists(path)) {
        ShowInfo(QStringLiteral(
            "帮助文件损坏,点击系统菜单->帮助重试！\n\n如无法打开，请重新安装程序后再试"));
        return;
    }
    // One help window is reused for every topic. Closing it deletes it and turns the QPointer
    // null, so the next call makes a new one.
    static QPointer<QTextBrowser> browser;
    if (!browser) {
        browser = new QTextBrowser;
        browser->setAttribute(Qt::WA_DeleteOnClose);
        // Links are not handed to the desktop's browser.
        browser->setOpenExternalLinks(false);
        browser->resize(760, 560);
    }
    browser->setWindowTitle(QStringLiteral("帮助"));
    browser->setSource(QUrl::fromLocalFile(path));
    browser->show();
    browser->raise();
}

namespace {
QString firstFound(const QStringList& programs)
{
    // Names are tried in list order, and the first one found on the PATH wins; empty when none is
    // found.
    for (const QString& p : programs) {
        const QString exe = QStandardPaths::findExecutable(p);
        if (!exe.isEmpty())
            return exe;
    }
    return {};
}

const QStringList kCalculators{"gnome-calculator", "kcalc",         "galculator",
                               "mate-calc",        "qalculate-gtk", "xcalc"};
const QStringList kTextEditors{
    "gnome-text-editor", "gedit",   "kate",    "kwrite", "mousepad", "pluma", "xed",
    "featherpad",        "leafpad", "l3afpad", "geany",  "gvim",     "xedit"};

// Starts a desktop program; false when it is not there or did not start.
bool startCommand(const QStringList& command)
{
    // An empty command starts nothing and counts as a failure.
    return !command.isEmpty() && QProcess::startDetached(command.first(), command.mid(1));
}

// The desktop lacks the program: which names were looked for.
void sayNotFound(const QString& what, const QStringList& names)
{
    // The \r is the line-break mark of message texts.
    ShowInfo(
        QStringLiteral("没有找到%1程序。\r已查找：%2").arg(what, names.join(QStringLiteral("、"))));
}

// The command of a desktop entry (a .desktop file), without its field codes;
// empty for an entry run in a terminal or whose program is not there.
QStringList desktopEntryCommand(const QString& id)
{
    // The first data folder whose applications directory holds a readable entry decides, even when
    // that entry gives nothing usable. Later folders are read only when the file cannot be opened.
    for (const QString& dir :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        QFile f(dir + QStringLiteral("/applications/") + id);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        QString exec;
        bool terminal = false, inEntry = false;
        while (!f.atEnd()) {
            const QString line = QString::fromUtf8(f.readLine()).trimmed();
            // Only keys inside the [Desktop Entry] group count, and a later Exec or Terminal line
            // replaces an earlier one.
            if (line.startsWith(QLatin1Char('[')))
                inEntry = line == QLatin1String("[Desktop Entry]");
            else if (inEntry && line.startsWith(QLatin1String("Exec=")))
                exec = line.mid(5);
            else if (inEntry && line.startsWith(QLatin1String("Terminal=")))
                terminal = line.mid(9).trimmed() == QLatin1String("true");
        }
        if (terminal || exec.isEmpty())
            return {};
        QStringList command;
        for (const QString& arg : QProcess::splitCommand(exec)) {
            // Exec=gedit %U splits into gedit and %U; the field code is dropped, leaving just
            // gedit, and "%%" in an argument becomes "%".
            if (arg.size() == 2 && arg.startsWith(QLatin1Char('%')) && arg != QLatin1String("%%"))
                continue; // %f, %U, %i, ...: nothing to pass
            command << QString(arg).replace(QLatin1String("%%"), QLatin1String("%"));
        }
        if (command.isEmpty())
            return {};
        // The program must be found on the PATH, and its full path replaces the name.
        const QString exe = QStandardPaths::findExecutable(command.first());
        if (exe.isEmpty())
            return {};
        command[0] = exe;
        return command;
    }
    return {};
}

// The desktop entries named as defaults for a MIME type in mimeapps.list.
QStringList defaultEntries(const QString& mimeType)
{
    QStringList files;
    // The mimeapps.list files of the standard config folders are read first, then those in the
    // applications directories of the data folders.
    for (const QString& dir :
         QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation))
        files << dir + QStringLiteral("/mimeapps.list");
    for (const QString& dir :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        files << dir + QStringLiteral("/applications/mimeapps.list");
    QStringList ids;
    for (const QString& path : std::as_const(files)) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        bool inDefaults = false;
        while (!f.atEnd()) {
            const QString line = QString::fromUtf8(f.readLine()).trimmed();
            if (line.startsWith(QLatin1Char('[')))
                inDefaults = line == QLatin1String("[Default Applications]");
            else if (inDefaults && line.startsWith(mimeType + QLatin1Char('=')))
                ids += line.mid(mimeType.size() + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        }
    }
    return ids;
}
} // namespace

// A default whose entry yields no command is skipped for the next one; the result is empty when
// neither the defaults nor the name list give a program.
QStringList TextEditorCommand()
{
    // The editor the desktop opens text files with comes first.
    for (const QString& id : defaultEntries(QStringLiteral("text/plain")))
        if (const QStringList c = desktopEntryCommand(id.trimmed()); !c.isEmpty())
            return c;
    // Then the editors of the common desktops (GNOME, KDE, Xfce, MATE,
    // Cinnamon, LXQt, LXDE) and a few that run on any of them.
    const QString exe = firstFound(kTextEditors);
    return exe.isEmpty() ? QStringList() : QStringList{exe};
}

void OpenCalculator()
{
    const QString exe = firstFound(kCalculators);
    // When no calculator is found, or it will not start, the operator is told which names were
    // looked for.
    if (!startCommand(exe.isEmpty() ? QStringList() : QStringList{exe}))
        sayNotFound(QStringLiteral("计算器"), kCalculators);
}

void OpenTextEditor()
{
    if (startCommand(TextEditorCommand()))
        return;
    // No editor of our list: the desktop opens a new text file with what
    // it has.
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    // A new file in the temporary folder, named with the current time to the second, so that calls
    // made at different seconds get different files.
    const QString path =
        dir + QStringLiteral("/记事本-%1.txt")
                  .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")));
    QFile file(path);
    // Opening the file for writing creates it empty, and the desktop then opens it with its own
    // handler. If either step fails, the file is removed and the names tried, plus xdg-open, are
    // reported.
    if (file.open(QIODevice::WriteOnly) && QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        return;
    file.remove();
    sayNotFound(QStringLiteral("文本编辑"), kTextEditors + QStringList{QStringLiteral("xdg-open")});
}

void OpenWebPage(const QString& url)
{
    // The address is shown to the operator when no browser opens it.
    if (!QDesktopServices::openUrl(QUrl(url)))
        ShowInfo(QStringLiteral("无法打开浏览器，请手工访问：") + url);
}

// ---------------------------------------------------------------- Excel export

namespace {

// Header role of a column's heading in a two-level title (DbGrid).
constexpr int TitleHeadingRole = 0x0100 + 104;

struct ExportColumn
{
    int logical;
    QString title;
    bool rowNumber;
};

// Writes the model's rows, in the columns of cols, to an .xlsx file and returns its path; empty
// when the operator cancels the file choice or the file cannot be written.
QString exportRows(const QAbstractItemModel* model, const QList<ExportColumn>& cols,
                   const QString& title, const QString& dateText, const QString& fileName)
{
    QString path = fileName;
    // Without a file name, the operator chooses one, proposed from the title; cancelling returns
    // empty and writes nothing.
    if (path.isEmpty()) {
        path = AskSaveFile(QStringLiteral("导出到Excel"),
                           Paths::FitFileName(title, QStringLiteral(".xlsx")),
                           QStringLiteral("Excel 工作簿 (*.xlsx)"));
        if (path.isEmpty())
            return {};
    }
    // The extension is added unless it is present in any letter case: "a" becomes "a.xlsx", and
    // "a.XLSX" stays.
    if (!path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        path += QStringLiteral(".xlsx");
    // encodeName gives the path in the file system's encoding for the C library.
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook_options opts{};
    // constant_memory keeps memory low while large grids are written.
    opts.constant_memory = LXW_TRUE;
    opts.tmpdir = nullptr;
    // The file is written when the workbook closes; a file the system
    // refuses is reported with its reason, never as exported.
    auto refused = [](const QString& reason) {
        ShowError(Paths::FileWriteErrorText(reason));
        return QString();
    };
    lxw_workbook* wb = workbook_new_opt(file.constData(), &opts);
    if (!wb)
        return refused(qt_error_string(errno));
    lxw_worksheet* ws = workbook_add_worksheet(wb, "newsheel");
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_format* text = workbook_add_format(wb);
    // The "@" number format marks cells as text; every value is written as a string.
    format_set_num_format(text, "@");

    // Cells coloured by the grid (its row-colour rule, a column's colour)
    // keep their colours, one format per pair of colours.
    QHash<QPair<QRgb, QRgb>, lxw_format*> coloured;
    auto cellFormat = [&](const QModelIndex& i, bool rowNumber) {
        // The row-number column and uncoloured cells share the one text format. A cell is
        // uncoloured when it has no background or a white one, and no foreground.
        if (rowNumber)
            return text;
        const QVariant bgv = i.data(Qt::BackgroundRole), fgv = i.data(Qt::ForegroundRole);
        const QColor bg = bgv.canConvert<QColor>() ? bgv.value<QColor>() : QColor();
        const QColor fg = fgv.canConvert<QColor>() ? fgv.value<QColor>() : QColor();
        const bool plainBg = !bg.isValid() || bg == QColor(Qt::white);
        if (plainBg && !fg.isValid())
            return text;
        // In the key, 0 stands for no colour. An opaque colour's QRgb carries its alpha byte, so
        // even black (0xFF000000) differs from 0; the alpha is masked off for libxlsxwriter.
        const QPair<QRgb, QRgb> key(plainBg ? 0u : bg.rgb(), fg.isValid() ? fg.rgb() : 0u);
        lxw_format*& f = coloured[key];
        if (!f) {
            f = workbook_add_format(wb);
            format_set_num_format(f, "@");
            if (!plainBg) {
                format_set_pattern(f, LXW_PATTERN_SOLID);
                format_set_bg_color(f, lxw_color_t(bg.rgb() & 0xFFFFFF));
            }
            if (fg.isValid())
                format_set_font_color(f, lxw_color_t(fg.rgb() & 0xFFFFFF));
        }
        return f;
    };
    auto put = [&](int row, int col, const QString& s, lxw_format* f) {
        worksheet_write_string(ws, lxw_row_t(row), lxw_col_t(col), s.toUtf8().constData(), f);
    };
    // Row 0 holds the title in column D and the date text in column H, row 1 holds the shared
    // headings, row 2 the column titles, and data starts at row 3; the three title rows are bold.
    worksheet_set_row(ws, 0, LXW_DEF_ROW_HEIGHT, bold);
    put(0, 3, title, bold);
    put(0, 7, dateText, bold);
    worksheet_set_row(ws, 2, LXW_DEF_ROW_HEIGHT, bold);
    for (int c = 0; c < cols.size(); ++c)
        put(2, c, cols[c].title, bold);
    // Two-level titles: each heading once above the columns that share it.
    auto headingOf = [&](int c) {
        return model->headerData(cols[c].logical, Qt::Horizontal, TitleHeadingRole).toString();
    };
    // For headings "", 金额, 金额, 数量, column 0 gets nothing, columns 1 and 2 are merged under 金额, and
    // 数量 stands over column 3 alone; an empty heading is never merged.
    for (int c = 0; c < cols.size();) {
        const QString heading = headingOf(c);
        int last = c;
        while (!heading.isEmpty() && last + 1 < cols.size() && headingOf(last + 1) == heading)
            ++last;
        if (last > c)
            worksheet_merge_range(ws, 1, lxw_col_t(c), 1, lxw_col_t(last),
                                  heading.toUtf8().constData(), bold);
        else if (!heading.isEmpty())
            put(1, c, heading, bold);
        c = last + 1;
    }
    const int rows = model->rowCount();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols.size(); ++c) {
            QString v;
            // The row-number column counts from 1.
            if (cols[c].rowNumber) {
                v = QString::number(r + 1);
            } else {
                // The field's value, not the cell's display text: a rounded
                // or formatted number is written whole, a tick as its flag.
                const QVariant d = model->data(model->index(r, cols[c].logical), Qt::EditRole);
                if (d.typeId() == QMetaType::Bool)
                    v = d.toBool() ? QStringLiteral("是") : QStringLiteral("否");
                else
                    v = ValueText(d);
                // A value that ValueText gives as True or False also reads 是 or 否.
                if (v == QLatin1String("True"))
                    v = QStringLiteral("是");
                else if (v == QLatin1String("False"))
                    v = QStringLiteral("否");
            }
            put(3 + r, c, v, cellFormat(model->index(r, cols[c].logical), cols[c].rowNumber));
        }
        // Progress is shown every 5000 rows: after row index 4999 it shows 5000 of the total.
        if (r % 5000 == 4999)
            ShowProgress(QStringLiteral("正在导出数据..."), r + 1, rows);
    }
    // A zero total ends the progress display.
    ShowProgress(QString(), 0, 0);
    // errno is cleared first, so a nonzero value after workbook_close is the system's reason for
    // this failure; otherwise libxlsxwriter's own error text is used.
    errno = 0;
    if (const lxw_error e = workbook_close(wb); e != LXW_NO_ERROR)
        return refused(errno != 0 ? qt_error_string(errno) : QString::fromUtf8(lxw_strerror(e)));
    return path;
}

QString finishExport(const QString& path)
{
    // An empty path, from a cancel or a refusal, opens nothing and reports nothing.
    if (path.isEmpty())
        return {};
    // The written file is opened with the desktop's handler before the completion message.
    OpenDocument(path);
    ShowInfo(QStringLiteral("导出完成！"));
    return path;
}

} // namespace

QString GridToExcel(QTableView* grid, const QString& title, const QString& dateText, const QString&,
                    const QString& fileName)
{
    const QAbstractItemModel* model = grid ? grid->model() : nullptr;
    // A missing or empty model is reported, and nothing is asked or written; this check counts
    // only the rows fetched so far.
    if (!model || model->rowCount() == 0) {
        ShowInfo(QStringLiteral("无数据或数据没有激活！"));
        return {};
    }
    // Every row is written: read them all at once.
    if (const auto* g = qobject_cast<const DbGrid*>(grid); g && g->dataSet())
        g->dataSet()->FetchAll();
    QList<ExportColumn> cols;
    const QHeaderView* h = grid->horizontalHeader();
    // Columns go in the order shown, with hidden ones left out. A column whose field name is given
    // but empty is written as the row-number column.
    for (int visual = 0; visual < h->count(); ++visual) {
        const int logical = h->logicalIndex(visual);
        if (grid->isColumnHidden(logical))
            continue;
        const QVariant field = model->headerData(logical, Qt::Horizontal, FieldNameRole);
        cols.append({logical, model->headerData(logical, Qt::Horizontal).toString(),
                     field.isValid() && field.toString().isEmpty()});
    }
    return finishExport(exportRows(model, cols, title, dateText, fileName));
}

QString ModelToExcel(const QAbstractItemModel* model, const QString& title, const QString& dateText,
                     const QString& fileName)
{
    if (!model || model->rowCount() == 0) {
        ShowInfo(QStringLiteral("无数据或数据没有激活！"));
        return {};
    }
    QList<ExportColumn> cols;
    // Every column is taken, in model order, since there is no view to hide any.
    for (int c = 0; c < model->columnCount(); ++c) {
        const QVariant field = model->headerData(c, Qt::Horizontal, FieldNameRole);
        cols.append({c, model->headerData(c, Qt::Horizontal).toString(),
                     field.isValid() && field.toString().isEmpty()});
    }
    return finishExport(exportRows(model, cols, title, dateText, fileName));
}

// ---------------------------------------------------------------- category trees

QTreeWidgetItem* AddSortNode(QTreeWidget* tree, QTreeWidgetItem* parent, const QString& name,
                             const QString& sortnum)
{
    // Top-level items get a folder icon and children a file icon. The trimmed sortnum is kept
    // under Qt::UserRole for FindSortNode.
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    item->setText(0, name.trimmed());
    item->setData(0, Qt::UserRole, sortnum.trimmed());
    item->setIcon(0,
                  tree->style()->standardIcon(parent ? QStyle::SP_FileIcon : QStyle::SP_DirIcon));
    return item;
}

QTreeWidgetItem* FindSortNode(QTreeWidget* tree, const QString& sortnum)
{
    // Searches the whole tree, parents before their children, and returns the first item whose
    // code equals sortnum as given. sortnum is not trimmed here, while the stored codes are.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toString() == sortnum)
            return *it;
    return nullptr;
}

bool LoadSortTree(QTreeWidget* tree, const QString& kind)
{
    tree->clear();
    try {
        QSqlQuery q = OpenSql(QStringLiteral("SELECT Sortnum, Sortname, Fnum FROM Z_Sort "
                                             "WHERE Modname=? ORDER BY Autoid"),
                              {kind.trimmed()});
        // byCode maps each code to its node. Fnum "0" makes a top-level node, and any other Fnum
        // must be a code read earlier in Autoid order; otherwise the row is skipped, and so are
        // all rows below it. A repeated code still gets a node, but its children go under the
        // first one.
        QHash<QString, QTreeWidgetItem*> byCode;
        while (q.next()) {
            const QString code = q.value(0).toString().trimmed();
            const QString parent = q.value(2).toString().trimmed();
            QTreeWidgetItem* node = nullptr;
            if (parent == QLatin1String("0")) {
                node = AddSortNode(tree, nullptr, q.value(1).toString(), code);
            } else if (QTreeWidgetItem* p = byCode.value(parent)) {
                node = AddSortNode(tree, p, q.value(1).toString(), code);
            }
            if (node && !byCode.contains(code))
                byCode.insert(code, node);
        }
        return true;
    } catch (const DbError& e) {
        // On a database error, the tree stays as far as it was filled and false is returned.
        ReportDbError(e);
        return false;
    }
}

QWidget* FindGridEditor(QAbstractItemView* grid)
{
    if (!grid)
        return nullptr;
    // The cell editor is taken to be the first visible QLineEdit inside the viewport; the result
    // is null without a grid or when no edit is open.
    for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible())
            return e;
    return nullptr;
}

QString GetGridEditText(QAbstractItemView* grid)
{
    auto* e = qobject_cast<QLineEdit*>(FindGridEditor(grid));
    // Empty when no cell is being edited.
    return e ? e->text() : QString();
}
