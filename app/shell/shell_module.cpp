// The shell's install step: its resources, its window kinds and the classes it offers by name.
#include "shell/shell_module.h"

#include "dravik/ui/object_doc.h"
#include "dravik/ui/window_bases.h"
#include "mfc/doc_template.h"
#include "mfc/resources.h"
#include "shell/MainFrm.h"
#include "shell/Veltrim.h"
#include "shell/app_classes.h"
#include "shell/chart_view.h"
#include "shell/generic_report_view.h"
#include "shell/help_view.h"
#include "shell/poly_group_doc.h"
#include "shell/resource.h"
#include "shell/tab_view_container.h"

CResourceModule& VeltrimResources() {
    static CResourceModule* module = [] {
        auto* made = new CResourceModule("Veltrim");
        AfxAddResourceModule(made);
        return made;
    }();
    return *module;
}

void InstallShellWindows() {
    AddShellResources(VeltrimResources());
    // The Help window's template is the program's own.
    RegisterDocTemplateClass(ID_HELP_WINDOW, [] {
        return new CMultiDocTemplate(ID_HELP_WINDOW, RUNTIME_CLASS(CGenericDoc), RUNTIME_CLASS(CGenericFrame),
                                     RUNTIME_CLASS(CHelpView));
    });
    // The shell's views and documents that the later folders' windows make by name.
    AddClassNameTable("shell window bases", {"CChartView", "CGenericReportView", "CPolyGroupDoc"});
    NameCreatableClasses({RUNTIME_CLASS(CHelpView), RUNTIME_CLASS(CTabViewContainer),
                          RUNTIME_CLASS(CDockingFrameWnd), RUNTIME_CLASS(CChartView),
                          RUNTIME_CLASS(CGenericReportView), RUNTIME_CLASS(CPolyGroupDoc)});
}

MenuItemResource MainMenuPopup(const char* title) {
    if (const MenuResource* main = AfxFindMenu(IDR_MAINFRAME))
        for (const MenuItemResource& item : main->items)
            if (item.text == title) return item;
    return menu::Popup(title, {});
}
