// Start-up and shutdown of the application object: the command-line switches, the sample
// configuration on first run, the first-run check, the rigs built from "Radios" and the
// rigs deleted at exit.
#include "ui_environment.h"
#include "web_page_test.h"

#include "dravik/id_format.h"
#include "dravik/operator_notice.h"
#include "dravik/scan_app_write_batch.h"
#include "engine/audio_select.h"
#include "engine/device_config.h"
#include "engine/device_select.h"
#include "engine/radio_config.h"
#include "engine/scan_config.h"
#include "mfc/doc_template.h"
#include "mfc/document.h"
#include "mfc/mdi.h"
#include "mfc/resources.h"
#include "mfc/view.h"
#include "mfc/wnd_internal.h"
#include "shell/MainFrm.h"
#include "shell/Veltrim.h"
#include "shell/resource.h"
#include "shell/rig.h"
#include "testing/checkout_paths.h"
#include "testing/file_contents.h"
#include "testing/temporary_home.h"
#include "testing/ui/modal_dialog.h"
#include "testing/ui/screenshot.h"
#include "win/configured_program.h"
#include "win/dialogs.h"
#include "win/file_kit.h"
#include "win/ini.h"

#include <QApplication>
#include <QIcon>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class StartupTest : public TemporaryHomeTest {
protected:
    void SetUp() override {
        app.delayHook = [this](DWORD ms) { delays.push_back(ms); };
    }
    void TearDown() override { DeleteAllRigs(); }
    void SetCommandLine(const std::string& arguments) {
        std::vector<std::string> words{"tovrin"};
        std::istringstream in(arguments);
        for (std::string word; in >> word;)
            words.push_back(word);
        std::vector<char*> argv;
        for (auto& w : words)
            argv.push_back(w.data());
        app.SetArguments(int(argv.size()), argv.data());
    }
    // A configuration whose "Radios" lists the given sections, each with its radio type.
    std::string WriteRadios(const std::vector<std::pair<std::string, int>>& radios) {
        const std::string ini = home_.ConfigPath("Veltrim.ini");
        for (std::size_t i = 0; i < radios.size(); ++i) {
            const std::string key = "Radio#" + std::to_string(i + 1);
            WritePrivateProfileStringA("Radios", key.c_str(), radios[i].first.c_str(), ini.c_str());
            if (!radios[i].first.empty())
                WritePrivateProfileStringA(radios[i].first.c_str(), "Type",
                                           std::to_string(radios[i].second).c_str(), ini.c_str());
        }
        return ini;
    }
    std::vector<std::string> RigNames() const {
        std::vector<std::string> names;
        for (Rig* rig : RigList())
            names.push_back(rig->name + "@" + std::to_string(rig->index));
        return names;
    }

    CVeltrimApp app;
    std::vector<DWORD> delays;
};

TEST_F(StartupTest, TheFirstRunCopiesTheSampleAndBuildsARigForEachItsReceivers) {
    const std::string ini = app.ConfigurationFile();
    ASSERT_TRUE(std::filesystem::exists(ini));
    EXPECT_EQ(FileContents(ini), FileContents(app.ProgramFolder() + "/samples/Veltrim.ini"));
    EXPECT_EQ(std::filesystem::status(ini).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    app.CreateRigs();
    EXPECT_EQ(RigNames(), (std::vector<std::string>{"SIMVHF-1@1", "SIMHF-2@2"}));
    for (Rig* rig : RigList())
        EXPECT_EQ(rig->radio->inUse, 255);
}

// Another user's link under the configuration's name, or in place of its folder, leading to a
// place of the user's: the sample is not copied through it, and nothing is made where it leads.
TEST_F(StartupTest, TheSampleIsNeverCopiedThroughAnotherUsersLink) {
    if (::geteuid() != 0) GTEST_SKIP() << "planting another user's link needs root";
    const std::string mine = home_.PathInside("mine/x");
    const std::string mineFolder = mine.substr(0, mine.size() - 2);
    const std::string config = home_.Root() + "/config";
    std::filesystem::remove_all(config);
    ASSERT_EQ(::symlink(mineFolder.c_str(), config.c_str()), 0);
    ASSERT_EQ(::lchown(config.c_str(), 4242, 4242), 0);
    app.ConfigurationFile();
    EXPECT_TRUE(std::filesystem::is_empty(mineFolder)) << "nothing is made where the link leads";
    EXPECT_TRUE(std::filesystem::is_symlink(config));
}

TEST_F(StartupTest, AnExistingConfigurationIsNeverOverwritten) {
    const std::string ini = home_.ConfigPath("Veltrim.ini");
    std::ofstream(ini) << "[Radios]\nRadio#1=MINE\n[MINE]\nType=2\n";
    app.CreateRigs();
    EXPECT_EQ(RigNames(), (std::vector<std::string>{"MINE@1"}));
}

TEST_F(StartupTest, AnEntryThatIsNoControllableRadioCostsOneBoxAndTheOthersAreStillBuilt) {
    DialogRecorder recorder;
    // 12 is a tone decoder board; radio 3 is left empty; type 0 names no model at all.
    WriteRadios({{"VHF", 1}, {"DECODER", 12}, {"", 0}, {"HF", 2}, {"UNKNOWN", 0}});
    app.CreateRigs();
    EXPECT_EQ(RigNames(), (std::vector<std::string>{"VHF@1", "HF@4"}));
    const auto boxes = recorder.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "No Radios Configured");
    EXPECT_EQ(boxes[0].text,
              "No radios were configured. Please configure at leasst one radio device before continuing.");
    EXPECT_EQ(boxes[0].owner, HWND(0));
    EXPECT_EQ(boxes[0].type & MB_TYPEMASK, UINT(MB_OK));
}

TEST_F(StartupTest, OnlyTenRadiosAreReadAndRebuildingReplacesTheRigs) {
    std::vector<std::pair<std::string, int>> radios;
    for (int n = 1; n <= 11; ++n)
        radios.emplace_back("R" + std::to_string(n), 1);
    WriteRadios(radios);
    app.CreateRigs();
    ASSERT_EQ(RigList().size(), 10u);
    EXPECT_EQ(RigList().back()->name, "R10");
    // The rigs' icons repeat every five radios, each loaded from the program's resources.
    for (Rig* rig : RigList()) {
        ASSERT_NE(rig->icon, nullptr) << rig->name;
        EXPECT_EQ(rig->icon, AfxLoadIcon(27315 + (rig->index - 1) % 5)) << rig->name;
    }
    EXPECT_EQ(RigList()[5]->icon, RigList()[0]->icon);
    EXPECT_NE(RigList()[1]->icon, RigList()[0]->icon);
    app.CreateRigs();
    EXPECT_EQ(RigList().size(), 10u);
}

TEST_F(StartupTest, ResetInAnyCaseDeletesTheProfileAndEndsWithoutWaiting) {
    for (const char* line : {"-reset", "-RESET", "-Delay:5 -Reset"}) {
        app.WriteProfileInt("Settings", "UseCompactView", 1);
        SetCommandLine(line);
        EXPECT_FALSE(app.ProcessSwitches()) << line;
        EXPECT_EQ(app.GetProfileIntA("Settings", "UseCompactView", -1), -1) << line;
    }
    EXPECT_TRUE(delays.empty());
}

// A reset the profile's file refuses (the user made it read-only) says why and ends the program
// with a failure status: the profile is as it was. A reset with nothing to remove is no failure.
TEST_F(StartupTest, AResetTheProfileRefusesSaysWhyAndEndsInFailure) {
    DialogRecorder dialogs;
    SetCommandLine("-reset");
    EXPECT_FALSE(app.ProcessSwitches());
    EXPECT_TRUE(dialogs.Boxes().empty()) << "nothing to remove";
    EXPECT_EQ(app.ExitInstance(), 0);

    ASSERT_TRUE(app.WriteProfileInt("Settings", "UseCompactView", 1));
    const std::string profile = app.ProfileFileName();
    ASSERT_EQ(chmod(profile.c_str(), 0444), 0);
    SetCommandLine("-reset");
    EXPECT_FALSE(app.ProcessSwitches());
    EXPECT_EQ(app.GetProfileIntA("Settings", "UseCompactView", -1), 1);
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_NE(dialogs.Boxes()[0].text.find("could not be reset"), std::string::npos)
        << dialogs.Boxes()[0].text;
    EXPECT_NE(dialogs.Boxes()[0].text.find(profile + "\" is read-only"), std::string::npos)
        << dialogs.Boxes()[0].text;
    EXPECT_EQ(dialogs.Boxes()[0].type & MB_ICONMASK, UINT(MB_ICONERROR));
    EXPECT_NE(app.ExitInstance(), 0);
    chmod(profile.c_str(), 0600);
}

TEST_F(StartupTest, TheDelaySwitchWaitsItsSecondsAndBlanksItself) {
    struct Case {
        const char* line;
        DWORD ms;
        const char* left;
    };
    for (const Case c :
         {Case{"-delay:5", 5000, "        "}, Case{"-DELAY:2 file.ini", 2000, "         file.ini"},
          Case{"-delay:x", 0, "       x"}, Case{"-delay:", 0, "       "}}) {
        delays.clear();
        SetCommandLine(c.line);
        EXPECT_TRUE(app.ProcessSwitches()) << c.line;
        EXPECT_EQ(delays, std::vector<DWORD>{c.ms}) << c.line;
        EXPECT_STREQ(app.m_lpCmdLine, c.left) << c.line;
    }
}

TEST_F(StartupTest, TheFirstRunCheckPromptsUntilTheFileIsUsableOrTheOperatorCancels) {
    const std::string ini = home_.ConfigPath("Veltrim.ini");
    std::ofstream(ini) << "";
    int prompts = 0, settings = 0;
    app.firstRunPromptHook = [&] { return ++prompts < 3; };
    app.deviceSettingsHook = [&](const std::string&) { ++settings; };
    EXPECT_EQ(app.RunConfiguration(ini.c_str(), 255), 1);
    EXPECT_EQ(prompts, 3);
    EXPECT_EQ(settings, 2);
    char version[32] = {};
    GetPrivateProfileStringA("Orvane", "Version", "", version, sizeof version, ini.c_str());
    EXPECT_STRNE(version, "") << "the defaults were written";

    // The operator enters a radio in the device settings: the next check passes.
    prompts = 0;
    app.firstRunPromptHook = [&] { return ++prompts == 1; };
    app.deviceSettingsHook = [&](const std::string& path) {
        WritePrivateProfileStringA("Orvane", "RadiosInstalled", "1", path.c_str());
        WritePrivateProfileStringA("Radios", "Radio#1", "VHF", path.c_str());
        WritePrivateProfileStringA("VHF", "Type", "1", path.c_str());
    };
    EXPECT_EQ(app.RunConfiguration(ini.c_str(), 255), 0);
    EXPECT_EQ(prompts, 1);
}

TEST_F(StartupTest, TheFirstRunConfiguresTheRadiosInEnginesDialogAndStartsWithThem) {
    const std::string ini = home_.ConfigPath("Veltrim.ini");
    std::ofstream(ini) << "";
    int prompts = 0;
    app.firstRunPromptHook = [&] { return ++prompts == 1; };
    // The operator adds the simulated HF receiver with its defaults and presses OK.
    WhenShown<CRadioConfig>([](CRadioConfig& settings) {
        WhenShown<CDeviceSelect>([](CDeviceSelect& select) {
            select.m_list.SetCurSel(select.m_list.FindStringExact(-1, "Simulated HF Receiver"));
            select.SendMessage(WM_COMMAND, IDOK, 0);
        });
        WhenShown<CDeviceConfig>([](CDeviceConfig& model) { model.SendMessage(WM_COMMAND, IDOK, 0); });
        WhenShown<CAudioSelect>([](CAudioSelect& audio) { audio.SendMessage(WM_COMMAND, IDOK, 0); });
        settings.SendMessage(WM_COMMAND, 10041, 0);
        settings.SendMessage(WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(app.RunConfiguration(ini.c_str(), 255), 0);
    EXPECT_EQ(prompts, 1);
    app.CreateRigs();
    EXPECT_EQ(RigNames(), (std::vector<std::string>{"SIMHF-1@1"}));
}

TEST_F(StartupTest, StartUpOnTheSampleShowsTheMainFrameAndExitDeletesTheRigs) {
    SetCommandLine("");
    app.WriteProfileInt("Settings", "EDACSIDFormat", 2);
    app.WriteProfileInt("Settings", "MotorolaIDFormat", 1);
    app.WriteProfileInt("Settings", "UseCompactView", 1);
    app.firstRunPromptHook = [] {
        ADD_FAILURE() << "the sample configuration needs no prompt";
        return false;
    };
    QApplication::setWindowIcon(QIcon());
    ASSERT_TRUE(app.InitInstance());
    auto* frame = dynamic_cast<CMainFrame*>(app.GetMainWnd());
    ASSERT_NE(frame, nullptr);
    // Windows without an icon of their own (child frames, dialogs) show the program's.
    const QImage programIcon = frame->GetWidget()->windowIcon().pixmap(32).toImage();
    EXPECT_FALSE(programIcon.isNull());
    EXPECT_EQ(QApplication::windowIcon().pixmap(32).toImage(), programIcon);
    EXPECT_EQ(app.mainFrame, frame);
    EXPECT_TRUE(frame->IsWindowVisible());
    EXPECT_NE(frame->GetCommandBars()->GetMenuBar(), nullptr);
    EXPECT_NE(frame->GetCommandBars()->FindToolBar("Main"), nullptr);
    EXPECT_EQ(frame->statusBar.GetCount(), 4);
    EXPECT_EQ(RigList().size(), 2u);
    EXPECT_TRUE(app.m_started);
    EXPECT_EQ(app.MasterMenu(), 27000u);
    EXPECT_EQ(app.m_fontDialogTitles[3], "Select Tactical Display Font");
    EXPECT_NE(app.helpLibrary, nullptr);
    EXPECT_EQ(format_edacs_style(0), 2);
    EXPECT_EQ(format_motorola_style(0), 1);
    EXPECT_EQ(app.useCompactView, 1u);

    // The program as it starts on the sample configuration, once the idle update has set each
    // command as the operator sees it. With UPDATE_GOLDENS=1 it is also the README's picture.
    frame->MoveWindow(0, 0, 1000, 640);
    ProcessPendingEvents();
    app.OnIdle(0);
    ProcessPendingEvents();
    ExpectScreenshot(frame->GetWidget(), "main_window");
    if (qEnvironmentVariableIntValue("UPDATE_GOLDENS")) {
        // The README's picture lives in the source tree, beside the samples.
        const std::string folder = CheckoutPath("docs/screenshots");
        std::filesystem::create_directories(folder);
        GrabScreenshot(frame->GetWidget()).save(QString::fromStdString(folder + "/main-window.png"));
    }

    // Closing the frame saves its position; exit deletes the rigs.
    frame->SendMessage(WM_CLOSE);
    ProcessPendingEvents();
    EXPECT_EQ(app.GetMainWnd(), nullptr);
    WindowPlacementRecord placement;
    EXPECT_TRUE(app.ReadWindowPlacement("MainWindow", &placement));
    app.ExitInstance();
    EXPECT_TRUE(RigList().empty());
}

// The configuration folder is another user's link, leading to a folder of the user's. The
// program still starts, on a configuration of its own for the run (the sample's receivers, as a
// first start), and the operator reads once which folder cannot be used and why. Nothing is
// read or made where the link leads, and nothing is written in the working folder or at the root.
TEST_F(StartupTest, ARefusedConfigurationFolderIsToldAndTheProgramRunsOnAConfigurationOfItsOwn) {
    if (::geteuid() != 0) GTEST_SKIP() << "planting another user's link needs root";
    const std::string mine = home_.PathInside("mine/x");
    const std::string mineFolder = mine.substr(0, mine.size() - 2);
    std::ofstream(mineFolder + "/Veltrim.ini") << "[Radios]\nRadio#1=THEIRS\n[THEIRS]\nType=2\n";
    const std::string config = home_.Root() + "/config";
    std::filesystem::remove_all(config);
    ASSERT_EQ(::symlink(mineFolder.c_str(), config.c_str()), 0);
    ASSERT_EQ(::lchown(config.c_str(), 4242, 4242), 0);
    const std::string working = home_.PathInside("working/x");
    const std::string workingFolder = working.substr(0, working.size() - 2);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(workingFolder);
    const auto rootNames = [] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator("/"))
            names.push_back(entry.path().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> atRoot = rootNames();
    // A window closed by an earlier test quit the loop: the notices would wait for good.
    mfc_internal::ClearQuit();
    SetCommandLine("");
    app.firstRunPromptHook = [] {
        ADD_FAILURE() << "the run's configuration is the sample's";
        return false;
    };
    DialogRecorder recorder;
    const bool started = app.InitInstance();
    ProcessPendingEvents();
    std::filesystem::current_path(before);
    ASSERT_TRUE(started);
    EXPECT_NE(app.GetMainWnd(), nullptr);
    EXPECT_EQ(RigNames(), (std::vector<std::string>{"SIMVHF-1@1", "SIMHF-2@2"})) << "not the linked folder's";
    // One notice, for the configuration and the settings kept beside it alike.
    int told = 0, named = 0;
    for (const auto& box : recorder.Boxes()) {
        if (box.text.find("The configuration folder \"" + config + "\" cannot be used: the symbolic link \"" +
                          config + "\" belongs to another user") != std::string::npos)
            ++told;
        if (box.text.find("\"" + config + "\" belongs to another user") != std::string::npos) ++named;
    }
    EXPECT_EQ(told, 1);
    EXPECT_EQ(named, 1);
    EXPECT_EQ(FileContents(mineFolder + "/Veltrim.ini"), "[Radios]\nRadio#1=THEIRS\n[THEIRS]\nType=2\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mineFolder), {}), 1) << "nothing made there";
    EXPECT_TRUE(std::filesystem::is_empty(workingFolder)) << "nothing in the working folder";
    EXPECT_EQ(rootNames(), atRoot) << "nothing at the root";
    EXPECT_TRUE(std::filesystem::is_symlink(config));
    if (CWnd* frame = app.GetMainWnd()) frame->SendMessage(WM_CLOSE);
    ProcessPendingEvents();
    EXPECT_EQ(app.ExitInstance(), 0);
    mfc_internal::ClearQuit();
}

// Neither the configuration folder (a file holds its name) nor the private runtime folder (open
// to others) can serve: the start ends, and the one box says why each was refused, without
// promising settings for a run that does not happen.
TEST_F(StartupTest, WhenTheRuntimeFolderIsRefusedTooTheBoxSaysWhy) {
    const std::string config = home_.Root() + "/config";
    std::filesystem::remove_all(config);
    std::ofstream(config) << "not a folder\n";
    const std::string runtime = home_.Root() + "/run";
    std::filesystem::remove_all(runtime);
    ASSERT_EQ(::mkdir(runtime.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(runtime.c_str(), 0755), 0);
    mfc_internal::ClearQuit();
    SetCommandLine("");
    app.firstRunPromptHook = [] { return false; };
    DialogRecorder recorder;
    EXPECT_FALSE(app.InitInstance());
    ProcessPendingEvents();
    int told = 0;
    for (const auto& box : recorder.Boxes()) {
        if (box.text.find("The configuration folder \"" + config + "\" cannot be used") == std::string::npos)
            continue;
        ++told;
        EXPECT_NE(box.text.find("the runtime folder \"" + runtime + "\" is open to other users"),
                  std::string::npos)
            << box.text;
        EXPECT_NE(box.text.find("The program cannot start."), std::string::npos) << box.text;
        EXPECT_EQ(box.text.find("until the program ends"), std::string::npos) << box.text;
    }
    EXPECT_EQ(told, 1);
    EXPECT_NE(app.ExitInstance(), 0);
    mfc_internal::ClearQuit();
    std::filesystem::remove(config);
}

// On its first start the main window is sized for the screen it opens on, not for the 800x600
// of a test's screen: a radio window's whole panel fits in it on a usual desktop.
TEST(FirstStartGeometry, TheMainWindowTakesMostOfTheScreenItOpensOn) {
    const struct {
        const char* what;
        QRect room;
        QSize current;
        QRect placed;
    } cases[] = {
        {"a desktop", QRect(0, 0, 1600, 1000), QSize(800, 600), QRect(80, 50, 1440, 900)},
        {"a second screen", QRect(1920, 0, 1280, 720), QSize(400, 300), QRect(1984, 36, 1152, 648)},
        {"never smaller than it is", QRect(0, 0, 800, 600), QSize(800, 600), QRect(0, 0, 800, 600)},
        {"never beyond the screen", QRect(0, 0, 640, 480), QSize(1000, 800), QRect(0, 0, 640, 480)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CVeltrimApp::FirstStartGeometry(c.room, c.current), c.placed) << c.what;
}

// A start that cannot go on says why, in a box and on standard error, and ends with a failure
// status.
TEST_F(StartupTest, AComponentOlderThanNeededEndsStartUpBeforeAnythingElse) {
    SetCommandLine("-reset");
    app.WriteProfileInt("Settings", "UseCompactView", 1);
    RegisterComponentVersion(kDravikComponent, PackVersion(9, 1, 5, 21));
    EXPECT_EQ(app.FileVersionCheck(kDravikComponent, 9, 1, 5, 22), 1);
    {
        DialogRecorder recorder;
        EXPECT_FALSE(app.InitInstance());
        ASSERT_EQ(recorder.Boxes().size(), 1u);
        EXPECT_NE(recorder.Boxes()[0].text.find(std::string("\"") + kDravikComponent + "\" is older than"),
                  std::string::npos)
            << recorder.Boxes()[0].text;
        EXPECT_NE(app.ExitInstance(), 0);
    }
    EXPECT_EQ(app.GetProfileIntA("Settings", "UseCompactView", 0), 1) << "the switches were never read";
    RegisterComponentVersion(kDravikComponent, kProductBuildVersion);
    EXPECT_FALSE(app.InitInstance()) << "now the reset switch ends it";
    EXPECT_EQ(app.GetProfileIntA("Settings", "UseCompactView", 0), 0);
}

TEST_F(StartupTest, AMainFrameThatCannotBeCreatedEndsStartUp) {
    SetCommandLine("");
    app.mainResourceId = 31999; // no menu of that id: the menu bar cannot be made
    DialogRecorder recorder;
    EXPECT_FALSE(app.InitInstance());
    ASSERT_FALSE(recorder.Boxes().empty());
    EXPECT_NE(recorder.Boxes().back().text.find("its main window cannot be made"), std::string::npos)
        << recorder.Boxes().back().text;
    EXPECT_NE(app.ExitInstance(), 0);
    EXPECT_EQ(app.GetMainWnd(), nullptr);
    EXPECT_EQ(app.mainFrame, nullptr);
    EXPECT_FALSE(app.m_started);
    ProcessPendingEvents();
}

TEST_F(StartupTest, ACancelledFirstRunPromptEndsStartUpWithoutAWindow) {
    std::ofstream(home_.ConfigPath("Veltrim.ini")) << "";
    SetCommandLine("");
    app.firstRunPromptHook = [] { return false; };
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(app.GetMainWnd(), nullptr);
    EXPECT_TRUE(RigList().empty());
}

// A configuration that is there but cannot be read or understood is someone's settings gone
// wrong, not a first start: the operator reads which file and why, and it keeps every byte, the
// port list start-up writes into a usable one included.
TEST_F(StartupTest, ADamagedConfigurationIsNamedAndKeptInsteadOfGreetedAsAFirstStart) {
    SetCommandLine("");
    const std::string ini = home_.ConfigPath("Veltrim.ini");
    struct Case {
        const char* name;
        std::string contents; // empty: a folder in the file's place
        const char* reason;
        off_t size = 0; // grown to this with holes, when given
    } cases[] = {
        {"binary", std::string("\x7f\x00\x13garbage\x00", 11), "it holds binary data"},
        {"no sections", "Radio#1=VHF\nType=1\n", "it holds no settings this program understands"},
        {"a folder", "", "Is a directory"},
        {"UTF-16", std::string("\xFF\xFE[\0R\0]\0\n\0", 10), "it is written in UTF-16"},
        // Refused from their size, unread: the start does not read 150 MB at every lookup, nor
        // end for want of memory for 1 GB.
        {"150 MB", "[Radios]\n", "it is larger than 4 MB", off_t(150) << 20},
        {"1 GB", "[Radios]\n", "it is larger than 4 MB", off_t(1) << 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(ini);
        if (c.contents.empty())
            std::filesystem::create_directory(ini);
        else
            std::ofstream(ini, std::ios::binary) << c.contents;
        if (c.size > 0) {
            ASSERT_EQ(truncate(ini.c_str(), c.size), 0);
        }
        DialogRecorder recorder;
        app.firstRunPromptHook = [] {
            ADD_FAILURE() << "greeted as a first start";
            return false;
        };
        testing::internal::CaptureStderr();
        EXPECT_FALSE(app.InitInstance());
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(c.reason), std::string::npos) << "standard error gives the reason too: " << said;
        EXPECT_EQ(app.GetMainWnd(), nullptr);
        const auto boxes = recorder.Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].text.find(ini), std::string::npos) << boxes[0].text;
        EXPECT_NE(boxes[0].text.find(c.reason), std::string::npos) << boxes[0].text;
        EXPECT_NE(boxes[0].text.find("It was left as it is."), std::string::npos) << boxes[0].text;
        if (c.size > 0) {
            EXPECT_EQ(std::filesystem::file_size(ini), uintmax_t(c.size)) << "the file is untouched";
        } else if (!c.contents.empty()) {
            EXPECT_TRUE(FileContents(ini) == c.contents) << "the file is untouched";
        }
    }
    std::filesystem::remove_all(ini);
}

// Settings a window's batch could not write are tried again as the program ends: while the
// file still refuses them the operator reads which file and why; once it takes them they are on
// disk.
TEST_F(StartupTest, SettingsAWindowCouldNotWriteAreWrittenAtExitOrSaidLost) {
    ASSERT_TRUE(app.WriteProfileInt("Window", "Tab", 1));
    const std::string profile = app.ProfileFileName();
    ASSERT_EQ(chmod(profile.c_str(), 0444), 0);
    {
        ScanAppWriteBatch window;
        ASSERT_TRUE(app.WriteProfileInt("Window", "Tab", 2));
    }
    DialogRecorder recorder;
    app.ExitInstance();
    auto boxes = recorder.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(profile), std::string::npos) << boxes[0].text;
    EXPECT_NE(boxes[0].text.find("is read-only"), std::string::npos) << boxes[0].text;
    EXPECT_EQ(FileContents(profile).find("Tab=2"), std::string::npos);

    ASSERT_EQ(chmod(profile.c_str(), 0600), 0);
    recorder.Clear();
    app.ExitInstance();
    EXPECT_TRUE(recorder.Boxes().empty());
    EXPECT_NE(FileContents(profile).find("Tab=2"), std::string::npos) << FileContents(profile);
}

// A configuration its user made read-only is not rewritten behind their back, and they are told
// once that their changes will not be kept.
TEST_F(StartupTest, AReadOnlyConfigurationIsSaidOnceAndKeptAsItIs) {
    const std::string ini = app.ConfigurationFile();
    ASSERT_EQ(chmod(ini.c_str(), 0444), 0);
    const std::string before = FileContents(ini);
    SetCommandLine("");
    DialogRecorder recorder;
    ASSERT_TRUE(app.InitInstance());
    app.WriteProfileInt("Settings", "UseCompactView", 1);
    if (CWnd* frame = app.GetMainWnd()) frame->SendMessage(WM_CLOSE);
    ProcessPendingEvents();
    app.ExitInstance();
    int told = 0;
    for (const auto& box : recorder.Boxes())
        if (box.text.find("The configuration is read-only: changes will not be saved.") != std::string::npos)
            ++told;
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(FileContents(ini) == before) << "the file is untouched";
    chmod(ini.c_str(), 0600);
}

// A configuration that another program damages while this one runs reads as empty: the
// operator is told once which file and why (the notice's text goes to standard error at once,
// its box with the next turn of the event loop), however often it is read, and nothing is
// written into it.
TEST_F(StartupTest, AConfigurationDamagedWhileTheProgramRunsIsToldOnceAndNeverWritten) {
    const std::string ini = app.ConfigurationFile();
    SetCommandLine("");
    ASSERT_TRUE(app.InitInstance());
    const std::string damaged = "\x7F"
                                "ELF\x02\x01\x01" +
                                std::string(24, '\0') + "[Radios]\n";
    std::ofstream(ini, std::ios::binary) << damaged;
    ::testing::internal::CaptureStderr();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(GetPrivateProfileIntA("Radios", "Count", 42, ini.c_str()), 42u);
    EXPECT_FALSE(WritePrivateProfileStringA("Radios", "Radio#9", "X", ini.c_str()));
    const std::string told = ::testing::internal::GetCapturedStderr();
    const std::string notice = "The configuration file \"" + ini + "\" cannot be used: it holds binary data.";
    const std::size_t first = told.find(notice);
    EXPECT_NE(first, std::string::npos) << told;
    EXPECT_EQ(told.find(notice, first + 1), std::string::npos) << "told once: " << told;
    EXPECT_TRUE(FileContents(ini) == damaged) << "the file is untouched";
    if (CWnd* frame = app.GetMainWnd()) frame->SendMessage(WM_CLOSE);
    ProcessPendingEvents();
    app.ExitInstance();
}

// A configuration that another user could have written (given write by its access list, or by
// everybody's write bit) is judged before the program writes anything to it and is never
// written: the start keeps the file's inode, bytes and access list, so its port map stays
// unused (the port layer judges the file at each lookup), and the operator is told once.
class OpenConfigurationStartupTest : public StartupTest {
protected:
    void SetUp() override {
        if (std::system("command -v setfacl >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "setfacl is missing: scripts/setup installs it";
        StartupTest::SetUp();
    }
    // The access list as getfacl lists it.
    std::string AccessList() {
        const std::string listing = home_.Root() + "/acl.txt";
        EXPECT_EQ(std::system(("getfacl -cn '" + ini_ + "' > '" + listing + "' 2>/dev/null").c_str()), 0);
        return FileContents(listing);
    }
    // Starts and ends the program on the sample configuration with a port map, opened to others
    // by `mode` and `entries` (setfacl -m, when given).
    void StartOnAConfigurationOpenedBy(mode_t mode, const char* entries) {
        const std::string contents =
            SampleConfigurationText() + "\n[Ports]\nCOM9=" + home_.Root() + "/planted\n";
        std::ofstream(ini_, std::ios::binary) << contents;
        ASSERT_EQ(chmod(ini_.c_str(), mode), 0);
        if (entries) {
            ASSERT_EQ(std::system(("setfacl -m " + std::string(entries) + " '" + ini_ + "'").c_str()), 0);
        }
        const std::string why = ConfigurationFileRefusal(ini_);
        ASSERT_FALSE(why.empty());
        struct stat before {};
        ASSERT_EQ(stat(ini_.c_str(), &before), 0);
        const std::string listBefore = AccessList();

        // The notice's text goes to standard error at once, its box with a later turn of the
        // event loop.
        SetCommandLine("");
        DialogRecorder recorder;
        ::testing::internal::CaptureStderr();
        const bool started = app.InitInstance();
        EXPECT_FALSE(WritePrivateProfileStringA("Radios", "Radio#9", "X", ini_.c_str()));
        const std::string told = ::testing::internal::GetCapturedStderr();
        ASSERT_TRUE(started);
        ProcessPendingEvents();
        if (CWnd* frame = app.GetMainWnd()) frame->SendMessage(WM_CLOSE);
        ProcessPendingEvents();
        app.ExitInstance();

        const std::string notice =
            "Nothing is written into the configuration file \"" + ini_ + "\": " + why + ".";
        const std::size_t first = told.find(notice);
        EXPECT_NE(first, std::string::npos) << told;
        EXPECT_EQ(told.find(notice, first + 1), std::string::npos) << "told once: " << told;
        struct stat after {};
        ASSERT_EQ(stat(ini_.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "never replaced";
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_TRUE(FileContents(ini_) == contents) << "the file is untouched";
        EXPECT_EQ(AccessList(), listBefore);
        EXPECT_EQ(ConfigurationFileRefusal(ini_), why) << "its port map stays unused";
    }
    const std::string ini_ = home_.ConfigPath("Veltrim.ini");
};

TEST_F(OpenConfigurationStartupTest, AnotherUserInItsAccessList) {
    StartOnAConfigurationOpenedBy(0600, "u:4242:rw");
}

TEST_F(OpenConfigurationStartupTest, EverybodysWriteBit) {
    StartOnAConfigurationOpenedBy(0666, nullptr);
}

// The profile writes a start makes, seen as their temporary files begin.
int startup_test_profile_writes = 0;

void CountProfileWrite(int fd) {
    char name[4096] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    if (readlink(link.c_str(), name, sizeof name - 1) > 0 &&
        std::string(name).find("/Veltrim.conf.tmp.") != std::string::npos)
        ++startup_test_profile_writes;
}

// What the main window writes as it is made and shown (its bars' states, its place) reaches the
// profile in one write: each alone rewrote the whole file, some sixteen times a start, which on
// a profile at the bound took a second.
TEST_F(StartupTest, TheMainWindowsSettingsReachTheProfileInOneWrite) {
    SetCommandLine("");
    startup_test_profile_writes = 0;
    SetTemporaryFileObserver(&CountProfileWrite);
    const bool started = app.InitInstance();
    SetTemporaryFileObserver(nullptr);
    ASSERT_TRUE(started);
    EXPECT_EQ(startup_test_profile_writes, 1);
    EXPECT_EQ(app.GetProfileIntA("Settings", "DockingWindowsInit", -1), 1)
        << "what the window wrote is there";
    if (CWnd* frame = app.GetMainWnd()) frame->SendMessage(WM_CLOSE);
    ProcessPendingEvents();
    app.ExitInstance();
}

// A save larger than the file-size limit fails with EFBIG and takes its error path; the signal
// the limit raises would otherwise end the program with the operator's work in it.
TEST_F(StartupTest, AWritePastTheFileSizeLimitFailsInsteadOfEndingTheProgram) {
    const auto previous = std::signal(SIGXFSZ, SIG_DFL);
    std::ofstream(home_.ConfigPath("Veltrim.ini")) << "";
    SetCommandLine("");
    app.firstRunPromptHook = [] { return false; };
    EXPECT_FALSE(app.InitInstance());
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written = WriteFileAtomically(home_.Root() + "/big.qwg", std::string(10000, 'x'));
    const int error = errno;
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(written);
    EXPECT_EQ(error, EFBIG);
}

class TemplateDoc : public CDocument {
    DECLARE_DYNCREATE(TemplateDoc)
public:
    BOOL OnOpenDocument(LPCSTR) override { return TRUE; }
};
IMPLEMENT_DYNCREATE(TemplateDoc, CDocument)

class TemplateView : public CView {
    DECLARE_DYNCREATE(TemplateView)
};
IMPLEMENT_DYNCREATE(TemplateView, CView)

// Templates registered by the window kinds that exist, in any order, and the formats found.
class TemplateStartupTest : public StartupTest {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        for (UINT id : {ID_OPEN_OCCUPANCY_FILES, IDR_RADIO_CONTROL, ID_GROUP_EDITOR_WINDOW,
                        ID_OPEN_DBASE_FILES, ID_OPEN_EXCEL_FILES}) {
            RegisterDocTemplateClass(id, [this, id] {
                made.push_back(id);
                return new CMultiDocTemplate(id, RUNTIME_CLASS(TemplateDoc), RUNTIME_CLASS(CMDIChildWnd),
                                             RUNTIME_CLASS(TemplateView));
            });
        }
    }
    void TearDown() override {
        for (UINT id : {ID_OPEN_OCCUPANCY_FILES, IDR_RADIO_CONTROL, ID_GROUP_EDITOR_WINDOW,
                        ID_OPEN_DBASE_FILES, ID_OPEN_EXCEL_FILES})
            RegisterDocTemplateClass(id, {});
        if (CWnd* frame = app.GetMainWnd()) {
            app.m_pMainWnd = nullptr;
            frame->DestroyWindow();
        }
        ProcessPendingEvents();
        StartupTest::TearDown();
    }
    std::vector<UINT> made;
};

TEST_F(TemplateStartupTest, TemplatesJoinInTheirFixedOrderAndEachDatabaseFormatOnce) {
    app.databaseFormatsHook = [] {
        return std::vector<std::string>{"Text", "Excel", "EXCEL", "Xbase", "Excel", "Jet 2.x"};
    };
    SetCommandLine("");
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(made, (std::vector<UINT>{ID_GROUP_EDITOR_WINDOW, IDR_RADIO_CONTROL, ID_OPEN_OCCUPANCY_FILES,
                                       ID_OPEN_EXCEL_FILES, ID_OPEN_DBASE_FILES}));
    EXPECT_NE(app.DocTemplate(IDR_RADIO_CONTROL), nullptr);
    EXPECT_EQ(app.DocTemplate(ID_OPEN_SPECTRUM_ANALYZER_FILES), nullptr)
        << "a kind whose window does not exist has no template";
    EXPECT_EQ(app.DocTemplate(ID_OPEN_ACCESS_FILES), nullptr) << "Jet formats have no maker here";
    EXPECT_EQ(app.GetDocTemplates().size(), 6u) << "the five and the program's own Help window";
    EXPECT_TRUE(app.GetMainWnd()->IsKindOf(RUNTIME_CLASS(CMainFrame)));
    EXPECT_EQ(static_cast<CMainFrame*>(app.GetMainWnd())->MDIGetActive(), nullptr) << "no window at start";
}

TEST_F(TemplateStartupTest, AFileNamedOnTheCommandLineOpensThroughItsDocumentsPath) {
    SetCommandLine("Scan.qws");
    ASSERT_TRUE(app.InitInstance());
    auto* frame = static_cast<CMainFrame*>(app.GetMainWnd());
    CMDIChildWnd* child = frame->MDIGetActive();
    ASSERT_NE(child, nullptr);
    ASSERT_NE(child->GetActiveDocument(), nullptr);
    EXPECT_EQ(child->GetActiveDocument()->GetPathName(), app.MakeDocPath("Scan.qws"));
    EXPECT_EQ(app.MakeDocPath("Scan.qws"), home_.Root() + "/data/Scan.qws");
}

// Two app folders' install steps: they note their turn, and the first brings a window kind.
std::vector<std::string>& InstalledModules() {
    static std::vector<std::string> installed;
    return installed;
}
void InstallFirstProbe() {
    InstalledModules().push_back("first");
    RegisterDocTemplateClass(ID_AUDIO_PLAYER, [] {
        return new CMultiDocTemplate(ID_AUDIO_PLAYER, RUNTIME_CLASS(TemplateDoc), RUNTIME_CLASS(CMDIChildWnd),
                                     RUNTIME_CLASS(TemplateView));
    });
}
void InstallSecondProbe() {
    InstalledModules().push_back("second");
}

TEST_F(TemplateStartupTest, TheModulesInstallInTheirOrderBeforeTheTemplatesJoin) {
    InstalledModules().clear();
    app.SetModules({{"first", &InstallFirstProbe}, {"second", &InstallSecondProbe}});
    SetCommandLine("");
    const bool started = app.InitInstance();
    RegisterDocTemplateClass(ID_AUDIO_PLAYER, {});
    ASSERT_TRUE(started);
    EXPECT_EQ(InstalledModules(), (std::vector<std::string>{"first", "second"}));
    EXPECT_NE(app.DocTemplate(ID_AUDIO_PLAYER), nullptr)
        << "the window kind a module brings has its template";
}

TEST(DatabaseFormats, AFormatNamePicksItsTemplateWhateverItsCase) {
    const std::pair<const char*, UINT> cases[] = {{"Xbase", 27289}, {"xBASE", 27289},   {"Excel", 27298},
                                                  {"Lotus", 27300}, {"Paradox", 27291}, {"Jet 3.x", 27302},
                                                  {"jet", 27302},   {"Text", 0},        {"", 0}};
    for (const auto& [format, id] : cases)
        EXPECT_EQ(DatabaseTemplateFor(format), id) << format;
}

TEST_F(StartupTest, TheSupportedRadioTypesAreTheSixtyNineTheWindowsServe) {
    app.m_supportedRadioTypes.fill(7);
    app.GetSupportedRadioTypes();
    int supported = 0;
    for (BYTE entry : app.m_supportedRadioTypes) {
        EXPECT_TRUE(entry == 0 || entry == 255);
        supported += entry == 255;
    }
    EXPECT_EQ(supported, 69);
    for (int type : {1, 18, 45, 108, 130, 138})
        EXPECT_EQ(app.m_supportedRadioTypes[type], 255) << type;
    for (int type : {0, 9, 73, 139})
        EXPECT_EQ(app.m_supportedRadioTypes[type], 0) << type;
}

} // namespace

namespace {

TEST_F(StartupTest, InputRestartsTheWindowCyclingTimerOnlyWhileItRuns) {
    auto* frame = new CMDIFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "Veltrim"));
    app.m_pMainWnd = frame;
    MSG key{frame->GetSafeHwnd(), WM_KEYDOWN, 'A', 0, 0};
    MSG mouse{frame->GetSafeHwnd(), 0x20D, 0, 0, 0};
    MSG other{frame->GetSafeHwnd(), 0x20E, 0, 0, 0};

    app.PreTranslateMessage(&key);
    EXPECT_FALSE(frame->KillTimer(1)) << "a stopped timer stays stopped";

    for (MSG* msg : {&key, &mouse}) {
        frame->SetTimer(1, 600000);
        app.PreTranslateMessage(msg);
        EXPECT_TRUE(frame->KillTimer(1)) << msg->message;
    }
    frame->SetTimer(1, 600000);
    app.PreTranslateMessage(&other);
    EXPECT_TRUE(frame->KillTimer(1));
    app.m_pMainWnd = nullptr;
    frame->DestroyWindow();
}

TEST_F(StartupTest, TheUserManualOpensInTheViewerOrOffersTheReaderDownload) {
    // The program folder holds the manual.
    const std::string folder = home_.Root() + "/program";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/Veltrim User Manual.pdf") << "%PDF-1.4\n";
    app.SetProgramFolder(folder);
    std::vector<std::string> opened;
    bool viewerPresent = true;
    bool browserPresent = true;
    app.openUrlHook = [&](const std::string& url) {
        opened.push_back(url);
        return url.rfind("file://", 0) == 0 ? viewerPresent : browserPresent;
    };
    DialogRecorder recorder;
    // Every help command shows the manual from the program folder.
    for (UINT id : {ID_HELP, ID_USER_MANUAL, ID_HELP_INDEX, ID_HELP_FINDER})
        EXPECT_TRUE(app.OnCmdMsg(id, CN_COMMAND, nullptr, nullptr)) << id;
    ASSERT_EQ(opened.size(), 4u);
    EXPECT_EQ(opened[0], "file://" + app.ProgramFolder() + "/Veltrim User Manual.pdf");
    EXPECT_TRUE(recorder.Boxes().empty());

    // No viewer: a beep and the offer; Yes goes to the download page, No nowhere.
    viewerPresent = false;
    opened.clear();
    recorder.ScriptAnswer(IDYES);
    recorder.ScriptAnswer(IDNO);
    app.OnCmdMsg(ID_USER_MANUAL, CN_COMMAND, nullptr, nullptr);
    app.OnCmdMsg(ID_USER_MANUAL, CN_COMMAND, nullptr, nullptr);
    ASSERT_EQ(recorder.Boxes().size(), 2u);
    const auto box = recorder.Boxes()[0];
    EXPECT_EQ(box.caption, "Adobe Reader Not Installed");
    EXPECT_EQ(box.type, UINT(MB_YESNO | MB_ICONWARNING));
    EXPECT_EQ(box.owner, HWND(0));
    EXPECT_NE(box.text.find("The Veltrim user manual requires Adobe Reader"), std::string::npos);
    EXPECT_EQ(recorder.MessageBeeps(), (std::vector<UINT>{MB_ICONINFORMATION, MB_ICONINFORMATION}));
    EXPECT_EQ(opened.size(), 3u) << "two manuals tried, one download page";
    EXPECT_EQ(opened[1], "https://get.adobe.com/reader/");

    // Nor a browser: the operator reads the download page's address.
    browserPresent = false;
    recorder.Clear();
    recorder.ScriptAnswer(IDYES);
    app.OnCmdMsg(ID_USER_MANUAL, CN_COMMAND, nullptr, nullptr);
    ASSERT_EQ(recorder.Boxes().size(), 2u);
    ExpectTheAddressToOpenByHand(recorder.Boxes()[1], HWND(0), "Adobe Reader Not Installed",
                                 "https://get.adobe.com/reader/");
}

TEST_F(StartupTest, AMissingManualIsNamedInsteadOfBlamingTheViewer) {
    app.SetProgramFolder(home_.Root());
    std::vector<std::string> opened;
    app.openUrlHook = [&](const std::string& url) {
        opened.push_back(url);
        return false;
    };
    DialogRecorder recorder;
    app.OnCmdMsg(ID_USER_MANUAL, CN_COMMAND, nullptr, nullptr);
    EXPECT_TRUE(opened.empty()) << "neither the manual nor the download page";
    ASSERT_EQ(recorder.Boxes().size(), 1u);
    EXPECT_EQ(recorder.Boxes()[0].text,
              "The user manual \"" + home_.Root() + "/Veltrim User Manual.pdf\" is missing.");
    EXPECT_EQ(recorder.Boxes()[0].type & MB_ICONMASK, UINT(MB_ICONWARNING));
    EXPECT_EQ(recorder.Boxes()[0].caption.find("Adobe"), std::string::npos);
}

TEST_F(StartupTest, TheManualIsLookedForInTheProgramFolderNeverTheSourceTree) {
    const std::string folder = app.ProgramFolder();
    EXPECT_TRUE(QString::fromStdString(folder).endsWith("/share/veltrim")) << folder;
    const std::string source = CheckoutFolder();
    EXPECT_NE(folder, source) << "the build's data folder, as the install's";
    EXPECT_TRUE(std::filesystem::exists(folder + "/samples/Veltrim.ini"))
        << "it holds what the program ships";
    app.openUrlHook = [](const std::string&) { return false; };
    DialogRecorder recorder;
    app.OnCmdMsg(ID_USER_MANUAL, CN_COMMAND, nullptr, nullptr);
    ASSERT_EQ(recorder.Boxes().size(), 1u);
    EXPECT_EQ(recorder.Boxes()[0].text,
              "The user manual \"" + folder + "/Veltrim User Manual.pdf\" is missing.");
}

TEST_F(StartupTest, AFileNoDocumentKindTakesIsReportedAsFailedToOpen) {
    DialogRecorder recorder;
    const std::string file = home_.DataPath("Unknown list.xyz");
    std::ofstream(file) << "";
    EXPECT_EQ(app.OpenDocumentFile(file.c_str()), nullptr);
    ASSERT_EQ(recorder.Boxes().size(), 1u);
    EXPECT_EQ(recorder.Boxes()[0].text, "failed to open " + file);
}

TEST_F(StartupTest, TheLibrarysSecondProfileAccessorsReadTheApplicationProfile) {
    CScanApp* library = &app;
    app.WriteProfileInt("Settings", "DisableScanMode", 1);
    EXPECT_EQ(library->ReadProfileInt("Settings", "DisableScanMode", 0), 1);
    library->SaveProfileString("SIMVHF-1", "ScanFile", "scan.qws");
    EXPECT_EQ(app.GetProfileStringA("SIMVHF-1", "ScanFile", ""), "scan.qws");
    const BYTE bytes[3] = {9, 8, 7};
    library->SaveProfileBinary("SIMVHF-1", "ScopeParm", bytes, 3);
    std::vector<BYTE> back;
    EXPECT_TRUE(app.GetProfileBinary("SIMVHF-1", "ScopeParm", &back));
    EXPECT_EQ(back, std::vector<BYTE>(bytes, bytes + 3));
}

} // namespace
