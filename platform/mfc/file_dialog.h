// Choosing files and folders: CFileDialog (open or save, filters in the "Name|*.ext|...||"
// form, a default extension, multiple selection), the folder chooser that stands in for
// SHBrowseForFolder, and the directory lists of DlgDirList (in wnd.h, made here).
//
// A dialog with no starting folder of its own opens in the user's documents folder, never in
// the program's working folder. A name with a wildcard ("*.qwg"), given or typed, is a pattern:
// the list shows the files it matches and the File name box stays for a name; a pattern is never
// answered as the file chosen.
#pragma once

#include "mfc/dialog.h"
#include "mfc/object.h"

#include <string>
#include <vector>

class QFileDialog;

inline constexpr DWORD OFN_READONLY = 0x00000001;
inline constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
inline constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
inline constexpr DWORD OFN_CREATEPROMPT = 0x00002000;
inline constexpr DWORD OFN_NOREADONLYRETURN = 0x00008000;
inline constexpr DWORD OFN_EXPLORER = 0x00080000;
inline constexpr DWORD OFN_ENABLESIZING = 0x00800000;

struct OPENFILENAME {
    DWORD Flags = 0;
    DWORD nFilterIndex = 1; // 1-based, as in Windows
    LPCSTR lpstrInitialDir = nullptr;
    LPCSTR lpstrTitle = nullptr;
};

class CFileDialog : public CDialog {
    DECLARE_DYNAMIC(CFileDialog)
public:
    explicit CFileDialog(BOOL openFileDialog, LPCSTR defaultExtension = nullptr, LPCSTR fileName = nullptr,
                         DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCSTR filter = nullptr,
                         CWnd* parent = nullptr);

    // IDOK with a choice, IDCANCEL without.
    INT_PTR DoModal() override;

    CString GetPathName() const;
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;
    CString GetFolderPath() const;
    // The chosen files, one by one (OFN_ALLOWMULTISELECT).
    POSITION GetStartPosition() const;
    CString GetNextPathName(POSITION& position) const;
    OPENFILENAME& GetOFN() { return m_ofn; }

    OPENFILENAME m_ofn;

    // What the dialog is set up with before it shows (tests look at it; DoModal runs it).
    void SetUp(QFileDialog& dialog) const;

private:
    bool open_;
    std::string defaultExtension_;
    std::string fileName_;
    std::string filter_;
    std::string title_;
    std::vector<std::string> chosen_;
};

// Qt's dialogs keep their state (a file dialog's folders and side bar, a colour dialog's own
// colours) through QSettings in "QtProject.conf" of Qt's user settings folder, ~/.config unless
// told otherwise, written and read back without the writers' walk: another user's link at that
// name would be followed, and the state they planted read back. Points that folder at the
// program's own configuration folder while the walk finds it closed to others, else nowhere:
// the dialogs then start without their last state. Called as the application starts and before each dialog
// that keeps state: the folder is judged again each time, as the profile's is at each write.
void AfxKeepQtSettingsPrivate();

// Qt's name filters from a Windows filter string: "Scan lists (*.lst)|*.lst|All Files (*.*)|*.*||".
std::vector<std::string> FileDialogFilters(const char* filter);

// The folder chooser.
inline constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
inline constexpr UINT BIF_EDITBOX = 0x0010;
inline constexpr UINT BIF_NEWDIALOGSTYLE = 0x0040;
inline constexpr UINT BIF_USENEWUI = BIF_EDITBOX | BIF_NEWDIALOGSTYLE;

struct ITEMIDLIST; // a chosen folder; free it with CoTaskMemFree
using LPITEMIDLIST = ITEMIDLIST*;
using PIDLIST_ABSOLUTE = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;

struct BROWSEINFO {
    HWND hwndOwner = 0;
    LPCITEMIDLIST pidlRoot = nullptr;
    LPSTR pszDisplayName = nullptr; // MAX_PATH characters: the chosen folder's own name
    LPCSTR lpszTitle = nullptr;
    UINT ulFlags = 0;
    void* lpfn = nullptr; // callbacks are not offered
    LPARAM lParam = 0;
    int iImage = 0;
    // The folder the chooser starts in (the callback's BFFM_SETSELECTION in Windows); null:
    // the documents folder.
    LPCSTR initialFolder = nullptr;
};

// Null when the operator cancels.
LPITEMIDLIST SHBrowseForFolder(BROWSEINFO* info);
// Copies the folder's path (at most MAX_PATH characters with the terminator).
BOOL SHGetPathFromIDList(LPCITEMIDLIST item, LPSTR path);
void CoTaskMemFree(void* memory);
