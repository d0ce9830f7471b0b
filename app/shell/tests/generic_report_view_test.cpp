// The record lists' base: report items' texts and order, the display options kept in the
// profile, and the search tool that filters a list.
#include "ui_environment.h"

#include "shell/generic_report_view.h"

#include "dravik/position_time_format.h"
#include "dravik/scan_app.h"
#include "testing/temporary_home.h"
#include "testing/ui/screenshot.h"
#include "testing/ui/template_lint.h"

#include "mfc/resources.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>

namespace {

// Checks the report lists from the single cell up to the window. The item tests call captions,
// comparison and editing directly with null arguments, without a control. The view tests put three
// records into a real view inside a host window and watch its row count, its refresh count and the
// profile, which carries options and the search tool's place from one window to the next. The last
// test looks at the paint manager's colours and fonts alone.
TEST(GenericReportItems, CaptionsAndGroupCaptions) {
    char expectedDay[16];
    // The day is worked out in local time rather than written down, because time 0 is still
    // 1969/12/31 west of Greenwich.
    std::strftime(expectedDay, sizeof expectedDay, "%Y/%m/%d", SafeLocalTime(0));
    // A time before 0 is raised to 0.
    CGenericReportDateTimeItem fromMinusOne(-1);
    EXPECT_EQ(fromMinusOne.m_timeStamp, 0);
    EXPECT_EQ(fromMinusOne.GetCaption(nullptr).Left(10), expectedDay);

    CGenericReportDateItem fromFileTime;
    // A file time counts 100 ns units from 1601; the first number is 1970 on that scale. One day
    // more, 86400 s of 10000000 units each, must come out as 86400.
    fromFileTime.SetFileTime(116444736000000000ULL + 86400ULL * 10000000ULL);
    EXPECT_EQ(fromFileTime.m_timeStamp, 86400);

    CGenericReportFreqItem freq(146520000);
    // The value is in Hz and the caption in MHz with four decimals.
    EXPECT_EQ(freq.GetCaption(nullptr), "146.5200");
    EXPECT_EQ(freq.GetGroupCaption(nullptr).Right(1), ":");
    EXPECT_NE(freq.GetGroupCaption(nullptr).Left(1), " ");

    // 4000000000 does not fit a signed 32-bit number, so the count has to stay unsigned. The air
    // time is given in milliseconds and shown in seconds with one decimal: 12345 gives 12.3. No
    // record owns these items, so the loop deletes them.
    struct {
        CXTPReportRecordItem* item;
        const char* caption;
    } captions[] = {
        {new CGenericReportTextItem("  Tower  "), "Tower"},
        {new CGenericReportCountItem(4000000000u), "4000000000"},
        {new CGenericReportAirTimeItem(12345), "12.3"},
        {new CGenericReportSignalItem(-87), "-87"},
    };
    for (auto& c : captions) {
        EXPECT_EQ(c.item->GetCaption(nullptr), c.caption);
        EXPECT_EQ(c.item->GetGroupCaption(nullptr), c.caption);
        delete c.item;
    }
}

TEST(GenericReportItems, OrderIsByValueNotByText) {
    CGenericReportFreqItem low(144000000), high(1000000000);
    EXPECT_LT(low.Compare(nullptr, &high), 0) << "\"1000.0000\" sorts before \"144.0000\" as text";
    EXPECT_GT(high.CompareGroupCaption(nullptr, &low), 0);

    CGenericReportSignalItem weak(-90), strong(-20);
    EXPECT_LT(weak.Compare(nullptr, &strong), 0);
    CGenericReportCountItem nine(9), ten(10);
    EXPECT_LT(nine.Compare(nullptr, &ten), 0);
    // Texts compare without regard to case, so "alpha" and "ALPHA" are equal.
    CGenericReportTextItem lower("alpha"), upper("ALPHA"), beta("Beta");
    EXPECT_EQ(lower.Compare(nullptr, &upper), 0);
    EXPECT_LT(upper.Compare(nullptr, &beta), 0);

    // Dates group by day, in order of the day.
    CGenericReportDateItem morning(86400 * 400 + 3600), evening(86400 * 400 + 3600 * 10), later(86400 * 800);
    // Both times lie on day 400, at 1 and at 10 hours. Compare tells them apart, while a group
    // comparison of 0 puts them under one heading.
    EXPECT_LT(morning.Compare(nullptr, &evening), 0);
    EXPECT_EQ(morning.CompareGroupCaption(nullptr, &evening), 0);
    EXPECT_LT(evening.CompareGroupCaption(nullptr, &later), 0);
}

TEST(GenericReportItems, EditedTextsReplaceTheValue) {
    CGenericReportFreqItem freq(100000000);
    // Typed text is read as MHz and kept in Hz; text that cannot be read leaves the old value.
    freq.OnEditChanged(nullptr, "162.55");
    EXPECT_EQ(freq.m_frequency, 162550000u);
    freq.OnEditChanged(nullptr, "not a frequency");
    EXPECT_EQ(freq.m_frequency, 162550000u);
    CGenericReportTextItem text("old");
    text.OnEditChanged(nullptr, " new ");
    EXPECT_EQ(text.GetCaption(nullptr), "new");
}

class Host : public CWnd {
public:
    BOOL Open() {
        return CreateEx(0, "ReportHost", "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0);
    }
};

// Counts the refreshes the base class asks for instead of loading records, so a test can tell
// whether a changed option caused one.
class CountingView : public CGenericReportView {
public:
    int refreshes = 0;
    void RefreshRecords(int, BOOL) override { ++refreshes; }

protected:
    // The view is a member of the fixture, so the end of its window must not delete the object.
    void PostNcDestroy() override {}
};

class GenericReportViewTest : public TemporaryHomeTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.Open());
        // Names the profile section the options are kept in, so it is set before OnInitialUpdate
        // reads them.
        view.m_profileSection = "TestLog";
        ASSERT_TRUE(view.Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), &host, 1));
        for (const char* name : {"North tower", "South tower", "Harbour"}) {
            auto* record = new CXTPReportRecord;
            record->AddItem(new CGenericReportTextItem(name));
            view.GetReportCtrl().AddRecord(record);
        }
        view.GetReportCtrl().AddColumn(new CXTPReportColumn(0, "Name", 100));
        // Rows are built from the records here; Shown() counts rows, which a filter reduces, and
        // not records.
        view.GetReportCtrl().Populate();
    }
    void TearDown() override {
        // The child window goes before its parent, while both objects still exist.
        view.DestroyWindow();
        host.DestroyWindow();
        ProcessPendingEvents();
    }
    int Shown() { return view.GetReportCtrl().GetRows()->GetCount(); }
    // -1 stands for a key that was never written, since the options written here are 0 or more.
    int Option(const char* key) { return CScanApp::GetScanApp()->GetProfileIntA("TestLog", key, -1); }

    Host host;
    CountingView view;
};

TEST_F(GenericReportViewTest, OptionsComeFromTheProfileAndChangesAreWrittenOnlyWhenReal) {
    // Only Sort is stored, so the other three options below show their defaults.
    CScanApp::GetScanApp()->WriteProfileInt("TestLog", "Sort", 3);
    view.OnInitialUpdate();
    EXPECT_EQ(view.ChildRecords, 1);
    EXPECT_EQ(view.Group, 1);
    EXPECT_EQ(view.Sort, 3);
    EXPECT_EQ(view.Reverse, 0);

    // Grouping is already on, so this call must neither refresh nor write.
    view.SetGrouping(TRUE);
    EXPECT_EQ(view.refreshes, 0);
    EXPECT_EQ(Option("Group"), -1) << "an unchanged option is not written";
    view.SetGrouping(FALSE);
    EXPECT_EQ(view.refreshes, 1);
    EXPECT_EQ(Option("Group"), 0);
    EXPECT_FALSE(view.GetReportCtrl().GetReportHeader()->IsShowItemsInGroups());

    view.SetChildRecords(FALSE);
    EXPECT_EQ(Option("ChildRecords"), 0);
    EXPECT_FALSE(view.GetReportCtrl().IsPreviewMode());
    EXPECT_EQ(view.refreshes, 2);
}

TEST_F(GenericReportViewTest, TheSearchToolFiltersClearsAndRemembersItsPlace) {
    // Made with new and never deleted here, because the tool deletes itself when it is closed. It
    // also enters itself in the view's m_searchTool.
    auto* tool = new CGenericReportSearchTool(&view);
    ASSERT_TRUE(tool->Create(&host));
    EXPECT_EQ(view.m_searchTool, tool);
    tool->ShowWindow(SW_SHOW);
    ExpectScreenshot(tool->GetWidget(), "report_search_tool");
    for (const std::string& problem :
         LintDialogTemplate(*AfxFindDialogTemplate(CGenericReportSearchTool::IDD)))
        ADD_FAILURE() << problem;

    auto press = [&](UINT id) { tool->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); };
    press(CGenericReportSearchTool::kSearch);
    EXPECT_EQ(Shown(), 3) << "an empty search does nothing";
    // Finds "North tower" and "South tower" whatever the case, so 2 of the 3 rows stay.
    tool->SetDlgItemText(CGenericReportSearchTool::kSearchText, "TOWER");
    press(CGenericReportSearchTool::kSearch);
    EXPECT_EQ(Shown(), 2);
    press(CGenericReportSearchTool::kClear);
    EXPECT_EQ(Shown(), 3);

    // This filter is left on, so that closing the tool has something to remove.
    tool->SetDlgItemText(CGenericReportSearchTool::kSearchText, "harbour");
    press(CGenericReportSearchTool::kSearch);
    EXPECT_EQ(Shown(), 1);
    tool->MoveWindow(40, 50, 346, 60);
    CRect before;
    // Read while the tool still exists, for the comparison with the stored right edge; the pointer
    // must not be used after the close.
    tool->GetWindowRect(&before);
    tool->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0); // deletes the tool
    EXPECT_EQ(view.m_searchTool, nullptr);
    EXPECT_EQ(Shown(), 3) << "closing the tool removes its filter";
    CScanApp* app = CScanApp::GetScanApp();
    EXPECT_EQ(app->GetProfileIntA("EnhancedLogSearchToolBar", "Left", 0), 40);
    EXPECT_EQ(app->GetProfileIntA("EnhancedLogSearchToolBar", "Top", 0), 50);
    EXPECT_EQ(app->GetProfileIntA("EnhancedLogSearchToolBar", "Right", 0), before.right);

    // The next tool opens where this one was.
    auto* next = new CGenericReportSearchTool(&view);
    ASSERT_TRUE(next->Create(&host));
    CRect place;
    next->GetWindowRect(&place);
    EXPECT_EQ(place.left, 40);
    EXPECT_EQ(place.top, 50);
    next->SendMessage(WM_CLOSE);
    EXPECT_EQ(view.m_searchTool, nullptr);
}

TEST_F(GenericReportViewTest, ActivationShowsAndHidesTheSearchTool) {
    auto* tool = new CGenericReportSearchTool(&view);
    ASSERT_TRUE(tool->Create(&host));
    // Deactivating the view only hides the tool; the same window comes back on activation.
    view.OnActivateView(FALSE, nullptr, &view);
    EXPECT_FALSE(tool->IsWindowVisible());
    view.OnActivateView(TRUE, &view, nullptr);
    EXPECT_TRUE(tool->IsWindowVisible());
    tool->DestroyWindow();
}

TEST(GenericReportPaint, RowsArePaleAndCaptionsBold) {
    CGenericReportPaintManager paint;
    paint.RefreshMetrics();
    // A COLORREF holds blue, green and red from the high byte down, so this is blue 255 with green
    // and red 240: a pale blue.
    EXPECT_EQ(COLORREF(paint.m_clrControlBack), COLORREF(0xFFF0F0));
    EXPECT_TRUE(paint.m_fontCaption.GetQFont().bold());
    EXPECT_FALSE(paint.m_fontText.GetQFont().bold());
}

} // namespace
