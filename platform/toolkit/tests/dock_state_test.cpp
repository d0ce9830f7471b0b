// A frame's dock state: its bars' visibility and edge come back as saved, and a state naming a
// bar the frame no longer has does not apply and changes nothing.
#include "toolkit_test_support.h"

#include "toolkit/dock_state.h"

#include "dravik/scan_app.h"
#include "mfc/control_bar.h"
#include "mfc/dialog_template.h"
#include "mfc/resources.h"
#include "testing/temporary_home.h"

#include <gtest/gtest.h>

namespace {

// Each test saves the bars of one frame under a name, destroys that frame and loads the state into
// a second one built afresh, so whatever the second frame shows came through the store. What links
// the two frames is the application's profile, where the state sits as text in the section given
// by the name, entry "Dock". The number passed to the frame decides which bars exist, and with it
// whether a saved state fits.
constexpr UINT kBarTemplate = 32600;
constexpr const char* kName = "Test Dock State";

void FillResources(CResourceModule& module) {
    module.AddDialog(kBarTemplate, DialogTemplate{"", 0, 0, 200, 12, WS_CHILD});
}
ResourceModuleRegistration resources("dock state test", &FillResources);

class BarsFrame : public CFrameWnd {
public:
    explicit BarsFrame(int bars) : bars_(bars) {}
    CDialogBar first, second;

protected:
    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override {
        if (!first.Create(this, kBarTemplate, WS_CHILD | WS_VISIBLE | CBRS_TOP, 1)) return FALSE;
        // With a count of 1 the second bar gets no window, so a state saved from a two-bar frame
        // names bar 2, which this frame lacks.
        if (bars_ > 1 && !second.Create(this, kBarTemplate, WS_CHILD | WS_VISIBLE | CBRS_TOP, 2))
            return FALSE;
        return CFrameWnd::OnCreateClient(cs, context);
    }
    // MFC's frame deletes itself here, which must not happen to a frame declared as a local
    // variable.
    void PostNcDestroy() override {} // a member of the test

private:
    int bars_;
};

class DockStateTest : public TemporaryHomeTest {
protected:
    static bool Open(BarsFrame& frame) {
        if (!frame.Create(nullptr, "Bars", WS_OVERLAPPEDWINDOW, CRect(0, 0, 400, 300))) return false;
        frame.ShowWindow(SW_SHOW);
        return true;
    }
};

TEST_F(DockStateTest, BarsComeBackAsSavedAndNothingSavedApplies) {
    BarsFrame saved(2);
    ASSERT_TRUE(Open(saved));
    EXPECT_TRUE(LoadDockState(saved, kName)) << "nothing saved is the empty state";
    saved.second.ShowWindow(SW_HIDE);
    // The old edge bits are cleared first; adding the bottom bit alone would leave the bar marked
    // for top and bottom at once.
    saved.second.SetBarStyle((saved.second.GetBarStyle() & ~CBRS_ALIGN_ANY) | CBRS_ALIGN_BOTTOM);
    ASSERT_TRUE(SaveDockState(saved, kName));
    saved.DestroyWindow();

    BarsFrame again(2);
    ASSERT_TRUE(Open(again));
    ASSERT_TRUE(LoadDockState(again, kName));
    EXPECT_TRUE(again.first.IsVisible());
    EXPECT_FALSE(again.second.IsVisible());
    EXPECT_EQ(again.second.GetBarStyle() & CBRS_ALIGN_ANY, DWORD(CBRS_ALIGN_BOTTOM));
    again.DestroyWindow();
}

TEST_F(DockStateTest, AStateForABarTheFrameLacksDoesNotApplyUntilCleared) {
    BarsFrame two(2);
    ASSERT_TRUE(Open(two));
    // Hiding bar 1, which both frames have, would expose a half-applied state: the load must fail
    // over bar 2 without hiding bar 1.
    two.first.ShowWindow(SW_HIDE);
    ASSERT_TRUE(SaveDockState(two, kName));
    two.DestroyWindow();

    BarsFrame one(1);
    ASSERT_TRUE(Open(one));
    EXPECT_FALSE(LoadDockState(one, kName));
    EXPECT_TRUE(one.first.IsVisible()) << "a state that does not fit changes nothing";
    ClearDockState(kName);
    EXPECT_TRUE(LoadDockState(one, kName));
    // Text that cannot be read as a state is refused, while an absent state, as after the clear
    // above, loads successfully.
    CScanApp::GetScanApp()->WriteProfileStringA(kName, "Dock", "not a state");
    EXPECT_FALSE(LoadDockState(one, kName));
    one.DestroyWindow();
}

} // namespace
