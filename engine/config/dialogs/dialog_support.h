// Small pieces the configuration dialogs share: numbered keys, the refusal of bad input and
// the check that keeps control characters out of what reaches the modem.
#pragma once

#include "config/config_file.h"
#include "mfc/dialog.h"

class ProfileWriteBatch;

#include <initializer_list>
#include <string>
#include <string_view>

namespace config_dialogs {

inline constexpr const char* kDialUpSection = "DialUpLocations";

// "ModemDial%d" and its kin.
std::string NumberedKey(const char* name, int number);
// Bad input: the information beep and the focus back on the field; nothing is written.
void Refuse(CDialog& dialog, UINT id);
// Lands a dialog's batch of writes. When the file cannot be written a box names the file and
// why, and the answer is false: the dialog stays open with the operator's entries.
bool CommitConfiguration(CDialog& dialog, ProfileWriteBatch& batch, const char* file);
// The box for a write of `file` that failed (LastProfileWriteFailure() says why); with `field`,
// the focus goes back to the entry that was not saved.
void TellSaveFailure(CDialog& dialog, const char* file, UINT field = 0);
using config::BreaksDialCommand;
using config::HoldsControlCharacter;
// A count key: negative counts as 0, and a count beyond the highest numbered key present is
// cut to it, so a hand-edited count cannot make a dialog walk keys that were never written.
int ReadCount(const char* file, const char* countKey, std::initializer_list<const char*> numberedKeys);
// The keys of one dial-up site and of one calling profile, and their counts.
inline constexpr const char* kSiteKeys[] = {"ModemLocation", "ModemDial", "ModemRadioType", "ModemRadioName"};
inline constexpr const char* kProfileKeys[] = {"CallingProfileName", "CallingProfilePrefix",
                                               "CallingProfileCarrier", "CallingProfileCard",
                                               "CallingProfileRule"};
int DialSiteCount(const char* file);
int DialProfileCount(const char* file);
// The titled panel (control 10123) of the site and profile dialogs: a maroon title.
void StylePanel(CDialog& dialog);
// The current thread is the application's UI thread (a QApplication exists and owns it).
bool OnUiThread();

// CMultiConfig: a titled panel other than 10123, styled as StylePanel styles that one.
void StylePanel(CDialog& dialog, UINT id);

// CGlobalRadioGrid, CRemoteIPSettings: the leading decimal number of a typed or chosen port,
// kept in 16 bits as the record's field holds it ("COM3" and "" give 0, 70000 gives 4464).
WORD LeadingPortNumber(std::string_view text);

} // namespace config_dialogs
