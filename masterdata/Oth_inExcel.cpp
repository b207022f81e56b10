/*
 * Imports rows of one workbook sheet as master-data records through a modal dialog. The steps run
 * in order: openfile/LoadFile lists the sheets, readcolClick reads the chosen sheet into m_sheet
 * and its title row into m_titles, and the operator then pairs each importable field with a title
 * in the grid, which is recorded in m_chosen. BtaddClick checks that state, builds an
 * ImportRequest and hands it to ImportRows with a progress window. Changing the sheet, the title
 * row or the title column drops the read titles and all pairings, so the titles must be read
 * again.
 */
#include "Oth_inExcel.h"

#include "DialogExec.h"
#include "Dialogs.h"
#include "FormEvents.h"
#include "Icons.h"
#include "ImportData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QToolButton>

namespace {

// Column indexes of fieldGrid; the ColTitle cell holds a combo box as a cell widget, not an item.
enum MapColumn { ColNo, ColName, ColType, ColRem, ColTitle };

// Ends the progress window however the import ends.
struct ProgressGuard
{
    // The guard sits in an inner block of BtaddClick, so this runs whether ImportRows returns or
    // throws ImportFailed, and always before any message is shown.
    ~ProgressGuard() { ShowProgress(QString(), 0, 0); }
};

} // namespace

// Imported is set only at the end of a successful BtaddClick, so cancelling or any refusal leaves
// it false.
bool ImportExcel(const QString& caption, const QString& kind)
{
    TOth_inExcelfrm f(caption, kind);
    ExecDialog(f);
    return f.Imported;
}

TOth_inExcelfrm::TOth_inExcelfrm(const QString& caption, const QString& kind, QWidget* parent)
    : TBaseModfrm(parent), m_kind(kind)
{
    setObjectName(QStringLiteral("TOth_inExcelfrm"));
    setWindowTitle(caption + QStringLiteral("-数据导入"));
    ModKey = QStringLiteral("inExcel");
    ModName = QStringLiteral("数据导入");

    filename = new QLineEdit(this);
    filename->setObjectName(QStringLiteral("filename"));
    filename->setReadOnly(true);
    openfile = new QToolButton(this);
    openfile->setObjectName(QStringLiteral("openfile"));
    openfile->setToolTip(QStringLiteral("选择Excel文件"));
    SetIcon(openfile, QStringLiteral("document-open"));
    sheetname = new QComboBox(this);
    sheetname->setObjectName(QStringLiteral("sheetname"));
    sheetname->setMinimumWidth(140);
    // Both spin boxes count from 1, up to 1000, so the title row and the title column are 1-based.
    auto spin = [this](const char* object) {
        auto* s = new QSpinBox(this);
        s->setObjectName(QLatin1String(object));
        s->setRange(1, 1000);
        s->setValue(1);
        return s;
    };
    StatL = spin("StatL");
    StatH = spin("StatH");
    readcol = new QPushButton(QStringLiteral("读取标题字段"), this);
    readcol->setObjectName(QStringLiteral("readcol"));
    readcol->setAutoDefault(false);
    auto* dupGroup = new QGroupBox(QStringLiteral("编码重复时："), this);
    RbF = new QRadioButton(QStringLiteral("覆盖"), dupGroup);
    RbF->setObjectName(QStringLiteral("RbF"));
    RbT = new QRadioButton(QStringLiteral("跳过"), dupGroup);
    RbT->setObjectName(QStringLiteral("RbT"));
    RbT->setChecked(true);
    auto* dl = new QHBoxLayout(dupGroup);
    dl->addWidget(RbF);
    dl->addWidget(RbT);
    IsAutonum = new QCheckBox(QStringLiteral("引入数据时编码自动生成"), this);
    IsAutonum->setObjectName(QStringLiteral("IsAutonum"));
    IsAutonum->setChecked(true);

    fieldGrid = new QTableWidget(0, 5, this);
    fieldGrid->setObjectName(QStringLiteral("DBGridEh1"));
    fieldGrid->setHorizontalHeaderLabels({QStringLiteral("序号"), QStringLiteral("引入字段名"),
                                          QStringLiteral("类型"), QStringLiteral("说明"),
                                          QStringLiteral("Excel标题字段")});
    fieldGrid->verticalHeader()->hide();
    fieldGrid->setSelectionMode(QAbstractItemView::NoSelection);
    fieldGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    fieldGrid->setColumnWidth(ColNo, 40);
    fieldGrid->setColumnWidth(ColName, 120);
    fieldGrid->setColumnWidth(ColType, 60);
    fieldGrid->setColumnWidth(ColRem, 150);
    fieldGrid->horizontalHeader()->setStretchLastSection(true);

    Btadd = new QPushButton(QStringLiteral("导入"), this);
    Btadd->setObjectName(QStringLiteral("Btadd"));
    Btclose = new QPushButton(QStringLiteral("取消"), this);
    Btclose->setObjectName(QStringLiteral("Btclose"));
    SetIcon(Btadd, QStringLiteral("x-office-spreadsheet"));
    SetIcon(Btclose, QStringLiteral("process-stop"));
    for (QPushButton* b : {Btadd, Btclose})
        b->setAutoDefault(false);

    auto* top = new QGridLayout;
    top->addWidget(new QLabel(QStringLiteral("Excel文件 ："), this), 0, 0);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(filename, 1);
    fileRow->addWidget(openfile);
    top->addLayout(fileRow, 0, 1, 1, 6);
    top->addWidget(new QLabel(QStringLiteral("工作表选择："), this), 1, 0);
    top->addWidget(sheetname, 1, 1);
    top->addWidget(new QLabel(QStringLiteral("标题字段起始列："), this), 1, 2);
    top->addWidget(StatL, 1, 3);
    top->addWidget(new QLabel(QStringLiteral("标题字段起始行："), this), 1, 4);
    top->addWidget(StatH, 1, 5);
    top->addWidget(readcol, 1, 6);
    top->setColumnStretch(1, 1);
    auto* options = new QHBoxLayout;
    options->addWidget(dupGroup);
    options->addSpacing(20);
    options->addWidget(IsAutonum);
    options->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Btadd);
    buttons->addWidget(Btclose);
    auto* v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addLayout(options);
    v->addWidget(fieldGrid, 1);
    v->addLayout(buttons);
    resize(680, 480);

    OnClick(openfile, this, [this] { openfileClick(); });
    OnClick(readcol, this, [this] { readcolClick(); });
    OnClick(Btadd, this, [this] { BtaddClick(); });
    OnClick(Btclose, this, [this] { reject(); });
    // Generated codes leave nothing for an existing code to clash with, so the overwrite/skip
    // choice is disabled. The grid is rebuilt because code fields (Isnum) are hidden while codes
    // are generated.
    connect(IsAutonum, &QCheckBox::toggled, this, [this](bool on) {
        RbF->setEnabled(!on);
        RbT->setEnabled(!on);
        showFields();
    });
    // Titles belong to one sheet and one title row and column: changing any
    // of them asks for the titles to be read again.
    connect(sheetname, &QComboBox::currentIndexChanged, this, [this] { clearTitles(); });
    connect(StatL, &QSpinBox::valueChanged, this, [this] { clearTitles(); });
    connect(StatH, &QSpinBox::valueChanged, this, [this] { clearTitles(); });
    // These match IsAutonum's initial checked state; setChecked ran before the connect, so toggled
    // never fired for it.
    RbF->setEnabled(false);
    RbT->setEnabled(false);
    showFields();
}

// Rebuilds the grid from ImportMap(m_kind), numbering only the rows that are shown. Each row's
// combo starts with a blank entry whose data is 0, followed by every read title with its column as
// data. A pairing already in m_chosen is selected again: a field paired with column 3 reselects
// the title read from column 3.
void TOth_inExcelfrm::showFields()
{
    fieldGrid->setRowCount(0);
    int row = 0;
    for (const ImportField& f : ImportMap(m_kind)) {
        if (f.Isnum && IsAutonum->isChecked())
            continue;
        fieldGrid->insertRow(row);
        auto* no = new QTableWidgetItem(QString::number(row + 1));
        no->setTextAlignment(Qt::AlignCenter);
        fieldGrid->setItem(row, ColNo, no);
        auto* name = new QTableWidgetItem(f.Colname);
        name->setData(Qt::UserRole, f.fieldname);
        fieldGrid->setItem(row, ColName, name);
        fieldGrid->setItem(row, ColType, new QTableWidgetItem(f.coltype));
        fieldGrid->setItem(row, ColRem, new QTableWidgetItem(f.rem));
        auto* titles = new QComboBox(fieldGrid);
        titles->addItem(QString(), 0);
        for (const auto& [col, text] : std::as_const(m_titles))
            titles->addItem(text, col);
        // An unpaired field yields 0, which finds the blank entry. A pairing whose column is no
        // longer listed gets -1, which max() turns into the blank entry as well.
        const int chosen = titles->findData(m_chosen.value(f.fieldname));
        titles->setCurrentIndex(std::max(0, chosen));
        const QString field = f.fieldname;
        // Keeps m_chosen in step with the combo: column 0 (the blank entry) removes the pairing
        // instead of storing it.
        connect(titles, &QComboBox::currentIndexChanged, this, [this, titles, field] {
            const int col = titles->currentData().toInt();
            if (col > 0)
                m_chosen.insert(field, col);
            else
                m_chosen.remove(field);
        });
        fieldGrid->setCellWidget(row, ColTitle, titles);
        ++row;
    }
}

// When nothing has been read or paired there is nothing to drop, so the grid is left as it is.
void TOth_inExcelfrm::clearTitles()
{
    if (m_titles.isEmpty() && m_chosen.isEmpty())
        return;
    m_titles.clear();
    m_chosen.clear();
    m_sheet = SheetCells();
    showFields();
}

// Finds the field's row through the target column stored under Qt::UserRole. findText returns -1
// for a title that is not listed and 0 only for the blank entry, so both count as no match.
// Setting the index fires the combo's lambda, which records the pairing in m_chosen.
bool TOth_inExcelfrm::MatchField(const QString& fieldname, const QString& title)
{
    for (int r = 0; r < fieldGrid->rowCount(); ++r) {
        if (fieldGrid->item(r, ColName)->data(Qt::UserRole).toString() != fieldname)
            continue;
        auto* box = static_cast<QComboBox*>(fieldGrid->cellWidget(r, ColTitle));
        const int i = box->findText(title);
        if (i <= 0)
            return false;
        box->setCurrentIndex(i);
        return true;
    }
    return false;
}

// Shows SheetDamagedText() and clears the file state when the sheet names cannot be read.
void TOth_inExcelfrm::LoadFile(const QString& path)
{
    QStringList names;
    QString error;
    if (!ReadSheetNames(path, &names, &error)) {
        m_path.clear();
        filename->clear();
        sheetname->clear();
        Refuse(SheetDamagedText());
    }
    m_path = path;
    // Remembered so that the next open dialog starts in the same folder.
    m_folder = QFileInfo(path).absolutePath();
    filename->setText(path);
    // The blocker stays in scope to the end, so clearing and refilling the list, and selecting
    // index 1, never trigger clearTitles through the signal; it is called once, explicitly.
    const QSignalBlocker b(sheetname);
    sheetname->clear();
    // The blank first entry means no sheet is chosen. Sheet n of the workbook sits at combo index
    // n+1, which is why readcolClick passes currentIndex() - 1.
    sheetname->addItem(QString());
    sheetname->addItems(names);
    clearTitles();
    if (!names.isEmpty())
        sheetname->setCurrentIndex(1);
}

void TOth_inExcelfrm::openfileClick()
{
    const QString path =
        AskOpenFile(QStringLiteral("打开"), m_folder, QStringLiteral("excel(*.xls *.xlsx)"));
    if (!path.isEmpty())
        LoadFile(path);
}

// Reads the whole chosen sheet, lets ImportSheetRefusal veto it, then takes the titles from row
// StatH starting at column StatL. Pairings are cleared because the columns may now hold different
// titles.
void TOth_inExcelfrm::readcolClick()
{
    if (m_path.isEmpty())
        Refuse(QStringLiteral(
            "请选择要导入数据的Excel文件，然后选择相应的工作表后再读取标题字段按钮！"));
    if (sheetname->currentIndex() <= 0)
        Refuse(QStringLiteral("请选择一个工作表后再读取标题字段按钮！"));
    ShowWait(QStringLiteral("正在读取数据，请稍后..."), WaitAnim::Busy);
    SheetCells sheet;
    QString error;
    if (!ReadSheet(m_path, sheetname->currentIndex() - 1, &sheet, &error))
        Refuse(error == SheetDamagedText() ? error
                                           : QStringLiteral("读取Excel工作表失败！请检查文件"));
    const QString refusal = ImportSheetRefusal(sheet, sheetname->currentText());
    if (!refusal.isEmpty())
        Refuse(refusal);
    m_sheet = std::move(sheet);
    m_titles = ReadTitles(m_sheet, StatH->value(), StatL->value());
    m_chosen.clear();
    showFields();
    ShowInfo(
        QStringLiteral("读取Excel标题字段完成！\r\r请在表格中匹配Excel标题字段与被引入字段数据！"));
}

// Overwrite applies only when codes come from the sheet and "覆盖" is chosen; with generated codes
// it is always false. The request carries a copy of the pairings, field name to sheet column.
void TOth_inExcelfrm::BtaddClick()
{
    if (m_path.isEmpty())
        Refuse(QStringLiteral("无法导入,请选择要导入的Excel文件！"));
    if (sheetname->currentIndex() <= 0)
        Refuse(QStringLiteral("无法导入，请选择Excel文件中的工作表！"));
    if (m_titles.isEmpty())
        Refuse(QStringLiteral("所选Excel工作表中无数据或未读取标题字段！"));
    ImportRequest req;
    req.kind = m_kind;
    req.startRow = StatH->value();
    req.autoCode = IsAutonum->isChecked();
    req.overwrite = !req.autoCode && RbF->isChecked();
    req.columnOf = m_chosen;
    const QString refusal = ImportRequestRefusal(m_sheet, req, StatL->value());
    if (!refusal.isEmpty())
        Refuse(refusal);
    ImportOutcome o;
    QString failure;
    {
        const ProgressGuard guard;
        const QString text = QStringLiteral("正在导入数据，请稍后...");
        try {
            // For a 120-row sheet, progress is shown at rows 1, 50, 100 and 120.
            o = ImportRows(m_sheet, req, [&text](int done, int total) {
                // Often enough to move, seldom enough not to slow a long sheet.
                if (done == 1 || done == total || done % 50 == 0)
                    ShowProgress(text, done, total);
            });
        } catch (const ImportFailed& f) {
            failure = f.text;
        }
    }
    if (!failure.isEmpty())
        Refuse(failure);
    ShowInfo(ImportSummary(o, req.overwrite));
    ShowInfo(ImportReminder(m_kind));
    // Set only after both messages, so the caller lists its rows again only when the import ran to
    // its end.
    Imported = true;
    accept();
}
