// Saved toolkit state (command-bar state, shortcuts, pane layouts) kept in the application
// profile: the name given by the program is the profile section, `part` its key, and the
// value is a JSON object as text. So "-reset", which removes the profile, forgets it too.
#pragma once

#include <QJsonObject>

namespace toolkit_detail {

// False when nothing is saved under the name or what is saved is not a JSON object; `state`
// is then left empty.
bool LoadSavedState(const char* name, const char* part, QJsonObject& state);
bool SaveState(const char* name, const char* part, const QJsonObject& state);

} // namespace toolkit_detail
