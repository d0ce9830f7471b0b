// CGridFindDialog: the grid's "Find" and "Replace" box. It stays open while the operator looks:
// Find Next moves the grid's current cell to the next cell holding the text (ignoring case,
// wrapping round), Replace changes the current cell and moves on, Replace All changes every
// cell; a text found nowhere gives a beep and says so. The texts are kept by the grid for the
// next time.
#pragma once

#include "mfc/dialog.h"

class CGrid;

inline constexpr UINT IDC_GRID_FIND_TEXT = 1152;
inline constexpr UINT IDC_GRID_REPLACE_TEXT = 1153;
inline constexpr UINT IDC_GRID_REPLACE = 1024;
inline constexpr UINT IDC_GRID_REPLACE_ALL = 1025;
inline constexpr UINT IDC_GRID_FIND_STATUS = 1154;

class CGridFindDialog : public CDialog {
    DECLARE_DYNAMIC(CGridFindDialog)
public:
    // `replace` shows the replacement field and its buttons.
    CGridFindDialog(CGrid& grid, bool replace, CWnd* parent = nullptr);
    ~CGridFindDialog() override;

    // The template of each mode (built once, declared in code).
    static const DialogTemplate& FindTemplate();
    static const DialogTemplate& ReplaceTemplate();

    CString m_findText;
    CString m_replaceText;
    CString m_status;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    // Enter and the "Find Next" button: the dialog stays open.
    void OnOK() override;
    void OnReplace();
    void OnReplaceAll();
    DECLARE_MESSAGE_MAP()

private:
    void ShowStatus(const CString& text);
    // The texts from the fields, kept by the grid; false (with a beep) when nothing is to be found.
    bool ReadTexts();

    CGrid& grid_;
};
