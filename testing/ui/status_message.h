// What the main frame's status bar shows in its message pane now: where a refusal tells the
// operator why nothing happened.
//
//   EXPECT_EQ(MainStatusMessage(), "SIMVHF-1 is in use by its radio window");
#pragma once

#include "mfc/win_app.h"
#include "mfc/wnd.h"

#include <QStatusBar>
#include <QWidget>

#include <string>

inline std::string MainStatusMessage() {
    CWnd* frame = AfxGetMainWnd();
    QWidget* widget = frame ? frame->GetWidget() : nullptr;
    auto* bar = widget ? widget->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    return bar ? bar->currentMessage().toLocal8Bit().toStdString() : std::string();
}
