// CDRMSystemManager: the "Systems" tab of a DMA profile window. Three lists side by side (the
// profile's systems, the system files in the documents folder, the systems in the scanner)
// and the commands that copy and delete systems among them; it also erases the scanner,
// shows its memory report, changes the profile's device type and edits its name and comment.
#pragma once

#include "dravik/ui/window_bases.h"
#include "mfc/controls.h"
#include "mfc/gdi.h"
#include "toolkit/button.h"

#include <array>
#include <string>
#include <vector>

class CDRMFrame;
class CDRMDoc;
class CResourceModule;
class CTransfer;
class Root;
class System;

inline constexpr UINT IDD_DRM_SYSTEM_MANAGER = 29193;
inline constexpr UINT IDC_SM_DEVICE_TYPE = 28908;
inline constexpr UINT IDC_SM_REPLACE = 28905;
inline constexpr UINT IDC_SM_WRITE_OPTION = 30079;
inline constexpr UINT IDC_SM_MEMORY_FIRST = 29332; // 29332-29336: the memory report
inline constexpr UINT IDC_SM_FREE_BANKS = 29342;
inline constexpr UINT IDC_SM_SCANNER_LIST = 29195;
inline constexpr UINT IDC_SM_PROFILE_LIST = 29196;
inline constexpr UINT IDC_SM_FILE_LIST = 29194;
inline constexpr UINT IDC_SM_ERASE = 27584;
inline constexpr UINT IDC_SM_SCANNER_TO_PROFILE = 29211;
inline constexpr UINT IDC_SM_SCANNER_TO_FILES = 29210;
inline constexpr UINT IDC_SM_DELETE_SCANNER = 29214;
inline constexpr UINT IDC_SM_PROFILE_TO_SCANNER = 29207;
inline constexpr UINT IDC_SM_PROFILE_TO_FILES = 29206;
inline constexpr UINT IDC_SM_DELETE_PROFILE = 29212;
inline constexpr UINT IDC_SM_FILES_TO_SCANNER = 29215;
inline constexpr UINT IDC_SM_FILES_TO_PROFILE = 29208;
inline constexpr UINT IDC_SM_DELETE_FILES = 29213;
inline constexpr UINT IDC_SM_NAME = 27560;
inline constexpr UINT IDC_SM_COMMENT = 27590;
inline constexpr UINT IDC_SM_ALL_PROFILE = 29197;
inline constexpr UINT IDC_SM_NONE_PROFILE = 29198;
inline constexpr UINT IDC_SM_REFRESH_PROFILE = 29199;
inline constexpr UINT IDC_SM_ALL_FILES = 29200;
inline constexpr UINT IDC_SM_NONE_FILES = 29201;
inline constexpr UINT IDC_SM_REFRESH_FILES = 29202;
inline constexpr UINT IDC_SM_ALL_SCANNER = 29203;
inline constexpr UINT IDC_SM_NONE_SCANNER = 29204;
inline constexpr UINT IDC_SM_REFRESH_SCANNER = 29205;

// A system's file name: the first 16 characters of its name with control characters, ".",
// ":" and "," made blanks and slashes hyphens, trailing blanks removed, and ".qxs".
std::string SystemFileName(const std::string& name);

// What the last scanner session left for every profile window: the scanner's systems
// ("name\x01index"), its ESN and its memory report.
struct ScannerSystemState {
    std::vector<std::string> systems;
    std::string esn;
    std::array<uint32_t, 5> memoryReport{};
    uint32_t freeBanks = 0;
};
ScannerSystemState& ScannerSystems();

class CDRMSystemManager : public CEnhancedFormView {
    DECLARE_DYNCREATE(CDRMSystemManager)
public:
    CDRMSystemManager();
    ~CDRMSystemManager() override;

    void RefreshProfileList();
    void RefreshFileList();
    // The Refresh buttons: a list that reads as before says it is up to date.
    void OnRefreshProfileButton();
    void OnRefreshFilesButton();
    void OnRefreshScannerButton();
    void RefreshScannerList();
    void ShowScannerList();
    void ShowMemoryReport();

    void SelectAllProfile();
    void SelectNoneProfile();
    void SelectAllFiles();
    void SelectNoneFiles();
    void SelectAllScanner();
    void SelectNoneScanner();
    void OnCopyProfileToFiles();
    void OnCopyProfileToScanner();
    void OnCopyFilesToProfile();
    void OnCopyScannerToFiles();
    void OnCopyScannerToProfile();
    void OnCopyFilesToScanner();
    void OnDeleteFromProfile();
    void OnDeleteFiles();
    void OnDeleteFromScanner();
    void OnEraseScanner();
    void OnDeviceTypeChanged();
    void OnProfileNameChanged();
    void OnProfileCommentChanged();

    CFont m_boldFont;
    CComboBox m_deviceTypeCombo;
    BOOL m_replaceInScanner = FALSE;
    BOOL m_writeOption = TRUE;
    CString m_memoryReport[5];
    CString m_freeBanks;
    CListBox m_scannerList;
    CListBox m_profileList;
    CListBox m_fileList;
    CXTPButton m_buttons[10];
    CString m_profileName;
    CString m_profileComment;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnInitialUpdate() override;
    void OnActivateView(BOOL activate, CView* activateView, CView* deactiveView) override;
    DECLARE_MESSAGE_MAP()

private:
    Root* Profile() const;
    CDRMFrame* Frame() const;
    // Inserts a system just added to the profile into the profile tree.
    void ShowAddedSystem(Root* root, System* system);
    void RefreshQuickKeys();
    void CopyToScanner(bool fromProfile);
    void CopyFromScanner(bool toProfile);
    void SelectRange(CListBox& list, BOOL select);
    std::string DocPath(const std::string& name) const;
    bool boldFont_ = false;
};

// Form 29193.
void AddSystemManagerResources(CResourceModule& module);
