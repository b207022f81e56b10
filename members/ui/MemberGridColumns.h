#pragma once

#include "DbGrid.h"

// Columns of the member dialogs' grids built in code.
inline GridColumn MemberGridCol(const char* field, const char* title, int width, bool edit = false,
                                bool button = false)
{
    GridColumn c;
    c.FieldName = QString::fromLatin1(field);
    c.Title = QString::fromUtf8(title);
    c.Width = width;
    c.ReadOnly = !edit;
    c.EditButton = button;
    return c;
}

// The "序号" column numbering the rows.
inline GridColumn MemberRowNumberCol()
{
    GridColumn c;
    c.Title = QStringLiteral("序号");
    c.Width = 36;
    c.RowNumber = true;
    return c;
}
