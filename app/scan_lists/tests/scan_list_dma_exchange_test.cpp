// The DMA profile scan list keeping the scanner in step: the command each toggle and right click
// sends, the scanner's system list and quick key states read back, settings applied from other
// windows, lock-outs reported with hits, and finding the object a hit names.
#include "scan_list_dma_fixture.h"

#include "testing/ui/status_message.h"
#include "win/clock.h"
#include "win/dialogs.h"

#include <QMainWindow>

#include <functional>

namespace {

// The part of a command the tests compare, in the order the tables below write it: op, arg, id,
// value, index.
struct Block {
    int op, arg;
    int32_t id, value;
    int index;
};

bool Same(const engine_command_block& sent, const Block& expected) {
    return sent.op == expected.op && sent.arg == expected.arg && sent.id == expected.id &&
           sent.value == expected.value && sent.index == expected.index;
}

// Gives the failure messages a readable list of what was sent, with "nothing" for an empty one so
// that the message is never blank.
std::string Describe(const std::vector<engine_command_block>& sent) {
    std::string text;
    for (const engine_command_block& b : sent)
        text += "{op " + std::to_string(b.op) + " arg " + std::to_string(b.arg) + " id " +
                std::to_string(b.id) + " value " + std::to_string(b.value) + " index " +
                std::to_string(b.index) + "} ";
    return text.empty() ? "nothing" : text;
}

// The entry starts zeroed and at most one character less than the field is copied, so the name
// stays terminated and a longer one is cut.
dma_system_entry ScannerSystem(const char* name, uint32_t index, uint8_t flags) {
    dma_system_entry entry{};
    entry.scannerIndex = index;
    entry.flags = flags;
    std::strncpy(entry.name, name, sizeof entry.name - 1);
    return entry;
}

class DmaExchangeTest : public ScanListDmaViewTest {
protected:
    // Opening the profile comes first. Commands and the modified flag it may have left are then
    // cleared, so that a test sees only its own effects.
    void SetUp() override {
        ScanListDmaViewTest::SetUp();
        OpenProfile();
        ScriptedDmaView::s_sent.clear();
        document->SetModifiedFlag(FALSE);
    }
    // Returns the first system with exactly this name, or null. The shorthands below use the
    // result unchecked, so their names must exist in the fixture's profile.
    System* SystemNamed(const std::string& name) {
        for (Object* o : Profile()->List())
            if (o->m_type == OBJECT_TYPE_SYSTEM && o->m_name == name) return static_cast<System*>(o);
        return nullptr;
    }
    // These look the object up again on each call instead of keeping a pointer, so they also hold
    // after a test has opened the profile a second time.
    System* Trunked() { return SystemNamed("Zeta County"); }
    System* Conventional() { return SystemNamed("Alpha Fire"); }
    Site* North() { return Trunked()->GetFirstSite(); }
    Freq* Control() { return North()->GetFirstFreq(); }
    Pool* Police() { return Trunked()->GetFirstPool(); }
    Talk* Dispatch() { return Police()->GetFirstTalk(); }
    Freq* Tac1() { return Conventional()->GetFirstSite()->GetFirstFreq(); }

    // The line is selected first because the view acts on the selected line, not on a mouse
    // position. The notification is then sent straight to the view, as the tree control would send
    // it to its parent.
    void RightClick(CXTPTreeCtrl& tree, UINT id, HTREEITEM item) {
        tree.SelectItem(item);
        NMHDR header{};
        header.hwndFrom = tree.m_hWnd;
        header.idFrom = id;
        header.code = NM_RCLICK;
        view->SendMessage(WM_NOTIFY, id, LPARAM(&header));
    }
    // Ranges count from 1. For n = 3 the loop steps twice from the first child of the heading.
    // Under a range the first line is its scan mode and the second its search mode.
    HTREEITEM RangeLine(int n, int which /* 0 scan, 1 search */) {
        CXTPTreeCtrl& tree = view->m_systemsTree;
        HTREEITEM range = tree.GetChildItem(Child(tree, tree.GetRootItem(), "Custom Search Ranges"));
        for (int i = 1; i < n; ++i)
            range = tree.GetNextSiblingItem(range);
        HTREEITEM line = tree.GetChildItem(range);
        return which == 0 ? line : tree.GetNextSiblingItem(line);
    }
    // Records are 61 bytes long and range 10 comes first: 10 % 10 gives record 0 at offset 0,
    // while range 3 is record 3 at offset 183.
    uint8_t* RangeRecord(int n) {
        return Profile()->FindBlob(kCustomSearchRangesKind, kCustomSearchRangesSize)->Data() + (n % 10) * 61;
    }
    // KillTimer succeeds only for a timer that exists, which makes it a query. A running timer is
    // started again so that asking does not stop it, though its period begins anew at 1000 ms.
    bool TimerRunning(UINT id) {
        const bool running = view->KillTimer(id);
        if (running) view->SetTimer(id, 1000);
        return running;
    }

    DialogRecorder dialogs;
};

TEST_F(DmaExchangeTest, EachToggleSendsItsObjectsTargetAndChangesTheProfile) {
    // Trunked system 101 (kind 12), site 7, frequency 8, pool 9, talk group 10 (locked);
    // conventional system 205 (locked), its channel 12.
    const int p25 = 12 << 8;
    // A toggle to run, the one command it must send, and a check of the profile afterwards.
    struct Case {
        const char* what;
        std::function<void()> act;
        Block block;
        std::function<bool()> after;
    };
    // The id is the object's own scanner index and the value that of its system, or 0 when the
    // object is the system itself. Lock-out uses arg 8 to lock and 19 to free. Order matters in
    // the last three rows: the record mode steps from 0 to 1 to 2 and back to 0, each row starting
    // where the one before ended.
    const Case cases[] = {
        {"talk group freed",
         [&] { view->ToggleLockout(Dispatch()); },
         {1, 19, 10, 101, 5 | p25},
         [&] { return Dispatch()->m_lockedOut == 0; }},
        {"system locked",
         [&] { view->ToggleLockout(Trunked()); },
         {1, 8, 101, 0, 1 | p25},
         [&] { return Trunked()->m_lockedOut == 255; }},
        {"conventional channel locked",
         [&] { view->ToggleLockout(Tac1()); },
         {1, 8, 12, 205, 4},
         [&] { return Tac1()->m_lockedOut == 255; }},
        {"pool locked",
         [&] { view->ToggleLockout(Police()); },
         {1, 8, 9, 101, 3 | p25},
         [&] { return Police()->m_lockedOut == 255; }},
        {"site attenuator on",
         [&] { view->ToggleAttenuator(North()); },
         {14, 17, 7, 101, 2 | p25},
         [&] { return North()->m_attenuation == 255; }},
        {"frequency attenuator on",
         [&] { view->ToggleAttenuator(Control()); },
         {14, 17, 8, 101, 4 | p25},
         [&] { return Control()->m_attenuation == 255; }},
        {"ID search off",
         [&] { view->ToggleIdSearch(Trunked()); },
         {35, 35, 101, 0, 1 | p25},
         [&] { return Trunked()->m_trunkOptions[0] == 0; }},
        {"I-call on",
         [&] { view->ToggleICall(Trunked()); },
         {45, 33, 101, 0, 1 | p25},
         [&] { return SystemICall(*Trunked()) == 255; }},
        {"data skip on",
         [&] { view->ToggleDataSkip(Conventional()); },
         {39, 31, 205, 0, 1},
         [&] { return SystemDataSkip(*Conventional()) == 255; }},
        {"record marked",
         [&] { view->CycleRecordMode(Conventional()); },
         {44, 1, 205, 0, 1},
         [&] { return SystemRecordMode(*Conventional()) == 1; }},
        {"record all",
         [&] { view->CycleRecordMode(Conventional()); },
         {44, 2, 205, 0, 1},
         [&] { return SystemRecordMode(*Conventional()) == 2; }},
        {"record off after all",
         [&] { view->CycleRecordMode(Conventional()); },
         {44, 0, 205, 0, 1},
         [&] { return SystemRecordMode(*Conventional()) == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so the single command and the modified flag can only come from
        // this toggle.
        ScriptedDmaView::s_sent.clear();
        document->SetModifiedFlag(FALSE);
        c.act();
        // Asserted, not just expected, because the next check reads element 0.
        ASSERT_EQ(ScriptedDmaView::s_sent.size(), 1u) << Describe(ScriptedDmaView::s_sent);
        EXPECT_TRUE(Same(ScriptedDmaView::s_sent[0], c.block)) << Describe(ScriptedDmaView::s_sent);
        EXPECT_TRUE(c.after());
        EXPECT_TRUE(document->IsModified());
    }
    // The trees show the new states: the freed talk group is dark red under its locked pool.
    EXPECT_EQ(view->m_systemsTree.GetItemColor(view->ItemOf(Dispatch())), COLORREF(192));
    // A COLORREF keeps red in its low byte, so 255 is full red, for an object that is itself
    // locked, and 192 the darker red of a free object under a locked one.
    EXPECT_EQ(view->m_systemsTree.GetItemColor(view->ItemOf(Trunked())), COLORREF(255));
    EXPECT_TRUE(dialogs.MessageBeeps().empty());
}

TEST_F(DmaExchangeTest, TogglesThatNameNoTargetSendNothing) {
    view->ToggleAttenuator(Police()); // a pool has no attenuator: quietly nothing
    view->ToggleAttenuator(Dispatch());
    EXPECT_TRUE(dialogs.MessageBeeps().empty());
    // The rest say why beside the beep.
    qobject_cast<QMainWindow*>(main->GetWidget())->statusBar();
    // Each of these must beep once and leave its reason in the status bar.
    struct Case {
        const char* what;
        std::function<void()> toggle;
        std::string reason;
    };
    // The reason begins with the object's name where there is one. With no object there is no name
    // to show, so the text speaks of the line instead.
    const Case cases[] = {
        {"the profile root is no scanner object", [&] { view->ToggleAttenuator(Profile()); },
         Profile()->m_name + " has no attenuator setting"},
        {"nor has it a lock-out", [&] { view->ToggleLockout(Profile()); },
         Profile()->m_name + " cannot be locked out"},
        {"no object at all", [&] { view->ToggleLockout(nullptr); }, "This line cannot be locked out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.Clear();
        c.toggle();
        EXPECT_EQ(dialogs.MessageBeeps().size(), 1u);
        EXPECT_EQ(MainStatusMessage(), c.reason);
    }
    // Checked after the loop, so it covers the quiet toggles at the top as well as the ones that
    // beep.
    EXPECT_TRUE(ScriptedDmaView::s_sent.empty()) << Describe(ScriptedDmaView::s_sent);
    EXPECT_FALSE(document->IsModified());
}

TEST_F(DmaExchangeTest, RightClicksActOnTheSelectedLine) {
    // QMainWindow creates its status bar on the first call to statusBar, so this gives the
    // messages a place to appear.
    qobject_cast<QMainWindow*>(main->GetWidget())->statusBar();
    CXTPTreeCtrl& tree = view->m_systemsTree;
    const HTREEITEM conventional = view->ItemOf(Conventional());
    // The item is a function because lines are found by their current text and place, which
    // earlier cases may have changed.
    struct Case {
        const char* what;
        std::function<HTREEITEM()> item;
        std::vector<Block> blocks;
        size_t beeps;
    };
    // The rows build on each other. In op 31 the index is a mask with range n at bit n - 1, and
    // the profile starts with range 10 alone searched (512). Adding range 1 gives 513, removing it
    // gives 512 again, and removing range 10 would leave 0, for which 1023, the ten bits together,
    // is sent.
    const Case cases[] = {
        {"the lock-out line of a system",
         [&] { return tree.GetChildItem(conventional); },
         {{1, 19, 205, 0, 1}},
         0},
        {"the data skip line",
         [&] { return Child(tree, conventional, "Data Skip Off"); },
         {{39, 31, 205, 0, 1}},
         0},
        {"a talk group", [&] { return view->ItemOf(Dispatch()); }, {{1, 19, 10, 101, 5 | 12 << 8}}, 0},
        // Range 10 is record 0 and goes to the scanner as range 0.
        {"range 10's scan-mode line", [&] { return RangeLine(10, 0); }, {{46, 19, 0, 0, 0}}, 0},
        {"range 3's scan-mode line", [&] { return RangeLine(3, 0); }, {{46, 8, 0, 0, 3}}, 0},
        {"range 1 searched", [&] { return RangeLine(1, 1); }, {{31, 0, 0, 0, 1 | 1 << 9}}, 0},
        {"range 1 no longer searched", [&] { return RangeLine(1, 1); }, {{31, 0, 0, 0, 1 << 9}}, 0},
        // Switching off the last range searched asks the scanner to search all of them.
        {"range 10 no longer searched", [&] { return RangeLine(10, 1); }, {{31, 0, 0, 0, 1023}}, 0},
        {"the ranges heading",
         [&] { return Child(tree, tree.GetRootItem(), "Custom Search Ranges"); },
         {},
         0},
        {"the profile root", [&] { return tree.GetRootItem(); }, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedDmaView::s_sent.clear();
        dialogs.Clear();
        const HTREEITEM item = c.item();
        ASSERT_NE(item, nullptr);
        RightClick(tree, kDmaSystemsTreeId, item);
        // The counts must agree before the loop compares the blocks pairwise.
        ASSERT_EQ(ScriptedDmaView::s_sent.size(), c.blocks.size()) << Describe(ScriptedDmaView::s_sent);
        for (size_t i = 0; i < c.blocks.size(); ++i)
            EXPECT_TRUE(Same(ScriptedDmaView::s_sent[i], c.blocks[i])) << Describe(ScriptedDmaView::s_sent);
        EXPECT_EQ(dialogs.MessageBeeps().size(), c.beeps);
        if (c.beeps) {
            EXPECT_EQ(MainStatusMessage(), "This line has no setting a right-click changes");
        }
    }
    // The system was locked in the profile, and the first row freed it.
    EXPECT_EQ(Conventional()->m_lockedOut, 0);
    // Byte 42 holds the scan-mode lock-out: 0 after range 10 was freed with arg 19, 255 after
    // range 3 was locked with arg 8.
    EXPECT_EQ(RangeRecord(10)[42], 0);
    EXPECT_EQ(RangeRecord(3)[42], 255);
    // Every range is now shown locked out in search mode, as the profile holds it.
    for (int n = 1; n <= 10; ++n) {
        SCOPED_TRACE(n);
        // Byte 49 runs the other way from byte 42: 0 means the range is not searched. Although the
        // scanner was told to search them all, the profile keeps the zeros.
        EXPECT_EQ(RangeRecord(n)[49], 0);
        EXPECT_EQ(std::string(tree.GetItemText(RangeLine(n, 1))), "Locked Out in Search Mode");
    }
    EXPECT_EQ(std::string(tree.GetItemText(RangeLine(10, 0))), "Enabled in Scan Mode");
}

TEST_F(DmaExchangeTest, AQuickKeyRightClickTogglesTheSetAsTheScannerLastShowedIt) {
    CXTPTreeCtrl& tree = view->m_quickKeyTree;
    // Set 3 is shown enabled, so the click asks for off, with arg 0 and the set number as index.
    RightClick(tree, kDmaQuickKeyTreeId, view->m_quickKeySetItems[3]);
    // The line's colour is the state the click reads. Painting it red makes set 42 count as
    // disabled, so its command carries arg 1 to turn it on.
    tree.SetItemColor(view->m_quickKeySetItems[42], 255); // shown disabled
    RightClick(tree, kDmaQuickKeyTreeId, view->m_quickKeySetItems[42]);
    ASSERT_EQ(ScriptedDmaView::s_sent.size(), 2u);
    // The cast is required: the constant does not fit a signed 32-bit field, and a braced
    // initialiser refuses to narrow it.
    EXPECT_TRUE(Same(ScriptedDmaView::s_sent[0], {42, 0, int32_t(0xBAADF00D), 0, 3}));
    EXPECT_TRUE(Same(ScriptedDmaView::s_sent[1], {42, 1, int32_t(0xBAADF00D), 0, 42}));
    EXPECT_TRUE(document->IsModified());
    // The root and a system under a set name no set, and the status bar says what does.
    qobject_cast<QMainWindow*>(main->GetWidget())->statusBar();
    // Neither click adds a command, so the count stays at the two sent above, while each one
    // beeps.
    RightClick(tree, kDmaQuickKeyTreeId, tree.GetRootItem());
    RightClick(tree, kDmaQuickKeyTreeId, tree.GetChildItem(view->m_quickKeySetItems[3]));
    EXPECT_EQ(ScriptedDmaView::s_sent.size(), 2u);
    EXPECT_EQ(dialogs.MessageBeeps().size(), 2u);
    EXPECT_EQ(MainStatusMessage(), "Right-click a quick key set to turn it on or off");
}

TEST_F(DmaExchangeTest, TheScannersSystemListIsMirroredOnceThenTheQuickKeysAreWatched) {
    // Opening the profile has already started timer 1, which drives the reading of the system
    // list.
    ASSERT_TRUE(TimerRunning(1));
    // Nothing yet: the read is repeated on timer 1.
    view->SyncSystemsFromScanner();
    EXPECT_TRUE(TimerRunning(1));
    // A list whose size disagrees with its count is refused, as is a failed read.
    ScriptedDmaView::s_systems = {ScannerSystem("Zeta County", 555, kDmaSystemLocked)};
    // The skew makes the reported size differ by 4 from what one entry needs. It is reset before
    // the next step, so that the second refusal comes from the status alone.
    ScriptedDmaView::s_sizeSkew = 4;
    view->SyncSystemsFromScanner();
    ScriptedDmaView::s_sizeSkew = 0;
    ScriptedDmaView::s_listStatus = 0x8100;
    view->SyncSystemsFromScanner();
    ScriptedDmaView::s_listStatus = 0;
    EXPECT_TRUE(TimerRunning(1));
    // The refused list marks this system locked, so a 0 here shows that neither attempt was
    // applied.
    EXPECT_EQ(Trunked()->m_lockedOut, 0);

    ScriptedDmaView::s_systems = {
        ScannerSystem("Zeta County", 555,
                      kDmaSystemLocked | kDmaSystemICall | kDmaSystemRecordMarked | kDmaSystemTrunkOption3),
        ScannerSystem("", 0, 0xFF), // an empty entry
        ScannerSystem("Alpha Fire", 205, kDmaSystemDataSkip | kDmaSystemRecordAll),
        ScannerSystem("Harbor Ops", 612, 0),
    };
    // Bit 2 is range 3. The profile had range 10 searched, so the mask must both set one range and
    // clear another.
    ScriptedDmaView::s_rangeMask = 1 << 2; // range 3 only
    view->SyncSystemsFromScanner();
    EXPECT_EQ(Trunked()->m_lockedOut, 255);
    EXPECT_EQ(SystemICall(*Trunked()), 255);
    EXPECT_EQ(SystemIdSearch(*Trunked()), 0);
    EXPECT_EQ(SystemRecordMode(*Trunked()), 1);
    EXPECT_EQ(Trunked()->m_trunkOptions[2], 255);
    // The scanner's index replaces the 101 from the profile, and later commands have to name the
    // system by it.
    EXPECT_EQ(Trunked()->m_scannerIndex, 555u);
    // This system was locked in the profile. Its entry lacks the locked flag, so the scanner's
    // list also clears settings, not only sets them.
    EXPECT_EQ(Conventional()->m_lockedOut, 0);
    EXPECT_EQ(SystemDataSkip(*Conventional()), 255);
    EXPECT_EQ(Conventional()->m_trunkOptions[3], 255);
    EXPECT_EQ(SystemRecordMode(*Conventional()), 2);
    EXPECT_TRUE(document->IsModified());
    EXPECT_EQ(RangeRecord(3)[49], 255);
    EXPECT_EQ(RangeRecord(10)[49], 0);
    CXTPTreeCtrl& tree = view->m_systemsTree;
    EXPECT_EQ(tree.GetItemColor(view->ItemOf(Trunked())), COLORREF(255));
    EXPECT_EQ(std::string(tree.GetItemText(tree.GetChildItem(view->ItemOf(Conventional())))), "Scanning");
    // The scanner's own system is listed by name, sorted in among the profile's.
    const HTREEITEM harbor = Child(tree, tree.GetRootItem(), "Harbor Ops");
    ASSERT_NE(harbor, nullptr);
    int image = 0, selected = 0;
    tree.GetItemImage(harbor, image, selected);
    EXPECT_EQ(image, 26);
    // The row count is kept to show later that exactly one legend row disappears.
    const int rows = view->m_legend.GetItemCount();
    EXPECT_EQ(std::string(view->m_legend.GetItemText(rows - 1, 0)), "Systems in scanner but not in profile.");
    // Once a list has been accepted, the reading on timer 1 ends and timer 2 takes over.
    EXPECT_FALSE(TimerRunning(1));
    EXPECT_TRUE(TimerRunning(2));

    // Opened again, and the scanner's list has only profile systems: the legend row goes.
    view->OpenFile(CString(profilePath));
    // Opening the profile again returns the view to its first phase: timer 1 waits for the system
    // list and timer 2 is stopped.
    EXPECT_TRUE(TimerRunning(1));
    EXPECT_FALSE(TimerRunning(2));
    // Removes "Harbor Ops", the last entry, which leaves only names the profile also has.
    ScriptedDmaView::s_systems.pop_back();
    view->SyncSystemsFromScanner();
    EXPECT_EQ(view->m_legend.GetItemCount(), rows - 1);
    EXPECT_EQ(Child(tree, tree.GetRootItem(), "Harbor Ops"), nullptr);
}

TEST_F(DmaExchangeTest, QuickKeySetsShowWhetherTheScannerHasAndEnablesThem) {
    CXTPTreeCtrl& tree = view->m_quickKeyTree;
    auto& keys = ScriptedDmaView::s_keys;
    // A set is found by its two digits: the tens pick the word and the units the bit. Set 4 is bit
    // 4 of word 0, and set 99 is bit 9 of word 9.
    keys.present[0] = 1 << 3 | 1 << 4 | 0x4000;
    keys.enabled[0] = 1 << 3 | 0x4000;
    keys.present[9] = 1 << 9;
    keys.enabled[9] = 1 << 9;
    // Read before the refresh, since the test is that this colour does not change.
    const COLORREF untouched = tree.GetItemColor(view->m_quickKeySetItems[5]);
    view->RefreshQuickKeyStates();
    struct Case {
        // What a set's line must show. Bold means the scanner has the set. Set 4 is present but
        // not enabled, so it is bold and red with image 28, while set 5 is absent and plain with
        // image 32.
        int key;
        bool bold;
        int image;
        COLORREF colour;
    };
    // A key the scanner lacks keeps its colour.
    const Case cases[] = {{3, true, 27, 0}, {4, true, 28, 255}, {99, true, 27, 0}, {5, false, 32, untouched}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const HTREEITEM item = view->m_quickKeySetItems[c.key];
        int image = 0, selected = 0;
        tree.GetItemImage(item, image, selected);
        EXPECT_EQ(image, c.image);
        EXPECT_EQ(bool(tree.GetItemBold(item)), c.bold);
        EXPECT_EQ(tree.GetItemColor(item), c.colour);
    }
    // A failed reading leaves the tree as it was.
    keys = {};
    // The key states are emptied as well as the status failing. If the view used them in spite of
    // the status, set 3 would lose its bold type.
    ScriptedDmaView::s_statusStatus = 0x8100;
    view->RefreshQuickKeyStates();
    EXPECT_TRUE(tree.GetItemBold(view->m_quickKeySetItems[3]));
}

TEST_F(DmaExchangeTest, ApplyRemoteSettingAnswersForTheScanner) {
    // The result is 0 when the scanner took the command, 1 when it was busy, and -1 when it
    // refused or the object has no such setting.
    struct Case {
        const char* what;
        std::function<DRMBase*()> object;
        BYTE op, arg;
        uint32_t status;
        int result;
        std::function<bool()> after;
        bool sent;
    };
    // A busy scanner still leaves the new lock-out in the profile, but the result is 1 and the
    // document is not marked modified. Rows with sent false are turned down before a command goes
    // out. The refused row does go out, and only the scanner's status makes it -1.
    const Case cases[] = {
        {"talk group freed", [&] { return Dispatch(); }, 1, 19, 0, 0,
         [&] { return Dispatch()->m_lockedOut == 0; }, true},
        {"talk group recorded", [&] { return Dispatch(); }, 44, 28, 0, 0,
         [&] { return Dispatch()->m_optionFlag == 255; }, true},
        {"frequency not recorded", [&] { return Control(); }, 44, 30, 0, 0,
         [&] { return Control()->m_optionFlag == 0; }, true},
        {"frequency attenuated", [&] { return Control(); }, 14, 17, 0, 0,
         [&] { return Control()->m_attenuation == 255; }, true},
        {"site locked", [&] { return North(); }, 1, 8, 0, 0, [&] { return North()->m_lockedOut == 255; },
         true},
        {"system I-call off", [&] { return Trunked(); }, 45, 34, 0, 0,
         [&] { return SystemICall(*Trunked()) == 0; }, true},
        {"scanner busy", [&] { return Police(); }, 1, 8, 0x8700, 1,
         [&] { return Police()->m_lockedOut == 255; }, true},
        {"scanner refused", [&] { return Tac1(); }, 1, 8, 0x8100, -1, [] { return true; }, true},
        // A system's record mode has three states: an on/off argument says none of them.
        {"system record", [&] { return Trunked(); }, 44, 28, 0, -1,
         [&] { return SystemRecordMode(*Trunked()) == 0; }, false},
        {"pool attenuator", [&] { return Police(); }, 14, 17, 0, -1, [] { return true; }, false},
        {"talk group ID search", [&] { return Dispatch(); }, 35, 36, 0, -1, [] { return true; }, false},
        {"the profile root", [&] { return Profile(); }, 1, 8, 0, -1, [] { return true; }, false},
        {"no object", [] { return nullptr; }, 1, 8, 0, -1, [] { return true; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedDmaView::s_sent.clear();
        // Set for each case, so a busy or refusing scanner does not affect the rows after it.
        ScriptedDmaView::s_commandStatus = c.status;
        document->SetModifiedFlag(FALSE);
        EXPECT_EQ(view->ApplyRemoteSetting(c.object(), c.op, c.arg), c.result);
        EXPECT_TRUE(c.after());
        EXPECT_EQ(ScriptedDmaView::s_sent.size(), c.sent ? 1u : 0u) << Describe(ScriptedDmaView::s_sent);
        if (c.sent) {
            EXPECT_EQ(ScriptedDmaView::s_sent[0].op, c.op);
            EXPECT_EQ(ScriptedDmaView::s_sent[0].arg, c.arg);
            // The command names the object by its current scanner index, the same number the
            // toggles send as id.
            EXPECT_EQ(ScriptedDmaView::s_sent[0].id, int32_t(c.object()->m_scannerIndex));
        }
        // Only a result of 0 marks the document modified.
        EXPECT_EQ(document->IsModified(), c.result == 0);
    }
}

TEST_F(DmaExchangeTest, AHitReportingAnObjectFreeWaitsTwoMinutesAfterTheOperatorsOwnChange) {
    // A virtual clock lets the test cross the two minutes without waiting. It is a local object,
    // so the clock source is set back to null at the end, before it goes out of scope.
    VirtualClock clock;
    SetClockSource(&clock);
    // The operator locks the talk group's pool and system; the scanner soon reports a hit free.
    view->ToggleLockout(Trunked());
    // Both toggles happen at the same virtual time, so the wait for the pool and for its system
    // ends together.
    view->ToggleLockout(Police());
    view->SetLockoutFromScanner(Police(), FALSE);
    EXPECT_EQ(Police()->m_lockedOut, 255);
    // At 119 seconds the operator's lock still holds. One more second makes exactly 120, and there
    // the scanner's report is accepted, so the limit itself counts as elapsed.
    clock.Advance(119'000);
    view->SetLockoutFromScanner(Police(), FALSE);
    EXPECT_EQ(Police()->m_lockedOut, 255);
    // Two minutes on, the scanner's word frees the pool and its system, not what lies below.
    clock.Advance(1'000);
    view->SetLockoutFromScanner(Police(), FALSE);
    EXPECT_EQ(Police()->m_lockedOut, 0);
    EXPECT_EQ(Trunked()->m_lockedOut, 0);
    // The talk group was locked in the profile from the start and stays so: freeing the pool works
    // upwards to the system, not down to what the pool holds.
    EXPECT_EQ(Dispatch()->m_lockedOut, 255);
    // A talk group the operator never touched follows the scanner at once.
    view->SetLockoutFromScanner(Dispatch(), FALSE);
    EXPECT_EQ(Dispatch()->m_lockedOut, 0);
    EXPECT_EQ(view->m_systemsTree.GetItemColor(view->ItemOf(Dispatch())), COLORREF(0));
    // A hit reported locked sets the lock-out at once, and sends nothing.
    ScriptedDmaView::s_sent.clear();
    document->SetModifiedFlag(FALSE);
    // A locked report needs no wait. It changes the profile and marks it modified, but sends no
    // command, because the scanner already has this state.
    view->SetLockoutFromScanner(Control(), TRUE);
    EXPECT_EQ(Control()->m_lockedOut, 255);
    EXPECT_EQ(view->m_systemsTree.GetItemColor(view->ItemOf(Control())), COLORREF(255));
    EXPECT_TRUE(document->IsModified());
    EXPECT_TRUE(ScriptedDmaView::s_sent.empty());
    SetClockSource(nullptr);
}

TEST_F(DmaExchangeTest, FindProfileObjectFollowsTheNamesOfAHit) {
    // The system name is read back after the call, because a hit that names a site has it replaced
    // by the name of the site's system.
    struct Case {
        const char* what;
        std::string item, group, system;
        std::function<DRMBase*()> expected;
        std::string systemAfter;
    };
    // A failed search does not invent a name: with an unknown talk group the system stays "Zeta
    // County", and an unknown system stays "Nowhere". Only the row that names site "North" ends
    // with a different name.
    const Case cases[] = {
        {"a talk group of a system", "Dispatch", "Police", "Zeta County", [&] { return Dispatch(); },
         "Zeta County"},
        {"a channel of a conventional system", "Tac 1", "Tac", "Alpha Fire", [&] { return Tac1(); },
         "Alpha Fire"},
        // A multi-site system's hit names its site.
        {"a talk group named by its site", "Dispatch", "Police", "North", [&] { return Dispatch(); },
         "Zeta County"},
        {"an unknown talk group", "Patrol", "Police", "Zeta County", [] { return nullptr; }, "Zeta County"},
        {"an unknown system", "Dispatch", "Police", "Nowhere", [] { return nullptr; }, "Nowhere"},
        {"names are exact", "dispatch", "Police", "Zeta County", [] { return nullptr; }, "Zeta County"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The call may rewrite the system name it is given, so it works on copies and the table
        // stays as written.
        std::string item = c.item, group = c.group, system = c.system;
        EXPECT_EQ(view->FindProfileObject(item, group, system), c.expected());
        EXPECT_EQ(system, c.systemAfter);
    }
}

} // namespace
