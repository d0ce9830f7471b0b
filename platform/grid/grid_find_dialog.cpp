/*
 * Lets the operator find and replace text in a grid, with one dialog class serving two layouts.
 * Each action starts with ReadTexts, which fetches the typed texts, keeps them on the grid for the
 * next opening and stops on an empty search. The searching and changing are left to the grid's
 * OnEditFind and OnEditReplace, and the outcome goes to the status line. OnOK does not call the
 * base class, so finding leaves the dialog open.
 */
#include "mfc/precompiled.h"

#include "grid/grid_find_dialog.h"

#include "grid/grid.h"

#include "mfc/ddx.h"
#include "win/dialogs.h"

#include <algorithm>
#include <cctype>

IMPLEMENT_DYNAMIC(CGridFindDialog, CDialog)

BEGIN_MESSAGE_MAP(CGridFindDialog, CDialog)
ON_BN_CLICKED(IDC_GRID_REPLACE, OnReplace)
ON_BN_CLICKED(IDC_GRID_REPLACE_ALL, OnReplaceAll)
END_MESSAGE_MAP()

namespace {

// The replace field exists only in the replace layout, and DoDataExchange tests for it. "Find
// Next" is the default button under IDOK, so Enter searches again.
DialogTemplate MakeTemplate(bool replace) {
    std::vector<dlg::FormItem> items = {
        dlg::Field("Find what:", dlg::EditText(IDC_GRID_FIND_TEXT, 0, 0, 150, 12))};
    if (replace)
        items.push_back(dlg::Field("Replace with:", dlg::EditText(IDC_GRID_REPLACE_TEXT, 0, 0, 150, 12)));
    items.push_back(dlg::Line({dlg::LText("", IDC_GRID_FIND_STATUS, 0, 0, 200, 10)}));
    std::vector<DialogControlTemplate> buttons = {dlg::DefPushButton("Find Next", IDOK)};
    if (replace) {
        buttons.push_back(dlg::PushButton("Replace", IDC_GRID_REPLACE));
        buttons.push_back(dlg::PushButton("Replace All", IDC_GRID_REPLACE_ALL));
    }
    buttons.push_back(dlg::PushButton("Close", IDCANCEL));
    items.push_back(dlg::Buttons(std::move(buttons)));
    return dlg::Form(replace ? "Replace" : "Find", std::move(items));
}

// Must match the way OnEditReplace searches. OnReplace takes a match here with 0 cells changed
// there as a cell that refuses the change.
bool HoldsIgnoringCase(const std::string& text, const std::string& wanted) {
    return std::search(text.begin(), text.end(), wanted.begin(), wanted.end(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           }) != text.end();
}

} // namespace

const DialogTemplate& CGridFindDialog::FindTemplate() {
    // Static, because the constructor hands CDialog a pointer to it; it is built once and stays
    // valid.
    static const DialogTemplate dialog = MakeTemplate(false);
    return dialog;
}

const DialogTemplate& CGridFindDialog::ReplaceTemplate() {
    static const DialogTemplate dialog = MakeTemplate(true);
    return dialog;
}

CGridFindDialog::CGridFindDialog(CGrid& grid, bool replace, CWnd* parent)
    : CDialog(replace ? &ReplaceTemplate() : &FindTemplate(), parent), grid_(grid) {
    m_findText = grid.m_findText;
    m_replaceText = grid.m_replaceText;
}

CGridFindDialog::~CGridFindDialog() = default;

void CGridFindDialog::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, int(IDC_GRID_FIND_TEXT), m_findText);
    // The find layout lacks this field. m_replaceText then keeps the grid's value, so ReadTexts
    // does not wipe the last replacement.
    if (GetDlgItem(int(IDC_GRID_REPLACE_TEXT))) DDX_Text(dx, int(IDC_GRID_REPLACE_TEXT), m_replaceText);
}

BOOL CGridFindDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    // Start on the cell the operator stands on: it is a likely text to look for.
    if (m_findText.IsEmpty()) {
        m_findText = grid_.QuickGetText(grid_.GetCurrentCol(), grid_.GetCurrentRow());
        // The base class has already filled the controls, so the new text has to be sent to them
        // again.
        UpdateData(FALSE);
    }
    return TRUE;
}

void CGridFindDialog::ShowStatus(const CString& text) {
    m_status = text;
    SetDlgItemText(int(IDC_GRID_FIND_STATUS), text.c_str());
}

bool CGridFindDialog::ReadTexts() {
    UpdateData(TRUE);
    // Stored before the empty check, so a cleared field is remembered as well.
    grid_.m_findText = m_findText;
    grid_.m_replaceText = m_replaceText;
    if (!m_findText.IsEmpty()) return true;
    MessageBeep(MB_ICONINFORMATION);
    ShowStatus("Type the text to find first.");
    return false;
}

void CGridFindDialog::OnOK() {
    if (!ReadTexts()) return;
    // The grid searches from the cell after the current one and moves to the match, so pressing
    // the button again walks on through the matches.
    if (grid_.OnEditFind(m_findText.c_str()) == UG_SUCCESS) {
        ShowStatus("");
    } else {
        MessageBeep(MB_ICONINFORMATION);
        ShowStatus("\"" + m_findText + "\" was not found.");
    }
}

void CGridFindDialog::OnReplace() {
    if (!ReadTexts()) return;
    const int col = grid_.GetCurrentCol();
    const long row = grid_.GetCurrentRow();
    // The current cell is replaced only when it holds the text; then on to the next one.
    if (col >= 0 && row >= 0 && HoldsIgnoringCase(grid_.QuickGetText(col, row), m_findText) &&
        grid_.OnEditReplace(m_findText.c_str(), m_replaceText.c_str(), FALSE) == 0) {
        MessageBeep(MB_ICONINFORMATION);
        ShowStatus("This cell cannot be changed.");
        // Stays on the refused cell instead of moving on, so the message and the current cell
        // belong together.
        return;
    }
    // Reached after a replacement and also when the current cell did not hold the text; both go on
    // to the next match.
    OnOK();
}

void CGridFindDialog::OnReplaceAll() {
    if (!ReadTexts()) return;
    const int changed = grid_.OnEditReplace(m_findText.c_str(), m_replaceText.c_str(), TRUE);
    if (changed == 0) MessageBeep(MB_ICONINFORMATION);
    // The number counts cells, not matches, and leaves out cells that refused the change.
    ShowStatus(changed == 1 ? CString("1 cell replaced.") : std::to_string(changed) + " cells replaced.");
}
