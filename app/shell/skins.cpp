// The style operations, the dialog walk, the theme defaults and the default font.
#include "mfc/precompiled.h"

#include "shell/skins.h"

#include "dravik/ui/window_bases.h"
#include "instruments/instrument_ctrl.h"
#include "mfc/gdi.h"
#include "mfc/refusal.h"
#include "mfc/resources.h"
#include "shell/Veltrim.h"
#include "shell/button_themes.h"
#include "toolkit/button.h"

#include <QFontDatabase>

#include <cstring>
#include <initializer_list>
#include <optional>
#include <utility>

namespace {

// The hook lives in a function so that it is constructed on first use, whatever the start-up order
// of other files. It is empty until SetStyleWriteHook fills it.
StyleWriteHook& WriteHook() {
    static StyleWriteHook hook;
    return hook;
}

// One property write of a style.
struct Put {
    int dispid;
    InstrumentValue value;
};

// Colours are unsigned and plain literals are int; this gives both the same type before they
// become an InstrumentValue. Booleans and strings are passed without it.
long long Constant(long long value) {
    return value;
}

// Writes the properties in order.
void Write(CInstrumentCtrl* control, std::initializer_list<Put> puts) {
    // Order counts: when a property is written twice, the later value stands. The Style methods
    // rely on this to lay special cases over general ones.
    for (const Put& put : puts) {
        // The hook sees each write before the control does, including writes that a later one
        // overrides.
        if (WriteHook()) WriteHook()(control, put.dispid, put.value);
        control->SetProperty(put.dispid, put.value);
    }
}

// The Style methods start with this test, so SkinControls can pass them the null that Attached
// gives for a control without the expected wrapper.
bool Usable(CWnd* control) {
    return control && control->m_hWnd;
}

// The theme defaults: colour, and its value per theme 1, 2, 3 and 0 (none: not written).
struct ThemeDefault {
    int color;
    std::optional<COLORREF> theme1, theme2, theme3, theme0;
};
constexpr std::nullopt_t kNone = std::nullopt;
// Values are COLORREFs, with blue in the high byte and red in the low one: 0x3F85CD is red 0xCD,
// green 0x85, blue 0x3F. The columns follow the field order, with theme 0 last.
const ThemeDefault kThemeDefaults[] = {
    {12, kNone, 0x00FFFF, 0x00FFFF, kNone},       {13, 0x804000, 0x000000, 0x000000, 0x808000},
    {14, kNone, 0x00C0C0, 0x00C0C0, kNone},       {17, 0xD54600, 0x3F85CD, 0x3F85CD, 0xD54600},
    {18, 0xA2DBDF, 0x000000, 0x000000, 0xD8E9EC}, {21, kNone, 0x000000, 0x000000, kNone},
    {23, 0xF0F0F0, 0xF0F0F0, 0xF0F0F0, 0xF0F0F0}, {24, 0xD7F5F5, 0xE1FFFF, 0xE1FFFF, 0xE1FFFF},
    {25, 0xECE4D7, 0xF5FFF5, 0xF5FFF5, 0xF5FFF5}, {28, kNone, 0x696969, 0x696969, kNone},
    {29, kNone, 0x3F85CD, 0x3F85CD, kNone},       {30, 0xD54600, 0x3F85CD, 0xD54600, kNone},
};

// Gives null when no object is attached to the window or when it is of another class, so the
// control is then left unstyled.
template <typename Wrapper> Wrapper* Attached(CWnd* child) {
    return dynamic_cast<Wrapper*>(CWnd::FromHandlePermanent(child->m_hWnd));
}

// A window nobody bound: the framework's own holder of it, of the plain window or button class.
bool Unbound(CWnd* attached) {
    // The class is compared exactly, not by descent: an object with a derived runtime class counts
    // as bound and must not be displaced by another wrapper.
    return !attached || attached->GetRuntimeClass() == RUNTIME_CLASS(CWnd) ||
           attached->GetRuntimeClass() == RUNTIME_CLASS(CButton);
}

bool SameClass(const CString& name, const char* wanted) {
    return name.CompareNoCase(wanted) == 0;
}

} // namespace

// Replaces the hook set before; an empty one turns the reporting off.
void SetStyleWriteHook(StyleWriteHook hook) {
    WriteHook() = std::move(hook);
}

// ---- Colours and fonts ----

void CVeltrimApp::AdjustColors(int index) {
    // A display scheme excludes the visual style and theme, so both are cleared before the base
    // class adjusts the colours. The Style methods called later then skip their style and theme
    // branches.
    if (displayScheme != 0) {
        visualStyle = 0;
        visualTheme = 0;
    }
    CScanColors::AdjustColors(index);
    // The base class has already set its colours here. The theme values go on top only without a
    // display scheme and from kThemeDefaultsIndex upwards.
    if (displayScheme != 0 || index < kThemeDefaultsIndex) return;
    for (const ThemeDefault& entry : kThemeDefaults) {
        const std::optional<COLORREF>& value = visualTheme == 1   ? entry.theme1
                                               : visualTheme == 2 ? entry.theme2
                                               : visualTheme == 3 ? entry.theme3
                                                                  : entry.theme0;
        // An absent value keeps the colour the base class left. For colour 30, theme 2 stores
        // 0x3F85CD, theme 3 stores 0xD54600 and theme 0 stores nothing. A theme number outside 1
        // to 3 uses the theme 0 column.
        if (value) StoreColor(entry.color, *value);
    }
}

void CVeltrimApp::OnColorValue(UINT id) {
    Trace(kTraceSource, __LINE__);
    // The command's distance from the first one is the index: the fourth command gives 3. Naming
    // the base class bypasses the override above, so this neither clears the style and theme nor
    // applies the theme defaults.
    CScanColors::AdjustColors(int(id - ID_COLOR_VALUE_FIRST));
}

void CVeltrimApp::OnResetColorValues() {
    ResetColors();
    // The windows in sight may show none of the colours: the word says what was done.
    ShowNotice("The colours are set back to their defaults");
}

void CVeltrimApp::GetDefaultLogFont(LOGFONTA* font) {
    if (!font) return;
    *font = LOGFONTA{};
    // A negative height asks for 13 units of character height, without the internal leading that a
    // positive cell height would include.
    font->lfHeight = -13;
    font->lfWeight = 400;
    const char* face = visualTheme != 0 ? "Tahoma" : "Arial";
    // A face the desktop lacks falls back to its own sans font.
    if (!QFontDatabase().families().contains(QString::fromLatin1(face))) face = nullptr;
    // The bytes are kept in a named variable because the copy below reads through a pointer into
    // them.
    const QByteArray fallback = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family().toUtf8();
    // One byte less than the array is copied; the structure was zeroed, so the last byte remains
    // the terminator even for a long name.
    std::strncpy(font->lfFaceName, face ? face : fallback.constData(), sizeof font->lfFaceName - 1);
}

// ---- The dialog walk ----

void CVeltrimApp::SkinControls(CWnd* window) {
    // Only the direct children are visited, not their own children. The window class name decides
    // which Style method runs, and the attached object must then be of the matching wrapper class.
    // Children of other classes are left as they are.
    if (!Usable(window)) return;
    // The next sibling is taken first: taking a window over replaces the object that held it.
    CWnd* next = nullptr;
    for (CWnd* child = window->GetWindow(GW_CHILD); child; child = next) {
        next = child->GetWindow(GW_HWNDNEXT);
        const CString name = child->GetClassName().Left(64);
        if (SameClass(name, "TiKnob"))
            StyleKnob(Attached<CiKnobX>(child));
        else if (SameClass(name, "TiLedRectangle"))
            StyleLedRectangle(Attached<CiLedRectangleX>(child));
        else if (SameClass(name, "TiAngularGauge"))
            StyleAngularGauge(Attached<CiAngularGaugeX>(child));
        else if (SameClass(name, "TiEdit"))
            StyleEdit(Attached<CiEditX>(child));
        else if (SameClass(name, "TiLabel"))
            StyleLabel(Attached<CiLabelX>(child));
        else if (SameClass(name, "TiAnalogOutput"))
            StyleAnalogOutput(Attached<CiAnalogOutputX>(child));
        else if (SameClass(name, "TiSevenSegmentClock"))
            StyleClock(Attached<CiSevenSegmentClockX>(child));
        else if (SameClass(name, "TiSevenSegmentClockSMPTE"))
            StyleClockSMPTE(Attached<CiSevenSegmentClockSMPTEX>(child));
        else if (SameClass(name, "TiSwitchToggle"))
            StyleSwitchToggle(Attached<CiSwitchToggleX>(child));
        else if (SameClass(name, "TiSwitchSlider"))
            StyleSwitchSlider(Attached<CiSwitchSliderX>(child));
        else if (SameClass(name, "TiSwitchQuad"))
            StyleSwitchQuad(Attached<CiSwitchQuadX>(child));
        else if (SameClass(name, "TiSlider"))
            StyleSlider(Attached<CiSliderX>(child));
        else if (SameClass(name, "TiPanel")) {
            // StylePanel writes nothing when both are zero, so the temporary wrapper below would
            // be made for no effect.
            if (visualTheme == 0 && visualStyle == 0) continue;
            if (auto* panel = Attached<CiPanelX>(child)) {
                StylePanel(panel);
            } else if (Unbound(CWnd::FromHandlePermanent(child->m_hWnd))) {
                // The handle is copied first, because subclassing can replace the object that
                // child points to.
                const HWND handle = child->m_hWnd;
                auto* temporary = new CEnhancedPanel;
                if (temporary->SubclassWindow(handle)) {
                    StylePanel(temporary);
                    // The wrapper must let go of the window before it is deleted, as the window
                    // has to live on without it. The delete below also covers a failed
                    // SubclassWindow.
                    temporary->UnsubclassWindow();
                }
                // Reached whether or not the window could be taken over, so the wrapper never
                // outlasts this pass.
                delete temporary;
            }
        } else if (SameClass(name, "TiLedBar"))
            StyleLedBar(Attached<CiLedBarX>(child));
        else if (SameClass(name, "TiSwitchLed"))
            StyleSwitchLed(Attached<CiSwitchLedX>(child));
        else if (SameClass(name, "TiAnalogDisplay"))
            StyleAnalogDisplay(Attached<CiAnalogDisplayX>(child));
        else if (SameClass(name, "TiModeComboBox"))
            StyleModeComboBox(Attached<CiModeComboBoxX>(child));
        else if (SameClass(name, "TiSevenSegmentAnalog"))
            StyleSevenSegmentAnalog(Attached<CiSevenSegmentAnalogX>(child));
        else if (SameClass(name, "TiSevenSegmentInteger"))
            StyleSevenSegmentInteger(Attached<CiSevenSegmentIntegerX>(child));
        else if (SameClass(name, "Button")) {
            CWnd* attached = CWnd::FromHandlePermanent(child->m_hWnd);
            // The low four bits hold one button type as a number, not as separate flags, so the
            // group box test masks them and compares for equality.
            const DWORD style = child->GetStyle();
            if (auto* button = dynamic_cast<CXTPButton*>(attached)) {
                // With a null font the button keeps the font it has.
                StyleButton(button, nullptr);
            } else if (auto* older = dynamic_cast<CXTButton*>(attached)) {
                StyleXTButton(older, nullptr);
            } else if ((style & 0xF) == BS_GROUPBOX && Unbound(attached)) {
                // A group box that nobody bound gets a lasting wrapper, unlike the panel above. It
                // is deleted here only if it could not take the window over.
                auto* box = new CEnhancedGroupBox(true);
                if (!box->SubclassWindow(child->m_hWnd)) delete box;
            } else if ((style & BS_ICON) && !Unbound(attached) && dynamic_cast<CButton*>(attached)) {
                // The icon is looked up under the button's own control number; when there is none,
                // the button is left unchanged. The condition above has already proved that the
                // object is a CButton, which the plain cast needs.
                if (HICON icon = AfxLoadIcon(UINT(child->GetDlgCtrlID())))
                    static_cast<CButton*>(attached)->SetIcon(icon);
            }
        }
    }
}

// ---- The control styles ----

void CVeltrimApp::StyleLedRectangle(CiLedRectangleX* c) {
    // Without a visual style nothing is written and the control keeps its own look.
    if (!Usable(c)) return;
    if (visualStyle)
        Write(c, {{13, false},
                  {2, Constant(0)},
                  {14, Constant(0)},
                  {9, Constant(GetColor(12))},
                  {10, Constant(0x8080)},
                  {3, Constant(0)}});
}

void CVeltrimApp::StyleKnob(CiKnobX* c) {
    if (!Usable(c)) return;
    // The knob is styled in layers: common values, then the visual style, then the display scheme.
    // Properties 4 and 5 are written in the first layer and again by the style, whose colours
    // stand.
    Write(c, {{49, false}, {18, Constant(GetColor(18))}});
    if (windowsMajorVersion >= 5) Write(c, {{knob::kFont, std::string("Tahoma")}});
    Write(c, {{4, Constant(GetColor(27))}, {5, Constant(GetColor(19))}, {16, true}});
    if (visualStyle)
        Write(c, {{71, Constant(GetColor(28))},
                  {73, Constant(GetColor(12))},
                  {4, Constant(GetColor(12))},
                  {5, Constant(GetColor(14))}});
    // Schemes 1 and 2 bring fixed values instead of entries from the colour table; another scheme
    // number gets just the common layer. Property 71 turns dark red in scheme 1 and dark green in
    // scheme 2.
    if (displayScheme == 1)
        Write(c, {{13, Constant(0)},
                  {11, Constant(2)},
                  {71, Constant(0x80)},
                  {29, Constant(0xFF)},
                  {25, Constant(0xFF)},
                  {73, Constant(0xFF00)}});
    else if (displayScheme == 2)
        Write(c, {{13, Constant(0)},
                  {11, Constant(2)},
                  {71, Constant(0x8000)},
                  {29, Constant(0xFF00)},
                  {25, Constant(0xFF00)},
                  {73, Constant(0xFF00)}});
}

void CVeltrimApp::StyleEdit(CiEditX* c) {
    if (!Usable(c)) return;
    // Colours are read from the table at the moment of writing. A control doesn't follow later
    // colour changes until it is styled again.
    Write(c, {{30, Constant(GetColor(12))}, {-501, Constant(GetColor(13))}});
    if (visualStyle) Write(c, {{52, Constant(0)}});
}

void CVeltrimApp::StylePanel(CiPanelX* c) {
    if (!Usable(c)) return;
    // The theme goes before the style: with both set, property 2 is not written and property 1
    // takes colour 18, not 13.
    if (visualTheme)
        Write(c, {{1, Constant(GetColor(18))}, {11, Constant(GetColor(29))}});
    else if (visualStyle)
        Write(c, {{2, Constant(0)}, {1, Constant(GetColor(13))}, {11, Constant(GetColor(17))}});
}

void CVeltrimApp::StyleLabel(CiLabelX* c) {
    if (!Usable(c)) return;
    // The control's own property 14 selects the colour pair, so it must be set before the label is
    // styled.
    if (c->GetBoolProperty(14))
        Write(c, {{39, Constant(GetColor(29))}, {12, Constant(GetColor(18))}});
    else
        Write(c, {{39, Constant(GetColor(12))}, {12, Constant(GetColor(13))}});
    Write(c, {{8, false}});
    if (visualStyle) Write(c, {{3, Constant(0)}});
}

void CVeltrimApp::StyleClock(CiSevenSegmentClockX* c) {
    if (!Usable(c)) return;
    // Property numbers belong to the control class: 13 takes a colour here but false in
    // StyleLedRectangle. A list can't be reused for another class without checking its numbers.
    Write(c, {{8, Constant(GetColor(12))}, {13, Constant(GetColor(13))}, {11, false}});
    if (visualStyle) Write(c, {{14, Constant(0)}});
}

void CVeltrimApp::StyleClockSMPTE(CiSevenSegmentClockSMPTEX* c) {
    if (!Usable(c)) return;
    // The same four settings as in StyleClock, each under a number two higher.
    Write(c, {{10, Constant(GetColor(12))}, {15, Constant(GetColor(13))}, {13, false}});
    if (visualStyle) Write(c, {{16, Constant(0)}});
}

void CVeltrimApp::StyleAngularGauge(CiAngularGaugeX* c) {
    if (!Usable(c)) return;
    // Properties 99 and 19 share colour 12, so a change to that colour moves both.
    Write(c, {{98, Constant(GetColor(20))},
              {99, Constant(GetColor(12))},
              {19, Constant(GetColor(12))},
              {39, Constant(GetColor(13))}});
    if (visualStyle) Write(c, {{40, Constant(0)}});
}

void CVeltrimApp::StyleLedBar(CiLedBarX* c) {
    if (!Usable(c)) return;
    if (visualStyle) Write(c, {{7, Constant(0)}});
}

void CVeltrimApp::StyleSwitchToggle(CiSwitchToggleX* c) {
    if (!Usable(c)) return;
    if (visualStyle) Write(c, {{5, Constant(0)}});
    // Written whatever the style, as are the other values outside the style branches.
    Write(c, {{4, true}});
}

void CVeltrimApp::StyleSwitchSlider(CiSwitchSliderX* c) {
    if (!Usable(c)) return;
    Write(c, {{11, Constant(GetColor(18))}, {33, false}, {24, true}});
    if (visualStyle) {
        Write(c, {{27, Constant(0)},
                  {59, Constant(GetColor(12))},
                  {60, Constant(0x8080)},
                  {20, Constant(GetColor(17))},
                  {7, Constant(2)},
                  {46, Constant(GetColor(17))},
                  {47, Constant(GetColor(17))},
                  {2, Constant(GetColor(12))},
                  {3, Constant(GetColor(17))},
                  {10, Constant(1)},
                  {9, Constant(GetColor(17))}});
    } else {
        // With a display scheme, property 20 first gets colour 11 and then colour 29, which
        // stands.
        Write(c, {{59, Constant(GetColor(19))}, {60, Constant(GetColor(17))}, {20, Constant(GetColor(11))}});
        if (displayScheme) Write(c, {{20, Constant(GetColor(29))}});
    }
}

void CVeltrimApp::StyleSwitchQuad(CiSwitchQuadX* c) {
    if (!Usable(c)) return;
    Write(c, {{15, Constant(GetColor(18))}, {1, true}});
}

void CVeltrimApp::StyleSlider(CiSliderX* c) {
    if (!Usable(c)) return;
    Write(c, {{11, true}});
    // A display scheme settles the slider's colours alone; the return keeps the style and theme
    // writes below from overriding them.
    if (displayScheme) {
        Write(c, {{21, Constant(GetColor(26))},
                  {25, Constant(GetColor(26))},
                  {3, Constant(GetColor(26))},
                  {2, Constant(GetColor(29))},
                  {12, Constant(GetColor(29))}});
        return;
    }
    if (visualStyle)
        Write(c, {{38, Constant(0)},
                  {21, Constant(GetColor(14))},
                  {25, Constant(GetColor(14))},
                  {3, Constant(GetColor(12))},
                  {2, Constant(GetColor(14))},
                  {12, Constant(GetColor(14))},
                  {16, Constant(GetColor(18))},
                  {45, false}});
    // A theme without a visual style still needs these two. With both set, the same values are
    // merely written again.
    if (visualTheme) Write(c, {{16, Constant(GetColor(18))}, {45, false}});
}

void CVeltrimApp::StyleSwitchLed(CiSwitchLedX* c) {
    if (!Usable(c)) return;
    Write(c, {{10, true}});
    if (visualStyle)
        Write(c, {{31, Constant(GetColor(13))},
                  {30, Constant(GetColor(12))},
                  {29, Constant(GetColor(12))},
                  {28, Constant(2)},
                  {42, Constant(GetColor(12))}});
}

void CVeltrimApp::StyleAnalogOutput(CiAnalogOutputX* c) {
    if (!Usable(c)) return;
    Write(c, {{54, Constant(GetColor(12))}, {-501, Constant(GetColor(13))}});
    if (visualStyle) Write(c, {{42, Constant(0)}});
}

void CVeltrimApp::StyleAnalogDisplay(CiAnalogDisplayX* c) {
    if (!Usable(c)) return;
    Write(c, {{38, Constant(GetColor(12))}, {6, Constant(GetColor(13))}});
    if (visualStyle) Write(c, {{7, Constant(0)}});
}

void CVeltrimApp::StyleModeComboBox(CiModeComboBoxX* c) {
    if (!Usable(c)) return;
    // The visual style plays no part here; only property 33 depends on the display scheme.
    Write(c, {{-501, Constant(GetColor(21))},
              {33, Constant(GetColor(displayScheme ? 26 : 29))},
              {53, Constant(GetColor(21))}});
}

void CVeltrimApp::StyleSevenSegmentAnalog(CiSevenSegmentAnalogX* c) {
    if (!Usable(c)) return;
    // The same settings as in StyleSevenSegmentInteger, each under a number one higher.
    Write(c, {{9, Constant(GetColor(12))}, {14, Constant(GetColor(13))}, {12, false}});
    if (visualStyle) Write(c, {{15, Constant(0)}});
}

void CVeltrimApp::StyleSevenSegmentInteger(CiSevenSegmentIntegerX* c) {
    if (!Usable(c)) return;
    Write(c, {{8, Constant(GetColor(12))}, {13, Constant(GetColor(13))}, {11, false}});
    if (visualStyle) Write(c, {{14, Constant(0)}});
}

// ---- Buttons ----

namespace {

// The message passes only the font's handle, and the button doesn't own it, so the font must live
// as long as the button uses it. TRUE makes the button redraw at once.
void SendFont(CWnd* button, CFont* font) {
    if (font) button->SendMessage(WM_SETFONT, WPARAM(HFONT(*font)), TRUE);
}

} // namespace

void CVeltrimApp::StyleButton(CXTPButton* button, CFont* font) {
    if (!Usable(button)) return;
    button->SetTextImageRelation(xtpButtonImageAboveText);
    // Themes 1 to 3 share one button theme class; 0 and other values get the toolkit's standard
    // one. Each button receives a new theme object, which is not deleted here.
    if (visualTheme >= 1 && visualTheme <= 3)
        button->SetTheme(new CVeltrimButtonTheme);
    else
        button->SetTheme(new CXTPButtonTheme);
    button->SetImageGap(0);
    SendFont(button, font);
}

void CVeltrimApp::StyleMuteButton(CXTPButton* button, CFont* font) {
    if (!Usable(button)) return;
    button->SetTextImageRelation(xtpButtonImageAboveText);
    // The mute button has its own theme whatever visualTheme says; otherwise it is set up as in
    // StyleButton.
    button->SetTheme(new CMuteButtonTheme);
    button->SetImageGap(0);
    SendFont(button, font);
}

void CVeltrimApp::StyleXTButton(CXTButton* button, CFont* font) {
    if (!Usable(button)) return;
    button->SetXButtonStyle(0x1024, TRUE);
    button->SetImageGap(0);
    // This older button class gets no theme object, so the visual style reaches it only through
    // the text colour: 12 with a style, 17 without.
    button->SetColorText(GetColor(visualStyle ? 12 : 17));
    SendFont(button, font);
}
