// The window classes of the kit: for each, the maker of its widget and of its wrapper. The
// classes are registered with the dialog templates when the library loads.
#include "mfc/precompiled.h"

#include "instruments/instrument_ctrl.h"
#include "instruments/kinds.h"

#include "mfc/dialog_template.h"

#include <array>
#include <strings.h>

namespace {

using namespace instruments;

// Gives each wrapper class a plain function of one signature, so that its address fits the table's
// makeWrapper column. The new object has no window yet, and nothing in this file deletes it.
template <class T> CInstrumentCtrl* Wrap() {
    return new T;
}

// One row ties a window class name to two independent makers. Making the wrapper makes no widget:
// that follows when CInstrumentCtrl::CreateWidget looks up the name its ControlClassName returns,
// so the name here must match the one in the wrapper's class body.
struct InstrumentClass {
    const char* name;
    InstrumentWidget* (*makeWidget)(QWidget* parent);
    CInstrumentCtrl* (*makeWrapper)();
};

// In gallery order.
constexpr InstrumentClass kClasses[] = {
    {"TiKnob", &MakeKnob, &Wrap<CiKnobX>},
    {"TiLedRectangle", &MakeLedRectangle, &Wrap<CiLedRectangleX>},
    {"TiLedBar", &MakeLedBar, &Wrap<CiLedBarX>},
    {"TiLedMatrix", &MakeLedMatrix, &Wrap<CiLedMatrixX>},
    {"TiLinearGauge", &MakeLinearGauge, &Wrap<CiLinearGaugeX>},
    {"TiAngularGauge", &MakeAngularGauge, &Wrap<CiAngularGaugeX>},
    {"TiAnalogDisplay", &MakeAnalogDisplay, &Wrap<CiAnalogDisplayX>},
    {"TiCompass", &MakeCompass, &Wrap<CiCompassX>},
    {"TiSlidingCompass", &MakeSlidingCompass, &Wrap<CiSlidingCompassX>},
    {"TiRotationDisplay", &MakeRotationDisplay, &Wrap<CiRotationDisplayX>},
    {"TiSpectrumDisplay", &MakeSpectrumDisplay, &Wrap<CiSpectrumDisplayX>},
    {"TiSevenSegmentAnalog", &MakeSevenSegmentAnalog, &Wrap<CiSevenSegmentAnalogX>},
    {"TiSevenSegmentInteger", &MakeSevenSegmentInteger, &Wrap<CiSevenSegmentIntegerX>},
    {"TiSevenSegmentHexadecimal", &MakeSevenSegmentHexadecimal, &Wrap<CiSevenSegmentHexadecimalX>},
    {"TiSevenSegmentClock", &MakeSevenSegmentClock, &Wrap<CiSevenSegmentClockX>},
    {"TiSevenSegmentClockSMPTE", &MakeSevenSegmentClockSMPTE, &Wrap<CiSevenSegmentClockSMPTEX>},
    {"TiLCDMatrix", &MakeLCDMatrix, &Wrap<CiLCDMatrixX>},
    {"TiSwitchToggle", &MakeSwitchToggle, &Wrap<CiSwitchToggleX>},
    {"TiSwitchRocker", &MakeSwitchRocker, &Wrap<CiSwitchRockerX>},
    {"TiSwitchSlider", &MakeSwitchSlider, &Wrap<CiSwitchSliderX>},
    {"TiSwitchRotary", &MakeSwitchRotary, &Wrap<CiSwitchRotaryX>},
    {"TiSwitchQuad", &MakeSwitchQuad, &Wrap<CiSwitchQuadX>},
    {"TiSwitchLed", &MakeSwitchLed, &Wrap<CiSwitchLedX>},
    {"TiSlider", &MakeSlider, &Wrap<CiSliderX>},
    {"TiLabel", &MakeLabel, &Wrap<CiLabelX>},
    {"TiEdit", &MakeEdit, &Wrap<CiEditX>},
    {"TiAnalogOutput", &MakeAnalogOutput, &Wrap<CiAnalogOutputX>},
    {"TiModeComboBox", &MakeModeComboBox, &Wrap<CiModeComboBoxX>},
    {"TiPanel", &MakePanel, &Wrap<CiPanelX>},
    {"TiPhonePad", &MakePhonePad, &Wrap<CiPhonePadX>},
    {"TiPlot", &MakePlot, &Wrap<CiPlotX>},
};

// The names are copied out at compile time into an array of static storage, in the order of
// kClasses, because InstrumentClassNames hands out a view that must outlive the call.
constexpr auto kNames = [] {
    std::array<const char*, std::size(kClasses)> names{};
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i] = kClasses[i].name;
    return names;
}();

// Compares without regard to case, so "tiknob" finds the "TiKnob" row. A null name matches no row
// and ends in null like an unknown one. The result points into the static table and is not to be
// freed.
const InstrumentClass* Find(const char* className) {
    for (const InstrumentClass& kind : kClasses)
        if (className && strcasecmp(className, kind.name) == 0) return &kind;
    return nullptr;
}

// Templates that name a kit class work as soon as the kit is loaded.
const bool registered = [] {
    // Runs during static initialization. The table it walks is constexpr, so its rows are ready by
    // then.
    RegisterInstrumentControlClasses();
    return true;
}();

} // namespace

InstrumentWidget* CreateInstrumentWidget(const char* className, QWidget* parent) {
    const InstrumentClass* kind = Find(className);
    return kind ? kind->makeWidget(parent) : nullptr;
}

std::span<const char* const> InstrumentClassNames() {
    return kNames;
}

CInstrumentCtrl* CreateInstrumentCtrl(const char* className) {
    const InstrumentClass* kind = Find(className);
    return kind ? kind->makeWrapper() : nullptr;
}

// The lambda copies the function pointer, not a reference to the loop variable, and its stated
// return type turns CInstrumentCtrl* into the CWnd* of a template's maker.
void RegisterInstrumentControlClasses() {
    for (const InstrumentClass& kind : kClasses)
        AfxRegisterControlClass(kind.name, [make = kind.makeWrapper]() -> CWnd* { return make(); });
}
