// The alarms as the operator defines and raises them: the configuration dialog and its editor
// on [Alarms], scan_alarm_register and scan_alarm against the engine's alarm thread, the null
// audio back end and real programs, and the activation window.
#include "dialogs_test_support.h"

#include "dravik/audio_device.h"
#include "dravik/wave_player.h"
#include "engine/alarm_config.h"
#include "engine/alarm_settings.h"
#include "engine/alarms.h"
#include "engine/scan_api.h"
#include "engine/scan_records.h"
#include "mfc/list_ctrl.h"
#include "testing/user_groups.h"

#include <QDir>
#include <QFileDialog>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <thread>

namespace {

constexpr UINT kList = 10087, kChange = 10024, kAdd = 10004, kRemove = 10018, kTest = 10088;
constexpr UINT kType = 10006, kText = 10089, kLevel = 10090, kBrowse = 10091;

std::string Levels(int count, const std::function<std::string(int)>& action) {
    std::string text = "[Alarms]\n";
    for (int level = 1; level <= count; ++level)
        text += "Level" + std::to_string(level) + "=" + action(level) + "\n";
    return text;
}

// A mono 16-bit wave file of 1000 samples at 8 kHz (an eighth of a second).
std::string WaveFile() {
    auto le = [](std::string& out, DWORD value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(char(BYTE(value >> (8 * i))));
    };
    std::string out = "RIFF";
    le(out, 36 + 2000, 4);
    out += "WAVEfmt ";
    for (auto [value, bytes] : {std::pair{16, 4}, {1, 2}, {1, 2}, {8000, 4}, {16000, 4}, {2, 2}, {16, 2}})
        le(out, DWORD(value), bytes);
    out += "data";
    le(out, 2000, 4);
    for (int i = 0; i < 1000; ++i)
        le(out, DWORD(std::uint16_t(std::int16_t(i * 31 - 15000))), 2);
    return out;
}

class AlarmsTest : public DialogsTest {
protected:
    void SetUp() override {
        auto backEnd = std::make_unique<NullAudioBackEnd>();
        null_ = backEnd.get();
        SetAudioBackEnd(std::move(backEnd));
        wave_ = home_.DataPath("siren.wav");
        std::ofstream(wave_, std::ios::binary) << WaveFile();
    }
    void TearDown() override {
        scan_alarm_register(0);
        QApplication::processEvents();
        SetAudioBackEnd(nullptr);
    }

    // The activation windows shown, and their captions.
    static std::vector<CDialog*> Shown() {
        QApplication::processEvents();
        std::vector<CDialog*> shown;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = dynamic_cast<CDialog*>(CWnd::FromWidget(widget));
            if (!dialog || !widget->isVisible()) continue;
            CString caption;
            dialog->GetWindowText(caption);
            if (std::string(caption).rfind("Alarm Level", 0) == 0) shown.push_back(dialog);
        }
        return shown;
    }
    static std::vector<std::string> Windows() {
        std::vector<std::string> captions;
        for (CDialog* dialog : Shown()) {
            CString caption;
            dialog->GetWindowText(caption);
            captions.push_back(std::string(caption));
        }
        return captions;
    }
    static CDialog* Window() {
        const auto shown = Shown();
        return shown.empty() ? nullptr : shown.front();
    }
    // Whether the alarm thread runs: a double beep is asked for, which a running thread
    // ignores and which otherwise starts a thread that is stopped again at once.
    static bool AlarmThreadRunning() {
        if (scan_api_call(API_ALARM_LEVEL, 1, 0, nullptr) != 0) return true;
        scan_api_call(API_ALARM_LEVEL, 0, 0, nullptr);
        return false;
    }
    bool BeepsAt(DWORD hz) const {
        return RunUntil([&] {
            for (const auto& tone : recorder_.Beeps())
                if (tone.frequencyHz == hz) return true;
            return false;
        });
    }
    std::vector<std::string> Rows(CAlarmConfig& dialog) const {
        std::vector<std::string> rows;
        for (int row = 0; row < dialog.m_list.GetItemCount(); ++row) {
            std::string text;
            for (int column = 0; column < 4; ++column)
                text += (column ? "|" : "") + std::string(dialog.m_list.GetItemText(row, column));
            rows.push_back(text);
        }
        return rows;
    }
    static void Select(CAlarmConfig& dialog, int row) {
        dialog.m_list.SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    }

    NullAudioBackEnd* null_ = nullptr;
    std::string wave_;
};

TEST_F(AlarmsTest, OpeningShowsDenseOfferedLevelsAndDropsTheRestOnce) {
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::string> rows;
        std::vector<std::string> storedAfterOpen; // Level1.. as the file holds them once open
        bool message;
    };
    const std::string wave = home_.DataPath("siren.wav");
    const Case cases[] = {
        {"a gap ends the list",
         "[Alarms]\nLevel1=S0\nLevel2=WR" + wave + "\nLevel4=S3\n",
         {"1|PC Speaker|No|double beep", "2|Wave|Yes|siren.wav"},
         {"S0", "WR" + wave, "<absent>", "S3"},
         false},
        {"an unknown kind is dropped and the next moves up",
         "[Alarms]\nLevel1=S1\nLevel2=X7\nLevel3=S2\n",
         {"1|PC Speaker|Yes|slow beep", "2|PC Speaker|Yes|fast beep"},
         {"S1", "S2", "<absent>"},
         true},
        {"patterns outside 0-3",
         "[Alarms]\nLevel1=S4\nLevel2=S9\nLevel3=S-1\nLevel4=Epaint /x\nLevel5=WOa.wav\n",
         {"1|Exec|No|paint /x", "2|Wave|No|a.wav"},
         {"Epaint /x", "WOa.wav", "<absent>", "<absent>", "<absent>"},
         true},
        {"garbled lines", "[Alarms]\nLevel1\nS1=Level2\n", {}, {""}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(c.file);
        recorder_.Clear();
        CAlarmConfig dialog(File());
        WhenShown<CAlarmConfig>([&](CAlarmConfig& shown) {
            EXPECT_EQ(Rows(shown), c.rows);
            for (std::size_t level = 0; level < c.storedAfterOpen.size(); ++level)
                EXPECT_EQ(Key("Alarms", ("Level" + std::to_string(level + 1)).c_str()),
                          c.storedAfterOpen[level]);
            const auto boxes = recorder_.Boxes();
            ASSERT_EQ(boxes.size(), c.message ? 1u : 0u);
            if (c.message) {
                EXPECT_EQ(boxes[0].text, "One or more unsupported alarm types have been removed.");
                EXPECT_EQ(boxes[0].caption, "Unsupported Alarm Type");
            }
            Press(shown, IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(Key("Alarms", ("Level" + std::to_string(c.rows.size() + 1)).c_str()), "<absent>")
            << "OK leaves no level after the last row";
    }
}

TEST_F(AlarmsTest, AGapIsRaisedUntilTheNextSave) {
    WriteFile("[Alarms]\nLevel1=S0\nLevel2=S0\nLevel4=S3\n");
    EXPECT_EQ(scan_alarm_register(4), 0xFF) << "the warble keeps sounding";
    EXPECT_TRUE(BeepsAt(350));
    EXPECT_EQ(scan_alarm_register(0), 0);
    EXPECT_EQ(scan_alarm_register(9), 0) << "no entry";
    EXPECT_FALSE(AlarmThreadRunning());
}

TEST_F(AlarmsTest, RemoveRenumbersAddStopsAtTwentyFiveAndNothingSelectedIsTold) {
    WriteFile(Levels(25, [](int level) { return "E/opt/alarm" + std::to_string(level); }));
    CAlarmConfig dialog(File());
    WhenShown<CAlarmConfig>([&](CAlarmConfig& shown) {
        ASSERT_EQ(shown.m_list.GetItemCount(), 25);
        // A full table: a beep only.
        Press(shown, kAdd);
        EXPECT_EQ(recorder_.MessageBeeps(), std::vector<UINT>{MB_ICONINFORMATION});
        EXPECT_TRUE(recorder_.Boxes().empty());
        // Nothing selected.
        for (UINT command : {kChange, kRemove, kTest}) {
            recorder_.Clear();
            Press(shown, command);
            ASSERT_EQ(recorder_.Boxes().size(), 1u);
            EXPECT_EQ(recorder_.Boxes()[0].caption, "No Alarm Selected");
            EXPECT_EQ(recorder_.Boxes()[0].text,
                      "Click on the level number of the desired alarm to select it.");
        }
        // Cancel keeps the alarm; OK removes level 2 and moves the later ones up.
        recorder_.Clear();
        recorder_.ScriptAnswer(IDCANCEL);
        Select(shown, 1);
        Press(shown, kRemove);
        ASSERT_EQ(recorder_.Boxes().size(), 1u);
        EXPECT_EQ(recorder_.Boxes()[0].caption, "Confirm Remove Alarm");
        EXPECT_EQ(shown.m_list.GetItemCount(), 25);
        recorder_.ScriptAnswer(IDOK);
        Select(shown, 1);
        Press(shown, kRemove);
        EXPECT_EQ(shown.m_list.GetItemCount(), 24);
        EXPECT_EQ(Key("Alarms", "Level1"), "E/opt/alarm1");
        EXPECT_EQ(Key("Alarms", "Level2"), "E/opt/alarm3");
        EXPECT_EQ(Key("Alarms", "Level24"), "E/opt/alarm25");
        EXPECT_EQ(Key("Alarms", "Level25"), "<absent>");
        EXPECT_EQ(std::string(shown.m_list.GetItemText(23, 0)), "24");
        const std::string text = ReadFile();
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 25) << "24 levels and the section";
        EXPECT_EQ(shown.m_list.GetColumnWidth(3), 100);
        shown.m_list.SetColumnWidth(3, 240);
        Press(shown, IDOK);
    });
    dialog.DoModal();
    EXPECT_EQ(CScanApp::GetScanApp()->GetProfileIntA("Settings", "AlarmSummaryColumn3", -1), 240);
    EXPECT_EQ(CScanApp::GetScanApp()->GetProfileIntA("Settings", "AlarmSummaryColumn0", -1), 100);
}

TEST_F(AlarmsTest, TheEditorBuildsEachKindAndRefusesOverlongText) {
    struct Case {
        const char* before;
        int entry;        // -1: keep what the action opened with
        const char* text; // null: keep the edit's text
        const char* expectedText;
        int expectedEntry;
        const char* after;
    };
    const Case cases[] = {
        {"WO/snd/a.wav", 1, nullptr, "/snd/a.wav", 0, "WR/snd/a.wav"},
        {"WR/snd/a.wav", -1, nullptr, "/snd/a.wav", 1, "WR/snd/a.wav"},
        {"S2", 5, nullptr, "", 4, "S3"},
        {"S0", 6, "/usr/bin/logger -t alarm", "", 2, "E/usr/bin/logger -t alarm"},
        {"E/bin/true now", 0, "b.wav", "/bin/true now", 6, "WOb.wav"},
        {"E/bin/true", 7, nullptr, "/bin/true", 6, "E/bin/true"}, // the empty entry changes nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        CAlarmSettings settings;
        settings.m_action = c.before;
        settings.m_level = 4;
        WhenShown<CAlarmSettings>([&](CAlarmSettings& shown) {
            CString text;
            shown.GetDlgItemText(kLevel, text);
            EXPECT_EQ(text, "Level 5");
            shown.GetDlgItemText(kText, text);
            EXPECT_EQ(text, c.expectedText);
            EXPECT_EQ(shown.m_type.GetCurSel(), c.expectedEntry);
            if (c.entry >= 0) shown.m_type.SetCurSel(c.entry);
            if (c.text) shown.SetDlgItemText(kText, c.text);
            Press(shown, IDOK);
        });
        ASSERT_EQ(settings.DoModal(), IDOK);
        EXPECT_EQ(settings.m_action, c.after);
    }

    // 229 characters fit the slot; one more is refused with the beep and the focus.
    const std::string fits = "/" + std::string(228, 'a');
    CAlarmSettings settings;
    settings.m_action = "WO" + fits + "b";
    WhenShown<CAlarmSettings>([&](CAlarmSettings& shown) {
        // Every alarm type reads whole, and "..." stands beside the name it browses for.
        Photograph(shown, "alarm_settings");
        recorder_.Clear();
        Press(shown, IDOK);
        EXPECT_EQ(recorder_.MessageBeeps(), std::vector<UINT>{MB_ICONINFORMATION});
        EXPECT_TRUE(RunUntil([&] { return CWnd::GetFocus() == shown.GetDlgItem(kText); }, 1000));
        EXPECT_NE(shown.GetWidget(), nullptr);
        // The "..." of a speaker pattern only beeps.
        recorder_.Clear();
        shown.m_type.SetCurSel(3);
        Press(shown, kBrowse);
        EXPECT_EQ(recorder_.MessageBeeps(), std::vector<UINT>{MB_ICONINFORMATION});
        shown.m_type.SetCurSel(0);
        shown.SetDlgItemText(kText, fits.c_str());
        Press(shown, IDOK);
    });
    ASSERT_EQ(settings.DoModal(), IDOK);
    EXPECT_EQ(settings.m_action, "WO" + fits);
}

TEST_F(AlarmsTest, TheFileButtonChoosesAWaveFileOrAProgramFromTheDocumentsFolder) {
    const std::string program = home_.DataPath("notify");
    std::ofstream(program) << "#!/bin/sh\n";
    chmod(program.c_str(), 0755);
    struct Case {
        int entry;
        QStringList filters;
        std::string chosen;
        std::string action;
    };
    const Case cases[] = {
        {1, {"Audio wave files (*.wav)"}, wave_, "WR" + wave_},
        {6, {"Program files (*.exe)", "All files (*)"}, program, "E" + program},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        CAlarmSettings settings;
        settings.m_action = "S0";
        WhenShown<CAlarmSettings>([&](CAlarmSettings& shown) {
            shown.m_type.SetCurSel(c.entry);
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, [&] {
                auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (!chooser) return;
                poll.stop();
                EXPECT_EQ(chooser->nameFilters(), c.filters);
                EXPECT_EQ(QDir(chooser->directory()).absolutePath(),
                          QDir(QString::fromStdString(home_.Root() + "/data")).absolutePath());
                TypeFileName(chooser, c.chosen);
                static_cast<QDialog*>(chooser)->accept();
                EXPECT_FALSE(chooser->isVisible());
                if (chooser->isVisible()) chooser->reject(); // never leave it waiting
            });
            poll.start(10);
            Press(shown, kBrowse);
            Press(shown, IDOK);
        });
        ASSERT_EQ(settings.DoModal(), IDOK);
        EXPECT_EQ(settings.m_action, c.action);
    }
}

TEST_F(AlarmsTest, AHandEditedEntryLongerThanTheSlotIsKeptWhole) {
    const std::string command = "E/opt/" + std::string(300, 'x');
    WriteFile("[Alarms]\nLevel1=" + command + "\nLevel2=S1\n");
    CAlarmConfig dialog(File());
    WhenShown<CAlarmConfig>([&](CAlarmConfig& shown) {
        EXPECT_EQ(std::string(shown.m_list.GetItemText(0, 3)), command.substr(1));
        Press(shown, IDOK);
    });
    dialog.DoModal();
    char value[1024];
    GetPrivateProfileStringA("Alarms", "Level1", "", value, sizeof value, File());
    EXPECT_EQ(value, command);
    EXPECT_EQ(Key("Alarms", "Level2"), "S1");
}

TEST_F(AlarmsTest, PatternsFollowTheRememberedLevelAndBadNumbersNeverReachTheThread) {
    WriteFile("[Alarms]\nLevel1=S0\nLevel2=S1\nLevel3=S2\nLevel4=S9\nLevel5=S-1\nLevel6=S255\nLevel7=Q1\n"
              "Level8=S4\n");
    EXPECT_EQ(scan_alarm(3, "Channel 12", "", "", ""), 3);
    EXPECT_TRUE(BeepsAt(990)) << "the fast beep";
    EXPECT_EQ(Windows(), std::vector<std::string>{"Alarm Level 3 Activated!"});
    // A lower level stops the fast beep and starts nothing; the level 3 window stays.
    EXPECT_EQ(scan_alarm(2, "", "", "", ""), 2);
    EXPECT_FALSE(AlarmThreadRunning());
    EXPECT_EQ(Windows(), std::vector<std::string>{"Alarm Level 3 Activated!"});
    EXPECT_EQ(scan_alarm_register(3), 0) << "equal to the remembered level";
    EXPECT_FALSE(AlarmThreadRunning());

    // "Silence" forgets the level: level 2 now starts the slow beep.
    ASSERT_NE(Window(), nullptr);
    Press(*Window(), IDOK);
    EXPECT_TRUE(Windows().empty());
    recorder_.Clear();
    EXPECT_EQ(scan_alarm_register(2), 0xFF);
    EXPECT_TRUE(BeepsAt(850));

    // Numbers without a pattern, and unknown kinds, neither stop nor start anything.
    for (uint16_t level : {4, 5, 6, 7}) {
        EXPECT_EQ(scan_alarm_register(level), 0) << level;
        EXPECT_TRUE(AlarmThreadRunning()) << level;
    }
    // Pattern number 4 is the thread's fifth pattern, from the file only.
    recorder_.Clear();
    EXPECT_EQ(scan_alarm_register(8), 0xFF);
    EXPECT_TRUE(BeepsAt(620));
    // A double beep sounds once and opens no window.
    scan_alarm_register(0);
    recorder_.Clear();
    EXPECT_EQ(scan_alarm(1, "", "", "", ""), 1);
    EXPECT_TRUE(RunUntil([&] { return recorder_.Beeps().size() >= 2; }));
    EXPECT_TRUE(Windows().empty());
}

TEST_F(AlarmsTest, WaveAlarmsPlayOnceOrLoopWithOneWindowUntilSilenced) {
    WriteFile("[Alarms]\nLevel1=WO" + wave_ + "\nLevel2=WR" + wave_ + "\nLevel3=S1\nLevel4=WR" +
              home_.DataPath("missing.wav") + "\n");
    EXPECT_EQ(scan_alarm(1, "", "", "", ""), 1);
    EXPECT_TRUE(Windows().empty()) << "play-once opens no window";
    EXPECT_TRUE(RunUntil([&] { return !IsWaveFilePlaying(); }));
    EXPECT_EQ(null_->PlayedBytes().size(), 2000u) << "the file once";

    EXPECT_EQ(scan_alarm(2, "Band scope", "146.520 MHz", "", ""), 2);
    EXPECT_TRUE(IsWaveFilePlaying());
    EXPECT_TRUE(RunUntil([&] { return null_->PlayedBytes().size() > 6000; })) << "loops";
    EXPECT_EQ(Windows(), std::vector<std::string>{"Alarm Level 2 Activated!"});
    // A missing file is not reported and changes nothing.
    EXPECT_EQ(scan_alarm(4, "", "", "", ""), 4);
    EXPECT_TRUE(IsWaveFilePlaying());
    EXPECT_TRUE(recorder_.Boxes().empty());
    EXPECT_EQ(Windows(), std::vector<std::string>{"Alarm Level 2 Activated!"});
    // Escape only hides the window; the sound goes on.
    ASSERT_NE(Window(), nullptr);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, {});
    QApplication::sendEvent(Window()->GetWidget(), &escape);
    EXPECT_TRUE(Windows().empty());
    EXPECT_TRUE(IsWaveFilePlaying());
    // A second continuous alarm replaces the window.
    EXPECT_EQ(scan_alarm(3, "", "", "", ""), 3);
    EXPECT_EQ(Windows(), std::vector<std::string>{"Alarm Level 3 Activated!"});
    EXPECT_TRUE(IsWaveFilePlaying()) << "a beep pattern leaves the sound alone";
    EXPECT_EQ(scan_alarm(2, "", "", "", ""), 2);
    EXPECT_EQ(Windows(), std::vector<std::string>{"Alarm Level 2 Activated!"});

    ASSERT_NE(Window(), nullptr);
    Press(*Window(), IDOK);
    EXPECT_TRUE(Windows().empty());
    EXPECT_FALSE(IsWaveFilePlaying());
    EXPECT_FALSE(AlarmThreadRunning());
}

TEST_F(AlarmsTest, WithoutAUiThreadTheAlarmSoundsAndNoWindowOpens) {
    WriteFile("[Alarms]\nLevel1=WR" + wave_ + "\n");
    uint16_t result = 0;
    std::thread([&] { result = scan_alarm(1, "", "", "", ""); }).join();
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(IsWaveFilePlaying());
    EXPECT_TRUE(Windows().empty());
    std::thread([] { scan_alarm_register(0); }).join();
    EXPECT_FALSE(IsWaveFilePlaying());
}

TEST_F(AlarmsTest, AProgramRunsWithItsArgumentsAndNeverThroughAShell) {
    const std::string folder = home_.DataPath("run dir/");
    const std::string program = folder + "record args";
    const std::string out = folder + "out", marker = folder + "marker";
    std::ofstream(program) << "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"" << out
                           << ".tmp\" && mv \"" << out << ".tmp\" \"" << out << "\"\n";
    const std::string idle = folder + "idle";
    std::ofstream(idle) << "#!/bin/sh\ntouch \"" << marker << "\"\n";
    chmod(program.c_str(), 0755);
    chmod(idle.c_str(), 0644); // not executable
    WriteFile("[Alarms]\nLevel1=E\"" + idle + "\"\nLevel2=E" + folder + "absent\nLevel3=E\"" + program +
              "\" one \"two words\" ; \"$(touch " + marker + ")\" | cat\n");

    EXPECT_EQ(scan_alarm(1, "", "", "", ""), 1);
    EXPECT_EQ(scan_alarm(2, "", "", "", ""), 2);
    EXPECT_EQ(scan_alarm(3, "", "", "", ""), 3);
    EXPECT_TRUE(Windows().empty()) << "a program does not keep sounding";
    ASSERT_TRUE(RunUntil([&] { return std::ifstream(out).good(); }));
    std::ifstream lines(out);
    std::vector<std::string> arguments;
    for (std::string line; std::getline(lines, line);)
        arguments.push_back(line);
    EXPECT_EQ(arguments,
              (std::vector<std::string>{"one", "two words", ";", "$(touch " + marker + ")", "|", "cat"}));
    EXPECT_FALSE(std::ifstream(marker).good()) << "neither the shell nor the file that is not executable ran";
    EXPECT_TRUE(recorder_.Boxes().empty());
}

TEST_F(AlarmsTest, AProgramSomeoneElseCouldHaveNamedIsRefusedWithTheFileAndWhy) {
    const std::string folder = home_.DataPath("run/");
    const std::string program = folder + "alarm", marker = folder + "marker";
    std::ofstream(program) << "#!/bin/sh\ntouch \"" << marker << "\"\n";
    WriteFile("[Alarms]\nLevel1=E" + program + "\n");
    struct Case {
        mode_t fileMode, programMode;
        bool otherOwner;
        std::string named, why;
    } cases[] = {
        {0660, 0755, false, file_, "can be changed by other users"},
        {0602, 0755, false, file_, "can be changed by other users"},
        {0600, 0775, false, program, "can be changed by other users"},
        {0600, 0755, true, program, "belongs to another user"},
    };
    // Writable by a group, the file and the program are open to others only where someone else is
    // in that group.
    const std::optional<gid_t> shared = GroupWithAnotherMember();
    if (shared) {
        ASSERT_EQ(chown(file_.c_str(), geteuid(), *shared), 0);
        ASSERT_EQ(chown(program.c_str(), geteuid(), *shared), 0);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named + " " + c.why);
        if (c.otherOwner && geteuid() != 0) continue;                   // only root can give a file away
        if (((c.fileMode | c.programMode) & 0020) && !shared) continue; // no group with a second member here
        chmod(file_.c_str(), c.fileMode);
        chmod(program.c_str(), c.programMode);
        ASSERT_EQ(chown(program.c_str(), c.otherOwner ? 65534 : geteuid(), gid_t(-1)), 0);
        recorder_.Clear();
        EXPECT_EQ(scan_alarm(1, "", "", "", ""), 1);
        QApplication::processEvents();
        ASSERT_EQ(recorder_.Boxes().size(), 1u);
        const std::string text = recorder_.Boxes()[0].text;
        EXPECT_NE(text.find("\"" + c.named + "\" " + c.why), std::string::npos) << text;
    }
    EXPECT_FALSE(std::ifstream(marker).good());
    // The user's own private configuration runs its program as before.
    ASSERT_EQ(chown(program.c_str(), geteuid(), gid_t(-1)), 0);
    chmod(file_.c_str(), 0600);
    chmod(program.c_str(), 0755);
    recorder_.Clear();
    EXPECT_EQ(scan_alarm(1, "", "", "", ""), 1);
    EXPECT_TRUE(RunUntil([&] { return std::ifstream(marker).good(); }));
    EXPECT_TRUE(recorder_.Boxes().empty());
}

TEST_F(AlarmsTest, TestFromTheDialogOpensTheWindowWhichClosesWithTheDialog) {
    WriteFile("[Alarms]\nLevel1=S0\nLevel2=S3\n");
    {
        CAlarmConfig dialog(File());
        WhenShown<CAlarmConfig>([&](CAlarmConfig& shown) {
            Select(shown, 1);
            Press(shown, kTest);
            EXPECT_EQ(Windows(), std::vector<std::string>{"Alarm Level 2 Activated!"});
            CDialog* window = Window();
            ASSERT_NE(window, nullptr);
            CString line;
            window->GetDlgItemText(10092, line);
            EXPECT_EQ(line, "Test Alarm");
            window->GetDlgItemText(10093, line);
            EXPECT_EQ(line, "Activated from alarm configuration.");
            EXPECT_EQ(shown.m_list.GetNextItem(-1, LVNI_SELECTED), -1);
            Photograph(*window, "alarm_activation");
            Press(shown, IDOK);
        });
        dialog.DoModal();
        EXPECT_EQ(Windows().size(), 1u) << "until the dialog is gone";
    }
    EXPECT_TRUE(Windows().empty());
    EXPECT_FALSE(AlarmThreadRunning());
}

} // namespace
