// CBandListDialog: the modal list of the built-in band plan behind CBandSelect::SelectBand.
// Each line gives the band's name and edges; OK (or a double click) takes the highlighted band.
#pragma once

#include "dravik/ui/list_chooser.h"

inline constexpr UINT IDC_BAND_LIST = 29811;

class CBandListDialog : public CListChooser {
public:
    // `frequency` picks the band highlighted first (the first band when it lies in none).
    CBandListDialog(CWnd* parent, DWORD frequency);

    // The chosen band's index in the plan after IDOK, else -1.
    int SelectedBand() const { return HasChoice() ? static_cast<int>(ChosenValue()) : -1; }

protected:
    int FillList() override;

private:
    DWORD frequency_;
};
