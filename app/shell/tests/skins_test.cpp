// The program's look: the dialog walk over a form holding every styled class, checked write by
// write against the style table in each look; the theme commands' profile keys and colours;
// the default font.
#include "ui_environment.h"

#include "dravik/ui/window_bases.h"
#include "instruments/instrument_ctrl.h"
#include "mfc/gdi.h"
#include "shell/MainFrm.h"
#include "shell/Veltrim.h"
#include "shell/button_themes.h"
#include "shell/skins.h"
#include "testing/temporary_home.h"

#include <QFontDatabase>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Colour n of the test table is 0x100 + n, so a write reads back as "Cn".
constexpr COLORREF kColorBase = 0x100;

// Turns one written value into the short text the expected tables use. The bool and string
// alternatives are taken first, then numbers: 0x112 lies in the test table's range and reads
// "C18", 0x8080 lies outside it and reads "0x8080".
std::string Describe(const InstrumentValue& value) {
    if (auto* flag = std::get_if<bool>(&value)) return *flag ? "T" : "F";
    if (auto* text = std::get_if<std::string>(&value)) return "'" + *text + "'";
    if (auto* number = std::get_if<long long>(&value)) {
        // The window is 32 entries wide, so a plain number from 0x100 to 0x11f would also read as
        // a colour.
        if (*number >= kColorBase && *number < kColorBase + 32)
            return "C" + std::to_string(*number - kColorBase);
        std::ostringstream out;
        out << std::hex << "0x" << *number;
        // Values below 16, negative ones included, stay decimal, so 10 reads "10" and not "0xa".
        return *number < 16 ? std::to_string(*number) : out.str();
    }
    return "?";
}

class Form : public CWnd {
public:
    BOOL Open() {
        return CreateEx(0, "SkinForm", "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 600, 400), nullptr, 0);
    }
};

// Creates one child control and hands its wrapper to the owned list. The pointer returned does not
// own it and is valid only until that list is cleared. A failed creation is reported, but the test
// goes on.
template <typename Wrapper> Wrapper* Add(Form& form, std::vector<std::unique_ptr<CWnd>>& owned, UINT id) {
    auto control = std::make_unique<Wrapper>();
    EXPECT_TRUE(control->Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 60, 40), &form, id));
    Wrapper* made = control.get();
    owned.push_back(std::move(control));
    return made;
}

// Each test gets a form with one control of each class listed in SetUp and a hook that records
// style writes by class name. Walk runs the dialog walk for one look and returns what was
// recorded.
class SkinsTest : public TemporaryHomeTest {
protected:
    void SetUp() override {
        for (int i = 0; i < CScanColors::kColorCount; ++i)
            app.SetColor(i, kColorBase + COLORREF(i));
        ASSERT_TRUE(form.Open());
        // The form's controls take 100 to 118; tests that add more use ids from 300 up.
        UINT id = 100;
        Add<CiKnobX>(form, owned, id++);
        Add<CiLedRectangleX>(form, owned, id++);
        Add<CiAngularGaugeX>(form, owned, id++);
        Add<CiEditX>(form, owned, id++);
        label = Add<CiLabelX>(form, owned, id++);
        Add<CiAnalogOutputX>(form, owned, id++);
        Add<CiSevenSegmentClockX>(form, owned, id++);
        Add<CiSevenSegmentClockSMPTEX>(form, owned, id++);
        Add<CiSwitchToggleX>(form, owned, id++);
        Add<CiSwitchSliderX>(form, owned, id++);
        Add<CiSwitchQuadX>(form, owned, id++);
        Add<CiSliderX>(form, owned, id++);
        Add<CiPanelX>(form, owned, id++);
        Add<CiLedBarX>(form, owned, id++);
        Add<CiSwitchLedX>(form, owned, id++);
        Add<CiAnalogDisplayX>(form, owned, id++);
        Add<CiModeComboBoxX>(form, owned, id++);
        Add<CiSevenSegmentAnalogX>(form, owned, id++);
        Add<CiSevenSegmentIntegerX>(form, owned, id++);
        // Writes are joined in the order they arrive, so a line shows the order and any repeats
        // for its class. Two controls of one class would share a line. The hook captures the
        // fixture, so it must not outlive it.
        SetStyleWriteHook([this](CInstrumentCtrl* control, int dispid, const InstrumentValue& value) {
            std::string& line = writes[control->GetClassName().GetString()];
            if (!line.empty()) line += ' ';
            line += std::to_string(dispid) + "=" + Describe(value);
        });
    }
    void TearDown() override {
        // The hook goes first, since it points into this fixture; then the wrappers go, before the
        // parent window they were created on.
        SetStyleWriteHook({});
        owned.clear();
        form.DestroyWindow();
    }
    // Returns a copy, so a later walk does not change an earlier result. A class that received no
    // write has no entry at all.
    std::map<std::string, std::string> Walk(int style, int theme, int scheme) {
        app.visualStyle = uint32_t(style);
        app.visualTheme = uint32_t(theme);
        app.displayScheme = scheme;
        // Without this the hook would append to the lines of the previous walk.
        writes.clear();
        app.SkinControls(&form);
        return writes;
    }

    CVeltrimApp app;
    Form form;
    std::vector<std::unique_ptr<CWnd>> owned;
    CiLabelX* label = nullptr;
    std::map<std::string, std::string> writes;
};

// Whole maps are compared, so a class missing from the expected table must receive no write: in
// the first look that holds for TiLedRectangle, TiPanel and TiLedBar. Order is checked within a
// class, not between classes.
TEST_F(SkinsTest, TheWalkStylesEveryClassInTheTablesOrderForEachLook) {
    struct Look {
        int style, theme, scheme;
        std::map<std::string, std::string> expected;
    };
    // These writes open the knob's line in both looks; the second look adds its own after them.
    const std::string knob = "49=F 18=C18 1='Tahoma' 4=C27 5=C19 16=T";
    const Look looks[] = {
        {0,
         0,
         0,
         {{"TiKnob", knob},
          {"TiAngularGauge", "98=C20 99=C12 19=C12 39=C13"},
          {"TiEdit", "30=C12 -501=C13"},
          {"TiLabel", "39=C12 12=C13 8=F"},
          {"TiAnalogOutput", "54=C12 -501=C13"},
          {"TiSevenSegmentClock", "8=C12 13=C13 11=F"},
          {"TiSevenSegmentClockSMPTE", "10=C12 15=C13 13=F"},
          {"TiSwitchToggle", "4=T"},
          {"TiSwitchSlider", "11=C18 33=F 24=T 59=C19 60=C17 20=C11"},
          {"TiSwitchQuad", "15=C18 1=T"},
          {"TiSlider", "11=T"},
          {"TiSwitchLed", "10=T"},
          {"TiAnalogDisplay", "38=C12 6=C13"},
          {"TiModeComboBox", "-501=C21 33=C29 53=C21"},
          {"TiSevenSegmentAnalog", "9=C12 14=C13 12=F"},
          {"TiSevenSegmentInteger", "8=C12 13=C13 11=F"}}},
        {1,
         2,
         0,
         {{"TiKnob", knob + " 71=C28 73=C12 4=C12 5=C14"},
          {"TiLedRectangle", "13=F 2=0 14=0 9=C12 10=0x8080 3=0"},
          {"TiAngularGauge", "98=C20 99=C12 19=C12 39=C13 40=0"},
          {"TiEdit", "30=C12 -501=C13 52=0"},
          {"TiLabel", "39=C12 12=C13 8=F 3=0"},
          {"TiAnalogOutput", "54=C12 -501=C13 42=0"},
          {"TiSevenSegmentClock", "8=C12 13=C13 11=F 14=0"},
          {"TiSevenSegmentClockSMPTE", "10=C12 15=C13 13=F 16=0"},
          {"TiSwitchToggle", "5=0 4=T"},
          {"TiSwitchSlider",
           "11=C18 33=F 24=T 27=0 59=C12 60=0x8080 20=C17 7=2 46=C17 47=C17 2=C12 3=C17 10=1 9=C17"},
          {"TiSwitchQuad", "15=C18 1=T"},
          {"TiSlider", "11=T 38=0 21=C14 25=C14 3=C12 2=C14 12=C14 16=C18 45=F 16=C18 45=F"},
          {"TiPanel", "1=C18 11=C29"},
          {"TiLedBar", "7=0"},
          {"TiSwitchLed", "10=T 31=C13 30=C12 29=C12 28=2 42=C12"},
          {"TiAnalogDisplay", "38=C12 6=C13 7=0"},
          {"TiModeComboBox", "-501=C21 33=C29 53=C21"},
          {"TiSevenSegmentAnalog", "9=C12 14=C13 12=F 15=0"},
          {"TiSevenSegmentInteger", "8=C12 13=C13 11=F 14=0"}}},
    };
    for (const Look& look : looks) {
        // Both looks run over the same controls, and the second still expects the writes whose
        // values the first already set.
        const auto got = Walk(look.style, look.theme, look.scheme);
        EXPECT_EQ(got, look.expected) << "style " << look.style << " theme " << look.theme;
    }
}

// Only the named class is compared in each case. Where a property appears twice, as 20=C11 then
// 20=C29 for TiSwitchSlider in scheme 2, the later write is the one that overrides.
TEST_F(SkinsTest, SchemesAndThemesChangeTheKnobSliderPanelAndCombo) {
    struct Case {
        int style, theme, scheme;
        const char* className;
        std::string expected;
    };
    const std::string knob = "49=F 18=C18 1='Tahoma' 4=C27 5=C19 16=T";
    const Case cases[] = {
        {0, 0, 1, "TiKnob", knob + " 13=0 11=2 71=0x80 29=0xff 25=0xff 73=0xff00"},
        {0, 0, 2, "TiKnob", knob + " 13=0 11=2 71=0x8000 29=0xff00 25=0xff00 73=0xff00"},
        {1, 0, 1, "TiSlider", "11=T 21=C26 25=C26 3=C26 2=C29 12=C29"},
        {0, 0, 1, "TiModeComboBox", "-501=C21 33=C26 53=C21"},
        {0, 0, 2, "TiSwitchSlider", "11=C18 33=F 24=T 59=C19 60=C17 20=C11 20=C29"},
        {1, 0, 0, "TiPanel", "2=0 1=C13 11=C17"},
        {0, 1, 0, "TiPanel", "1=C18 11=C29"},
        {0, 0, 0, "TiPanel", ""},
    };
    for (const Case& c : cases) {
        auto got = Walk(c.style, c.theme, c.scheme);
        // Indexing adds an empty string for an absent class, which is how the last case checks
        // that the panel gets no write.
        EXPECT_EQ(got[c.className], c.expected)
            << c.className << " style " << c.style << " theme " << c.theme << " scheme " << c.scheme;
    }
}

TEST_F(SkinsTest, ALabelMarkedHighlightedIsDrawnInColor29OnColor18AndOldPlatformsKeepTheKnobFont) {
    // The mark changes only which colours the walk picks: 39 and 12 get C29 and C18 instead of C12
    // and C13.
    label->SetBoolProperty(14, TRUE);
    EXPECT_EQ(Walk(0, 0, 0)["TiLabel"], "39=C29 12=C18 8=F");
    // With major version 4 the write 1='Tahoma' drops out and the knob's other writes keep their
    // order.
    app.windowsMajorVersion = 4;
    EXPECT_EQ(Walk(0, 0, 0)["TiKnob"], "49=F 18=C18 4=C27 5=C19 16=T");
}

TEST_F(SkinsTest, StyleOperationsIgnoreMissingControlsAndWindowlessOnes) {
    // Never created, so the wrapper exists without a window handle.
    CiKnobX windowless;
    writes.clear();
    app.StyleKnob(nullptr);
    app.StyleKnob(&windowless);
    app.StylePanel(nullptr);
    app.StyleButton(nullptr, nullptr);
    EXPECT_TRUE(writes.empty());
}

TEST_F(SkinsTest, AnUnwrappedPanelIsStyledThroughATemporaryWrapperThatLetsGo) {
    // A panel window whose wrapper is gone: only the window remains, as a template makes it.
    auto panel = std::make_unique<CiPanelX>();
    ASSERT_TRUE(panel->Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 50, 50), &form, 300));
    // Detaches the wrapper but leaves the window alive as a child of the form, so the walk meets a
    // panel with no permanent wrapper.
    const HWND handle = panel->UnsubclassWindow();
    ASSERT_TRUE(handle);
    Walk(1, 0, 0);
    // The permanent map must hold no panel wrapper after the walk, or attaching the old one again
    // below would conflict with it.
    EXPECT_EQ(dynamic_cast<CEnhancedPanel*>(CWnd::FromHandlePermanent(handle)), nullptr);
    ASSERT_TRUE(panel->SubclassWindow(handle));
    // The walk for style 1 writes 11=C17, that is 0x111. The wrapper reading it back was detached
    // during that write.
    EXPECT_EQ(panel->GetColorProperty(11), kColorBase + 17);
}

TEST_F(SkinsTest, PlainGroupBoxesAreTakenOverAndToolkitButtonsThemed) {
    CButton group;
    ASSERT_TRUE(group.Create("Group", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, CRect(0, 0, 100, 80), &form, 400));
    // From here the local object no longer holds the window, which is why the test destroys it by
    // handle at the end.
    const HWND groupHandle = group.UnsubclassWindow();
    CXTPButton button;
    ASSERT_TRUE(button.Create("Go", WS_CHILD | WS_VISIBLE, CRect(0, 0, 60, 24), &form, 401));
    Walk(1, 2, 0);
    // Unlike the panel's temporary wrapper, the one the walk gives a group box stays in the
    // permanent map.
    EXPECT_NE(dynamic_cast<CEnhancedGroupBox*>(CWnd::FromHandlePermanent(groupHandle)), nullptr);
    EXPECT_NE(dynamic_cast<CVeltrimButtonTheme*>(button.GetTheme()), nullptr);
    EXPECT_EQ(button.GetTextImageRelation(), xtpButtonImageAboveText);
    EXPECT_EQ(button.GetImageGap(), 0);
    // Going back to the plain look must take the theme off a button that already has it.
    Walk(0, 0, 0);
    EXPECT_EQ(dynamic_cast<CVeltrimButtonTheme*>(button.GetTheme()), nullptr);
    CWnd::FromHandlePermanent(groupHandle)->DestroyWindow();
}

TEST_F(SkinsTest, TheDefaultFontIsTahomaUnderAThemeAndArialOtherwiseOrTheDesktopsSans) {
    for (int theme : {0, 2}) {
        app.visualTheme = uint32_t(theme);
        LOGFONTA font;
        // Set beforehand so that the zero expected below proves the call wrote the field.
        font.lfItalic = 1;
        app.GetDefaultLogFont(&font);
        // A negative lfHeight asks for a character height, not a cell height.
        EXPECT_EQ(font.lfHeight, -13);
        EXPECT_EQ(font.lfWeight, 400);
        EXPECT_EQ(font.lfItalic, 0);
        EXPECT_NE(font.lfFaceName[0], '\0');
        // The exact face is required only where it is installed; elsewhere a non-empty name is
        // enough.
        const bool installed = QFontDatabase().families().contains(theme ? "Tahoma" : "Arial");
        if (installed) {
            EXPECT_STREQ(font.lfFaceName, theme ? "Tahoma" : "Arial");
        }
    }
}

} // namespace
