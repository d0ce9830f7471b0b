// The profiles' files in the INI form QSettings reads: read through QSettings, written here, so
// that the program writes each file itself through the atomic writer and checks every byte of
// the write. (QSettings' own save renames its temporary file over the profile even when the
// disk took only part of it.)
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <map>
#include <string>

// "Section/Key" to value; a key without a section lies in the file's [General] section, and a
// key below a section may hold further slashes ("Section/Sub/Key").
using SettingsValues = std::map<QString, QVariant>;

// The file's text for `values`, as QSettings would write it: sections in order of name, values
// escaped and typed the same way, so QSettings reads every value back as it was.
QByteArray SettingsFileText(const SettingsValues& values);

// Reads `path` into `values`. A missing file is an empty one. Empty answer: read; otherwise why
// the file cannot be used as settings ("holds text that is not in the form of a settings file",
// "cannot be read"), naming it, with whatever could be read in `values`.
std::string ReadSettingsFile(const std::string& path, SettingsValues* values);
