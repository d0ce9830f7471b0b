// The super tactical pane's grid: cells placed column by column with their parameter bits and
// palette rows, clicks that scan, lock out, release or solo, the engine's answers to a lock,
// the bank cascade, the context menu's marks and removals, tooltips, and the blinking cell.
#include "logs/logs_module.h"
#include "logs/recent_intercepts.h"
#include "logs/super_tactical.h"
#include "logs/tests/dma_profile_sample.h"
#include "radio/RadioFrame.h"
#include "radio/tests/pane_stand_ins.h"

#include "mfc/tests/ui_environment.h"
#include "testing/temporary_home.h"
#include "testing/ui/host_frame.h"
#include "testing/ui/modal_dialog.h"
#include "testing/ui/screenshot.h"
#include "testing/ui/template_lint.h"

#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/profile_objects.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "mfc/mdi.h"
#include "mfc/menu.h"
#include "shell/rig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>

namespace {

class SuperTacticalViewTest : public TemporaryHomeTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(frame.Open(640, 260));
        view = new CSuperTactical;
        ASSERT_TRUE(view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 600, 200), &frame, 30174));
        view->OnInitialUpdate();
        ASSERT_TRUE(view->m_grid.m_hWnd);
        // A static shared by the grids of this process: a busy radio is tried again without
        // waiting.
        CSuperTacticalGrid::s_retryMs = 0;
        // Takes the place of the engine: notes each command and answers with the next queued
        // status, or with 0, done, once the queue is empty. An empty deque has no front, hence the
        // test before it.
        view->m_grid.m_engineCommand = [this](Rig*, engine_command_block* command) {
            sent.push_back({command->op, command->id, command->value, command->index});
            if (answers.empty()) return uint32_t(0);
            const uint32_t answer = answers.front();
            answers.pop_front();
            return answer;
        };
        // A radio memory: bank "Fire" with three channels and a user ID.
        bank = new Bank;
        bank->m_id = 100;
        bank->m_name = "Fire";
        bank->m_flags2 = 0x10; // red
        memory.AddObject(bank);
        const char* names[] = {"Dispatch", "Tactical 2", "Fireground"};
        // The tags come out as 101, 102 and 103, the frequencies as 154000000, 154015000 and
        // 154030000.
        for (int i = 0; i < 3; ++i) {
            auto* channel = new Chan;
            channel->m_id = 101 + i;
            channel->m_name = names[i];
            channel->parm.frequency = 154000000 + 15000 * i;
            bank->AddObject(channel);
            channels.push_back(channel);
        }
        user = new User;
        user->m_id.value = 1234;
        user->m_id.valid = 12;
        // The tag, as against the radio ID 1234 in User's own m_id, which hides it.
        user->Object::m_id = 110;
        user->m_name = "Engine 1";
        bank->AddObject(user);
        Rebuild();
    }
    // Runs after a failed SetUp as well, when the frame may have no window. The window goes here
    // because the members destroyed after it include the memory its items refer to.
    void TearDown() override {
        if (frame.m_hWnd) frame.DestroyWindow();
        ProcessPendingEvents();
    }
    void Rebuild() { BuildFrom({{"SIMVHF-1", &memory, "Sim VHF"}}); }
    // Does a rebuild by hand. The old indexes hold positions in the array just replaced, so they
    // are cleared before the layout, and the new ones are made at the end. The size is set here
    // because LayoutItems works from it.
    void BuildFrom(const std::vector<SuperTacticalSource>& sources) {
        view->m_model.m_items = std::make_unique<STITEMArray>();
        view->m_model.m_objects = std::make_unique<STObjectTable>();
        SuperTacticalModel::BuildItems(sources, *view->m_model.m_items, *view->m_model.m_objects);
        view->m_width = 600, view->m_height = 200;
        view->m_model.ClearIndexes();
        view->LayoutItems();
        view->m_model.IndexItems();
    }
    // The first item with the label, or -1. Labels therefore have to differ between the radios
    // shown together.
    int IndexOf(const std::string& label) {
        for (size_t i = 0; i < view->m_model.m_items->size(); ++i)
            if ((*view->m_model.m_items)[i].label == label) return int(i);
        return -1;
    }
    // The label must exist, as -1 would index far outside the array. The reference ends with the
    // next rebuild, which replaces the array.
    const STITEM& ItemOf(const std::string& label) {
        return (*view->m_model.m_items)[size_t(IndexOf(label))];
    }
    // Calls the grid's click handlers directly at the cell's place; flags carries the keys held,
    // such as MK_CONTROL.
    void Click(const std::string& label, bool right, UINT flags) {
        const STITEM& item = ItemOf(label);
        CRect rect;
        POINT point{0, 0};
        if (right)
            view->m_grid.OnRClicked(item.col, item.row, 0, &rect, &point, FALSE, flags);
        else
            view->m_grid.OnLClicked(item.col, item.row, 0, &rect, &point, FALSE, flags);
    }
    // The ST_CELL_ flags of a cell travel in its parameter, from which they are read back as the
    // grid stored them.
    LONG_PTR Bits(const std::string& label) {
        const STITEM& item = ItemOf(label);
        CUGCell cell;
        view->m_grid.GetCell(item.col, item.row, &cell);
        return cell.GetParam();
    }

    HostFrame frame;
    CSuperTactical* view = nullptr;
    // Bears the name Rebuild gives to the items' radio, which is what ties a cell to this rig.
    Rig rig{"SIMVHF-1", 1, Radio::CreateRadio(1)};
    Group memory;
    Bank* bank = nullptr;
    std::vector<Chan*> channels;
    User* user = nullptr;
    // The commands sent, copied out of the packed block: its members sit at odd offsets and
    // cannot be bound to references (as the test's comparisons do).
    struct SentCommand {
        int op;
        int32_t id;
        int32_t value;
        int index;
    };
    std::vector<SentCommand> sent;
    // Statuses for the coming commands, one used up by each.
    std::deque<uint32_t> answers;
};

TEST_F(SuperTacticalViewTest, CellsFillColumnByColumnWithTheirBits) {
    const STITEMArray& items = *view->m_model.m_items;
    // The clock, the radio, the bank, three channels and the user ID.
    ASSERT_EQ(items.size(), 7u);
    const int rows = view->m_grid.GetNumberRows();
    for (size_t i = 0; i < items.size(); ++i) {
        SCOPED_TRACE(items[i].label);
        // With 5 rows, say, item 6 would stand in column 1, row 1: 1 * 5 + 1 = 6. ItemAt has to
        // undo the same sum.
        EXPECT_EQ(items[i].col * rows + items[i].row, int(i)) << "top to bottom, then the next column";
        EXPECT_EQ(view->m_grid.ItemAt(items[i].col, items[i].row), int(i));
    }
    channels[1]->m_lockout = 255;
    channels[2]->m_flags = kChannelPermanentLockOut;
    channels[2]->m_lockout = 255;
    channels[0]->m_flags2 = 0x1;
    Rebuild();
    (*view->m_model.m_items)[size_t(IndexOf("Engine 1"))].hit = 255;
    // The hit was set on the item and not on an object, so the cell is formatted again by itself;
    // a rebuild would replace the item. FormatCell takes the row first, unlike GetCell and ItemAt.
    view->m_grid.FormatCell(ItemOf("Engine 1").row, ItemOf("Engine 1").col, ItemOf("Engine 1"));
    struct Case {
        const char* label;
        LONG_PTR bits;
        // The text colour field holds a palette row here, not an RGB value: 9 for the clock, 8 for
        // a radio, and the bank's colour, 0x10 >> 4 = 1, for the bank and what is in it.
        COLORREF colour;
    };
    const Case cases[] = {
        {kSuperTacticalClockSample, ST_CELL_CLOCK, 9},
        {"SIMVHF-1", ST_CELL_RADIO, 8},
        {"Fire", ST_CELL_GROUP, 1},
        {"Dispatch", ST_CELL_OPTION1, 1},
        {"Tactical 2", ST_CELL_LOCKED_OUT, 1},
        {"Fireground", ST_CELL_LOCKED_OUT | ST_CELL_PERM_LOCKED_OUT, 1},
        {"Engine 1", ST_CELL_HIT, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Bits(c.label), c.bits);
        CUGCell cell;
        view->m_grid.GetCell(ItemOf(c.label).col, ItemOf(c.label).row, &cell);
        EXPECT_EQ(cell.GetTextColor(), c.colour);
    }
    // The cells after the last item are empty.
    CUGCell last;
    view->m_grid.GetCell(view->m_grid.GetNumberCols() - 1, rows - 1, &last);
    // Only a grid with more than seven places has an empty one at its end; in a full grid the last
    // cell belongs to an item.
    if (view->m_grid.GetNumberCols() * rows > 7) {
        EXPECT_EQ(last.GetParam(), ST_CELL_EMPTY);
    }
}

TEST(SuperTacticalPalette, RowsByColourMode) {
    struct Case {
        int mode, index;
        SuperTacticalColours expected;
    };
    const Case cases[] = {
        {0, 0, {RGB(0, 0, 0), RGB(213, 213, 213), RGB(224, 224, 224), RGB(0, 0, 0)}},
        {0, 7, {RGB(0, 0, 0), RGB(255, 211, 168), RGB(0, 0, 0), RGB(255, 129, 2)}},
        {0, 8, {RGB(128, 0, 0), RGB(249, 238, 232), 0, 0}},
        {0, 9, {RGB(0, 0, 0), RGB(255, 255, 255), 0, 0}},
        {1, 3, {RGB(255, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0), RGB(128, 0, 0)}},
        {1, 9, {RGB(0, 0, 0), RGB(255, 0, 0), 0, 0}},
        {2, 8, {RGB(0, 255, 0), RGB(0, 0, 0), RGB(0, 0, 0), 0}},
        {2, 10, {RGB(0, 0, 0), RGB(0, 0, 0), 0, 0}},
        {5, 10, {RGB(64, 64, 64), RGB(255, 255, 255), 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.index));
        const SuperTacticalColours got = SuperTacticalPalette(c.mode, c.index);
        EXPECT_EQ(got.text, c.expected.text);
        EXPECT_EQ(got.back, c.expected.back);
        // Rows from 8 up are checked for text and background only; the last two values in their
        // table entries are fillers.
        if (c.index <= 7) {
            EXPECT_EQ(got.groupText, c.expected.groupText);
            EXPECT_EQ(got.groupBack, c.expected.groupBack);
        }
    }
}

TEST_F(SuperTacticalViewTest, ClicksScanLockOutReleaseAndSolo) {
    // With everything locked at the start, the one channel released by the left click stands out.
    for (Chan* channel : channels)
        channel->m_lockout = 255;
    Click("Dispatch", false, 0);
    EXPECT_EQ(channels[0]->m_lockout, 0) << "a left click scans";
    EXPECT_EQ(channels[1]->m_lockout, 255);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].op, ECMD_UNLOCK);
    EXPECT_EQ(sent[0].id, 101);
    // An unlock carries the channel's tag as id and its frequency as value; the field is signed,
    // hence the cast.
    EXPECT_EQ(uint32_t(sent[0].value), 154000000u);
    EXPECT_EQ(sent[0].index, 0xFFFF);

    Click("Dispatch", true, 0);
    EXPECT_EQ(channels[0]->m_lockout, 255) << "a right click locks out";
    Click("Dispatch", true, MK_CONTROL);
    Click("Dispatch", true, MK_SHIFT);
    // The two commands are the unlock and the plain right click's lock.
    EXPECT_EQ(sent.size(), 2u) << "a right click with Ctrl or Shift does nothing";

    Click("Tactical 2", false, MK_CONTROL);
    for (Chan* channel : channels)
        EXPECT_EQ(channel->m_lockout, 0) << channel->m_name << ": Ctrl releases the whole radio";
    EXPECT_EQ(user->m_lockout, 0);

    // The Ctrl click left the radio released, so the locks seen below come from this click: the
    // clicked channel stays in scan and the rest of the radio is locked out.
    Click("Fireground", false, MK_SHIFT);
    EXPECT_EQ(channels[2]->m_lockout, 0) << "solo";
    EXPECT_EQ(channels[0]->m_lockout, 255);
    EXPECT_EQ(channels[1]->m_lockout, 255);
    EXPECT_EQ(user->m_lockout, 255);
    // The user ID is the last object in the memory, so its command is the last one sent.
    EXPECT_EQ(sent.back().op, 33) << "a user ID locks out with its own command";
}

// Each radio's document hands out its own tags, so two radio windows show objects of the same
// tag: a cell acts on its own radio's object, never on the other radio's.
TEST_F(SuperTacticalViewTest, TwoRadiosWithTheSameTagsEachKeepTheirOwnObjects) {
    Group other;
    auto* otherBank = new Bank;
    // Bank 100 and channel 101 now exist in both memories, and only the radio's name tells them
    // apart.
    otherBank->m_id = bank->m_id;
    otherBank->m_name = "Marine";
    other.AddObject(otherBank);
    auto* weather = new Chan;
    weather->m_id = channels[0]->m_id;
    weather->m_name = "Weather";
    weather->parm.frequency = 162400000;
    otherBank->AddObject(weather);
    BuildFrom({{"SIMVHF-1", &memory, "Sim VHF"}, {"SIMHF-2", &other, "Sim HF"}});
    ASSERT_EQ(ItemOf("Dispatch").tag, ItemOf("Weather").tag);
    EXPECT_EQ(view->m_model.ObjectOf(ItemOf("Dispatch")), channels[0]);
    EXPECT_EQ(view->m_model.ObjectOf(ItemOf("Weather")), weather);

    Click("Dispatch", true, 0);
    EXPECT_EQ(channels[0]->m_lockout, 255) << "the clicked radio's channel";
    EXPECT_EQ(weather->m_lockout, 0) << "the other radio's channel of the same tag";
    Click("Weather", true, 0);
    EXPECT_EQ(weather->m_lockout, 255);
    // Releasing one radio's channel must leave the lock on the other's, just as locking did.
    Click("Dispatch", false, 0);
    EXPECT_EQ(channels[0]->m_lockout, 0);
    EXPECT_EQ(weather->m_lockout, 255);
    Rebuild(); // the other memory goes with this test
}

TEST_F(SuperTacticalViewTest, ALockAnswersByTheEnginesStatus) {
    struct Case {
        uint32_t status;
        int answer;
    };
    // A status of 0 is done, 0x8700 means busy and gives 1, and 0x8001 is a failure and gives -1.
    // The later cases meet a channel the first one already locked, so the answer has to come from
    // the command and not from the channel's state.
    for (const Case& c : {Case{0, 0}, Case{0x8700, 1}, Case{0x8001, -1}}) {
        SCOPED_TRACE(c.status);
        answers = {c.status};
        EXPECT_EQ(view->m_grid.SetItemLock(255, IndexOf("Dispatch")), c.answer);
    }
    EXPECT_EQ(view->m_grid.SetItemLock(255, 99), -1) << "no such item";
    EXPECT_EQ(view->m_grid.SetItemLock(255, 0), -1) << "the clock has no object";

    // A busy radio is tried again until it takes the lock.
    for (Chan* channel : channels)
        channel->m_lockout = 0;
    sent.clear();
    // Two busy answers and then a success: the first object takes three commands, and the objects
    // after it get 0 from the empty queue.
    answers = {0x8700, 0x8700, 0};
    const STITEM& fire = ItemOf("Fire");
    view->m_grid.SetRadioLocks(fire.col, fire.row, 255);
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent[0].id, sent[2].id) << "the same object again";
    // The retries mark the application and the view as busy; both marks must be gone once the
    // locks are through.
    EXPECT_FALSE(CScanApp::GetScanApp()->InBusyPeriod());
    EXPECT_FALSE(view->m_busy);
}

TEST_F(SuperTacticalViewTest, ABankLocksItsChannelsAndUserIds) {
    EXPECT_EQ(view->m_grid.SetItemLock(255, IndexOf("Fire")), 0);
    for (Chan* channel : channels)
        EXPECT_EQ(channel->m_lockout, 255) << channel->m_name;
    EXPECT_EQ(user->m_lockout, 255);
    // Three channels and one user ID make four commands; the bank itself sends none.
    EXPECT_EQ(sent.size(), 4u);
}

TEST_F(SuperTacticalViewTest, TheMenuMarksTheObjectAndDropsCommandsTheRadioLacks) {
    channels[0]->m_lockout = 255;
    // The marks come from the item, so the lock set on the object shows only after a rebuild.
    Rebuild();
    CMenu loaded;
    CMenu* menu = view->m_grid.BuildMenu(loaded, IndexOf("Dispatch"));
    ASSERT_NE(menu, nullptr);
    const auto has = [](CMenu* m, UINT id) {
        for (UINT i = 0; i < m->GetMenuItemCount(); ++i)
            if (m->GetMenuItemID(int(i)) == id) return true;
        return false;
    };
    // Checked before the state is read: GetMenuState answers 0xFFFFFFFF for an id it does not
    // find, and in that value MF_CHECKED is set too.
    EXPECT_TRUE(has(menu, ID_ST_LOCK_OUT));
    EXPECT_FALSE(has(menu, ID_ST_HIDDEN));
    EXPECT_EQ(menu->GetMenuState(ID_ST_LOCK_OUT, MF_BYCOMMAND) & MF_CHECKED, UINT(MF_CHECKED));
    EXPECT_EQ(menu->GetMenuState(ID_ST_SCAN, MF_BYCOMMAND) & MF_CHECKED, 0u);

    // DMA frequencies: option 2 is offered except on four radio types.
    STITEM frequency;
    frequency.type = OBJECT_TYPE_FREQ;
    frequency.radioName = "SIMVHF-1";
    // Appended straight to the items with neither a cell nor an object; BuildMenu is given its
    // position, the last one.
    view->m_model.m_items->push_back(frequency);
    const int index = int(view->m_model.m_items->size()) - 1;
    for (int type : {1, 94, 101, 107, 129}) {
        SCOPED_TRACE(type);
        rig.radio->type = BYTE(type);
        // A new menu for each type, because commands removed for one type would still be missing
        // for the next.
        CMenu again;
        CMenu* dma = view->m_grid.BuildMenu(again, index);
        ASSERT_NE(dma, nullptr);
        EXPECT_EQ(has(dma, ID_ST_OPTION2), type == 1);
        EXPECT_FALSE(has(dma, ID_ST_HIDDEN));
    }
}

TEST_F(SuperTacticalViewTest, TooltipsNameTheKind) {
    const auto hint = [&](const std::string& label) {
        CString text;
        const STITEM& item = ItemOf(label);
        // The answer is 1 for each cell asked, even for the clock, whose hint is empty.
        EXPECT_EQ(view->m_grid.OnHint(item.col, item.row, UG_GRID, &text), 1);
        return std::string(text);
    };
    EXPECT_EQ(hint("Fire"), "Bank: Fire,Fire,,,Conventional");
    EXPECT_EQ(hint("SIMVHF-1"), "Radio: Sim VHF");
    EXPECT_EQ(hint(kSuperTacticalClockSample), "");
    // Only the beginning is compared, up to the decimal point of the frequency.
    EXPECT_EQ(hint("Dispatch").rfind("Conventional Channel: Dispatch,Dispatch,,Fire,154.", 0), 0u)
        << hint("Dispatch");
}

TEST_F(SuperTacticalViewTest, ScreenshotWithABlinkingActiveCell) {
    channels[1]->m_lockout = 255;
    // Rebuilt before the report is queued, as activity is kept in the items and new ones start
    // idle.
    Rebuild();
    auto status = std::make_unique<device>();
    std::memset(status.get(), 0, sizeof(device));
    // The tag of "Dispatch", which the report is matched by.
    status->current_vfo.channel_tag = 101;
    view->QueueUpdate(&rig, 5, status.get(), 0, 0);
    // Applied by hand, so the cell is marked before the checks without waiting for the view to do
    // it.
    view->m_model.ApplyUpdates();
    EXPECT_EQ(ItemOf("Dispatch").active, 255);
    EXPECT_EQ(Bits("Dispatch") & ST_CELL_ACTIVE, ST_CELL_ACTIVE);
    // The blink phase and the clock are both fixed, since either would otherwise change the
    // picture from run to run.
    view->m_grid.m_blink = 1;
    CSuperTactCell::s_now = [] { return QDateTime(QDate(2025, 1, 2), QTime(3, 4, 5)); };
    view->m_grid.RedrawAll();
    ProcessPendingEvents();
    ExpectScreenshot(view->m_grid.GetWidget(), "super_tactical_grid");
    // A static that would outlast this test, so it is put back.
    CSuperTactCell::s_now = nullptr;
}

TEST_F(SuperTacticalViewTest, ANetworkChangeIsAnsweredAndChangesNothing) {
    // The two values lie on either side of a limit: 63 is answered with 1, 64 with 0.
    EXPECT_EQ(view->SendMessage(WM_ST_NET_CHANGE, 63, 0), 1);
    EXPECT_EQ(view->SendMessage(WM_ST_NET_CHANGE, 64, 0), 0);
}

// A DMA scanner's profile in a scan list: a conventional system's site with a frequency, and a
// trunked system's pool with a talk group. Their states live where the scanner's view keeps them.
class SuperTacticalDmaTest : public SuperTacticalViewTest {
protected:
    // The base fixture comes first because Build at the end needs its view and memory. The rig's
    // flag marks it as a DMA scanner, and windows[0] is where the grid finds its radio window.
    void SetUp() override {
        SuperTacticalViewTest::SetUp();
        dmaRig.radio->flags |= RADIO_FLAG_DMA_PROFILES;
        site = dma.site;
        frequency = dma.frequency;
        talk = dma.talk;
        auto* slot = new Slot;
        slot->m_object = &profile;
        list.AddObject(slot);
        // The scanner's radio window, with a scan-list tab standing in for its DMA view.
        main = new CMDIFrameWnd;
        ASSERT_TRUE(main->Create(nullptr, "Veltrim"));
        radioFrame = new ScanListOnlyFrame;
        ASSERT_TRUE(radioFrame->Create(nullptr, "DMA-1", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                                       CFrameWnd::rectDefault, main));
        radioFrame->UsePane(static_cast<CScanListPane*>(&dmaPane));
        dmaRig.windows[0] = radioFrame;
        // Plays the scanner's view: it notes the operation, then answers false if there is no such
        // view, or true with dmaAnswer as the result.
        dmaPane.remoteItemOperation = [this](Object* object, BYTE op, BYTE value, int* answer) {
            operations.push_back({object, op, value});
            if (!dmaView) return false;
            // As the scanner's view does: the byte first, then the scanner's answer.
            uint8_t* state = op == 1 ? LockoutOf(object) : op == 14 ? AttenuatorOf(object) : RecordOf(object);
            // The value that switches off: 19 for a lock, 18 for the attenuator, 30 for the third
            // state. Another value switches on, so op 1 with 8 stores 255 and with 19 stores 0.
            // The byte changes even when the answer is busy, and undoing that is left to the
            // caller.
            const BYTE off = op == 1 ? 19 : op == 14 ? 18 : 30;
            if (state) *state = value == off ? 0 : 255;
            *answer = dmaAnswer;
            return true;
        };
        Build();
    }
    // The slots let go of the profile first, because `dma` is declared after `list` and so ends
    // before it. The rig forgets the window and the window its pane before it is destroyed, as the
    // pane is a member of this fixture.
    void TearDown() override {
        for (Object* entry : list.List())
            static_cast<Slot*>(entry)->m_object = nullptr;
        dmaRig.windows[0] = nullptr;
        if (radioFrame) {
            radioFrame->UsePane(static_cast<CScanListPane*>(nullptr));
            radioFrame->DestroyWindow();
        }
        if (main) main->DestroyWindow();
        SuperTacticalViewTest::TearDown();
    }
    // Closes the scanner's radio window.
    void CloseRadioWindow() {
        dmaRig.windows[0] = nullptr;
        radioFrame->UsePane(static_cast<CScanListPane*>(nullptr));
        radioFrame->DestroyWindow();
        // Keeps TearDown from destroying the window a second time.
        radioFrame = nullptr;
        ProcessPendingEvents();
    }
    void Build() { BuildFrom({{"SIMVHF-1", &memory, "Sim VHF"}, {"DMA-1", &list, "DMA"}}); }
    // Sets the index and the object together, which is the selection the menu commands work on.
    void Select(const std::string& label) {
        view->m_grid.m_selectedIndex = IndexOf(label);
        view->m_grid.m_selectedObject = view->m_model.ObjectOf(ItemOf(label));
    }
    void Command(UINT id) { view->m_grid.SendMessage(WM_COMMAND, id, 0); }

    struct Operation {
        Object* object;
        BYTE op, value;
    };
    Rig dmaRig{"DMA-1", 2, Radio::CreateRadio(1)};
    Roster list;
    DmaProfileSample dma;
    Root& profile = dma.profile;
    Site* site = nullptr;
    Freq* frequency = nullptr;
    Talk* talk = nullptr;
    // A radio window that makes none of its panes: the grid reaches the scanner's view through
    // the window's scan-list tab alone.
    class ScanListOnlyFrame : public CRadioFrame {
    protected:
        BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext*) override { return TRUE; }
    };
    CMDIFrameWnd* main = nullptr;
    ScanListOnlyFrame* radioFrame = nullptr;
    ScanListPaneStandIn dmaPane;
    std::vector<Operation> operations;
    bool dmaView = true;
    int dmaAnswer = 0;
};

TEST_F(SuperTacticalDmaTest, ADmaObjectLocksThroughTheScannersView) {
    const int ops = IndexOf("Ops");
    EXPECT_EQ(view->m_grid.SetItemLock(255, ops), 0);
    ASSERT_EQ(operations.size(), 1u);
    EXPECT_EQ(operations[0].object, frequency);
    EXPECT_EQ(operations[0].op, 1);
    EXPECT_EQ(operations[0].value, 8) << "lock out";
    EXPECT_EQ(frequency->m_lockedOut, 255);
    EXPECT_TRUE(sent.empty()) << "no engine command of its own";

    EXPECT_EQ(view->m_grid.SetItemLock(255, ops), 0);
    EXPECT_EQ(operations.size(), 1u) << "already locked out: nothing is sent";

    // A busy scanner keeps the object as it was, so the next try sends the command again.
    talk->m_lockedOut = 255;
    dmaAnswer = 1;
    EXPECT_EQ(view->m_grid.SetItemLock(0, IndexOf("Patrol")), 1) << "the scanner is busy";
    EXPECT_EQ(operations.back().value, 19) << "scan";
    EXPECT_EQ(talk->m_lockedOut, 255);
    dmaAnswer = 0;
    EXPECT_EQ(view->m_grid.SetItemLock(0, IndexOf("Patrol")), 0);
    // The lock, the busy try and its repeat; the call that found its object already locked added
    // none.
    EXPECT_EQ(operations.size(), 3u);
    EXPECT_EQ(talk->m_lockedOut, 0);

    // A window without the scanner's view: nothing changes and the lock counts as done.
    dmaView = false;
    EXPECT_EQ(view->m_grid.SetItemLock(0, ops), 0);
    EXPECT_EQ(frequency->m_lockedOut, 255);

    // The next rebuild shows what the scanner's view keeps.
    Build();
    EXPECT_EQ(ItemOf("Ops").lockedOut, 255);
    EXPECT_EQ(Bits("Ops") & ST_CELL_LOCKED_OUT, ST_CELL_LOCKED_OUT);
}

// A site and a pool have no lock command of their own: the site's goes to its frequency, the
// pool's to its talk group. The sample has one of each, hence two operations.
TEST_F(SuperTacticalDmaTest, SitesAndPoolsLockTheirOwnObjects) {
    EXPECT_EQ(view->m_grid.SetItemLock(255, IndexOf("County")), 0);
    EXPECT_EQ(view->m_grid.SetItemLock(255, IndexOf("Police")), 0);
    ASSERT_EQ(operations.size(), 2u);
    EXPECT_EQ(operations[0].object, frequency);
    EXPECT_EQ(operations[1].object, talk);
    EXPECT_EQ(talk->m_lockedOut, 255);
}

TEST_F(SuperTacticalDmaTest, TheOptionsFlipThroughTheScannersView) {
    struct Case {
        const char* label;
        UINT command;
        BYTE op, value;
        const char* what;
    };
    // The order matters, as each command flips what the one before left: "Ops" goes on with 17 and
    // off again with 18, "Patrol" on with 28 and off with 30.
    const Case cases[] = {
        {"Ops", ID_ST_OPTION1, 14, 17, "switch A on"},         {"Ops", ID_ST_OPTION1, 14, 18, "switch A off"},
        {"County", ID_ST_OPTION1, 14, 17, "a site's A"},       {"Ops", ID_ST_OPTION2, 44, 28, "switch B on"},
        {"Patrol", ID_ST_OPTION2, 44, 28, "a talk group's B"}, {"Patrol", ID_ST_OPTION2, 44, 30, "off again"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        operations.clear();
        Select(c.label);
        Command(c.command);
        ASSERT_EQ(operations.size(), 1u);
        EXPECT_EQ(operations[0].op, c.op);
        EXPECT_EQ(operations[0].value, c.value);
        // A command drops the selection when it is finished, so Select runs again for each case.
        EXPECT_EQ(view->m_grid.m_selectedIndex, -1);
    }
    // Read without a rebuild: the command itself has to bring the items up to date.
    EXPECT_EQ(ItemOf("Ops").option1, 0);
    EXPECT_EQ(ItemOf("County").option1, 255);
    EXPECT_EQ(Bits("County") & ST_CELL_OPTION1, ST_CELL_OPTION1) << "the mark shows at once";
    EXPECT_EQ(ItemOf("Ops").option2, 255);
    EXPECT_EQ(frequency->m_optionFlag, 255);

    // Kinds without the switch, and radios that are no DMA scanner, send nothing.
    operations.clear();
    Select("Patrol");
    Command(ID_ST_OPTION1);
    Select("County");
    Command(ID_ST_OPTION2);
    // Without the flag the same frequency that took option 2 above sends nothing.
    dmaRig.radio->flags &= ~RADIO_FLAG_DMA_PROFILES;
    Select("Ops");
    Command(ID_ST_OPTION2);
    EXPECT_TRUE(operations.empty());
}

TEST_F(SuperTacticalDmaTest, RecentInterceptsNeedTheRadioWindowAndAKindThatKeepsHits) {
    int shown = 0;
    // Counts the calls in place of the modal box, which would wait for somebody to close it.
    view->m_grid.m_showIntercepts = [&](Object*, const Radio*) { ++shown; };
    Select("Ops");
    Command(ID_ST_RECENT);
    EXPECT_EQ(shown, 1);
    Select("County");
    Command(ID_ST_RECENT);
    EXPECT_EQ(shown, 1) << "a site keeps no hits";
    CloseRadioWindow();
    Select("Ops");
    Command(ID_ST_RECENT);
    EXPECT_EQ(shown, 1) << "no radio window is open";
    // The selection and the busy mark are cleared also when nothing could be shown.
    EXPECT_EQ(view->m_grid.m_selectedIndex, -1);
    EXPECT_FALSE(view->m_busy);
    EXPECT_TRUE(CRecentIntercepts::KeepsHits(frequency));
    EXPECT_TRUE(CRecentIntercepts::KeepsHits(talk));
    EXPECT_TRUE(CRecentIntercepts::KeepsHits(channels[0]));
    EXPECT_FALSE(CRecentIntercepts::KeepsHits(site));
    EXPECT_FALSE(CRecentIntercepts::KeepsHits(bank));
}

TEST_F(SuperTacticalViewTest, RecentInterceptsListTheKeptHitsNewestFirst) {
    for (const std::string& problem : LintDialogTemplate(CRecentIntercepts::Template()))
        ADD_FAILURE() << problem;
    for (int i = 0; i < 3; ++i) {
        auto* log = new Log;
        log->m_frequency = 154000000;
        log->m_startTime = 1735787045 + 60 * i;
        // Durations of 1500, 2500 and 3500 ms, each hit a minute after the one before. The newest
        // has the longest, so 3.5 in the first row and 1.5 in the last prove the order.
        log->m_duration = 1500 + 1000 * i;
        log->m_name = "Dispatch";
        channels[0]->AddObject(log, 0);
    }
    CRecentIntercepts box(channels[0], rig.radio, &frame);
    WhenShown<CRecentIntercepts>([](CRecentIntercepts& shown) {
        CXTPReportRows* rows = shown.m_report.GetRows();
        EXPECT_EQ(std::string(shown.GetWindowText()), "Recent Intercepts - Dispatch");
        ASSERT_EQ(rows->GetCount(), 3);
        // Found by its item index and not by its place on the screen.
        CXTPReportColumn* airTime = shown.m_report.GetColumns()->Find(7);
        const auto caption = [&](int row) {
            return std::string(rows->GetAt(row)->GetRecord()->GetItem(airTime)->GetCaption(airTime));
        };
        EXPECT_EQ(caption(0), "3.5") << "the newest first";
        EXPECT_EQ(caption(2), "1.5");
        ExpectScreenshot(shown.GetWidget(), "recent_intercepts");
        // DoModal returns only after this.
        shown.EndDialog(IDOK);
    });
    box.DoModal();
}

} // namespace
