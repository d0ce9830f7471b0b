/*
 * Builds the dialog templates of the System Builder view and its two search dialogs. Each function
 * starts a DialogTemplate with title, size and window style, chains its controls on with Add and
 * returns it by value, keeping no state. InstallWebDatabaseWindows calls each one and stores the
 * result under its dialog ID, so a control ID changed here must also change in the code that looks
 * the control up.
 */
#include "mfc/precompiled.h"

#include "web_database/web_database_forms.h"

#include "web_database/rr_search.h"
#include "web_database/system_builder.h"

DialogTemplate SystemBuilderForm() {
    // WS_CHILD and the empty title suit a view hosted in a frame; the window's title comes from
    // the string resource under IDD_SYSTEM_BUILDER.
    DialogTemplate form{"", 0, 0, 260, 250, WS_CHILD};
    // ES_NUMBER restricts typing only: pasted text can still hold other characters, so whoever
    // reads these fields must check them. The tree ends at 65 + 180 = 245, 5 short of the form's
    // height.
    form.Add(dlg::LText("User name:", IDC_STATIC, 5, 7, 40, 8))
        .Add(dlg::EditText(IDC_SB_USER_NAME, 48, 5, 80, 12, ES_AUTOHSCROLL))
        .Add(dlg::LText("Password:", IDC_STATIC, 5, 22, 40, 8))
        .Add(dlg::EditText(IDC_SB_PASSWORD, 48, 20, 80, 12, ES_AUTOHSCROLL | ES_PASSWORD))
        .Add(dlg::LText("Cache days:", IDC_STATIC, 5, 37, 40, 8))
        .Add(dlg::EditText(IDC_SB_CACHE_LIMIT, 48, 35, 24, 12, ES_NUMBER))
        .Add(dlg::CheckBox("Only metro area", IDC_SB_LIMIT_METRO, 135, 6, 66, 10))
        .Add(dlg::EditText(IDC_SB_METRO_ID, 204, 5, 24, 12, ES_NUMBER))
        .Add(dlg::CheckBox("Only country", IDC_SB_LIMIT_COUNTRY, 135, 21, 66, 10))
        .Add(dlg::EditText(IDC_SB_COUNTRY_ID, 204, 20, 24, 12, ES_NUMBER))
        .Add(dlg::Control("", IDC_SB_BUSY, "TiRotationDisplay", 0, 233, 4, 22, 22))
        .Add(dlg::PushButton("Subscription", IDC_SB_SUBSCRIPTION, 78, 35, 50, 13))
        .Add(dlg::PushButton("Clear", IDC_SB_CLEAR, 135, 35, 40, 13))
        .Add(dlg::PushButton("Search", IDC_SB_SEARCH, 180, 35, 40, 13))
        .Add(dlg::Control("", IDC_SB_ACCOUNT, "TiLabel", 0, 5, 52, 250, 10))
        .Add(dlg::Control("", IDC_SB_TREE, "SysTreeView32", WS_BORDER | WS_TABSTOP, 5, 65, 250, 180));
    return form;
}

DialogTemplate RRSearchForm() {
    DialogTemplate form{
        "Search the Radio Database", 0, 0, 260, 150, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME};
    // The icon's first ID names the picture, which the module registers under IDC_SB_SEARCH, also
    // the ID of the System Builder's Search button. Latitude and longitude go without ES_NUMBER,
    // which would refuse the sign and point of -87.6. The units box's height of 60 includes its
    // dropped list.
    form.Add(dlg::Icon(IDC_SB_SEARCH, IDC_RR_PICTURE, 5, 5))
        .Add(dlg::LText("ZIP code:", IDC_STATIC, 32, 8, 45, 8))
        .Add(dlg::EditText(IDC_RR_ZIP_CODE, 80, 6, 90, 12, ES_NUMBER))
        .Add(dlg::PushButton("Search ZIP", IDC_RR_SEARCH_ZIP, 178, 5, 72, 14))
        .Add(dlg::LText("Call sign:", IDC_STATIC, 32, 26, 45, 8))
        .Add(dlg::EditText(IDC_RR_CALLSIGN, 80, 24, 90, 12, ES_AUTOHSCROLL))
        .Add(dlg::PushButton("Search call sign", IDC_RR_SEARCH_CALLSIGN, 178, 23, 72, 14))
        .Add(dlg::LText("System ID:", IDC_STATIC, 32, 44, 45, 8))
        .Add(dlg::EditText(IDC_RR_SYSTEM_ID, 80, 42, 90, 12, ES_AUTOHSCROLL))
        .Add(dlg::PushButton("Search system", IDC_RR_SEARCH_SYSTEM, 178, 41, 72, 14))
        .Add(dlg::LText("Latitude:", IDC_STATIC, 32, 62, 45, 8))
        .Add(dlg::EditText(IDC_RR_LATITUDE, 80, 60, 90, 12, ES_AUTOHSCROLL))
        .Add(dlg::PushButton("Position...", IDC_RR_POSITION, 178, 59, 72, 14))
        .Add(dlg::LText("Longitude:", IDC_STATIC, 32, 80, 45, 8))
        .Add(dlg::EditText(IDC_RR_LONGITUDE, 80, 78, 90, 12, ES_AUTOHSCROLL))
        .Add(dlg::LText("Range:", IDC_STATIC, 32, 98, 45, 8))
        .Add(dlg::EditText(IDC_RR_RANGE, 80, 96, 30, 12, ES_AUTOHSCROLL))
        .Add(dlg::ComboBox(IDC_RR_UNITS, 114, 96, 56, 60, CBS_DROPDOWN | WS_VSCROLL))
        .Add(dlg::PushButton("Search nearby", IDC_RR_SEARCH_NEARBY, 178, 95, 72, 14))
        .Add(dlg::DefPushButton("OK", IDOK, 145, 128, 50, 14))
        .Add(dlg::PushButton("Cancel", IDCANCEL, 200, 128, 50, 14));
    return form;
}

DialogTemplate RRTextSearchForm() {
    DialogTemplate form{"Search", 0, 0, 200, 80, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME};
    // The prompt has its own ID, unlike the IDC_STATIC labels, so code can find it and change its
    // text. Enter presses OK, the default button.
    form.Add(dlg::LText("Enter text to search for:", IDC_RR_PROMPT, 5, 6, 190, 8))
        .Add(dlg::EditText(IDC_RR_SEARCH_TEXT, 5, 17, 190, 12, ES_AUTOHSCROLL))
        .Add(dlg::CheckBox("Match case", IDC_RR_MATCH_CASE, 5, 35, 90, 10))
        .Add(dlg::CheckBox("Match whole words", IDC_RR_MATCH_WORDS, 100, 35, 95, 10))
        .Add(dlg::DefPushButton("OK", IDOK, 90, 60, 50, 14))
        .Add(dlg::PushButton("Cancel", IDCANCEL, 145, 60, 50, 14));
    return form;
}
