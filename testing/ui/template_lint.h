// The dialog template lint: builds a template offscreen with the pinned platform and reports
// what an operator would meet: two controls with one id, controls that overlap, and text that
// does not fit its control's box. Group boxes, frames and controls created hidden may overlap
// others; statics may share IDC_STATIC.
//
//   for (const std::string& problem : LintRegisteredDialogTemplates()) ADD_FAILURE() << problem;
#pragma once

#include "mfc/dialog_template.h"

#include <string>
#include <vector>

// Each problem as one line: "control 1002 "Port:" text needs 48 x 13 pixels, has 40 x 13".
std::vector<std::string> LintDialogTemplate(const DialogTemplate& dialog);
// Every dialog template of every module on the resource chain; each line starts with the
// module's name and the template's id.
std::vector<std::string> LintRegisteredDialogTemplates();
