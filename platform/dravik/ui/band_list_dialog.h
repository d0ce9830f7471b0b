// CBandListDialog: the modal list of the built-in band plan behind CBandSelect::SelectBand.
// Each line gives the band's name and edges; OK (or a double click) takes the highlighted band.
#pragma once

#include "mfc/controls.h"
#include "mfc/dialog.h"

inline constexpr UINT IDC_BAND_LIST = 29811;

class CBandListDialog : public CDialog {
public:
    // `frequency` picks the band highlighted first (the first band when it lies in none).
    CBandListDialog(CWnd* parent, DWORD frequency);

    // The chosen band's index in the plan after IDOK, else -1.
    int SelectedBand() const { return selected_; }

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnListDoubleClick();
    DECLARE_MESSAGE_MAP()

private:
    CListBox list_;
    DWORD frequency_;
    int selected_ = -1;
};
