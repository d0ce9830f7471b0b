// The DMA profile window against the GSS scanner emulator on a pseudo-terminal: the whole
// profile read and written, one object read and written from the tree, and the system
// manager's copies to and from the scanner, its deletes and the erase, as an operator runs
// them from the window.
#include "../profile_window_fixture.h"

#include "profile_editor/global_settings.h"
#include "profile_editor/settings_grids.h"
#include "profile_editor/weather_settings.h"
#include "shell/rig.h"
#include "testing/file_contents.h"
#include "testing/uniden_gss_emulator.h"
#include "transfer/transfer_dialogs.h"
#include "win/ini.h"

#include "dravik/blob_layouts.h"
#include "engine/scan_api.h"

#include <algorithm>

namespace {

class ProfileScannerTest : public ProfileWindowTest {
protected:
    // The scanner on COM7 behind the program's only rig of its type.
    void Connect(int type = kProfileType) {
        scanner = std::make_unique<UnidenGssEmulator>(type);
        const std::string ini = CScanApp::GetScanApp()->ConfigurationFile();
        WritePrivateProfileStringA("Ports", "COM7", scanner->PortPath().c_str(), ini.c_str());
        const std::pair<const char*, const char*> settings[] = {
            {"Type", nullptr}, {"PortName", "COM7"}, {"Baud", "65535"}, {"Dbits", "3"}, {"Sbits", "1"}};
        for (const auto& [key, value] : settings)
            WritePrivateProfileStringA("Scanner", key, value ? value : std::to_string(type).c_str(),
                                       ini.c_str());
        rig = std::make_unique<Rig>("Scanner", 1, Radio::CreateRadio(type));
    }
    void TearDown() override {
        ProfileWindowTest::TearDown();
        if (rig) rig->CloseDevice();
        rig.reset();
        scan_shutdown();
        scanner.reset();
    }
    std::vector<std::string> Boxes() const {
        std::vector<std::string> out;
        for (const auto& box : recorder.Boxes())
            out.push_back(box.caption + ": " + box.text);
        return out;
    }
    // The command words the scanner saw since the last call.
    std::vector<std::string> Words() {
        const std::vector<std::string> commands = scanner->Commands();
        std::vector<std::string> words;
        for (std::size_t i = seen; i < commands.size(); ++i)
            words.push_back(commands[i].substr(0, commands[i].find(',')));
        seen = commands.size();
        return words;
    }
    static bool Has(const std::vector<std::string>& words, const char* word) {
        return std::find(words.begin(), words.end(), word) != words.end();
    }
    std::vector<std::string> ProfileSystems() {
        std::vector<std::string> names;
        for (Object* child : Profile()->List())
            if (child->Type() == OBJECT_TYPE_SYSTEM) names.push_back(child->m_name);
        return names;
    }
    static std::vector<std::string> ListTexts(const CListBox& list) {
        std::vector<std::string> texts;
        for (int i = 0; i < list.GetCount(); ++i)
            texts.push_back(list.GetText(i).GetString());
        return texts;
    }
    static void Select(CListBox& list, const std::string& text) {
        for (int i = 0; i < list.GetCount(); ++i)
            list.SetSel(i, list.GetText(i).GetString() == text);
    }
    CDRMSystemManager* Manager() { return frame->m_systemsView; }

    DialogRecorder recorder;
    std::unique_ptr<UnidenGssEmulator> scanner;
    std::unique_ptr<Rig> rig;
    std::size_t seen = 0;
};

const std::vector<std::string> kScannerSystems = {"County Fire", "City Police", "Airport"};

} // namespace

TEST_F(ProfileScannerTest, TheWholeProfileComesFromTheScannerAndGoesToAnErasedOne) {
    WriteProfile();
    Connect();
    ASSERT_NE(Open(), nullptr);
    frame->ShowObject(SystemNamed("County"), 0);
    frame->SendMessage(WM_COMMAND, ID_TRANSFER_RADIO_TO_PC, 0);
    std::vector<std::string> words = Words();
    EXPECT_TRUE(Has(words, "PRG"));
    EXPECT_EQ(words.back(), "EPG");
    EXPECT_EQ(ProfileSystems(), kScannerSystems) << ::testing::PrintToString(Boxes());
    EXPECT_EQ(frame->m_shownObject, nullptr);
    EXPECT_TRUE(frame->ProfileDocument()->IsModified());
    for (Object* child : Profile()->List())
        if (child->Type() == OBJECT_TYPE_SYSTEM) {
            EXPECT_TRUE(frame->m_treeView->ShowsObject(child)) << child->m_name;
        }

    // Written back whole (erasing first) to a scanner that holds nothing, then read again:
    // the same systems come back.
    scanner->ClearSystems();
    CScanApp::GetScanApp()->WriteProfileInt("DownloadOptions", "Global", 1);
    CScanApp::GetScanApp()->WriteProfileInt("DownloadOptions", "Overwrite", 2);
    WhenShown<CTTIVDownloadOptions>([](CTTIVDownloadOptions& options) { options.EndDialog(IDOK); });
    frame->SendMessage(WM_COMMAND, ID_TRANSFER_PC_TO_RADIO, 0);
    words = Words();
    EXPECT_TRUE(Has(words, "CLR"));
    EXPECT_EQ(words.back(), "EPG");
    EXPECT_EQ(scanner->SystemCount(), 3);
    frame->SendMessage(WM_COMMAND, ID_TRANSFER_RADIO_TO_PC, 0);
    EXPECT_EQ(ProfileSystems(), kScannerSystems);
    // Only the line that ends the write.
    EXPECT_EQ(Boxes(), std::vector<std::string>{
                           "Transfer Complete: PC to Radio to Scanner is complete: the profile's 3 systems "
                           "were written."});
}

// After a whole read the window shows the profile on its Systems tab: no blank tab, the tool bar
// of the profile, the systems read listed. Written back to the scanner it came from, the operator
// reads that the write is done, and the profile is changed only by what the write gives it: the
// Record flags that the Systems tab's option turns on, the indexes the scanner gives the systems
// it holds anew. A saved profile keeps those in its file at once, so that nothing is left to
// save; one with changes not yet saved keeps them for the operator to save.
TEST_F(ProfileScannerTest, AfterAWholeTransferTheWindowShowsTheProfileAndSaysTheWriteIsDone) {
    WriteProfile();
    Connect();
    ASSERT_NE(Open(), nullptr);
    const std::vector<UINT> profileButtons = VisibleButtons();
    frame->ShowObject(SystemNamed("County"), 0);
    frame->SendMessage(WM_COMMAND, ID_TRANSFER_RADIO_TO_PC, 0);
    ProcessPendingEvents();
    EXPECT_EQ(frame->m_tabs.GetViewCount(), 4) << "no object tab is left open";
    EXPECT_EQ(frame->m_tabs.GetActiveView(), frame->m_systemsView);
    EXPECT_EQ(VisibleButtons(), profileButtons);
    EXPECT_EQ(ListTexts(Manager()->m_profileList), kScannerSystems);

    CDRMDoc* document = frame->ProfileDocument();
    const auto searchRecord = [&] {
        namespace c = search_settings_layout;
        return BlobNumber(*Profile()->FetchBlob(c::kKind, 0xFF, c::kSize), c::kRecord.At(1, c::kStride));
    };
    // Written with the Systems tab's Record option and the choice for the systems the scanner
    // already holds.
    const auto writeToScanner = [&](BOOL recordOption, int overwrite) {
        recorder.Clear();
        Manager()->m_writeOption = recordOption;
        CScanApp::GetScanApp()->WriteProfileInt("DownloadOptions", "Global", 1);
        CScanApp::GetScanApp()->WriteProfileInt("DownloadOptions", "Overwrite", overwrite);
        WhenShown<CTTIVDownloadOptions>([](CTTIVDownloadOptions& options) { options.EndDialog(IDOK); });
        frame->SendMessage(WM_COMMAND, ID_TRANSFER_PC_TO_RADIO, 0);
        EXPECT_EQ(Boxes(), std::vector<std::string>{
                               "Transfer Complete: PC to Radio to Scanner is complete: the profile's 3 "
                               "systems were written."});
    };
    ASSERT_EQ(searchRecord(), 0u) << "the scanner's ranges do not record";

    // The read is not saved yet: the write (erasing first, which gives every system a new index)
    // leaves the profile changed and its file as it was.
    const std::string unsaved = FileContents(path);
    ASSERT_TRUE(document->IsModified());
    writeToScanner(FALSE, 2);
    EXPECT_TRUE(document->IsModified());
    EXPECT_EQ(FileContents(path), unsaved);

    // Saved: whether the write changed the profile's file; the profile is left with nothing to save.
    ASSERT_TRUE(document->OnSaveDocument(path.c_str()));
    const auto writeBack = [&](BOOL recordOption, int overwrite) {
        const std::string saved = FileContents(path);
        writeToScanner(recordOption, overwrite);
        EXPECT_FALSE(document->IsModified());
        return FileContents(path) != saved;
    };
    EXPECT_FALSE(writeBack(FALSE, 0)) << "the scanner holds what the profile holds";
    EXPECT_EQ(searchRecord(), 0u);

    EXPECT_TRUE(writeBack(TRUE, 0)) << "the option turned Record on";
    EXPECT_EQ(searchRecord(), 0xFFu);
    const std::vector<std::string> range = scanner->Setting("CSP,1");
    ASSERT_GT(range.size(), 15u);
    EXPECT_EQ(range[15], "1") << "the scanner records what the profile says it records";
    EXPECT_FALSE(writeBack(TRUE, 0)) << "Record was on already";

    for (const int overwrite : {1, 2}) {
        const DWORD before = SystemNamed("Airport")->m_scannerIndex;
        EXPECT_TRUE(writeBack(FALSE, overwrite))
            << overwrite << ": the systems written anew have new indexes";
        const DWORD after = SystemNamed("Airport")->m_scannerIndex;
        EXPECT_NE(after, before) << overwrite;
        EXPECT_EQ(scanner->SystemField(int(after), 1), "Airport") << overwrite;
    }
}

TEST_F(ProfileScannerTest, OneObjectIsWrittenFromTheTreeAndReadBackOverItsEdits) {
    WriteProfile();
    Connect();
    scanner->ClearSystems();
    ASSERT_NE(Open(), nullptr);
    CDRMTreeView* tree = frame->m_treeView;
    System* county = SystemNamed("County");
    frame->ShowObject(county, 0);
    ASSERT_EQ(tree->m_currentObject, county);
    tree->SendMessage(WM_COMMAND, ID_DRM_WRITE_OBJECT, 0);
    EXPECT_EQ(scanner->SystemCount(), 1) << ::testing::PrintToString(Boxes());
    ASSERT_NE(county->m_scannerIndex, 0u);
    EXPECT_NE(scanner->MemoryDump().find("County"), std::string::npos);

    // The profile's copy changes; reading the object brings back the scanner's.
    Freq* dispatch = county->GetFirstSite()->GetFirstFreq();
    ASSERT_NE(dispatch, nullptr);
    dispatch->m_frequency = 155500000;
    frame->ShowObject(county, 0);
    frame->ProfileDocument()->SetModifiedFlag(FALSE);
    tree->SendMessage(WM_COMMAND, ID_DRM_READ_OBJECT, 0);
    county = SystemNamed("County");
    ASSERT_NE(county, nullptr);
    ASSERT_NE(county->GetFirstSite(), nullptr);
    ASSERT_NE(county->GetFirstSite()->GetFirstFreq(), nullptr);
    EXPECT_EQ(county->GetFirstSite()->GetFirstFreq()->m_frequency, 154000000u);
    // The scanner's copy replaces what the profile held below the system, never beside it.
    EXPECT_EQ(county->List().size(), 1u);
    EXPECT_EQ(county->GetFirstSite()->List().size(), 1u);
    EXPECT_TRUE(frame->ProfileDocument()->IsModified());
    EXPECT_TRUE(tree->ShowsObject(county));
    EXPECT_EQ(tree->m_currentObject, county);
    EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
}

TEST_F(ProfileScannerTest, TheSystemManagerCopiesBetweenScannerProfileAndFiles) {
    WriteProfile();
    Connect();
    ASSERT_NE(Open(), nullptr);
    CDRMSystemManager* manager = Manager();
    manager->RefreshScannerList();
    ASSERT_EQ(ListTexts(manager->m_scannerList), kScannerSystems) << ::testing::PrintToString(Boxes());
    EXPECT_EQ(ScannerSystems().esn, "0123456789ABCDEF");
    EXPECT_EQ(manager->m_scannerList.GetItemData(1), 205u);

    // Scanner to profile and to files.
    Select(manager->m_scannerList, "City Police");
    manager->OnCopyScannerToProfile();
    EXPECT_EQ(ProfileSystems(), (std::vector<std::string>{"County", "Metro", "City Police"}));
    EXPECT_TRUE(frame->m_treeView->ShowsObject(SystemNamed("City Police")));
    EXPECT_EQ(ListTexts(manager->m_profileList).back(), "City Police");
    Select(manager->m_scannerList, "Airport");
    manager->OnCopyScannerToFiles();
    EXPECT_TRUE(std::filesystem::exists(CScanApp::GetScanApp()->MakeDocPath("Airport.qxs")));
    EXPECT_EQ(ListTexts(manager->m_fileList), std::vector<std::string>{"Airport.qxs"});
    EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());

    // Profile to scanner: a new name is added; a name the scanner holds is refused while
    // replacing is off, and replaced when it is on.
    Select(manager->m_profileList, "County");
    manager->OnCopyProfileToScanner();
    EXPECT_EQ(scanner->SystemCount(), 4);
    recorder.ScriptAnswer(IDOK);
    Select(manager->m_profileList, "City Police");
    manager->OnCopyProfileToScanner();
    ASSERT_EQ(recorder.Boxes().size(), 1u);
    EXPECT_EQ(recorder.Boxes()[0].caption, "Already in Profile");
    EXPECT_EQ(scanner->SystemCount(), 4);
    SystemNamed("City Police")->m_holdTime = 9;
    manager->m_replaceInScanner = TRUE;
    manager->UpdateData(FALSE);
    const std::vector<std::string> before = ListTexts(manager->m_scannerList);
    manager->OnCopyProfileToScanner();
    EXPECT_EQ(scanner->SystemCount(), 4);
    const DWORD police = SystemNamed("City Police")->m_scannerIndex;
    EXPECT_EQ(scanner->SystemField(int(police), 3), "9");
    EXPECT_EQ(recorder.Boxes().size(), 1u) << ::testing::PrintToString(Boxes());

    // Files to scanner: the Airport file replaces the scanner's Airport.
    Select(manager->m_fileList, "Airport.qxs");
    manager->OnCopyFilesToScanner();
    EXPECT_EQ(scanner->SystemCount(), 4);
    EXPECT_EQ(recorder.Boxes().size(), 1u) << ::testing::PrintToString(Boxes());
}

TEST_F(ProfileScannerTest, AnotherScannersListIsReadBeforeACopyDecidesWhatIsTaken) {
    WriteProfile();
    Connect();
    ASSERT_NE(Open(), nullptr);
    CDRMSystemManager* manager = Manager();
    manager->RefreshScannerList();
    Select(manager->m_scannerList, "City Police");
    manager->OnCopyScannerToProfile();
    ASSERT_NE(SystemNamed("City Police"), nullptr);
    // Another scanner on the port: empty, with its own ESN. The name the old list held is free.
    scanner->ClearSystems();
    scanner->SetAnswer("ESN", "ESN,FEDCBA9876543210");
    Select(manager->m_profileList, "City Police");
    manager->OnCopyProfileToScanner();
    EXPECT_TRUE(recorder.Boxes().empty()) << ::testing::PrintToString(Boxes());
    EXPECT_EQ(scanner->SystemCount(), 1);
    EXPECT_EQ(ListTexts(manager->m_scannerList), std::vector<std::string>{"City Police"});
}

TEST_F(ProfileScannerTest, TheSystemManagerDeletesFromTheScannerAndErasesIt) {
    WriteProfile();
    Connect();
    ASSERT_NE(Open(), nullptr);
    CDRMSystemManager* manager = Manager();
    manager->RefreshScannerList();
    ASSERT_EQ(manager->m_scannerList.GetCount(), 3);

    // Cancel keeps everything; OK deletes the chosen system and lists the scanner again.
    Select(manager->m_scannerList, "City Police");
    recorder.ScriptAnswer(IDCANCEL);
    manager->OnDeleteFromScanner();
    EXPECT_EQ(scanner->SystemCount(), 3);
    recorder.ScriptAnswer(IDOK);
    manager->OnDeleteFromScanner();
    EXPECT_EQ(scanner->SystemCount(), 2);
    EXPECT_EQ(ListTexts(manager->m_scannerList), (std::vector<std::string>{"County Fire", "Airport"}));
    Words();

    recorder.ScriptAnswer(IDCANCEL);
    manager->OnEraseScanner();
    EXPECT_TRUE(Words().empty());
    recorder.ScriptAnswer(IDOK);
    manager->OnEraseScanner();
    const std::vector<std::string> words = Words();
    EXPECT_TRUE(Has(words, "CLR"));
    EXPECT_EQ(scanner->SystemCount(), 0);
    EXPECT_EQ(manager->m_scannerList.GetCount(), 0);
    ASSERT_EQ(recorder.Boxes().size(), 4u) << ::testing::PrintToString(Boxes());
    EXPECT_EQ(recorder.Boxes()[3].caption, "Are you sure?");
}

TEST_F(ProfileScannerTest, AScannerThatCannotBeOpenedLeavesTheProfileAsItWas) {
    WriteProfile();
    ASSERT_NE(Open(), nullptr);
    // No rig of the profile's type: the session says so and nothing changes.
    frame->SendMessage(WM_COMMAND, ID_TRANSFER_RADIO_TO_PC, 0);
    EXPECT_EQ(ProfileSystems(), (std::vector<std::string>{"County", "Metro"}));
    EXPECT_FALSE(frame->ProfileDocument()->IsModified());
    ASSERT_FALSE(recorder.Boxes().empty());
    EXPECT_EQ(recorder.Boxes().back().caption, "Radio Type Not Installed");
}

TEST_F(ProfileScannerTest, SettingsReadFromTheScannerAreEditedInTheirViewsAndWrittenBack) {
    WriteProfile();
    Connect();
    ASSERT_NE(Open(), nullptr);
    frame->SendMessage(WM_COMMAND, ID_TRANSFER_RADIO_TO_PC, 0);
    ASSERT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
    const auto show = [&](uint32_t kind, uint32_t size) {
        frame->ShowObject(Profile()->FetchBlob(kind, 0xFF, size), 0);
        ProcessPendingEvents();
        return frame->m_objectView;
    };
    const auto edit = [](CSettingsGrid& grid, int col, long row, const char* typed) {
        CString text = typed;
        grid.OnEditFinish(col, row, nullptr, text, FALSE);
    };

    auto* global =
        dynamic_cast<CGlobalSettings*>(show(global_settings_layout::kKind, global_settings_layout::kSize));
    ASSERT_NE(global, nullptr);
    global->SetDlgItemText(IDC_GS_TIME_ZONE, "-3.75");
    global->OnTimeZoneChanged();
    auto* weather =
        dynamic_cast<CWeatherSettings*>(show(weather_settings_layout::kKind, weather_settings_layout::kSize));
    ASSERT_NE(weather, nullptr);
    weather->SetDlgItemText(IDC_WX_GROUP_NAME_FIRST, "North");
    weather->OnSameFieldChanged();
    auto* service =
        dynamic_cast<CServiceView*>(show(service_settings_layout::kKind, service_settings_layout::kSize));
    ASSERT_NE(service, nullptr);
    ASSERT_GT(service->m_grid.GetNumberRows(), 0);
    edit(service->m_grid, 3, 0, "7");
    auto* search =
        dynamic_cast<CSearchView*>(show(search_settings_layout::kKind, search_settings_layout::kSize));
    ASSERT_NE(search, nullptr);
    edit(search->m_grid, 0, 0, "Airband");
    auto* toneOut =
        dynamic_cast<CToneOutView*>(show(tone_out_settings_layout::kKind, tone_out_settings_layout::kSize));
    ASSERT_NE(toneOut, nullptr);
    edit(toneOut->m_grid, 0, 0, "Station 9");

    CScanApp::GetScanApp()->WriteProfileInt("DownloadOptions", "Global", 1);
    CScanApp::GetScanApp()->WriteProfileInt("DownloadOptions", "Overwrite", 0);
    WhenShown<CTTIVDownloadOptions>([](CTTIVDownloadOptions& options) { options.EndDialog(IDOK); });
    frame->SendMessage(WM_COMMAND, ID_TRANSFER_PC_TO_RADIO, 0);
    ASSERT_EQ(Boxes().size(), 1u) << ::testing::PrintToString(Boxes());
    EXPECT_EQ(Boxes()[0].rfind("Transfer Complete: ", 0), 0u) << Boxes()[0];
    const auto holds = [&](const std::string& key, const std::string& value) {
        const std::vector<std::string> fields = scanner->Setting(key);
        return std::find(fields.begin(), fields.end(), value) != fields.end();
    };
    EXPECT_TRUE(holds("GDO", "-3.5")) << ::testing::PrintToString(scanner->Setting("GDO"));
    EXPECT_TRUE(holds("SGP,1", "North")) << ::testing::PrintToString(scanner->Setting("SGP,1"));
    const unsigned firstService = BlobNumber(
        *Profile()->FetchBlob(service_settings_layout::kKind, 0xFF, service_settings_layout::kSize),
        service_settings_layout::kType);
    const std::vector<std::string> serviceFields = scanner->Setting("SSP," + std::to_string(firstService));
    ASSERT_GE(serviceFields.size(), 4u);
    EXPECT_EQ(serviceFields[3], "7") << ::testing::PrintToString(serviceFields);
    EXPECT_TRUE(holds("CSP,1", "Airband")) << ::testing::PrintToString(scanner->Setting("CSP,1"));
    EXPECT_TRUE(holds("TON,1", "Station 9")) << ::testing::PrintToString(scanner->Setting("TON,1"));
}
