// The core library's own resources: the search tool that filters a record list.
#include "mfc/precompiled.h"

#include "mfc/resources.h"

namespace {

constexpr UINT kSearchTool = 28710, kSearchText = 27730, kSearch = 28464, kClear = 27572;

void FillDravikResources(CResourceModule& module) {
    DialogTemplate search =
        dlg::Form("Search", {
                                dlg::Line({dlg::EditText(kSearchText), dlg::DefPushButton("Search", kSearch),
                                           dlg::PushButton("Clear", kClear)}),
                            });
    module.AddDialog(kSearchTool, std::move(search));
}

ResourceModuleRegistration dravikResources("Dravik", &FillDravikResources);

} // namespace
