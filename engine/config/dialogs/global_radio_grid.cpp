/*
 * Shows device records as rows of a grid and lets the user edit them in place. Load draws a row
 * and stores the record's address in its cells. The notify and edit handlers get that address back
 * through RecordOf, change the record directly in memory, and mostly finish with RebuildRow so
 * that dependent cells follow. OnSetup has to run before Load, because it builds the fonts and the
 * choice lists that Load puts into the drop cells.
 */
#include "mfc/precompiled.h"

#include "engine/global_radio_grid.h"

#include "config/config_file.h"
#include "config/dialogs/dialog_support.h"
#include "engine/audio_select.h"
#include "engine/device_config.h"
#include "engine/global_radio_config.h"
#include "engine/scan_records.h"

// The mixer first: the recording layout it brings names a type that the descriptor
// header's field accessor would otherwise hide.
#include "dravik/mixer.h"

#include "dravik/device_descriptor.h"
#include "dravik/scan_app.h"
#include "dravik/sub_string.h"
#include "mfc/gdi.h"
#include "win/dialogs.h"

#include <QApplication>
#include <QFont>

#include <cstdio>
#include <cstring>
#include <memory>

IMPLEMENT_DYNAMIC(CGlobalRadioGrid, CGrid)

BEGIN_MESSAGE_MAP(CGlobalRadioGrid, CGrid)
END_MESSAGE_MAP()

namespace {

constexpr const char* kConnectKinds =
    "Local\nDial-Up\nNetwork\nRemote Agent\nIEEE-488\nNet Dial-Up\nNet via Remote Agent\n";
// The line number is the value kept in ExternalTunePriority. A new entry also needs a larger count
// in the LineOf call of OnCellTypeNotify.
constexpr const char* kAffiliations = "None\nTCI#1\nTCI#2\nTCI#3\nTCI#4\nTCI#5\nTCI#6\nTCI#7\nTCI#8\n";
// Limits both the search for a chosen kind and the switch in SetupNetworkColumns, so it must equal
// the number of lines in kConnectKinds.
constexpr int kConnectKindCount = 7;
// Filled in when a host name is typed while the record's IPPort is still 0.
constexpr WORD kDefaultAgentPort = 3101;

enum : BYTE { kLocal, kDialUp, kNetwork, kRemoteAgent, kGpib, kNetDialUp, kNetViaAgent };

// Indexed by the column constants, as are the hints and widths below, so all three tables must
// keep the same column order.
constexpr const char* kHeadings[CGlobalRadioGrid::kColumns] = {
    "Name", "Type", "Setup", "Auto", "ID", "Connection", "Host", "Port", "Audio", "Affil", "Info"};
constexpr const char* kHints[CGlobalRadioGrid::kColumns] = {"Name or Location",
                                                            "Device Type",
                                                            "View or Change Device Settings",
                                                            "Automatically Start this Device",
                                                            "Device Identifier",
                                                            "Select Connection Type",
                                                            "Remote Host Name or IP Address",
                                                            "Select COM or Remote Host Port",
                                                            "Select Audio Input Line",
                                                            "Radio to Decoder Affiliation",
                                                            "Device Description"};
constexpr int kDefaultWidths[CGlobalRadioGrid::kColumns] = {130, 90, 40, 45, 110, 120, 120, 70, 140, 60, 220};

constexpr DWORD kAutoStart = 0x10; // Flags bit: start the device with the program

// The cells that act (Setup button, Auto box, drop lists) sit on the menu colour.
COLORREF MenuColor() {
    return GetSysColor(COLOR_BTNFACE);
}

// Decides which cells of a row can be edited: the name, the Auto box, the audio choice and the
// affiliation list are for these classes only.
bool IsRadio(const Device& descriptor) {
    return descriptor.DeviceClass() == DEVICE_CLASS_RADIO ||
           descriptor.DeviceClass() == DEVICE_CLASS_DECODING_RADIO;
}

// The first line of the list text that equals `text`; 0 when none does.
int LineOf(const char* list, const CString& text, int lines) {
    for (int line = 0; line < lines; ++line)
        if (SubString(list, line) == text) return line;
    // 0 is also the number of the first line, so a caller cannot tell a miss from a real choice of
    // "Local" or "None".
    return 0;
}

CString GlobalRadioGridFormat(const char* format, unsigned value) {
    // The longest text made here, "Switcher Channel " with a ten-digit number, takes 27 characters
    // and a terminator. Longer results would be cut at 31 characters.
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Both ends are included and each number gets its own line, the form the drop lists take. A skip
// value outside the range leaves nothing out.
CString NumberList(int first, int last, int skip) {
    CString list;
    for (int n = first; n <= last; ++n)
        if (n != skip) list += std::to_string(n) + "\n";
    return list;
}

} // namespace

CGlobalRadioGrid::CGlobalRadioGrid() = default;
CGlobalRadioGrid::~CGlobalRadioGrid() = default;

void CGlobalRadioGrid::LocationCleanup(CString& text) {
    // The leading :: selects the free function; without it the name would find this member.
    text = ::LocationCleanup(text);
}

void CGlobalRadioGrid::OnSetup() {
    // 21 is the controller's own address on the bus.
    m_gpibAddresses = NumberList(1, 30, 21);
    // -1 lies outside the range, so all 32 ports are listed.
    m_agentPorts = NumberList(10001, 10032, -1);

    SetGridIdent("GlobalRadioConfig");
    PreSetup();

    const AppFontSpec& wanted = CScanApp::GetScanApp()->m_applicationFont;
    QFont font = QApplication::font();
    // With no face configured, the family of Qt's application font stays in use.
    if (!wanted.face.empty()) font.setFamily(QString::fromStdString(wanted.face));
    font.setPixelSize(10);
    font.setWeight(QFont::Normal);
    m_font.SetQFont(font);
    // The same QFont is reused with only its weight changed, which keeps the two fonts equal in
    // face and size.
    font.setWeight(QFont::Bold);
    m_boldFont.SetQFont(font);
    SetDefFont(&m_font);

    // The drop list shows this member, but a choice is looked up in kConnectKinds, so the two
    // texts must stay identical.
    m_connectKinds = kConnectKinds;

    SetNumberSheets(1);
    SetUniformRowHeight(TRUE);
    SetNumberCols(kColumns);
    SetNumberRows(32);
    EnableCellOverLap(FALSE);

    CUGCell cell;
    // Row -1 holds the column headings and column -1 the row numbers, so this is the corner cell.
    GetCell(-1, -1, &cell);
    cell.SetText("X");
    cell.SetFont(&m_boldFont);
    SetCell(-1, -1, &cell);
    for (int col : {kSetup, kAuto, kName, kType, kId, kConnection, kHost, kPort, kAudio, kAffil, kInfo}) {
        GetCell(col, -1, &cell);
        cell.SetText(kHeadings[col]);
        cell.SetFont(&m_boldFont);
        SetCell(col, -1, &cell);
        RestoreColWidth(col, kDefaultWidths[col]);
    }
    PostSetup();
}

// Returns null when the cell cannot be read or carries no record, which is how Load marks empty
// rows. The grid only borrows the pointer, so a record must stay in place for as long as its row
// refers to it.
device* CGlobalRadioGrid::RecordOf(int col, long row) const {
    CUGCell cell;
    if (GetCell(col, row, &cell) != UG_SUCCESS) return nullptr;
    return reinterpret_cast<device*>(cell.GetParam());
}

// Draws a whole row. A missing record or descriptor gives a blank, read-only row. Otherwise the
// plain look is stored first, and cells that need a button, box or list are changed and stored a
// second time.
void CGlobalRadioGrid::Load(long row, device* record, Device* descriptor) {
    CUGCell cell;
    GetCell(-1, row, &cell);
    cell.SetText(std::to_string(row + 1).c_str());
    // The row number cell keeps the record even when there is no descriptor, unlike the other
    // cells of the row.
    cell.SetParam(LONG_PTR(record));
    SetCell(-1, row, &cell);

    // Every cell starts from the plain look, whatever the row showed before.
    auto plain = [&](int col, const CString& text, bool readOnly) {
        // The returned cell is a copy of what was just stored, so a caller that changes it must
        // call SetCell again.
        CUGCell c;
        GetCell(col, row, &c);
        c.SetText(text.c_str());
        c.SetLabelText("");
        // A zero parameter makes RecordOf return null, and the handlers then leave the cell alone.
        c.SetParam(record && descriptor ? LONG_PTR(record) : 0);
        c.SetReadOnly(readOnly);
        c.SetCellType(GRID_CELL_TEXT);
        c.SetCellTypeEx(0);
        c.SetAlignment(GRID_ALIGN_LEFT);
        c.SetBorder(0);
        c.SetFont(nullptr);
        c.SetBackColor(RGB(255, 255, 255));
        SetCell(col, row, &c);
        return c;
    };

    if (!record || !descriptor) {
        for (int col = 0; col < kColumns; ++col)
            plain(col, "", true);
        return;
    }
    const bool radio = IsRadio(*descriptor);

    // The kit's read-only cells take no clicks: the button and the browse cells stay active,
    // and OnEditStart keeps their text from being typed over.
    CUGCell setup = plain(kSetup, ">>>", false);
    setup.SetCellType(GRID_CELL_BUTTON);
    setup.SetFont(&m_boldFont);
    setup.SetBackColor(MenuColor());
    setup.SetAlignment(GRID_ALIGN_CENTER | GRID_ALIGN_VCENTER);
    setup.SetBorder(GRID_BORDER_RAISED);
    SetCell(kSetup, row, &setup);

    plain(kName, config::FieldText(record->Location, sizeof record->Location), !radio);
    plain(kType, descriptor->ShortName(), true);

    if (radio) {
        CUGCell autoStart = plain(kAuto, "", false);
        // Only this bit counts: Flags of 0x13 reads as on, 0x03 as off.
        const bool on = record->Flags & kAutoStart;
        autoStart.SetCellType(GRID_CELL_CHECKBOX);
        autoStart.SetCellTypeEx(GRID_EXT_CHECK_LABEL);
        autoStart.SetNumber(on ? 1 : 0);
        autoStart.SetLabelText(on ? "On" : "Off");
        autoStart.SetBackColor(MenuColor());
        SetCell(kAuto, row, &autoStart);
    } else {
        // The blank Auto cell of a device that is not a radio holds no record.
        CUGCell blank = plain(kAuto, "", true);
        // plain has just stored the record here, so it has to be cleared again for notifications
        // from this cell to be ignored.
        blank.SetParam(0);
        SetCell(kAuto, row, &blank);
    }

    plain(kId, config::FieldText(record->radio_name, sizeof record->radio_name), true);

    CUGCell connection = plain(kConnection, SubString(m_connectKinds.c_str(), record->ConnectType), false);
    connection.SetCellType(GRID_CELL_DROPLIST);
    connection.SetLabelText(m_connectKinds.c_str());
    connection.SetBackColor(MenuColor());
    SetCell(kConnection, row, &connection);

    // Host and Port do not pass through plain in a filled row; this call gives them their record,
    // text and cell type.
    SetupNetworkColumns(record, row);

    if (radio) {
        // A nonzero switcher input takes the place of the mixer's summary: 3 shows "Switcher
        // Channel 3".
        CString audio = record->SwitchInput
                            ? GlobalRadioGridFormat("Switcher Channel %u", record->SwitchInput)
                            : CString(CMixer::SummarizeInput(record->AudioInput, m_iniFile));
        CUGCell cell8 = plain(kAudio, audio, false);
        cell8.SetCellType(GRID_CELL_BROWSE);
        SetCell(kAudio, row, &cell8);
    } else {
        plain(kAudio, "N/A", true);
    }
    plain(kInfo, descriptor->Description(), true);

    // The affiliation can be chosen only for a radio while m_externalTune is set; other rows show
    // it as fixed text.
    if (radio && m_externalTune) {
        CUGCell affil = plain(kAffil, SubString(kAffiliations, record->ExternalTunePriority), false);
        affil.SetCellType(GRID_CELL_DROPLIST);
        affil.SetLabelText(kAffiliations);
        affil.SetBackColor(MenuColor());
        SetCell(kAffil, row, &affil);
    } else {
        CString affiliation = CGlobalRadioConfig::Affiliation(*record);
        plain(kAffil, affiliation.empty() ? CString("None") : affiliation, true);
    }
}

// Redraws Host and Port to suit the record's connection type. Local and dial-up use a port name,
// the network kinds use host_name and IPPort, and kGpib uses Port.
void CGlobalRadioGrid::SetupNetworkColumns(device* record, long row) {
    if (!record) return;
    CUGCell host, port;
    GetCell(kHost, row, &host);
    GetCell(kPort, row, &port);
    host.SetParam(LONG_PTR(record));
    port.SetParam(LONG_PTR(record));
    // A kind beyond the list keeps the cells' look.
    if (record->ConnectType < kConnectKindCount) {
        // Sets all five properties each time, so that no list or read-only state is left from the
        // previous kind. It clears the label text, which holds a drop list's choices, so the list
        // must be assigned after this call.
        auto reset = [](CUGCell& cell, const CString& text, int type, long ex, bool readOnly) {
            cell.SetText(text.c_str());
            cell.SetLabelText("");
            cell.SetCellType(type);
            cell.SetCellTypeEx(ex);
            cell.SetReadOnly(readOnly);
        };
        const CString address = config::FieldText(record->host_name, sizeof record->host_name);
        const CString ipPort = GlobalRadioGridFormat("%u", record->IPPort);
        switch (record->ConnectType) {
        case kLocal:
        case kDialUp:
            reset(host, record->ConnectType == kLocal ? "Local" : "Dial-Up", GRID_CELL_TEXT, 0, true);
            // A plain drop list takes no typing; it must take clicks.
            reset(port, config::FieldText(record->PortName, sizeof record->PortName), GRID_CELL_DROPLIST, 0,
                  false);
            port.SetLabelText(m_comPorts.c_str());
            break;
        case kNetwork:
        case kNetDialUp:
            reset(host, address, GRID_CELL_TEXT, 0, false);
            reset(port, ipPort, GRID_CELL_TEXT, 0, false);
            break;
        case kRemoteAgent:
        case kNetViaAgent:
            // Only this kind gets a browse cell for the host; its notification opens the remote
            // address dialog in OnCellTypeNotify.
            if (record->ConnectType == kNetViaAgent)
                reset(host, address, GRID_CELL_BROWSE, GRID_EXT_DROPLIST_EDITABLE, false);
            else
                reset(host, address, GRID_CELL_TEXT, 0, false);
            reset(port, ipPort, GRID_CELL_DROPLIST, GRID_EXT_DROPLIST_EDITABLE, false);
            port.SetLabelText(m_agentPorts.c_str());
            break;
        case kGpib:
            reset(host, "Local", GRID_CELL_TEXT, 0, true);
            reset(port, GlobalRadioGridFormat("%u", record->Port), GRID_CELL_DROPLIST,
                  GRID_EXT_DROPLIST_EDITABLE, false);
            port.SetLabelText(m_gpibAddresses.c_str());
            break;
        }
    }
    SetCell(kHost, row, &host);
    SetCell(kPort, row, &port);
}

// Makes a fresh descriptor from the record's current Type. An invalid type passes null, which
// blanks the row and removes the record from its cells. The descriptor may be local because Load
// does not keep its address.
void CGlobalRadioGrid::RebuildRow(long row, device* record) {
    Device descriptor(record->Type);
    Load(row, record, descriptor.IsValid() ? &descriptor : nullptr);
    RedrawRow(row);
}

// Applies clicks, list choices and dialog results to the record. Cases that change nothing return
// early; those that break go on to the redraw at the end.
int CGlobalRadioGrid::OnCellTypeNotify(long, int col, long row, long msg, LONG_PTR param) {
    if (row < 0 || col < 0) return TRUE;
    device* record = RecordOf(col, row);
    if (!record) return TRUE;
    // The meaning of param depends on the message. It is read as a string only for a list
    // selection; any other message leaves chosen null.
    const CString* chosen =
        msg == GRID_NOTIFY_DROPLIST_SELECT ? reinterpret_cast<const CString*>(param) : nullptr;

    switch (col) {
    case kSetup:
        if (msg != GRID_NOTIFY_BUTTON_CLICK) return TRUE;
        if (record->Type != 0) {
            Device descriptor(record->Type);
            CDeviceConfig settings(descriptor.DialogNumber(), m_iniFile);
            // The dialog edits a copy, so Cancel leaves the record untouched. The whole structure
            // is copied both ways.
            std::memcpy(&settings.m_device, record, sizeof *record);
            if (settings.DoModal() != IDOK) return TRUE;
            std::memcpy(record, &settings.m_device, sizeof *record);
        }
        break;
    case kAuto:
        // Any nonzero param sets the bit and zero clears it; the other bits of Flags are kept.
        if (param)
            record->Flags |= kAutoStart;
        else
            record->Flags &= ~kAutoStart;
        break;
    case kConnection:
        if (!chosen) return TRUE;
        // The chosen text is turned back into its line number: "Remote Agent" is stored as 3.
        record->ConnectType = BYTE(LineOf(kConnectKinds, *chosen, kConnectKindCount));
        SetupNetworkColumns(record, row);
        break;
    case kHost: {
        if (msg != GRID_NOTIFY_BROWSE) return TRUE;
        CRemoteIPSettings remote;
        // This dialog edits RemoteAddr and RemotePort, which are separate from the host_name and
        // IPPort shown in the cells.
        std::memcpy(remote.m_address, &record->RemoteAddr, sizeof remote.m_address);
        remote.m_port = WORD(record->RemotePort);
        if (remote.DoModal() != IDOK) return TRUE;
        std::memcpy(&record->RemoteAddr, remote.m_address, sizeof remote.m_address);
        record->RemotePort = remote.m_port;
        break;
    }
    case kPort:
        if (!chosen) return TRUE;
        // The choice is kept both as text and as a number, since the connection kinds show
        // different fields. For kGpib the number also goes to Port, the field that kind displays.
        config::CopyToField(record->PortName, sizeof record->PortName, *chosen, sizeof record->PortName - 1);
        record->IPPort = config_dialogs::LeadingPortNumber(*chosen);
        if (record->ConnectType == kGpib) record->Port = record->IPPort;
        break;
    case kAudio: {
        Device descriptor(record->Type);
        CAudioSelect audio(m_iniFile, &descriptor);
        audio.m_title =
            "Audio Settings for " + config::FieldText(record->radio_name, sizeof record->radio_name);
        // The dialog works on copies of the four audio fields, and they are written back only
        // after OK.
        audio.m_audioInput = record->AudioInput;
        audio.m_audioOutput = record->AudioOutput;
        audio.m_audioMonitor = record->AudioMonitor;
        audio.m_dspRole = record->AudioDSPRole;
        if (audio.DoModal() != IDOK) return TRUE;
        record->AudioInput = audio.m_audioInput;
        record->AudioOutput = audio.m_audioOutput;
        record->AudioMonitor = audio.m_audioMonitor;
        record->AudioDSPRole = audio.m_dspRole;
        break;
    }
    case kAffil:
        if (!chosen) return TRUE;
        // 9 is the number of lines in kAffiliations, so "TCI#8" is stored as 8.
        record->ExternalTunePriority = BYTE(LineOf(kAffiliations, *chosen, 9));
        break;
    default:
        break;
    }

    RebuildRow(row, record);
    // The message is posted rather than sent, so the parent handles it after this handler has
    // returned.
    if (col == kConnection)
        if (CWnd* parent = GetParent()) parent->PostMessage(WM_CONFIG_NET_CHANGE, 0, 0);
    return TRUE;
}

// The Setup button and the Audio browse cell act on a click only.
int CGlobalRadioGrid::OnEditStart(int col, long row, QWidget** edit) {
    if (col == kSetup || (col == kAudio && RecordOf(col, row))) return FALSE;
    return CGrid::OnEditStart(col, row, edit);
}

// Stores typed text in the record. Cancelled edits and cells without a record are accepted with no
// change.
int CGlobalRadioGrid::OnEditFinish(int col, long row, QWidget*, CString& text, BOOL cancelled) {
    device* record = RecordOf(col, row);
    if (cancelled || !record) return TRUE;
    switch (col) {
    case kName:
        // Cleaning comes before the copy, so the record gets the cleaned name; text is a
        // reference, so the caller sees it too.
        LocationCleanup(text);
        // The built record keeps 61 characters and its terminator.
        config::CopyToField(record->Location, sizeof record->Location, text, sizeof record->Location - 1);
        break;
    case kHost:
        config::CopyToField(record->host_name, sizeof record->host_name, text, sizeof record->host_name - 1);
        // A port that is already set is kept. The row is then rebuilt so that a newly filled
        // default appears in the Port cell.
        if (record->IPPort == 0) record->IPPort = kDefaultAgentPort;
        RebuildRow(row, record);
        break;
    case kPort: {
        const WORD port = config_dialogs::LeadingPortNumber(text);
        // Port 0 is refused with a beep before anything is written, so the record keeps its old
        // port.
        if (port == 0) {
            MessageBeep(MB_ICONINFORMATION);
            return FALSE;
        }
        record->IPPort = port;
        // For kGpib the cell shows Port, not IPPort, so both must receive the typed number.
        if (record->ConnectType == kGpib) record->Port = port;
        break;
    }
    default:
        break;
    }
    return TRUE;
}

// The column limits keep the index into kHints valid; -1 is let through for the row numbers, which
// have their own text. Everything else goes to the base class.
int CGlobalRadioGrid::OnHint(int col, long row, int section, CString* text) {
    // The row numbers' hint shows over the side heading.
    if ((section != UG_GRID && section != UG_TOPHEADING && section != UG_SIDEHEADING) || col < -1 ||
        col >= kColumns || !text)
        return CGrid::OnHint(col, row, section, text);
    *text = col < 0 ? "Click to Select Row" : kHints[col];
    return TRUE;
}

void CGlobalRadioGrid::OnSH_LClicked(int, long row, int updn, RECT*, POINT*, BOOL) {
    GotoRow(row);
    // A negative row is the heading and is not selected; GotoRow runs whatever the value of updn.
    if (row >= 0 && updn == 1) SelectRow(row);
}

// The row numbers only select: rows are not moved by dragging.
int CGlobalRadioGrid::OnSH_DragOver(long, long) {
    return FALSE;
}
