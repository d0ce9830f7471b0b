/*
 * Carries the calls made on a wrapper to the widget behind its window. Property reads, property
 * writes and method calls all start at GetInstrument, which finds the widget and remembers its
 * cast; without one they give an empty value or FALSE. Creation runs the other way: Create passes
 * the wrapper's class name to CreateEx, and CreateWidget uses the same name to get the widget from
 * the kit's table. Window text is kept as the caption property, so it takes the same route.
 */
#include "mfc/precompiled.h"

#include "instruments/instrument_ctrl.h"

// Not the DYNCREATE form: ControlClassName is pure virtual, so this base cannot be instantiated.
IMPLEMENT_DYNAMIC(CInstrumentCtrl, CWnd)

BOOL CInstrumentCtrl::Create(LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CreateEx(0, ControlClassName(), windowName, style | WS_CHILD, rect, parent, id);
}

InstrumentWidget* CInstrumentCtrl::GetInstrument() const {
    // Every value a panel shows is set through here, many times a second: the cast is made once
    // for the widget the control has, and again only when that widget is gone or replaced.
    QWidget* widget = GetWidget();
    // The QPointer turns null when its widget is destroyed, so a new widget at the same address
    // still fails the comparison. A failed cast is remembered too, as null.
    if (!widget || castFrom_ != widget) {
        castFrom_ = widget;
        cast_ = dynamic_cast<InstrumentWidget*>(widget);
    }
    return widget ? cast_ : nullptr;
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
    // Overwrites whatever class name the caller gave, so the structure and the widget agree.
    cs.lpszClass = ControlClassName();
    return CreateInstrumentWidget(ControlClassName(), parentWidget);
}

void CInstrumentCtrl::ApplyWindowText(const CString& text) {
    SetProperty(DISPID_CAPTION, std::string(text.c_str()));
}

CString CInstrumentCtrl::ReadWindowText() const {
    return GetTextProperty(DISPID_CAPTION);
}

// Pairs with the DECLARE_DYNCREATE in the wrapper's class body; a new wrapper needs its line below
// as well as a row in kClasses.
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
VELTRIM_IMPLEMENT_INSTRUMENT(CiRotationDisplayX)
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
