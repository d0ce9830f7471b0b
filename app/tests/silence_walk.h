// The silence walk: every command of a window is chosen once, as the command sweep chooses it,
// and each push button of its forms is clicked once. Each must act (a window or a dialog opens or
// closes, what the program shows changes) or say why (a box, a refusal or a word in the status
// bar); a command the gate refuses must do nothing more, and none may meet the radio's bare
// failure to open. A command that fails is named. The walks of the window kinds share it, each
// test program on its own copy of the program with the sample and emulated radios.
#pragma once

#include "command_sweep.h"
#include "emulated_sample_radios.h"

#include "dravik/scan_app.h"
#include "instruments/instrument_widget.h"
#include "mfc/control_bar.h"
#include "mfc/menu.h"
#include "mfc/refusal.h"
#include "mfc/view.h"
#include "testing/radio_emulator.h"
#include "testing/ui/mouse.h"
#include "toolkit/tool_bar.h"
#include "win/dialogs.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QSplashScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

// What the program shows, as far as a command can change it: the windows and widgets in sight,
// the state of every action, button, list, tab and text, and each radio panel's controls.
inline std::string WhatIsShown() {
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
        // A tip comes and goes with the pointer, the start's splash with its clock, not with a
        // command.
        if (!top->isVisible() || top->windowType() == Qt::ToolTip || qobject_cast<QSplashScreen*>(top))
            continue;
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
            if (auto* list = qobject_cast<QAbstractItemView*>(widget); list && list->model()) {
                shown << " " << list->model()->rowCount() << "x" << list->model()->columnCount();
                // The lines chosen show highlighted.
                if (QItemSelectionModel* chosen = list->selectionModel())
                    for (const QModelIndex& line : chosen->selectedRows())
                        shown << " +" << line.row();
            }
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
inline std::set<QWidget*> VisibleWindows() {
    std::set<QWidget*> shown;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->windowType() != Qt::ToolTip && !qobject_cast<QSplashScreen*>(top))
            shown.insert(top);
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QMdiSubWindow* sub : top->findChildren<QMdiSubWindow*>())
            if (sub->isVisible()) shown.insert(sub);
    return shown;
}

// Whether the operator can choose command `id` now: an item of the main window's menus or a
// button of `frame`'s tool bars that shows it enabled (the idle pass and the menus' opening have
// brought them up to date). One that neither shows is taken as choosable.
inline bool Choosable(CMDIFrameWnd* main, CFrameWnd* frame, UINT id) {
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
inline std::string StatusMessage(CMDIFrameWnd* main) {
    auto* window = qobject_cast<QMainWindow*>(main->GetWidget());
    return window && window->statusBar() ? window->statusBar()->currentMessage().toStdString()
                                         : std::string();
}

// The text of command `id` in menu `menuId`, for the failure's line.
inline std::string MenuText(UINT menuId, UINT id) {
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
            CDocument* doc = frame->GetActiveDocument();
            menu_ = doc && doc->GetDocTemplate() ? doc->GetDocTemplate()->GetResourceId() : IDR_MAINFRAME;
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
            // What each radio was asked lately: the window's own polling, told apart from what
            // the command asks.
            asked_.clear();
            for (RadioEmulator* radio : radios) {
                const std::vector<std::string> commands = radio->Commands();
                const std::size_t recent = std::min<std::size_t>(commands.size(), kRecentCommands);
                asked_.push_back(
                    {commands.size(), std::set<std::string>(commands.end() - long(recent), commands.end())});
            }
        };
        sweep.afterCommand = [this](CFrameWnd* frame, UINT id, bool) {
            // A command its window shows hidden or disabled is not the operator's to choose.
            if (!choosable_) return;
            std::vector<std::string> found = Judge(id);
            // A loaded machine may show a command's answer late, or an earlier command's box
            // during this one's wait: a finding stands when the command, given once more, does
            // the same. A command that is silent is silent every time.
            if (!found.empty() && sweep_.again && *life_) {
                sweep_.beforeCommand(frame, id);
                sweep_.again();
                found = Judge(id);
            }
            silent.insert(silent.end(), found.begin(), found.end());
        };
    }
    // What the command given last did, as findings: none when it acted or said why.
    std::vector<std::string> Judge(UINT id) {
        std::vector<std::string> silent;
        {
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
            // A key of a scanner's panel acts on the scanner, whose display an emulated one may
            // not change: the radio asked what its window does not ask it at rest is the act.
            const auto askedTheRadio = [this] {
                for (std::size_t i = 0; i < radios.size() && i < asked_.size(); ++i) {
                    const std::vector<std::string> commands = radios[i]->Commands();
                    for (std::size_t c = asked_[i].first; c < commands.size(); ++c)
                        if (!asked_[i].second.count(commands[c])) return true;
                }
                return false;
            };
            // What the radio answers comes back through the engine's messages: a command is
            // given time to show it.
            RunUntil([&] { return told() || askedTheRadio() || acted(); }, 10000);
            const bool toldWhy = told();
            const bool didSomething = askedTheRadio() || acted();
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
        }
        return silent;
    }
    // What names the command in a failure's line: a form button's text, else its menu item's.
    std::string label;
    std::string Label(UINT id) const {
        if (!label.empty()) return label;
        std::string text = MenuText(menu_, id);
        return text.empty() ? MenuText(IDR_MAINFRAME, id) : text;
    }
    ~SilenceWatch() {
        sweep_.beforeCommand = nullptr;
        sweep_.afterCommand = nullptr;
    }
    std::vector<std::string> silent;
    // The emulated radios whose wire the watch reads.
    std::vector<RadioEmulator*> radios;

private:
    static constexpr std::size_t kRecentCommands = 50;
    CommandSweep& sweep_;
    std::vector<std::pair<std::size_t, std::set<std::string>>> asked_;
    std::string where_;
    std::shared_ptr<const bool> life_;
    UINT menu_ = IDR_MAINFRAME;
    CFrameWnd* active_ = nullptr;
    int boxes_ = 0;
    int dialogs_ = 0;
    unsigned refusals_ = 0;
    bool choosable_ = true;
    std::set<QWidget*> windows_;
    std::string status_;
    std::string shown_;
};

// The sample and emulated radios the walks run on, started by the first walk of a test program
// and ended by File > Exit. Each walk's file registers it, and so gets a program of its own:
//   ::testing::Environment* const silence_radios = ::testing::AddGlobalTestEnvironment(new SilenceRadios);
class SilenceRadios : public ::testing::Environment {
public:
    void TearDown() override { radios.Stop(); }
    static bool Start() {
        return radios.Start([](PcrEmulator& pcr) { pcr.SetSignal(7200000, 90); });
    }
    static inline EmulatedSampleRadios radios;
};

class SilenceWalk : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(SilenceRadios::Start());
        main = SilenceRadios::radios.program.Main();
        ASSERT_NE(main, nullptr);
        sweep = std::make_unique<CommandSweep>(main);
        sweep->withSelection = false;
    }

    // Every radio of the sample: the simulated receivers and the emulated radios answer;
    // OPTOCOM-6 has no port, so its windows are those of a radio that never answers.
    static constexpr const char* kSampleRadios[] = {"SIMVHF-1",  "SIMHF-2",  "PCR1000-3",
                                                    "BCD996T-4", "BC785D-5", "OPTOCOM-6"};
    // The Window menu's arrangements place the windows, which one window already fills.
    static inline const std::set<UINT> kArrangements = {ID_WINDOW_CASCADE, ID_WINDOW_TILE_HORZ,
                                                        ID_WINDOW_TILE_VERT};
    // The radios whose cable a walk pulls: the emulated ones.
    struct Pulled {
        const char* rig;
        RadioEmulator* emulator;
    };
    static std::vector<Pulled> PulledRadios() {
        EmulatedSampleRadios& radios = SilenceRadios::radios;
        return {{"PCR1000-3", radios.pcr.get()},
                {"BCD996T-4", radios.dma.get()},
                {"BC785D-5", radios.tracker.get()}};
    }

    static std::vector<RadioEmulator*> Emulators() {
        std::vector<RadioEmulator*> emulators;
        for (const Pulled& radio : PulledRadios())
            emulators.push_back(radio.emulator);
        return emulators;
    }

    // The window a main-window command opens on `rig` (a tool window of the Tools menu), with
    // the radio chooser answered; null when none opened.
    CommandSweep::Window ToolWindow(const std::string& name, UINT command, const std::string& rig) {
        return {name + " on " + rig, 0, [this, command, rig]() -> CFrameWnd* {
                    const int before = ProgramWindows{main}.ChildCount();
                    ProgramWindows{main}.OpenForRig(command, rig);
                    ProcessPendingEvents();
                    return ProgramWindows{main}.ChildCount() > before ? main->MDIGetActive() : nullptr;
                }};
    }

    // Walks the tool window of `command` on every sample radio with its radio up, then on each
    // emulated radio with the cable pulled while the window runs, then opened again on the
    // radio that is gone.
    void WalkToolWindow(const std::string& name, UINT command) {
        int walked = 0;
        for (const char* rig : kSampleRadios)
            walked += Walk(ToolWindow(name, command, rig), "up", kArrangements) ? 1 : 0;
        EXPECT_GT(walked, 0) << "the " << name << " opened on no sample radio";
        ExpectNoneSilent();
        const std::vector<Pulled> pulled = PulledRadios();
        for (const Pulled& radio : pulled) {
            SCOPED_TRACE(radio.rig);
            Rig* rig = FindRigByName(radio.rig);
            ASSERT_NE(rig, nullptr);
            CFrameWnd* frame = ToolWindow(name, command, radio.rig).open();
            const bool running = rig->IsEngineOpen();
            radio.emulator->Vanish();
            if (running) {
                EXPECT_TRUE(RunUntil([&] { return !rig->IsEngineOpen(); }, 30000))
                    << name << " did not notice the cable pulled";
            }
            if (frame) Walk(ToolWindow(name, command, radio.rig), "down", kArrangements);
            CloseWindows();
        }
        ExpectNoneSilent();
        for (const Pulled& radio : pulled)
            Walk(ToolWindow(name, command, radio.rig), "never opened", kArrangements);
        ExpectNoneSilent();
    }

    // Opens the window as its menu command does, watched as a command itself: it opens or says
    // why not. Then sweeps the window that opened with every command watched, and clicks each
    // push button of its forms when `pressButtons`; the silent ones are added to `silent`.
    // A window already open (a radio window whose cable was pulled) is walked as it is. True
    // when there was a window to walk.
    bool Walk(const CommandSweep::Window& window, const std::string& state,
              const std::set<UINT>& skipped = {}, bool pressButtons = true) {
        const std::string where = window.name + " " + state;
        bool walked = false;
        SCOPED_TRACE(where);
        {
            SilenceWatch watch(*sweep, where);
            watch.radios = Emulators();
            CFrameWnd* frame = main->MDIGetActive();
            if (!frame) {
                watch.label = "opening the window";
                sweep->beforeCommand(main, 0);
                frame = window.open ? window.open() : nullptr;
                ProcessPendingEvents();
                sweep->afterCommand(main, 0, false);
                watch.label.clear();
            }
            if (frame) {
                walked = true;
                sweep->Sweep({window.name, window.menuId,
                              [&window, &frame, this]() -> CFrameWnd* {
                                  // The window opened above is swept first; a command that closed
                                  // it is followed by the window opened again.
                                  if (CFrameWnd* first = std::exchange(frame, nullptr)) return first;
                                  return window.open ? window.open() : nullptr;
                              }},
                             skipped);
                if (pressButtons) PressFormButtons(window, watch);
            }
            silent.insert(silent.end(), watch.silent.begin(), watch.silent.end());
        }
        CloseWindows();
        return walked;
    }

    // Each push button of the window's forms (its panel, its tabs, its bars), clicked once as the
    // operator clicks it, with the window opened again when a click closed it.
    void PressFormButtons(const CommandSweep::Window& window, SilenceWatch& watch) {
        CFrameWnd* frame = main->MDIGetActive();
        if (!frame) frame = window.open();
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
            // With the mouse, as the operator clicks: a window tells a new use of a control by
            // the press (a refusal of the same control just before is told again then).
            ClickAt(button->GetWidget(), button->GetWidget()->rect().center());
            ProcessPendingEvents();
            // Clicked again only while it is still in sight and enabled, as the operator would.
            const std::shared_ptr<const bool> life = button->LifeToken();
            sweep->again = [button, life] {
                if (!*life || !button->GetWidget()->isVisible() || !button->GetWidget()->isEnabled()) return;
                ClickAt(button->GetWidget(), button->GetWidget()->rect().center());
                ProcessPendingEvents();
            };
            sweep->afterCommand(frame, id, false);
            sweep->again = nullptr;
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
    // Closes every window inside the main window, unsaved.
    void CloseWindows() {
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
