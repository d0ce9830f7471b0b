/*
 * Works out how many numbered dial-up entries a file really holds, sends the operator back to a
 * refused field, and lands batched writes or tells why they failed. A dialog gathers its writes in
 * a ProfileWriteBatch and passes it to CommitConfiguration, which falls back on TellSaveFailure.
 * The site and profile counts both run through ReadCount with their own key lists. No state is
 * kept here between calls.
 */
#include "mfc/precompiled.h"

#include "config/dialogs/dialog_support.h"

#include "config/config_file.h"
#include "config/dialogs/dialog_ids.h"

#include "instruments/dispids.h"
#include "instruments/instrument_ctrl.h"

#include "win/dialogs.h"
#include "win/ini.h"

#include <QApplication>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace config_dialogs {

std::string NumberedKey(const char* name, int number) {
    char key[80];
    std::snprintf(key, sizeof key, "%s%d", name, number);
    return key;
}

void Refuse(CDialog& dialog, UINT id) {
    MessageBeep(MB_ICONINFORMATION);
    if (CWnd* field = dialog.GetDlgItem(id)) dialog.GotoDlgCtrl(field);
}

bool CommitConfiguration(CDialog& dialog, ProfileWriteBatch& batch, const char* file) {
    if (batch.Commit()) return true;
    TellSaveFailure(dialog, file);
    return false;
}

void TellSaveFailure(CDialog& dialog, const char* file, UINT field) {
    const std::string text = "The configuration could not be saved to \"" + std::string(file ? file : "") +
                             "\": " + LastProfileWriteFailure() +
                             ".\n\nYour entries are still in the dialog.";
    dialog.MessageBox(text.c_str(), "Configuration", MB_OK | MB_ICONERROR);
    if (CWnd* entry = field ? dialog.GetDlgItem(field) : nullptr) dialog.GotoDlgCtrl(entry);
}

int ReadCount(const char* file, const char* countKey, std::initializer_list<const char*> numberedKeys) {
    int count = config::ReadInt(file, kDialUpSection, countKey, 0);
    if (count <= 0) return 0;
    // The highest number among the section's keys named numberedKey + digits, read at once.
    std::vector<char> buffer(1 << 16);
    DWORD length = GetPrivateProfileSectionA(kDialUpSection, buffer.data(), DWORD(buffer.size()), file);
    int highest = -1;
    // The section arrives as "key=value" strings, each ended by a NUL, with an empty string after
    // the last; the +1 steps over the NUL.
    for (size_t at = 0; at < length && buffer[at];) {
        std::string_view entry(&buffer[at]);
        at += entry.size() + 1;
        std::string_view key = entry.substr(0, entry.find('='));
        for (std::string_view prefix : numberedKeys) {
            if (key.size() <= prefix.size() || key.substr(0, prefix.size()) != prefix) continue;
            int number = 0;
            bool digits = true;
            for (char c : key.substr(prefix.size())) {
                // The limit is tested before the multiplication, so number reaches at most
                // 1000000009 and cannot overflow an int.
                if (c < '0' || c > '9' || number > 100000000) {
                    digits = false;
                    break;
                }
                number = number * 10 + (c - '0');
            }
            if (digits && number > highest) highest = number;
        }
    }
    // Numbering starts at 0: a count of 5 with ModemDial2 as the highest key gives 3, and with no
    // numbered key at all highest stays -1 and the result is 0.
    return std::min(count, highest + 1);
}

int DialSiteCount(const char* file) {
    // One key of the four is enough to keep a site in the count.
    return ReadCount(file, "Count", {kSiteKeys[0], kSiteKeys[1], kSiteKeys[2], kSiteKeys[3]});
}

int DialProfileCount(const char* file) {
    return ReadCount(file, "Profiles",
                     {kProfileKeys[0], kProfileKeys[1], kProfileKeys[2], kProfileKeys[3], kProfileKeys[4]});
}

void StylePanel(CDialog& dialog) {
    StylePanel(dialog, IDC_PANEL);
}

bool OnUiThread() {
    // The cast gives null both without an application and with a plain QCoreApplication, so the
    // thread is compared only when there is a UI.
    return qobject_cast<QApplication*>(QCoreApplication::instance()) &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

// CMultiConfig
void StylePanel(CDialog& dialog, UINT id) {
    if (auto* panel = dynamic_cast<CiPanelX*>(dialog.GetDlgItem(id)))
        panel->SetColorProperty(panel::kTitleColor, RGB(128, 0, 0));
}

// CGlobalRadioGrid, CRemoteIPSettings
WORD LeadingPortNumber(std::string_view text) {
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') break;
        // Masking at each digit keeps the low 16 bits of the whole number, however many digits
        // follow.
        value = (value * 10 + unsigned(c - '0')) & 0xFFFF;
    }
    return WORD(value);
}

} // namespace config_dialogs
