// The colour table (defaults, 24-bit masking, suite profile), the trunking ID format dialog's
// settings, the generic frame clearing its opener's member, and the group box caption.
#include "mfc/tests/ui_environment.h"

#include "dravik/id_format.h"
#include "dravik/scan_app.h"
#include "dravik/ui/scan_colors.h"
#include "dravik/ui/window_bases.h"
#include "mfc/mdi.h"
#include "testing/temporary_home.h"
#include "testing/ui/screenshot.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

class WindowBasesTest : public TemporaryHomeTest {
protected:
    CScanApp* app = CScanApp::GetScanApp();
    CScanColors colors;
};

TEST_F(WindowBasesTest, ColoursAreMaskedStoredInTheSuiteProfileAndResetToOurDefaults) {
    // The top byte is dropped: 0xAB123456 is kept as 0x123456, both in memory and in the profile.
    colors.StoreColor(12, 0xAB123456);
    EXPECT_EQ(colors.GetColor(12), 0x123456u);
    EXPECT_EQ(app->GetSuiteProfileInt("Colors", "Color12", -1), 0x123456);
    // The 1 set at index 40 must not come back: reading there gives 0.
    colors.SetColor(40, 1);
    EXPECT_EQ(colors.GetColor(40), 0u);

    // A second table shows that the colour comes from the profile and not from the first object's
    // memory.
    CScanColors loaded;
    loaded.LoadColors();
    EXPECT_EQ(loaded.GetColor(12), 0x123456u);
    EXPECT_EQ(loaded.GetColor(13), DefaultScanColor(13)) << "never stored: our default";

    // Takes the place of the modal chooser and answers as if the operator had picked 0x010203 and
    // pressed OK.
    colors.chooseColorHook = [](COLORREF& color, const char* title) {
        EXPECT_STREQ(title, "&Highlights");
        color = 0x010203;
        return true;
    };
    colors.AdjustColors(16);
    EXPECT_EQ(colors.GetColor(16), 0x010203u);
    // Were this to open the chooser under another title, the hook's title check would fail the
    // test.
    colors.AdjustColors(32);
    colors.ResetColors();
    EXPECT_EQ(colors.GetColor(12), DefaultScanColor(12));
    // The reset must reach the profile too, or the next LoadColors would bring the old colour
    // back.
    EXPECT_EQ(app->GetSuiteProfileInt("Colors", "Color16", -1), int(DefaultScanColor(16)));
}

TEST_F(WindowBasesTest, TheIdFormatDialogWritesBothStylesOnlyWhenAccepted) {
    // The hook is global, so the previous one is kept and put back at the end for the tests that
    // follow.
    const auto previous = scan_select_id_format_hook;
    scan_select_id_format_hook = [](int& motorola, int& edacs) {
        motorola = 2;
        edacs = 1;
        return true;
    };
    EXPECT_TRUE(scan_select_id_format());
    EXPECT_EQ(app->GetProfileIntA("Settings", "MotorolaIDFormat", -1), 2);
    EXPECT_EQ(app->GetProfileIntA("Settings", "EDACSIDFormat", -1), 1);
    EXPECT_EQ(format_motorola_style(255), 2);
    // Changes the value and then reports a cancel: the stored 2 must survive although motorola was
    // set to 0.
    scan_select_id_format_hook = [](int& motorola, int&) {
        motorola = 0;
        return false;
    };
    EXPECT_FALSE(scan_select_id_format());
    EXPECT_EQ(app->GetProfileIntA("Settings", "MotorolaIDFormat", -1), 2);
    scan_select_id_format_hook = previous;
    // The styles outlive the dialog and the test's profile, so both are set to 0 again.
    format_motorola_style(0);
    format_edacs_style(0);
}

TEST_F(WindowBasesTest, AGenericFrameClearsItsOpenersMemberWhenItCloses) {
    auto* main = new CMDIFrameWnd;
    ASSERT_TRUE(main->Create(nullptr, "Main"));
    CFrameWnd* member = nullptr;
    auto* frame = new CGenericFrame;
    ASSERT_TRUE(frame->Create(nullptr, "Tool", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                              CFrameWnd::rectDefault, main));
    member = frame;
    // The frame is given the address of the opener's pointer, not its value, so that it can null
    // it; the pointer must therefore outlive the frame.
    frame->RegisterOpener(&member);
    frame->DestroyWindow();
    EXPECT_EQ(member, nullptr);
    main->DestroyWindow();
    ProcessPendingEvents();
}

TEST_F(WindowBasesTest, TheGroupBoxCaptionStartsAtX9OnTheFormBackground) {
    // A COLORREF keeps red in its low byte, so 0x000080 is dark red without green and 0x00FF00 is
    // pure green. The pixel scan below can then tell the caption by its green alone.
    colors.SetColor(13, 0x000080);
    colors.SetColor(17, 0x00FF00);
    CWnd form;
    ASSERT_TRUE(form.CreateEx(0, "Form", "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 120), nullptr, 0));
    CEnhancedGroupBox box;
    ASSERT_TRUE(box.Create("Levels", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, CRect(10, 10, 190, 110), &form, 5));
    const QImage image = GrabScreenshot(box.GetWidget());
    // Above the frame's top line only the caption is drawn: its leftmost pixel is at x = 9 or
    // just right of it (the glyph's own side bearing).
    int leftmost = image.width();
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).green() > 100 && x < leftmost) leftmost = x;
    EXPECT_GE(leftmost, CEnhancedGroupBox::kCaptionX);
    EXPECT_LE(leftmost, CEnhancedGroupBox::kCaptionX + 2);
    form.DestroyWindow();
}

} // namespace
