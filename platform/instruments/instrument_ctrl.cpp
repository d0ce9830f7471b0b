#include "instruments/instrument_ctrl.h"

#include "mfc/dialog_template.h"

#include <strings.h>

IMPLEMENT_DYNAMIC(CInstrumentCtrl, CWnd)

BOOL CInstrumentCtrl::Create(LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, ControlClassName(), windowName, style | WS_CHILD, rect, parent, id);
}

InstrumentWidget* CInstrumentCtrl::GetInstrument() const {
    return dynamic_cast<InstrumentWidget*>(GetWidget());
}

InstrumentValue CInstrumentCtrl::GetProperty(int dispid) const {
    InstrumentWidget* widget = GetInstrument();
    return widget ? widget->GetProperty(dispid) : InstrumentValue();
}

BOOL CInstrumentCtrl::SetProperty(int dispid, const InstrumentValue& value) {
    InstrumentWidget* widget = GetInstrument();
    return widget && widget->SetProperty(dispid, value) ? TRUE : FALSE;
}

InstrumentValue CInstrumentCtrl::InvokeMethod(int dispid, const InstrumentArgs& args) {
    InstrumentWidget* widget = GetInstrument();
    return widget ? widget->InvokeMethod(dispid, args) : InstrumentValue();
}

QWidget* CInstrumentCtrl::CreateWidget(CREATESTRUCT& cs, QWidget* parentWidget) {
    cs.lpszClass = ControlClassName();
    return CreateInstrumentWidget(ControlClassName(), parentWidget);
}

void CInstrumentCtrl::ApplyWindowText(const CString& text) {
    SetProperty(DISPID_CAPTION, std::string(text.c_str()));
}

CString CInstrumentCtrl::ReadWindowText() const {
    return GetTextProperty(DISPID_CAPTION);
}

#define VELTRIM_IMPLEMENT_INSTRUMENT(theClass) IMPLEMENT_DYNCREATE(theClass, CInstrumentCtrl)

VELTRIM_IMPLEMENT_INSTRUMENT(CiKnobX)
VELTRIM_IMPLEMENT_INSTRUMENT(CiLedRectangleX)
VELTRIM_IMPLEMENT_INSTRUMENT(CiLedBarX)
VELTRIM_IMPLEMENT_INSTRUMENT(CiLedMatrixX)
VELTRIM_IMPLEMENT_INSTRUMENT(CiLinearGaugeX)
VELTRIM_IMPLEMENT_INSTRUMENT(CiAngularGaugeX)
VELTRIM_IMPLEMENT_INSTRUMENT(CiAnalogDisplayX)
VELTRIM_IMPLEMENT_INSTRUMENT(CiCompassX)
VELTRIM_IMPLEMENT_INSTRUMENT(CiSlidingCompassX)
VELTRIM_IMPLEMENT_INSTRUMENT(CiSpectrumDisplayX)
VELTRIM_IMPLEMENT_INSTRUMENT(CiSevenSegmentAnalogX)
VELTRIM_IMPLEMENT_INSTRUMENT(CiSevenSegmentIntegerX)
VELTRIM_IMPLEMENT_INSTRUMENT(CiSevenSegmentHexadecimalX)
VELTRIM_IMPLEMENT_INSTRUMENT(CiSevenSegmentClockX)
VELTRIM_IMPLEMENT_INSTRUMENT(CiSevenSegmentClockSMPTEX)
VELTRIM_IMPLEMENT_INSTRUMENT(CiLCDMatrixX)
VELTRIM_IMPLEMENT_INSTRUMENT(CiSwitchToggleX)
VELTRIM_IMPLEMENT_INSTRUMENT(CiSwitchRockerX)
VELTRIM_IMPLEMENT_INSTRUMENT(CiSwitchSliderX)
VELTRIM_IMPLEMENT_INSTRUMENT(CiSwitchRotaryX)
VELTRIM_IMPLEMENT_INSTRUMENT(CiSwitchQuadX)
VELTRIM_IMPLEMENT_INSTRUMENT(CiSwitchLedX)
VELTRIM_IMPLEMENT_INSTRUMENT(CiSliderX)
VELTRIM_IMPLEMENT_INSTRUMENT(CiLabelX)
VELTRIM_IMPLEMENT_INSTRUMENT(CiEditX)
VELTRIM_IMPLEMENT_INSTRUMENT(CiAnalogOutputX)
VELTRIM_IMPLEMENT_INSTRUMENT(CiModeComboBoxX)
VELTRIM_IMPLEMENT_INSTRUMENT(CiPanelX)
VELTRIM_IMPLEMENT_INSTRUMENT(CiPhonePadX)
VELTRIM_IMPLEMENT_INSTRUMENT(CiPlotX)

namespace {

template <class T> CInstrumentCtrl* Make() {
    return new T;
}

struct Wrapper {
    const char* className;
    CInstrumentCtrl* (*make)();
};

constexpr Wrapper kWrappers[] = {
    {"TiKnob", &Make<CiKnobX>},
    {"TiLedRectangle", &Make<CiLedRectangleX>},
    {"TiLedBar", &Make<CiLedBarX>},
    {"TiLedMatrix", &Make<CiLedMatrixX>},
    {"TiLinearGauge", &Make<CiLinearGaugeX>},
    {"TiAngularGauge", &Make<CiAngularGaugeX>},
    {"TiAnalogDisplay", &Make<CiAnalogDisplayX>},
    {"TiCompass", &Make<CiCompassX>},
    {"TiSlidingCompass", &Make<CiSlidingCompassX>},
    {"TiSpectrumDisplay", &Make<CiSpectrumDisplayX>},
    {"TiSevenSegmentAnalog", &Make<CiSevenSegmentAnalogX>},
    {"TiSevenSegmentInteger", &Make<CiSevenSegmentIntegerX>},
    {"TiSevenSegmentHexadecimal", &Make<CiSevenSegmentHexadecimalX>},
    {"TiSevenSegmentClock", &Make<CiSevenSegmentClockX>},
    {"TiSevenSegmentClockSMPTE", &Make<CiSevenSegmentClockSMPTEX>},
    {"TiLCDMatrix", &Make<CiLCDMatrixX>},
    {"TiSwitchToggle", &Make<CiSwitchToggleX>},
    {"TiSwitchRocker", &Make<CiSwitchRockerX>},
    {"TiSwitchSlider", &Make<CiSwitchSliderX>},
    {"TiSwitchRotary", &Make<CiSwitchRotaryX>},
    {"TiSwitchQuad", &Make<CiSwitchQuadX>},
    {"TiSwitchLed", &Make<CiSwitchLedX>},
    {"TiSlider", &Make<CiSliderX>},
    {"TiLabel", &Make<CiLabelX>},
    {"TiEdit", &Make<CiEditX>},
    {"TiAnalogOutput", &Make<CiAnalogOutputX>},
    {"TiModeComboBox", &Make<CiModeComboBoxX>},
    {"TiPanel", &Make<CiPanelX>},
    {"TiPhonePad", &Make<CiPhonePadX>},
    {"TiPlot", &Make<CiPlotX>},
};

// Templates that name a kit class work as soon as the kit is loaded.
const bool registered = [] {
    RegisterInstrumentControlClasses();
    return true;
}();

} // namespace

CInstrumentCtrl* CreateInstrumentCtrl(const char* className) {
    for (const Wrapper& wrapper : kWrappers)
        if (className && strcasecmp(className, wrapper.className) == 0) return wrapper.make();
    return nullptr;
}

void RegisterInstrumentControlClasses() {
    for (const Wrapper& wrapper : kWrappers)
        AfxRegisterControlClass(wrapper.className, [make = wrapper.make]() -> CWnd* { return make(); });
}
