// The property grid: list, real and whole-number items write their bound members when the user
// commits a value, and each taken change reaches the owner as code 3; refused text changes
// nothing.
#include "toolkit_test_support.h"

#include "toolkit/property_grid.h"

#include "testing/ui/screenshot.h"

#include <QComboBox>
#include <QLineEdit>
#include <QtTest/QTest>

#include <string>
#include <vector>

namespace {

class SettingsGrid : public CXTPPropertyGrid {
public:
    std::vector<std::pair<WPARAM, LPARAM>> forwarded;
    LRESULT ForwardNotification(WPARAM wParam, LPARAM lParam) override {
        forwarded.emplace_back(wParam, lParam);
        return 0;
    }
};

class PropertyGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        owner.CreateEx(0, "Owner", "Grid", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 320), nullptr, 0);
        ASSERT_TRUE(grid.Create(CRect(0, 0, 300, 300), &owner, 28245));
        CXTPPropertyGridItem* category = grid.AddCategory("EZ Search Settings");
        category->SetDescription(
            "This category contains parameters that control how the search is performed.");
        strategy = category->AddChildItem(new CXTPPropertyGridItemEnum("Search Strategy", 0, &strategyValue));
        strategy->GetConstraints()->AddConstraint("Continuous Coverage for HF", 0);
        strategy->GetConstraints()->AddConstraint("Channelized for VHF/UHF", 1);
        strategy->SetDescription("Selects search strategy.");
        delay = category->AddChildItem(
            new CXTPPropertyGridItemDouble("Delay Time (sec)", 0, nullptr, &delayValue));
        limit =
            category->AddChildItem(new CXTPPropertyGridItemNumber("Air Time Limit (sec)", 0, &limitValue));
        category->Expand();
        grid.ShowHelp(TRUE);
        grid.SetVariableItemsHeight(TRUE);
        owner.ShowWindow(SW_SHOW);
    }
    void TearDown() override {
        owner.DestroyWindow();
        ProcessPendingEvents();
    }
    // Types into a line editor and presses Enter, as the user does.
    void Type(CXTPPropertyGridItem* item, const QString& text) {
        auto* edit = qobject_cast<QLineEdit*>(grid.GetValueEditor(item));
        ASSERT_NE(edit, nullptr);
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    CWnd owner;
    SettingsGrid grid;
    int strategyValue = 1;
    double delayValue = 2.5;
    long limitValue = 20;
    CXTPPropertyGridItem* strategy = nullptr;
    CXTPPropertyGridItem* delay = nullptr;
    CXTPPropertyGridItem* limit = nullptr;
};

TEST_F(PropertyGridTest, ItemsShowTheirBoundMembers) {
    EXPECT_EQ(std::string(strategy->GetValue()), "Channelized for VHF/UHF");
    EXPECT_EQ(qobject_cast<QLineEdit*>(grid.GetValueEditor(delay))->text(), "2.50");
    EXPECT_EQ(qobject_cast<QLineEdit*>(grid.GetValueEditor(limit))->text(), "20");
    EXPECT_EQ(grid.FindItem("Air Time Limit (sec)"), limit);
    ProcessPendingEvents();
    ExpectScreenshot(grid.GetWidget(), "property_grid");
}

TEST_F(PropertyGridTest, CommittedValuesWriteMembersAndNotifyCodeThree) {
    auto* combo = qobject_cast<QComboBox*>(grid.GetValueEditor(strategy));
    ASSERT_NE(combo, nullptr);
    combo->showPopup();
    ASSERT_EQ(combo->count(), 2);
    combo->hidePopup();
    emit combo->activated(0);
    EXPECT_EQ(strategyValue, 0);
    Type(delay, "4.25");
    EXPECT_DOUBLE_EQ(delayValue, 4.25);
    Type(limit, "45");
    EXPECT_EQ(limitValue, 45);
    const std::vector<std::pair<WPARAM, LPARAM>> expected = {{3, reinterpret_cast<LPARAM>(strategy)},
                                                             {3, reinterpret_cast<LPARAM>(delay)},
                                                             {3, reinterpret_cast<LPARAM>(limit)}};
    EXPECT_EQ(grid.forwarded, expected);
}

TEST_F(PropertyGridTest, TextThatDoesNotParseIsRefused) {
    for (const char* text : {"abc", "4.5.6", ""}) {
        EXPECT_FALSE(grid.CommitValue(limit, text)) << text;
        EXPECT_FALSE(grid.CommitValue(delay, text)) << text;
    }
    EXPECT_FALSE(grid.CommitValue(strategy, "Not a choice"));
    EXPECT_EQ(limitValue, 20);
    EXPECT_DOUBLE_EQ(delayValue, 2.5);
    EXPECT_EQ(strategyValue, 1);
    EXPECT_TRUE(grid.forwarded.empty());
    EXPECT_EQ(qobject_cast<QLineEdit*>(grid.GetValueEditor(limit))->text(), "20");
}

TEST_F(PropertyGridTest, DefaultForwardingSendsTheOwnerTheWords) {
    struct Owner : CWnd {
        WPARAM code = 0;
        LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
            if (message == WM_XTP_PROPERTYGRID_NOTIFY) code = wParam;
            return CWnd::WindowProc(message, wParam, lParam);
        }
    } plainOwner;
    plainOwner.CreateEx(0, "Owner", "Plain", WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 200), nullptr, 0);
    CXTPPropertyGrid plain;
    ASSERT_TRUE(plain.Create(CRect(0, 0, 200, 200), &plainOwner, 1));
    long value = 0;
    CXTPPropertyGridItem* item =
        plain.AddCategory("C")->AddChildItem(new CXTPPropertyGridItemNumber("N", 0, &value));
    EXPECT_TRUE(plain.CommitValue(item, "7"));
    EXPECT_EQ(plainOwner.code, XTP_PGN_ITEMVALUE_CHANGED);
    plain.DestroyWindow();
    plainOwner.DestroyWindow();
}

} // namespace
