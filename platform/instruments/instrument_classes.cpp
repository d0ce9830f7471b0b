// The window classes of the kit and the maker of each kind's widget.
#include "instruments/instrument_widget.h"
#include "instruments/kinds.h"

#include <array>
#include <strings.h>

namespace {

struct InstrumentClass {
    const char* name;
    InstrumentWidget* (*make)(QWidget* parent);
};

using namespace instruments;

constexpr InstrumentClass kClasses[] = {
    {"TiKnob", &MakeKnob},
    {"TiLedRectangle", &MakeLedRectangle},
    {"TiLedBar", &MakeLedBar},
    {"TiLedMatrix", &MakeLedMatrix},
    {"TiLinearGauge", &MakeLinearGauge},
    {"TiAngularGauge", &MakeAngularGauge},
    {"TiAnalogDisplay", &MakeAnalogDisplay},
    {"TiCompass", &MakeCompass},
    {"TiSlidingCompass", &MakeSlidingCompass},
    {"TiSpectrumDisplay", &MakeSpectrumDisplay},
    {"TiSevenSegmentAnalog", &MakeSevenSegmentAnalog},
    {"TiSevenSegmentInteger", &MakeSevenSegmentInteger},
    {"TiSevenSegmentHexadecimal", &MakeSevenSegmentHexadecimal},
    {"TiSevenSegmentClock", &MakeSevenSegmentClock},
    {"TiSevenSegmentClockSMPTE", &MakeSevenSegmentClockSMPTE},
    {"TiLCDMatrix", &MakeLCDMatrix},
    {"TiSwitchToggle", &MakeSwitchToggle},
    {"TiSwitchRocker", &MakeSwitchRocker},
    {"TiSwitchSlider", &MakeSwitchSlider},
    {"TiSwitchRotary", &MakeSwitchRotary},
    {"TiSwitchQuad", &MakeSwitchQuad},
    {"TiSwitchLed", &MakeSwitchLed},
    {"TiSlider", &MakeSlider},
    {"TiLabel", &MakeLabel},
    {"TiEdit", &MakeEdit},
    {"TiAnalogOutput", &MakeAnalogOutput},
    {"TiModeComboBox", &MakeModeComboBox},
    {"TiPanel", &MakePanel},
    {"TiPhonePad", &MakePhonePad},
    {"TiPlot", &MakePlot},
};

constexpr auto kNames = [] {
    std::array<const char*, std::size(kClasses)> names{};
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i] = kClasses[i].name;
    return names;
}();

} // namespace

InstrumentWidget* CreateInstrumentWidget(const char* className, QWidget* parent) {
    for (const InstrumentClass& kind : kClasses)
        if (className && strcasecmp(className, kind.name) == 0) return kind.make(parent);
    return nullptr;
}

std::span<const char* const> InstrumentClassNames() {
    return kNames;
}
