// CObjectEdit: the modal editor of one data-model object (a channel, range, bank, site, pool,
// frequency, talk group or user ID): the object's fields in one row of an object grid, each
// edit passing the radio's checks and marking the document modified as it is made.
#pragma once

#include "grid/object_grid.h"

#include "mfc/dialog.h"

class CObjectDoc;
class Object;
class Radio;

inline constexpr UINT IDC_OBJECT_EDIT_GRID = 1200;

class CObjectEdit : public CDialog {
    DECLARE_DYNAMIC(CObjectEdit)
public:
    // `radio` and `document` may be null (the fields every radio has; no document to mark).
    CObjectEdit(Object* object, const Radio* radio, CObjectDoc* document, CWnd* parent = nullptr);
    ~CObjectEdit() override;

    static const DialogTemplate& Template();

    CObjectGrid m_grid;

protected:
    BOOL OnInitDialog() override;
    // Enter ends the grid's edit first; the box closes on the button only.
    void OnOK() override;

private:
    Object* object_;
    const Radio* radio_;
    CObjectDoc* document_;
};
