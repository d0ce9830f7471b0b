// The engine's message table and its message boxes.
#include "core/engine_messages.h"

#include "win/dialogs.h"

#include <atomic>

namespace {

// Ordered by number; numbers without an entry show the internal-error box.
constexpr engine_message messages[] = {
    {1, 0x10, "Under Construction", "This function is not available yet."},
    {2, 0x10, "Radio Type Not Found", "The radio type in the configuration is not known to this program."},
    {3, 0x14, "File Not Saved", "The file has not been saved. Do you want to continue without saving it?"},
    {4, 0x10, "Incorrect Extension Specified", "The file name has an extension this program does not use."},
    {5, 0x10, "Installation Error", "A file the program needs is missing or damaged. Please install again."},
    {6, 0x10, "Configuration Error", "The configuration file holds an invalid setting. Please check it."},
    {8, 0x30, "No Objects Were Selected", "Select one or more objects first."},
    {9, 0x30, "Missing or Invalid Data", "A field holds missing or invalid data. Please correct it."},
    {10, 0x30, "Radio Capability", "The selected radio does not support the function you have attempted."},
    {11, 0x30, "Object Selection", "The selected object cannot be used here."},
    {12, 0x31, "Group Replacement", "The group will be replaced by the new one."},
    {13, 0x31, "Unknown DBASE File Type",
     "The database file has an unknown type. It may not be read correctly."},
    {14, 0x11, "Windows Error", "The operating system reported an error."},
    {15, 0x34, "Warning", "Do you want to continue?"},
    {16, 0x34, "Open Squelch", "The squelch is open. Do you want to continue?"},
    {17, 0x14, "Abandon Changes?", "Your changes will be lost. Do you want to abandon them?"},
    {18, 0x30, "No Global Settings", "There are no global settings for this object."},
    {19, 0x30, "Maximum Group Size Exceeded", "The group cannot hold any more entries."},
    {22, 0x30, "Invalid Frequency Range", "The lower frequency must be below the upper frequency."},
    {23, 0x30, "Extra Channels or Banks Removed", "Channels or banks the radio cannot hold were removed."},
    {24, 0x30, "Spectrum Analysis Not Supported by This Radio", "This radio cannot display a spectrum."},
    {25, 0x30, "Unidentified Alarm Level", "The alarm level is not known."},
    {26, 0x00, "AR3000 Bank Selection", "Select the bank on the radio, then press OK."},
    {27, 0x00, "Initiate SEND-MODE ALL DATA on AR8000 Now",
     "Start sending all data on the radio, then press OK."},
    {28, 0x24, "AR8000 Data Transfer Interrupted - Abort?", "The data transfer was interrupted. Abort it?"},
    {29, 0x10, "Invalid AR8000 Memory Image", "The memory image received from the radio is not valid."},
    {30, 0x34, "Confirm Write to AR8000 EEPROM", "The radio's memory will be overwritten. Continue?"},
    {31, 0x01, "Initiate RCV-MODE ALL DATA on AR8000 Now",
     "Start receiving all data on the radio, then press OK."},
    {32, 0x31, "Do Not STOP!", "Do not stop the transfer or switch the radio off until it has finished."},
    {33, 0x21, "Erase Radio Memory?", "All channels stored in the radio will be erased."},
    {34, 0x41, "Fleet Map Mismatch", "The fleet map does not match the radio's fleet map."},
    {35, 0x10, "Radio Not Installed", "No radio of this type is configured."},
    {36, 0x10, "Band Plan Error", "The band plan holds an invalid entry."},
    {37, 0x10, "Band Plan Error", "The frequency is outside every band of the band plan."},
    {38, 0x10, "Frequency or Step Size Error", "The frequency or the step size is not valid for this radio."},
    {39, 0x34, "No Radios Configured - Abort?", "No radio has been configured yet. Abort?"},
    {40, 0x10, "Field Update Aborted", "The update of the field was aborted."},
    {41, 0x31, "Warning!", "This action cannot be undone."},
    {42, 0x00, "Setup Files Created", "The setup files were created."},
    {43, 0x30, "WARNING", "Please check the settings before you go on."},
    {44, 0x10, "Concurrent Execution", "Another copy of the program is already running."},
    {45, 0x10, "Need File Extension Here", "Please give the file name an extension."},
    {46, 0x10, "File Too Big", "The file is too big to be loaded."},
    {48, 0x10, "Incorrect DBASE File", "The database file does not have the expected fields."},
    {49, 0x10, "Maximum Size Exceeded", "The maximum size has been reached."},
    {50, 0x40, "WARNING: Sub List Member", "This entry belongs to a sub list."},
    {51, 0x31, "Fixed Group Organization", "The group organization is fixed and will be kept."},
    {52, 0x40, "Can't Edit Groups Here", "Groups cannot be edited in this window."},
    {53, 0x30, "Read Only File(s)", "One or more files are read-only and cannot be changed."},
    {54, 0x11, "WARNING: ALL RECORDED DATA WILL BE ERASED", "Every recorded entry will be erased."},
    {55, 0x10, "Access Denied", "You are not allowed to use this function."},
    {56, 0x30, "Can't Add To Group", "The entry cannot be added to this group."},
    {58, 0x10, "Concurrent Execution", "This function is already running."},
    {59, 0x10, "GPS Not Configured", "No GPS receiver is configured."},
    {60, 0x30, "No Records Found", "No records match the selection."},
    {61, 0x10, "No Master Database", "The master database cannot be found."},
    {62, 0x10, "File Is Busy", "The file is in use by another program. Please try again later."},
    {63, 0x30, "AUTOEXEC.BAT Updated - Reboot Required",
     "The system must be restarted for the change to work."},
    {64, 0x00, "Clone Mode", "Put the radio in clone mode, then press OK."},
    {65, 0x00, "Type I Fleet Map Conflict", "The Type I fleet map conflicts with an existing one."},
    {66, 0x10, "Traffic Analysis in Progress", "Wait until the traffic analysis has finished."},
    {67, 0x10, "Pick Another File", "This file cannot be used here. Please pick another one."},
    {68, 0x10, "Group Organization", "The group organization does not allow this."},
    {69, 0x10, "Remote Mode", "This function is not available while the radio is in remote mode."},
    {70, 0x40, "Pass Through Not Supported", "This radio cannot be used in pass-through mode."},
    {71, 0x40, "CI-V Radio", "Check the radio's CI-V address and baud rate settings."},
    {72, 0x10, "AR8000 Delimiter", "The radio's delimiter setting is not valid."},
    {73, 0x10, "Invalid Trunking ID", "The trunking ID is not valid."},
    {74, 0x10, "Not Type I", "The system is not a Type I system."},
    {75, 0x10, "Warning", "The operation could not be completed."},
    {76, 0x10, "Older Format File", "The file was written in an older format and cannot be used."},
    {77, 0x10, "No Radio", "No radio is connected."},
    {78, 0x41, "Trunking System Type", "The trunking system type will be changed."},
    {79, 0x15, "No Control Channel", "No control channel was found. Retry?"},
    {80, 0x44, "Enable OptoCom Stand-Alone Scanning?",
     "The board will scan on its own after the program ends."},
    {81, 0x14, "Warning - Frequency Limit Exceeded", "The frequency is beyond the radio's limit. Continue?"},
    {82, 0x10, "OptoCom Firmware Revision", "The board's firmware is too old for this function."},
    {83, 0x10, "OptoCom Firmware Revision", "The board's firmware revision could not be read."},
    {84, 0x10, "EDACS LCN Conversion", "The logical channel numbers could not be converted."},
    {85, 0x11, "Warning: Group is Fixed Size", "The group has a fixed size; extra entries will be dropped."},
    {86, 0x40, "Reset Radio", "Switch the radio off and on again to reset it."},
    {87, 0x40, "Base and Step Estimate", "The base frequency and step were estimated from the channels."},
};

// Compares each row with the one before it. Equal numbers fail as well as falling ones, so a pass
// also proves that no number occurs twice. Gaps are allowed: 6 is followed by 8, and 19 by 22.
constexpr bool numbers_ascend() {
    // Starts at the second row, because the first has none before it to compare with.
    for (std::size_t i = 1; i < sizeof messages / sizeof messages[0]; ++i)
        if (messages[i].number <= messages[i - 1].number) return false;
    return true;
}
// Breaks the build when a row is added out of place or under a number already taken. The second
// case matters most to engine_message_find, which stops at the first match: the later of two rows
// with one number could never be shown.
static_assert(numbers_ascend(), "the table is looked up by ascending number");

// One switch for the whole process, not one per window or thread. It is atomic so that one thread
// can set it while another is about to show a message. It starts off, so boxes appear until
// engine_set_quiet_mode is called.
std::atomic<bool> quiet{false};

} // namespace

// Goes through the rows one by one and compares numbers, since the gaps mean a number cannot serve
// as an index: message 8 is the seventh row. The pointer answered leads into the constant table,
// so it stays valid for the life of the program and the caller must not free it.
const engine_message* engine_message_find(int number) {
    for (const engine_message& message : messages)
        if (message.number == number) return &message;
    // Reached for the gaps (7, 20, 21, 47 and 57), for 0 and negative numbers, and for numbers
    // above 87.
    return nullptr;
}

// Counts rows, which is not the highest number: the table has 82 rows while its numbers go up to
// 87. A loop from 1 to this count would miss the last messages and meet the gaps.
int engine_message_count() {
    return int(sizeof messages / sizeof messages[0]);
}

// Answers the button the user pressed, the default button in quiet mode, or -1 for a number
// without a row. Outside quiet mode the call does not return until the box is closed, so a caller
// must not hold anything that the user interface needs in the meantime.
int engine_show_message(HWND window, int number) {
    // Looked up before quiet mode is considered, so an unknown number gives -1 in both modes and
    // is not mistaken for an answered question.
    const engine_message* message = engine_message_find(number);
    if (message == nullptr) {
        // Quiet mode holds back this box too; the caller then learns of the bad number from the
        // return value alone. The box is shown without the caller's window as its owner.
        if (!engine_quiet_mode())
            MessageBoxA(0, ENGINE_MESSAGE_INVALID_TEXT, ENGINE_MESSAGE_INVALID_TITLE, MB_ICONSTOP);
        // No button has a negative number, so callers can tell this from an answer.
        return -1;
    }
    // Questions are answered here without being asked, and the row's flags decide how. Message 3
    // has 0x14, a Yes/No box with no default-button bits, which in Win32 terms makes the first
    // button, Yes, the default. Changing a row's flags can therefore change what an unattended run
    // does. Returning at this point also skips the beep.
    if (engine_quiet_mode()) return DefaultMessageBoxButton(message->box_flags);
    // The icon is a number within the flags and not a set of separate bits, so this mask (0x10 |
    // 0x20) also matches the exclamation icon, 0x30. Message 8 with 0x30 beeps, as does message 1
    // with 0x10; message 50 with 0x40 and message 26 with 0x00 stay silent.
    if (message->box_flags & (MB_ICONHAND | MB_ICONQUESTION)) MessageBeep(MB_ICONASTERISK);
    // Window 0 leaves the owner to the framework, which takes the active window.
    return MessageBoxA(window, message->text, message->title, message->box_flags);
}

// Any nonzero value switches quiet mode on, not just 1. A box that is already open is not closed
// by it; the setting counts from the next message on.
void engine_set_quiet_mode(DWORD quiet_mode) {
    quiet.store(quiet_mode != 0);
}

// Read afresh for each message, so a change takes effect without a restart.
bool engine_quiet_mode() {
    return quiet.load();
}
