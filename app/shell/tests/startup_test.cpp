// Start-up and shutdown of the application object: the command-line switches, the sample
// configuration on first run, the first-run check, the rigs built from "Radios" and the
// rigs deleted at exit.
#include "ui_environment.h"

#include "engine/scan_config.h"
#include "mfc/mdi.h"
#include "shell/Veltrim.h"
#include "shell/rig.h"
#include "testing/temporary_home.h"
#include "win/dialogs.h"
#include "win/ini.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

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
    EXPECT_EQ(ReadFile(ini), ReadFile(app.ProgramFolder() + "/samples/Veltrim.ini"));
    app.CreateRigs();
    EXPECT_EQ(RigNames(), (std::vector<std::string>{"SIMVHF-1@1", "SIMHF-2@2"}));
    for (Rig* rig : RigList())
        EXPECT_EQ(rig->radio->inUse, 255);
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
    app.CreateRigs();
    EXPECT_EQ(RigList().size(), 10u);

    EXPECT_EQ(RigIconId(1), 27315u);
    EXPECT_EQ(RigIconId(5), 27319u);
    EXPECT_EQ(RigIconId(6), 27315u);
    EXPECT_EQ(RigIconId(10), 27319u);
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

TEST_F(StartupTest, StartUpOnTheSampleShowsTheMainWindowAndExitDeletesTheRigs) {
    SetCommandLine("");
    app.firstRunPromptHook = [] {
        ADD_FAILURE() << "the sample configuration needs no prompt";
        return false;
    };
    ASSERT_TRUE(app.InitInstance());
    ASSERT_NE(app.GetMainWnd(), nullptr);
    EXPECT_TRUE(app.GetMainWnd()->IsWindowVisible());
    EXPECT_EQ(RigList().size(), 2u);
    app.ExitInstance();
    EXPECT_TRUE(RigList().empty());
    app.GetMainWnd()->DestroyWindow();
}

TEST_F(StartupTest, ACancelledFirstRunPromptEndsStartUpWithoutAWindow) {
    std::ofstream(home_.ConfigPath("Veltrim.ini")) << "";
    SetCommandLine("");
    app.firstRunPromptHook = [] { return false; };
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(app.GetMainWnd(), nullptr);
    EXPECT_TRUE(RigList().empty());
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

} // namespace
