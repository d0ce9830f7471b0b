// The program's button themes and group boxes drawn in known states, checked by pixel colour
// and kept as screenshots.
#include "ui_environment.h"

#include "shell/Veltrim.h"
#include "shell/button_themes.h"

#include "dravik/ui/scan_colors.h"
#include "instruments/instrument_widget.h"
#include "testing/temporary_home.h"
#include "testing/ui/screenshot.h"

#include <QAbstractButton>
#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// Five different values, so that a single pixel tells which palette entry was used for drawing.
constexpr COLORREF kColor14 = 0x0000C0;
constexpr COLORREF kColor18 = 0x00C000;
constexpr COLORREF kColor24 = 0xC00000;
constexpr COLORREF kColor17 = 0x800080;
constexpr COLORREF kColor29 = 0x008080;

// A COLORREF keeps red in its lowest byte and blue in its third, the reverse of QRgb: 0x0000C0
// becomes red 192. qRgb also sets full alpha, which lets the result be compared directly with an
// opaque pixel.
QRgb Rgb(COLORREF color) {
    return qRgb(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

class Form : public CWnd {
public:
    BOOL Open() {
        return CreateEx(0, "ButtonForm", "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0);
    }
};

class ButtonThemesTest : public TemporaryHomeTest {
protected:
    // The palette is filled before the button exists. The button is a check box that looks like a
    // push button, so one control can serve the checked mute tests and the plain pressed ones.
    void SetUp() override {
        app.SetColor(0, 0x000000);
        app.SetColor(12, 0xFFFFFF);
        app.SetColor(14, kColor14);
        app.SetColor(17, kColor17);
        app.SetColor(18, kColor18);
        app.SetColor(24, kColor24);
        app.SetColor(29, kColor29);
        ASSERT_TRUE(form.Open());
        ASSERT_TRUE(button.Create("Mute", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX | BS_PUSHLIKE,
                                  CRect(10, 10, 90, 40), &form, 100));
    }
    void TearDown() override { form.DestroyWindow(); }
    QImage Draw() { return GrabScreenshot(button.GetWidget()); }
    // Sets the pressed look without a click, so the check state does not toggle. It stays down
    // until something resets it.
    void Press() { qobject_cast<QAbstractButton*>(button.GetWidget())->setDown(true); }
    // No real pointer moves during the test, so the attribute that marks the widget as hovered is
    // set by hand.
    void Hover() { button.GetWidget()->setAttribute(Qt::WA_UnderMouse, true); }
    // Whether some pixel of the inner area has that colour.
    static bool Holds(const QImage& image, QRgb color) {
        // Three pixels on each side are left out, so a border in the wanted colour does not count
        // as a find.
        for (int y = 3; y < image.height() - 3; ++y)
            for (int x = 3; x < image.width() - 3; ++x)
                if (image.pixel(x, y) == color) return true;
        return false;
    }

    CVeltrimApp app;
    Form form;
    CXTPButton button;
};

TEST_F(ButtonThemesTest, ACheckedMuteButtonIsRedWithWhiteTextWhateverTheStyle) {
    app.StyleMuteButton(&button, nullptr);
    button.SetCheck(BST_CHECKED);
    for (int style : {0, 1}) {
        // The style changes after the theme was attached, so the theme has to look it up on each
        // drawing. The red fill at row 3 is the same for both styles, while the corner is black
        // for 0 and colour 14 for 1.
        app.visualStyle = uint32_t(style);
        const QImage image = Draw();
        EXPECT_EQ(image.pixel(image.width() / 2, 3), qRgb(255, 0, 0)) << "style " << style;
        EXPECT_EQ(image.pixel(0, 0), style ? Rgb(kColor14) : qRgb(0, 0, 0)) << "style " << style;
        EXPECT_TRUE(Holds(image, qRgb(255, 255, 255))) << "white caption, style " << style;
    }
    ExpectScreenshot(button.GetWidget(), "mute_button_checked");
}

TEST_F(ButtonThemesTest, AnUncheckedMuteButtonWithoutTheStyleLooksLikeAToolkitButton) {
    app.visualStyle = 0;
    app.StyleMuteButton(&button, nullptr);
    // Grabbed before the theme is replaced below. The two whole images are compared, so border,
    // fill and caption all have to match.
    const QImage themed = Draw();
    // The toolkit's own drawing with the flat settings every program theme starts from.
    auto* plain = new CXTPButtonTheme;
    plain->m_nBorderStyle = 4;
    plain->m_bFlatGlyphs = TRUE;
    button.SetTheme(plain);
    EXPECT_TRUE(Draw() == themed);
}

TEST_F(ButtonThemesTest, ThemeTwoFillsPressedButtonsWithColor14AndHoveredOnesGetATwoPixelColor24Border) {
    app.visualStyle = 1;
    app.visualTheme = 2;
    app.StyleButton(&button, nullptr);
    ASSERT_NE(dynamic_cast<CVeltrimButtonTheme*>(button.GetTheme()), nullptr);
    struct State {
        bool pressed, hovered;
        COLORREF fill, border;
    };
    const State states[] = {{false, false, kColor18, kColor14},
                            {true, false, kColor14, kColor14},
                            {true, true, kColor14, kColor24}};
    // Press and Hover are not undone between rounds, so the states must be listed in the order in
    // which they build up: none, pressed, then pressed and hovered. The last round keeps the
    // colour 14 fill and changes only the border to colour 24.
    for (const State& s : states) {
        if (s.pressed) Press();
        if (s.hovered) Hover();
        const QImage image = Draw();
        const int middle = image.height() / 2;
        // Columns 0 and 1 are the border and column 2 is already the fill, which pins the border's
        // width at exactly two pixels.
        EXPECT_EQ(image.pixel(0, middle), Rgb(s.border)) << s.pressed << s.hovered;
        EXPECT_EQ(image.pixel(1, middle), Rgb(s.border)) << s.pressed << s.hovered;
        EXPECT_EQ(image.pixel(2, middle), Rgb(s.fill)) << s.pressed << s.hovered;
    }
    ExpectScreenshot(button.GetWidget(), "theme2_button_pressed_hovered");
}

TEST_F(ButtonThemesTest, AThemedButtonWithoutTextDrawsOnlyItsBackground) {
    app.visualStyle = 1;
    app.visualTheme = 3;
    app.StyleButton(&button, nullptr);
    button.SetWindowText("");
    const QImage image = Draw();
    // Starts inside the two-pixel border. One pixel in another colour, from a caption or a glyph,
    // ends the test and names its place.
    for (int y = 2; y < image.height() - 2; ++y)
        for (int x = 2; x < image.width() - 2; ++x)
            ASSERT_EQ(image.pixel(x, y), Rgb(kColor18)) << x << "," << y;
}

TEST_F(ButtonThemesTest, TheSpecialGroupBoxSetsItsSpacedCaptionIntoTheFrameAtX9) {
    CSpecialGroupBox box;
    ASSERT_TRUE(box.Create("  Levels ", WS_CHILD | WS_VISIBLE, CRect(10, 50, 190, 150), &form, 200));
    EXPECT_EQ(box.textColor, kColor29);
    EXPECT_EQ(box.penColor, kColor17);
    EXPECT_EQ(box.backgroundColor, kColor18);
    const QImage image = GrabScreenshot(box.GetWidget());
    // The caption's background starts at x = 9 on the frame's top line.
    int line = -1;
    // Searches downwards in a column 40 pixels right of the middle, x = 130 in a box 180 wide,
    // where the short caption does not cover the frame. A line of -1 means that no frame pixel was
    // found.
    for (int y = 0; y < image.height() && line < 0; ++y)
        if (image.pixel(image.width() / 2 + 40, y) == Rgb(kColor17)) line = y;
    ASSERT_GE(line, 0) << "the frame's top line";
    EXPECT_NE(image.pixel(8, line), Rgb(kColor18));
    EXPECT_EQ(image.pixel(9, line), Rgb(kColor18));
    ExpectScreenshot(box.GetWidget(), "titled_group_box");
}

// With the palette's own colours the caption is white on the light 3D colour: it is drawn in
// a colour that reads there instead.
TEST_F(ButtonThemesTest, TheGroupBoxCaptionReadsOnItsPatch) {
    app.SetColor(29, DefaultScanColor(29));
    app.SetColor(18, DefaultScanColor(18));
    CSpecialGroupBox box;
    ASSERT_TRUE(box.Create("PCR1000-3", WS_CHILD | WS_VISIBLE, CRect(10, 50, 190, 150), &form, 200));
    const QImage image = GrabScreenshot(box.GetWidget());
    const QColor patch = ColorRefToQColor(DefaultScanColor(18));
    // Starts at 1, the lowest ratio there is. Smoothed glyph edges blend into the patch and
    // contrast less than the strokes themselves, so the best pixel in the caption's area is what
    // counts.
    double best = 1.0;
    for (int y = 0; y < 12; ++y)
        for (int x = 12; x < 60; ++x)
            best = std::max(best, ContrastRatio(QColor(image.pixel(x, y)), patch));
    EXPECT_GE(best, kReadableContrast) << "the caption's ink on its patch";
}

} // namespace
