// The System Builder's two search dialogs. CRRTextSearch asks for one text with two options;
// CRRSearch starts the searches that need no tree item (ZIP code, call sign, system id,
// position and range). Both keep their last values in the profile section "SystemBuilder".
#pragma once

#include "mfc/dialog.h"

#include <string>

class CSystemBuilder;

inline constexpr UINT IDC_RR_SEARCH_TEXT = 27725;
inline constexpr UINT IDC_RR_PROMPT = 27922;
inline constexpr UINT IDC_RR_MATCH_CASE = 29838;
inline constexpr UINT IDC_RR_MATCH_WORDS = 29839;

inline constexpr UINT IDC_RR_ZIP_CODE = 29820;
inline constexpr UINT IDC_RR_CALLSIGN = 29822;
inline constexpr UINT IDC_RR_SYSTEM_ID = 29829;
inline constexpr UINT IDC_RR_LATITUDE = 27835;
inline constexpr UINT IDC_RR_LONGITUDE = 27838;
inline constexpr UINT IDC_RR_RANGE = 28190;
inline constexpr UINT IDC_RR_UNITS = 29831;
inline constexpr UINT IDC_RR_PICTURE = 28025;
inline constexpr UINT IDC_RR_SEARCH_ZIP = 29819;
inline constexpr UINT IDC_RR_SEARCH_CALLSIGN = 29821;
inline constexpr UINT IDC_RR_SEARCH_SYSTEM = 29828;
inline constexpr UINT IDC_RR_SEARCH_NEARBY = 29830;
inline constexpr UINT IDC_RR_POSITION = 27815;

class CRRTextSearch : public CDialog {
public:
    explicit CRRTextSearch(CWnd* parent = nullptr);

    CString searchText;
    BOOL matchCase = FALSE;
    BOOL matchWords = FALSE;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
};

class CRRSearch : public CDialog {
public:
    explicit CRRSearch(CSystemBuilder* owner);

    int zipCode = 0;
    CString callsign;
    CString systemId;
    CString latitude;
    CString longitude;
    CString range;
    CString units;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnCancel() override;
    void OnSearchZip();
    void OnSearchCallsign();
    void OnSearchSystem();
    void OnSearchNearby();
    void OnPosition();
    DECLARE_MESSAGE_MAP()

private:
    // Takes the controls' values over (a value that fails keeps the held one) and closes
    // after starting the search.
    void TakeValues();
    void Finish(int query, int a, const std::string& text1, const std::string& text2 = {},
                const std::string& text3 = {}, const std::string& text4 = {});
    void Store();

    CSystemBuilder* owner_;
};
