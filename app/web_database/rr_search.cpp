/*
 * Runs two dialogs that load their fields from the profile when constructed and write them back
 * when closed. In the text search, OK only saves the values and ends the dialog, leaving the
 * public members for the caller to read. In the other dialog, each search button takes over the
 * controls, then has Finish start a query on the owner, save the fields and close. The position
 * button instead edits the coordinates in place and leaves the dialog open.
 */
#include "mfc/precompiled.h"

#include "web_database/rr_search.h"

#include "dravik/lat_lon.h"
#include "dravik/scan_app.h"
#include "mfc/controls.h"
#include "mfc/ddx.h"
#include "mfc/win_app.h"
#include "web_database/system_builder.h"
#include "web_database/web_database_forms.h"
#include "web_database/web_service.h"

#include <cstdio>

namespace {

// The application object must exist before either dialog is constructed, because the constructors
// already read the profile through this reference.
CScanApp& App() {
    return *CScanApp::GetScanApp();
}

CString ProfileText(const char* key, const char* fallback = "") {
    return App().GetProfileStringA(kSystemBuilderSection, key, fallback).c_str();
}

// The temporary std::string lives until the end of the call, so the pointer passed stays valid for
// the write.
void StoreText(const char* key, const CString& value) {
    App().WriteProfileStringA(kSystemBuilderSection, key, std::string(value).c_str());
}

// Six decimals are always written: 41.5 becomes "41.500000".
CString Degrees(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", value);
    return text;
}

} // namespace

// ---- CRRTextSearch ----

CRRTextSearch::CRRTextSearch(CWnd* parent) : CDialog(IDD_RR_TEXT_SEARCH, parent) {
    searchText = ProfileText("SearchText");
    matchCase = App().GetProfileIntA(kSystemBuilderSection, "SearchMatchCase", 0) != 0;
    matchWords = App().GetProfileIntA(kSystemBuilderSection, "SearchMatchWords", 0) != 0;
}

void CRRTextSearch::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_RR_SEARCH_TEXT, searchText);
    DDX_Check(dx, IDC_RR_MATCH_CASE, matchCase);
    DDX_Check(dx, IDC_RR_MATCH_WORDS, matchWords);
}

void CRRTextSearch::OnOK() {
    // When a control's value fails its check, the dialog stays open and nothing is written to the
    // profile.
    if (!UpdateData(TRUE)) return;
    App().WriteProfileInt(kSystemBuilderSection, "SearchMatchCase", matchCase ? 1 : 0);
    App().WriteProfileInt(kSystemBuilderSection, "SearchMatchWords", matchWords ? 1 : 0);
    StoreText("SearchText", searchText);
    EndDialog(IDOK);
}

// ---- CRRSearch ----

BEGIN_MESSAGE_MAP(CRRSearch, CDialog)
ON_BN_CLICKED(IDC_RR_SEARCH_ZIP, OnSearchZip)
ON_BN_CLICKED(IDC_RR_SEARCH_CALLSIGN, OnSearchCallsign)
ON_BN_CLICKED(IDC_RR_SEARCH_SYSTEM, OnSearchSystem)
ON_BN_CLICKED(IDC_RR_SEARCH_NEARBY, OnSearchNearby)
ON_BN_CLICKED(IDC_RR_POSITION, OnPosition)
END_MESSAGE_MAP()

CRRSearch::CRRSearch(CSystemBuilder* owner) : CDialog(IDD_RR_SEARCH, owner), owner_(owner) {
    zipCode = App().GetProfileIntA(kSystemBuilderSection, "SearchZipCode", 0);
    callsign = ProfileText("SearchCallsign");
    systemId = ProfileText("SearchSystemID");
    latitude = ProfileText("SearchLat");
    longitude = ProfileText("SearchLon");
    range = ProfileText("SearchRange");
    // The fallback has to match one of the entries that OnInitDialog adds to the units list.
    units = ProfileText("SearchUnits", "miles");
}

BOOL CRRSearch::OnInitDialog() {
    // The entries must be in the list before the base class runs, since its OnInitDialog copies
    // the members into the controls and the stored unit is chosen by its text.
    if (auto* unitList = dynamic_cast<CComboBox*>(GetDlgItem(IDC_RR_UNITS))) {
        unitList->AddString("miles");
        unitList->AddString("kilometers");
    }
    CDialog::OnInitDialog();
    if (auto* picture = dynamic_cast<CStatic*>(GetDlgItem(IDC_RR_PICTURE))) {
        picture->SetIcon(AfxGetApp() ? AfxGetApp()->LoadIcon(IDC_SB_SEARCH) : nullptr);
    }
    return TRUE;
}

void CRRSearch::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_RR_ZIP_CODE, zipCode);
    DDX_Text(dx, IDC_RR_CALLSIGN, callsign);
    DDX_Text(dx, IDC_RR_SYSTEM_ID, systemId);
    DDX_Text(dx, IDC_RR_LATITUDE, latitude);
    DDX_Text(dx, IDC_RR_LONGITUDE, longitude);
    DDX_Text(dx, IDC_RR_RANGE, range);
    DDX_Text(dx, IDC_RR_UNITS, units);
}

void CRRSearch::TakeValues() {
    // A value that fails its check shows the standard message; the search still starts with
    // the values the dialog holds.
    UpdateData(TRUE);
}

// Writes the members, not the controls, so a caller that wants the typed values must call
// TakeValues first.
void CRRSearch::Store() {
    App().WriteProfileInt(kSystemBuilderSection, "SearchZipCode", zipCode);
    StoreText("SearchCallsign", callsign);
    StoreText("SearchSystemID", systemId);
    StoreText("SearchLat", latitude);
    StoreText("SearchLon", longitude);
    StoreText("SearchRange", range);
    StoreText("SearchUnits", units);
}

// Only the ZIP query uses the number, and only the nearby query uses text2 to text4; the others
// send text1 alone. Without an owner no query starts, but the values are still saved and the
// dialog closes.
void CRRSearch::Finish(int query, int a, const std::string& text1, const std::string& text2,
                       const std::string& text3, const std::string& text4) {
    if (owner_ != nullptr) {
        HTREEITEM results = owner_->SearchResultsItem();
        if (query == query::ZipcodeInfo) {
            owner_->StartQuery(query, a, results, nullptr);
        } else if (query == query::FccProxCallsigns) {
            owner_->StartQuery(query, text1, text2, text3, text4, results, nullptr);
        } else {
            owner_->StartQuery(query, text1, results, nullptr);
        }
    }
    Store();
    EndDialog(IDOK);
}

void CRRSearch::OnSearchZip() {
    TakeValues();
    Finish(query::ZipcodeInfo, zipCode, {});
}

void CRRSearch::OnSearchCallsign() {
    TakeValues();
    Finish(query::FccCallsign, 0, std::string(callsign));
}

void CRRSearch::OnSearchSystem() {
    TakeValues();
    Finish(query::TrsBySysid, 0, std::string(systemId));
}

void CRRSearch::OnSearchNearby() {
    TakeValues();
    // The query gets only the first letter, "m" for miles or "k" for kilometers. An empty unit
    // gives an empty string, as substr accepts position 0 there.
    const std::string unit = std::string(units).substr(0, 1);
    Finish(query::FccProxCallsigns, 0, std::string(latitude), std::string(longitude), std::string(range),
           unit);
}

void CRRSearch::OnPosition() {
    // The controls are read first so that the editor opens at the typed position and the
    // UpdateData(FALSE) below does not overwrite newer entries in the other fields with older
    // members.
    TakeValues();
    CLatLon position(ParseDecimal(std::string(latitude).c_str()),
                     ParseDecimal(std::string(longitude).c_str()));
    // Leaving the editor without accepting keeps the coordinate texts as they were, not
    // reformatted to six decimals.
    if (!position.Edit(this)) return;
    latitude = Degrees(position.Latitude());
    longitude = Degrees(position.Longitude());
    UpdateData(FALSE);
}

// Saves the values without starting a search. The result is IDOK here and after a search alike, so
// it does not tell the caller whether a query was started.
void CRRSearch::OnOK() {
    TakeValues();
    Store();
    EndDialog(IDOK);
}

// Unlike the text search, which adds no cancel handler of its own, this dialog writes the profile
// on cancel too.
void CRRSearch::OnCancel() {
    // What the dialog holds was last taken over from the controls (a search or the position
    // editor), so typing alone and cancelling keeps the values it was opened with.
    Store();
    EndDialog(IDCANCEL);
}
