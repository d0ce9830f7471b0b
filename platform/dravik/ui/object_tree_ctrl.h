// The object model's tree interface over the framework's tree control, so
// `Object::TreeInsert` can fill a `CTreeCtrl`. Each item's data is its object.
#pragma once

#include "dravik/object.h"
#include "mfc/common_controls.h"

class CObjectTreeCtrlAdapter : public ObjectTree {
public:
    explicit CObjectTreeCtrlAdapter(CTreeCtrl* tree) : tree_(tree) {}
    ObjectTreeItem InsertObjectItem(const std::string& text, int image, int selectedImage,
                                    ObjectTreeItem parent, ObjectTreeItem after, Object* object) override;

private:
    CTreeCtrl* tree_;
};
