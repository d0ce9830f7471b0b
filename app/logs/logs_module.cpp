// The logs folder's install step: the history logs, journal, dBASE window, traffic analyzer, KML
// export, super tactical and GPS panes, and the radio windows' scan logging.
#include "mfc/precompiled.h"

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

#include "shell/MainFrm.h"

#include "mfc/resources.h"
#include "shell/Veltrim.h"
#include "shell/app_classes.h"
#include "shell/glyphs.h"
#include "shell/shell_module.h"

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

    InstallHistoryLogServices();

    // The scanning journal: its own window, and the radio window's History tab.
    AddJournalResources(m);
    RegisterDocTemplateClass(IDR_JOURNAL_WINDOW, &CreateJournalTemplate);
    NameCreatableClasses({RUNTIME_CLASS(CEnhancedLogView), RUNTIME_CLASS(CJournalFrame)});

    // The main frame's super tactical pane.
    AddSuperTacticalResources(m);
    NameCreatableClasses({RUNTIME_CLASS(CSuperTactical)});
    RegisterPaneContent(ID_PANE_SUPER_TACTICAL, PaneContentOf<CSuperTactical>());

    // The main frame's GPS pane.
    AddGpsBarResources(m);
    NameCreatableClasses({RUNTIME_CLASS(CGPSBar)});
    RegisterPaneContent(ID_PANE_GPS, PaneContentOf<CGPSBar>());
}
