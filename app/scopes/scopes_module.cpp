#include "scopes/scopes_module.h"

#include "dravik/ui/object_doc.h"
#include "mfc/doc_template.h"
#include "mfc/resources.h"
#include "scopes/AirTimeFrame.h"
#include "scopes/IntCorFrame.h"
#include "scopes/RFAnalyzer.h"
#include "scopes/RFBandScope.h"
#include "scopes/SignalRecFrame.h"
#include "scopes/pcr_scope.h"
#include "scopes/scope_icons.h"
#include "shell/Veltrim.h"
#include "shell/app_classes.h"
#include "shell/shell_module.h"

namespace {

// While the analyzer is active its menu replaces the main one: the program's File, Window and
// Help stay, Analyzer and View are the window's own.
void AddSpectrumAnalyzerMenu(CResourceModule& m) {
    using menu::Item;
    using menu::Popup;
    using menu::Separator;
    MenuResource analyzer;
    analyzer.items = {
        MainMenuPopup("&File"),
        Popup("&Analyzer",
              {Item("&Start Analyzer", ID_ANALYZER_START), Item("&Pause Analyzer", ID_ANALYZER_PAUSE),
               Separator(), Item("&Erase Display", ID_ERASE_DISPLAY), Item("Select &Band", ID_SELECT_BAND),
               Item("Sweep Between &Markers", ID_SWEEP_BETWEEN_MARKERS),
               Item("Snap &to Band", ID_SNAP_TO_BAND)}),
        Popup("&View",
              {Item("Zoom &Normal", ID_ZOOM_NORMAL), Item("&Zoom to Fit", ID_ZOOM_TO_FIT), Separator(),
               Item("Reset &Average Trace", ID_RESET_AVERAGE), Item("Reset Ma&ximum Trace", ID_RESET_MAXIMUM),
               Item("Reset M&inimum Trace", ID_RESET_MINIMUM)}),
        MainMenuPopup("&Window"),
        MainMenuPopup("&Help"),
    };
    m.AddMenu(IDR_SPECTRUM_ANALYZER, std::move(analyzer));
}

// The band scope's menu: the program's File, Window and Help around its own Band Scope and
// View.
void AddBandScopeMenu(CResourceModule& m) {
    using menu::Item;
    using menu::Popup;
    using menu::Separator;
    MenuResource scope;
    scope.items = {
        MainMenuPopup("&File"),
        Popup("&Band Scope",
              {Item("&Start Analyzer", ID_ANALYZER_START), Item("&Pause Analyzer", ID_ANALYZER_PAUSE),
               Separator(), Item("&Erase Display", ID_ERASE_DISPLAY), Item("Select &Band", ID_SELECT_BAND),
               Separator(), Item("Lock &Out Frequency", ID_BAND_SCOPE_LOCK_OUT),
               Item("&Clear Lock-Outs", ID_BAND_SCOPE_CLEAR_LOCK_OUTS),
               Item("&Log Settings", ID_BAND_SCOPE_LOG_SETTINGS)}),
        Popup("&View", {Item("Zoom &Normal", ID_ZOOM_NORMAL), Separator(),
                        Item("Reset Ma&ximum Trace", ID_RESET_MAXIMUM),
                        Item("Reset M&inimum Trace", ID_RESET_MINIMUM)}),
        MainMenuPopup("&Window"),
        MainMenuPopup("&Help"),
    };
    m.AddMenu(IDR_BAND_SCOPE, std::move(scope));
}

CMultiDocTemplate* CreateBandScopeTemplate() {
    return new CMultiDocTemplate(IDR_BAND_SCOPE, RUNTIME_CLASS(CSweepDoc), RUNTIME_CLASS(CRFAnalyzerFrame),
                                 RUNTIME_CLASS(CRFBandScopeView));
}

CMultiDocTemplate* CreateSpectrumAnalyzerTemplate() {
    return new CMultiDocTemplate(IDR_SPECTRUM_ANALYZER, RUNTIME_CLASS(CSweepDoc),
                                 RUNTIME_CLASS(CRFAnalyzerFrame), RUNTIME_CLASS(CRFAnalyzerView));
}

// The occupancy scope's menu: the program's File, Tools, Window and Help around its Action and
// Settings, which name radio-window commands.
void AddOccupancyScopeMenu(CResourceModule& m) {
    using menu::Item;
    using menu::Popup;
    MenuResource scope;
    scope.items = {
        MainMenuPopup("&File"),
        Popup("&Action", {Item("&Clear Scan List", 27185), Item("Clear &History List", 27212)}),
        Popup("&Settings", {Item("&Logging", 27021)}),
        MainMenuPopup("&Tools"),
        MainMenuPopup("&Window"),
        MainMenuPopup("&Help"),
    };
    m.AddMenu(IDR_OCCUPANCY_SCOPE, std::move(scope));
}

CMultiDocTemplate* CreateOccupancyScopeTemplate() {
    return new CMultiDocTemplate(IDR_OCCUPANCY_SCOPE, RUNTIME_CLASS(CSweepDoc), RUNTIME_CLASS(CAirTimeFrame),
                                 RUNTIME_CLASS(CAirTimeView));
}

// The correlator's menu: its Action popup names the bar's commands and the radio window's
// Clear Scan List.
void AddCorrelatorMenu(CResourceModule& m) {
    using menu::Item;
    using menu::Popup;
    MenuResource correlator;
    correlator.items = {
        MainMenuPopup("&File"),
        Popup("&Action",
              {Item("&Start Analyzer", ID_ANALYZER_START), Item("&Pause Analyzer", ID_ANALYZER_PAUSE),
               Item("&Erase Display", ID_ANALYZER_ERASE), Item("Select &Band", ID_SELECT_BAND),
               Item("&Clear Scan List", 27185)}),
        MainMenuPopup("&Tools"),
        MainMenuPopup("&Window"),
        MainMenuPopup("&Help"),
    };
    m.AddMenu(IDR_INTERFERENCE_CORRELATOR, std::move(correlator));
}

CMultiDocTemplate* CreateCorrelatorTemplate() {
    return new CMultiDocTemplate(IDR_INTERFERENCE_CORRELATOR, RUNTIME_CLASS(CSweepDoc),
                                 RUNTIME_CLASS(CIntCorFrame), RUNTIME_CLASS(CIntCorView));
}

// The recorder's menu: its Action popup names the radio window's list commands.
void AddSignalRecorderMenu(CResourceModule& m) {
    using menu::Item;
    using menu::Popup;
    MenuResource recorder;
    recorder.items = {
        MainMenuPopup("&File"),
        Popup("&Action", {Item("&Clear Scan List", 27185), Item("Clear &History List", 27212)}),
        MainMenuPopup("&Tools"),
        MainMenuPopup("&Window"),
        MainMenuPopup("&Help"),
    };
    m.AddMenu(IDR_SIGNAL_DATA_RECORDER, std::move(recorder));
    m.AddAccelerators(IDR_SIGNAL_DATA_RECORDER,
                      {{FVIRTKEY | FCONTROL | FSHIFT, 'D', WORD(ID_SIGNAL_REC_DIAGNOSTICS)}});
}

CMultiDocTemplate* CreateSignalRecorderTemplate() {
    return new CMultiDocTemplate(IDR_SIGNAL_DATA_RECORDER, RUNTIME_CLASS(CRosterDoc),
                                 RUNTIME_CLASS(CSignalRecFrame), RUNTIME_CLASS(CSignalRecView));
}

} // namespace

void InstallScopesWindows() {
    CResourceModule& m = VeltrimResources();
    AddScopeIcons(m);
    m.AddDialog(IDD_RF_ANALYZER, RFAnalyzerFormTemplate());
    m.AddString(IDR_SPECTRUM_ANALYZER,
                "Spectrum Analyzer\nSpectrum\nSpectrum Analyzer\n"
                "Spectrum Analyzer Files (*.qwa)\n.qwa\nSpectrum Analyzer\nSpectrum Analyzer");
    AddSpectrumAnalyzerMenu(m);
    RegisterDocTemplateClass(IDR_SPECTRUM_ANALYZER, &CreateSpectrumAnalyzerTemplate);
    m.AddDialog(IDD_RF_BAND_SCOPE, RFBandScopeFormTemplate());
    m.AddString(IDR_BAND_SCOPE, "RF Band Scope\nBandScope\nRF Band Scope\n"
                                "RF Band Scope Files (*.qwv)\n.qwv\nRF Band Scope\nRF Band Scope");
    AddBandScopeMenu(m);
    RegisterDocTemplateClass(IDR_BAND_SCOPE, &CreateBandScopeTemplate);
    m.AddDialog(IDD_AIR_TIME_BAR, AirTimeBarTemplate());
    m.AddDialog(IDD_AIR_TIME_EXPORT, AirTimeExportTemplate());
    m.AddString(IDR_OCCUPANCY_SCOPE, "Band Occupancy Scope\nOccupancy\nBand Occupancy Scope\n"
                                     "Band Occupancy Scope Files (*.qwy)\n.qwy\nBand Occupancy Scope\n"
                                     "Band Occupancy Scope");
    AddOccupancyScopeMenu(m);
    RegisterDocTemplateClass(IDR_OCCUPANCY_SCOPE, &CreateOccupancyScopeTemplate);
    m.AddDialog(IDD_INT_COR_BAR, IntCorBarTemplate());
    m.AddString(
        IDR_INTERFERENCE_CORRELATOR,
        "Interference Correlator\nCorrelator\nInterference Correlator\n"
        "Interference Correlator Files (*.qww)\n.qww\nInterference Correlator\nInterference Correlator");
    AddCorrelatorMenu(m);
    RegisterDocTemplateClass(IDR_INTERFERENCE_CORRELATOR, &CreateCorrelatorTemplate);
    NameCreatableClasses(
        {RUNTIME_CLASS(CIntCorFrame), RUNTIME_CLASS(CIntCorBar), RUNTIME_CLASS(CIntCorView)});
    NameCreatableClasses(
        {RUNTIME_CLASS(CAirTimeFrame), RUNTIME_CLASS(CAirTimeBar), RUNTIME_CLASS(CAirTimeView)});
    m.AddDialog(IDD_SIGNAL_REC_VIEW, SignalRecViewTemplate());
    m.AddString(IDR_SIGNAL_DATA_RECORDER,
                "Signal Data Recorder\nRecorder\nSignal Data Recorder\n"
                "Signal Data Recorder Files (*.qwe)\n.qwe\nSignal Data Recorder\nSignal Data Recorder");
    AddSignalRecorderMenu(m);
    RegisterDocTemplateClass(IDR_SIGNAL_DATA_RECORDER, &CreateSignalRecorderTemplate);
    NameCreatableClasses(
        {RUNTIME_CLASS(CSignalRecFrame), RUNTIME_CLASS(CSignalRecView), RUNTIME_CLASS(CSignalChartView)});
    // The PCR receivers' band scope, a tab their radio windows make by class name.
    m.AddDialog(IDD_PCR_SCOPE, PCRScopeFormTemplate());
    AddPCRScopeTips(m);
    NameCreatableClasses({RUNTIME_CLASS(CPCRScope)});
    NameCreatableClasses({RUNTIME_CLASS(CSweepDoc), RUNTIME_CLASS(CRFAnalyzerFrame),
                          RUNTIME_CLASS(CRFAnalyzerView), RUNTIME_CLASS(CRFBandScopeView)});
}
