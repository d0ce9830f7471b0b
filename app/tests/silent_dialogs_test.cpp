// No button of the main window's dialogs is silent: the HF frequency format, the KML export
// (also with a journal chosen for its source), the Configuration dialog, its Device Settings and
// a device's settings open as the operator opens them, and each push button of the dialog but
// OK, Cancel and Help is clicked once, on the dialog opened anew. Each must act (what the
// program shows changes, a window or dialog opens, the dialog closes) or say why (a box, a
// refusal, a word in the status bar or the dialog's own line). A box is answered Cancel or No,
// a dialog a button opens is closed as the operator closes it.
#include "silence_walk.h"

#include "sample_files.h"

#include "engine/device_config.h"
#include "engine/dial_config.h"
#include "engine/dial_profile.h"
#include "engine/modem_config.h"
#include "engine/radio_config.h"
#include "logs/kml_convert.h"
#include "mfc/dialog.h"
#include "shell/resource.h"
#include "testing/ui/modal_dialog.h"

#include <QDialog>
#include <QFileDialog>
#include <QTimer>

#include <algorithm>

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

    // The push buttons of `dialog` in sight and enabled, by id and text; OK, Cancel and Help only
    // with `all`.
    static std::vector<std::pair<UINT, std::string>> PushButtons(CDialog& dialog, bool all = false) {
        std::vector<std::pair<UINT, std::string>> found;
        for (QWidget* child : dialog.GetWidget()->findChildren<QWidget*>()) {
            CWnd* wnd = CWnd::FromWidget(child);
            if (!wnd || wnd->GetWidget() != child || !child->isVisible() || !child->isEnabled()) continue;
            if (wnd->GetClassName().CompareNoCase("Button") != 0) continue;
            const DWORD type = wnd->GetStyle() & BS_TYPEMASK;
            if (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON) continue;
            const UINT id = UINT(wnd->GetDlgCtrlID());
            if (!all && (id == IDOK || id == IDCANCEL || id == ID_HELP)) continue;
            CString text;
            wnd->GetWindowText(text);
            found.emplace_back(id, std::string(text));
        }
        return found;
    }

    // How the walk reaches a dialog: `act` is arranged to run on it once it is up, then what
    // opens it is done; the dialogs opened on the way are cancelled when `act` is done.
    using Act = std::function<void(CDialog&)>;
    using Reach = std::function<void(const Act&)>;
    // A dialog the main window's command `command` opens.
    Reach FromMenu(UINT command) {
        return [this, command](const Act& act) {
            WhenShown<CDialog>(act);
            main->SendMessage(WM_COMMAND, command);
            ProcessPendingEvents();
        };
    }
    // A dialog of kind Inner that button `button` of the dialog `outer` reaches opens, with
    // `prepare` done on the outer one first (a line of its list chosen).
    // The button is named by its id, or by its text when `button` is 0.
    template <class Inner>
    static Reach Through(Reach outer, UINT button, Act prepare = {}, std::string text = {}) {
        return [outer, button, prepare, text](const Act& act) {
            outer([&](CDialog& dialog) {
                if (prepare) prepare(dialog);
                UINT id = button;
                for (const auto& [candidate, shown] : PushButtons(dialog, true))
                    if (!id && shown == text) id = candidate;
                WhenShown<Inner>([&act](Inner& inner) { act(inner); });
                dialog.SendMessage(WM_COMMAND, MAKEWPARAM(WORD(id), BN_CLICKED), 0);
                ProcessPendingEvents();
                if (QApplication::activeModalWidget() == dialog.GetWidget()) dialog.EndDialog(IDCANCEL);
            });
        };
    }

    // Opens the dialog once for its buttons, then once for each button; the buttons clicked
    // are counted in `clicked`. `prepare` is done on the dialog before its buttons are read and
    // before each click.
    void WalkDialog(const std::string& name, const Reach& reach, const Act& prepare = {}) {
        SCOPED_TRACE(name);
        std::vector<std::pair<UINT, std::string>> buttons;
        bool opened = false;
        reach([&](CDialog& dialog) {
            opened = true;
            if (prepare) prepare(dialog);
            buttons = PushButtons(dialog);
            dialog.EndDialog(IDCANCEL);
        });
        ProcessPendingEvents();
        ASSERT_TRUE(opened) << name << " did not open";
        for (const auto& [id, text] : buttons) {
            bool toldWhy = false, acted = false, found = false;
            reach([&, id = id](CDialog& dialog) {
                if (prepare) prepare(dialog);
                CWnd* button = dialog.GetDlgItem(int(id));
                found = button && button->GetWidget()->isVisible() && button->GetWidget()->isEnabled();
                if (!found) return dialog.EndDialog(IDCANCEL);
                QWidget* outer = dialog.GetWidget();
                // A dialog the button opens is closed as the operator closes it.
                int nested = 0;
                QWidget* last = nullptr;
                int patience = 0;
                QTimer answerer;
                QObject::connect(&answerer, &QTimer::timeout, [&] {
                    QWidget* modal = QApplication::activeModalWidget();
                    if (!modal || modal == outer) return;
                    if (modal != last) {
                        ++nested;
                        patience = 0;
                        last = modal;
                    }
                    CloseAsTheOperatorDoes(modal, patience++);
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
            ProcessPendingEvents();
            clicked += found ? 1 : 0;
            if (found && !toldWhy && !acted)
                silent.push_back(name + ": button \"" + text + "\" " + std::to_string(id));
        }
    }

    // Closes a dialog a button opened as the operator closes it: with its Cancel button, else
    // with the one button that ends it (a dialog with OK or Done alone), else with Escape; one
    // still there after many tries is rejected. A dialog's own Escape may do something else
    // (the dial-up sites give Escape to their Calling Profiles button), so it comes last. The
    // click is queued: a dialog it opens is answered by the next tick.
    static void CloseAsTheOperatorDoes(QWidget* modal, int tries) {
        if (tries > 40) {
            if (auto* dialog = qobject_cast<QDialog*>(modal)) return dialog->reject();
            return void(modal->close());
        }
        if (tries % 4 != 0) return; // a click is given time to end the dialog
        CWnd* wnd = CWnd::FromWidget(modal);
        if (wnd && tries < 20) {
            CWnd* cancel = nullptr;
            CWnd* closing = nullptr;
            for (QWidget* child : modal->findChildren<QWidget*>()) {
                CWnd* control = CWnd::FromWidget(child);
                if (!control || control->GetWidget() != child || !child->isVisible() || !child->isEnabled() ||
                    control->GetClassName().CompareNoCase("Button") != 0)
                    continue;
                const DWORD type = control->GetStyle() & BS_TYPEMASK;
                if (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON) continue;
                CString text;
                control->GetWindowText(text);
                std::string plain(text);
                plain.erase(std::remove(plain.begin(), plain.end(), '&'), plain.end());
                if (plain == "Cancel") cancel = control;
                if (!closing && (plain == "OK" || plain == "Ok" || plain == "Done" || plain == "Close"))
                    closing = control;
            }
            if (CWnd* button = cancel ? cancel : closing) {
                const std::shared_ptr<const bool> life = button->LifeToken();
                QTimer::singleShot(0, [button, life] {
                    if (*life) button->SendMessage(BM_CLICK);
                });
                return;
            }
        }
        QApplication::postEvent(modal, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, {}));
        QApplication::postEvent(modal, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, {}));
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
        WalkDialog(dialog.name, FromMenu(dialog.command));
    EXPECT_GT(clicked, 0) << "no dialog showed a button to click";
    ExpectNoneSilent();
}

// The KML Export Tool with a journal for its source, chosen through its chooser as the operator
// chooses it: converting, opening the result and choosing again act on a file that is there.
TEST_F(SilentDialogs, EveryButtonOfTheKmlExportToolWithAJournalChosenActsOrSaysWhy) {
    CloseWindows();
    const std::string journal = SampleJournal();
    WalkDialog("KML Export Tool, a journal chosen", FromMenu(ID_KML_EXPORT), [&journal](CDialog& dialog) {
        bool shown = false;
        WhenFileDialogShown([&](QFileDialog* chooser) {
            shown = true;
            TypeFileName(chooser, journal);
            static_cast<QDialog*>(chooser)->accept();
        });
        dialog.SendMessage(WM_COMMAND, MAKEWPARAM(WORD(IDC_KML_CHOOSE_SOURCE), BN_CLICKED), 0);
        ProcessPendingEvents();
        EXPECT_TRUE(shown) << "no chooser for the source";
    });
    EXPECT_GT(clicked, 2) << "the tool showed few buttons to click";
    ExpectNoneSilent();
}

} // namespace

namespace {

// A line of a dialog's device list chosen, as the operator chooses a device: the first (a radio)
// or the last (the sample's GPS receiver).
void ChooseDevice(CDialog& dialog, bool last) {
    auto* devices = dynamic_cast<CRadioConfig*>(&dialog);
    const int lines = devices ? devices->m_summary.GetItemCount() : 0;
    if (lines > 0)
        devices->m_summary.SetItemState(last ? lines - 1 : 0, LVIS_SELECTED | LVIS_FOCUSED,
                                        LVIS_SELECTED | LVIS_FOCUSED);
}
void ChooseFirstDevice(CDialog& dialog) {
    ChooseDevice(dialog, false);
}
void ChooseLastDevice(CDialog& dialog) {
    ChooseDevice(dialog, true);
}

// No button of File > Configuration, of its Device Settings and of a device's settings is
// silent: each dialog a button opens is closed as the operator closes it (Cancel, else OK),
// never with an Escape the dialog gives to another of its buttons.
TEST_F(SilentDialogs, EveryButtonOfTheConfigurationAndDeviceSettingsActsOrSaysWhy) {
    CloseWindows();
    const Reach configuration = FromMenu(ID_CONFIGURATION);
    const Reach devices = Through<CRadioConfig>(configuration, IDC_DEVICE_SETTINGS);
    WalkDialog("Configuration", configuration);
    WalkDialog("Device Settings", devices);
    WalkDialog("Device Settings, a radio chosen", devices, ChooseFirstDevice);
    WalkDialog("Device Settings, the GPS receiver chosen", devices, ChooseLastDevice);
    WalkDialog("a device's settings",
               Through<CDeviceConfig>(devices, 0, ChooseFirstDevice, "Radio Settings"));
    EXPECT_GT(clicked, 10) << "the dialogs showed few buttons to click";
    ExpectNoneSilent();
}

} // namespace
