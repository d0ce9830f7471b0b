/*
 * Adds object model nodes to the tree control and counts each insertion as a step of the current
 * long work.
 */
#include "mfc/precompiled.h"

#include "dravik/ui/object_tree_ctrl.h"

#include "dravik/ui/long_work.h"

ObjectTreeItem CObjectTreeCtrlAdapter::InsertObjectItem(const std::string& text, int image, int selectedImage,
                                                        ObjectTreeItem parent, ObjectTreeItem after,
                                                        Object* object) {
    if (!tree_) return nullptr;
    CLongWork::StepCurrent();
    // A null parent means the top level, and a null after appends behind the last sibling.
    HTREEITEM item = tree_->InsertItem(text.c_str(), image, selectedImage,
                                       parent ? static_cast<HTREEITEM>(parent) : TVI_ROOT,
                                       after ? static_cast<HTREEITEM>(after) : TVI_LAST);
    if (item) tree_->SetItemData(item, reinterpret_cast<DWORD_PTR>(object));
    return item;
}
