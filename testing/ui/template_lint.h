// The dialog template lint: builds a template offscreen with the pinned platform and reports
// what an operator would meet: two controls with one id, controls that overlap, text that does
// not fit its control's box, and the faults listed below. Group boxes, frames and controls created hidden may
// overlap others; statics may share IDC_STATIC.
//
//   for (const std::string& problem : LintRegisteredDialogTemplates()) ADD_FAILURE() << problem;
#pragma once

#include "mfc/dialog_template.h"
#include "mfc/wnd.h"

#include <string>
#include <vector>

// Each problem as one line: "control 1002 "Port:" text needs 48 x 13 pixels, has 40 x 13".
// Besides: a form that lays itself out larger than a small screen shows, a drop-down list narrower than its
// entries, a "..." button not right beside its field, a control clipped by its group box, and
// a dialog that Escape does not close.
std::vector<std::string> LintDialogTemplate(const DialogTemplate& dialog);
// The same for a dialog that is up, as its initialisation filled it (its lists' entries
// included); neither its size nor Escape is tried.
std::vector<std::string> LintDialogWindow(CWnd& dialog);
// Every dialog template of every module on the resource chain; each line starts with the
// module's name and the template's id.
std::vector<std::string> LintRegisteredDialogTemplates();
