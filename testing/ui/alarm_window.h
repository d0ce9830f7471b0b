// The alarm window as the operator reads it: an alarm that keeps sounding shows it, its caption
// names the level and its four lines say what raised the alarm.
//
//   EXPECT_EQ(ShownAlarm(), (std::vector<std::string>{"Alarm Level 1 Activated!", "RF Band Scope",
//                                                      "Threshold Activity", "", "25.045000"}));
#pragma once

#include "mfc/dialog.h"
#include "mfc/tests/ui_environment.h"

#include <QApplication>
#include <QWidget>

#include <string>
#include <vector>

// The caption and the four lines of the alarm window shown once pending events ran; empty
// while none is shown.
inline std::vector<std::string> ShownAlarm() {
    // The window's four line controls, as the engine's form numbers them.
    constexpr int kFirstLine = 10092, kLastLine = 10095;
    ProcessPendingEvents();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = dynamic_cast<CDialog*>(CWnd::FromWidget(widget));
        if (!dialog || !widget->isVisible()) continue;
        CString text;
        dialog->GetWindowText(text);
        if (std::string(text).rfind("Alarm Level ", 0) != 0) continue;
        std::vector<std::string> shown{std::string(text)};
        for (int id = kFirstLine; id <= kLastLine; ++id) {
            dialog->GetDlgItemText(id, text);
            shown.emplace_back(text);
        }
        return shown;
    }
    return {};
}
