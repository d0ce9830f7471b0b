// The profiles' files in the INI form QSettings reads and writes, read and written here: the
// program writes each file itself through the atomic writer and checks every byte of the write
// (QSettings' own save renames its temporary file over the profile even when the disk took only
// part of it), and reads only the strings and bytes it stores, within a bound (QSettings loads
// any type a file names, at whatever size the file claims).
#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <map>
#include <string>

// "Section/Key" to value; a key without a section lies in the file's [General] section, and a
// key below a section may hold further slashes ("Section/Sub/Key"). No name has an empty part.
// A value is a string, bytes, none (invalid), or a list of them as the file's commas make it.
using SettingsValues = std::map<QString, QVariant>;

// The most a settings file holds. A profile takes some kilobytes; a larger file was not
// written by the program, and every start and every write would read or rewrite all of it.
constexpr long kSettingsFileLimit = 4L * 1024 * 1024;
// The most items the lists of a settings file hold, all its lists together. The program writes
// no list (only strings and bytes); a line of commas within the file's bound would be millions
// of items, some sixty bytes each in memory, and a text twice its size once written back.
constexpr int kSettingsListItemLimit = 65536;
// The most keys a settings file holds. A profile holds some hundreds; a file of the bound's
// size in short keys would be some 600,000, each kept in memory with its value and rewritten
// at every write of the profile.
constexpr int kSettingsKeyLimit = 65536;

// The file's text for `values`, as QSettings would write it: sections in order of name, values
// escaped the same way. ReadSettingsText reads back every value as it was.
QByteArray SettingsFileText(const SettingsValues& values);
// The same text as the file's bytes, as a writer takes them.
std::string SettingsFileString(const SettingsValues& values);

// Reads a settings file's text into `values`. Empty answer: read; otherwise why the text cannot
// be used as settings ("holds text that is not in the form of a settings file", "holds a value
// of a kind the program never writes", "holds lists of more items than a settings file may",
// "holds more keys than a settings file may"),
// with whatever could be read in `values`.
std::string ReadSettingsText(const QByteArray& text, SettingsValues* values);

// Reads `path` into `values`. A missing file is an empty one. Empty answer: read; otherwise why
// the file cannot be used as settings (as ReadSettingsText says, "is larger than a settings file
// may be", "would be larger than a settings file may be ... as the program writes it", "is not a
// regular file", "cannot be read"), naming it, with whatever could be read in `values`. Only a
// regular file is read: the open never waits. A file it reads is one SettingsFileText writes
// back within the bound.
std::string ReadSettingsFile(const std::string& path, SettingsValues* values);
