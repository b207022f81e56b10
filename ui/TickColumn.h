#pragma once

class DbGrid;
class QString;

// The tick column of a picker whose layout names it but keeps it hidden:
// when the picker is opened to take several rows ("多选加入") the column is
// shown as tick boxes the clerk sets with a click or the space bar;
// otherwise it stays hidden. A grid without the field is left alone.
void ShowTickColumn(DbGrid* grid, const QString& field, bool multi);
