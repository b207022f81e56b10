#pragma once

#include <QIcon>
#include <QString>

class QAbstractButton;
class QAction;
class QToolButton;
class QWidget;

// Pictures of toolbar buttons and menu items, from the icon set shipped in
// share/velmora/icons (a PNG per name and size, e.g. 16x16/list-add.png). A
// name that is not there gives an empty icon, so a missing file never stops
// a window.
QIcon AppIcon(const QString& name);
// Sets the picture of a button or an action; an empty name leaves it bare.
void SetIcon(QAbstractButton* button, const QString& name);
void SetIcon(QAction* action, const QString& name);

// A toolbar button of a window's own bar: the picture above the caption, as
// desktop accounting programs draw their toolbars, never taking the focus
// from the fields. A narrow window squeezes it instead of growing.
QToolButton* MakeToolButton(QWidget* bar, const char* object, const char* text, const char* icon);
