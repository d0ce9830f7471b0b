// Problems found in the user's files that are handled quietly (a protected value that cannot
// be read, a dial string that does not fit) are reported here, so that they are not lost
// and never shown as garbage. Texts never carry a secret.
//
// Without a hook a report goes to standard error; tests install a hook to collect them.
#pragma once

#include <functional>
#include <string>

using ProblemReportHook = std::function<void(const std::string& text)>;

// Answers the hook it replaced; an empty hook restores the default.
ProblemReportHook SetProblemReportHook(ProblemReportHook hook);
void ReportProblem(const std::string& text);
