// No button of the main window's dialogs is silent: the HF frequency format and the KML export
// open as their menu items open them, and each push
// button of the dialog but OK, Cancel and Help is clicked once, on the dialog opened anew. Each
// must act (what the program shows changes, a window or dialog opens, the dialog closes) or say
// why (a box, a refusal, a word in the status bar). A box is answered Cancel or No, a dialog a
// button opens is answered Escape.
#include "silence_walk.h"

#include "mfc/dialog.h"
#include "testing/ui/modal_dialog.h"

#include <QTimer>

namespace {

::testing::Environment* const silence_radios = ::testing::AddGlobalTestEnvironment(new SilenceRadios);

class SilentDialogs : public SilenceWalk {
protected:
    void SetUp() override {
        SilenceWalk::SetUp();
        sweep.reset(); // the dialogs are driven here, not answered
        previousBox_ =
            SetMessageBoxHook([this](HWND, const std::string& text, const std::string&, UINT type) {
                ++boxes_;
                lastBox_ = text;
                switch (type & MB_TYPEMASK) {
                case MB_OKCANCEL:
                case MB_YESNOCANCEL:
                case MB_RETRYCANCEL:
                    return IDCANCEL;
                case MB_YESNO:
                    return IDNO;
                case MB_ABORTRETRYIGNORE:
                    return IDABORT;
                default:
                    return IDOK;
                }
            });
        previousBeep_ = SetMessageBeepHook([](UINT) {});
    }
    void TearDown() override {
        SetMessageBoxHook(previousBox_);
        SetMessageBeepHook(previousBeep_);
    }

    // The push buttons of `dialog` in sight and enabled, by id and text.
    static std::vector<std::pair<UINT, std::string>> PushButtons(CDialog& dialog) {
        std::vector<std::pair<UINT, std::string>> found;
        for (QWidget* child : dialog.GetWidget()->findChildren<QWidget*>()) {
            CWnd* wnd = CWnd::FromWidget(child);
            if (!wnd || wnd->GetWidget() != child || !child->isVisible() || !child->isEnabled()) continue;
            if (wnd->GetClassName().CompareNoCase("Button") != 0) continue;
            const DWORD type = wnd->GetStyle() & BS_TYPEMASK;
            if (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON) continue;
            const UINT id = UINT(wnd->GetDlgCtrlID());
            if (id == IDOK || id == IDCANCEL || id == ID_HELP) continue;
            CString text;
            wnd->GetWindowText(text);
            found.emplace_back(id, std::string(text));
        }
        return found;
    }

    // Opens the dialog of `command` once for its buttons, then once for each button; the
    // buttons clicked are counted in `clicked`.
    void WalkDialog(const std::string& name, UINT command) {
        SCOPED_TRACE(name);
        std::vector<std::pair<UINT, std::string>> buttons;
        bool opened = false;
        WhenShown<CDialog>([&](CDialog& dialog) {
            opened = true;
            buttons = PushButtons(dialog);
            dialog.EndDialog(IDCANCEL);
        });
        main->SendMessage(WM_COMMAND, command);
        ProcessPendingEvents();
        ASSERT_TRUE(opened) << name << " did not open";
        for (const auto& [id, text] : buttons) {
            bool toldWhy = false, acted = false, found = false;
            WhenShown<CDialog>([&, id = id](CDialog& dialog) {
                CWnd* button = dialog.GetDlgItem(int(id));
                found = button && button->GetWidget()->isVisible() && button->GetWidget()->isEnabled();
                if (!found) return dialog.EndDialog(IDCANCEL);
                QWidget* outer = dialog.GetWidget();
                // A dialog the button opens is answered Escape, then closed.
                int nested = 0, patience = 0;
                QTimer answerer;
                QObject::connect(&answerer, &QTimer::timeout, [&] {
                    QWidget* modal = QApplication::activeModalWidget();
                    if (!modal || modal == outer) return;
                    ++nested;
                    if (++patience < 20)
                        QApplication::postEvent(modal, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, {}));
                    else if (auto* inner = qobject_cast<QDialog*>(modal))
                        inner->reject();
                    else
                        modal->close();
                });
                answerer.start(25);
                const int boxes = boxes_;
                const unsigned refusals = RefusalsShown();
                if (auto* window = qobject_cast<QMainWindow*>(main->GetWidget());
                    window && window->statusBar())
                    window->statusBar()->clearMessage();
                const std::string status = StatusMessage(main);
                const std::string shown = WhatIsShown();
                const QPointer<QWidget> alive(outer);
                button->SendMessage(BM_CLICK);
                ProcessPendingEvents();
                const auto told = [&] {
                    return boxes_ != boxes || nested > 0 || RefusalsShown() != refusals ||
                           StatusMessage(main) != status;
                };
                const auto changed = [&] { return !alive || !alive->isVisible() || WhatIsShown() != shown; };
                RunUntil([&] { return told() || changed(); }, 10000);
                toldWhy = told();
                acted = changed();
                answerer.stop();
                if (alive && alive->isVisible() && QApplication::activeModalWidget() == outer)
                    dialog.EndDialog(IDCANCEL);
            });
            main->SendMessage(WM_COMMAND, command);
            ProcessPendingEvents();
            clicked += found ? 1 : 0;
            if (found && !toldWhy && !acted)
                silent.push_back(name + ": button \"" + text + "\" " + std::to_string(id));
        }
    }

    int clicked = 0;

private:
    MessageBoxHook previousBox_;
    MessageBeepHook previousBeep_;
    int boxes_ = 0;
    std::string lastBox_;
};

TEST_F(SilentDialogs, EveryButtonOfTheMainWindowsDialogsActsOrSaysWhy) {
    CloseWindows();
    const struct {
        const char* name;
        UINT command;
    } dialogs[] = {{"HF Frequency Format", ID_HF_FREQUENCY_FORMAT}, {"KML Export Tool", ID_KML_EXPORT}};
    for (const auto& dialog : dialogs)
        WalkDialog(dialog.name, dialog.command);
    EXPECT_GT(clicked, 0) << "no dialog showed a button to click";
    ExpectNoneSilent();
}

} // namespace
