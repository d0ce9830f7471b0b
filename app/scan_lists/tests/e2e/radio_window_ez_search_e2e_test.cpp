// The "EZ Search" tab of a radio window on the simulated VHF receiver (easy-search view): its
// settings and their checks, the range grid's edits, the apply step reaching the engine, a long
// transmission locked out through the radio view's hit hook, and a list of channels and groups
// turned into ranges (the list kept as it was beside it).
#include "radio/tests/e2e/radio_window_fixture.h"

#include "scan_lists/ez_search_view.h"
#include "scan_lists/scan_lists_module.h"

#include "radio/radioview.h"
#include "shell/audio_rec.h"

#include "dravik/band_select.h"
#include "dravik/frequency_format.h"
#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/object_file.h"
#include "dravik/radio.h"
#include "dravik/trimmed_text.h"
#include "dravik/ui/band_list_dialog.h"
#include "testing/file_contents.h"
#include "testing/ui/modal_dialog.h"
#include "testing/ui/mouse.h"
#include "testing/ui/screenshot.h"
#include "testing/ui/status_message.h"
#include "testing/ui/template_lint.h"

#include <QLineEdit>
#include <QTableView>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class EzSearchTest : public RadioWindowTest {
protected:
    // The window on `path` (the rig's own easy-search list when empty) in easy-search view.
    CEZSearchView* OpenEzSearch(const std::string& path = {}) {
        InstallScanListsWindows();
        const BYTE viewType = vhf->ViewType;
        vhf->ViewType = 2;
        frame = Open(vhf, nullptr, path);
        vhf->ViewType = viewType;
        if (!frame) return nullptr;
        ProcessPendingEvents();
        return dynamic_cast<CEZSearchView*>(frame->ScanListRole());
    }
    Range* RangeOf(CEZSearchView* view, long row) { return view->Grid().RangeAt(row); }
    std::string Text(CEZSearchView* view, int col, long row) { return view->Grid().QuickGetText(col, row); }
    std::string Label(CEZSearchView* view, long row) {
        CUGCell box;
        view->Grid().GetCell(kEzSearch, row, &box);
        return box.GetLabelText();
    }
    // The operator's edit of one cell: TRUE when the grid took it.
    int Edit(CEZSearchView* view, int col, long row, const char* typed) {
        CString text = typed;
        return view->Grid().OnEditFinish(col, row, nullptr, text, FALSE);
    }
    int ProfileInt(const char* key) {
        return CScanApp::GetScanApp()->GetProfileIntA(vhf->profileSection.c_str(), key, -12345);
    }
    // A group "Local" written at `file` in the documents; its path.
    static std::string WriteLocalGroup(const char* file) {
        Group group;
        group.m_name = "Local";
        const std::string path = CScanApp::GetScanApp()->MakeDocPath(file);
        EXPECT_EQ(WriteObjectFile(path, group), FILE_OK);
        return path;
    }
    // Adds `entries` enabled entries naming the group at `groupPath` to `roster`, by index from 0.
    static void AddEntriesNaming(Roster& roster, const std::string& groupPath, uint16_t entries) {
        for (uint16_t index = 0; index < entries; ++index) {
            auto* slot = new Slot;
            slot->m_path = groupPath;
            slot->m_enabled = 255;
            slot->m_index = index;
            roster.AddObject(slot);
        }
    }

    CRadioFrame* frame = nullptr;
};

TEST_F(EzSearchTest, TheTabStartsWithItsDefaultsSavedAndEveryEntryARange) {
    CScanApp* app = CScanApp::GetScanApp();
    for (const char* key : {"EZSearchDelay", "EZSearchStrategy", "EZSearchTimeLimit", "EZSearchRecord",
                            "EZSearchLockoutMode", "EZSearchFilterSlot"})
        app->WriteProfileStringA(vhf->profileSection.c_str(), key, nullptr);
    CEZSearchView* view = OpenEzSearch();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->m_delay, 2.5);
    EXPECT_EQ(view->m_record, 255);
    EXPECT_EQ(view->m_timeLimit, 20);
    EXPECT_EQ(view->m_strategy, (vhf->radio->capabilities & RADIO_CAP_HF) ? 0 : 1);
    // The initial update checks and saves at once.
    EXPECT_EQ(ProfileInt("EZSearchDelay"), 2500);
    EXPECT_EQ(ProfileInt("EZSearchRecord"), 255);
    EXPECT_EQ(ProfileInt("EZSearchTimeLimit"), 20);
    ASSERT_GT(view->Grid().GetNumberRows(), 1);
    for (long row = 0; row < view->Grid().GetNumberRows(); ++row)
        EXPECT_NE(RangeOf(view, row), nullptr) << row;
    EXPECT_NE(view->Pane().FindItem("Search Strategy"), nullptr);
    EXPECT_NE(view->Pane().FindItem("Air Time Limit (sec)"), nullptr);

    // The pane keeps the limit to a byte and the delay to 16 bits.
    CXTPPropertyGridItem* limit = view->Pane().FindItem("Air Time Limit (sec)");
    EXPECT_FALSE(view->Pane().CommitValue(limit, "256"));
    EXPECT_FALSE(view->Pane().CommitValue(limit, "-1"));
    EXPECT_TRUE(view->Pane().CommitValue(limit, "255"));
    EXPECT_EQ(view->m_timeLimit, 255);
    CXTPPropertyGridItem* delay = view->Pane().FindItem("Delay Time (sec)");
    EXPECT_FALSE(view->Pane().CommitValue(delay, "65536"));
    EXPECT_TRUE(view->Pane().CommitValue(delay, "2.5"));
    EXPECT_EQ(ProfileInt("EZSearchTimeLimit"), 255); // a committed value is saved at once

    // The tab as it shows in a window of a usual size (the pane itself, not its splitter).
    view->MoveWindow(0, 0, 900, 300, TRUE);
    ProcessPendingEvents();
    ExpectScreenshot(view->GetWidget(), "radio_window_ez_search_tab");
    // Each setting's choices read whole.
    for (const std::string& problem : LintDialogWindow(*view))
        ADD_FAILURE() << problem;
}

TEST_F(EzSearchTest, ValidationMendsTheRangesAndRefusesWhatTheRadioCannotTune) {
    CEZSearchView* view = OpenEzSearch();
    ASSERT_NE(view, nullptr);
    ASSERT_GE(view->Grid().GetNumberRows(), 3);
    CDocument* document = view->GetDocument();
    Range* first = RangeOf(view, 0);
    Range* second = RangeOf(view, 1);
    Range* third = RangeOf(view, 2);
    const scan_vfo_record thirdBefore = third->parm;
    struct Case {
        const char* what;
        DWORD start, stop;
        DWORD wantStart, wantStop;
        BYTE wantSkip;
    };
    const Case cases[] = {
        {"reversed edges are exchanged", 150000000, 140000000, 140000000, 150000000, 0},
        {"equal edges count as not ascending", 145000000, 145000000, 145000000, 145000000, 0},
        {"a zero start is skipped", 0, 150000000, 0, 150000000, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        document->SetModifiedFlag(FALSE);
        second->parm.low_limit = c.start;
        second->parm.high_limit = c.stop;
        second->parm.lockout_counter = 0;
        EXPECT_TRUE(view->ValidateRanges());
        EXPECT_EQ(second->parm.low_limit, c.wantStart);
        EXPECT_EQ(second->parm.high_limit, c.wantStop);
        EXPECT_EQ(second->parm.lockout_counter, c.wantSkip);
        EXPECT_TRUE(document->IsModified());
        EXPECT_EQ(Label(view, 1), c.wantSkip == 255 ? "Skip" : "Search");
    }
    // The rows follow the list: the range after the skipped one keeps its own edges.
    EXPECT_EQ(third->parm.low_limit, thirdBefore.low_limit);
    EXPECT_EQ(third->parm.high_limit, thirdBefore.high_limit);

    // A negative limit turns the lock-out off before anything else.
    view->m_timeLimit = -3;
    view->m_lockoutMode = 1;
    EXPECT_TRUE(view->ValidateRanges());
    EXPECT_EQ(view->m_timeLimit, 0);
    EXPECT_EQ(view->m_lockoutMode, 0);

    // An edge the radio cannot tune: a beep and why, its cell opens, nothing is saved.
    view->m_timeLimit = 20;
    first->parm.low_limit = 0xFFFFFFF0u;
    first->parm.high_limit = 0xFFFFFFF8u;
    dialogs.Clear();
    CScanApp::GetScanApp()->WriteProfileInt(vhf->profileSection.c_str(), "EZSearchTimeLimit", 99);
    EXPECT_EQ(view->SendMessage(WM_EZSEARCH_CHANGED, kEzSearchValueChanged, 0), 1);
    EXPECT_EQ(dialogs.MessageBeeps().size(), 1u);
    EXPECT_EQ(MainStatusMessage(), "The " + vhf->radio->modelName + " cannot tune " +
                                       TrimmedText(format_freq_vhf(0xFFFFFFF0u), " ") +
                                       " MHz: correct the range's start");
    EXPECT_TRUE(view->Grid().IsEditing());
    EXPECT_EQ(view->Grid().GetCurrentCol(), int(kEzStart));
    EXPECT_EQ(view->Grid().GetCurrentRow(), 0);
    EXPECT_EQ(ProfileInt("EZSearchTimeLimit"), 99);
    view->Grid().EndEdit(true);

    // Continuous coverage: the steps become the filter's bandwidth as the radio takes it;
    // channelized leaves them.
    first->parm.low_limit = 144000000;
    first->parm.high_limit = 146000000;
    first->parm.step = 12500;
    view->m_strategy = 1;
    EXPECT_TRUE(view->ValidateRanges());
    EXPECT_EQ(first->parm.step, 12500u);
    view->m_strategy = 0;
    dialogs.Clear();
    EXPECT_TRUE(view->ValidateRanges());
    DWORD expected = vhf->radio->FilterToIFBandwidth(first->parm.bandwidth);
    vhf->radio->NormalizeStep(first->parm.low_limit, &expected);
    EXPECT_EQ(first->parm.step, expected);
    // The step the operator gave is not replaced without a word; once replaced, nothing more.
    ASSERT_NE(expected, 12500u);
    EXPECT_EQ(MainStatusMessage(), "Step 12.500 kHz of " +
                                       (first->m_name.empty() ? std::string("row 1") : first->m_name) +
                                       " is now " + TrimmedText(format_freq_hf(expected), " ") +
                                       " kHz, the bandwidth: Continuous Coverage searches in steps of the "
                                       "bandwidth (Channelized keeps a step of your own)");
    EXPECT_EQ(dialogs.MessageBeeps().size(), 1u);
    dialogs.Clear();
    EXPECT_TRUE(view->ValidateRanges());
    EXPECT_TRUE(dialogs.MessageBeeps().empty());
}

// A typed step or edge the search replaces (Continuous Coverage steps by the bandwidth, swapped
// edges) shows in its cell as the search uses it, not as it was typed: the grid writes the
// editor's text into the cell after the view has seen the edit.
TEST_F(EzSearchTest, ACellTheSearchReplacesShowsWhatTheSearchUses) {
    CEZSearchView* view = OpenEzSearch();
    ASSERT_NE(view, nullptr);
    CEZSearchGrid& grid = view->Grid();
    Range* range = RangeOf(view, 0);
    ASSERT_NE(range, nullptr);
    struct Case {
        int strategy;
        int col;
        const char* typed;
    };
    const Case cases[] = {{0, kEzStep, "5"}, {1, kEzStop, "143"}, {0, kEzStart, "147"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed));
        range->parm.low_limit = 144000000;
        range->parm.high_limit = 146000000;
        range->parm.step = 12500;
        range->parm.lockout_counter = 0;
        view->m_strategy = c.strategy;
        ASSERT_EQ(grid.GotoCell(c.col, 0), UG_SUCCESS);
        ASSERT_EQ(grid.StartEdit(), UG_SUCCESS);
        auto* edit = qobject_cast<QLineEdit*>(grid.GetEditWidget());
        ASSERT_NE(edit, nullptr);
        edit->setText(c.typed);
        ASSERT_TRUE(grid.EndEdit());
        // Continuous Coverage steps by the bandwidth, not by what was typed.
        if (c.strategy == 0) {
            EXPECT_NE(range->parm.step, c.col == kEzStep ? 5000u : 12500u);
        }
        ASSERT_LT(range->parm.low_limit, range->parm.high_limit);
        EXPECT_EQ(Text(view, kEzStart, 0), TrimmedText(format_freq_vhf(range->parm.low_limit), " "));
        EXPECT_EQ(Text(view, kEzStop, 0), TrimmedText(format_freq_vhf(range->parm.high_limit), " "));
        EXPECT_EQ(Text(view, kEzStep, 0), TrimmedText(format_freq_hf(range->parm.step), " "));
    }
    // Each edit saved the strategy: the next window starts on the model's own again.
    CScanApp::GetScanApp()->WriteProfileStringA(vhf->profileSection.c_str(), "EZSearchStrategy", nullptr);
}

TEST_F(EzSearchTest, TheGridEditsItsRangesAndTellsTheView) {
    CEZSearchView* view = OpenEzSearch();
    ASSERT_NE(view, nullptr);
    CEZSearchGrid& grid = view->Grid();
    CDocument* document = view->GetDocument();
    Range* range = RangeOf(view, 0);
    ASSERT_NE(range, nullptr);
    range->parm.low_limit = 144000000;
    range->parm.high_limit = 146000000;
    range->m_info = "2m";

    struct Case {
        int col;
        const char* typed;
        BOOL taken;
    };
    const Case edits[] = {{kEzStart, "144.5", TRUE},      {kEzStart, "not a frequency", FALSE},
                          {kEzStart, "99999", FALSE},     {kEzStop, "145.5", TRUE},
                          {kEzStep, "12.5", TRUE},        {kEzStep, "abc", FALSE},
                          {kEzTitle, "Two metres", TRUE}, {kEzBand, "Air", FALSE}};
    const std::string model = vhf->radio->modelName;
    const auto reason = [&](const Case& c) -> std::string {
        if (c.col == kEzBand) return "The band is chosen with the button beside it, not typed";
        return "\"" + std::string(c.typed) + "\" is not " +
               (c.col == kEzStep ? "a step the " + model + " takes"
                                 : "a frequency the " + model + " can tune");
    };
    for (const Case& c : edits) {
        SCOPED_TRACE(std::string(c.typed));
        document->SetModifiedFlag(FALSE);
        dialogs.Clear();
        EXPECT_EQ(Edit(view, c.col, 0, c.typed), c.taken);
        EXPECT_EQ(document->IsModified() != FALSE, c.taken != FALSE);
        EXPECT_EQ(dialogs.MessageBeeps().size(), c.taken ? 0u : 1u);
        if (!c.taken) {
            EXPECT_EQ(MainStatusMessage(), reason(c));
        }
    }
    EXPECT_EQ(range->parm.low_limit, 144500000u);
    EXPECT_EQ(range->parm.frequency, 144500000u);
    EXPECT_EQ(range->parm.high_limit, 145500000u);
    EXPECT_EQ(range->parm.step, 12500u);
    EXPECT_EQ(range->m_name, "Two metres");
    EXPECT_EQ(range->m_info, "Set by User");

    // Mode names ignore case; a name of no code leaves the mode but still counts as a change.
    CString am = "am";
    grid.OnCellTypeNotify(0, kEzMode, 0, GRID_NOTIFY_DROPLIST_SELECT, LONG_PTR(&am));
    EXPECT_EQ(range->parm.modulation, 1);
    document->SetModifiedFlag(FALSE);
    CString unknown = "WFM-STEREO";
    grid.OnCellTypeNotify(0, kEzMode, 0, GRID_NOTIFY_DROPLIST_SELECT, LONG_PTR(&unknown));
    EXPECT_EQ(range->parm.modulation, 1);
    EXPECT_TRUE(document->IsModified());
    range->parm.modulation = 17;
    grid.FillRow(0, range);
    EXPECT_EQ(Text(view, kEzMode, 0), grid.ModeName(1));

    // Clearing the box skips the range.
    CUGCell box;
    grid.GetCell(kEzSearch, 0, &box);
    box.SetNumber(0);
    grid.SetCell(kEzSearch, 0, &box);
    grid.OnCellTypeNotify(0, kEzSearch, 0, GRID_NOTIFY_CHECK_CHANGED, 0);
    EXPECT_EQ(range->parm.lockout_counter, 255);
    EXPECT_EQ(Label(view, 0), "Skip");

    // The band dialog, opened by a click on the row's button and cancelled, changes nothing
    // but still counts as a change.
    document->SetModifiedFlag(FALSE);
    bool bandsShown = false;
    WhenShown<CBandListDialog>([&](CBandListDialog& chooser) {
        bandsShown = true;
        chooser.EndDialog(IDCANCEL);
    });
    view->MoveWindow(0, 0, 1400, 300, TRUE);
    QTableView* table = grid.GetTableView();
    const QModelIndex band = table->model()->index(0, kEzBand);
    table->scrollTo(band);
    ClickAt(table->viewport(), table->visualRect(band).center());
    EXPECT_TRUE(bandsShown);
    EXPECT_EQ(range->parm.low_limit, 144500000u);
    EXPECT_EQ(range->parm.lockout_counter, 255);
    EXPECT_TRUE(document->IsModified());

    // A band chosen: the range takes its edges and name and is searched again.
    WhenShown<CBandListDialog>([](CBandListDialog& chooser) { static_cast<CDialog&>(chooser).OnOK(); });
    grid.OnCellTypeNotify(0, kEzBand, 0, GRID_NOTIFY_BUTTON_CLICK, 0);
    const BandPlanEntry& first = BuiltInBandPlan().front();
    EXPECT_EQ(range->parm.low_limit, first.lower);
    EXPECT_EQ(range->parm.high_limit, first.upper);
    EXPECT_EQ(range->parm.lockout_counter, 0);
    EXPECT_EQ(range->m_info, first.name);
    EXPECT_EQ(Label(view, 0), "Search");
}

TEST_F(EzSearchTest, TheApplyStepReachesTheEngineAndALongTransmissionIsLockedOut) {
    CEZSearchView* view = OpenEzSearch();
    ASSERT_NE(view, nullptr);
    Range* range = RangeOf(view, 0);
    ASSERT_NE(range, nullptr);
    range->parm.low_limit = 144000000;
    range->parm.high_limit = 146000000;
    range->parm.lockout_counter = 0;
    view->m_delay = 2.5;
    view->m_timeLimit = 20;
    view->m_record = 255;
    const uint8_t before = Status(vhf).program_tag;
    view->SendMessage(WM_TIMER, kEzSearchApplyTimer, 0);
    EXPECT_EQ(range->parm.hang, 2);
    EXPECT_EQ(range->parm.hit_limit, 20);
    EXPECT_EQ(range->parm.output2_on, 255);
    auto* entry = dynamic_cast<Slot*>(frame->RadioRoster()->List().front());
    EXPECT_EQ(entry->m_log, 255);
    EXPECT_EQ(entry->m_third, 255);
    EXPECT_TRUE(RunUntil([&] { return Status(vhf).program_tag != before; }, 10000));
    // The search set is written with the ranges' files.
    File onDisk(entry->m_path, FILE_MODE_READ);
    onDisk.abandon();
    auto* stored = dynamic_cast<Range*>(onDisk.GetObject());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->parm.hit_limit, 20);

    view->m_lockoutMode = 1;
    struct Case {
        uint32_t airMs;
        bool locked;
    };
    for (Case c : {Case{19999, false}, Case{20000, true}}) {
        SCOPED_TRACE(c.airMs);
        range->parm.lockout_counter = 0;
        view->GetDocument()->SetModifiedFlag(FALSE);
        Log log;
        log.m_duration = c.airMs;
        static_cast<CEzSearchPane*>(view)->OnHitLogged(&log, range);
        EXPECT_EQ((log.m_flags & 2) != 0, c.locked);
        EXPECT_EQ(range->parm.lockout_counter, c.locked ? 255 : 0);
        EXPECT_EQ(view->GetDocument()->IsModified() != FALSE, c.locked);
        EXPECT_EQ(Label(view, 0), c.locked ? "Skip" : "Search");
    }
}

// While the operator fills the ranges in, none searched yet, the edits apply without a box;
// the list is told empty once, when the operator starts the search.
TEST_F(EzSearchTest, AnEmptyListIsToldWhenTheSearchStartsNotWhileEditing) {
    CEZSearchView* view = OpenEzSearch();
    ASSERT_NE(view, nullptr);
    // No range is searched yet, and nothing scans: the list as the operator starts filling it.
    for (Object* child : frame->RadioRoster()->List())
        if (auto* entry = dynamic_cast<Slot*>(child)) entry->m_enabled = 0;
    vhf->DestroyEngine();
    frame->m_stallFlag = 0;
    const auto emptyListBoxes = [&] {
        size_t count = 0;
        for (const DialogRecorder::Box& box : dialogs.Boxes())
            count += box.caption == "Empty Scan List";
        return count;
    };
    dialogs.Clear();
    static_cast<CFrameWnd*>(AfxGetMainWnd())->ShowMessageFor("", 0);
    for (int edit = 0; edit < 3; ++edit)
        view->SendMessage(WM_TIMER, kEzSearchApplyTimer, 0);
    EXPECT_EQ(emptyListBoxes(), 0u);
    // The apply step (it also follows the window's first update) is no command of the operator's:
    // nothing is refused, and no beep, while no search runs in the window.
    EXPECT_EQ(MainStatusMessage(), "");
    EXPECT_TRUE(dialogs.MessageBeeps().empty());
    // The operator's own Pause is still judged, and refused.
    frame->SendMessage(WM_COMMAND, ID_PAUSE_SCANNING, 0);
    EXPECT_EQ(MainStatusMessage(), "Refused: " + vhf->name + " is not running in this window");
    frame->SendMessage(WM_COMMAND, ID_RESUME_SCANNING, 0);
    EXPECT_EQ(emptyListBoxes(), 1u);
    // The box names the radio and what mends an EZ Search list: a range to search, not another list.
    for (const DialogRecorder::Box& box : dialogs.Boxes()) {
        if (box.caption == "Empty Scan List") {
            EXPECT_EQ(box.text, vhf->name +
                                    " could not start its EZ Search because none of its ranges is searched. "
                                    "Give a range its Start and Stop and tick its Search box.");
        }
    }
}

// A new list's rows have no edges and no step. The operator gives the first its edges and ticks
// it: one press of Resume searches it (the channelized range takes the model's step), rather
// than calling the list empty.
TEST_F(EzSearchTest, OnePressSearchesARangeGivenOnlyItsEdges) {
    CEZSearchView* view = OpenEzSearch();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->m_strategy, 0) << "channelized, as a new window starts";
    CRadioView* panel = frame->GetRadioView();
    for (long row = 0; Range* range = RangeOf(view, row); ++row) {
        range->parm.low_limit = 0;
        range->parm.high_limit = 0;
        range->parm.step = 0;
        range->parm.lockout_counter = 255;
    }
    view->SendMessage(WM_TIMER, kEzSearchApplyTimer, 0);
    ASSERT_TRUE(RunUntil([&] { return panel->m_scanning == 0; }, 10000));
    dialogs.Clear();

    ASSERT_TRUE(Edit(view, kEzStart, 0, "144"));
    ASSERT_TRUE(Edit(view, kEzStop, 0, "148"));
    CUGCell box;
    view->Grid().GetCell(kEzSearch, 0, &box);
    box.SetNumber(1);
    view->Grid().SetCell(kEzSearch, 0, &box);
    view->Grid().OnCellTypeNotify(0, kEzSearch, 0, 0, 0);
    EXPECT_NE(RangeOf(view, 0)->parm.step, 0u);

    frame->SendMessage(WM_COMMAND, ID_RESUME_SCANNING, 0);
    EXPECT_TRUE(RunUntil([&] { return panel->m_scanning != 0; }, 10000)) << "it searches";
    for (const DialogRecorder::Box& shown : dialogs.Boxes())
        ADD_FAILURE() << shown.caption << ": " << shown.text;
}

TEST_F(EzSearchTest, AListOfChannelsAndGroupsBecomesRangesAndIsKeptAsItWas) {
    CScanApp* app = CScanApp::GetScanApp();
    const std::string groupPath = WriteLocalGroup("Local.qwg");
    Roster roster;
    AddEntriesNaming(roster, groupPath, 2);
    const std::string listPath = app->MakeDocPath("Night Watch.QWS");
    ASSERT_EQ(WriteObjectFile(listPath, roster), FILE_OK);

    CEZSearchView* view = OpenEzSearch(listPath);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(std::filesystem::exists(listPath + ".bak"));
    File kept(listPath + ".bak", FILE_MODE_READ, OBJECT_TYPE_ROSTER);
    kept.abandon();
    ASSERT_NE(kept.GetObject(), nullptr);
    ASSERT_EQ(kept.GetObject()->List().size(), 2u);
    EXPECT_EQ(dynamic_cast<Slot*>(kept.GetObject()->List()[0])->m_path, groupPath);
    // ".qws" is taken out only in small letters.
    for (uint16_t index = 0; index < 2; ++index) {
        auto* entry = dynamic_cast<Slot*>(view->Grid().EntryAt(index));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->m_path,
                  app->MakeDocPath("Night Watch.QWS_EZ_SEARCH_0" + std::to_string(index) + ".qwr"));
        EXPECT_NE(dynamic_cast<Range*>(entry->m_object), nullptr);
    }
    EXPECT_TRUE(std::filesystem::exists(groupPath)); // the group file itself stays

    // Another list opened later keeps its non-range rows as they are.
    const std::string otherPath = app->MakeDocPath("Groups.qws");
    ASSERT_EQ(WriteObjectFile(otherPath, roster), FILE_OK);
    view->OpenFile(otherPath.c_str());
    ASSERT_EQ(view->Grid().GetNumberRows(), 2);
    EXPECT_EQ(view->Grid().RangeAt(0), nullptr);
    EXPECT_EQ(Text(view, kEzStart, 0), "");
    EXPECT_EQ(Edit(view, kEzTitle, 0, "ignored"), TRUE);
    EXPECT_EQ(dynamic_cast<Slot*>(view->Grid().EntryAt(0))->m_path, groupPath);
}

// In a documents folder another user may write, that user put links at the names the lists'
// copies take, leading to a place of the user's: one to nothing there yet, one to a file of the
// user's. No copy is written through them, the refusal is told with the link and the open
// folder once, and the list is left as it is (no entry becomes a range without its copy).
TEST_F(EzSearchTest, AListsCopyIsNeverWrittenThroughAnotherUsersLink) {
    if (::geteuid() != 0) GTEST_SKIP() << "planting another user's folder and links needs root";
    CScanApp* app = CScanApp::GetScanApp();
    const std::string folder = app->MakeDocPath("");
    const std::string documents = folder.substr(0, folder.find_last_not_of('/') + 1);
    const std::string groupPath = WriteLocalGroup("Local.qwg");
    Roster roster;
    AddEntriesNaming(roster, groupPath, 1);
    const std::string mine = RadioProgramEnvironment::home->PathInside("mine/x");
    const std::string mineFolder = mine.substr(0, mine.size() - 2);
    const std::string usersFile = mineFolder + "/notes.txt";
    std::ofstream(usersFile) << "the user's own notes\n";
    // The program's other tests share the documents: they get them back closed, without the links.
    struct Restore {
        std::string documents;
        std::vector<std::string> made;
        ~Restore() {
            for (const std::string& path : made)
                std::filesystem::remove(path);
            ::chown(documents.c_str(), ::geteuid(), ::getegid());
            ::chmod(documents.c_str(), 0700);
        }
    } restore{documents, {}};
    ASSERT_EQ(::chown(documents.c_str(), 4242, 4242), 0);
    ASSERT_EQ(::chmod(documents.c_str(), 0777), 0);
    struct Case {
        const char* list;
        std::string target;
    } cases[] = {{"Shared One.qws", mineFolder + "/made.qws"}, {"Shared Two.qws", usersFile}};
    dialogs.Clear();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        const std::string listPath = app->MakeDocPath(c.list);
        const std::string link = listPath + ".bak";
        restore.made.insert(restore.made.end(), {listPath, link});
        ASSERT_EQ(WriteObjectFile(listPath, roster), FILE_OK);
        const std::string listBytes = FileContents(listPath);
        ASSERT_EQ(::symlink(c.target.c_str(), link.c_str()), 0);
        ASSERT_EQ(::lchown(link.c_str(), 4242, 4242), 0);
        const bool targetThere = std::filesystem::exists(c.target);
        const std::string targetBefore = targetThere ? FileContents(c.target) : std::string();

        CEZSearchView* view = OpenEzSearch(listPath);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(std::filesystem::exists(c.target), targetThere) << "nothing is made where the link leads";
        if (targetThere) {
            EXPECT_TRUE(FileContents(c.target) == targetBefore) << "the file it leads to keeps every byte";
        }
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        const auto boxes = dialogs.Boxes();
        const bool told = std::any_of(boxes.begin(), boxes.end(), [&](const auto& box) {
            return box.caption == "Cannot save" && box.text.find("\"" + link + "\"") != std::string::npos &&
                   box.text.find("the symbolic link \"" + link + "\" belongs to another user") !=
                       std::string::npos;
        });
        EXPECT_TRUE(told) << (boxes.empty() ? std::string("no box") : boxes.back().text);
        auto* entry = dynamic_cast<Slot*>(view->Grid().EntryAt(0));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->m_path, groupPath) << "the list is left as it is";
        EXPECT_TRUE(FileContents(listPath) == listBytes);
        frame->DestroyWindow();
        ProcessPendingEvents();
    }
    int folderBoxes = 0;
    for (const DialogRecorder::Box& box : dialogs.Boxes())
        if (box.caption == "Files") {
            ++folderBoxes;
            EXPECT_NE(box.text.find("Files in \"" + documents + "\""), std::string::npos) << box.text;
        }
    // Once a run of the program: a repeated round of this test, in the same run, hears no more.
    static bool toldInAnEarlierRound = false;
    EXPECT_EQ(folderBoxes, toldInAnEarlierRound ? 0 : 1) << "the open folder is told once";
    toldInAnEarlierRound = toldInAnEarlierRound || folderBoxes > 0;
}

// A range that cannot be written for an entry is told with its file's name and the reason; the
// entry keeps the file it named rather than naming a range that is not there.
TEST_F(EzSearchTest, ARangeThatCannotBeWrittenIsToldAndTheEntryKeepsItsFile) {
    CScanApp* app = CScanApp::GetScanApp();
    const std::string groupPath = WriteLocalGroup("Harbour.qwg");
    Roster roster;
    AddEntriesNaming(roster, groupPath, 1);
    const std::string listPath = app->MakeDocPath("Harbour Watch.qws");
    ASSERT_EQ(WriteObjectFile(listPath, roster), FILE_OK);
    // A read-only file where the entry's range would go.
    const std::string rangePath = app->MakeDocPath("Harbour Watch_EZ_SEARCH_00.qwr");
    ASSERT_EQ(WriteObjectFile(rangePath, Range()), FILE_OK);
    ::chmod(rangePath.c_str(), 0444);

    dialogs.Clear();
    CEZSearchView* view = OpenEzSearch(listPath);
    ::chmod(rangePath.c_str(), 0644);
    ASSERT_NE(view, nullptr);
    const auto boxes = dialogs.Boxes();
    const bool told = std::any_of(boxes.begin(), boxes.end(), [&](const auto& box) {
        return box.caption == "Cannot save" &&
               box.text.find("\"" + rangePath + "\": " + FileStatusText(FILE_ACCESS_DENIED)) !=
                   std::string::npos;
    });
    EXPECT_TRUE(told) << (boxes.empty() ? std::string("no box") : boxes.front().text);
    auto* entry = dynamic_cast<Slot*>(view->Grid().EntryAt(0));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->m_path, groupPath);
}

TEST_F(EzSearchTest, TheRecorderDecidesTheShortestLimitAndTakesTheSearchsRecordingSettings) {
    CEZSearchView* view = OpenEzSearch();
    ASSERT_NE(view, nullptr);
    // Without a sound card the rig has no recorder of its own here: it gets one for the test.
    std::unique_ptr<CAudioRec> own;
    if (!vhf->GetAudioLog()) {
        own = std::make_unique<CAudioRec>(vhf->profileSection + "_AudioRecorder", "");
        vhf->BindAudioLog(frame, own.get());
    }
    CAudioRec* recorder = vhf->GetAudioLog();
    ASSERT_NE(recorder, nullptr);
    recorder->File()->SegmentControl = kRecorderFrequencyStableMode;
    struct Case {
        int limit;
        bool passes;
    };
    for (Case c : {Case{5, false}, Case{6, true}}) {
        SCOPED_TRACE(c.limit);
        dialogs.Clear();
        view->m_timeLimit = c.limit;
        view->m_record = 0; // the check does not depend on recording
        EXPECT_EQ(view->ValidateRanges() != FALSE, c.passes);
        ASSERT_EQ(dialogs.Boxes().size(), c.passes ? 0u : 1u);
        if (!c.passes) {
            EXPECT_EQ(dialogs.Boxes()[0].caption, "Time Limit Too Short");
        }
    }

    // Applying with recording on cuts the recordings by length; off only stops recording.
    view->m_record = 255;
    view->SendMessage(WM_TIMER, kEzSearchApplyTimer, 0);
    EXPECT_EQ(recorder->File()->SegmentControl, 1);
    EXPECT_EQ(recorder->m_remoteRecord, 255);
    EXPECT_EQ(recorder->m_cutLimit, 180u);
    recorder->File()->SegmentControl = 4;
    view->m_record = 0;
    view->SendMessage(WM_TIMER, kEzSearchApplyTimer, 0);
    EXPECT_EQ(recorder->m_remoteRecord, 0);
    EXPECT_EQ(recorder->File()->SegmentControl, 4);
    if (own) UnbindAudioLog(own.get());
}

} // namespace
