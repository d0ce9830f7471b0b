// CSelectRadioType: the modal list of the radio types the program supports, behind
// Radio::SelectRadio. The list shows each type's model name; OK (or a double click) takes the
// highlighted type.
#pragma once

#include "dravik/ui/list_chooser.h"

#include <vector>

inline constexpr UINT IDC_RADIO_TYPE_LIST = 29801;

class CSelectRadioType : public CListChooser {
public:
    // `selectedType` is highlighted first (0: the first entry).
    CSelectRadioType(CWnd* parent, int selectedType);

    // The types offered, in list order: the application's supported types when it has a
    // table, else every receiver the device table knows.
    const std::vector<int>& Types() const { return types_; }
    // The chosen type after IDOK, else 0.
    int SelectedType() const { return HasChoice() ? static_cast<int>(ChosenValue()) : 0; }

protected:
    int FillList() override;

private:
    std::vector<int> types_;
    int selectedType_;
};
