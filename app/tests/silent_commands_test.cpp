// No command is silent: the radio window of each sample and emulated radio is opened with its
// radio up, then with its cable pulled (the emulator gone while the window runs), then opened
// again on the radio that is gone (it never answers); every command of its menus and tool bars
// is chosen once, as the command sweep chooses it, and while the radio does not run each push
// button of its forms is clicked once. Each must act (a window or a dialog opens or closes, what
// the program shows changes) or say why (a box, a refusal or a word in the status bar); a
// command the gate refuses must do nothing more, and none may meet the radio's bare failure to
// open. The set-up wizard's Internet task is finished too. A command that fails is named.
#include "command_sweep.h"
#include "emulated_sample_radios.h"

#include "dravik/scan_app.h"
#include "instruments/instrument_widget.h"
#include "mfc/control_bar.h"
#include "mfc/menu.h"
#include "mfc/refusal.h"
#include "mfc/view.h"
#include "radio/RadioFrame.h"
#include "radio/radioview.h"
#include "radio/tests/panel_state.h"
#include "testing/radio_emulator.h"
#include "testing/ui/modal_dialog.h"
#include "toolkit/tool_bar.h"
#include "win/dialogs.h"
#include "wizard/wizard.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>

#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace {

class SilenceRadios : public ::testing::Environment {
public:
    void TearDown() override { radios.Stop(); }
    static bool Start() {
        return radios.Start([](PcrEmulator& pcr) { pcr.SetSignal(7200000, 90); });
    }
    static inline EmulatedSampleRadios radios;
};

::testing::Environment* const silence_radios = ::testing::AddGlobalTestEnvironment(new SilenceRadios);

// What the program shows, as far as a command can change it: the windows and widgets in sight,
// the state of every action, button, list, tab and text, and each radio panel's controls.
std::string WhatIsShown() {
    // The bars and forms brought up to date as the idle pass does, and each menu as it opens.
    if (auto* app = dynamic_cast<CWinApp*>(CScanApp::GetScanApp())) app->OnIdle(0);
    std::ostringstream shown;
    std::function<void(QMenu*)> open = [&](QMenu* menu) {
        QMetaObject::invokeMethod(menu, "aboutToShow", Qt::DirectConnection);
        for (QAction* item : menu->actions()) {
            if (item->menu()) open(item->menu());
            // By its text: a menu may make its items again each time it opens.
            shown << "item " << item->text().toStdString() << " " << item->isChecked() << item->isEnabled()
                  << item->isVisible() << "\n";
        }
    };
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<QMainWindow*>(top);
            window && window->isVisible() && window->menuBar())
            for (QAction* item : window->menuBar()->actions())
                if (item->menu()) open(item->menu());
    for (QWidget* top : QApplication::topLevelWidgets()) {
        // A tip comes and goes with the pointer, not with a command.
        if (!top->isVisible() || top->windowType() == Qt::ToolTip) continue;
        shown << "window " << top << " \"" << top->windowTitle().toStdString() << "\"\n";
        for (QWidget* widget : top->findChildren<QWidget*>()) {
            // The status bar's clock panes tick by themselves; its message is told apart.
            if (!widget->isVisible() || qobject_cast<QStatusBar*>(widget->parentWidget())) continue;
            shown << widget << (widget->isEnabled() ? "" : " disabled");
            if (auto* sub = qobject_cast<QMdiSubWindow*>(widget))
                shown << " \"" << sub->windowTitle().toStdString();
            if (auto* label = qobject_cast<QLabel*>(widget)) shown << " " << label->text().toStdString();
            if (auto* edit = qobject_cast<QLineEdit*>(widget)) shown << " " << edit->text().toStdString();
            if (auto* button = qobject_cast<QAbstractButton*>(widget)) shown << " " << button->isChecked();
            if (auto* combo = qobject_cast<QComboBox*>(widget)) shown << " " << combo->currentIndex();
            if (auto* tabs = qobject_cast<QTabBar*>(widget)) {
                shown << " " << tabs->currentIndex();
                for (int tab = 0; tab < tabs->count(); ++tab)
                    shown << " [" << tabs->tabText(tab).toStdString() << "]";
            }
            if (auto* stack = qobject_cast<QStackedWidget*>(widget)) shown << " " << stack->currentIndex();
            if (auto* list = qobject_cast<QAbstractItemView*>(widget); list && list->model())
                shown << " " << list->model()->rowCount() << "x" << list->model()->columnCount();
            if (auto* sub = qobject_cast<QMdiSubWindow*>(widget))
                shown << " " << sub->geometry().x() << "," << sub->geometry().y() << " " << sub->width()
                      << "x" << sub->height() << (sub->isMaximized() ? " maximized" : "");
            // An instrument shows its values: a lamp lit, a switch thrown, a caption.
            if (auto* instrument = dynamic_cast<const InstrumentWidget*>(widget))
                for (const PropertyRole& role : instrument->Kind().properties)
                    std::visit(
                        [&shown](const auto& value) {
                            using T = std::decay_t<decltype(value)>;
                            if constexpr (!std::is_same_v<T, std::monostate>) shown << " " << value;
                        },
                        instrument->GetProperty(role.dispid));
            shown << "\n";
        }
        for (QAction* action : top->findChildren<QAction*>())
            if (!qobject_cast<QMenu*>(action->parent()))
                shown << "action " << action->text().toStdString() << " " << action->isChecked()
                      << action->isEnabled() << action->isVisible() << "\n";
    }
    return shown.str();
}

// The program's windows in sight.
std::set<QWidget*> VisibleWindows() {
    std::set<QWidget*> shown;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->windowType() != Qt::ToolTip) shown.insert(top);
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QMdiSubWindow* sub : top->findChildren<QMdiSubWindow*>())
            if (sub->isVisible()) shown.insert(sub);
    return shown;
}

// Whether the operator can choose command `id` now: an item of the main window's menus or a
// button of `frame`'s tool bars that shows it enabled (the idle pass and the menus' opening have
// brought them up to date). One that neither shows is taken as choosable.
bool Choosable(CMDIFrameWnd* main, CFrameWnd* frame, UINT id) {
    bool found = false;
    std::function<bool(QMenu*)> inMenu = [&](QMenu* menu) {
        for (QAction* item : menu->actions()) {
            if (item->menu() && inMenu(item->menu())) return true;
            if (CMenu::CommandOf(item) != id) continue;
            found = true;
            if (item->isVisible() && item->isEnabled()) return true;
        }
        return false;
    };
    if (auto* window = qobject_cast<QMainWindow*>(main->GetWidget()); window && window->menuBar())
        for (QAction* top : window->menuBar()->actions())
            if (top->menu() && inMenu(top->menu())) return true;
    for (QWidget* child : frame->GetWidget()->findChildren<QWidget*>())
        if (auto* bar = dynamic_cast<CXTPToolBar*>(CWnd::FromWidget(child)); bar && bar->GetWidget() == child)
            for (int i = 0; i < bar->GetControlCount(); ++i)
                if (CXTPControl* control = bar->GetControl(i); control && control->GetID() == id) {
                    found = true;
                    QAction* action = control->GetAction();
                    if (action && action->isVisible() && action->isEnabled() && child->isVisible())
                        return true;
                }
    return !found;
}

// The main window's status-bar message: where a refusal or a notice is told.
std::string StatusMessage(CMDIFrameWnd* main) {
    auto* window = qobject_cast<QMainWindow*>(main->GetWidget());
    return window && window->statusBar() ? window->statusBar()->currentMessage().toStdString()
                                         : std::string();
}

// The text of command `id` in menu `menuId`, for the failure's line.
std::string MenuText(UINT menuId, UINT id) {
    std::string found;
    std::function<void(const std::vector<MenuItemResource>&)> walk = [&](const auto& items) {
        for (const MenuItemResource& item : items) {
            if (item.id == id && found.empty()) found = item.text;
            walk(item.items);
        }
    };
    if (const MenuResource* menu = AfxFindMenu(menuId)) walk(menu->items);
    return found;
}

// Watches each command of a sweep: what it told and what it changed.
class SilenceWatch {
public:
    SilenceWatch(CommandSweep& sweep, std::string where) : sweep_(sweep), where_(std::move(where)) {
        sweep.beforeCommand = [this](CFrameWnd* frame, UINT id) {
            life_ = frame->LifeToken();
            active_ = sweep_.main->MDIGetActive();
            boxes_ = sweep_.boxes;
            dialogs_ = sweep_.dialogs;
            refusals_ = RefusalsShown();
            windows_ = VisibleWindows();
            // A word the command shows is told apart from one shown before it.
            if (auto* window = qobject_cast<QMainWindow*>(sweep_.main->GetWidget());
                window && window->statusBar())
                window->statusBar()->clearMessage();
            status_ = StatusMessage(sweep_.main);
            shown_ = WhatIsShown(); // brings the menus and bars up to date first
            choosable_ = !label.empty() || Choosable(sweep_.main, frame, id);
        };
        sweep.afterCommand = [this](CFrameWnd*, UINT id, bool) {
            // A command its window shows hidden or disabled is not the operator's to choose.
            if (!choosable_) return;
            const auto told = [this] {
                return sweep_.boxes != boxes_ || sweep_.dialogs != dialogs_ || RefusalsShown() != refusals_ ||
                       StatusMessage(sweep_.main) != status_;
            };
            std::string now;
            const auto acted = [&] {
                if (!*life_ || sweep_.main->MDIGetActive() != active_) return true;
                now = WhatIsShown();
                return now != shown_;
            };
            // What the radio answers comes back through the engine's messages: a command is
            // given time to show it.
            RunUntil([&] { return told() || acted(); }, 5000);
            const bool toldWhy = told();
            const bool didSomething = acted();
            // A command the gate refuses does nothing else: nothing is asked or opened after it.
            const std::string refusal = RefusalsShown() != refusals_ ? LastRefusal() : std::string();
            const bool gateRefused =
                refusal.find(" is not answering: Resume Scanning tries it again") != std::string::npos ||
                refusal.find(" is not running in this window") != std::string::npos ||
                refusal.find(" is in use by another window") != std::string::npos;
            if (gateRefused &&
                (sweep_.boxes != boxes_ || sweep_.dialogs != dialogs_ || VisibleWindows() != windows_))
                silent.push_back(where_ + ": " + std::to_string(id) + " \"" + Label(id) +
                                 "\" went on after the gate refused it (" + refusal +
                                 "); last box: " + sweep_.lastBox + "; last dialog: " + sweep_.lastDialog);
            // A bare failure status is no reason: the command reached the radio past the gate.
            if (sweep_.boxes != boxes_ && sweep_.lastBox.find("Device Open") != std::string::npos &&
                sweep_.lastBox.find("Status: 0x") != std::string::npos)
                silent.push_back(where_ + ": " + std::to_string(id) + " \"" + Label(id) +
                                 "\" reached the radio past the gate: " + sweep_.lastBox);
            if (!toldWhy && !didSomething)
                silent.push_back(where_ + ": " + std::to_string(id) + " \"" + Label(id) + "\"");
        };
    }
    // What names the command in a failure's line: a form button's text, else its menu item's.
    std::string label;
    std::string Label(UINT id) const { return label.empty() ? MenuText(IDR_RADIO_CONTROL, id) : label; }
    ~SilenceWatch() {
        sweep_.beforeCommand = nullptr;
        sweep_.afterCommand = nullptr;
    }
    std::vector<std::string> silent;

private:
    CommandSweep& sweep_;
    std::string where_;
    std::shared_ptr<const bool> life_;
    CFrameWnd* active_ = nullptr;
    int boxes_ = 0;
    int dialogs_ = 0;
    unsigned refusals_ = 0;
    bool choosable_ = true;
    std::set<QWidget*> windows_;
    std::string status_;
    std::string shown_;
};

class SilentCommands : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SilenceRadios::Start());
        main = SilenceRadios::radios.program.Main();
        ASSERT_NE(main, nullptr);
        sweep = std::make_unique<CommandSweep>(main);
        sweep->withSelection = false;
    }
    // The radio window on `rig`, as Radio Control opens it; the open one when there is one.
    CommandSweep::Window RadioWindow(const std::string& rig) {
        return {"radio window on " + rig, 0, [this, rig]() -> CFrameWnd* {
                    for (CFrameWnd* frame = main->MDIGetActive(); frame;) {
                        auto* radio = dynamic_cast<CRadioFrame*>(frame);
                        if (radio && radio->m_pRig && radio->m_pRig->name == rig) return frame;
                        break;
                    }
                    ProgramWindows{main}.OpenRadioWindow(rig);
                    // A scanner's window opens once the scanner has answered, or has not.
                    RunUntil([&] { return dynamic_cast<CRadioFrame*>(main->MDIGetActive()) != nullptr; },
                             20000);
                    return main->MDIGetActive();
                }};
    }
    // Sweeps the window with every command watched; the silent ones are added to `silent`.
    void Walk(const std::string& rig, const std::string& state) {
        SCOPED_TRACE(rig + " " + state);
        Rig* radio = FindRigByName(rig.c_str());
        ASSERT_NE(radio, nullptr);
        // The View menu's choices are kept for the next opening: each walk meets the view the
        // window first had.
        const BYTE view = radio->ViewType;
        {
            SilenceWatch watch(*sweep, rig + " " + state);
            // The Window menu's arrangements place the windows, which one window already fills.
            sweep->Sweep(RadioWindow(rig), {ID_WINDOW_CASCADE, ID_WINDOW_TILE_HORZ, ID_WINDOW_TILE_VERT});
            // The forms' buttons while the radio does not run: each is refused at the gate or
            // works without the radio, and says so.
            if (state != "up") PressFormButtons(RadioWindow(rig), watch);
            silent.insert(silent.end(), watch.silent.begin(), watch.silent.end());
        }
        CloseRadioWindows();
        radio->ViewType = view;
        CScanApp::GetScanApp()->WriteProfileInt(radio->profileSection.c_str(), "ViewType", view);
    }
    // Each push button of the window's forms (its panel, its tabs, its bars), clicked once as the
    // operator clicks it, with the window opened again when a click closed it.
    void PressFormButtons(const CommandSweep::Window& window, SilenceWatch& watch) {
        CFrameWnd* frame = window.open();
        ASSERT_NE(frame, nullptr);
        std::vector<std::pair<std::string, UINT>> buttons; // the form's class, the button's id
        for (CWnd* button : FormButtons(frame))
            buttons.emplace_back(button->GetParent()->GetRuntimeClass()->m_lpszClassName,
                                 UINT(button->GetDlgCtrlID()));
        for (const auto& [form, id] : buttons) {
            frame = main->MDIGetActive();
            if (!frame) frame = window.open();
            ASSERT_NE(frame, nullptr);
            CWnd* button = nullptr;
            for (CWnd* candidate : FormButtons(frame))
                if (UINT(candidate->GetDlgCtrlID()) == id &&
                    form == candidate->GetParent()->GetRuntimeClass()->m_lpszClassName)
                    button = candidate;
            if (!button) continue; // the window shows it no more (a view the last click changed)
            CString text;
            button->GetWindowText(text);
            watch.label = "button \"" + std::string(text) + "\" of " + form;
            sweep->beforeCommand(frame, id);
            button->SendMessage(BM_CLICK);
            ProcessPendingEvents();
            sweep->afterCommand(frame, id, false);
            sweep->CloseOtherWindows(frame);
        }
        watch.label.clear();
    }
    // The push buttons in sight on the forms of `frame` (a dialog answers its own).
    static std::vector<CWnd*> FormButtons(CFrameWnd* frame) {
        std::vector<CWnd*> found;
        for (QWidget* child : frame->GetWidget()->findChildren<QWidget*>()) {
            CWnd* wnd = CWnd::FromWidget(child);
            if (!wnd || wnd->GetWidget() != child || !child->isVisible() || !child->isEnabled()) continue;
            if (wnd->GetClassName().CompareNoCase("Button") != 0) continue;
            const DWORD type = wnd->GetStyle() & BS_TYPEMASK;
            if (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON) continue;
            CWnd* parent = wnd->GetParent();
            if (parent && (dynamic_cast<CView*>(parent) || dynamic_cast<CControlBar*>(parent)))
                found.push_back(wnd);
        }
        return found;
    }
    void CloseRadioWindows() {
        while (CFrameWnd* frame = main->MDIGetActive()) {
            const std::shared_ptr<const bool> life = frame->LifeToken();
            if (CDocument* doc = frame->GetActiveDocument()) doc->SetModifiedFlag(FALSE);
            frame->SendMessage(WM_CLOSE);
            ProcessPendingEvents();
            if (*life && frame->GetSafeHwnd()) frame->DestroyWindow();
            ProcessPendingEvents();
        }
    }

    void ExpectNoneSilent() {
        EXPECT_TRUE(silent.empty()) << "commands that did nothing and said nothing, or went past the gate:"
                                    << Lines(silent);
        silent.clear();
    }

    CMDIFrameWnd* main = nullptr;
    std::unique_ptr<CommandSweep> sweep;
    std::vector<std::string> silent;
};

TEST_F(SilentCommands, EveryCommandOfEveryRadioWindowActsOrSaysWhyWithItsRadioUpDownAndNeverOpened) {
    EmulatedSampleRadios& radios = SilenceRadios::radios;
    // Up: the simulated receivers and the emulated radios answer; OPTOCOM-6 has no port, so its
    // window is one of a radio that never answers.
    for (const char* rig : {"SIMVHF-1", "SIMHF-2", "PCR1000-3", "BCD996T-4", "BC785D-5", "OPTOCOM-6"})
        Walk(rig, "up");
    ExpectNoneSilent();

    // Down: each emulated radio's cable is pulled while its window runs; the window's wait for the
    // radio is given up, as Escape gives it up.
    const struct {
        const char* rig;
        RadioEmulator* emulator;
    } pulled[] = {
        {"PCR1000-3", radios.pcr.get()}, {"BCD996T-4", radios.dma.get()}, {"BC785D-5", radios.tracker.get()}};
    for (const auto& radio : pulled) {
        SCOPED_TRACE(radio.rig);
        CFrameWnd* frame = RadioWindow(radio.rig).open();
        auto* window = dynamic_cast<CRadioFrame*>(frame);
        ASSERT_NE(window, nullptr);
        Rig* rig = window->m_pRig;
        if (!rig->IsEngineOpenFor(window)) window->OnResumeScanning();
        ASSERT_TRUE(RunUntil([&] { return rig->IsEngineOpenFor(window); }, 20000))
            << "the radio did not start";
        radio.emulator->Vanish();
        ASSERT_TRUE(RunUntil([&] { return !rig->IsEngineOpen() && !window->m_redialing; }, 30000))
            << "the window did not notice the cable pulled";
        Walk(radio.rig, "down");
    }
    ExpectNoneSilent();
    // Never opened: the windows opened again on the radios that are gone.
    for (const auto& radio : pulled)
        Walk(radio.rig, "never opened");
    ExpectNoneSilent();
}

} // namespace

namespace {

// Run Setup Wizard > "Get frequencies from the Internet" > Next > Next > Finish: the tool it runs
// opens, or the operator is told why it does not.
TEST_F(SilentCommands, TheWizardsInternetFinishOpensItsToolOrSaysWhy) {
    sweep.reset(); // the wizard is driven here, not answered
    CloseRadioWindows();
    DialogRecorder boxes;
    const std::set<QWidget*> before = VisibleWindows();
    int step = 0;
    WhenShown<CWizard>([&](CWizard& wizard) {
        wizard.PressButton(PSBTN_NEXT);
        for (int i = 0; i < kWizardChoices; ++i)
            if (auto* choice =
                    DYNAMIC_DOWNCAST(CButton, wizard.m_page1.GetDlgItem(int(IDC_WIZARD_CHOICE_FIRST) + i)))
                choice->SetCheck(i == 2 ? BST_CHECKED : BST_UNCHECKED);
        wizard.PressButton(PSBTN_NEXT);
        wizard.PressButton(PSBTN_NEXT);
        step = wizard.m_step;
        wizard.PressButton(PSBTN_FINISH);
    });
    main->SendMessage(WM_COMMAND, ID_RUN_WIZARD, 0);
    ProcessPendingEvents();
    ASSERT_EQ(step, 1201) << "the wizard did not reach the Internet task's last page";
    const bool opened = VisibleWindows() != before;
    EXPECT_TRUE(opened || !boxes.Boxes().empty()) << "Finish opened nothing and said nothing";
    CloseRadioWindows();
}

} // namespace
