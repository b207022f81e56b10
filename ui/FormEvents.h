#pragma once

#include <functional>

class QAbstractButton;
class QObject;

// Binds a button's click to a handler that runs as one user action
// (RunAction): a failed check ends it quietly. A form that binds a button
// again replaces the earlier handler, so a derived form binds its own
// handler, which first calls the base form's handler of the same name and
// then does its own work.
void BindClick(QAbstractButton* button, QObject* context, std::function<void()> handler);
