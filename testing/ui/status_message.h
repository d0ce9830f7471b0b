// What the main frame's status bar shows in its message pane now: where a refusal tells the
// operator why nothing happened.
//
//   EXPECT_EQ(MainStatusMessage(), "SIMVHF-1 is in use by its radio window");
#pragma once

#include "mfc/win_app.h"
#include "mfc/wnd.h"

#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QWidget>

#include <memory>
#include <string>

inline std::string MainStatusMessage() {
    CWnd* frame = AfxGetMainWnd();
    QWidget* widget = frame ? frame->GetWidget() : nullptr;
    auto* bar = widget ? widget->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    return bar ? bar->currentMessage().toLocal8Bit().toStdString() : std::string();
}

// What the operator reads in that pane: the message, or while there is none, what stands beneath
// the messages (a refusal that lasts until it is mended).
inline std::string MainStatusLine() {
    const std::string message = MainStatusMessage();
    if (!message.empty()) return message;
    CWnd* frame = AfxGetMainWnd();
    QWidget* widget = frame ? frame->GetWidget() : nullptr;
    auto* bar = widget ? widget->findChild<QStatusBar*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    std::string standing;
    if (bar)
        for (QLabel* label : bar->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
            if (!label->isHidden() && !label->text().isEmpty())
                standing += label->text().toLocal8Bit().toStdString();
    return standing;
}

// For as long as it lives, `frame` is the program's main window and has a status bar: a view
// test's host frame then shows what its refusals say. A test program without an application
// object gets one for that while.
//
//   const MainWindowShowingRefusals shown(host);
class MainWindowShowingRefusals {
public:
    explicit MainWindowShowingRefusals(CWnd& frame) {
        if (!AfxGetApp()) own_ = std::make_unique<CWinApp>("Veltrim");
        app_ = AfxGetApp();
        previous_ = app_->m_pMainWnd;
        app_->m_pMainWnd = &frame;
        if (auto* window = qobject_cast<QMainWindow*>(frame.GetWidget())) window->statusBar();
    }
    ~MainWindowShowingRefusals() { app_->m_pMainWnd = previous_; }
    MainWindowShowingRefusals(const MainWindowShowingRefusals&) = delete;
    MainWindowShowingRefusals& operator=(const MainWindowShowingRefusals&) = delete;

private:
    std::unique_ptr<CWinApp> own_;
    CWinApp* app_ = nullptr;
    CWnd* previous_ = nullptr;
};
