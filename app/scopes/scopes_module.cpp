#include "scopes/scopes_module.h"

#include "dravik/ui/object_doc.h"
#include "mfc/doc_template.h"
#include "mfc/resources.h"
#include "scopes/RFAnalyzer.h"
#include "scopes/RFBandScope.h"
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
               Separator(), Item("&Erase Display", ID_ERASE_DISPLAY), Item("Select &Band", ID_SELECT_BAND)}),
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

} // namespace

void InstallScopesWindows() {
    CResourceModule& m = VeltrimResources();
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
    NameCreatableClasses({RUNTIME_CLASS(CSweepDoc), RUNTIME_CLASS(CRFAnalyzerFrame),
                          RUNTIME_CLASS(CRFAnalyzerView), RUNTIME_CLASS(CRFBandScopeView)});
}
