// The command sweep: every command of a window's menus and tool bars (read from the menu resource
// and the window's tool bars, never a hand list) is sent to the window one at a time, as the
// operator chooses it, with every box and dialog it shows answered as Escape or Cancel answers
// it. After each command the program must still run and its event loop turn; a command that
// closed the window is followed by the window opened again.
#pragma once

#include "program_fixture.h"

#include "mfc/doc_template.h"
#include "mfc/document.h"
#include "mfc/frame.h"
#include "mfc/mdi.h"
#include "mfc/resources.h"
#include "toolkit/tool_bar.h"
#include "win/dialogs.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

// A failure's list of findings, one to a line under the message.
inline std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += "\n  " + line;
    return text;
}

// The command ids of menu resource `menuId`, in menu order, each once.
inline std::vector<UINT> MenuCommands(UINT menuId) {
    std::vector<UINT> ids;
    std::function<void(const std::vector<MenuItemResource>&)> walk = [&](const auto& items) {
        for (const MenuItemResource& item : items) {
            if (!item.items.empty()) walk(item.items);
            if (item.id && std::find(ids.begin(), ids.end(), item.id) == ids.end()) ids.push_back(item.id);
        }
    };
    if (const MenuResource* menu = AfxFindMenu(menuId)) walk(menu->items);
    return ids;
}

// The command ids of the tool bars inside `frame`, in bar order, each once.
inline std::vector<UINT> ToolBarCommands(CWnd* frame) {
    std::vector<UINT> ids;
    QWidget* widget = frame ? frame->GetWidget() : nullptr;
    if (!widget) return ids;
    for (QWidget* child : widget->findChildren<QWidget*>())
        if (auto* bar = dynamic_cast<CXTPToolBar*>(CWnd::FromWidget(child)); bar && bar->GetWidget() == child)
            for (int i = 0; i < bar->GetControlCount(); ++i)
                if (CXTPControl* control = bar->GetControl(i))
                    if (const UINT id = control->GetID();
                        id && std::find(ids.begin(), ids.end(), id) == ids.end())
                        ids.push_back(id);
    return ids;
}

// Highlights the first line of every list and tree of `frame`: the selection a command may need.
inline void SelectFirstLines(CWnd* frame) {
    QWidget* widget = frame ? frame->GetWidget() : nullptr;
    if (!widget) return;
    for (QAbstractItemView* list : widget->findChildren<QAbstractItemView*>()) {
        QAbstractItemModel* model = list->model();
        if (!model || model->rowCount() == 0 || !list->isVisible()) continue;
        list->setCurrentIndex(model->index(0, 0));
    }
}

class CommandSweep {
public:
    // A window kind: how the menu opens it, and the menu resource its commands come from.
    struct Window {
        std::string name;
        UINT menuId;                      // 0: the menu of the window's document template
        std::function<CFrameWnd*()> open; // null when it did not open
    };

    explicit CommandSweep(CMDIFrameWnd* mainFrame) : main(mainFrame) {
        // Boxes are answered Cancel where they have it, No where they ask, else OK.
        previousBox_ =
            SetMessageBoxHook([this](HWND, const std::string& text, const std::string&, UINT type) {
                ++boxes;
                lastBox = text;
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
        // Whatever holds the program modal is answered once it shows: a popup menu is closed,
        // a dialog gets Escape, and one that ignores Escape is rejected.
        QObject::connect(&answerer_, &QTimer::timeout, [this] {
            if (!answering) return;
            if (QWidget* popup = QApplication::activePopupWidget()) {
                popup->close();
                return;
            }
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible()) {
                patience_ = 0;
                return;
            }
            ++dialogs;
            if (modal != lastModal_) {
                patience_ = 0;
                lastDialog = std::string(modal->metaObject()->className()) + " \"" +
                             modal->windowTitle().toStdString() + "\"";
            }
            lastModal_ = modal;
            if (++patience_ < 20) {
                QApplication::postEvent(modal,
                                        new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
                QApplication::postEvent(modal,
                                        new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
            } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
                dialog->reject();
            } else {
                modal->close();
            }
        });
        answerer_.start(25);
    }
    ~CommandSweep() {
        answerer_.stop();
        SetMessageBoxHook(previousBox_);
        SetMessageBeepHook(previousBeep_);
    }

    // Opens the window, sends each of its commands (except `skipped`) without a selection, then
    // again with the first line of each list selected. Each failure names the command.
    void Sweep(const Window& window, const std::set<UINT>& skipped = {}) {
        SCOPED_TRACE(window.name);
        CFrameWnd* frame = Reopen(window, nullptr);
        ASSERT_NE(frame, nullptr) << window.name << " did not open";
        UINT menuId = window.menuId ? window.menuId : TemplateOf(frame);
        // A window whose kind has no menu of its own shows the main window's.
        if (!AfxFindMenu(menuId)) menuId = IDR_MAINFRAME;
        std::vector<UINT> ids = MenuCommands(menuId);
        const std::vector<UINT> barIds = ToolBarCommands(frame);
        for (UINT id : barIds)
            if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
        ASSERT_FALSE(ids.empty()) << window.name << " has no commands";
        for (bool selected : {false, true}) {
            if (selected && !withSelection) break;
            for (UINT id : ids) {
                // File > Exit ends the program: the test chooses it last.
                if (id == ID_APP_EXIT || skipped.count(id)) continue;
                frame = Reopen(window, frame);
                ASSERT_NE(frame, nullptr) << window.name << " did not open again before command " << id;
                if (selected) SelectFirstLines(frame);
                const bool fromBar =
                    std::find(barIds.begin(), barIds.end(), id) != barIds.end() && !MenuHas(menuId, id);
                if (beforeCommand) beforeCommand(frame, id);
                CWnd* const target = fromBar ? static_cast<CWnd*>(frame) : main;
                Send(target, id);
                again = [target, id] { Send(target, id); };
                if (afterCommand) afterCommand(frame, id, selected);
                again = nullptr;
                CloseOtherWindows(frame);
                ++sent;
                ASSERT_TRUE(LoopTurns()) << "after command " << id << (selected ? " with a selection" : "");
                ASSERT_NE(main->GetSafeHwnd(), HWND(0)) << "command " << id << " closed the main window";
            }
        }
        CloseOtherWindows(nullptr);
    }

    CMDIFrameWnd* main;
    // Called around each command: before it with the window it goes to and the command, after it
    // also with whether the lists had a line selected (a walk that watches what each command does).
    std::function<void(CFrameWnd*, UINT)> beforeCommand;
    std::function<void(CFrameWnd*, UINT, bool)> afterCommand;
    // While afterCommand runs: gives the same command once more, as it was given.
    std::function<void()> again;
    bool withSelection = true; // the second pass, with the first line of each list selected
    // While false the sweep leaves what holds the program modal to the test: the file chooser
    // a window's opening answers with its file.
    bool answering = true;
    int sent = 0;
    int boxes = 0;
    int dialogs = 0;
    std::string lastBox;
    std::string lastDialog; // the last window that held the program modal, by class and title

private:
    // The resource id of the window's kind, which names its menu.
    static UINT TemplateOf(CFrameWnd* frame) {
        CDocument* doc = frame ? frame->GetActiveDocument() : nullptr;
        return doc && doc->GetDocTemplate() ? doc->GetDocTemplate()->GetResourceId() : 0;
    }
    static bool MenuHas(UINT menuId, UINT id) {
        const std::vector<UINT> ids = MenuCommands(menuId);
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }
    // The window, opened again when a command closed it; active, as the operator's next choice
    // finds it.
    CFrameWnd* Reopen(const Window& window, CFrameWnd* frame) {
        if (!frame || !life_ || !*life_ || !frame->GetSafeHwnd()) {
            frame = window.open ? window.open() : nullptr;
            ProcessPendingEvents();
            if (!frame) return nullptr;
            life_ = frame->LifeToken();
        }
        if (frame != main) main->MDIActivate(frame);
        return frame;
    }

public:
    // Closes the windows a command opened beside `kept` (unsaved: their questions are not the
    // sweep's), so each command meets the window as it was opened.
    void CloseOtherWindows(CFrameWnd* kept) {
        QWidget* widget = main->GetWidget();
        auto* area = widget ? widget->findChild<QMdiArea*>() : nullptr;
        if (!area) return;
        std::vector<std::shared_ptr<const bool>> lives;
        std::vector<CFrameWnd*> others;
        for (QMdiSubWindow* sub : area->subWindowList())
            if (auto* other = dynamic_cast<CFrameWnd*>(CWnd::FromWidget(sub)); other && other != kept) {
                others.push_back(other);
                lives.push_back(other->LifeToken());
            }
        for (std::size_t i = 0; i < others.size(); ++i) {
            if (!*lives[i]) continue;
            if (CDocument* doc = others[i]->GetActiveDocument()) doc->SetModifiedFlag(FALSE);
            others[i]->SendMessage(WM_CLOSE);
            ProcessPendingEvents();
            if (*lives[i] && others[i]->GetSafeHwnd()) others[i]->DestroyWindow();
            ProcessPendingEvents();
        }
    }

private:
    static void Send(CWnd* target, UINT id) {
        target->SendMessage(WM_COMMAND, MAKEWPARAM(WORD(id), 0), 0);
        ProcessPendingEvents();
    }
    // The event loop still delivers: a queued call runs.
    static bool LoopTurns() {
        auto turned = std::make_shared<bool>(false);
        QTimer::singleShot(0, [turned] { *turned = true; });
        return RunUntil([turned] { return *turned; }, 10000);
    }

    QTimer answerer_;
    QWidget* lastModal_ = nullptr;
    int patience_ = 0;
    std::shared_ptr<const bool> life_;
    MessageBoxHook previousBox_;
    MessageBeepHook previousBeep_;
};

// The program the window sweeps run in, on the sample configuration, started by the first test
// that needs it and ended by File > Exit.
class SweptProgram : public ::testing::Environment {
public:
    void TearDown() override {
        if (program.started) {
            EXPECT_TRUE(program.Exit()) << "File > Exit did not end the program";
        }
        program.Stop();
    }
    static inline WholeProgram program;
};

inline ::testing::Environment* const swept_program = ::testing::AddGlobalTestEnvironment(new SweptProgram);

class CommandSweepTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!SweptProgram::program.started) SweptProgram::program.Start({});
        ASSERT_TRUE(SweptProgram::program.started);
        main = SweptProgram::program.Main();
        ASSERT_NE(main, nullptr);
    }
    // A window kind opened by `how` from the main window; its menu is its template's.
    CommandSweep::Window Kind(std::string name, std::function<void(const ProgramWindows&)> how) {
        return {std::move(name), 0, [this, how]() -> CFrameWnd* {
                    how(ProgramWindows{main});
                    return main->MDIGetActive();
                }};
    }

    CMDIFrameWnd* main = nullptr;
};
