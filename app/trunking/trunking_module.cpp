// The trunking folder's install step: the trunk-tracker panels' resources and classes.
#include "mfc/precompiled.h"

#include "trunking/trunking_module.h"

#include "trunking/bearcat_views.h"
#include "trunking/tda_view.h"
#include "trunking/trunk_tracker_dma_view.h"
#include "trunking/trunk_tracker_view.h"

#include "mfc/resources.h"
#include "shell/Veltrim.h"
#include "shell/app_classes.h"
#include "shell/shell_module.h"

void InstallTrunkingWindows() {
    CResourceModule& m = VeltrimResources();
    AddTrunkTrackerForms(m);
    AddBearcatForms(m);
    AddTrunkTrackerDmaForms(m);
    AddTrunkAnalyzerForms(m);
    AddTrunkingControlRoles();
    // The radio window's chooser names these for the trunk-tracking scanners.
    NameCreatableClasses({RUNTIME_CLASS(CTrunkTrackerView), RUNTIME_CLASS(CBC780View),
                          RUNTIME_CLASS(CBC895View), RUNTIME_CLASS(CBC2052View), RUNTIME_CLASS(CBCT8View)});
    // And for the dynamic-memory scanners.
    NameCreatableClasses({RUNTIME_CLASS(CTrunkTrackerDMAView), RUNTIME_CLASS(CBC246TView),
                          RUNTIME_CLASS(CBCD396TView), RUNTIME_CLASS(CBCD996TView),
                          RUNTIME_CLASS(CBCR330View), RUNTIME_CLASS(CBCD996XTView),
                          RUNTIME_CLASS(CBCD396XTView)});
}
