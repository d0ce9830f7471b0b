// The super tactical pane in the running program: switched on from the main frame, it lists a
// radio window's scan list and marks the channel the scanning radio stops on, through the
// reports the radio view hands the main frame.
#include "radio/tests/e2e/radio_window_fixture.h"

#include "logs/logs_module.h"
#include "logs/super_tactical.h"

#include "shell/resource.h"

#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/object_file.h"
#include "testing/ui/popup_menu.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Switches the pane on from the main frame, as "&Use Super Tactical Display" does; its content
// or null.
CSuperTactical* ShowSuperTactical(CWnd* mainWindow) {
    auto* main = dynamic_cast<CMainFrame*>(mainWindow);
    if (!main) return nullptr;
    if (!main->superTacticalView) main->SendMessage(WM_COMMAND, ID_SUPER_TACTICAL, 0);
    ProcessPendingEvents();
    return dynamic_cast<CSuperTactical*>(main->superTacticalView);
}

TEST_F(RadioWindowTest, AScanningRadioWindowReachesTheSuperTacticalPane) {
    CSuperTactical* display = ShowSuperTactical(app.GetMainWnd());
    ASSERT_NE(display, nullptr) << "the pane's content";
    CRadioFrame* frame = Open(vhf);
    ASSERT_NE(frame, nullptr);
    // The pane's own timer may have taken the new radio in already while the window opened.
    display->RebuildItems();
    ASSERT_NE(display->m_model.m_items, nullptr);
    const STITEMArray& items = *display->m_model.m_items;
    ASSERT_GT(items.size(), 2u);
    EXPECT_EQ(items[1].type, ST_TYPE_RADIO);
    EXPECT_EQ(items[1].label, "SIMVHF-1");

    ASSERT_EQ(Command(vhf, ECMD_SET_MODE, 1), 0u);
    const auto active = [&] {
        display->m_model.ApplyUpdates();
        for (const STITEM& item : *display->m_model.m_items)
            if (item.active && item.type != ST_TYPE_RADIO) return true;
        return false;
    };
    EXPECT_TRUE(RunUntil(active, 30000)) << "no report marked the channel the radio stands on";
    EXPECT_GE((*display->m_model.m_items)[1].activeIndex, 2);
}

// A radio window closed and opened again on its list between two of the pane's rebuilds shows
// the same cells from a new document: the pane must hand out the new document's objects.
TEST_F(RadioWindowTest, AWindowOpenedAgainLeavesThePaneOnItsNewObjects) {
    CSuperTactical* display = ShowSuperTactical(app.GetMainWnd());
    ASSERT_NE(display, nullptr);
    CRadioFrame* first = Open(vhf);
    ASSERT_NE(first, nullptr);
    display->RebuildItems();
    // Busy, the pane's own timer leaves its items alone until the window is back.
    display->m_busy = true;
    first->DestroyWindow();
    ProcessPendingEvents();
    CRadioFrame* frame = Open(vhf);
    display->m_busy = false;
    ASSERT_NE(frame, nullptr);
    display->RebuildItems();
    CObjectDoc* document = display->m_grid.GetFrameDocument(frame);
    ASSERT_NE(document, nullptr);
    ASSERT_TRUE(display->m_model.m_items && display->m_model.m_objects);
    int channels = 0;
    for (const STITEM& item : *display->m_model.m_items) {
        if (item.type != OBJECT_TYPE_CHAN) continue;
        ++channels;
        Object* object = display->m_model.ObjectOf(item);
        ASSERT_NE(object, nullptr) << item.label;
        EXPECT_TRUE(ObjectOfDocument(document->GetRoot(), object)) << item.label;
    }
    EXPECT_GT(channels, 0);
}

// An object edited from the pane's menu reaches the engine: the radio window makes its program
// again from the edited document.
TEST_F(RadioWindowTest, PropertiesEditedFromThePaneRestartTheRadiosProgram) {
    CSuperTactical* display = ShowSuperTactical(app.GetMainWnd());
    ASSERT_NE(display, nullptr);
    CRadioFrame* frame = Open(vhf);
    ASSERT_NE(frame, nullptr);
    display->RebuildItems();
    ASSERT_TRUE(display->m_model.m_items);
    ASSERT_TRUE(vhf->IsEngineOpen());
    CSuperTacticalGrid& grid = display->m_grid;
    int index = -1;
    const STITEMArray& items = *display->m_model.m_items;
    for (size_t i = 0; i < items.size() && index < 0; ++i)
        if (items[i].type == OBJECT_TYPE_CHAN) index = int(i);
    ASSERT_GE(index, 0) << "the scan list shows a channel";
    Object* channel = display->m_model.ObjectOf(items[size_t(index)]);

    std::string edited;
    grid.m_editObject = [&](Object* object, const Radio* radio, CObjectDoc* document) {
        EXPECT_EQ(radio, vhf->radio);
        EXPECT_TRUE(display->m_busy) << "the timers wait while the box is up";
        object->m_name = "Edited";
        document->SetModifiedFlag(TRUE);
        edited = object->m_name;
    };
    CObjectDoc* document = grid.GetFrameDocument(frame);
    ASSERT_NE(document, nullptr);
    grid.m_selectedIndex = index;
    grid.m_selectedObject = channel;
    grid.SendMessage(WM_COMMAND, ID_ST_PROPERTIES, 0);
    EXPECT_EQ(edited, "Edited");
    EXPECT_EQ(grid.m_selectedIndex, -1);
    EXPECT_FALSE(display->m_busy);
    EXPECT_EQ(frame->m_stallFlag, 0) << "the program was made again";
    EXPECT_FALSE(document->IsModified()) << "and the edited document kept";
    EXPECT_TRUE(vhf->IsEngineOpen());

    // Nothing edited: the radio scans on as it was.
    grid.m_editObject = [](Object*, const Radio*, CObjectDoc*) {};
    grid.m_selectedIndex = index;
    grid.m_selectedObject = channel;
    frame->m_stallFlag = 7;
    grid.SendMessage(WM_COMMAND, ID_ST_PROPERTIES, 0);
    EXPECT_EQ(frame->m_stallFlag, 7);
    frame->m_stallFlag = 0;
}

// A lock-out changed in the Properties box is the operator's: the restart that follows takes
// the engine's lock-outs back into the document first, so the change has to reach the engine
// before it, and it then holds through every later restart too.
TEST_F(RadioWindowTest, ALockOutChangedInPropertiesOutlastsTheRestarts) {
    CSuperTactical* display = ShowSuperTactical(app.GetMainWnd());
    ASSERT_NE(display, nullptr);
    CRadioFrame* frame = Open(vhf);
    ASSERT_NE(frame, nullptr);
    display->RebuildItems();
    ASSERT_TRUE(display->m_model.m_items && vhf->IsEngineOpen());
    CSuperTacticalGrid& grid = display->m_grid;
    const STITEMArray& items = *display->m_model.m_items;
    int index = -1;
    for (size_t i = 0; i < items.size() && index < 0; ++i)
        if (items[i].type == OBJECT_TYPE_CHAN && items[i].frequency != 0) index = int(i);
    ASSERT_GE(index, 0) << "the scan list shows a channel";
    Object* channel = display->m_model.ObjectOf(items[size_t(index)]);

    for (const BYTE ticked : {BYTE(255), BYTE(0)}) {
        SCOPED_TRACE(ticked ? "locked out" : "scanning again");
        grid.m_editObject = [&](Object* object, const Radio*, CObjectDoc* document) {
            object->m_lockout = ticked; // as the box's lock-out check does
            document->SetModifiedFlag(TRUE);
        };
        grid.m_selectedIndex = index;
        grid.m_selectedObject = channel;
        grid.SendMessage(WM_COMMAND, ID_ST_PROPERTIES, 0);
        EXPECT_EQ(frame->m_stallFlag, 0) << "the program was made again";
        EXPECT_EQ(channel->m_lockout, ticked) << "the restart took the engine's old lock-out back";

        // A later restart (the watchdog's, another window's edit) keeps it as well: the engine
        // holds it now.
        frame->m_stallFlag = 255;
        frame->OnResumeScanning();
        EXPECT_EQ(channel->m_lockout, ticked) << "the engine never learnt of the change";
    }
}

// A range locked out from the pane is locked in the engine too: it stays locked through the
// restart that takes the engine's lock-outs back into the document, and scans again likewise.
TEST_F(RadioWindowTest, ARangeLockedFromThePaneStaysLockedThroughARestart) {
    CSuperTactical* display = ShowSuperTactical(app.GetMainWnd());
    ASSERT_NE(display, nullptr);
    CRadioFrame* frame = Open(vhf, nullptr, OneRangeScanList("Two metres", "TwoMetres"));
    ASSERT_NE(frame, nullptr);
    display->RebuildItems();
    ASSERT_TRUE(display->m_model.m_items && vhf->IsEngineOpen());
    const STITEMArray& items = *display->m_model.m_items;
    int index = -1;
    for (size_t i = 0; i < items.size() && index < 0; ++i)
        if (items[i].type == OBJECT_TYPE_RANGE) index = int(i);
    ASSERT_GE(index, 0) << "the pane shows the range";
    Object* range = display->m_model.ObjectOf(items[size_t(index)]);
    for (const BYTE state : {BYTE(255), BYTE(0)}) {
        SCOPED_TRACE(state ? "locked out" : "scanning again");
        EXPECT_EQ(display->m_grid.SetItemLock(state, index), 0);
        frame->m_stallFlag = 255;
        frame->OnResumeScanning();
        EXPECT_EQ(range->m_lockout, state) << "the engine never locked the range";
    }
}

// Lock-outs set from the pane ("..." > Lock Out, and a right click) belong to the channels of
// the scan list's group file: a resume that saves the list on its own (as OK in the Logging
// settings does) writes them there, so the window reopened from disk has them still.
TEST_F(RadioWindowTest, LockOutsSetFromThePaneReachTheFileThatHoldsTheChannel) {
    CSuperTactical* display = ShowSuperTactical(app.GetMainWnd());
    ASSERT_NE(display, nullptr);
    CRadioFrame* frame = Open(vhf);
    ASSERT_NE(frame, nullptr);
    display->RebuildItems();
    ASSERT_TRUE(display->m_model.m_items && vhf->IsEngineOpen());
    CSuperTacticalGrid& grid = display->m_grid;
    std::vector<int> channels;
    for (size_t i = 0; i < display->m_model.m_items->size() && channels.size() < 2; ++i) {
        const STITEM& item = (*display->m_model.m_items)[i];
        if (item.type == OBJECT_TYPE_CHAN && item.frequency != 0 &&
            display->m_model.ObjectOf(item)->m_lockout == 0)
            channels.push_back(int(i));
    }
    ASSERT_EQ(channels.size(), 2u) << "the sample list shows two scanning channels";
    std::vector<std::string> names;
    for (const int index : channels)
        names.push_back(display->m_model.ObjectOf((*display->m_model.m_items)[size_t(index)])->m_name);

    grid.m_selectedIndex = channels[0];
    grid.m_selectedObject = display->m_model.ObjectOf((*display->m_model.m_items)[size_t(channels[0])]);
    grid.SendMessage(WM_COMMAND, ID_ST_LOCK_OUT, 0);
    const STITEM second = (*display->m_model.m_items)[size_t(channels[1])];
    grid.OnRClicked(second.col, second.row, 0, nullptr, nullptr, 0, 0);

    frame->m_stallFlag = 255;
    frame->OnResumeScanning();
    dialogs.ScriptAnswer(IDYES); // should the close still ask
    frame->SendMessage(WM_CLOSE);
    ProcessPendingEvents();
    ASSERT_FALSE(Alive(frame));

    frame = Open(vhf);
    ASSERT_NE(frame, nullptr);
    CRosterDoc* document = frame->RadioDocument();
    ASSERT_NE(document, nullptr);
    std::vector<std::string> locked;
    for (Object* entry : document->GetRoster()->List())
        if (auto* slot = dynamic_cast<Slot*>(entry); slot && slot->m_object)
            for (Object* bank : slot->m_object->List())
                for (Object* channel : bank->List())
                    if (channel->Type() == OBJECT_TYPE_CHAN && channel->m_lockout)
                        locked.push_back(channel->m_name);
    for (const std::string& name : names)
        EXPECT_NE(std::find(locked.begin(), locked.end(), name), locked.end()) << name << " scans again";

    // Scanning again, for the tests after this one.
    display->RebuildItems();
    for (size_t i = 0; i < display->m_model.m_items->size(); ++i)
        if ((*display->m_model.m_items)[i].type == OBJECT_TYPE_CHAN) grid.SetItemLock(0, int(i));
    frame->m_stallFlag = 255;
    frame->OnResumeScanning();
}

// Two radio windows on lists of their own: each list hands out its own tags, so both ranges
// may carry the same one. The "..." button of either radio's range opens that range's menu.
TEST_F(RadioWindowTest, TheButtonOpensTheMenuOfEitherRadiosObject) {
    CSuperTactical* display = ShowSuperTactical(app.GetMainWnd());
    ASSERT_NE(display, nullptr);
    ASSERT_NE(Open(vhf, nullptr, OneRangeScanList("Two metres", "TwoMetresMenu")), nullptr);
    ASSERT_NE(Open(hf, nullptr, OneRangeScanList("Forty metres", "FortyMetresMenu")), nullptr);
    display->RebuildItems();
    ASSERT_TRUE(display->m_model.m_items);
    std::vector<int> ranges;
    const STITEMArray& items = *display->m_model.m_items;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].type == OBJECT_TYPE_RANGE) ranges.push_back(int(i));
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(items[size_t(ranges[0])].tag, items[size_t(ranges[1])].tag) << "the case this guards";
    for (const int index : ranges) {
        const STITEM item = items[size_t(index)];
        SCOPED_TRACE(item.radioName);
        std::vector<std::string> commands;
        ReadNextPopupMenu(commands);
        display->m_grid.OnCellTypeNotify(0, item.col, item.row, 100, 0);
        EXPECT_FALSE(commands.empty()) << "no menu opened";
        EXPECT_FALSE(display->m_busy);
    }
}

} // namespace
