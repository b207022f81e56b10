#pragma once

// What the master-data dialogs share: the code box with 自动编码 and the
// typed prefix, and saving with its question and refusals.

#include "MasterOps.h"

class QCheckBox;
class QDialog;
class QLineEdit;
class QWidget;

// Ticked: the code box shows "自动编码", is disabled and the name takes the
// focus; unticked: the code box is emptied, enabled and focused.
void ApplyAutoCode(QLineEdit* code, const QCheckBox* zdnum, QWidget* name);
// Typing the family's prefix alone (no digit after it) switches to
// automatic numbering.
void WatchCodePrefix(QLineEdit* code, QCheckBox* zdnum, const QString& prefix);
// Whether an edit may change a stored code: not one of the automatic
// series, and not one a bill or another record already names.
bool CodeEditable(const MasterKind& k, const QString& code);

// Saves through SaveMaster, asking the same-name question first where the
// family asks it. A refusal is shown and focuses the box it is about; a
// stale edit is shown and closes the dialog. The outcome's kind is Saved
// only when the record was saved.
SaveOutcome SaveFromDialog(const MasterKind& k, SaveRequest& r, QWidget* code, QWidget* name,
                           QDialog* dialog);
