// Dial strings of dial-up devices: which site to call, and the number the modem dials
// through a calling profile.
#include "config/config_file.h"
#include "config/dialogs/dial_select_dialog.h"
#include "core/modem_link.h"

#include "dravik/problem_report.h"
#include "dravik/scan_app.h"
#include "engine/scan_config.h"

#include <cctype>
#include <cstdio>
#include <mutex>
#include <string.h>
#include <string>

namespace {

constexpr size_t kProfileTextChars = 63;
constexpr size_t kDialStringChars = sizeof(device::ModemDial) - 1;

std::mutex hook_mutex;
DialSelectHook& InstalledHook() {
    static DialSelectHook hook;
    return hook;
}
config::DialSelectDialog& InstalledDialog() {
    static config::DialSelectDialog dialog;
    return dialog;
}

// White space trimmed at both ends, and every space inside taken out.
std::string Compact(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
        --end;
    std::string compact;
    for (size_t i = begin; i < end; ++i)
        if (text[i] != ' ') compact.push_back(text[i]);
    return compact;
}

std::string ProfileKey(const char* name, int profile) {
    char key[64];
    std::snprintf(key, sizeof key, "%s%d", name, profile);
    return key;
}

// The card of calling profile `profile`, read from the configuration when the modem dials.
// A card that would break the dial command is not dialled (the file may have changed since the
// dial string was built).
std::string StoredCallingCard(int profile) {
    std::string file_path = CScanApp::GetScanApp()->ConfigurationFile();
    return Compact(config::ReadSecret(file_path.c_str(), "DialUpLocations",
                                      ProfileKey("CallingProfileCard", profile).c_str(), kProfileTextChars));
}

std::string ReadCallingCard(int profile) {
    std::string card = StoredCallingCard(profile);
    if (!config::BreaksDialCommand(card)) return card;
    explicit_bzero(card.data(), card.size());
    ReportProblem("The calling card of calling profile " + std::to_string(profile) +
                  " holds a control character or a ';'; it is not dialled.");
    return {};
}

} // namespace

void config::SetDialSelectDialog(DialSelectDialog dialog) {
    std::lock_guard<std::mutex> lock(hook_mutex);
    InstalledDialog() = std::move(dialog);
}

DialSelectHook SetDialSelectHook(DialSelectHook hook) {
    std::lock_guard<std::mutex> lock(hook_mutex);
    DialSelectHook previous = std::move(InstalledHook());
    InstalledHook() = std::move(hook);
    return previous;
}

int scan_dial_select(const char* file, const char* section, uint8_t type) {
    DialSelectHook hook;
    config::DialSelectDialog dialog;
    {
        std::lock_guard<std::mutex> lock(hook_mutex);
        hook = InstalledHook();
        dialog = InstalledDialog();
    }
    // The chooser's own dialog where there is a UI thread to run it on.
    if (int site = -1; dialog && dialog(file, section, type, site)) return site;
    return hook ? hook(file, section, type) : -1;
}

void scan_complete_dial_string(device* record, int profile) {
    if (!record) return;
    std::string file_path = CScanApp::GetScanApp()->ConfigurationFile();
    const char* file = file_path.c_str();
    const char* section = "DialUpLocations";
    using config::ReadText;
    std::string number = Compact(config::FieldText(record->ModemDial, sizeof record->ModemDial));
    std::string prefix = Compact(
        ReadText(file, section, ProfileKey("CallingProfilePrefix", profile).c_str(), "", kProfileTextChars));
    std::string rule = Compact(
        ReadText(file, section, ProfileKey("CallingProfileRule", profile).c_str(), "", kProfileTextChars));
    std::string carrier = Compact(
        ReadText(file, section, ProfileKey("CallingProfileCarrier", profile).c_str(), "", kProfileTextChars));
    std::string card = StoredCallingCard(profile);
    // Where the card goes, the record holds a mark and the profile; the card's own length still
    // counts against the field.
    const bool card_fits_mark = profile > 0 && profile <= 255;
    std::string card_mark = card.empty() ? std::string() : std::string{SCAN_DIAL_CARD_MARK, char(profile)};
    size_t dialled_length = prefix.size();

    std::string dial = prefix;
    auto add = [&](const std::string& text, size_t dialled) {
        dial += text;
        dialled_length += dialled;
    };
    if (rule.empty()) {
        add(number, number.size());
    } else {
        for (char c : rule) {
            switch (c) {
            case 'F':
                add(number, number.size());
                break;
            case 'H':
                add(card_mark, card.size());
                break;
            case 'J':
                add(carrier, carrier.size());
                break;
            case '$':
                add("&", 1);
                break;
            default:
                add(std::string(1, c), 1);
                break;
            }
        }
    }
    // A control character or a ';' would end the modem's dial command early and slip in
    // another. The card counts where the rule places it.
    bool control =
        !card_mark.empty() && dial.find(card_mark) != std::string::npos && config::BreaksDialCommand(card);
    explicit_bzero(card.data(), card.size());
    for (size_t i = 0; i < dial.size(); ++i) {
        if (dial[i] == SCAN_DIAL_CARD_MARK && !card_mark.empty()) {
            ++i; // the mark's profile byte
            continue;
        }
        control |= config::BreaksDialCommand(std::string_view(&dial[i], 1));
    }
    if (control) {
        config::CopyToField(record->ModemDial, sizeof record->ModemDial, "", kDialStringChars);
        ReportProblem("The dial string of " +
                      config::FieldText(record->radio_name, sizeof record->radio_name) +
                      " through calling profile " + std::to_string(profile) +
                      " holds a control character or a ';'; nothing will be dialled.");
        return;
    }
    if (dialled_length > kDialStringChars || dial.size() > kDialStringChars ||
        (!card_mark.empty() && !card_fits_mark)) {
        // A cut string would dial another number, perhaps someone's: dial nothing instead.
        config::CopyToField(record->ModemDial, sizeof record->ModemDial, "", kDialStringChars);
        ReportProblem("The dial string of " +
                      config::FieldText(record->radio_name, sizeof record->radio_name) +
                      " through calling profile " + std::to_string(profile) + " is longer than " +
                      std::to_string(kDialStringChars) + " characters; nothing will be dialled.");
        return;
    }
    if (!card_mark.empty()) modem_set_card_reader(ReadCallingCard);
    config::CopyToField(record->ModemDial, sizeof record->ModemDial, dial, kDialStringChars);
}
