// External tools: the stored form round trip and hostile files, the menu control's layout,
// customisation, and a tool started through a recording launcher.
#include "ui_environment.h"

#include "shell/MainFrm.h"
#include "shell/Veltrim.h"
#include "shell/resource.h"
#include "shell/tools.h"
#include "testing/temporary_home.h"
#include "toolkit/command_bars.h"
#include "win/dialogs.h"

#include <QFile>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The stored form keeps the strings as name, parameters, file, directory, while this helper takes
// the file second. Parameters and directory are set after construction because the constructor
// used here takes just name and file.
CToolRec Tool(const char* name, const char* file, const char* parameters = "", const char* directory = "") {
    CToolRec tool(name, file);
    tool.parameters = parameters;
    tool.directory = directory;
    return tool;
}

// Equality over the four strings that StoreTools writes. The icon is left out because the stored
// form does not carry it. Sizes are compared first, so indexing `b` stays within range.
bool Same(const std::vector<CToolRec>& a, const std::vector<CToolRec>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].parameters != b[i].parameters || a[i].file != b[i].file ||
            a[i].directory != b[i].directory)
            return false;
    return true;
}

TEST(ToolsStoredForm, RecordsComeBackAsStoredWhateverTheirLengths) {
    const std::vector<std::vector<CToolRec>> lists = {
        {},
        {Tool("Notes", "/usr/bin/editor", "-n \"my file\"", "/tmp")},
        {Tool("", ""), Tool(std::string(300, 'x').c_str(), "/bin/true"), Tool("Karte", "map.kml", "", "")},
    };
    // The lists cover no records at all, empty strings, and a 300-character name, which no longer
    // fits a one-byte length.
    for (const auto& list : lists) {
        const auto loaded = LoadTools(StoreTools(list));
        ASSERT_TRUE(loaded.has_value());
        EXPECT_TRUE(Same(*loaded, list)) << list.size();
    }
    // A string of the long form: 0xFF, then a 16-bit length.
    const std::string stored = StoreTools({Tool(std::string(300, 'y').c_str(), "")});
    // Bytes 0 and 1 hold the record count, so byte 2 starts the name's length. 300 is stored as FF
    // 2C 01. The cast is needed because a plain char may be signed and would compare as -1.
    EXPECT_EQ(uint8_t(stored[2]), 0xFF);
}

TEST(ToolsStoredForm, UnicodeMarkedStringsAreRead) {
    // One record: name "Ä" in UTF-16 (marked), the rest empty 8-bit strings.
    const std::string stored("\x01\x00"
                             "\xFF\xFE\xFF\x01\xC4\x00"
                             "\x00\x00\x00",
                             11);
    // Traced: 01 00 is one record, FF then FE FF is the UTF-16 mark, 01 is a length in characters,
    // C4 00 is the character, and three zero bytes are the empty strings. The explicit size of 11
    // keeps the embedded zeros.
    const auto loaded = LoadTools(stored);
    ASSERT_TRUE(loaded.has_value());
    ASSERT_EQ(loaded->size(), 1u);
    // Strings are UTF-8 in memory, where U+00C4 takes the two bytes C3 84.
    EXPECT_EQ(loaded->front().name, "\xC3\x84");
}

TEST(ToolsStoredForm, ShortLyingAndTrailingFilesAreRefused) {
    // 13 bytes: two for the count, two for "A", one for the empty parameters, seven for "/bin/a"
    // and one for the empty directory. Cutting two leaves five of the six characters the file's
    // length promises.
    const std::string good = StoreTools({Tool("A", "/bin/a")});
    // The cases stop at different checks. The large count reads as 0x7FFFFFFF with nothing behind
    // it. The long length has exactly four bytes after its count, so it passes the count check and
    // fails in the string, where 127 bytes are announced and three are left.
    const std::vector<std::pair<const char*, std::string>> bad = {
        {"empty", ""},
        {"count only half there", std::string("\x01", 1)},
        {"count larger than the file", std::string("\xFF\xFF\xFF\xFF\xFF\x7F", 6)},
        {"cut in a record", good.substr(0, good.size() - 2)},
        {"length longer than the rest", std::string("\x01\x00\x7F"
                                                    "abc",
                                                    6)},
        {"bytes after the last record", good + "zz"},
    };
    for (const auto& [why, data] : bad) {
        // A new string for each case, so a message left by an earlier failure cannot satisfy the
        // check.
        std::string error;
        EXPECT_FALSE(LoadTools(data, &error).has_value()) << why;
        EXPECT_FALSE(error.empty()) << why;
    }
}

class ToolsFileTest : public TemporaryHomeTest {};

TEST_F(ToolsFileTest, ABadFileIsReportedAndLeavesTheListEmpty) {
    const std::string path = home_.ConfigPath(kToolsFileName);
    DialogRecorder dialogs;
    // An old entry is put in first; otherwise an empty list afterwards would not show that reading
    // clears it.
    ToolList() = {Tool("old", "/bin/old")};
    ReadToolsFile(path);
    EXPECT_TRUE(ToolList().empty()) << "no file: no tools";
    EXPECT_TRUE(dialogs.Boxes().empty());

    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A count of 5 with one byte behind it: five records need at least 20 bytes, so the file is
    // refused before any record is read.
    file.write("\x05\x00\x01", 3);
    file.close();
    ReadToolsFile(path);
    EXPECT_TRUE(ToolList().empty());
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_NE(dialogs.Boxes()[0].text.find(path), std::string::npos);

    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    const std::string good = StoreTools({Tool("A", "/bin/a"), Tool("B", "b.txt")});
    file.write(good.data(), qint64(good.size()));
    file.close();
    ReadToolsFile(path);
    EXPECT_EQ(ToolList().size(), 2u);
    // The list is shared by the whole process and would otherwise reach the next test.
    ToolList().clear();
}

// Each tool names a program its button starts: a list anybody else could have written is not
// used, and a file far larger than any list is refused unread.
TEST_F(ToolsFileTest, AFileOthersMayWriteOrFarTooLargeIsNotUsed) {
    const std::string path = home_.ConfigPath(kToolsFileName);
    const std::string good = StoreTools({Tool("A", "/bin/a")});
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(good.data(), qint64(good.size()));
    file.close();
    // The content is a valid list, so the permissions are what gets it refused. Setting them
    // explicitly makes the test independent of the umask.
    std::filesystem::permissions(path, std::filesystem::perms(0666));
    DialogRecorder dialogs;
    ReadToolsFile(path);
    EXPECT_TRUE(ToolList().empty());
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_NE(dialogs.Boxes()[0].text.find("other users"), std::string::npos) << dialogs.Boxes()[0].text;

    // With write access back to the owner alone, the permission check no longer answers first and
    // the size limit is reached.
    std::filesystem::permissions(path, std::filesystem::perms(0600));
    std::filesystem::resize_file(path, std::uintmax_t(1) << 30);
    // The earlier box is dropped so that the count of one below belongs to the second read.
    dialogs.Clear();
    ReadToolsFile(path);
    EXPECT_TRUE(ToolList().empty());
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_NE(dialogs.Boxes()[0].text.find("larger than"), std::string::npos) << dialogs.Boxes()[0].text;
}

class ToolsControlTest : public TemporaryHomeTest {
protected:
    void SetUp() override {
        // The frame is not deleted in this fixture; TearDown closes it with WM_CLOSE and runs the
        // pending events while `app` still exists.
        frame = new CMainFrame;
        ASSERT_TRUE(frame->LoadFrame(IDR_MAINFRAME));
        app.m_pMainWnd = frame;
        bar = frame->GetCommandBars()->Add("Tools", BarPosition::Top);
        ASSERT_NE(bar, nullptr);
        bar->AddButton(ID_HELP, "Help");
        // The placeholder stands between two ordinary buttons, so the tests can see that tool
        // buttons go directly after it and leave both neighbours in place.
        placeholder = bar->InsertControl(std::make_unique<CControlTools>(), 32900, "Tools");
        placeholder->SetBeginGroup(TRUE);
        bar->AddButton(ID_USER_MANUAL, "Manual");
        previousLauncher = toolLaunchHook;
        // The hook is global and this lambda captures the fixture, so TearDown has to put the
        // previous one back. It records the launch and reports success without starting a process.
        toolLaunchHook = [this](const ToolLaunch& launch) {
            launches.push_back(launch);
            return true;
        };
    }
    void TearDown() override {
        toolLaunchHook = previousLauncher;
        ToolList().clear();
        app.m_pMainWnd = nullptr;
        frame->SendMessage(WM_CLOSE);
        ProcessPendingEvents();
    }
    // Lists hidden controls too: the placeholder's 32900 stays in the result while tool buttons
    // replace it on screen.
    std::vector<UINT> Ids() const {
        std::vector<UINT> ids;
        for (int i = 0; i < bar->GetControlCount(); ++i)
            ids.push_back(bar->GetControl(i)->GetID());
        return ids;
    }

    CVeltrimApp app;
    CMainFrame* frame = nullptr;
    CXTPToolBar* bar = nullptr;
    CXTPControl* placeholder = nullptr;
    std::function<bool(const ToolLaunch&)> previousLauncher;
    std::vector<ToolLaunch> launches;
};

TEST_F(ToolsControlTest, TheLayoutReplacesItsButtonsAndAnEmptyListGreysThePlaceholder) {
    bar->Refresh();
    EXPECT_EQ(Ids(), (std::vector<UINT>{ID_HELP, 32900, ID_USER_MANUAL}));
    EXPECT_FALSE(placeholder->GetEnabled());
    EXPECT_TRUE(placeholder->IsVisible());

    ToolList() = {Tool("Editor", "/bin/ed"), Tool("Map", "map.kml")};
    ToolList()[1].iconId = 0;
    // Laying out twice shows that the old buttons are removed before new ones are added; without
    // that the second pass would leave four.
    for (int layout = 0; layout < 2; ++layout) {
        bar->Refresh();
        EXPECT_EQ(Ids(), (std::vector<UINT>{ID_HELP, 32900, ID_TOOL_BUTTON, ID_TOOL_BUTTON, ID_USER_MANUAL}));
    }
    EXPECT_FALSE(placeholder->IsVisible());
    CXTPControl* first = bar->GetControl(2);
    CXTPControl* second = bar->GetControl(3);
    EXPECT_EQ(first->GetCaption(), "Editor");
    EXPECT_TRUE(first->GetBeginGroup());
    EXPECT_FALSE(second->GetBeginGroup());
    // Tags count from one, so the record at index 1 has tag 2.
    EXPECT_EQ(second->GetTag(), 2u);
    EXPECT_TRUE(first->GetFlags() & kControlFlagManualUpdate);
    EXPECT_TRUE(first->IsTemporary());

    // Customising takes the tool buttons off again and shows the placeholder although the list is
    // not empty, so that there is a control to move.
    bar->SetCustomizeMode(TRUE);
    EXPECT_EQ(Ids(), (std::vector<UINT>{ID_HELP, 32900, ID_USER_MANUAL}));
    EXPECT_TRUE(placeholder->IsVisible());
    EXPECT_TRUE(placeholder->GetEnabled());
}

TEST_F(ToolsControlTest, CustomisationDropsOnlyOnMenusAndClonesKeepTheClass) {
    // Starts at a nonzero value so that the change to kDropEffectNone can be seen.
    DWORD effect = 7;
    EXPECT_FALSE(placeholder->IsCustomizeDragOverAvail(bar, effect));
    EXPECT_EQ(effect, kDropEffectNone);
    bar->SetBarType(kBarTypePopup);
    effect = 7;
    EXPECT_TRUE(placeholder->IsCustomizeDragOverAvail(bar, effect));
    // The clone belongs to the caller. It must be a CControlTools again, since a plain button
    // would not build the tool buttons at layout.
    std::unique_ptr<CXTPControl> copy(placeholder->Clone(TRUE));
    EXPECT_NE(dynamic_cast<CControlTools*>(copy.get()), nullptr);
    EXPECT_EQ(copy->GetID(), 32900u);
}

TEST_F(ToolsControlTest, ABarStateSavedWithThePlaceholderMakesItAgainWithoutItsToolButtons) {
    ToolList() = {Tool("Editor", "/bin/ed")};
    bar->Refresh();
    ASSERT_TRUE(frame->GetCommandBars()->SaveBarState("ToolsState"));
    bar->RemoveControl(placeholder->GetIndex());
    // The button is looked up anew each time because a removal shifts the indexes behind it.
    while (bar->FindControl(ID_TOOL_BUTTON))
        bar->RemoveControl(bar->FindControl(ID_TOOL_BUTTON)->GetIndex());
    ASSERT_EQ(bar->FindControl(32900), nullptr);
    ASSERT_TRUE(frame->GetCommandBars()->LoadBarState("ToolsState"));
    // Looked up by ID because loading makes a new control. No Refresh comes before these checks:
    // the list still holds "Editor", and a layout would add its button again.
    EXPECT_NE(dynamic_cast<CControlTools*>(bar->FindControl(32900)), nullptr);
    EXPECT_EQ(bar->FindControl(ID_TOOL_BUTTON), nullptr) << "temporary buttons are not saved";
}

TEST_F(ToolsControlTest, ClickingAToolStartsItWithoutAShell) {
    const std::string program = home_.PathInside("tool.sh");
    QFile script(QString::fromStdString(program));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n");
    script.close();
    // PlanToolLaunch takes a file as a program only if it is executable; without this bit the
    // script would be opened as a document.
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ToolList() = {Tool("Run", program.c_str(), "-a \"two words\"; rm -rf x", "/tmp"),
                  Tool("Doc", "notes.txt")};
    bar->Refresh();
    bar->GetControl(2)->Execute();
    bar->GetControl(3)->Execute();
    ASSERT_EQ(launches.size(), 2u);
    EXPECT_TRUE(launches[0].program);
    EXPECT_EQ(launches[0].target, program);
    // Quotes group words, but the semicolon is an ordinary character and stays attached to the
    // argument before it. Nothing is run as a second command.
    EXPECT_EQ(launches[0].arguments, (std::vector<std::string>{"-a", "two words;", "rm", "-rf", "x"}));
    EXPECT_EQ(launches[0].directory, "/tmp");
    EXPECT_FALSE(launches[1].program);
    EXPECT_EQ(launches[1].target, "notes.txt");
    EXPECT_TRUE(launches[1].directory.empty());

    // A tag that names no record starts nothing.
    bar->GetControl(2)->SetTag(9);
    // With two records, 9 is beyond the end and ToolForTag returns null, so the count of launches
    // stays at two.
    bar->GetControl(2)->Execute();
    EXPECT_EQ(launches.size(), 2u);
}

} // namespace
