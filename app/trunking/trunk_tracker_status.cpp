// The trunk-tracker view's display half: the scanner's reported state into the panel, the ID
// display, the channel caption, and the panel during a recording's playback.
#include "mfc/precompiled.h"

#include "trunking/trunk_mini_status.h"
#include "trunking/trunk_tracker_view.h"

#include "dravik/trimmed_text.h"
#include "radio/RadioFrame.h"
#include "radio/mini_status.h"
#include "shell/audio_rec.h"
#include "shell/rig.h"

#include "dravik/audio_file.h"
#include "dravik/band_select.h"
#include "dravik/device_descriptor.h"
#include "dravik/group_objects.h"
#include "dravik/id_format.h"
#include "dravik/id_record.h"
#include "dravik/id_store.h"
#include "dravik/log_objects.h"
#include "dravik/position_time_format.h"
#include "dravik/scan_app.h"
#include "dravik/ui/object_doc.h"
#include "dravik/ui/scan_colors.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// Turns what the scanner and a recording report into the panel's captions, lamps, bank buttons and
// ID number. Live state comes by two paths: UpdateStatusDisplay takes the engine and device
// records handed to it, while UpdateButtons reads both from the rig itself. During playback both
// stop after their base call, and ShowTimeStamp and ShowChannelInfo write the same labels from the
// recording. The current channel and bank, the stored trunk ID bank words and the pending bank
// choice live on between updates.
bool Running(const CRadioView& view) {
    return view.m_scanning != 0;
}

// Held by a memory transfer, which holds the scanner from before its first line to its end:
// what the scanner last reported of its scan is not what it does.
bool HeldByTransfer(const CRadioView& view) {
    return view.frame && view.frame->m_busy;
}

// A held engine scans nothing, whatever mode it keeps to take up again: the window's pause, and
// a memory transfer.
bool Scans(const CRadioView& view, const scan_engine& engine) {
    return Running(view) && engine.hold == 0 && !HeldByTransfer(view);
}

// A name as the display lines show it: 16 characters, upper case, not trimmed.
std::string LineName(const std::string& name) {
    // The 17 bytes hold 16 characters and the terminator. The format pads a short name and cuts a
    // long one, so Fire becomes FIRE and 12 spaces.
    char text[17];
    std::snprintf(text, sizeof text, "%-16.16s", name.c_str());
    std::string out(text);
    for (char& c : out)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

void TrunkTrackerStatusSetCaption(CiLabelX& label, const std::string& text) {
    if (label.m_hWnd) label.SetCaption(text.c_str());
}

// A row covers the codes first to last, both included. A tag that begins with = is shown without
// that sign whether running or not; another tag is shown while still and blanked while running.
struct StateRow {
    BYTE first, last;
    const char* running; // null: the same text whether running or not
    const char* still;
    const char* tag; // null: the caption; "" running and the text otherwise
    bool hold;
};
// The state line, channel tag and hold LED by the scanner's mode code.
constexpr StateRow kStates[] = {
    {1, 1, nullptr, "Scan Hold", nullptr, true},
    {2, 2, nullptr, "Manual", "=MAN", true},
    {3, 3, "Searching...", "Search Pause", "SRCH", false},
    {4, 4, nullptr, "Search HOLD", "SRCH", true},
    {5, 5, "Service Searching...", "Service Search Pause", "SRVC", false},
    {6, 6, nullptr, "Service Search HOLD", "SRVC", true},
    {7, 7, nullptr, "Manual", "=VFO", true},
    {9, 9, "Highway Scanning...", "Highway Scan Pause", "HWY", false},
    {10, 10, nullptr, "Highway Scan HOLD", "HWY", true},
    {11, 11, "Highway Trunk Scanning...", "Highway Trunk Scan Pause", "HWY", false},
    {12, 12, nullptr, "Highway Trunk HOLD", "HWY", true},
};
// StateOf picks a row here by remainder and does not compare first and last, so the order search,
// search hold, scan, scan hold must stay.
const StateRow kTrunkIdStates[] = {
    {15, 15, "Trunk ID Searching...", "Trunk ID Search Pause", nullptr, false},
    {16, 16, nullptr, "Trunk ID Search HOLD", nullptr, true},
    {17, 17, "Trunk ID Scanning...", "Trunk ID Scan Pause", nullptr, false},
    {18, 18, nullptr, "Trunk ID Scan HOLD", nullptr, true},
};
constexpr StateRow kOtherState{0, 0, "Scanning...", "Scan Pause", nullptr, false};

// Looks in kStates first, then folds 15 to 26 onto four rows. Mode 21 is in no row of kStates, (21
// - 15) % 4 is 2, and the third row gives Trunk ID Scanning. Codes such as 0, 8 or 14 fall through
// to kOtherState.
const StateRow& StateOf(BYTE mode) {
    for (const StateRow& row : kStates)
        if (mode >= row.first && mode <= row.last) return row;
    // 15-18, 19-22 and 23-26 read alike.
    if (mode >= 15 && mode <= 26) return kTrunkIdStates[(mode - 15) % 4];
    return kOtherState;
}

} // namespace

// ---- The ID display ----

void CTrunkTrackerView::FormatTalkgroupId(const scan_id_record& id) {
    // ReadOutId settles the kind, the number and the decimals; the switch then picks the lamp and,
    // for one Motorola style, replaces the number. A kind without a case leaves lit null, and the
    // loop at the end puts the six lamps out.
    const int motorolaStyle = format_motorola_style(255);
    const IdReadout shown =
        ReadOutId(ToIdRecord(id), motorolaStyle, format_edacs_style(255), IdReadoutForm::Number);
    double value = shown.number;
    CiLedRectangleX* lit = nullptr;
    switch (shown.kind) {
    case ID_KIND_MOTOROLA_TYPE_I:
        lit = &m_motorolaType1Led;
        break;
    // In style 2 a raw value of 40 gives 40 / 16.0 + 800000 = 800002.5. The floating divisor keeps
    // the fraction, and shown.decimals still sets how many decimals the display gets.
    case ID_KIND_MOTOROLA_TYPE_II:
        // This display keeps the sixteenths the other read-outs drop.
        if (motorolaStyle == 2) value = id.value / 16.0 + 800000;
        lit = &m_motorolaType2Led;
        break;
    case ID_KIND_LTR:
        lit = &m_ltrLed;
        break;
    case ID_KIND_CTCSS:
        lit = &m_ctcssLed;
        break;
    case ID_KIND_DCS:
        lit = &m_dcsLed;
        break;
    case ID_KIND_EDACS:
    case ID_KIND_EDACS_NARROW:
        lit = &m_edacsLed;
        break;
    default:
        break;
    }
    SetIdDisplay(value, shown.decimals);
    // At most one address equals lit, so one pass lights the new lamp and puts out the last
    // call's. A lamp added to the switch belongs in this list and in IdLedsOff.
    for (CiLedRectangleX* led :
         {&m_edacsLed, &m_ltrLed, &m_dcsLed, &m_ctcssLed, &m_motorolaType1Led, &m_motorolaType2Led})
        SetLed(*led, led == lit);
}

// ---- The channel caption ----

std::string CTrunkTrackerView::FormatChannelCaption(const scan_engine& engineStatus,
                                                    const device& deviceStatus) {
    // The first test that applies gives the text: engine hold, a running scan, a tuned VFO, a
    // channel number, then a two-part tag. An empty result blanks the channel tag.
    if (engineStatus.hold) return "HOLD";
    if (Running(*this)) return {};
    char text[32];
    if (engineStatus.mode == 7 && m_activeVfo != 0) {
        std::snprintf(text, sizeof text, "VFO %u", unsigned(m_activeVfo));
        return text;
    }
    const uint32_t flags = tt_device::ScannerFlags(deviceStatus);
    // With bit 29 clear the channel number is shown. Channel 7 reads C007, and number 0 stands for
    // channel 1000 and reads C1000.
    if (!(flags & (1u << 29))) {
        const unsigned channel = deviceStatus.current_vfo.channel_number;
        std::snprintf(text, sizeof text, "C%03u", channel == 0 ? 1000u : channel);
        return text;
    }
    const uint8_t first = tt_device::Bytes(deviceStatus)[tt_device::kChannelTag1];
    const uint8_t second = tt_device::Bytes(deviceStatus)[tt_device::kChannelTag2];
    if ((flags & (1u << 30)) && first && second) {
        // Moves letters onto digits: A is 65, less 16 is 49, the digit 1. J gives 58, one past the
        // digit 9, and becomes 0. With the character 3 in the second byte, A reads 1-3.
        char c = char(static_cast<signed char>(first - 16));
        if (c > '9') c = '0';
        std::snprintf(text, sizeof text, "%c-%c", c, char(second));
        return text;
    }
    return {};
}

// ---- The status display ----

void CTrunkTrackerView::UpdateStatusDisplay(scan_engine* engineStatus, device* deviceStatus, Chan* channel,
                                            User* user) {
    // The base class gets the records first, even during playback. After that the order counts:
    // the channel lookup feeds the display lines, and lines and lamps are set before the mini
    // status is handed them.
    CRadioView::UpdateStatusDisplay(engineStatus, deviceStatus, channel, user);
    // Playback fills the same labels from the recording, and a live update going on from here
    // would overwrite them. The rig is used below without another test.
    if (Playback() || !ControlsReady() || !engineStatus || !deviceStatus || !rig) return;
    if (frame && frame->m_closing) return;
    const device& status = *deviceStatus;
    const scan_engine& engine = *engineStatus;
    const Radio* radio = rig->radio;
    const bool running = Scans(*this, engine);
    const uint32_t flags = tt_device::ScannerFlags(status);
    const BYTE mode = tt_device::Bytes(status)[tt_device::kScannerMode];

    if (m_signalMeter.m_hWnd) m_signalMeter.SetValue(status.signal);

    // Which scan-list channel and bank the scanner is on.
    Object* given = channel;
    const unsigned number = status.current_vfo.channel_number;
    const unsigned channelCount = radio ? radio->totalChannels : 0;
    // Three cases: no channel was handed in and it is looked up, one was handed in, or there is
    // none and the remembered pair is dropped. An engine hold rules out the lookup but not a
    // channel handed in.
    if (!engine.hold && !given && number < channelCount) {
        // The remembered channel holds only while both frequency and number still match. That
        // spares a walk through the bank at each update and runs UpdateChannelFlags once per newly
        // found channel.
        if (m_currentBank && m_currentChan && m_currentChan->parm.frequency == status.current_vfo.frequency &&
            m_currentChan->parm.channel_number == number) {
            given = m_currentChan;
        } else {
            m_currentChan = nullptr;
            m_currentBank = nullptr;
            const unsigned perBank = radio && radio->channelsPerBank ? radio->channelsPerBank : 0;
            // Number 0 is channel 1000 and goes to the tenth bank. With 100 channels per bank,
            // number 250 gives index 2. An unknown bank size gives ~0u, which fails the size test
            // below and avoids a division by zero.
            const unsigned bankIndex = number == 0 ? 9u : (perBank ? number / perBank : ~0u);
            Group* group = DocumentGroup();
            if (group && bankIndex < group->Banks().size()) {
                Object* bank = group->Banks()[bankIndex];
                if (bank && bank->Type() == OBJECT_TYPE_BANK) {
                    m_currentBank = static_cast<Bank*>(bank);
                    for (Object* entry : m_currentBank->Channels()) {
                        auto* found = dynamic_cast<Chan*>(entry);
                        if (found && found->parm.frequency == status.current_vfo.frequency &&
                            found->parm.channel_number == number) {
                            m_currentChan = found;
                            given = found;
                            UpdateChannelFlags(found, deviceStatus);
                            break;
                        }
                    }
                }
            }
        }
    } else if (given && (given->Type() == OBJECT_TYPE_CHAN || given->Type() == OBJECT_TYPE_CHAN_ALT)) {
        if (given != m_currentChan) {
            auto* found = static_cast<Chan*>(given);
            Object* owner = found->Owner();
            m_currentBank = owner && owner->Type() == OBJECT_TYPE_BANK ? static_cast<Bank*>(owner) : nullptr;
            m_currentChan = found;
            UpdateChannelFlags(found, deviceStatus);
        }
    } else {
        m_currentChan = nullptr;
        m_currentBank = nullptr;
    }

    // The three display lines.
    const std::string bankName = m_currentBank ? LineName(m_currentBank->m_name) : std::string();
    std::string line1, line2, line3 = bankName;
    bool keep1 = false, keep2 = false, keep3 = false;
    const auto tag = [&status](int line) { return TrimmedText(tt_device::AlphaTag(status, line), " "); };
    // The first branch that fits decides the lines, so their order is the priority: engine hold,
    // manual tuning, search, highway, manual mode or a running scan, and last the channel found
    // above.
    if (engine.hold) {
        line3.clear();
    } else if (engine.mode == 7 && m_activeVfo != 0) {
        line1 = " Manually Tuned";
        line3.clear();
    } else if (mode >= 3 && mode <= 6 && radio && FamilyOfType(radio->type) == ModelFamily::BCT8) {
        keep1 = keep3 = true;
        if (!running) {
            band found{};
            if (CBandSelect(this).LocateBand(status.current_vfo, found))
                line2 = TrimmedText(CBandSelect::BandName(found.name), " ");
            else
                keep2 = true;
        }
    } else if (mode >= 3 && mode <= 6) {
        line1 = tag(1);
        line2 = tag(2);
        line3 = tag(3);
    } else if (mode >= 9 && mode <= 12) {
        if (!running) line2 = "  Highway Scan";
        line3.clear();
    } else if (mode == 2 || running) {
        line3.clear();
    } else if (given && (given->Type() == OBJECT_TYPE_CHAN || given->Type() == OBJECT_TYPE_CHAN_ALT)) {
        if (user && static_cast<Object*>(user) != given) {
            line1 = LineName(user->m_name);
            line2 = LineName(given->m_name);
        } else {
            line1 = LineName(given->m_name);
            line2 = LineName(given->m_info);
        }
    }
    if (!keep1) TrunkTrackerStatusSetCaption(m_displayLine1, line1);
    if (!keep2) TrunkTrackerStatusSetCaption(m_displayLine2, line2);
    if (!keep3) TrunkTrackerStatusSetCaption(m_displayLine3, line3);

    // The state line, the channel tag and the hold LED.
    const StateRow& state = StateOf(mode);
    TrunkTrackerStatusSetCaption(m_statusLine, running && state.running ? state.running : state.still);
    if (m_channelTag.m_hWnd) {
        // A null tag leaves the text to FormatChannelCaption. For =MAN the sign is skipped, and
        // MAN shows in both states.
        if (!state.tag)
            m_channelTag.SetCaption(FormatChannelCaption(engine, status).c_str());
        else if (state.tag[0] == '=')
            m_channelTag.SetCaption(state.tag + 1);
        else
            m_channelTag.SetCaption(running ? "" : state.tag);
    }
    SetLed(m_holdLed, state.hold);
    // The lamps of the scan tell of the transfer's hold too, whatever the scanner last reported
    // (the transfer has its line, and the poll that sets them reads nothing new meanwhile).
    if (HeldByTransfer(*this)) {
        SetLed(m_flag30OffLed, false);
        SetLed(m_pausedLed, true);
        IdLedsOff();
    }
    MirrorMiniStatusScanning(frame, m_pausedLed);

    MirrorMiniStatusLines(frame, {&m_displayLine1, &m_displayLine2, &m_displayLine3, &m_statusLine});

    // Bank buttons follow the scanner once it confirmed what the view sent.
    if (m_bankFlagsPending && (m_sentBankFlags & 0x3FF) == (flags & 0x3FF)) m_bankFlagsPending = 0;
    if (!m_bankFlagsPending)
        for (int i = 0; i < kMaxBanks; ++i) {
            // Buttons 6 to 10 and 11 to 20 come as groups: if the first of a group has no window,
            // the group is skipped.
            if (i >= 5 && i < 10 && !m_bankButtons[5].m_hWnd) continue;
            if (i >= 10 && !m_bankButtons[10].m_hWnd) continue;
            CXTPButton& button = m_bankButtons[std::size_t(i)];
            if (button.m_hWnd) button.SetCheck((flags >> i) & 1 ? BST_CHECKED : BST_UNCHECKED);
        }

    // Bank LEDs: the scanner's bank highlighted while it is not running.
    const int highlighted = running ? 255 : tt_device::Bytes(status)[tt_device::kCurrentBank];
    // Colour and lit state are separate: the scanner's bank takes the highlight colour, but its
    // LED lights only if its flag is set. The 255 of a running scan matches no bank.
    const auto bankLed = [&](CiLedMatrixX& matrix, int cell, int bank) {
        matrix.SetIndicatorColor(
            0, cell, ScanColor(bank == highlighted ? scan_color::kHighlights : scan_color::kGreen));
        matrix.SetIndicatorActive(0, cell, (flags >> bank) & 1);
    };
    if (m_bankLeds1.m_hWnd) {
        const int cells = radio && radio->banks > 9 ? 10 : 5;
        for (int i = 0; i < cells; ++i)
            bankLed(m_bankLeds1, i, i);
    }
    if (m_bankLeds2.m_hWnd)
        for (int i = 0; i < 10; ++i)
            bankLed(m_bankLeds2, i, i + 10);

    // The trunk ID banks the scanner reports.
    const int banks = BankCount();
    const int columns = IdColumns();
    const long modeRows =
        m_trunkBankModeMatrix.m_hWnd ? m_trunkBankModeMatrix.GetLongProperty(led_matrix::kRowCount) : 0;
    for (int i = 0; i < banks; ++i) {
        const uint16_t word = tt_device::TrunkIdBank(status, i);
        uint16_t& own = m_trunkIdBanks[std::size_t(i)];
        if ((word & TT_BANK_VALID) && word != own) {
            if (m_trunkIdMatrix.m_hWnd && i < modeRows)
                for (int j = 0; j < columns; ++j)
                    m_trunkIdMatrix.SetIndicatorActive(i, j, (word >> j) & 1);
            char key[24];
            std::snprintf(key, sizeof key, "TrunkIDBank%d", i);
            WriteProfileInt(key, word);
            // Bits 10 to 13 stay as stored, because the next loop settles bits 11 to 13 once no
            // request is pending; the rest comes from the scanner. Stored 0x2805 and reported
            // 0x8403 give 0xA803.
            own = uint16_t((own & 0x3C00) | (word & 0xC3FF));
        }
    }

    if (m_button28468.m_hWnd) m_button28468.SetCheck((flags >> 23) & 1 ? BST_CHECKED : BST_UNCHECKED);

    // Scan or search per trunk ID bank: the view's request until the scanner confirms it.
    for (int i = 0; i < banks; ++i) {
        const uint16_t word = tt_device::TrunkIdBank(status, i);
        uint16_t& own = m_trunkIdBanks[std::size_t(i)];
        // A request counts as confirmed when the scanner no longer reports a change pending and
        // the mode its word shows equals the mode its word wants. Until then the stored word, not
        // the report, is drawn.
        if ((own & TT_BANK_CHANGE_PENDING) && !(word & TT_BANK_CHANGE_PENDING) &&
            bool(word & TT_BANK_SHOWS_SCAN) == bool(word & TT_BANK_WANT_SCAN))
            own &= uint16_t(~TT_BANK_CHANGE_PENDING);
        const bool drawn = i < modeRows;
        if (own & TT_BANK_CHANGE_PENDING) {
            const bool scan = own & TT_BANK_WANT_SCAN;
            if (drawn) {
                m_trunkBankModeMatrix.SetIndicatorCaption(i, 0, scan ? "Scan" : "Srch");
                m_trunkBankModeMatrix.SetIndicatorColor(i, 0, scan ? 0x80FFFF : 0xFFFF80);
            }
        } else {
            const bool scan = word & TT_BANK_SHOWS_SCAN;
            if (drawn) {
                m_trunkBankModeMatrix.SetIndicatorCaption(i, 0, scan ? "Scan" : "Srch");
                m_trunkBankModeMatrix.SetIndicatorColor(i, 0, scan ? 0x77BBFF : 0xFFDBC6);
            }
            // 0x3800 is bits 11 to 13 and 0xC7FF is the rest: those three follow the scanner, the
            // others stay as stored. With a request pending this would overwrite it, hence its
            // place in the else branch.
            own = uint16_t(((own & 0xC7FF) | (word & 0x3800)) & ~TT_BANK_CHANGE_PENDING);
        }
    }

    // The trunk scan LED changes only with a new engine mode.
    if (engine.mode != m_lastScanMode) {
        // Modes 0, 7, 15 to 19 and above 36 leave the lamp as it is but are still remembered.
        // UpdateButtons sets the same lamp from flag bit 29.
        const BYTE m = engine.mode;
        if ((m >= 1 && m <= 6) || (m >= 8 && m <= 14))
            SetLed(m_scanModeLed, false);
        else if (m >= 20 && m <= 36)
            SetLed(m_scanModeLed, true);
        m_lastScanMode = m;
    }
}

// The scanner's own lines and lamps would go on showing what it last reported: they are emptied
// and put out, and the state line says why.
void CTrunkTrackerView::ShowRadioGone(const char* caption) {
    CRadioView::ShowRadioGone(caption);
    // A bank choice the scanner never confirmed is not waited for: once it answers again, the
    // bank buttons follow what it reports, as its bank lamps do.
    m_bankFlagsPending = 0;
    for (CiLabelX* line : {&m_displayLine1, &m_displayLine2, &m_displayLine3, &m_channelTag})
        TrunkTrackerStatusSetCaption(*line, "");
    TrunkTrackerStatusSetCaption(m_statusLine, caption);
    for (CiLedRectangleX* led : {&m_holdLed, &m_scanModeLed, &m_flag30OffLed, &m_pausedLed, &m_flag25Led,
                                 &m_flag28Led, &m_flag31Led, &m_idFlag0Led, &m_idFlag5Led})
        SetLed(*led, false);
    // Nor is the last call's ID format (the poll that would put it out reads nothing now).
    IdLedsOff();
    MirrorMiniStatusLamps(frame, &m_scanModeLed, &m_flag31Led, &m_statusLamps[0]);
    for (CiLedMatrixX* banks : {&m_bankLeds1, &m_bankLeds2})
        for (int cell = 0; banks->m_hWnd && cell < 10; ++cell)
            banks->SetIndicatorActive(0, cell, FALSE);
    MirrorMiniStatusLines(frame, {&m_displayLine1, &m_displayLine2, &m_displayLine3, &m_statusLine});
}

// ---- After each device poll ----

void CTrunkTrackerView::UpdateButtons(scan_vfo_record* record, const char* text) {
    // After the base call this reads the device record into m_device, then a fresh engine record.
    // If either read fails the method leaves, and this view's lamps keep their last state.
    CRadioView::UpdateButtons(record, text);
    if (Playback() || !ControlsReady() || !rig) return;
    if (rig->DeviceStatus(&m_device) != 0) return;
    scan_engine engine{};
    if (rig->EngineStatus(&engine) != 0) return;
    const device& status = m_device;
    const uint32_t flags = tt_device::ScannerFlags(status);
    const bool running = Scans(*this, engine);
    SetLed(m_scanModeLed, (flags >> 29) & 1);
    // SRCH tells of a scan under way; a scanner a transfer holds searches nothing.
    SetLed(m_flag30OffLed, !HeldByTransfer(*this) && !((flags >> 30) & 1));
    SetLed(m_pausedLed, !running);
    SetLed(m_flag25Led, (flags >> 25) & 1);
    if (m_button28468.m_hWnd) m_button28468.SetCheck((flags >> 23) & 1 ? BST_CHECKED : BST_UNCHECKED);
    if (m_button28638.m_hWnd)
        m_button28638.SetCheck(rig->currentRecord.hang != 0 ? BST_CHECKED : BST_UNCHECKED);
    SetLed(m_flag28Led, (flags >> 28) & 1);
    SetLed(m_idFlag0Led, status.current_id.id_flags & 1);
    SetLed(m_idFlag5Led, (status.current_id.id_flags >> 5) & 1);
    SetLed(m_flag31Led, (flags >> 31) & 1);
    MirrorMiniStatusLamps(frame, &m_scanModeLed, &m_flag31Led, &m_statusLamps[0]);
    MirrorMiniStatusScanning(frame, m_pausedLed);
    // An ID hold freezes the number and its format lamps alone, so this test has to come after the
    // other lamps are set.
    if (engine.id_hold) return;
    // A scanner a transfer holds is on no call: the last call's ID and its format are not shown.
    if (running || HeldByTransfer(*this)) {
        SetIdDisplay(0, 0);
        IdLedsOff();
    } else {
        FormatTalkgroupId(status.current_id);
    }
}

// ---- Playback ----

void CTrunkTrackerView::ShowTimeStamp(CAudioLog* recorder, DWORD time, int value) {
    CRadioView::ShowTimeStamp(recorder, time, value);
    if (!recorder || !m_statusLine.m_hWnd || value != 0 || !Playback()) return;
    // The text stays empty for time 0 and for a time SafeLocalTime cannot convert, and the status
    // line is then blanked instead of keeping an older time.
    std::string text;
    if (time != 0)
        if (const std::tm* local = SafeLocalTime(std::time_t(time))) {
            char buffer[256];
            std::strftime(buffer, sizeof buffer, "%m/%d/%y %H:%M:%S", local);
            text = buffer;
        }
    m_statusLine.SetCaption(text.c_str());
}

void CTrunkTrackerView::ShowChannelInfo(CAudioLog* recorder, const dal* info, const char* text) {
    CRadioView::ShowChannelInfo(recorder, info, text);
    if (!info || !m_signalMeter.m_hWnd || !Playback()) return;
    const uint8_t* bytes = info->bytes;
    m_signalMeter.SetValue(bytes[31]);
    char tag[24];
    std::snprintf(tag, sizeof tag, "#%u", recorder ? unsigned(recorder->m_segmentTag) : 0u);
    TrunkTrackerStatusSetCaption(m_channelTag, tag);
    // A frequency of 0 means there is no channel to show. The other branch then blanks the labels,
    // the tag written just above included, and zeroes the ID and the signal bar.
    if (GetField(bytes, dal_field::Frequency) != 0) {
        CiLabelX* lines[3] = {&m_displayLine1, &m_displayLine2, &m_displayLine3};
        for (int i = 0; i < 3; ++i)
            TrunkTrackerStatusSetCaption(*lines[i], DalText(*info, i));
        scan_id_record id{};
        // The ID sits at a byte offset in the record, so it is copied into a proper variable; a
        // cast pointer could be misaligned.
        std::memcpy(&id, bytes + dal_field::Id.offset, sizeof id);
        FormatTalkgroupId(id);
    } else {
        for (CiLabelX* label :
             {&m_displayLine1, &m_displayLine2, &m_displayLine3, &m_statusLine, &m_channelTag})
            TrunkTrackerStatusSetCaption(*label, "");
        SetIdDisplay(0, 0);
        if (m_signalBar.m_hWnd) m_signalBar.SetValue(0);
    }
}

void CTrunkTrackerView::UpdateAudioState() {
    // Acts only when m_playback differs from what was last shown, or the labels would be blanked
    // at each call. Clearing them keeps a live text from passing for a recorded one; yellow marks
    // playback, green the live display.
    if (m_audioLog && m_playback != m_shownPlayback) {
        SetIdDisplay(0, 0);
        const COLORREF colour = ScanColor(m_playback ? scan_color::kYellow : scan_color::kGreen);
        for (CiLabelX* label :
             {&m_displayLine1, &m_displayLine2, &m_displayLine3, &m_statusLine, &m_channelTag}) {
            if (!label->m_hWnd) continue;
            label->SetCaption("");
            label->SetFontColor(colour);
        }
    }
    // The base comes last here, unlike in the other overrides. The test above compares
    // m_shownPlayback, which this method itself does not set.
    CRadioView::UpdateAudioState();
}
