// Which radio a window that needs one uses: SelectRig answers at once when only one radio
// fits, else asks with the radio pick dialog, which also offers the two Multi-Radio sets "A"
// and "B" (up to 10 radios that work together) of the configuration's "MultiRadio" section.
// The answer is the chosen rig plus the chosen-rigs list, from which a multi-radio window
// takes its further radios.
#pragma once

#include "mfc/dialog.h"
#include "mfc/image_list.h"
#include "mfc/list_ctrl.h"

#include <array>
#include <string>
#include <vector>

class Rig;

// The chosen rigs of the last SelectRig: the application's list when there is one.
std::array<Rig*, 10>& ChosenRigs();

// `title` names the window about to open; a non-zero `option` offers the set-up wizard check
// box; a non-zero `radioType` offers only radios of that type. Only the low 8 bits of the
// option and type count. Null when nothing was chosen.
Rig* SelectRig(const char* title, int option, int radioType);
// The first rig whose name or profile section is `name`, compared without regard to case.
Rig* FindRigByName(const char* name);
// The first rig whose owner window is `frame`.
Rig* FindRigByFrame(CWnd* frame);

class CGlobalRigSelect : public CDialog {
public:
    // What a row of the radio list stands for.
    enum RowKind { kRadioRow, kSetARow, kSetBRow, kCancelRow };
    struct Row {
        RowKind kind;
        int eligible; // a radio row's position among the listed radios
    };

    CGlobalRigSelect(const char* title, int option, int radioType, CWnd* parent = nullptr);

    // What the row chosen (DoModal's result) stands for; the "Cancel" row past the end.
    Row RowAt(int row) const;
    int m_check = 0;

    static constexpr const char* kNoRowChosen = "Choose a radio in the list, or Cancel";

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnDoubleClick(NMHDR* header, LRESULT* result);
    DECLARE_MESSAGE_MAP()

private:
    void AddSetRow(const char* set, RowKind kind);

    std::string title_;
    int option_;
    int radioType_;
    CImageList images_;
    CListCtrl list_;
    CListCtrl legend_;
    std::vector<Row> rows_;
};
