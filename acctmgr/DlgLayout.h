#pragma once

// Small layout helpers shared by the manager's dialogs.

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace dbacct {

namespace DlgLayout {

// A labelled line edit on the next row of a grid.
inline QLineEdit* Field(QGridLayout* grid, const QString& label, const char* name,
                        bool readOnly = false)
{
    const int row = grid->rowCount();
    QWidget* parent = grid->parentWidget();
    grid->addWidget(new QLabel(label, parent), row, 0, Qt::AlignRight);
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(readOnly);
    e->setMinimumWidth(240);
    grid->addWidget(e, row, 1);
    return e;
}

// A row of buttons, right-aligned; none reacts to Enter on its own.
inline QHBoxLayout* Buttons(const QList<QPushButton*>& buttons)
{
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QPushButton* b : buttons) {
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    return row;
}

} // namespace DlgLayout

} // namespace dbacct
