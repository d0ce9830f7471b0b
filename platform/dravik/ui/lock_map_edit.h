// CLockMapEdit: the modal editor of a search range's lock-out map, one check per step of the
// range. The map is kept in the range's blob 53420000 (8 bytes of head, then one bit per
// step); OK writes it back and marks the document modified.
#pragma once

#include "mfc/dialog.h"
#include "mfc/list_ctrl.h"

#include <cstdint>
#include <vector>

class CObjectDoc;
class Radio;
class Range;

inline constexpr UINT IDD_LOCK_MAP_EDIT = 29812;
inline constexpr UINT IDC_LOCK_MAP_LIST = 29813;

class CLockMapEdit : public CDialog {
public:
    CLockMapEdit(Range* range, const Radio* radio, CObjectDoc* document, CWnd* parent);

    BOOL OnInitDialog() override;
    void OnOK() override;

    // The range's steps and which are locked out (empty when the range has no map to edit).
    static std::vector<bool> ReadMap(const Range& range);
    // Stores the steps' states; false when the range cannot hold a map of that many steps.
    static bool WriteMap(Range& range, const std::vector<bool>& locked);

    CListCtrl m_list;

private:
    Range* range_;
    const Radio* radio_;
    CObjectDoc* document_;
};
