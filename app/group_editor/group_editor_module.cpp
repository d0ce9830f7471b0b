// The group editor's install step: its resources, its window kind and its panes' classes.
#include "mfc/precompiled.h"

#include "group_editor/group_editor_module.h"

#include "group_editor/ege_frame.h"
#include "group_editor/ege_object_view.h"
#include "group_editor/ege_settings_view.h"
#include "group_editor/ege_tree_view.h"

#include "mfc/resources.h"
#include "shell/Veltrim.h"
#include "shell/app_classes.h"
#include "shell/resource.h"
#include "shell/shell_module.h"

// Ties the editor's resources to the template created for IDR_GROUP_EDITOR, which callers later
// fetch by that same ID. The frame and its three views are named together through their runtime
// classes, so a pane class added to the editor belongs in this list too.
void InstallGroupEditorWindows() {
    AddGroupEditorResources(VeltrimResources());
    RegisterDocTemplateClass(IDR_GROUP_EDITOR, &CreateGroupEditorTemplate);
    NameCreatableClasses({RUNTIME_CLASS(CEGEFrame), RUNTIME_CLASS(CEGETreeView),
                          RUNTIME_CLASS(CEGEObjectView), RUNTIME_CLASS(CEGESettingsView)});
}
