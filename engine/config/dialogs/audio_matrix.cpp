/*
 * Edits the wiring of an audio switcher: which radio feeds each input, and which sound card input
 * of which workstation each output goes to. OnInitDialog loads the device record into m_device and
 * builds one row per channel in both lists; row i stands for channel Option2 + i, and Option1 is
 * the number of channels. The connect and clear handlers change only the rows, whose item data
 * holds the radio number or the line code, and OnSelchangeAudioDevice resizes the lists for
 * another switcher type. OnOK then writes the record, the rows and each connected radio's own
 * SwitchInput key together.
 */
#include "mfc/precompiled.h"

#include "engine/audio_matrix.h"

#include "engine/audio_select.h"
#include "engine/radio_select.h"
#include "engine/scan_config.h"

#include "config/config_file.h"
#include "config/dialogs/dialog_ids.h"
#include "config/dialogs/dialog_support.h"

#include "dravik/mixer.h"

#include "dravik/device_descriptor.h"
#include "dravik/scan_app.h"
#include "mfc/ddx.h"
#include "win/dialogs.h"
#include "win/ini.h"

#include <cstdio>
#include <cstring>

using namespace config_dialogs;

namespace {

constexpr const char* kAudioMatrixSection = "AudioSwitcher";
constexpr const char* kSettings = "Settings";
// Texts are held whole, as far as the engine's reader takes them.
constexpr std::size_t kTextChars = 255;

struct Column {
    const char* title;
    int width;
};
// These widths apply until the user's own have been saved. The column counts 2 and 3 given to
// CreateColumns and SaveColumns must match these tables.
constexpr Column kInputColumns[] = {{"Switch Input", 80}, {"Audio from Radio", 216}};
constexpr Column kOutputColumns[] = {{"Switch Output", 80}, {"Sound Card Input", 100}, {"Workstation", 116}};
// NumberedKey completes these with the column index, so reordering columns would give a saved
// width to the wrong one.
constexpr const char* kInputWidthKey = "AudioMatrixInputColumn";
constexpr const char* kOutputWidthKey = "AudioMatrixOutputColumn";

// The format must take exactly one integer. The result is cut at 79 characters.
std::string Format(const char* format, unsigned number) {
    char text[80];
    std::snprintf(text, sizeof text, format, number);
    return text;
}

// The section of radio n of [Radios]; empty when there is none.
std::string RadioSection(const char* file, int n) {
    return config::ReadText(file, "Radios", NumberedKey("Radio#", n).c_str(), "", 19);
}

void CreateColumns(CListCtrl& map, const Column* columns, int count, const char* widthKey) {
    map.SetExtendedStyle(map.GetExtendedStyle() | LVS_EX_GRIDLINES);
    for (int i = 0; i < count; ++i) {
        int width = CScanApp::GetScanApp()->GetProfileIntA(kSettings, NumberedKey(widthKey, i).c_str(),
                                                           columns[i].width);
        map.InsertColumn(i, columns[i].title, LVCFMT_LEFT, width);
    }
}

void SaveColumns(const CListCtrl& map, int count, const char* widthKey) {
    for (int i = 0; i < count; ++i)
        CScanApp::GetScanApp()->WriteProfileInt(kSettings, NumberedKey(widthKey, i).c_str(),
                                                map.GetColumnWidth(i));
}

// Appends at the end, which keeps the row index equal to the channel's offset from the first
// channel. Connecting and saving both count on that, so the lists must not be sorted.
int AddRow(CListCtrl& map, const std::string& label, DWORD_PTR data) {
    int row = map.InsertItem(map.GetItemCount(), label.c_str());
    map.SetItemData(row, data);
    return row;
}

// Gives -1 when no row is selected; the callers then beep and stop.
int SelectedRow(const CListCtrl& map) {
    return map.GetNextItem(-1, LVNI_SELECTED);
}

} // namespace

BEGIN_MESSAGE_MAP(CAudioMatrix, CDialog)
ON_CBN_SELCHANGE(IDC_SWITCHER_TYPE, OnSelchangeAudioDevice)
ON_BN_CLICKED(IDC_INPUT_CONNECT, OnInputConnect)
ON_BN_CLICKED(IDC_INPUT_CLEAR, OnInputClear)
ON_BN_CLICKED(IDC_OUTPUT_CONNECT, OnOutputConnect)
ON_BN_CLICKED(IDC_OUTPUT_CLEAR, OnOutputClear)
ON_NOTIFY(NM_DBLCLK, IDC_INPUT_MAP, OnDblclkInputMap)
ON_NOTIFY(NM_DBLCLK, IDC_OUTPUT_MAP, OnDblclkOutputMap)
END_MESSAGE_MAP()

CAudioMatrix::CAudioMatrix(const char* iniFile, const char* caption, CWnd* parent)
    : CDialog(IDD_AUDIO_MATRIX, parent), m_iniFile(iniFile) {
    // A zeroed record has type 0, the same value the "No audio switch installed." entry carries.
    std::memset(&m_device, 0, sizeof m_device);
    if (caption) {
        m_caption = caption;
    } else {
        m_caption = CScanApp::GetScanApp()->ProductName() + " Audio Switching Configuration";
    }
}

void CAudioMatrix::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_SWITCHER_TYPE, m_typeList);
    DDX_Control(dx, IDC_OUTPUT_MAP, m_outputMap);
    DDX_Control(dx, IDC_INPUT_MAP, m_inputMap);
}

BOOL CAudioMatrix::OnInitDialog() {
    CDialog::OnInitDialog();
    BeginWaitCursor();
    CenterWindow();
    CreateColumns(m_inputMap, kInputColumns, 2, kInputWidthKey);
    CreateColumns(m_outputMap, kOutputColumns, 3, kOutputWidthKey);

    int none = m_typeList.AddString("No audio switch installed.");
    m_typeList.SetItemData(none, 0);
    // The type number is kept as item data because list positions do not match it: numbers without
    // a device type and devices of other classes are skipped.
    for (int type = 0; type <= kHighestRadioType; ++type) {
        const DeviceTypeInfo* info = FindDeviceType(type);
        if (!info || info->deviceClass != DEVICE_CLASS_AUDIO_SWITCHER) continue;
        std::string entry = std::string(info->shortName) + ", " + info->displayName;
        int index = m_typeList.AddString(entry.c_str());
        m_typeList.SetItemData(index, DWORD_PTR(type));
    }

    DeviceLoad(0, kAudioMatrixSection, &m_device, m_iniFile);
    // Starts from no selection, so a stored type that the list does not offer stays unselected.
    // OnSelchangeAudioDevice then returns at once and the loaded record is kept as it is.
    m_typeList.SetCurSel(-1);
    for (int i = 0; i < m_typeList.GetCount(); ++i)
        if (int(m_typeList.GetItemData(i)) == m_device.Type) m_typeList.SetCurSel(i);
    OnSelchangeAudioDevice();

    // With Option2 at 1 and Option1 at 8, rows 0 to 7 become channels 1 to 8.
    for (unsigned i = 0; i < m_device.Option1; ++i) {
        unsigned channel = m_device.Option2 + i;
        // The line code goes into the item data, since the text in column 1 is only a readable
        // summary and cannot be turned back into it.
        int out = AddRow(m_outputMap, Format("Output %u", channel),
                         DWORD_PTR(config::ReadInt(m_iniFile, kAudioMatrixSection,
                                                   Format("OutputLine%u", channel).c_str(), 0)));
        m_outputMap.SetItemText(out, 1,
                                config::ReadText(m_iniFile, kAudioMatrixSection,
                                                 Format("OutputChannel%u", channel).c_str(), "", kTextChars)
                                    .c_str());
        m_outputMap.SetItemText(out, 2,
                                config::ReadText(m_iniFile, kAudioMatrixSection,
                                                 Format("Workstation%u", channel).c_str(), "", kTextChars)
                                    .c_str());

        int radio =
            config::ReadInt(m_iniFile, kAudioMatrixSection, Format("InputChannel%u", channel).c_str(), 0);
        // Radio 0 means not connected. A number whose [Radios] entry is gone is treated the same
        // way: the row gets 0 and no text, and OK writes that 0 back.
        std::string name = radio ? RadioSection(m_iniFile, radio) : std::string();
        int in = AddRow(m_inputMap, Format("Input %u", channel), name.empty() ? 0 : DWORD_PTR(radio));
        if (name.empty()) continue;
        // The built record's Location field holds 61 characters.
        std::string location = config::ReadText(m_iniFile, name.c_str(), "Location", "", 61);
        m_inputMap.SetItemText(in, 1, (location.empty() ? name : name + ", " + location).c_str());
    }
    EndWaitCursor();
    return TRUE;
}

// Fits the record and both lists to the newly picked type. Type 0 clears everything, while another
// type fills the record with its defaults and keeps the connections of the rows that still fit.
void CAudioMatrix::OnSelchangeAudioDevice() {
    int selected = m_typeList.GetCurSel();
    if (selected < 0) return;
    int type = int(m_typeList.GetItemData(selected));
    // Picking the type already held must not reset anything, or the loaded options would be
    // replaced by defaults.
    if (type == m_device.Type) return;
    if (type == 0) {
        std::memset(&m_device, 0, sizeof m_device);
        m_inputMap.DeleteAllItems();
        m_outputMap.DeleteAllItems();
        return;
    }
    Device descriptor(type);
    descriptor.DeviceDefault(&m_device, 255);
    const int channels = descriptor.SwitcherChannels();
    for (CListCtrl* map : {&m_inputMap, &m_outputMap}) {
        // Rows go from the end, so the lower channels keep their connections: from 16 channels to
        // 8, rows 15 down to 8 are deleted. From 8 to 16, the loop below adds rows 8 to 15 without
        // a connection.
        while (map->GetItemCount() > channels)
            map->DeleteItem(map->GetItemCount() - 1);
        const char* label = map == &m_inputMap ? "Input %u" : "Output %u";
        for (int row = map->GetItemCount(); row < channels; ++row)
            AddRow(*map, Format(label, descriptor.SwitcherFirstChannel() + row), 0);
    }
}

void CAudioMatrix::OnInputConnect() {
    int row = SelectedRow(m_inputMap);
    if (row < 0) {
        MessageBeep(MB_ICONINFORMATION);
        return;
    }
    CRadioSelect select(this);
    // The row is an offset, so the first channel is added: row 2 with a first channel of 1 is
    // channel 3.
    select.m_prompt = Format("Input Channel %d Connection:", m_device.Option2 + row);
    select.m_name = m_inputMap.GetItemText(row, 1);
    select.m_radio = int(m_inputMap.GetItemData(row));
    // The row is touched only after OK, so a cancel leaves text and radio number as they were. The
    // two must change together, because the text is what the user sees and the number is what OnOK
    // writes.
    if (select.DoModal() != IDOK) return;
    m_inputMap.SetItemText(row, 1, select.m_name.c_str());
    m_inputMap.SetItemData(row, DWORD_PTR(select.m_radio));
}

void CAudioMatrix::OnInputClear() {
    int row = SelectedRow(m_inputMap);
    if (row < 0) {
        MessageBeep(MB_ICONINFORMATION);
        return;
    }
    m_inputMap.SetItemText(row, 1, "");
    // Radio 0 is what OnOK writes as no connection.
    m_inputMap.SetItemData(row, 0);
}

void CAudioMatrix::OnOutputConnect() {
    int row = SelectedRow(m_outputMap);
    if (row < 0) {
        MessageBeep(MB_ICONINFORMATION);
        return;
    }
    // Workstations sharing the file may each wire only their own sound card inputs.
    const std::string workstation = CScanApp::GetScanApp()->WorkstationName();
    CString owner = m_outputMap.GetItemText(row, 2);
    // An output without an owner is free to take. A successful change below enters this
    // workstation's name, and from then on other workstations are turned away here.
    if (!owner.empty() && owner != workstation) {
        MessageBeep(MB_ICONINFORMATION);
        MessageBox("This connection is to a different workstation. You must change it from that workstation.",
                   "Can't Change Connection", MB_OK | MB_ICONERROR);
        return;
    }
    CAudioSelect select(m_iniFile, nullptr, this);
    select.m_title = Format("Output Channel %d Connection", m_device.Option2 + row);
    select.m_audioInput = int(m_outputMap.GetItemData(row));
    if (select.DoModal() != IDOK) return;
    m_outputMap.SetItemText(row, 1, CMixer::SummarizeInput(select.m_audioInput, m_iniFile).c_str());
    m_outputMap.SetItemText(row, 2, workstation.c_str());
    // The summary is for display; this code is what the chooser starts from next time and what is
    // saved as the output's line.
    m_outputMap.SetItemData(row, DWORD_PTR(select.m_audioInput));
}

void CAudioMatrix::OnOutputClear() {
    int row = SelectedRow(m_outputMap);
    if (row < 0) {
        MessageBeep(MB_ICONINFORMATION);
        return;
    }
    // The line code stays: it is written again on OK.
    m_outputMap.SetItemText(row, 1, "");
    m_outputMap.SetItemText(row, 2, "");
}

// Works on the selected row just as the button does, with a beep when there is none.
void CAudioMatrix::OnDblclkInputMap(NMHDR*, LRESULT* result) {
    OnInputConnect();
    *result = 0;
}

void CAudioMatrix::OnDblclkOutputMap(NMHDR*, LRESULT* result) {
    OnOutputConnect();
    *result = 0;
}

// Writes everything as one batch, in an order that matters: the switcher's section is saved or
// removed first, then every radio's SwitchInput is reset, and only then are the rows written.
void CAudioMatrix::OnOK() {
    BeginWaitCursor();
    ProfileWriteBatch batch(m_iniFile); // every radio's key: one replace of the file
    if (m_device.Type != 0) {
        Device descriptor(m_device.Type);
        DeviceSave(0, kAudioMatrixSection, &m_device, &descriptor, m_iniFile);
    } else {
        // A null key removes the whole section, so no channel keys of a former switcher are left.
        // The counts below are written afterwards and would be lost if this came later.
        WritePrivateProfileStringA(kAudioMatrixSection, nullptr, nullptr, m_iniFile);
    }
    // Inputs and outputs share one count, as the two lists have a row each for every channel.
    config::WriteInt(m_iniFile, kAudioMatrixSection, "InputChannels", m_device.Option1);
    config::WriteInt(m_iniFile, kAudioMatrixSection, "OutputChannels", m_device.Option1);
    config::WriteInt(m_iniFile, kAudioMatrixSection, "FirstChannel", m_device.Option2);

    // Resets every radio before the loop below sets the connected ones; a radio taken off the
    // switch would otherwise keep its old input. Moving radio 3 from input 2 to input 5 writes 0
    // here and 5 later.
    for (int n = 1; n <= 32; ++n) {
        std::string radio = RadioSection(m_iniFile, n);
        if (!radio.empty()) config::WriteInt(m_iniFile, radio.c_str(), "SwitchInput", 0);
    }
    // A map built from a record the type list does not offer may hold fewer rows.
    for (unsigned i = 0; i < m_device.Option1; ++i) {
        unsigned channel = m_device.Option2 + i;
        if (int(i) < m_inputMap.GetItemCount()) {
            int radio = int(m_inputMap.GetItemData(int(i)));
            config::WriteInt(m_iniFile, kAudioMatrixSection, Format("InputChannel%u", channel).c_str(),
                             radio);
            // The connection is stored twice, under the switcher by channel and under the radio by
            // input. Without a radio, or when its section name is empty, only the switcher's side
            // is written.
            std::string section = radio ? RadioSection(m_iniFile, radio) : std::string();
            // If two inputs name the same radio, the higher channel is written last and stays.
            if (!section.empty()) config::WriteInt(m_iniFile, section.c_str(), "SwitchInput", int(channel));
        }
        if (int(i) < m_outputMap.GetItemCount()) {
            config::WriteText(m_iniFile, kAudioMatrixSection, Format("OutputChannel%u", channel).c_str(),
                              m_outputMap.GetItemText(int(i), 1));
            config::WriteText(m_iniFile, kAudioMatrixSection, Format("Workstation%u", channel).c_str(),
                              m_outputMap.GetItemText(int(i), 2));
            config::WriteInt(m_iniFile, kAudioMatrixSection, Format("OutputLine%u", channel).c_str(),
                             int(m_outputMap.GetItemData(int(i))));
        }
    }
    const bool saved = config_dialogs::CommitConfiguration(*this, batch, m_iniFile);
    EndWaitCursor();
    // After a failed commit the dialog stays open with its rows intact, so the user can try again
    // or cancel. Column widths are saved only once the configuration has been.
    if (!saved) return;
    SaveColumns(m_inputMap, 2, kInputWidthKey);
    SaveColumns(m_outputMap, 3, kOutputWidthKey);
    EndDialog(IDOK);
}
