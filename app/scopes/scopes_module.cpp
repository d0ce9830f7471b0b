// The scopes folder's install step: the spectrum analyzer, band scope, occupancy scope,
// correlator and signal data recorder window kinds, and the PCR band scope tab.
#include "mfc/precompiled.h"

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

// Each document window kind gets its dialogs, its document string, its menu and its template
// factory here, the string and the factory under the same IDR id. A new kind needs all of these,
// and its frame and view classes named as well.
void InstallScopesWindows() {
    // Held by reference, so the additions land in the program's own resources and not in a copy.
    CResourceModule& m = VeltrimResources();
    AddScopeIcons(m);
    m.AddDialog(IDD_RF_ANALYZER, RFAnalyzerFormTemplate());
    // Seven parts split by newlines, in MFC's order: window title, document name, File New name,
    // filter text, extension, registry type id and registry type name. FindScopeRig shows the
    // seventh as the title when it asks for a rig, so a part dropped or added would shift what it
    // reads.
    m.AddString(IDR_SPECTRUM_ANALYZER,
                "Spectrum Analyzer\nSpectrum\nSpectrum Analyzer\n"
                "Spectrum Analyzer Files (*.qwa)\n.qwa\nSpectrum Analyzer\nSpectrum Analyzer");
    AddSpectrumAnalyzerMenu(m);
    // Hands over the factory's address; the template is not made at this point.
    RegisterDocTemplateClass(IDR_SPECTRUM_ANALYZER, &CreateSpectrumAnalyzerTemplate);
    m.AddDialog(IDD_RF_BAND_SCOPE, RFBandScopeFormTemplate());
    // The extension stands twice, in the filter text and alone as the fifth part (.qwv here);
    // change both together.
    m.AddString(IDR_BAND_SCOPE, "RF Band Scope\nBandScope\nRF Band Scope\n"
                                "RF Band Scope Files (*.qwv)\n.qwv\nRF Band Scope\nRF Band Scope");
    AddBandScopeMenu(m);
    RegisterDocTemplateClass(IDR_BAND_SCOPE, &CreateBandScopeTemplate);
    // This kind has two dialogs, the bar and the export form, each under its own id.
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
    // The tab is no document window kind, so it has no document string, menu or template factory,
    // just its form, tips and class name.
    NameCreatableClasses({RUNTIME_CLASS(CPCRScope)});
    // The analyzer's classes and the band scope's view are named here, apart from their blocks
    // above.
    NameCreatableClasses({RUNTIME_CLASS(CSweepDoc), RUNTIME_CLASS(CRFAnalyzerFrame),
                          RUNTIME_CLASS(CRFAnalyzerView), RUNTIME_CLASS(CRFBandScopeView)});
}
