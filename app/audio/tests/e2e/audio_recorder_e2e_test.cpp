// The radio window's "Audio Recorder" and "Audio Index" tabs on the simulated VHF receiver:
// the recorder is made, bound to the rig and shown; its segment descriptions reach the panel.
#include "../../../radio/tests/e2e/radio_window_fixture.h"

#include "audio/audio_manifest.h"
#include "audio/audio_module.h"
#include "audio/audio_player.h"
#include "audio/audio_view.h"
#include "audio/dal_view.h"
#include "dravik/audio_device.h"
#include "dravik/mixer.h"
#include "radio/radio_module.h"
#include "shell/MainFrm.h"
#include "shell/class_check.h"
#include "shell/resource.h"
#include "shell/tab_view_container.h"
#include "testing/ui/modal_dialog.h"
#include "testing/ui/screenshot.h"
#include "win/clock.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

namespace {

// Drives the recorder, its index and the player through real windows, most often by opening the
// simulated receiver's radio window and reaching the views by tab caption or through the rig's
// audio log. Button presses, timer ticks and clicks go in as window messages, and results are read
// from view fields, saved profile values and pictures. The rig, the profile and the module's hooks
// are shared between tests, so a test that changes a hook, the sound back end or the recording
// file puts it back. A sound back end goes in before the radio window opens and comes out after it
// is destroyed.
class AudioRecorderTabTest : public RadioWindowTest {
protected:
    void SetUp() override {
        RadioWindowTest::SetUp();
        InstallAudioWindows(); // a test may have emptied what the module fills
    }
    // The match is on the whole caption with case, and the first hit wins. A missing tab gives -1,
    // which is no valid index for GetView, so check the result before using it where the tab may
    // be absent.
    static int TabIndex(CTabViewContainer& tabs, const char* caption) {
        for (int i = 0; i < tabs.GetViewCount(); ++i)
            if (std::string(tabs.GetCaption(i)) == caption) return i;
        return -1;
    }
};

// Follows the links in both directions, rig to recorder and recorder to index, because each side
// reaches the other through its own pointer and one could be set without the other.
TEST_F(AudioRecorderTabTest, TheRadioWindowShowsItsBoundRecorderAndItsIndex) {
    CRadioFrame* frame = Open(vhf);
    ASSERT_NE(frame, nullptr);
    CTabViewContainer& tabs = frame->GetTabContainer();
    const int recorderTab = TabIndex(tabs, "Audio Recorder");
    const int indexTab = TabIndex(tabs, "Audio Index");
    ASSERT_GE(recorderTab, 0);
    ASSERT_GE(indexTab, 0);
    auto* view = dynamic_cast<CAudioView*>(tabs.GetView(recorderTab));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(vhf->GetAudioLog(), view);
    EXPECT_EQ(view->m_pRig, vhf);
    EXPECT_EQ(view->m_role, AUDIO_ROLE_RECORDER);
    auto* index = dynamic_cast<CDALView*>(tabs.GetView(indexTab));
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->m_pLog, view);
    EXPECT_EQ(view->File()->m_pView, index);

    // Recorder settings live in a profile section of their own, named after the rig's section plus
    // "_AudioRecorder", so two rigs do not overwrite each other's file name.
    const std::string file = CScanApp::GetScanApp()->GetProfileStringA(
        (vhf->profileSection + "_AudioRecorder").c_str(), "RecordingFile");
    EXPECT_EQ(file, CScanApp::GetScanApp()->MakeDocPath("SIMVHF-1_AUDIO.QWQ"));

    // The record is a raw byte block: a four-byte frequency in hertz at offset 4 and text at
    // offsets 33 and 53. Zeroing it first leaves the other fields empty. The panel puts the text
    // from 53 first, then the frequency in megahertz with four decimals, then the text from 33, so
    // 155475000 reads 155.4750.
    dal record{};
    const DWORD hz = 155475000;
    std::memcpy(record.bytes + 4, &hz, 4);
    std::strcpy(reinterpret_cast<char*>(record.bytes + 53), "County Fire");
    std::strcpy(reinterpret_cast<char*>(record.bytes + 33), "SIMVHF-1");
    view->UpdateInfo(&record, nullptr);
    EXPECT_EQ(std::string(view->MessageTextShown()), "County Fire\r\n155.4750\r\nSIMVHF-1");
    EXPECT_TRUE(view->m_panel.m_infoLamp.GetActive());
    // A null record means there is nothing to describe: the text is emptied and the ID lamp shows
    // its plain caption "ID Code".
    view->UpdateInfo(nullptr, nullptr);
    EXPECT_EQ(std::string(view->MessageTextShown()), "");
    EXPECT_EQ(std::string(view->m_panel.m_idLamp.GetTextProperty(led_rectangle::kCaption)), "ID Code");

    // While the held flag is set, a reported volume must not move the knob under the operator's
    // hand: it stays at 20 although 80 is reported. The same report after the release moves it to
    // 80, which shows that the flag alone made the difference.
    view->m_volumeKnobHeld = 1;
    view->m_panel.m_volumeKnob.SetPositionNoEvent(20);
    view->UpdateIndicators(9, 80);
    EXPECT_DOUBLE_EQ(view->m_panel.m_volumeKnob.GetPosition(), 20)
        << "a held knob stays where the mouse holds it";
    view->m_volumeKnobHeld = 0;
    view->UpdateIndicators(9, 80);
    EXPECT_DOUBLE_EQ(view->m_panel.m_volumeKnob.GetPosition(), 80);
}

// What the operator sees on a machine without a sound card: the panel with its icons and the
// message saying why nothing records, and the empty index.
TEST_F(AudioRecorderTabTest, BothTabsAsTheOperatorSeesThem) {
    CRadioFrame* frame = Open(vhf);
    ASSERT_NE(frame, nullptr);
    auto* view = dynamic_cast<CAudioView*>(vhf->GetAudioLog());
    ASSERT_NE(view, nullptr);
    for (const RecorderButtonIcon& icon : kRecorderButtonIcons) {
        // The icon table may name buttons that this dialog does not have; those are passed over.
        if (!view->GetDlgItem(int(icon.button))) continue;
        SCOPED_TRACE(icon.button);
        // The table position comes from the element's address, which works only because the loop
        // variable is a reference into the array. With a copy the subtraction would be
        // meaningless. The view's icon buttons are kept in the same order as the table.
        const std::size_t i = std::size_t(&icon - kRecorderButtonIcons);
        EXPECT_EQ(view->m_iconButtons[i].GetIconSize(), CSize(icon.size, icon.size));
        EXPECT_FALSE(view->m_iconButtons[i].GetButtonIcon().isNull());
    }
    CTabViewContainer& tabs = frame->GetTabContainer();
    tabs.SetActiveIndex(TabIndex(tabs, "Audio Recorder"));
    // The size is given in dialog units and turned into pixels, so the form gets the room its
    // layout was drawn for. Pending events are handled before each picture so that the resize and
    // the repaint have taken place.
    const CRect form = MapDialogUnits(0, 0, 520, 176);
    view->MoveWindow(0, 0, form.Width(), form.Height());
    ProcessPendingEvents();
    ExpectScreenshot(view->GetWidget(), "audio_recorder_tab");
    const int indexTab = TabIndex(tabs, "Audio Index");
    tabs.SetActiveIndex(indexTab);
    tabs.GetView(indexTab)->MoveWindow(0, 0, 760, 160);
    ProcessPendingEvents();
    ExpectScreenshot(tabs.GetView(indexTab)->GetWidget(), "audio_index_tab");
}

// The "File..." button of the recorder and of its index opens the recordings chooser in the
// recordings folder; the file named there becomes the recorder's file, no longer chosen
// automatically. Cancelling keeps the file.
TEST_F(AudioRecorderTabTest, TheFileButtonsChooseTheRecordingFile) {
    CRadioFrame* frame = Open(vhf);
    ASSERT_NE(frame, nullptr);
    auto* view = dynamic_cast<CAudioView*>(vhf->GetAudioLog());
    ASSERT_NE(view, nullptr);
    CTabViewContainer& tabs = frame->GetTabContainer();
    CWnd* index = tabs.GetView(TabIndex(tabs, "Audio Index"));
    ASSERT_NE(index, nullptr);
    CScanApp* app = CScanApp::GetScanApp();
    const std::string section = vhf->profileSection + "_AudioRecorder";
    // Canonical paths have symbolic links resolved. The chooser's folder is put through the same
    // call, so two spellings of one folder compare equal.
    const std::string folder =
        QDir(QString::fromStdString(app->RecordingsFolder())).canonicalPath().toStdString();
    // The presses build on each other: the recorder picks Night Shift, the index replaces it with
    // Day Shift, and the cancelled third press must leave Day Shift in place.
    const struct {
        CWnd* window;
        const char* name; // null: the operator cancels
    } presses[] = {{view, "Night Shift"}, {index, "Day Shift"}, {view, nullptr}};
    const std::string original = app->GetProfileStringA(section.c_str(), "RecordingFile", "");
    const int originalAuto = app->GetProfileIntA(section.c_str(), "AutoFile", 0);
    std::string expected = original;
    // The automatic choice is switched on in both the profile and the view, which holds its own
    // copy. Otherwise the 0 expected after the first press could simply be the value from before.
    app->WriteProfileInt(section.c_str(), "AutoFile", 1);
    view->m_autoFile = 1;
    for (const auto& press : presses) {
        SCOPED_TRACE(press.name ? press.name : "cancelled");
        bool shown = false;
        std::string shownFolder;
        // The handler is set up before the button message because the chooser has come and gone by
        // the time SendMessage returns, as the assertion on shown right after it requires.
        WhenFileDialogShown([&](QFileDialog* chooser) {
            shown = true;
            shownFolder = chooser->directory().canonicalPath().toStdString();
            if (!press.name) return chooser->reject();
            TypeFileName(chooser, press.name);
            // QFileDialog declares accept as protected while QDialog has it public, so the call
            // goes through the base class and still runs the file dialog's override.
            static_cast<QDialog*>(chooser)->accept();
        });
        press.window->SendMessage(WM_COMMAND, 26009, 0);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shownFolder, folder);
        // The operator types a bare name; the folder and the .QWQ extension are added for them. A
        // cancelled press skips this line and keeps the previous expectation.
        if (press.name) expected = app->RecordingsFolder() + "/" + press.name + ".QWQ";
        // Both sides are made absolute rather than canonical, since a canonical path is empty for
        // a file that does not exist yet.
        EXPECT_EQ(
            QFileInfo(QString::fromStdString(app->GetProfileStringA(section.c_str(), "RecordingFile", "")))
                .absoluteFilePath()
                .toStdString(),
            QFileInfo(QString::fromStdString(expected)).absoluteFilePath().toStdString());
        // The fallback is 1, the opposite of the expected value, so a missing key fails here
        // instead of passing as 0.
        EXPECT_EQ(app->GetProfileIntA(section.c_str(), "AutoFile", 1), 0);
    }
    // The recorder's file as the other tests expect it.
    view->SetFile(original);
    app->WriteProfileInt(section.c_str(), "AutoFile", originalAuto);
    view->m_autoFile = BYTE(originalAuto);
}

// A program whose audio module leaves the recorders' file chooser or the radio window's recorder
// service empty fails the class check; the module's install fills them.
TEST_F(AudioRecorderTabTest, TheClassCheckWantsWhatTheAudioModuleFills) {
    struct Case {
        const char* seam;
        std::function<void()> empty;
    };
    // Each case empties one hook, and the check must name that hook only while it is empty: silent
    // before, reported after, silent again once the module is installed.
    const Case cases[] = {
        {"CAudioLog::s_chooseFile", [] { CAudioLog::s_chooseFile = nullptr; }},
        {"RadioServices::makeRecorder", [] { TheRadioServices().makeRecorder = nullptr; }},
    };
    for (const Case& c : cases) {
        // The check is run afresh at every call, and a fault counts when its text contains the
        // hook's name, so the rest of the wording may change freely.
        const auto reported = [&] {
            const std::vector<std::string> faults = ClassCheckFaults();
            return std::any_of(faults.begin(), faults.end(), [&](const std::string& fault) {
                return fault.find(c.seam) != std::string::npos;
            });
        };
        EXPECT_FALSE(reported()) << c.seam;
        c.empty();
        EXPECT_TRUE(reported()) << c.seam;
        // Reinstalling inside the loop fills the hook again before the next case, so two hooks are
        // not empty at once.
        InstallAudioWindows();
        EXPECT_FALSE(reported()) << c.seam;
    }
}

// The check wants each tab class the radio window names to implement the role the window calls
// it through: the Audio Index tab's class does; another view of the module does not.
TEST_F(AudioRecorderTabTest, TheClassCheckWantsTheAudioIndexTabsRole) {
    const std::vector<std::string> faults = ClassCheckFaults();
    EXPECT_FALSE(std::any_of(faults.begin(), faults.end(), [](const std::string& fault) {
        return fault.find("CAudioIndexPane") != std::string::npos;
    }));
    // Both calls ask for the same role and differ only in the class named, so the answer depends
    // on what that class implements.
    EXPECT_TRUE(PaneRole<CAudioIndexPane>(pane_class::kAudioIndex.name, "CAudioIndexPane").filled());
    EXPECT_FALSE(PaneRole<CAudioIndexPane>("CMixerView", "CAudioIndexPane").filled())
        << "a view without the role";
}

// The "Folder" button with no recording file open opens the recordings folder (not the folder
// above it).
TEST_F(AudioRecorderTabTest, TheFolderButtonWithoutAFileOpensTheRecordingsFolder) {
    CRadioFrame* frame = Open(vhf);
    ASSERT_NE(frame, nullptr);
    auto* view = dynamic_cast<CAudioView*>(vhf->GetAudioLog());
    ASSERT_NE(view, nullptr);
    CVeltrimApp& program = RadioProgramEnvironment::Program();
    const auto hook = program.openUrlHook;
    std::vector<std::string> opened;
    // The hook takes the URL and notes it as a local path for the comparison below. It holds a
    // reference to a local vector, so it must not stay installed after the test.
    program.openUrlHook = [&](const std::string& url) {
        opened.push_back(QUrl(QString::fromStdString(url)).toLocalFile().toStdString());
        return true;
    };
    const std::string original =
        program.GetProfileStringA((vhf->profileSection + "_AudioRecorder").c_str(), "RecordingFile", "");
    view->SetFile("");
    view->SendMessage(WM_COMMAND, 26051, 0);
    // The hook and the file are put back before the assertion on the count, because a failed
    // ASSERT leaves the test at once and would skip the restore.
    program.openUrlHook = hook;
    view->SetFile(original);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(QDir(QString::fromStdString(opened[0])).absolutePath(),
              QDir(QString::fromStdString(program.RecordingsFolder())).absolutePath());
}

// The steps share one view and build on its state: the preset added first is the one the later
// presses must neither repeat nor lose.
TEST_F(AudioRecorderTabTest, InversionPresetsPeakHoldAndManualLevel) {
    CRadioFrame* frame = Open(vhf);
    ASSERT_NE(frame, nullptr);
    auto* view = dynamic_cast<CAudioView*>(vhf->GetAudioLog());
    ASSERT_NE(view, nullptr);
    CScanApp* app = CScanApp::GetScanApp();
    const std::string section = vhf->profileSection + "_AudioRecorder";

    ASSERT_TRUE(view->m_presetList.m_hWnd);
    EXPECT_EQ(view->m_presetList.GetItemCount(), 14) << "the defaults";
    // The add command takes its frequency from the inversion knob. Four of the defaults lie below
    // 3000, so after sorting the new entry sits at index 4 of 15.
    view->m_panel.m_invertKnob.SetPositionNoEvent(3000);
    view->SendMessage(WM_COMMAND, 28697, 0);
    EXPECT_EQ(app->GetProfileIntA(section.c_str(), "InvertPresetCount", 0), 15);
    ASSERT_EQ(view->m_presets.size(), 15u);
    EXPECT_EQ(view->m_presets[4], 3000) << "the list is sorted after the add";
    EXPECT_EQ(view->m_presetList.GetItemCount(), 15);
    view->SendMessage(WM_COMMAND, 28697, 0);
    EXPECT_EQ(view->m_presetList.GetItemCount(), 15) << "a frequency already there is not added twice";

    // No frequency on the knob: nothing is added, and the operator reads why.
    dialogs.Clear();
    view->m_panel.m_invertKnob.SetPositionNoEvent(0);
    view->SendMessage(WM_COMMAND, 28697, 0);
    EXPECT_EQ(app->GetProfileIntA(section.c_str(), "InvertPresetCount", 0), 15);
    EXPECT_EQ(view->m_presetList.GetItemCount(), 15);
    // The recorded dialogs were cleared before this press, so a beep found here belongs to the
    // refused add.
    EXPECT_FALSE(dialogs.MessageBeeps().empty());
    EXPECT_EQ(std::string(view->MessageTextShown()), CAudioView::kNoInvertFrequency);

    // A louder input lifts the peak at once, from 0 to 0.5. With silence the peak then falls by a
    // share of itself, 0.5 * 0.99 = 0.495; taking off a fixed 0.01 would give 0.49.
    view->m_inputLevel = 0.5;
    view->m_peakLevel = 0;
    view->UpdateStatus();
    EXPECT_FLOAT_EQ(view->m_peakLevel, 0.5f);
    view->m_inputLevel = 0;
    view->UpdateStatus();
    EXPECT_FLOAT_EQ(view->m_peakLevel, 0.495f) << "a hundredth lost per report";

    view->m_manualLevel.SetPositionNoEvent(1234);
    view->m_manualLevelSwitch.SetPositionNoEvent(1);
    // Both controls were set without raising events, so the handler is called by hand once, as for
    // a user's move of the switch. That one call must both save the setting and pass on the level.
    EventArgs none;
    EXPECT_TRUE(view->OnControlEvent(30069, switch_slider::kEventPositionChangeUser, none));
    EXPECT_EQ(app->GetProfileIntA(section.c_str(), "ManualInLevelControl", 0), 1);
    EXPECT_NE(view->m_inputGainControl, 0) << "the knob's level goes to the recorder";
}

// A recorder that idles (nothing monitored, recorded or played) has nothing for its tick to do
// ten times a second: the tick comes once a second, and at its quick pace again as soon as the
// recorder reports work (a segment being recorded), and slow once more when that is over.
TEST_F(AudioRecorderTabTest, TheRecordersTickSlowsWhileItIdlesAndQuickensWithWork) {
    // The back end, the device list and the rig's input must be ready before the window opens,
    // since the recorder is expected in record mode as soon as it is made.
    SetAudioBackEnd(std::make_unique<NullAudioBackEnd>());
    CMixer::BuildAudioDeviceList(1);
    vhf->AudioInput = 0;
    CRadioFrame* frame = Open(vhf);
    ASSERT_NE(frame, nullptr);
    auto* view = dynamic_cast<CAudioView*>(vhf->GetAudioLog());
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->m_mode, AUDIO_MODE_RECORD);
    // The tick is sent by hand, so the test does not wait for the real timer.
    view->SendMessage(WM_TIMER, 1, 0);
    ASSERT_TRUE(view->TickQuiet()) << "no sound yet, nothing recorded";
    EXPECT_EQ(view->TickPace(), 1000u);

    dal record{};
    const DWORD hz = 162550000;
    std::memcpy(record.bytes + 4, &hz, 4);
    // Request 2 begins a segment and request 1 ends it; 0 means the request succeeded. The pace is
    // read before another tick is sent, because waiting for a slow tick could cost up to a second.
    ASSERT_EQ(view->ProcessRequest(2, &record, GetLongTimeNow()), 0) << "a hit: its segment begins";
    ASSERT_TRUE(view->File()->IsWriting());
    EXPECT_FALSE(view->TickQuiet());
    EXPECT_EQ(view->TickPace(), 100u) << "quick again from the recorder's report, before any tick";
    view->SendMessage(WM_TIMER, 1, 0);
    EXPECT_EQ(view->TickPace(), 100u);

    ASSERT_EQ(view->ProcessRequest(1, &record, GetLongTimeNow()), 0) << "the hit ends";
    view->SendMessage(WM_TIMER, 1, 0);
    EXPECT_TRUE(view->TickQuiet());
    EXPECT_EQ(view->TickPace(), 1000u);

    // The window goes first, while its recorder still has a back end to close against; only then
    // is the back end removed and the rig's input set to -1.
    frame->DestroyWindow();
    ProcessPendingEvents();
    SetAudioBackEnd(nullptr);
    vhf->AudioInput = -1;
}

// Starting and ending a segment must add one row to the index without any reload by the operator,
// even though the test itself supplies no sound.
TEST_F(AudioRecorderTabTest, WithASoundCardSegmentsAreRecordedAndTheIndexFollows) {
    SetAudioBackEnd(std::make_unique<NullAudioBackEnd>());
    CMixer::BuildAudioDeviceList(1);
    vhf->AudioInput = 0;
    CRadioFrame* frame = Open(vhf);
    ASSERT_NE(frame, nullptr);
    auto* view = dynamic_cast<CAudioView*>(vhf->GetAudioLog());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->m_mode, AUDIO_MODE_RECORD);

    CTabViewContainer& tabs = frame->GetTabContainer();
    const int indexTab = TabIndex(tabs, "Audio Index");
    ASSERT_GE(indexTab, 0);
    auto* index = dynamic_cast<CDALView*>(tabs.GetView(indexTab));
    ASSERT_NE(index, nullptr);
    // The file may already hold segments, so the old row count is the baseline. Rows count from 0,
    // which makes the same number the position of the new row.
    const long before = index->m_grid.GetNumberRows();

    dal record{};
    const DWORD hz = 162550000;
    std::memcpy(record.bytes + 4, &hz, 4);
    std::strcpy(reinterpret_cast<char*>(record.bytes + 53), "Weather 1");
    view->ProcessRequest(2, &record, GetLongTimeNow());
    view->ProcessRequest(1, &record, GetLongTimeNow());
    ProcessPendingEvents();
    ASSERT_TRUE(view->File()->IsOpen()) << "made when recording begins";
    EXPECT_EQ(view->File()->Path(), CScanApp::GetScanApp()->MakeDocPath("SIMVHF-1_AUDIO.QWQ"));
    EXPECT_EQ(index->m_grid.GetNumberRows(), before + 1) << "the index grows as the file does";
    EXPECT_EQ(index->m_grid.GetCurrentRow(), before) << "the new row is current while recording";
    // Column 8 shows the text stored at offset 53 of the record.
    EXPECT_EQ(std::string(index->m_grid.QuickGetText(8, before)), "Weather 1");
    EXPECT_EQ(index->m_grid.RowFrequency(before), hz);

    frame->DestroyWindow();
    ProcessPendingEvents();
    SetAudioBackEnd(nullptr);
    vhf->AudioInput = -1;
}

// The player from the main window's command: its form above the catalog and the current
// index; a Play click in the catalog opens that recording in the player at that segment; the
// command again closes the window.
TEST_F(AudioRecorderTabTest, ThePlayerOpensFromTheMainWindowOnTheRecordings) {
    CScanApp* scan = CScanApp::GetScanApp();
    const std::string path = scan->MakeDocPath("Player.qwq");
    {
        // The inner block ends the writing file object's life before the player window opens and
        // reads the same recording.
        CAudioFile file;
        ASSERT_EQ(file.Open(path, PcmFormat(8000, 8)), AUDIO_FILE_OK);
        const std::vector<BYTE> audio(8000, 0x55);
        for (DWORD number = 1; number <= 3; ++number) {
            dal record{};
            const DWORD hz = 155475000 + number * 12500;
            // The times run forward with the segment numbers: segment 1 was heard 180 seconds ago,
            // segment 2 120 and segment 3 60. They go into offset 8 as four-byte seconds.
            const DWORD heard = DWORD(std::time(nullptr)) - 60 * (4 - number);
            std::memcpy(record.bytes + 4, &hz, 4);
            std::memcpy(record.bytes + 8, &heard, 4);
            std::strcpy(reinterpret_cast<char*>(record.bytes + 53), "County Fire");
            ASSERT_EQ(file.SegmentStart(record, number), AUDIO_FILE_OK);
            ASSERT_EQ(file.SegmentAppend(audio.data(), DWORD(audio.size())), AUDIO_FILE_OK);
            file.SegmentEnd();
        }
    }
    auto* main = dynamic_cast<CMainFrame*>(app.GetMainWnd());
    ASSERT_NE(main, nullptr);
    main->SendMessage(WM_COMMAND, ID_AUDIO_PLAYER, 0);
    ProcessPendingEvents();
    auto* frame = dynamic_cast<CAudioPlayerFrame*>(main->audioPlayerFrame);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->m_pPlayer, nullptr);
    ASSERT_NE(frame->m_pManifest, nullptr);
    EXPECT_EQ(std::string(frame->m_pTabs->GetCaption(0)), "Audio Manifest");
    EXPECT_EQ(std::string(frame->m_pTabs->GetCaption(1)), "Current Index");
    EXPECT_EQ(frame->m_pManifest->m_pPlayer, frame->m_pPlayer);
    // A fixed date range, so the picture does not change with the day it is taken.
    ASSERT_NE(frame->m_pPlayer->m_beginPicker, nullptr);
    frame->m_pPlayer->m_beginPicker->SetTime(CTime(1748908800));
    frame->m_pPlayer->m_endPicker->SetTime(CTime(1748908800));
    const CRect form = MapDialogUnits(0, 0, 520, 212);
    frame->m_pPlayer->MoveWindow(0, 0, form.Width() + 20, form.Height() + 20);
    ProcessPendingEvents();
    ExpectScreenshot(frame->m_pPlayer->GetWidget(), "audio_player_form");

    CAudioManifest* manifest = frame->m_pManifest;
    CXTPReportControl& report = manifest->GetReportCtrl();
    // The catalog can list other recordings and rows without a recording, so the row is found by
    // path and segment number, and the cast passes over records of another type.
    CXTPReportRow* second = nullptr;
    for (int i = 0; i < report.GetRows()->GetCount(); ++i)
        if (auto* record = dynamic_cast<CAudioManifestItem*>(report.GetRows()->GetAt(i)->GetRecord()))
            if (record->m_path == path && record->m_number == 2) second = report.GetRows()->GetAt(i);
    ASSERT_NE(second, nullptr) << "the new recording is listed";
    // The click is imitated by the notification the report control would send, carrying the row
    // and the Play column, so it takes the view's normal handling.
    XTP_NM_REPORTRECORDITEM notify{};
    notify.hdr.idFrom = 100;
    notify.hdr.code = NM_REPORT_ITEMCLICK;
    notify.pRow = second;
    notify.pColumn = manifest->m_columns[manifest_column::Play];
    manifest->SendMessage(WM_NOTIFY, 100, LPARAM(&notify));
    EXPECT_EQ(frame->m_pPlayer->File()->Path(), path);
    CAudioPlayerView* index = frame->m_pPlayer->CurrentIndex();
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->m_grid.GetNumberRows(), 3);
    // Segment numbers start at 1 and grid rows at 0, so segment 2 is row 1.
    EXPECT_EQ(index->m_grid.GetCurrentRow(), 1);

    // Closing a calendar applies the date range: whole days, to the last one's last second.
    std::tm d1{};
    // tm_year counts from 1900 and tm_mon from 0, so 5 is June. A tm_isdst of -1 lets mktime work
    // out daylight saving. The second date is copied before mktime fills in the first.
    d1.tm_year = 125, d1.tm_mon = 5, d1.tm_mday = 3, d1.tm_hour = 14, d1.tm_min = 20, d1.tm_isdst = -1;
    std::tm d2 = d1;
    d2.tm_mday = 5, d2.tm_hour = 9, d2.tm_min = 5;
    CAudioPlayer* player = frame->m_pPlayer;
    ASSERT_NE(player->m_beginPicker, nullptr);
    ASSERT_NE(player->m_endPicker, nullptr);
    player->m_beginPicker->SetTime(CTime(std::mktime(&d1)));
    player->m_endPicker->SetTime(CTime(std::mktime(&d2)));
    // Opening and then closing the calendar is what applies the range, so the times set above take
    // effect here.
    player->m_endPicker->ShowCalendar(true);
    player->m_endPicker->ShowCalendar(false);
    ProcessPendingEvents();
    EXPECT_EQ(manifest->m_scope, manifest_code::DateRange);
    EXPECT_EQ(int(player->m_timeWindowList.GetItemData(player->m_timeWindowList.GetCurSel())),
              manifest_code::DateRange);
    // The picked times, 14:20 and 9:05, lie inside their days, so a manifest that took them as
    // they are, without widening to whole days, would not match.
    const auto [begin, end] = CAudioPlayer::WholeDays(std::mktime(&d1), std::mktime(&d2));
    EXPECT_EQ(manifest->m_windowStart, std::int32_t(begin));
    EXPECT_EQ(manifest->m_windowEnd, std::int32_t(end));

    // The same command that opened the player now closes it, and the main window's pointer must be
    // cleared so that a later command can open a new one.
    main->SendMessage(WM_COMMAND, ID_AUDIO_PLAYER, 0);
    ProcessPendingEvents();
    EXPECT_EQ(main->audioPlayerFrame, nullptr);
}

} // namespace
