// The logs folder's install step: the history logs, journal, dBASE window, traffic analyzer, KML
// export, super tactical and GPS panes, and the radio window's logging operations.
#include "logs/logs_module.h"

#include "logs/GPSBar.h"
#include "logs/TrafficView.h"
#include "logs/dbase_window.h"
#include "logs/enhancedlogview.h"
#include "logs/hist_log.h"
#include "logs/hist_view.h"
#include "logs/kml_convert.h"
#include "logs/log_tools_view.h"
#include "logs/super_tactical.h"
#include "logs/traffic_chart_view.h"

#include "radio/RadioFrame.h"
#include "radio/radioview.h"
#include "shell/MainFrm.h"
#include "shell/rig.h"

#include "dravik/scan_app.h"
#include "mfc/resources.h"
#include "shell/Veltrim.h"
#include "shell/app_classes.h"
#include "shell/glyphs.h"
#include "shell/shell_module.h"

#include <map>
#include <memory>

namespace {

// One history log per radio window, made when the frame starts and freed when it stops.
std::map<const CRadioFrame*, std::unique_ptr<CHistLog>>& FrameLogs() {
    static std::map<const CRadioFrame*, std::unique_ptr<CHistLog>> logs;
    return logs;
}

void HistoryLogStepOf(CRadioFrame& frame, HistoryLogStep step) {
    auto& logs = FrameLogs();
    switch (step) {
    case HistoryLogStep::Start: {
        auto log = std::make_unique<CHistLog>(IDD_LOG_SETTINGS, nullptr);
        const std::string name = RigNameOf(frame.m_pRig);
        log->Start(name.c_str());
        log->m_title = name + " Scan Logging";
        logs[&frame] = std::move(log);
        break;
    }
    case HistoryLogStep::Tick:
        if (CHistLog* log = RadioFrameHistoryLog(frame)) log->OnTimer();
        break;
    case HistoryLogStep::Stop:
        logs.erase(&frame);
        break;
    }
}

void LogHistoryEntry(CRadioFrame& frame, const std::string& text, Rig* rig, const scan_history_record& record,
                     const std::string& name) {
    CHistLog* log = RadioFrameHistoryLog(frame);
    if (!log) return;
    // The binary writer marks its copy; the view's record stays as it was.
    scan_history_record entry = record;
    log->LogEntry(text.empty() ? CScanApp::GetScanApp()->ApplicationLabel() : text, rig, entry, name);
}

void OpenLogSettings(CRadioFrame& frame) {
    if (CHistLog* log = RadioFrameHistoryLog(frame)) log->Settings();
}

} // namespace

CHistLog* RadioFrameHistoryLog(const CRadioFrame& frame) {
    const auto found = FrameLogs().find(&frame);
    return found == FrameLogs().end() ? nullptr : found->second.get();
}

void InstallLogsWindows() {
    CResourceModule& m = VeltrimResources();
    m.AddIcon(IDI_HISTORY_LIST, GlyphImage(Glyph::Recorder, QColor(30, 90, 200), 32, 32));
    AddLogToolsResources(m);
    // The dBASE window: its title and file filter, its "Database Tools" bar.
    m.AddString(IDR_DBASE_WINDOW, "dBASE\ndBASE\ndBASE Table\ndBASE Files (*.dbf)\n.dbf");
    m.AddString(ID_DBASE_RELOAD, "Read the table again from its file\nRefresh");
    AddGlyphToolBar(m, IDR_DBASE_TOOLS, {{ID_DBASE_RELOAD, Glyph::Document, QColor(40, 110, 200)}});
    // shapelib is always linked, so the shell always offers the "Xbase" format.
    RegisterDocTemplateClass(IDR_DBASE_WINDOW, &CreateDbaseTemplate);
    // The KML Export Tool of the main frame's Tools menu.
    AddKmlConvertResources();
    CMainFrame::kmlExportHook = &RunKmlExportTool;
    NameCreatableClasses({RUNTIME_CLASS(CDbaseDoc), RUNTIME_CLASS(CDbaseFrame), RUNTIME_CLASS(CDbaseView),
                          RUNTIME_CLASS(CGenericListView), RUNTIME_CLASS(CHistView),
                          RUNTIME_CLASS(CLogToolsView)});

    // The traffic analyzer of the Tools menu.
    AddTrafficAnalyzerResources();
    NameCreatableClasses({RUNTIME_CLASS(CTrafficDoc), RUNTIME_CLASS(CTrafficFrame),
                          RUNTIME_CLASS(CTrafficView), RUNTIME_CLASS(CTrafficChartView),
                          RUNTIME_CLASS(CTrafficSummaryView)});

    RadioServices& services = TheRadioServices();
    services.scanLog = &HistoryLogStepOf;
    services.logHit = &LogHistoryEntry;
    services.logSettings = &OpenLogSettings;

    // The scanning journal: its own window, and the radio window's History tab.
    AddJournalResources(m);
    RegisterDocTemplateClass(IDR_JOURNAL_WINDOW, &CreateJournalTemplate);
    NameCreatableClasses({RUNTIME_CLASS(CEnhancedLogView), RUNTIME_CLASS(CJournalFrame)});

    // The main frame's super tactical pane.
    AddSuperTacticalResources(m);
    NameCreatableClasses({RUNTIME_CLASS(CSuperTactical)});
    RegisterPaneContent(ID_PANE_SUPER_TACTICAL, {[]() -> CWnd* { return new CSuperTactical; },
                                                 [](CWnd* content) {
                                                     auto* view = dynamic_cast<CSuperTactical*>(content);
                                                     return view ? view->GetPaneSize() : CSize(300, 120);
                                                 }});

    // The main frame's GPS pane.
    AddGpsBarResources(m);
    NameCreatableClasses({RUNTIME_CLASS(CGPSBar)});
    RegisterPaneContent(ID_PANE_GPS, {[]() -> CWnd* { return new CGPSBar; },
                                      [](CWnd* content) {
                                          auto* view = dynamic_cast<CGPSBar*>(content);
                                          return view ? view->GetPaneSize() : CSize(300, 120);
                                      }});
}
