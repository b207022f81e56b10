#pragma once

#include <QKeySequence>

class QToolButton;

// Gives a toolbar button that takes no focus a key of its own, named in its
// tool tip, so that a window's buttons are reached by keyboard alone. A
// hidden or disabled button ignores its key; only the active window's
// buttons take them.
void SetButtonKey(QToolButton* button, const QKeySequence& key);
