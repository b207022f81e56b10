/*
 * Turns a grid's named column into editable tick boxes, visible only when several rows may be
 * picked.
 */
#include "TickColumn.h"

#include "DbGrid.h"

void ShowTickColumn(DbGrid* grid, const QString& field, bool multi)
{
    const int c = grid->ColumnByField(field);
    if (c < 0)
        return;
    // The column is taken by value, so the changes take effect only through SetColumn.
    GridColumn tick = grid->Column(c);
    tick.Checkboxes = true;
    tick.ReadOnly = false;
    tick.Visible = multi;
    grid->SetColumn(c, tick);
}
