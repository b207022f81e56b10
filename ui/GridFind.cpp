/*
 * Builds the grid's find dialog and runs each search through GridFindNext, starting from the
 * grid's current record. The column combo lists the visible columns, apart from the row-number
 * column, in their on-screen order. m_columns maps each combo entry after the first to its logical
 * column. A match moves the grid's current record and scrolls to it; a miss only shows 未找到 in the
 * status label.
 */
#include "GridFind.h"

#include "DbGrid.h"

#include "DataSet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

GridFindDlg::GridFindDlg(DbGrid* grid) : QDialog(grid), m_grid(grid)
{
    setWindowTitle(QStringLiteral("查找"));
    auto* form = new QFormLayout;
    FindText = new QLineEdit(this);
    FindColumn = new QComboBox(this);
    FindColumn->addItem(QStringLiteral("全部列"));
    // Walking positions rather than logical indexes makes the list follow the columns as the
    // operator arranged them.
    for (int p = 0; p < grid->ColumnCount(); ++p) {
        const int c = grid->ColumnAtPosition(p);
        if (c < 0 || !grid->ColumnVisible(c) || grid->Column(c).RowNumber)
            continue;
        FindColumn->addItem(grid->Column(c).Title);
        m_columns << c;
    }
    FindMatch = new QComboBox(this);
    FindMatch->addItems(
        {QStringLiteral("字段任意部分"), QStringLiteral("整个字段"), QStringLiteral("字段开头")});
    CaseSensitive = new QCheckBox(QStringLiteral("区分大小写"), this);
    Backward = new QCheckBox(QStringLiteral("向上查找"), this);
    form->addRow(QStringLiteral("查找内容："), FindText);
    form->addRow(QStringLiteral("查找范围："), FindColumn);
    form->addRow(QStringLiteral("匹配："), FindMatch);
    auto* opts = new QHBoxLayout;
    opts->addWidget(CaseSensitive);
    opts->addWidget(Backward);
    opts->addStretch();
    form->addRow(opts);
    Status = new QLabel(this);
    auto* find = new QPushButton(QStringLiteral("查找下一个"), this);
    find->setDefault(true);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Status, 1);
    buttons->addWidget(find);
    buttons->addWidget(close);
    auto* v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addLayout(buttons);
    connect(find, &QPushButton::clicked, this, [this] { FindNext(); });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
}

bool GridFindDlg::FindNext()
{
    if (!m_grid)
        return false;
    const int sel = FindColumn->currentIndex();
    // Entry 0 (全部列) maps to -1, meaning every column; entry n maps to m_columns[n-1], so entry 2
    // is the second column listed.
    const int column = sel <= 0 ? -1 : m_columns.value(sel - 1, -1);
    const bool forward = !Backward->isChecked();
    int from = m_grid->CurrentRecord();
    // With no current record, a backward search starts past the last row so that it can reach the
    // last record; a forward search from -1 starts at the first record.
    if (from < 0 && !forward)
        from = m_grid->model()->rowCount();
    const int row = GridFindNext(m_grid, FindText->text(), column, FindMatch->currentIndex(),
                                 CaseSensitive->isChecked(), from, forward);
    if (row < 0) {
        Status->setText(QStringLiteral("未找到"));
        return false;
    }
    Status->clear();
    m_grid->SetCurrentRecord(row);
    m_grid->scrollTo(m_grid->currentIndex());
    return true;
}
