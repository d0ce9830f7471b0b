// The application's commands: tool windows opened for a radio through its rig, the refusals
// (remote radio, open rig, self-calibrating radio, windows open during Configuration), the HF
// frequency format, the fonts, the master mute, the mixer programs, the new group document and
// the adjustment of a radio description's field layouts.
#include "main_frame_fixture.h"

#include "dravik/audio_log.h"
#include "dravik/radio.h"
#include "dravik/ui/font_dialog.h"
#include "mfc/cmd_ui.h"
#include "mfc/doc_template.h"
#include "mfc/document.h"
#include "mfc/mdi.h"
#include "mfc/view.h"
#include "shell/MainFrm.h"
#include "shell/Veltrim.h"
#include "shell/freq_format.h"
#include "shell/main_config.h"
#include "shell/poly_group_doc.h"
#include "shell/resource.h"
#include "shell/rig.h"
#include "testing/temporary_home.h"
#include "testing/ui/modal_dialog.h"
#include "testing/ui/screenshot.h"
#include "win/dialogs.h"
#include "win/ini.h"
#include "win/user_folders.h"

#include <QApplication>
#include <QFontDialog>
#include <QTimer>

#include <csignal>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

// A tool window's document: notes the files it opens.
class ToolDoc : public CDocument {
    DECLARE_DYNCREATE(ToolDoc)
public:
    static inline int created = 0;
    static inline std::vector<std::string> opened;
    ToolDoc() { ++created; }
    BOOL OnOpenDocument(LPCSTR path) override {
        opened.push_back(path);
        return TRUE;
    }
};
IMPLEMENT_DYNCREATE(ToolDoc, CDocument)

class ToolView : public CView {
    DECLARE_DYNCREATE(ToolView)
protected:
    void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(ToolView, CView)

// The GPS pane's view as far as the Configuration dialog uses it.
class FakeGpsBar : public CWnd, public CGpsDeviceRestart {
public:
    int restarts = 0;
    void Restart() override { ++restarts; }
};

constexpr UINT kSpectrumTemplate = 27299;

class AppCommandsTest : public MainFrameFixture {
protected:
    void SetUp() override {
        ini_ = app.ConfigurationFile();
        ToolDoc::created = 0;
        ToolDoc::opened.clear();
        RegisterDocTemplateClass(kSpectrumTemplate, [] {
            return new CMultiDocTemplate(kSpectrumTemplate, RUNTIME_CLASS(ToolDoc),
                                         RUNTIME_CLASS(CMDIChildWnd), RUNTIME_CLASS(ToolView));
        });
        app.RegisterDocTemplates();
    }
    void TearDown() override {
        MainFrameFixture::TearDown();
        RegisterDocTemplateClass(kSpectrumTemplate, {});
        for (Rig* rig : RigList())
            rig->device = rig->engine = 0;
        DeleteAllRigs();
        ProcessPendingEvents();
    }
    void Command(UINT id) { app.OnCmdMsg(id, CN_COMMAND, nullptr, nullptr); }
    // The one configured radio, so every command takes it without asking.
    Rig* OneRig(const char* name = "SIM", int type = 1) {
        DeleteAllRigs();
        return new Rig(name, 1, Radio::CreateRadio(type));
    }
    static std::string DocPath(const std::string& name) { return UserDataFolder() + "/" + name; }

    std::string ini_;
    DialogRecorder dialogs;
};

TEST_F(AppCommandsTest, AToolWindowOpensTheFileItsKindLastUsedOrANewWindowNamedAfterTheRig) {
    struct Case {
        const char* rigName;
        const char* profileValue; // null: none stored
        const char* existingFile; // in the documents folder; null: none
        const char* expectOpened; // null: a new, unnamed window
        const char* existingFolder = nullptr;
    };
    const Case cases[] = {
        {"SIM", nullptr, nullptr, nullptr},
        {"SIM", nullptr, "SIM.qwa", "SIM.qwa"},
        {"SIM@2", nullptr, "SIM2.qwa", "SIM2.qwa"},
        {"SIM", "Mine.qwa", "Mine.qwa", "Mine.qwa"},
        // A name that would climb out of the documents folder stays inside it.
        {"../../evil@x", nullptr, "_._.._evilx.qwa", "_._.._evilx.qwa"},
        {".@./evil", nullptr, "_._evil.qwa", "_._evil.qwa"},
        // A window closed on a never-saved document stored an empty path: the rig's own file,
        // or a new window, never the documents folder itself.
        {"SIM", "", nullptr, nullptr},
        {"SIM", "", "SIM.qwa", "SIM.qwa"},
        // A stored path that names a folder is no document either.
        {"SIM", "Spectra", nullptr, nullptr, "Spectra"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.rigName) + " stored " + (c.profileValue ? c.profileValue : "(none)"));
        Open();
        Rig* rig = OneRig(c.rigName);
        ToolDoc::created = 0;
        ToolDoc::opened.clear();
        std::filesystem::remove(DocPath("SIM.qwa"));
        if (c.profileValue)
            app.WriteProfileStringA(rig->profileSection.c_str(), "SpectrumAnalyzerFile", c.profileValue);
        if (c.existingFile) std::ofstream(DocPath(c.existingFile)) << "x";
        if (c.existingFolder) std::filesystem::create_directories(DocPath(c.existingFolder));
        Command(ID_SPECTRUM_ANALYZER);
        EXPECT_EQ(ToolDoc::created, 1);
        EXPECT_EQ(rig->templateId, kSpectrumTemplate);
        EXPECT_EQ(ToolDoc::opened, c.expectOpened ? std::vector<std::string>{DocPath(c.expectOpened)}
                                                  : std::vector<std::string>{});
        EXPECT_NE(frame->MDIGetActive(), nullptr) << "the window is shown";
        app.WriteProfileStringA(rig->profileSection.c_str(), nullptr, nullptr);
    }
    EXPECT_TRUE(dialogs.Boxes().empty());
}

TEST_F(AppCommandsTest, ToolWindowRefusalsLeaveNoWindow) {
    Open();
    Rig* rig = OneRig();
    // A remote radio for a local-only tool: told why, in an error box.
    rig->remoteKind = 1;
    Command(ID_TRAFFIC_ANALYZER);
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(dialogs.Boxes()[0].caption, "Only Local Radios");
    EXPECT_EQ(dialogs.Boxes()[0].text, "The Traffic Analyzer only works with local radios.");
    EXPECT_EQ(dialogs.Boxes()[0].type & MB_ICONMASK, UINT(MB_ICONERROR));
    EXPECT_EQ(dialogs.MessageBeeps(), std::vector<UINT>{MB_ICONINFORMATION});
    // The same radio may have a window that works remotely; a running engine refuses it, and
    // a box says which window holds the radio (a beep alone says nothing without speakers, and
    // the operator looks for the window, not at the status bar).
    rig->engine = 5;
    rig->activeTag = IDR_RADIO_CONTROL;
    dialogs.Clear();
    EXPECT_EQ(rig->OpenDocument(".qwa", "SpectrumAnalyzerFile", kSpectrumTemplate,
                                app.DocTemplate(kSpectrumTemplate)),
              1);
    EXPECT_EQ(rig->OpenDocument(".qwa", "SpectrumAnalyzerFile", kSpectrumTemplate, nullptr), 1);
    rig->activeTag = kSpectrumTemplate;
    Command(ID_SPECTRUM_ANALYZER);
    std::vector<std::string> told;
    for (const DialogRecorder::Box& box : dialogs.Boxes())
        told.push_back(box.text);
    EXPECT_EQ(told, (std::vector<std::string>{"SIM is in use by its radio window",
                                              "That window is not available in this version",
                                              "SIM is in use by the RF Spectrum Analyzer"}));
    EXPECT_EQ(dialogs.MessageBeeps().size(), 3u);
    rig->activeTag = 0;
    // A window kind this program does not have: no window, and the operator is told so.
    rig->engine = 0;
    dialogs.Clear();
    Command(ID_BAND_SCOPE);
    EXPECT_EQ(ToolDoc::created, 0);
    EXPECT_EQ(frame->MDIGetActive(), nullptr);
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(dialogs.Boxes()[0].text, "The Band Scope window is not available in this version.");
    // No radio at all: nothing either.
    DeleteAllRigs();
    Command(ID_SPECTRUM_ANALYZER);
    EXPECT_EQ(ToolDoc::created, 0);
}

TEST_F(AppCommandsTest, RadioControlAndCalibrationRefuseAnOpenRigAndASelfCalibratingRadio) {
    Open();
    Rig* rig = OneRig();
    int wizards = 0;
    app.setupWizardHook = [&](Rig* given) {
        EXPECT_EQ(given, rig);
        return ++wizards == 1 ? IDCANCEL : IDOK;
    };
    rig->device = 1;
    rig->activeTag = int(IDR_RADIO_CONTROL);
    Command(ID_RADIO_CONTROL);
    Command(ID_RADIO_CALIBRATION);
    EXPECT_EQ(dialogs.MessageBeeps(), (std::vector<UINT>{MB_ICONINFORMATION, MB_ICONINFORMATION}));
    ASSERT_EQ(dialogs.Boxes().size(), 2u) << "each says why, calibration too";
    EXPECT_EQ(dialogs.Boxes()[0].caption, "Radio Control");
    EXPECT_EQ(dialogs.Boxes()[1].caption, "Radio Calibration");
    for (const DialogRecorder::Box& box : dialogs.Boxes())
        EXPECT_EQ(box.text, "SIM is in use by its radio window");
    EXPECT_EQ(wizards, 0);
    rig->device = 0;
    rig->activeTag = 0;
    dialogs.Clear();

    rig->radio->capabilities |= RADIO_CAP_SELF_CALIBRATING;
    Command(ID_RADIO_CALIBRATION);
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(dialogs.Boxes()[0].caption, rig->radio->modelName + " Calibration");
    EXPECT_EQ(dialogs.Boxes()[0].owner, frame->GetSafeHwnd());

    // The set-up wizard runs while the rig still asks for it; only a finished run ends that.
    rig->SetupWizard = 1;
    Command(ID_RADIO_CONTROL);
    EXPECT_EQ(rig->SetupWizard, 1u);
    EXPECT_EQ(rig->wizardRun, 1u);
    Command(ID_RADIO_CONTROL);
    EXPECT_EQ(rig->SetupWizard, 0u);
    EXPECT_EQ(app.GetProfileIntA(rig->profileSection.c_str(), "SetupWizard", -1), 0);
}

// A radio's first scan list that cannot be written (a full disk; here the file-size limit) is
// told with the file and the cause, not passed to the wizard as a damaged list.
TEST_F(AppCommandsTest, RadioControlTellsWhyTheFirstScanListCouldNotBeMade) {
    Open();
    Rig* rig = OneRig();
    rig->SetupWizard = 0;
    int wizards = 0;
    app.setupWizardHook = [&](Rig*) { return ++wizards, IDCANCEL; };
    std::filesystem::remove(DocPath(rig->FileStem() + ".qws"));

    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 512; // smaller than any scan list
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    Command(ID_RADIO_CONTROL);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);

    EXPECT_EQ(wizards, 0);
    EXPECT_EQ(frame->MDIGetActive(), nullptr) << "no radio window";
    EXPECT_EQ(dialogs.MessageBeeps(), std::vector<UINT>{MB_ICONEXCLAMATION});
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(dialogs.Boxes()[0].caption, "Radio Control");
    const std::string text = dialogs.Boxes()[0].text;
    EXPECT_EQ(text.rfind("The first scan list for SIM could not be made.\r\n\"", 0), 0u) << text;
    EXPECT_NE(text.find("could not be written: file is too large."), std::string::npos) << text;
    EXPECT_FALSE(std::filesystem::exists(DocPath(rig->FileStem() + ".qws")));
}

TEST_F(AppCommandsTest, ConfigurationIsRefusedWhileAWindowIsOpenAndOtherwiseRebuildsTheRigs) {
    Open();
    OneRig();
    app.DocTemplate(kSpectrumTemplate)->OpenDocumentFile(nullptr);
    ASSERT_NE(frame->MDIGetActive(), nullptr);
    bool shown = false;
    WhenShown<CMainConfig>([&](CMainConfig& dialog) {
        shown = true;
        dialog.EndDialog(IDCANCEL);
    });
    Command(ID_CONFIGURATION);
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(dialogs.Boxes()[0].caption, "Close All Windows");
    EXPECT_EQ(dialogs.Boxes()[0].text,
              "You must close all windows before you can enter the configuration mode.");
    EXPECT_EQ(dialogs.Boxes()[0].owner, frame->GetSafeHwnd());
    EXPECT_FALSE(app.m_configurationChanged);

    // All windows closed: the dialog, closed with its close box, still counts as a change, and
    // the rigs are built again from the (sample) file.
    frame->MDIGetActive()->SendMessage(WM_CLOSE);
    ProcessPendingEvents();
    ASSERT_EQ(frame->MDIGetActive(), nullptr);
    Command(ID_CONFIGURATION);
    EXPECT_TRUE(shown);
    EXPECT_TRUE(app.m_configurationChanged);
    ASSERT_EQ(RigList().size(), 2u);
    EXPECT_EQ(RigList()[0]->name, "SIMVHF-1");
}

TEST_F(AppCommandsTest, TheGpsPaneRestartsItsDevicesAfterTheConfigurationDialog) {
    FakeGpsBar gps;
    for (bool pane : {false, true}) {
        Open();
        frame->gpsPane = pane ? reinterpret_cast<CDockingPane*>(&gps) : nullptr; // only its presence counts
        frame->gpsBar = &gps;
        WhenShown<CMainConfig>([](CMainConfig& dialog) { dialog.EndDialog(IDOK); });
        EXPECT_EQ(app.RunConfiguration(ini_, 0), 0);
        EXPECT_EQ(gps.restarts, pane ? 1 : 0);
        frame->gpsPane = nullptr;
        frame->gpsBar = nullptr;
    }
}

TEST_F(AppCommandsTest, HfFrequencyFormatShowsTheStoredChoiceAndWritesOnlyOnOk) {
    struct Case {
        std::optional<int> stored;
        int shown;
        UINT press; // the button checked before closing, or 0
        int result;
        int expect; // the stored value afterwards, -1 none
    };
    const Case cases[] = {
        {std::nullopt, 1, IDC_FREQ_FORMAT_KHZ, IDOK, 0},
        {7, 1, 0, IDOK, 1},
        {0, 0, IDC_FREQ_FORMAT_MHZ, IDOK, 1},
        {0, 0, IDC_FREQ_FORMAT_MHZ, IDCANCEL, 0},
        {std::nullopt, 1, IDC_FREQ_FORMAT_KHZ, IDCANCEL, -1},
    };
    for (const Case& c : cases) {
        app.WriteProfileStringA("Settings", "HFFreqDisplayMHz", nullptr);
        if (c.stored) app.WriteProfileInt("Settings", "HFFreqDisplayMHz", *c.stored);
        int shown = -1;
        WhenShown<CFreqFormat>([&](CFreqFormat& dialog) {
            shown = dialog.IsDlgButtonChecked(IDC_FREQ_FORMAT_MHZ)   ? 1
                    : dialog.IsDlgButtonChecked(IDC_FREQ_FORMAT_KHZ) ? 0
                                                                     : -1;
            if (c.press) dialog.CheckRadioButton(IDC_FREQ_FORMAT_KHZ, IDC_FREQ_FORMAT_MHZ, c.press);
            if (c.result == IDOK && c.stored == 0 && c.press == IDC_FREQ_FORMAT_MHZ)
                ExpectScreenshot(dialog.GetWidget(), "freq_format");
            dialog.SendMessage(WM_COMMAND, c.result, 0);
        });
        Command(ID_HF_FREQUENCY_FORMAT);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(app.GetProfileIntA("Settings", "HFFreqDisplayMHz", -1), c.expect);
    }
}

TEST_F(AppCommandsTest, FontCommandsPickTheTitledFontsOnlyAndKeepTheChoice) {
    std::vector<std::string> titles;
    CScanApp::s_fontDialog = [&](const std::string& title, AppFontSpec& font) {
        titles.push_back(title);
        font.face = "Face " + std::to_string(titles.size());
        font.pointSize = 9 + int(titles.size());
        font.weight = 700;
        return TRUE;
    };
    app.m_fontDialogTitles = {"Select Default Font", "Select Grid Font", "Select History List Font",
                              "Select Tactical Display Font"};
    for (UINT id = ID_FONT_FIRST; id <= ID_FONT_LAST; ++id)
        Command(id);
    CScanApp::s_fontDialog = nullptr;
    EXPECT_EQ(titles, std::vector<std::string>(app.m_fontDialogTitles.begin(), app.m_fontDialogTitles.end()));
    EXPECT_EQ(app.SelectedFont(2).face, "Face 3");
    EXPECT_EQ(app.SelectedFont(2).pointSize, 12);
    EXPECT_EQ(app.SelectedFont(2).weight, 700);
    EXPECT_EQ(app.SelectedFont(4).face, "") << "no font past the titles";
}

TEST_F(AppCommandsTest, TheFontChooserCarriesTheTitleAndStartsAtTheKeptFont) {
    InstallFontDialog();
    app.m_fontDialogTitles[1] = "Select Grid Font";
    app.WriteProfileStringA("Fonts", "GridFontFace", "DejaVu Sans");
    app.WriteProfileInt("Fonts", "GridFontSize", 11);
    std::string title;
    int startSize = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* chooser = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
        if (!chooser) return;
        poll.stop();
        title = chooser->windowTitle().toStdString();
        startSize = chooser->currentFont().pointSize();
        QFont larger = chooser->currentFont();
        larger.setPointSize(14);
        chooser->setCurrentFont(larger);
        chooser->accept();
    });
    poll.start(10);
    Command(ID_FONT_FIRST + 1);
    CScanApp::s_fontDialog = nullptr;
    EXPECT_EQ(title, "Select Grid Font");
    EXPECT_EQ(startSize, 11);
    EXPECT_EQ(app.SelectedFont(1).pointSize, 14);
    EXPECT_FALSE(app.SelectedFont(1).face.empty());
}

TEST_F(AppCommandsTest, MasterMuteTogglesAndItsItemIsCheckedWhileTheMonitorIsAudible) {
    CAudioLog::MasterMute(0);
    for (int expected : {1, 0}) {
        Command(ID_MASTER_MUTE);
        EXPECT_EQ(CAudioLog::al_monitor_master_mute, expected);
        RecordingCmdUI ui;
        ui.m_nID = ID_MASTER_MUTE;
        app.OnCmdMsg(ID_MASTER_MUTE, CN_UPDATE_COMMAND_UI, &ui, nullptr);
        EXPECT_EQ(ui.check, expected == 0 ? 1 : 0);
    }
}

TEST_F(AppCommandsTest, TheMixerCommandStartsItsProgramWithoutAShellAndFailuresAreTold) {
    std::vector<std::string> started;
    const auto hook = app.startProgramHook;
    app.startProgramHook = [&](const std::string& program, const std::vector<std::string>& arguments) {
        started.push_back(program);
        started.insert(started.end(), arguments.begin(), arguments.end());
        return true;
    };
    const std::string mixer = home_.DataPath("mixer");
    std::ofstream(mixer) << "#!/bin/sh\n";
    chmod(mixer.c_str(), 0755);
    app.WriteProfileStringA("Audio", "MixerCommand", ("\"" + mixer + "\" --tab=4 \"a b;c\"").c_str());
    chmod(app.ProfileFileName().c_str(), 0600);
    Command(ID_VOLUME_CONTROL);
    EXPECT_EQ(started, (std::vector<std::string>{mixer, "--tab=4", "a b;c"}));
    EXPECT_TRUE(dialogs.Boxes().empty());

    app.startProgramHook = hook;
    for (const char* command : {"/nonexistent/veltrim-mixer", ""}) {
        dialogs.Clear();
        app.WriteProfileStringA("Audio", "MixerCommand", command);
        Command(ID_VOLUME_CONTROL);
        ASSERT_EQ(dialogs.Boxes().size(), 1u) << command;
        EXPECT_EQ(dialogs.Boxes()[0].type & MB_ICONMASK, UINT(MB_ICONERROR));
    }
}

// The recording levels are set in the mixer program: the command names the one the audio
// settings give, or says that none is named.
TEST_F(AppCommandsTest, RecordingControlNamesTheMixerProgramToUse) {
    const struct {
        const char* mixer;
        const char* told;
    } cases[] = {
        {"alsamixer", "use the mixer program \"alsamixer\" (Windows Volume Control in the Tools menu"},
        {"  ", "no mixer program is named in the audio settings"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mixer);
        dialogs.Clear();
        app.WriteProfileStringA("Audio", "MixerCommand", c.mixer);
        Command(ID_RECORDING_CONTROL);
        ASSERT_EQ(dialogs.Boxes().size(), 1u);
        const DialogRecorder::Box box = dialogs.Boxes()[0];
        EXPECT_EQ(box.caption, "Audio Recording Controls");
        EXPECT_EQ(box.type & MB_ICONMASK, UINT(MB_ICONINFORMATION));
        EXPECT_NE(box.text.find(c.told), std::string::npos) << box.text;
        EXPECT_EQ(box.text.find("Windows control panel"), std::string::npos) << box.text;
    }
}

// Opening an output file or folder: the desktop's viewer gets it; where the desktop has no
// launcher, or the path is gone, a box over the window says so and shows the path.
TEST_F(AppCommandsTest, AFileTheDesktopCannotOpenIsToldWithItsPath) {
    ASSERT_NE(Open(), nullptr);
    const std::string file = home_.DataPath("out.kml");
    std::ofstream(file) << "<kml/>";
    const std::string gone = home_.DataPath("gone.kml");
    const auto hook = app.openUrlHook;
    const struct {
        std::string path;
        bool launcher;
        const char* told; // null: opened, nothing said
    } cases[] = {{file, true, nullptr},
                 {file, false, "No program on this desktop opens it"},
                 {gone, true, "There is nothing at"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + (c.launcher ? " with a launcher" : " without a launcher"));
        dialogs.Clear();
        std::vector<std::string> asked;
        app.openUrlHook = [&](const std::string& url) {
            asked.push_back(url);
            return c.launcher;
        };
        EXPECT_EQ(app.OpenLocalPath(c.path, frame->GetSafeHwnd(), "Open Output"), c.told == nullptr);
        if (c.path == file) {
            EXPECT_EQ(asked, std::vector<std::string>{"file://" + file});
        }
        if (!c.told) {
            EXPECT_TRUE(dialogs.Boxes().empty());
            continue;
        }
        ASSERT_EQ(dialogs.Boxes().size(), 1u);
        EXPECT_EQ(dialogs.Boxes()[0].caption, "Open Output");
        EXPECT_EQ(dialogs.Boxes()[0].owner, frame->GetSafeHwnd());
        EXPECT_NE(dialogs.Boxes()[0].text.find(c.told), std::string::npos) << dialogs.Boxes()[0].text;
        EXPECT_NE(dialogs.Boxes()[0].text.find(c.path), std::string::npos) << dialogs.Boxes()[0].text;
    }
    app.openUrlHook = hook;
}

// A web page the settings name is opened only when it is one: a local file or another scheme
// (the reader's download page set to a document, say) is refused with a box, and never opened.
TEST_F(AppCommandsTest, OnlyAWebPageOpensAsOne) {
    ASSERT_NE(Open(), nullptr);
    std::vector<std::string> asked;
    const auto hook = app.openUrlHook;
    app.openUrlHook = [&](const std::string& url) {
        asked.push_back(url);
        return true;
    };
    for (const char* address : {"file:///etc/passwd", "/home/user/victim-document.odt", "ftp://example.org/x",
                                "javascript:alert(1)"}) {
        SCOPED_TRACE(address);
        dialogs.Clear();
        EXPECT_FALSE(app.OpenWebPage(address, frame->GetSafeHwnd(), "Adobe Reader Not Installed"));
        ASSERT_EQ(dialogs.Boxes().size(), 1u);
        EXPECT_NE(dialogs.Boxes()[0].text.find(address), std::string::npos) << dialogs.Boxes()[0].text;
    }
    EXPECT_TRUE(asked.empty());
    dialogs.Clear();
    EXPECT_TRUE(
        app.OpenWebPage("https://get.example/reader/", frame->GetSafeHwnd(), "Adobe Reader Not Installed"));
    EXPECT_EQ(asked, std::vector<std::string>{"https://get.example/reader/"});
    EXPECT_TRUE(dialogs.Boxes().empty());
    app.openUrlHook = hook;
}

// A mixer program that someone other than the user could have put in place is not started. (A
// profile someone else could have written names no program at all: dravik/profile_trust.h.)
TEST_F(AppCommandsTest, AMixerProgramSomeoneElseCouldHaveNamedIsNotStarted) {
    bool started = false;
    const auto hook = app.startProgramHook;
    app.startProgramHook = [&](const std::string&, const std::vector<std::string>&) {
        return started = true;
    };
    const std::string mixer = home_.DataPath("mixer");
    std::ofstream(mixer) << "#!/bin/sh\n";
    app.WriteProfileStringA("Audio", "MixerCommand", mixer.c_str());
    struct Case {
        mode_t programMode;
        bool otherOwner;
        std::string named;
    } cases[] = {
        {0757, false, mixer},
        {0755, true, mixer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        if (c.otherOwner && geteuid() != 0) continue; // only root can give a file away
        chmod(mixer.c_str(), c.programMode);
        ASSERT_EQ(chown(mixer.c_str(), c.otherOwner ? 65534 : geteuid(), gid_t(-1)), 0);
        dialogs.Clear();
        Command(ID_VOLUME_CONTROL);
        EXPECT_FALSE(started);
        ASSERT_EQ(dialogs.Boxes().size(), 1u);
        EXPECT_NE(dialogs.Boxes()[0].text.find("\"" + c.named + "\""), std::string::npos)
            << dialogs.Boxes()[0].text;
    }
    ASSERT_EQ(chown(mixer.c_str(), geteuid(), gid_t(-1)), 0);
    chmod(mixer.c_str(), 0755);
    dialogs.Clear();
    Command(ID_VOLUME_CONTROL);
    EXPECT_TRUE(started);
    EXPECT_TRUE(dialogs.Boxes().empty());
    app.startProgramHook = hook;
}

TEST_F(AppCommandsTest, TheNewGroupDocumentTakesThePendingRadioTypeOnce) {
    app.pendingGroupRadioType = 2;
    CPolyGroupDoc doc;
    doc.m_bAutoDelete = FALSE;
    ASSERT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(app.pendingGroupRadioType, 0u);
    ASSERT_NE(doc.GetRadio(), nullptr);
    EXPECT_EQ(doc.GetRadio()->type, 2);
    EXPECT_TRUE(doc.GetRadio()->capabilities & RADIO_CAP_GROUP_DOCUMENT);
    ASSERT_NE(doc.GetGroup(), nullptr);

    // Without a pending type the operator is asked; no choice, no document.
    WhenShown<CDialog>([](CDialog& chooser) { chooser.EndDialog(IDCANCEL); });
    EXPECT_FALSE(doc.OnNewDocument());

    // A document named on the command line is opening: New Group keeps the type for later.
    app.SetPathNameOpening(TRUE);
    WhenShown<CDialog>([](CDialog& chooser) { chooser.SendMessage(WM_COMMAND, IDOK, 0); });
    Command(ID_NEW_GROUP);
    app.SetPathNameOpening(FALSE);
    EXPECT_NE(app.pendingGroupRadioType, 0u);

    // No editor for the chosen radio in this program: the operator is told, and the choice is
    // not left for the next New to take.
    ASSERT_EQ(app.DocTemplate(30136), nullptr);
    dialogs.Clear();
    WhenShown<CDialog>([](CDialog& chooser) { chooser.SendMessage(WM_COMMAND, IDOK, 0); });
    Command(ID_NEW_GROUP);
    EXPECT_EQ(app.pendingGroupRadioType, 0u);
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(dialogs.Boxes()[0].text, "The Group Editor window is not available in this version.");
}

// ---- Field layouts ----

FieldLayout Layout(std::vector<DWORD> fields) {
    FieldLayout layout;
    layout.typeCode = 53530006;
    for (DWORD field : fields)
        layout.fields[layout.count++] = field;
    return layout;
}

std::vector<DWORD> Fields(const FieldLayout& layout) {
    return {layout.fields.begin(), layout.fields.begin() + layout.count};
}

TEST_F(AppCommandsTest, AdjustingALayoutDropsHiddenFieldsAndAddsTheToneColumnsWhenReadersAreInstalled) {
    struct Case {
        std::vector<DWORD> layout1;
        bool toneReaders;
        std::vector<DWORD> expect;
    };
    const Case cases[] = {
        {{1052, 1000, DWORD(-1), 1001, 1052, 1002}, false, {1000, 1001, 1002}},
        {{1000, 1001, 1002}, true, {1000, 1001, 1003, 1036, 1002}},
        {{1000, 1002}, true, {1000, 1002}},                               // no anchor: neither insert
        {{1000, 1001, 1036, 1002}, true, {1000, 1001, 1003, 1036, 1002}}, // 1036 there already
        {{1000, 0x10000 + 1001, 1002}, true, {1000, 0x10000 + 1001, 1003, 1036, 1002}}, // 16-bit ids
    };
    for (const Case& c : cases) {
        WritePrivateProfileStringA("Orvane", "ToneReadersInstalled", c.toneReaders ? "1" : "0", ini_.c_str());
        WritePrivateProfileStringA("Orvane", "SystemTypes", "2066", ini_.c_str()); // 0x812
        std::unique_ptr<Radio> radio(Radio::CreateRadio(1));
        radio->fieldLayouts = {Layout({1052, 1000}), Layout(c.layout1)};
        radio->systemTypes = 0x1;
        app.AdjustRadioLayout(radio.get());
        EXPECT_EQ(Fields(radio->fieldLayouts[0]), std::vector<DWORD>{1000});
        EXPECT_EQ(Fields(radio->fieldLayouts[1]), c.expect);
        EXPECT_EQ(radio->systemTypes, 0x13u);
    }
    // The core library asks for the adjustment as it makes a receiver's description.
    std::unique_ptr<Radio> made(Radio::CreateRadio(1));
    EXPECT_EQ(made->systemTypes & 0x812, 0x12u);
}

TEST_F(AppCommandsTest, AFullLayoutRefusesAnInsertAndARemovalPastTheEndDoesNothing) {
    std::unique_ptr<Radio> radio(Radio::CreateRadio(1));
    std::vector<DWORD> full;
    for (DWORD i = 0; i < DWORD(kLayoutFieldCapacity); ++i)
        full.push_back(2000 + i);
    radio->fieldLayouts = {Layout({}), Layout(full)};
    app.InsertLayoutField(radio.get(), 1, 1003, 2000);
    EXPECT_EQ(Fields(radio->fieldLayouts[1]), full);
    for (int position : {50, 60, -1})
        app.RemoveLayoutField(radio.get(), 1, position);
    app.RemoveLayoutField(radio.get(), 7, 0);
    EXPECT_EQ(Fields(radio->fieldLayouts[1]), full);
    app.RemoveLayoutField(radio.get(), 1, 0);
    EXPECT_EQ(Fields(radio->fieldLayouts[1]), std::vector<DWORD>(full.begin() + 1, full.end()));
}

} // namespace
