/*
 * Shows the weather record of a profile and writes accepted changes straight into its bytes.
 * OnInitialUpdate fetches the record, loads the members from it and pushes them to the controls.
 * After that a handler pulls the controls back with UpdateData, stores its own part and calls
 * TellChanged. The check boxes and the mode store one byte at once, while the SAME names and codes
 * are checked together and then stored together. m_record points into the data of m_blob, and the
 * handlers store nothing while there is no record.
 */
#include "mfc/precompiled.h"

#include "profile_editor/weather_settings.h"

#include "profile_editor/drm_frame.h"

#include "shell/Veltrim.h"

#include "dravik/blob_layouts.h"
#include "dravik/profile_objects.h"
#include "dravik/scan_app.h"
#include "dravik/ui/object_doc.h"
#include "instruments/dispids.h"
#include "mfc/ddx.h"
#include "mfc/dialog_template.h"
#include "mfc/resources.h"
#include "win/dialogs.h"

#include <algorithm>

IMPLEMENT_DYNCREATE(CWeatherSettings, CEnhancedFormView)

BEGIN_MESSAGE_MAP(CWeatherSettings, CEnhancedFormView)
ON_BN_CLICKED(IDC_WX_SAME_CODES_PAGE, OnOpenSameCodesPage)
ON_BN_CLICKED(IDC_WX_ALERT_PRIORITY, OnAlertPriorityChanged)
ON_BN_CLICKED(IDC_WX_ALERT, OnAlertChanged)
ON_BN_CLICKED(IDC_WX_PRIORITY, OnPriorityChanged)
ON_CONTROL_RANGE(EN_KILLFOCUS, 100, 104, OnSameFieldLeft)
ON_CONTROL_RANGE(EN_KILLFOCUS, 110, 184, OnSameFieldLeft)
END_MESSAGE_MAP()

BEGIN_EVENTSINK_MAP(CWeatherSettings, CEnhancedFormView)
ON_EVENT(CWeatherSettings, IDC_WX_MODE, mode_combo::kEventChange, OnComboChanged, VTS_NONE)
END_EVENTSINK_MAP()

namespace {

namespace w = weather_settings_layout;

constexpr int kNameLength = 16;
constexpr size_t kCodeLength = 6;

// Ids step by 10 per code and by 1 per group: group 2, code 1 is the first id + 12, and the last
// code is the first id + 74. Offsets ending in 5 to 9 belong to no code.
UINT CodeId(int group, int code) {
    return IDC_WX_CODE_FIRST + UINT(10 * code + group);
}

DialogTemplate WeatherSettingsTemplate() {
    std::vector<dlg::FormItem> groups;
    for (int g = 0; g < w::kSameGroups; ++g) {
        std::vector<DialogControlTemplate> codes;
        for (int c = 0; c < w::kCodes; ++c)
            codes.push_back(dlg::EditText(CodeId(g, c), 0, 0, 34, 12, ES_AUTOHSCROLL | WS_TABSTOP));
        groups.push_back(dlg::Field("Group " + std::to_string(g + 1) + ":",
                                    dlg::EditText(IDC_WX_GROUP_NAME_FIRST + UINT(g), 0, 0, 80, 12), codes));
    }
    groups.push_back(dlg::Buttons({dlg::PushButton("SAME Codes...", IDC_WX_SAME_CODES_PAGE, 0, 0, 70, 14)}));
    return dlg::Form(
        "", {
                dlg::Group("Weather alerts",
                           {dlg::Field("Alert mode:", dlg::Control("", IDC_WX_MODE, "TiModeComboBox",
                                                                   WS_TABSTOP, 0, 0, 90, 12)),
                            dlg::Line({dlg::CheckBox("Weather alert", IDC_WX_ALERT),
                                       dlg::CheckBox("Weather priority", IDC_WX_PRIORITY),
                                       dlg::CheckBox("Alert priority", IDC_WX_ALERT_PRIORITY)})}),
                dlg::Group("SAME groups: name and up to eight 6-digit location codes", std::move(groups)),
            });
}

} // namespace

CWeatherSettings::CWeatherSettings() : CEnhancedFormView(IDD_WEATHER_SETTINGS) {}
CWeatherSettings::~CWeatherSettings() = default;

void CWeatherSettings::DoDataExchange(CDataExchange* dx) {
    CEnhancedFormView::DoDataExchange(dx);
    if (GetDlgItem(int(IDC_WX_ALERT_PRIORITY))) DDX_Check(dx, int(IDC_WX_ALERT_PRIORITY), m_alertPriority);
    if (GetDlgItem(int(IDC_WX_ALERT))) DDX_Check(dx, int(IDC_WX_ALERT), m_alert);
    // DDX_Control attaches the member to the control's window, which may happen once only, while
    // this method runs at every UpdateData. Hence the test for a window already attached.
    if (GetDlgItem(int(IDC_WX_MODE)) && !m_mode.m_hWnd) DDX_Control(dx, int(IDC_WX_MODE), m_mode);
    if (GetDlgItem(int(IDC_WX_PRIORITY))) DDX_Check(dx, int(IDC_WX_PRIORITY), m_priority);
    for (int g = 0; g < w::kSameGroups; ++g) {
        if (GetDlgItem(int(IDC_WX_GROUP_NAME_FIRST) + g))
            DDX_Text(dx, int(IDC_WX_GROUP_NAME_FIRST) + g, m_groupNames[size_t(g)]);
        // The codes lie in one flat array, eight to a group: group 2, code 1 is element 17.
        for (int c = 0; c < w::kCodes; ++c)
            if (GetDlgItem(int(CodeId(g, c)))) DDX_Text(dx, int(CodeId(g, c)), m_codes[size_t(8 * g + c)]);
    }
}

void CWeatherSettings::OnInitialUpdate() {
    CEnhancedFormView::OnInitialUpdate();
    auto* document = dynamic_cast<CDRMDoc*>(GetDocument());
    Root* root = document ? document->GetProfile() : nullptr;
    if (!root) return;
    m_blob = root->FetchBlob(w::kKind, 0xFF, w::kSize);
    m_record = m_blob ? m_blob->Data() : nullptr;
    if (!m_record) return;
    // Fresh slots hold 0xFF and no NUL: read no further than the slot, show nothing.
    const auto slot = [this](BlobField field) {
        const std::string text = ReadSlotText(*m_blob, field);
        return text.size() >= field.width ? std::string() : text;
    };
    for (int g = 0; g < w::kSameGroups; ++g) {
        m_groupNames[size_t(g)] = slot(w::kSameGroupName.At(g, w::kGroupStride)).c_str();
        for (int c = 0; c < w::kCodes; ++c)
            m_codes[size_t(8 * g + c)] = slot(w::SameCode(g, c)).c_str();
    }
    // Anything but zero counts as checked, so a fresh record of 0xFF shows all three boxes
    // checked.
    m_alert = m_record[w::kWxsField2.offset] != 0;
    m_alertPriority = m_record[w::kWxsField4.offset] != 0;
    m_priority = m_record[w::kWxsField3.offset] != 0;
    if (m_mode.m_hWnd) {
        m_mode.Clear();
        const char* modes[] = {"All alerts", "Emergency only", "Voice and tone", "Tone only"};
        for (long value = 0; value < 4; ++value)
            m_mode.AddItem(modes[value], value);
        // A fresh byte arrives here as 255, a value that none of the four lines carries.
        m_mode.SetSelectedItemValue(long(m_record[w::kWxsField1.offset]));
    }
    // Comes last because it copies the members to the controls; a member loaded after it would not
    // be shown.
    UpdateData(FALSE);
}

void CWeatherSettings::TellChanged() {
    if (CDocument* document = GetDocument()) document->SetModifiedFlag(TRUE);
    if (auto* document = dynamic_cast<CObjectDoc*>(GetDocument()))
        document->ShareUpdate(m_blob, nullptr, SETTINGS_CHANGED_HINT);
}

// A set flag is kept as 0xFF, not 1, the same value that a fresh record holds.
void CWeatherSettings::StoreFlag(BOOL value, int offset) {
    if (!m_record) return;
    m_record[offset] = value ? 0xFF : 0;
    TellChanged();
}

void CWeatherSettings::OnAlertPriorityChanged() {
    // This pulls in all the fields, half-typed SAME codes included, but the handler stores just
    // its own flag. The members may therefore differ from the record until the SAME check passes.
    UpdateData(TRUE);
    StoreFlag(m_alertPriority, w::kWxsField4.offset);
}

void CWeatherSettings::OnAlertChanged() {
    UpdateData(TRUE);
    StoreFlag(m_alert, w::kWxsField2.offset);
}

void CWeatherSettings::OnPriorityChanged() {
    UpdateData(TRUE);
    StoreFlag(m_priority, w::kWxsField3.offset);
}

void CWeatherSettings::OnComboChanged() {
    UpdateData(TRUE);
    if (!m_record || !m_mode.m_hWnd) return;
    m_record[w::kWxsField1.offset] = BYTE(m_mode.GetSelectedItemValue() & 0xFF);
    TellChanged();
}

void CWeatherSettings::OnSameFieldLeft(UINT id) {
    const bool name = id >= IDC_WX_GROUP_NAME_FIRST && id < IDC_WX_GROUP_NAME_FIRST + 5;
    // The id must be tested against the first code before the subtraction, which is unsigned and
    // would wrap for a smaller id. The remainder then leaves out ids in the gaps: offset 74 is
    // group 4, code 7, while offset 75 is no code.
    const bool code = id >= IDC_WX_CODE_FIRST && (id - IDC_WX_CODE_FIRST) % 10 < 5;
    if (name || code) OnSameFieldChanged();
}

void CWeatherSettings::OnSameFieldChanged() {
    // Putting the focus back on a bad code takes it from another field, whose leaving comes
    // here again: one check, one beep.
    if (m_checking) return;
    m_checking = true;
    CheckAndStoreSameGroups();
    m_checking = false;
}

// Works in two passes so that a refused code leaves the record as it was: the first pass tidies
// the names into a local array and checks the code lengths, and the second writes. An empty code
// is valid and clears its slot.
void CWeatherSettings::CheckAndStoreSameGroups() {
    UpdateData(TRUE);
    if (!m_blob) return;
    std::array<std::string, 5> names;
    for (int g = 0; g < w::kSameGroups; ++g) {
        std::string text = m_groupNames[size_t(g)].GetString();
        // Commas go before the cut, so they do not count toward the 16 characters kept.
        text.erase(std::remove(text.begin(), text.end(), ','), text.end());
        if (text.size() > kNameLength) text.resize(kNameLength);
        names[size_t(g)] = text;
        for (int c = 0; c < w::kCodes; ++c) {
            const size_t length = m_codes[size_t(8 * g + c)].GetLength();
            if (length == 0 || length == kCodeLength) continue;
            // A code is all six digits or nothing: nothing of any group is kept.
            MessageBeep(MB_ICONASTERISK);
            if (CWnd* edit = GetDlgItem(int(CodeId(g, c)))) edit->SetFocus();
            return;
        }
    }
    for (int g = 0; g < w::kSameGroups; ++g) {
        WriteSlotText(*m_blob, w::kSameGroupName.At(g, w::kGroupStride), names[size_t(g)]);
        for (int c = 0; c < w::kCodes; ++c)
            WriteSlotText(*m_blob, w::SameCode(g, c), m_codes[size_t(8 * g + c)].GetString());
    }
    TellChanged();
}

void CWeatherSettings::OnOpenSameCodesPage() {
    const std::string page =
        CScanApp::GetScanApp()->GetProfileStringA(kSameCodesSection, kSameCodesKey, kSameCodesPage);
    // A web page only: the setting is never run as a program or opened as a file.
    if (page.rfind("http://", 0) != 0 && page.rfind("https://", 0) != 0) return;
    if (auto* app = dynamic_cast<CVeltrimApp*>(AfxGetApp())) app->OpenWebPage(page, m_hWnd, "SAME Codes");
}

// The view is built from this dialog id, so the template has to be registered before a
// CWeatherSettings is created.
void AddWeatherSettingsResources(CResourceModule& module) {
    module.AddDialog(IDD_WEATHER_SETTINGS, WeatherSettingsTemplate());
}
