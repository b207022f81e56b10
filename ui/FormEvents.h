#pragma once

#include <functional>

class QAbstractButton;
class QObject;

// Connects a button's click to a handler that runs as one user action
// (RunAction): a failed check ends it quietly. Only the base forms connect
// their own buttons; a derived form changes what a button does through the
// base's virtual hooks, never by connecting the button again, so that the
// base's rights check always runs first.
void OnClick(QAbstractButton* button, QObject* context, std::function<void()> handler);
