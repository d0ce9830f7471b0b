// Every command the operator can choose is enabled only where a handler takes it: each window kind
// of the sample and emulated radios is opened as its menu opens it, its menus are opened, its bars
// and forms brought up to date as the idle pass does, and every menu item, tool-bar button and
// form button that shows enabled must reach a handler along the route its dispatch walks. The
// route is read here from the message and event-sink maps, apart from the framework's own
// enabling, so that both cannot be wrong together.
#include "command_sweep.h"
#include "emulated_sample_radios.h"

#include "mfc/control_bar.h"
#include "mfc/document.h"
#include "mfc/frame.h"
#include "mfc/menu.h"
#include "mfc/refusal.h"
#include "mfc/view.h"
#include "radio/RadioFrame.h"
#include "toolkit/tool_bar.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

class EnablingRadios : public ::testing::Environment {
public:
    void TearDown() override { radios.Stop(); }
    static bool Start() { return radios.Start(); }
    static inline EmulatedSampleRadios radios;
};

::testing::Environment* const enabling_radios = ::testing::AddGlobalTestEnvironment(new EnablingRadios);

// Whether a command chosen from a menu or a bar of `target` reaches a handler: the routing asked
// for its handler without running it.
bool RouteHasHandler(CCmdTarget* target, UINT id, int code = CN_COMMAND) {
    AFX_CMDHANDLERINFO info;
    return target && target->OnCmdMsg(id, code, nullptr, &info) != FALSE;
}

// Whether the event sink of `target` (its class chain) has an entry for control `id`.
bool SinkHasEntry(const CCmdTarget& target, UINT id) {
    for (const EventSinkMap* map = target.GetEventSinkMap(); map; map = map->base ? map->base() : nullptr)
        for (const EventSinkEntry* entry = map->entries; entry->thunk; ++entry)
            if (entry->controlId == id) return true;
    return false;
}

// Whether the class chain of `control` reflects its own BN_CLICKED.
bool ReflectsClick(const CWnd& control) {
    for (const MessageMap* map = control.GetMessageMap(); map; map = map->base ? map->base() : nullptr)
        for (const MessageMapEntry* entry = map->entries; entry->kind != MapEntryKind::End; ++entry)
            if (entry->kind == MapEntryKind::ReflectCommand && entry->code == BN_CLICKED) return true;
    return false;
}

// A push button (not a check box, radio button or group box, which change themselves).
bool IsPushButton(CWnd& control) {
    if (control.GetClassName().CompareNoCase("Button") != 0) return false;
    const DWORD type = control.GetStyle() & BS_TYPEMASK;
    return type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON;
}

// The frame a tool bar's widget sits in.
CFrameWnd* FrameOf(QWidget* widget) {
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (auto* frame = dynamic_cast<CFrameWnd*>(CWnd::FromWidget(w)); frame && frame->GetWidget() == w)
            return frame;
    return nullptr;
}

// The items of `menu` and its submenus, each opened as the operator opens it (its update
// handlers run then).
void OpenEveryMenu(QMenu* menu, std::vector<QAction*>& items) {
    QMetaObject::invokeMethod(menu, "aboutToShow", Qt::DirectConnection);
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        if (action->menu())
            OpenEveryMenu(action->menu(), items);
        else
            items.push_back(action);
    }
}

// What shows enabled in the program's windows now and reaches no handler, one line each.
std::vector<std::string> EnabledWithoutHandler(CVeltrimApp& app, CMDIFrameWnd* main) {
    std::vector<std::string> found;
    const auto note = [&found](const std::string& where, UINT id, const QString& text) {
        std::ostringstream line;
        line << where << " " << id << " \"" << text.toStdString() << "\"";
        found.push_back(line.str());
    };
    // The idle pass brings the bars and forms up to date.
    app.OnIdle(0);
    ProcessPendingEvents();
    auto* window = qobject_cast<QMainWindow*>(main->GetWidget());
    if (window && window->menuBar()) {
        std::vector<QAction*> items;
        for (QAction* top : window->menuBar()->actions())
            if (top->menu()) OpenEveryMenu(top->menu(), items);
        for (QAction* item : items) {
            const UINT id = CMenu::CommandOf(item);
            // System and window-list commands are the frame's own.
            if (!id || id >= 0xF000 || !item->isVisible() || !item->isEnabled()) continue;
            if (!RouteHasHandler(main, id)) note("menu item", id, item->text());
        }
    }
    for (QWidget* child : main->GetWidget()->findChildren<QWidget*>()) {
        CWnd* wnd = CWnd::FromWidget(child);
        if (!wnd || wnd->GetWidget() != child || !child->isVisible()) continue;
        if (auto* bar = dynamic_cast<CXTPToolBar*>(wnd)) {
            CFrameWnd* frame = FrameOf(child->parentWidget());
            for (int i = 0; i < bar->GetControlCount(); ++i) {
                CXTPControl* control = bar->GetControl(i);
                QAction* action = control ? control->GetAction() : nullptr;
                if (!action || !control->GetID() || !action->isVisible() || !action->isEnabled()) continue;
                if (!RouteHasHandler(frame, control->GetID()) &&
                    !RouteHasHandler(frame, control->GetID(), NotifyCmdCode(CBN_XTP_EXECUTE)))
                    note("tool-bar button", control->GetID(), control->GetTooltip().GetString());
            }
            continue;
        }
        if (!IsPushButton(*wnd) || !child->isEnabled()) continue;
        CWnd* parent = wnd->GetParent();
        // Forms only: a dialog answers its own buttons.
        if (!parent || !(dynamic_cast<CView*>(parent) || dynamic_cast<CControlBar*>(parent))) continue;
        const UINT id = UINT(wnd->GetDlgCtrlID());
        // A window whose OnCommand takes commands itself answers for its own buttons.
        if (parent->DispatchesCommandsItself() || ReflectsClick(*wnd) || SinkHasEntry(*parent, id) ||
            RouteHasHandler(parent, id, BN_CLICKED))
            continue;
        CString text;
        wnd->GetWindowText(text);
        note(std::string("form button of ") + parent->GetRuntimeClass()->m_lpszClassName, id,
             text.GetString());
    }
    return found;
}

class CommandEnabling : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(EnablingRadios::Start());
        main = EnablingRadios::radios.program.Main();
        ASSERT_NE(main, nullptr);
        // Boxes and dialogs a window shows as it opens are answered as the sweep answers them.
        answers = std::make_unique<CommandSweep>(main);
    }
    // Opens the window kind, checks it and closes it again.
    void Check(const std::string& name, const std::function<void(const ProgramWindows&)>& open) {
        SCOPED_TRACE(name);
        const int before = ProgramWindows{main}.ChildCount();
        open(ProgramWindows{main});
        // A scanner's window opens once the scanner has answered.
        RunUntil([&] { return ProgramWindows{main}.ChildCount() > before; }, 20000);
        ProcessPendingEvents();
        CFrameWnd* frame = main->MDIGetActive();
        ASSERT_GT(ProgramWindows{main}.ChildCount(), before)
            << name << " did not open; last box: " << answers->lastBox
            << "; last dialog answered: " << answers->lastDialog << "; last refusal: " << LastRefusal();
        ASSERT_NE(frame, nullptr);
        const std::vector<std::string> found =
            EnabledWithoutHandler(*EnablingRadios::radios.program.app, main);
        EXPECT_TRUE(found.empty()) << name
                                   << " shows commands enabled that no handler takes:" << Lines(found);
        ++checked;
        const std::shared_ptr<const bool> life = frame->LifeToken();
        if (CDocument* doc = frame->GetActiveDocument()) doc->SetModifiedFlag(FALSE);
        frame->SendMessage(WM_CLOSE);
        ProcessPendingEvents();
        if (*life && frame->GetSafeHwnd()) frame->DestroyWindow();
        ProcessPendingEvents();
    }
    CMDIFrameWnd* main = nullptr;
    std::unique_ptr<CommandSweep> answers;
    int checked = 0;
};

TEST_F(CommandEnabling, TheMainWindowWithNothingOpen) {
    const std::vector<std::string> found = EnabledWithoutHandler(*EnablingRadios::radios.program.app, main);
    EXPECT_TRUE(found.empty()) << "the main window shows commands enabled that no handler takes:"
                               << Lines(found);
}

TEST_F(CommandEnabling, EveryRadioWindowInEveryView) {
    int expected = 0;
    for (const char* name : {"SIMVHF-1", "SIMHF-2", "PCR1000-3", "BCD996T-4", "BC785D-5", "OPTOCOM-6"}) {
        Rig* rig = FindRigByName(name);
        ASSERT_NE(rig, nullptr) << name;
        const BYTE kept = rig->ViewType;
        // Scanning, browsing and EZ Search: each builds its own panes. A radio that can only
        // browse (the trunk tracker) refuses the Scan view; it opens first in the EZ Search view
        // the View menu offers it, before it has a list, which must still be one it takes.
        std::vector<BYTE> views = {0, 1, 2};
        if (rig->browseOnly) views = {2, 1};
        for (BYTE view : views) {
            rig->ViewType = view;
            const std::string rigName = name;
            Check("radio window on " + rigName + " in view " + std::to_string(view),
                  [rigName](const ProgramWindows& w) { w.OpenRadioWindow(rigName); });
            ++expected;
        }
        rig->ViewType = kept;
    }
    EXPECT_EQ(checked, expected);
    EXPECT_EQ(expected, 17);
}

TEST_F(CommandEnabling, EveryToolWindowEditorAndPlayer) {
    Rig* vhf = FindRigByName("SIMVHF-1");
    ASSERT_NE(vhf, nullptr);
    const int receiver = vhf->radio->type;
    const struct {
        const char* name;
        std::function<void(const ProgramWindows&)> open;
    } kinds[] = {
        {"RF spectrum analyzer",
         [](const ProgramWindows& w) { w.OpenForRig(ID_SPECTRUM_ANALYZER, "SIMHF-2"); }},
        {"band scope", [](const ProgramWindows& w) { w.OpenForRig(ID_BAND_SCOPE, "SIMHF-2"); }},
        {"band occupancy scope",
         [](const ProgramWindows& w) { w.OpenForRig(ID_OCCUPANCY_SCOPE, "SIMHF-2"); }},
        {"interference analyzer",
         [](const ProgramWindows& w) { w.OpenForRig(ID_INTERFERENCE_ANALYZER, "SIMHF-2"); }},
        {"traffic analyzer", [](const ProgramWindows& w) { w.OpenForRig(ID_TRAFFIC_ANALYZER, "SIMHF-2"); }},
        {"signal data recorder",
         [](const ProgramWindows& w) { w.OpenForRig(ID_SIGNAL_DATA_RECORDER, "SIMHF-2"); }},
        {"DMA profile", [](const ProgramWindows& w) { w.OpenForRadioType(ID_NEW_DMA_PROFILE, 104); }},
        {"group editor", [receiver](const ProgramWindows& w) { w.OpenForRadioType(ID_NEW_GROUP, receiver); }},
        {"range editor", [](const ProgramWindows& w) { w.Open(ID_NEW_SEARCH_RANGE); }},
        {"audio player", [](const ProgramWindows& w) { w.Open(ID_AUDIO_PLAYER); }},
        {"System Builder", [](const ProgramWindows& w) { w.Open(ID_SYSTEM_BUILDER); }},
    };
    for (const auto& kind : kinds)
        Check(kind.name, kind.open);
    EXPECT_EQ(checked, int(std::size(kinds)));
}

} // namespace
