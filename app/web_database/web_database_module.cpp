// The radio database folder's install step: its forms, the System Builder's template and the
// classes it lets others create by name.
#include "web_database/web_database_module.h"

#include "dravik/ui/object_doc.h"
#include "dravik/ui/window_bases.h"
#include "mfc/doc_template.h"
#include "mfc/resources.h"
#include "shell/Veltrim.h"
#include "shell/app_classes.h"
#include "shell/shell_module.h"
#include "web_database/system_builder.h"
#include "web_database/web_database_forms.h"

void InstallWebDatabaseWindows() {
    CResourceModule& m = VeltrimResources();
    m.AddDialog(IDD_SYSTEM_BUILDER, SystemBuilderForm());
    m.AddDialog(IDD_RR_SEARCH, RRSearchForm());
    m.AddDialog(IDD_RR_TEXT_SEARCH, RRTextSearchForm());
    RegisterDocTemplateClass(IDD_SYSTEM_BUILDER, [] {
        return new CMultiDocTemplate(IDD_SYSTEM_BUILDER, RUNTIME_CLASS(CGenericDoc),
                                     RUNTIME_CLASS(CGenericFrame), RUNTIME_CLASS(CSystemBuilder));
    });
    // The DMA profile window's "RR Database" tab makes the view by its class.
    NameCreatableClasses({RUNTIME_CLASS(CSystemBuilder)});
}
