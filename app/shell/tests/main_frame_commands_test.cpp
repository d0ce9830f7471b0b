// The main frame's own commands: the visual theme (kept for the run and taken by the next
// frame), the engine trace switch and its failure, the toolbar's first set-up, simple mode,
// window cycling, tabbed without windows, tool windows and Help, the clock panes.
#include "main_frame_fixture.h"

#include "dravik/ui/object_doc.h"
#include "dravik/ui/window_bases.h"
#include "engine/scan_api.h"
#include "mfc/cmd_ui.h"
#include "mfc/doc_template.h"
#include "mfc/menu.h"
#include "mfc/view.h"
#include "shell/MainFrm.h"
#include "shell/Veltrim.h"
#include "shell/help_view.h"
#include "shell/resource.h"
#include "testing/temporary_home.h"
#include "toolkit/tool_bar.h"
#include "win/dialogs.h"

#include <QAction>
#include <QDir>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// The least a document template needs for a view: the macros give it the runtime class it is
// created from, and OnDraw is there because CView leaves it pure virtual.
class ToolView : public CView {
    DECLARE_DYNCREATE(ToolView)
protected:
    void OnDraw(CDC*) override {}
};
IMPLEMENT_DYNCREATE(ToolView, CView)

class MainFrameCommandsTest : public MainFrameFixture {
protected:
    // The frame closes while its template class is still registered; then an empty entry replaces
    // the registration, so that the next test does not inherit it.
    void TearDown() override {
        MainFrameFixture::TearDown();
        RegisterDocTemplateClass(ID_AUDIO_PLAYER, {});
        ProcessPendingEvents();
    }
    void Command(UINT id) { frame->SendMessage(WM_COMMAND, id); }
    // Answers -1 for a missing key, which keeps "never written" apart from a stored 0.
    int Setting(const char* key) { return app.GetProfileIntA("Settings", key, -1); }
    // False for a hidden button and also for an id the toolbar does not have.
    bool Visible(UINT id) {
        CXTPControl* control = frame->mainToolBar->FindControl(id);
        return control && control->IsVisible();
    }
    // The main toolbar as the operator sees it: "B" a button with its picture, "|" a separator
    // line, "?" anything else (a blank button).
    std::string ShownToolBar() {
        std::string shown;
        QToolBar* bar = frame->mainToolBar->Bar();
        for (QAction* action : bar->actions()) {
            if (!action->isVisible()) continue;
            // Qt draws a separator with a widget that is not a QToolButton, so a separator that
            // shows up as a button is a blank one and becomes "?".
            const bool button = qobject_cast<QToolButton*>(bar->widgetForAction(action)) != nullptr;
            if (action->isSeparator())
                shown += button ? '?' : '|';
            else
                shown += button && !action->icon().isNull() ? 'B' : '?';
        }
        return shown;
    }

    DialogRecorder dialogs;
};

TEST_F(MainFrameCommandsTest, AChosenThemeKeepsItsCheckMarkAndTheNextFrameStartsWithIt) {
    Open();
    EXPECT_EQ(Update(29793).check, 1) << "a profile that never chose a theme starts at theme 0";
    // The theme commands count up from 29793 for theme 0, so this one picks theme 29795 - 29793 =
    // 2.
    Command(29795);
    EXPECT_EQ(app.GetSuiteProfileInt("Settings", "VisualTheme", -1), 2);
    EXPECT_EQ(app.GetSuiteProfileInt("Settings", "VisualStyle", -1), 1);
    EXPECT_EQ(app.GetColor(12), 0x00FFFFu);
    // A COLORREF holds blue, green and red from the high byte down: here blue 3F, green 85 and red
    // CD.
    EXPECT_EQ(app.GetColor(30), 0x3F85CDu);
    EXPECT_EQ(app.GetSuiteProfileInt("Colors", "Color30", -1), 0x3F85CD);
    EXPECT_EQ(Update(29795).check, 1);
    EXPECT_EQ(Update(29793).check, 0);
    // Clears the values in memory, so the next frame can get 2 and 1 only from the profile.
    app.visualTheme = app.visualStyle = 0;
    Open();
    EXPECT_EQ(app.visualTheme, 2u);
    EXPECT_EQ(app.visualStyle, 1u);
}

TEST_F(MainFrameCommandsTest, ThemeDefaultsPerThemeAndNoneUnderAnAlternativeScheme) {
    Open();
    struct Case {
        UINT command;
        int color;
        COLORREF expected;
    };
    // The rows run in order on one frame. Colour 13 appears under two themes, 0x804000 and later
    // 0x808000, so the last row shows that going back to theme 0 sets it again.
    const Case cases[] = {{29794, 13, 0x804000}, {29794, 25, 0xECE4D7}, {29796, 30, 0xD54600},
                          {29796, 28, 0x696969}, {29793, 18, 0xD8E9EC}, {29793, 13, 0x808000}};
    for (const Case& c : cases) {
        Command(c.command);
        EXPECT_EQ(app.GetColor(c.color), c.expected) << c.command << " Color" << c.color;
    }
    app.displayScheme = 1;
    // A value that none of the rows above expects: if the theme command applied defaults here, it
    // would be overwritten.
    app.SetColor(13, 0x123456);
    Command(29795);
    EXPECT_EQ(app.GetColor(13), 0x123456u) << "no theme defaults under scheme 1";
}

TEST_F(MainFrameCommandsTest, EngineTraceTurnsOnNamingTheFileThenOffAndReportsAFileThatCannotBeOpened) {
    Open();
    const std::string path = app.MakeDocPath("Engine.dmp");
    Command(ID_ENGINE_TRACE);
    // The recorder keeps the boxes in the order they were shown, so each command adds one and the
    // newest has the highest index.
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(dialogs.Boxes()[0].caption, "Engine Trace Now On");
    EXPECT_EQ(dialogs.Boxes()[0].text, path);
    Command(ID_ENGINE_TRACE);
    ASSERT_EQ(dialogs.Boxes().size(), 2u);
    EXPECT_EQ(dialogs.Boxes()[1].text, "Engine trace dump has been turned off.");
    EXPECT_EQ(dialogs.Boxes()[1].caption, "Engine Trace");

    // A folder where the file should be: it cannot be opened.
    QFile::remove(QString::fromStdString(path));
    // The trace file from the first part is removed beforehand, because mkpath cannot make a
    // folder where a file stands.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path)));
    Command(ID_ENGINE_TRACE);
    ASSERT_EQ(dialogs.Boxes().size(), 3u);
    // The wording of the failure is left open; what counts is that it does not announce success
    // and that it names the path.
    EXPECT_NE(dialogs.Boxes()[2].caption, "Engine Trace Now On");
    EXPECT_NE(dialogs.Boxes()[2].text.find(path), std::string::npos);
    EXPECT_EQ(scan_trace_control(1, nullptr), 0);
}

TEST_F(MainFrameCommandsTest, TheFirstFrameHidesTheFirstTimeToolsAndLaterFramesOnlyReadTheLock) {
    Open();
    for (UINT id : {28988u, 29318u, 57651u, 57652u, 57650u, 29937u})
        EXPECT_FALSE(Visible(id)) << id;
    // The list may hold ids that are not on this toolbar; those are passed over instead of
    // failing.
    for (UINT id : kWirelessTools)
        if (frame->mainToolBar->FindControl(id)) {
            EXPECT_TRUE(Visible(id)) << id;
        }
    EXPECT_EQ(Setting("ToolBarHideConfiguration"), 0);
    EXPECT_EQ(Setting("ToolBarHideAdvancedTools"), 0);
    EXPECT_EQ(Setting("ToolBarInit"), 1);
    // New and Open, the tools, Help: the window arrangements' group, all hidden, leaves one line.
    EXPECT_EQ(ShownToolBar(), "BB|BBBBBBBBB|B");
    Command(ID_TOOLBAR_LOCK);
    EXPECT_EQ(app.GetProfileIntA("MainFrame", "ToolBarLock", -1), 1);
    // Opening closes the first frame and builds another, whose lock can come only from the profile
    // value just written.
    Open();
    EXPECT_EQ(frame->toolBarLock, 1);
    EXPECT_EQ(Setting("ToolBarInit"), 1);
}

TEST_F(MainFrameCommandsTest, SimpleModeHidesTheWirelessToolsAndGreysTheHideCommands) {
    Open();
    Command(ID_SIMPLE_MODE);
    EXPECT_EQ(Setting("UseSimpleMode"), 1);
    EXPECT_FALSE(Visible(ID_TRAFFIC_ANALYZER));
    // The tools' group shrinks to three buttons, while New, Open and Help stay with their
    // separator lines.
    EXPECT_EQ(ShownToolBar(), "BB|BBB|B");
    EXPECT_EQ(Update(ID_HIDE_WIRELESS_TOOLS).enabled, FALSE);
    // Simple mode hides the tools without touching the stored hide settings, which is why leaving
    // it brings them back.
    EXPECT_EQ(Setting("ToolBarHideConfiguration"), 0);
    EXPECT_EQ(Setting("ToolBarHideAdvancedTools"), 0);
    Command(ID_SIMPLE_MODE);
    EXPECT_TRUE(Visible(ID_TRAFFIC_ANALYZER));
    app.forcedSimpleMode = true;
    // Simple mode was just switched off again, so the check mark comes from the forced flag, and
    // the command is greyed so that the operator cannot change it.
    const RecordingCmdUI forced = Update(ID_SIMPLE_MODE);
    EXPECT_EQ(forced.check, 1);
    EXPECT_EQ(forced.enabled, FALSE);
}

TEST_F(MainFrameCommandsTest, CyclingTwiceRestoresTheTitleAndTabbedWithoutWindowsDoesNothing) {
    Open();
    const CString title = frame->GetTitle();
    Command(ID_WINDOW_CYCLING);
    EXPECT_EQ(frame->GetTitle(), title + kCyclingSuffix);
    Command(ID_WINDOW_CYCLING);
    EXPECT_EQ(frame->GetTitle(), title);
    // KillTimer answers FALSE when there is no such timer, which makes it a test for whether one
    // is still running.
    EXPECT_FALSE(frame->KillTimer(kTimerWindowCycling)) << "the timer stopped";

    // Stores a known arrangement first, so that a change made by the tabbed command would show.
    app.WriteProfileInt("Settings", "WindowArrange", 57650);
    Command(ID_WINDOW_TABBED);
    EXPECT_EQ(Setting("WindowArrange"), 57650);
    EXPECT_EQ(Update(ID_WINDOW_TABBED).enabled, FALSE);
}

TEST_F(MainFrameCommandsTest, ToolWindowsToggleWithTheirCheckMarkAndCommandsWithoutATemplateDoNothing) {
    // Registers a factory, not a template. It has to be in place before RegisterDocTemplates, and
    // both come before the command that opens the window.
    RegisterDocTemplateClass(ID_AUDIO_PLAYER, [] {
        return new CMultiDocTemplate(ID_AUDIO_PLAYER, RUNTIME_CLASS(CGenericDoc),
                                     RUNTIME_CLASS(CGenericFrame), RUNTIME_CLASS(ToolView));
    });
    app.RegisterDocTemplates();
    Open();
    Command(ID_AUDIO_PLAYER);
    ASSERT_NE(frame->audioPlayerFrame, nullptr);
    EXPECT_EQ(Update(ID_AUDIO_PLAYER).check, 1);
    Command(ID_AUDIO_PLAYER);
    // Lets the close finish before the frame's pointer is looked at.
    ProcessPendingEvents();
    EXPECT_EQ(frame->audioPlayerFrame, nullptr);
    EXPECT_EQ(Update(ID_AUDIO_PLAYER).check, 0);

    // No template was registered for this tool here, so the command must leave both its pointer
    // and the active window empty.
    Command(ID_TOOL_WINDOW_27249);
    EXPECT_EQ(frame->toolFrame27249, nullptr);
    EXPECT_EQ(frame->MDIGetActive(), nullptr);
}

TEST_F(MainFrameCommandsTest, HelpOpensOnceAndShowsThePageAddress) {
    app.RegisterDocTemplates();
    Open();
    CView* view = frame->ShowHelp(30174);
    ASSERT_NE(dynamic_cast<CHelpView*>(view), nullptr);
    EXPECT_EQ(static_cast<CHelpView*>(view)->GetLocationURL(), "res://Corvell//30174");
    // The same pointer comes back, so the second call reused the open window instead of making
    // another.
    EXPECT_EQ(frame->ShowHelp(0), view) << "one Help window";
}

TEST_F(MainFrameCommandsTest, HelpShowsThePageOrSaysThatTheTopicHasNone) {
    app.RegisterDocTemplates();
    Open();
    auto* help = dynamic_cast<CHelpView*>(frame->ShowHelp(30174));
    ASSERT_NE(help, nullptr);
    ASSERT_NE(help->Browser(), nullptr);
    // Reads the browser afresh at each call, so the same lambda serves for both topics.
    const auto text = [&] { return help->Browser()->toPlainText().toStdString(); };
    EXPECT_NE(text().find("Super Tactical View"), std::string::npos) << text();
    // `help` stays usable after this call because the one Help window is reused.
    frame->ShowHelp(12345);
    EXPECT_NE(text().find("There is no help page for this topic (12345)."), std::string::npos) << text();
}

TEST_F(MainFrameCommandsTest, ClockPanesWithoutAPaneDoNothingAndWithOneShowTheLocalText) {
    Open();
    // An empty optional means that the handler never called SetText, which differs from setting an
    // empty text.
    EXPECT_FALSE(Update(ID_DATE_PANE).text.has_value());
    EXPECT_FALSE(Update(ID_TIME_PANE).text.has_value());
    // Gives the time pane a place in the status bar. The text depends on the clock, so it is only
    // checked for not being empty.
    frame->timePaneIndex = 0;
    const RecordingCmdUI time = Update(ID_TIME_PANE);
    ASSERT_TRUE(time.text.has_value());
    EXPECT_FALSE(time.text->empty());
    EXPECT_EQ(time.enabled, TRUE);
}

TEST_F(MainFrameCommandsTest, SwitchCommandsFlipTheirProfileValueAndCheckMark) {
    Open();
    struct Switch {
        UINT command;
        const char* section;
        const char* key;
    };
    const Switch switches[] = {{ID_COMPACT_VIEW, "Settings", "UseCompactView"},
                               {ID_SUPER_TACTICAL, "Settings", "UseSuperTacticalDisplay"},
                               {ID_TOOLBAR_LOCK, "MainFrame", "ToolBarLock"}};
    for (const Switch& s : switches) {
        // Read with 0 for a missing key, but with -1 after the command, so a value that was not
        // written cannot pass. Starting from 0, the value goes to 1 with the check mark set, then
        // back to 0.
        const int before = app.GetProfileIntA(s.section, s.key, 0);
        Command(s.command);
        EXPECT_EQ(app.GetProfileIntA(s.section, s.key, -1), before ? 0 : 1) << s.key;
        EXPECT_EQ(Update(s.command).check, before ? 0 : 1) << s.key;
        Command(s.command);
        EXPECT_EQ(app.GetProfileIntA(s.section, s.key, -1), before) << s.key;
    }
    // Set to 1 beforehand, so that the 0 read below must come from the reset.
    app.WriteProfileInt("Settings", "DockingWindowsInit", 1);
    Command(ID_RESET_DOCKING_WINDOWS);
    EXPECT_EQ(Setting("DockingWindowsInit"), 0);
}

TEST_F(MainFrameCommandsTest, TheWizardWaitsUntilEveryWindowIsClosed) {
    RegisterDocTemplateClass(ID_AUDIO_PLAYER, [] {
        return new CMultiDocTemplate(ID_AUDIO_PLAYER, RUNTIME_CLASS(CGenericDoc),
                                     RUNTIME_CLASS(CGenericFrame), RUNTIME_CLASS(ToolView));
    });
    app.RegisterDocTemplates();
    Open();
    int runs = 0;
    // Takes the wizard's place and counts its runs. It refers to a local variable, so it is
    // cleared before the test ends.
    frame->runWizardHook = [&runs](CMainFrame*) { ++runs; };
    Command(ID_AUDIO_PLAYER);
    Command(ID_RUN_WIZARD);
    EXPECT_EQ(runs, 0);
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(dialogs.Boxes()[0].caption, "Close All Windows");
    // The same command that opened the tool window closes it; the events are then processed so
    // that the window is gone before the wizard is asked for again.
    Command(ID_AUDIO_PLAYER);
    ProcessPendingEvents();
    Command(ID_RUN_WIZARD);
    EXPECT_EQ(runs, 1);
    frame->runWizardHook = nullptr;
}

TEST_F(MainFrameCommandsTest, ColourCommandsAdjustTheirColourWithoutThemeDefaults) {
    int asked = -1;
    // The hook plays the colour dialog. It notes 16 when it is handed the current value of colour
    // 16 and -2 otherwise, while -1 would mean it was never called; then it picks a new colour and
    // accepts.
    app.chooseColorHook = [&asked, this](COLORREF& color, const char*) {
        asked = int(app.GetColor(16) == color ? 16 : -2);
        color = 0x00ABCDEF;
        return true;
    };
    // A marker in another colour: it would change if adjusting colour 16 also brought in the
    // theme's defaults.
    app.SetColor(13, 0x111111);
    // Colour n has the command 27083 + n, so this is 27099. It goes straight to the application,
    // as this test opens no frame.
    app.OnCmdMsg(27083 + 16, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(asked, 16);
    EXPECT_EQ(app.GetColor(16), 0xABCDEFu);
    EXPECT_EQ(app.GetColor(13), 0x111111u);
    app.OnCmdMsg(ID_RESET_COLOR_VALUES, CN_COMMAND, nullptr, nullptr);
    EXPECT_EQ(app.GetColor(16), DefaultScanColor(16));
}

} // namespace

namespace {

// The two managers, and the file kinds no window of this version reads, each named.
TEST_F(MainFrameCommandsTest, CommandsWithoutAWindowHereSayTheirWindowIsNotAvailable) {
    Open();
    struct Case {
        UINT id;
        const char* title;
    };
    for (const Case& c :
         {Case{ID_SCANNER_MANAGER, "PRO-96 V Scanner Manager"},
          Case{ID_PROGRAMMING_MANAGER, "Radio Programming Manager"},
          Case{ID_OPEN_ACCESS_FILES, "Access Files"}, Case{ID_OPEN_PARADOX_FILES, "Paradox Files"},
          Case{ID_OPEN_LOTUS_FILES, "Lotus 123 Files"}, Case{27424, "File"}}) {
        SCOPED_TRACE(c.title);
        // Empties the recorder for each case, so that the single box checked below belongs to this
        // command.
        dialogs.Clear();
        Command(c.id);
        ASSERT_EQ(dialogs.Boxes().size(), 1u);
        EXPECT_EQ(dialogs.Boxes()[0].caption, c.title);
        EXPECT_EQ(dialogs.Boxes()[0].text,
                  std::string("The ") + c.title + " window is not available in this version.");
    }
}

} // namespace

namespace {

TEST_F(MainFrameCommandsTest, TheViewMenuReachesEveryNamedColourAndTheThemes) {
    Open();
    CMenu* menu = frame->GetMenu();
    ASSERT_NE(menu, nullptr);
    std::vector<UINT> wanted = {ID_RESET_COLOR_VALUES, 29793, 29794, 29795, 29796};
    // Covers colours 0 to 23, the commands 27083 to 27106; colour 26 is added separately as 27109.
    for (UINT n = 0; n <= 23; ++n)
        wanted.push_back(27083 + n);
    wanted.push_back(27083 + 26);
    for (UINT id : wanted)
        EXPECT_NE(menu->FindCommand(id), nullptr) << id;
    EXPECT_EQ(menu->FindCommand(27083 + 24), nullptr) << "colour 24 has no command";
    QAction* digits = menu->FindCommand(27083 + 12);
    ASSERT_NE(digits, nullptr);
    // The ampersand marks the letter underlined in the menu and is part of the stored text.
    EXPECT_EQ(digits->text().toStdString(), "&Digit Color");
}

} // namespace
