#include "scan_lists/scan_lists_module.h"

#include "scan_lists/ez_search_view.h"
#include "scan_lists/group_editor/ege_frame.h"
#include "scan_lists/range_editor.h"
#include "scan_lists/scan_list_dma_view.h"
#include "scan_lists/scan_list_entry.h"
#include "scan_lists/scan_list_group_view.h"
#include "scan_lists/scan_list_roster_view.h"
#include "scan_lists/scan_list_select.h"
#include "scan_lists/scan_list_view.h"
#include "scan_lists/wizard/wizard.h"

#include "radio/RadioFrame.h"
#include "radio/radioview.h"
#include "shell/app_classes.h"
#include "shell/glyphs.h"
#include "shell/shell_module.h"

#include "dravik/profile_objects.h"
#include "mfc/resources.h"
#include "shell/Veltrim.h"

void InstallScanListsWindows() {
    static bool installed = false;
    if (!installed) {
        installed = true;
        AddScanListSelectResources();
        AddRangeEditorResources();
        AddScanListEntryResources();
        // The scan-list tabs' window icon.
        VeltrimResources().AddIcon(IDI_SCAN_LIST_ROSTER,
                                   GlyphImage(Glyph::Tabs, QColor(30, 90, 200), 32, 32));
        RegisterDocTemplateClass(IDR_RANGE_EDITOR, &CreateRangeEditorTemplate);
        // The group editor: template 30136 and its panes.
        InstallGroupEditor();
        AddWizardResources();
        NameCreatableClasses(
            {RUNTIME_CLASS(CWizardPage0), RUNTIME_CLASS(CWizardPage1), RUNTIME_CLASS(CWizardPage2),
             RUNTIME_CLASS(CWizardPage3), RUNTIME_CLASS(CWizardPage4), RUNTIME_CLASS(CWizardPage5),
             RUNTIME_CLASS(CWizardPage6), RUNTIME_CLASS(CWizardPage7), RUNTIME_CLASS(CWizardPage8),
             RUNTIME_CLASS(CWizardPage9), RUNTIME_CLASS(CWizardPage10), RUNTIME_CLASS(CWizardPage11)});
        NameCreatableClasses({RUNTIME_CLASS(CScanListView), RUNTIME_CLASS(CScanListRosterView),
                              RUNTIME_CLASS(CScanListGroupView), RUNTIME_CLASS(CRangeFrame),
                              RUNTIME_CLASS(CRangeView), RUNTIME_CLASS(CEZSearchView),
                              RUNTIME_CLASS(CScanListDMAView)});
        // The easy search grid's hints.
        CResourceModule& resources = VeltrimResources();
        for (const auto& [id, text] :
             {std::pair<UINT, const char*>{1018, "Tick to search the range, clear to skip it"},
              {1022, "The lower edge of the range"},
              {1023, "The upper edge of the range"},
              {1021, "The step between the channels searched"},
              {1005, "The mode the range is searched in"},
              {1100, "The range's title"}})
            resources.AddString(id, text);
    }
    // The set-up wizard's three callers.
    InstallWizardHooks();
}
