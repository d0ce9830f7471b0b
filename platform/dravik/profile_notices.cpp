/*
 * Words the notices about settings files and keeps track of which were given, by a name made of a
 * prefix and the file's path. Telling, counting, asking and forgetting a refusal must build the
 * same name, or a notice would repeat or stay silent.
 */
#include "dravik/profile_notices.h"

#include "dravik/operator_notice.h"

#include "win/dialogs.h"
#include "win/messages.h"

namespace {

constexpr const char* kSettingsNotice = "settings:";

std::string RefusalNoticeOf(const std::string& file) {
    return kSettingsNotice + file;
}

} // namespace

void TellSettingsRefused(const std::string& file, const std::string& why) {
    TellOperatorOnce(RefusalNoticeOf(file), "Configuration",
                     "Settings cannot be saved in \"" + file + "\": " + why +
                         ".\n\nThe values chosen are used until the program ends, and saved if the file can "
                         "be written by then.");
}

void CountSettingsRefusalTold(const std::string& file) {
    CountOperatorTold(RefusalNoticeOf(file));
}

bool SettingsRefusalTold(const std::string& file) {
    return OperatorToldOf(RefusalNoticeOf(file));
}

void ForgetSettingsRefusal(const std::string& file) {
    ForgetOperatorNotice(RefusalNoticeOf(file));
}

// The text is one sentence left open after the names; either ending closes it, and only then can
// the remark about a file not put back follow.
void TellSettingsSetAside(const std::string& file, const std::string& refusal, const std::string& names,
                          const std::string& keptAs, const std::string& notPutBack) {
    std::string text =
        "The settings in \"" + file + "\" could have been written by someone else: " + refusal +
        ".\n\nThe web service, programs, web pages and files they name, and the login they give, are not "
        "used (" +
        names + ")";
    text += keptAs.empty() ? ", in this run nor while the file stays open to others."
                           : ". The file as it was found is kept as \"" + keptAs +
                                 "\"; the settings go on in a copy that is the user's alone.";
    if (!notPutBack.empty()) text += " " + notPutBack;
    text += "\n\nSet those settings again where they are made, if they are wanted.";
    // The added "set aside:" keeps this notice apart from the file's refusal, so a successful
    // write, which forgets the refusal, does not make this one news again.
    TellOperatorOnce(std::string(kSettingsNotice) + "set aside:" + file, "Configuration", text);
}

void ForgetSettingsNotices() {
    ForgetOperatorNotices(kSettingsNotice);
}

void TellSettingsLostAtExit(const std::string& untold, const std::string& title) {
    const std::string text =
        "Some settings could not be saved and are lost when the program ends.\n\n" + untold;
    // Shown directly instead of through the operator notices, which wait for an event loop.
    MessageBoxA(0, text.c_str(), title.c_str(), MB_OK | MB_ICONERROR);
}
