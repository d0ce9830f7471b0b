// Toolkit buttons: a program theme's overrides are called for each paint with the button's
// states, the text offset follows the theme's switch, icons come from the resource chain, and
// the older button takes its text colour.
#include "toolkit_test_support.h"

#include "toolkit/button.h"

#include "testing/ui/screenshot.h"

#include "mfc/dc.h"
#include "mfc/resources.h"

#include <QAbstractButton>
#include <QImage>
#include <QPainter>

#include <string>
#include <vector>

namespace {

constexpr UINT kIcon = 27553;

void FillResources(CResourceModule& module) {
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(Qt::blue);
    module.AddIcon(kIcon, icon);
}
ResourceModuleRegistration resources("button test", &FillResources);

struct States {
    bool pushed, checked, highlighted, pushButton, dropDown, showFocus;
    bool operator==(const States&) const = default;
};

class RecordingTheme : public CXTPButtonTheme {
public:
    std::vector<std::string> calls;
    States states{};
    CRect textRect;
    explicit RecordingTheme(bool offset) { m_bOffsetHiliteText = offset; }
    void DrawButton(CDC* dc, CXTPButton* button) override {
        calls.push_back("DrawButton");
        CXTPButtonTheme::DrawButton(dc, button);
    }
    void DrawButtonBackground(CDC* dc, CXTPButton* button) override {
        calls.push_back("DrawButtonBackground");
        states = {bool(button->IsPushed()),        bool(button->GetChecked()),
                  bool(button->IsHighlighted()),   bool(button->IsPushButton()),
                  bool(button->IsDropDownStyle()), bool(button->IsShowFocus())};
        dc->FillSolidRect(CRect(0, 0, 200, 200), RGB(0, 255, 255));
    }
    void DrawPushButtonText(CDC* dc, CXTPButton* button) override {
        calls.push_back("DrawPushButtonText");
        UINT format = 0;
        CalcRects(dc, button, &textRect, &format, nullptr);
        if ((button->IsPushed() || button->GetChecked()) && m_bOffsetHiliteText) textRect.OffsetRect(1, 1);
        DrawButtonText(dc, button, textRect, format, RGB(255, 255, 0));
    }
};

class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        owner.CreateEx(0, "Owner", "Buttons", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200), nullptr, 0);
        owner.ShowWindow(SW_SHOW);
    }
    void TearDown() override {
        owner.DestroyWindow();
        ProcessPendingEvents();
    }
    CWnd owner;
};

TEST_F(ButtonTest, ThemeOverridesAreCalledWithTheButtonStates) {
    const struct {
        DWORD style;
        DWORD xStyle;
        bool check, down, hover, offset;
        States states;
        int textShift;
    } cases[] = {
        {BS_PUSHBUTTON, 0, false, false, false, true, {false, false, false, true, false, false}, 0},
        {BS_PUSHBUTTON, 0x1020, false, true, false, true, {true, false, false, true, false, true}, 1},
        {BS_PUSHBUTTON, 0x1020, false, true, false, false, {true, false, false, true, false, true}, 0},
        {BS_AUTOCHECKBOX | BS_PUSHLIKE,
         kButtonDropDown,
         true,
         false,
         true,
         true,
         {false, true, true, true, true, false},
         1},
    };
    for (const auto& c : cases) {
        CXTPButton button;
        ASSERT_TRUE(button.Create("Attenuator", WS_CHILD | WS_VISIBLE | c.style, CRect(10, 10, 130, 70),
                                  &owner, 27556));
        auto* theme = new RecordingTheme(c.offset);
        button.SetTheme(theme);
        button.SetXButtonStyle(c.xStyle);
        if (c.check) button.SetCheck(BST_CHECKED);
        auto* widget = qobject_cast<QAbstractButton*>(button.GetWidget());
        widget->setDown(c.down);
        widget->setAttribute(Qt::WA_UnderMouse, c.hover);
        const QImage image = widget->grab().toImage();
        EXPECT_EQ(theme->calls,
                  (std::vector<std::string>{"DrawButton", "DrawButtonBackground", "DrawPushButtonText"}));
        EXPECT_EQ(theme->states, c.states) << c.style << " " << c.xStyle;
        EXPECT_EQ(theme->textRect.left, button.GetBorderGap() + c.textShift);
        EXPECT_EQ(image.pixel(2, 2), qRgb(0, 255, 255)) << "the theme's background shows";
        button.DestroyWindow();
    }
}

TEST_F(ButtonTest, IconFromTheResourceChainAboveTheText) {
    CXTPButton button;
    ASSERT_TRUE(button.Create("Hold", WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 90), &owner, kIcon));
    EXPECT_TRUE(button.SetIcon(CSize(32, 32), kIcon));
    EXPECT_FALSE(button.SetIcon(CSize(32, 32), UINT(99999)));
    ASSERT_TRUE(button.SetIcon(CSize(32, 32), kIcon));
    button.SetTextImageRelation(xtpButtonImageAboveText);
    button.SetImageGap(0);
    button.SetBorderGap(4);
    CRect text, image;
    button.GetTheme()->CalcRects(nullptr, &button, &text, nullptr, &image);
    EXPECT_EQ(std::vector<LONG>({image.left, image.top, image.right, image.bottom}),
              std::vector<LONG>({34, 4, 66, 36}));
    EXPECT_EQ(text.top, 36);
    const QImage shot = button.GetWidget()->grab().toImage();
    EXPECT_EQ(shot.pixel(50, 20), qRgb(0, 0, 255));
    ExpectScreenshot(button.GetWidget(), "button_icon_above_text");
}

TEST_F(ButtonTest, OlderButtonTakesItsTextColourAndStyleBits) {
    CXTButton button;
    ASSERT_TRUE(button.Create("Erase", WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 40), &owner, 27584));
    EXPECT_EQ(button.SetXButtonStyle(0x1024), 0u);
    button.SetImageGap(0);
    button.SetColorText(RGB(0, 255, 255));
    EXPECT_EQ(button.GetXButtonStyle(), 0x1024u);
    EXPECT_EQ(button.GetWidget()->palette().color(QPalette::ButtonText), QColor(0, 255, 255));
}

} // namespace
