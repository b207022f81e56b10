#pragma once

// The import dialog "数据导入": a workbook and sheet, the row and column of
// the titles, the matching of each importable field to a title, and the
// import itself (ImportData.h does the work).

#include "Base.h"
#include "ImportSheet.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class QToolButton;

// Imports records of a kind ("goods", "kh", "gys", "yg") from a workbook;
// `caption` is the list's ("客户资料"). True when an import ran to its end,
// so that the caller lists its rows again:
//     if (ImportExcel(QStringLiteral("客户资料"), QStringLiteral("kh"))) onRefresh();
bool ImportExcel(const QString& caption, const QString& kind);

class TOth_inExcelfrm : public TBaseModfrm
{
    Q_OBJECT
public:
    TOth_inExcelfrm(const QString& caption, const QString& kind, QWidget* parent = nullptr);

    QLineEdit* filename;     // "Excel文件 ："
    QToolButton* openfile;   // chooses the workbook
    QComboBox* sheetname;    // "工作表选择："
    QSpinBox* StatL;         // "标题字段起始列："
    QSpinBox* StatH;         // "标题字段起始行："
    QPushButton* readcol;    // "读取标题字段"
    QRadioButton* RbF;       // "覆盖"
    QRadioButton* RbT;       // "跳过"
    QCheckBox* IsAutonum;    // "引入数据时编码自动生成"
    QTableWidget* fieldGrid; // the map: field, type, note, matched title
    QPushButton* Btadd;      // "导入"
    QPushButton* Btclose;    // "取消"
    bool Imported = false;

    // Opens a workbook: fills the sheet list and selects the first sheet.
    void LoadFile(const QString& path);
    // Matches a field (by its target column) to a title read from the sheet;
    // false when no such field is shown or no such title was read.
    bool MatchField(const QString& fieldname, const QString& title);

    void openfileClick();
    void readcolClick();
    void BtaddClick();

private:
    void showFields();
    void clearTitles();
    QString m_kind;
    QString m_path;
    QString m_folder;
    SheetCells m_sheet;
    QList<std::pair<int, QString>> m_titles; // column, title
    QHash<QString, int> m_chosen;            // fieldname -> matched column
};
