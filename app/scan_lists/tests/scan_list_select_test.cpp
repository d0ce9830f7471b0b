// The roster chooser over a documents folder: what it lists, choosing, and changing a roster's
// icon (stepping through the icons wraps both ways).
#include "scan_lists/scan_list_entry.h"
#include "scan_lists/scan_list_select.h"

#include "mfc/tests/ui_environment.h"
#include "testing/temporary_home.h"
#include "testing/ui/host_frame.h"
#include "testing/ui/modal_dialog.h"
#include "testing/ui/status_message.h"
#include "testing/ui/template_lint.h"

#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/object_file.h"
#include "dravik/scan_app.h"
#include "mfc/resources.h"
#include "shell/Veltrim.h"
#include "shell/shell_module.h"
#include "win/dialogs.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QMainWindow>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <sys/stat.h>

namespace {

// Answers the icon dialog with a scripted icon and remembers where it started.
class ScriptedSelect : public CScanListSelect {
public:
    int ChooseIcon(int icon) override {
        started.push_back(icon);
        return next;
    }
    // Set before each OnChangeIcon call; nothing resets it, so a value left in place answers the
    // next call too.
    int next = 0;
    std::vector<int> started;
};

// Builds a documents folder with two readable rosters and three decoys: a stored group, a file of
// plain text and a directory. All five names end in ".qws", so the chooser has to look at what an
// entry holds and cannot go by its extension.
class ScanListSelectTest : public TemporaryHomeTest {
protected:
    void SetUp() override {
        // The dialogs are found by template id, so the module and the chooser's templates must be
        // in place before a test opens one.
        AfxSetResourceModule(&VeltrimResources());
        AddScanListSelectResources();
        // The "x" is only a filler name: parent_path drops it and leaves the documents folder,
        // which must exist before the first roster is written.
        std::filesystem::create_directories(std::filesystem::path(Doc("x")).parent_path());
        WriteRoster("named.qws", "Airport", "Tower and ground", 3);
        // The empty name and the out-of-range icon are deliberate: the listing test checks what
        // the chooser shows in place of each.
        WriteRoster("unnamed.qws", "", "", 25);
        Group group;
        ASSERT_EQ(WriteObjectFile(Doc("group inside.qws"), group), FILE_OK);
        std::ofstream(Doc("cut.qws"), std::ios::binary) << "not a roster";
        std::filesystem::create_directories(Doc("folder.qws"));
    }
    static std::string Doc(const std::string& name) { return CScanApp::GetScanApp()->MakeDocPath(name); }
    // A failed ASSERT leaves only this helper, so SetUp carries on after it; gtest then skips the
    // test body because a fatal failure was recorded.
    static void WriteRoster(const std::string& name, const std::string& title, const std::string& info,
                            uint32_t icon) {
        Roster roster;
        roster.m_name = title;
        roster.m_info = info;
        roster.SetIconNumber(icon);
        // One entry, so that the icon test can show that rewriting the file keeps the contents.
        roster.AddObject(new Slot);
        ASSERT_EQ(WriteObjectFile(Doc(name), roster), FILE_OK);
    }
    // Item texts by Path: name, info, icon.
    static std::map<std::string, std::tuple<std::string, std::string, int>> Items(CScanListSelect& dialog) {
        // Keyed by the path in column 2, so the checks do not depend on the order of the lines.
        std::map<std::string, std::tuple<std::string, std::string, int>> items;
        for (int i = 0; i < dialog.m_list.GetItemCount(); ++i)
            items[std::string(dialog.m_list.GetItemText(i, 2))] = {
                std::string(dialog.m_list.GetItemText(i, 0)), std::string(dialog.m_list.GetItemText(i, 1)),
                dialog.m_list.GetItemImage(i)};
        return items;
    }
    // Gives -1 when no line has that path. Tests look the line up each time because they make no
    // assumption about the sort order.
    static int IndexOf(CScanListSelect& dialog, const std::string& path) {
        for (int i = 0; i < dialog.m_list.GetItemCount(); ++i)
            if (std::string(dialog.m_list.GetItemText(i, 2)) == path) return i;
        return -1;
    }
    // Calls the click handler directly with the notification a list control would send. The result
    // pointer is null, so the handler has to cope without one.
    static void Click(CScanListSelect& dialog, int item) {
        NMITEMACTIVATE click{};
        click.iItem = item;
        dialog.OnClickList(&click.hdr, nullptr);
    }

    // As a member it is constructed before SetUp runs and destroyed after TearDown, so Doc has an
    // application to ask for paths during the whole test.
    CVeltrimApp app;
};

TEST_F(ScanListSelectTest, ListsOnlyTheRostersOfTheFolder) {
    CScanListSelect dialog;
    std::map<std::string, std::tuple<std::string, std::string, int>> items;
    // Registered before DoModal, which blocks. The lambda runs while the dialog is up and has to
    // close it, or DoModal would not return.
    WhenShown<CScanListSelect>([&](CScanListSelect& shown) {
        items = Items(shown);
        shown.EndDialog(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // Checked first, and fatally, because operator[] below would add an empty entry for a path
    // that is not there.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items["named.qws"],
              std::make_tuple(std::string("Airport"), std::string("Tower and ground"), 3));
    // Listed under its path; icon 25 of 20 icons shows icon 5.
    EXPECT_EQ(items["unnamed.qws"], std::make_tuple(std::string("unnamed.qws"), std::string(), 5));
}

// A refusal says why in the main window's status bar beside its beep.
TEST_F(ScanListSelectTest, OkNeedsAChosenRoster) {
    HostFrame main;
    ASSERT_TRUE(main.Open(600, 400));
    // QMainWindow creates its status bar on the first call, so this call alone gives the messages
    // a place to appear.
    qobject_cast<QMainWindow*>(main.GetWidget())->statusBar();
    AfxGetApp()->m_pMainWnd = &main;
    CScanListSelect dialog;
    DialogRecorder beeps;
    WhenShown<CScanListSelect>([&](CScanListSelect& shown) {
        shown.OnOK(); // nothing chosen: stays
        EXPECT_EQ(MainStatusMessage(), "Choose a scan list first, or press Cancel");
        // No line has index 99 in a list of two, so this must be refused with its own message and
        // leave nothing chosen.
        Click(shown, 99);
        EXPECT_EQ(MainStatusMessage(), "No scan list there: click the line of a list to choose it");
        Click(shown, IndexOf(shown, "named.qws"));
        // With a roster chosen, OK closes the dialog itself, which is why this lambda needs no
        // EndDialog.
        shown.OnOK();
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(std::string(dialog.m_path), "named.qws");
    EXPECT_EQ(beeps.MessageBeeps().size(), 2u);
    // The application outlives this local window, so its pointer must be cleared before main goes
    // away.
    AfxGetApp()->m_pMainWnd = nullptr;
    main.DestroyWindow();
}

TEST_F(ScanListSelectTest, TwoIconChangesInARowStartFromTheLastChoice) {
    ScriptedSelect dialog;
    int shownIcon = -1;
    WhenShown<CScanListSelect>([&](CScanListSelect& shown) {
        auto& scripted = dynamic_cast<ScriptedSelect&>(shown);
        const int item = IndexOf(shown, "named.qws");
        scripted.OnChangeIcon(); // nothing clicked yet: nothing
        Click(shown, item);
        scripted.next = 7;
        scripted.OnChangeIcon();
        scripted.next = 12;
        scripted.OnChangeIcon();
        shownIcon = shown.m_list.GetItemImage(item);
        shown.EndDialog(IDCANCEL);
    });
    dialog.DoModal();
    // The first change starts from icon 3 in the file, the second from the 7 just chosen and not
    // from 3 again. The call made before any click leaves no entry, so ChooseIcon was not reached
    // then.
    EXPECT_EQ(dialog.started, (std::vector<int>{3, 7}));
    EXPECT_EQ(shownIcon, 12);
    // Read back from disk, so the checks cover what was saved and not just what the list showed.
    File file(Doc("named.qws"), 0);
    file.abandon();
    auto* roster = dynamic_cast<Roster*>(file.GetObject());
    ASSERT_NE(roster, nullptr);
    EXPECT_EQ(roster->IconNumber(), 12u);
    EXPECT_EQ(roster->List().size(), 1u); // the entries stay
}

// An icon the roster's file cannot take is told with the file's name and the reason; the list
// keeps showing the icon the file holds.
TEST_F(ScanListSelectTest, AnIconTheFileCannotTakeIsToldAndNotShown) {
    // Made read-only, the file can still be listed with its icon, but saving into it is denied.
    // The mode is put back once the dialog has closed.
    const std::string path = Doc("named.qws");
    ::chmod(path.c_str(), 0444);
    ScriptedSelect dialog;
    DialogRecorder boxes;
    int shownIcon = -1;
    WhenShown<CScanListSelect>([&](CScanListSelect& shown) {
        auto& scripted = dynamic_cast<ScriptedSelect&>(shown);
        const int item = IndexOf(shown, "named.qws");
        Click(shown, item);
        scripted.next = 7;
        scripted.OnChangeIcon();
        // ChooseIcon answered 7, so a 3 here shows that the list follows the file and not the
        // answer.
        shownIcon = shown.m_list.GetItemImage(item);
        shown.EndDialog(IDCANCEL);
    });
    dialog.DoModal();
    ::chmod(path.c_str(), 0644);
    EXPECT_EQ(shownIcon, 3);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].caption, "Cannot save");
    // Searched for as a part of the text, so the words around the quoted path and the reason may
    // change freely.
    EXPECT_NE(boxes.Boxes()[0].text.find("\"" + path + "\": " + FileStatusText(FILE_ACCESS_DENIED)),
              std::string::npos)
        << boxes.Boxes()[0].text;
    File file(path, 0);
    file.abandon();
    auto* roster = dynamic_cast<Roster*>(file.GetObject());
    ASSERT_NE(roster, nullptr);
    EXPECT_EQ(roster->IconNumber(), 3u);
}

TEST_F(ScanListSelectTest, IconSteppingWrapsBothWays) {
    CImageList images;
    images.Create(32, 32, ILC_COLOR32 | ILC_MASK, 10, 10);
    // The icon ids run without gaps and both ends are included, so an image's index is its id less
    // IDI_SCAN_LIST_FIRST.
    for (UINT id = IDI_SCAN_LIST_FIRST; id <= IDI_SCAN_LIST_LAST; ++id)
        images.Add(AfxLoadIcon(id));
    ASSERT_EQ(images.GetImageCount(), 20);
    struct Case {
        int from, delta, to;
    };
    // The icon moves against the sign of the delta: 5 by 1 gives 4 and 5 by -1 gives 6. At the
    // ends 0 by 1 wraps to 19, and 19 by -1 wraps to 0.
    for (const Case& c : {Case{0, 1, 19}, Case{19, -1, 0}, Case{5, 1, 4}, Case{5, -1, 6}}) {
        CIconChange dialog;
        // The dialog only borrows the list, so the list must outlive it and be set before DoModal.
        dialog.m_pImages = &images;
        dialog.m_icon = c.from;
        WhenShown<CIconChange>([&](CIconChange& shown) {
            NMUPDOWN step{};
            step.iDelta = c.delta;
            // Starts at 1 so that the 0 expected below proves the handler wrote it.
            LRESULT result = 1;
            shown.OnDeltaPos(&step.hdr, &result);
            EXPECT_EQ(result, 0);
            shown.EndDialog(IDOK);
        });
        EXPECT_EQ(dialog.DoModal(), IDOK);
        EXPECT_EQ(dialog.m_icon, c.to) << c.from << " by " << c.delta;
    }
    // Without icons nothing moves and nothing divides by zero.
    CImageList none;
    CIconChange dialog;
    dialog.m_pImages = &none;
    WhenShown<CIconChange>([&](CIconChange& shown) {
        NMUPDOWN step{};
        step.iDelta = 1;
        shown.OnDeltaPos(&step.hdr, nullptr);
        shown.EndDialog(IDOK);
    });
    dialog.DoModal();
    EXPECT_EQ(dialog.m_icon, 0);
}

// The entry dialog lists the groups the program makes for each radio ("<radio>_<sample>.qwg")
// whole: the list was narrower than such a name.
TEST_F(ScanListSelectTest, TheEntryDialogShowsWholeGroupNames) {
    AddScanListEntryResources();
    const char* names[] = {"OPTOCOM-6_VHFSample.qwg", "BCD996T-4_VHFSample.qwg", "PCR1000-3_Maritime.qwg"};
    for (const char* name : names) {
        Group group;
        ASSERT_EQ(WriteObjectFile(Doc(name), group), FILE_OK);
    }
    CScanListEntry dialog;
    // Created modeless, so the test goes straight on without a WhenShown lambda, and has to
    // destroy the window itself.
    ASSERT_TRUE(dialog.Create(IDD_SCAN_LIST_ENTRY_DIALOG));
    dialog.ShowWindow(SW_SHOW);
    // Lets Qt finish showing and laying out the dialog; widths measured earlier might not be the
    // final ones.
    ProcessPendingEvents();
    auto* list = qobject_cast<QListWidget*>(dialog.GetDlgItem(IDC_ENTRY_GROUPS)->GetWidget());
    ASSERT_NE(list, nullptr);
    // Just the three names written above: the group that SetUp stored as "group inside.qws" is not
    // listed here.
    ASSERT_EQ(list->count(), 3);
    for (int i = 0; i < list->count(); ++i) {
        SCOPED_TRACE(list->item(i)->text().toStdString());
        // The text, its margins and room for the scroll bar a longer list brings.
        const int needs = list->fontMetrics().horizontalAdvance(list->item(i)->text()) + 8 +
                          list->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        EXPECT_LE(needs, list->width());
    }
    dialog.DestroyWindow();
}

// A name longer than the list is wide is cut at its edge; its tip shows it whole.
TEST_F(ScanListSelectTest, TheEntryDialogsListsTipTheWholeName) {
    AddScanListEntryResources();
    const std::string name = "A group named at length for the weekend air show frequencies.qwg";
    Group group;
    ASSERT_EQ(WriteObjectFile(Doc(name), group), FILE_OK);
    Range range;
    ASSERT_EQ(WriteObjectFile(Doc("Coast guard and harbour working channels.qwr"), range), FILE_OK);
    CScanListEntry dialog;
    ASSERT_TRUE(dialog.Create(IDD_SCAN_LIST_ENTRY_DIALOG));
    dialog.ShowWindow(SW_SHOW);
    ProcessPendingEvents();
    // The second name is spelled as a std::string because all elements of a braced list in a
    // range-for must have the same type.
    for (const auto& [id, whole] : {std::pair{IDC_ENTRY_GROUPS, name},
                                    std::pair{IDC_ENTRY_RANGES, std::string("Coast guard and harbour working "
                                                                            "channels.qwr")}}) {
        auto* list = qobject_cast<QListWidget*>(dialog.GetDlgItem(id)->GetWidget());
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), 1);
        // Guards the tip check: if the name fitted the viewport, the tip would prove nothing about
        // cut names.
        EXPECT_GT(list->fontMetrics().horizontalAdvance(list->item(0)->text()), list->viewport()->width())
            << "the name fits: no test of a cut name";
        EXPECT_EQ(list->item(0)->toolTip().toStdString(), whole);
    }
    dialog.DestroyWindow();
}

TEST_F(ScanListSelectTest, TheScanListDialogTemplatesPassTheLint) {
    AddScanListEntryResources();
    for (UINT id : {IDD_SCAN_LIST_SELECT, IDD_ICON_CHANGE, IDD_SCAN_LIST_ENTRY_DIALOG}) {
        const DialogTemplate* dialog = VeltrimResources().FindDialog(id);
        ASSERT_NE(dialog, nullptr) << id;
        // Each problem is a failure of its own that does not stop the loop, so one run reports
        // them all; only a template that is not found ends the test.
        for (const std::string& problem : LintDialogTemplate(*dialog))
            ADD_FAILURE() << id << ": " << problem;
    }
}

} // namespace
