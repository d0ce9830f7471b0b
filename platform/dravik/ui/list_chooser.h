// CListChooser: a modal dialog whose answer is the highlighted line of one list box: OK or a
// double click takes it, nothing highlighted beeps. Subclasses fill the list and say which line
// is highlighted first; each line carries a value (its item data).
#pragma once

#include "mfc/controls.h"
#include "mfc/dialog.h"

// The chooser's template: a prompt over the list, OK and Cancel centred below; sizes in
// dialog units.
DialogTemplate ListChooserTemplate(const char* caption, const char* prompt, UINT listId, int width,
                                   int height);

class CListChooser : public CDialog {
public:
    // The chosen line's value after IDOK.
    DWORD_PTR ChosenValue() const { return chosen_; }
    bool HasChoice() const { return hasChoice_; }

protected:
    CListChooser(const DialogTemplate* dialogTemplate, CWnd* parent, UINT listId);
    // Adds the lines (AddLine) and answers the index of the line highlighted first.
    virtual int FillList() = 0;
    int AddLine(const char* text, DWORD_PTR value);

    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnListDoubleClick(UINT id);
    DECLARE_MESSAGE_MAP()

private:
    UINT listId_;
    CListBox list_;
    DWORD_PTR chosen_ = 0;
    bool hasChoice_ = false;
};
