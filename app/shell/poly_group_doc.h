// CPolyGroupDoc: the group editor's document. A new group is made for the radio type the New
// Group command chose (or one the operator picks now); everything else is CGroupDoc's.
#pragma once

#include "dravik/radio.h"
#include "dravik/ui/object_doc.h"

#include <memory>

class CPolyGroupDoc : public CGroupDoc {
    DECLARE_DYNCREATE(CPolyGroupDoc)
public:
    BOOL OnNewDocument() override;
    // An opened group gets the description of its own radio type.
    BOOL OnOpenDocument(LPCSTR path) override;

    // The description of the radio the group is for.
    Radio* GetRadio() const { return radio_.get(); }

protected:
    DECLARE_MESSAGE_MAP()

private:
    std::unique_ptr<Radio> radio_;
};
