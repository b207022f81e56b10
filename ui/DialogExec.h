#pragma once

#include <functional>

class QDialog;

// Runs a window's modal dialog (column dialog, print preview, pickers ...).
// The program shows it with exec(); a test installs a runner that drives the
// dialog's buttons and returns at once, so that no test waits on a modal
// dialog.
using DialogRunner = std::function<int(QDialog&)>;
int ExecDialog(QDialog& dialog);
// Installs a runner (empty: exec()); returns the previous one.
DialogRunner SetDialogRunner(DialogRunner runner);
