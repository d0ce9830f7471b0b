/*
 * Shows the titles of the ten user fields and edits one field at a time, with the configuration
 * file as the only store between the two dialogs. A row's button loads that field's section into
 * the editor's members, and the editor's data exchange moves them to the controls and, on OK, back
 * with range checks. The list then writes the section, commits it and reads all titles again. An
 * edit is therefore saved when the editor closes with OK, not when the list does.
 */
#include "mfc/precompiled.h"

#include "engine/user_field_config.h"

#include "config/config_file.h"
#include "config/dialogs/dialog_ids.h"
#include "config/dialogs/dialog_support.h"
#include "engine/user_field_edit.h"
#include "win/ini.h"

#include "mfc/dc.h"
#include "mfc/ddx.h"
#include "mfc/wnd_messages.h"

#include <algorithm>
#include <cctype>
#include <iterator>

using namespace config_dialogs;

namespace {

constexpr int kFields = 10;
constexpr std::size_t kMaxText = 255;

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

} // namespace

// The range covers every id from the first button to the last, including ids between them that
// belong to no button; OnEditUserField drops those. The table's first and last entries must stay
// its lowest and highest.
BEGIN_MESSAGE_MAP(CUserFieldConfig, CDialog)
ON_COMMAND_RANGE(IDC_FIELD_BUTTONS[0], IDC_FIELD_BUTTONS[kFields - 1], OnEditUserField)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CUserFieldConfig::CUserFieldConfig(const char* iniFile, CWnd* parent)
    : CDialog(IDD_USER_FIELD_CONFIG, parent), m_iniFile(iniFile) {}

CUserFieldConfig::~CUserFieldConfig() = default;

BOOL CUserFieldConfig::OnInitDialog() {
    CDialog::OnInitDialog();
    Reload();
    return TRUE;
}

void CUserFieldConfig::Reload() {
    for (int field = 1; field <= kFields; ++field)
        SetDlgItemText(
            IDC_FIELD_ROW1 + field - 1,
            config::ReadText(m_iniFile, NumberedKey("Field", field).c_str(), "Title", "", kMaxText).c_str());
}

void CUserFieldConfig::OnEditUserField(UINT id) {
    // The position in the table gives the field number, because the ids are not consecutive: the
    // third entry is index 2, hence Field3.
    const UINT* button = std::find(std::begin(IDC_FIELD_BUTTONS), std::end(IDC_FIELD_BUTTONS), id);
    if (button == std::end(IDC_FIELD_BUTTONS)) return;
    const int field = int(button - std::begin(IDC_FIELD_BUTTONS)) + 1;
    const std::string section = NumberedKey("Field", field);
    // Points into section, which must stay alive and unchanged until the last write below.
    const char* s = section.c_str();
    // Reduces any number to a check box state of 0 or 1, so Scan=7 loads as 1.
    auto readFlag = [&](const char* key) { return config::ReadInt(m_iniFile, s, key, 0) != 0 ? 1 : 0; };

    CUserFieldEdit editor(this);
    editor.m_width = config::ReadInt(m_iniFile, s, "Width", 0);
    editor.m_column = config::ReadInt(m_iniFile, s, "Column", 0);
    editor.m_enabled = readFlag("Enabled");
    editor.m_upper = readFlag("Upper");
    // A hand-edited format that names none of the three reads as normal text.
    editor.m_format = config::ReadInt(m_iniFile, s, "Format", 0);
    if (editor.m_format < 0 || editor.m_format > 2) editor.m_format = 0;
    editor.m_scan = readFlag("Scan");
    editor.m_assist = readFlag("Assist");
    editor.m_title = config::ReadText(m_iniFile, s, "Title", "", kMaxText);
    editor.m_descr = config::ReadText(m_iniFile, s, "Descr", "", kMaxText);
    editor.m_dbase = Upper(config::ReadText(m_iniFile, s, "Dbase", "", kMaxText));
    editor.m_number = "Field " + std::to_string(field);
    // A save that cannot be written brings the editor back with the entries.
    for (;;) {
        if (editor.DoModal() != IDOK) return;
        // Each attempt gets its own batch, created before the first write and handed to
        // CommitConfiguration after the last.
        ProfileWriteBatch batch(m_iniFile);
        // The user may have typed lower case, so the conversion done on loading is repeated before
        // saving.
        editor.m_dbase = Upper(editor.m_dbase);
        config::WriteInt(m_iniFile, s, "Width", editor.m_width);
        config::WriteInt(m_iniFile, s, "Column", editor.m_column);
        config::WriteInt(m_iniFile, s, "Format", editor.m_format);
        config::WriteText(m_iniFile, s, "Title", editor.m_title);
        config::WriteText(m_iniFile, s, "Descr", editor.m_descr);
        config::WriteText(m_iniFile, s, "Dbase", editor.m_dbase);
        for (const auto& [key, flag] :
             {std::pair{"Enabled", editor.m_enabled}, std::pair{"Upper", editor.m_upper},
              std::pair{"Scan", editor.m_scan}, std::pair{"Assist", editor.m_assist}})
            config::WriteText(m_iniFile, s, key, flag ? "1" : "0");
        if (CommitConfiguration(*this, batch, m_iniFile)) break;
    }
    Reload();
}

// Paints the ten title rows white. The background colour covers the area behind the letters and
// the brush the rest of the control, so both are needed. A null control gets id 0 and falls
// through to the default.
HBRUSH CUserFieldConfig::OnCtlColor(CDC* dc, CWnd* control, UINT ctlColor) {
    const int id = control ? control->GetDlgCtrlID() : 0;
    if (id >= int(IDC_FIELD_ROW1) && id < int(IDC_FIELD_ROW1) + kFields) {
        dc->SetBkColor(RGB(255, 255, 255));
        return HBRUSH(GetStockObject(WHITE_BRUSH));
    }
    return CDialog::OnCtlColor(dc, control, ctlColor);
}

BEGIN_MESSAGE_MAP(CUserFieldEdit, CDialog)
END_MESSAGE_MAP()

CUserFieldEdit::CUserFieldEdit(CWnd* parent) : CDialog(IDD_USER_FIELD_EDIT, parent) {}

CUserFieldEdit::~CUserFieldEdit() = default;

// Runs in both directions: members to controls when the editor opens, controls to members on OK. A
// failed check on OK shows a message and abandons the exchange, so the editor stays open and later
// lines do not run.
void CUserFieldEdit::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Radio(dx, IDC_FIELD_FORMAT, m_format);
    DDX_Text(dx, IDC_FIELD_COLUMN, m_column);
    // Each range check must directly follow the exchange of its own control, to which the focus
    // returns on failure. Column comes before width, so 0 / 0 reports only the column. On opening,
    // an out-of-range 0 is shown without a message.
    DDV_MinMaxInt(dx, m_column, 1, 100);
    DDX_Check(dx, IDC_FIELD_ASSIST, m_assist);
    DDX_Check(dx, IDC_FIELD_SCAN, m_scan);
    DDX_Check(dx, IDC_FIELD_ENABLED, m_enabled);
    DDX_Check(dx, IDC_FIELD_UPPER, m_upper);
    DDX_Text(dx, IDC_FIELD_DBASE, m_dbase);
    DDX_Text(dx, IDC_FIELD_DESCR, m_descr);
    DDX_Text(dx, IDC_FIELD_TITLE, m_title);
    DDX_Text(dx, IDC_FIELD_NUMBER, m_number);
    DDX_Text(dx, IDC_FIELD_WIDTH, m_width);
    DDV_MinMaxInt(dx, m_width, 10, 500);
}
