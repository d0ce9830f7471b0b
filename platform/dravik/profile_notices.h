// What the operator is told about the profiles' files: that a file refuses the settings (once,
// and again only once it has taken them since), that a file found open to others was set aside,
// and at the program's end which refusals were never told. Each notice waits for the event loop
// (dravik/operator_notice.h): a refusal may come with a window's end, where a box would run a
// loop inside the window's destruction.
#pragma once

#include <string>

// `file` refuses the settings, because of `why`: the values chosen last until the program ends.
void TellSettingsRefused(const std::string& file, const std::string& why);
// The operator was told why `file` refuses the settings, and that they last until the program
// ends, by another notice (its folder's): no notice of its own follows.
void CountSettingsRefusalTold(const std::string& file);
// Whether the operator has seen that `file` refuses the settings.
bool SettingsRefusalTold(const std::string& file);
// `file` took the settings: a later refusal is news again.
void ForgetSettingsRefusal(const std::string& file);
// `file` was found where someone else could have written it (`refusal`): the values `names`
// ("Section/Key, ...") are not used. `keptAs` is where the file as found was kept (empty: it was
// not, and the values stay unused while the file stays open to others); `notPutBack` says where
// a file that could not be put back is.
void TellSettingsSetAside(const std::string& file, const std::string& refusal, const std::string& names,
                          const std::string& keptAs, const std::string& notPutBack);
// The run's notices about settings are forgotten: the next run's are news.
void ForgetSettingsNotices();
// The program ends while `untold` (a line per file: its name and why) still refuses the
// settings the operator was not told of: one box under `title` names them.
void TellSettingsLostAtExit(const std::string& untold, const std::string& title);
