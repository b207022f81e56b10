/*
 * Sets a tool button's shortcut and replaces its tool tip with its text followed by the key, as
 * "新增 (F1)".
 */
#include "ButtonKeys.h"

#include <QToolButton>

void SetButtonKey(QToolButton* button, const QKeySequence& key)
{
    button->setShortcut(key);
    button->setToolTip(button->text() + QStringLiteral(" (") +
                       key.toString(QKeySequence::NativeText) + QLatin1Char(')'));
}
