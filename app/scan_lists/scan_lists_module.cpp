// The scan lists' install step: the scan-list tabs' resources and classes and the range editor's
// window kind.
#include "mfc/precompiled.h"

#include "scan_lists/scan_lists_module.h"

#include "scan_lists/ez_search_view.h"
#include "scan_lists/range_editor.h"
#include "scan_lists/scan_list_dma_view.h"
#include "scan_lists/scan_list_entry.h"
#include "scan_lists/scan_list_group_view.h"
#include "scan_lists/scan_list_roster_view.h"
#include "scan_lists/scan_list_select.h"
#include "scan_lists/scan_list_view.h"

#include "radio/RadioFrame.h"
#include "radio/radioview.h"
#include "shell/app_classes.h"
#include "shell/glyphs.h"
#include "shell/shell_module.h"

#include "dravik/profile_objects.h"
#include "mfc/resources.h"
#include "shell/Veltrim.h"

// The three Add calls bring in the resources of the chooser, the range editor and the list
// entries; the icon and the hints go straight into the program's resource module.
void InstallScanListsWindows() {
    AddScanListSelectResources();
    AddRangeEditorResources();
    AddScanListEntryResources();
    // The scan-list tabs' window icon.
    VeltrimResources().AddIcon(IDI_SCAN_LIST_ROSTER, GlyphImage(Glyph::Tabs, QColor(30, 90, 200), 32, 32));
    // Passes the address of the maker function; no range editor template is built in this function
    // itself.
    RegisterDocTemplateClass(IDR_RANGE_EDITOR, &CreateRangeEditorTemplate);
    // A further view or frame that must be creatable by its class name has to be added to this
    // list.
    NameCreatableClasses({RUNTIME_CLASS(CScanListView), RUNTIME_CLASS(CScanListRosterView),
                          RUNTIME_CLASS(CScanListGroupView), RUNTIME_CLASS(CRangeFrame),
                          RUNTIME_CLASS(CRangeView), RUNTIME_CLASS(CEZSearchView),
                          RUNTIME_CLASS(CScanListDMAView)});
    // The easy search grid's hints.
    CResourceModule& resources = VeltrimResources();
    // The first entry spells out its pair type because the list's element type is deduced from it;
    // the bare braces after it convert to that type. Keep a typed entry when reordering, or the
    // loop won't compile.
    for (const auto& [id, text] :
         {std::pair<UINT, const char*>{1018, "Tick to search the range, clear to skip it"},
          {1022, "The lower edge of the range"},
          {1023, "The upper edge of the range"},
          {1021, "The step between the channels searched"},
          {1005, "The mode the range is searched in"},
          {1100, "The range's title"}})
        resources.AddString(id, text);
}
