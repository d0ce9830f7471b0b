// One profile file as the program holds it (dravik/profile_store.h keeps one per file): the
// file's values as last read or written, and the program's changes on top that wait for the
// file (a removed key waits as "none"). The file is read again when something else changed it;
// the changes still waiting are laid over what it holds then, so a write never undoes another
// program's change of other keys. Each read is judged as it is read (dravik/profile_trust.h),
// the text is read and written by dravik/settings_text.h, and each write lands through the
// atomic writer.
#pragma once

#include "dravik/settings_text.h"

#include <QString>
#include <QVariant>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

class ProfileFile {
public:
    explicit ProfileFile(std::string path) : path_(std::move(path)) {}

    const std::string& FileName() const { return path_; }
    const SettingsValues& Values() const { return values_; }
    bool Pending() const { return !changes_.empty(); }
    // Why the file must not be written: it could not be read as settings. Empty when it can.
    const std::string& ReadError() const { return readError_; }

    // Reads the file again when it changed since it was last read or written. Each read is
    // judged as it is read, by the file and its folders as they are then: a file put in its
    // place, or a link's target replaced, is judged anew. A file found open to others stays
    // suspect for the run though closed since: what was written into it meanwhile is still
    // there.
    void Refresh();

    QVariant Value(const QString& key) const;
    void Set(const QString& key, const QVariant& value);
    // Removes the key and everything below it as a group; everything for an empty name.
    void Remove(const QString& name);
    // The keys of the group and below it, and the name itself when it is a key; every key for
    // an empty name.
    std::vector<QString> KeysBelow(const QString& name) const;
    // The names of the groups directly below `group` (the top for an empty one).
    std::vector<std::string> ChildGroups(const QString& group) const;

    using Changes = std::map<QString, std::optional<QVariant>>;
    const Changes& WaitingChanges() const { return changes_; }
    void TakeBack(const Changes& changes);

    // Writes the values to the file in one replacement, every byte of it checked: a write cut
    // short leaves the old file whole. FALSE with why.
    bool Write(std::string* reason);

    // The profile holds the database account, the protected password, paths and the programs
    // the program starts: it is the user's alone, in a folder of the user's alone. Each write
    // makes a private file, and the file and its folder are closed again before each write
    // should anything have opened them; the folder is made when it is missing. A file its user
    // made read-only keeps its mode: it is not written, and its folder is closed. Empty, or why
    // the profile cannot be the user's alone where it lies (PlaceRefusal): nothing is made or
    // changed then.
    std::string KeepPrivate() const;
    // Why the folder that holds the profile's name could be changed by someone else (it, a
    // folder above it, or one a link on the way leads to), or empty: the user's own folder found
    // open is closed first. A file the program wrote there would be the user's only until
    // someone else put another in its place.
    std::string PlaceRefusal() const;
    // Why the file must not be written because its user made it read-only, or it belongs to
    // another user, or empty. A replacement needs only the folder's permission (and root needs
    // none): such a file would be rewritten behind their back.
    std::string ReadOnlyReason() const;

private:
    // What a file is, as far as its reader can tell: another name, a rewrite or a touch changes
    // it, and so does a way to it that opens or closes (a folder on the path made a file).
    struct Identity {
        bool exists = false;
        int error = 0; // why it could not be seen
        bool regular = false;
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        long modifiedSeconds = 0, modifiedNanoseconds = 0, changedSeconds = 0, changedNanoseconds = 0;
        bool operator==(const Identity&) const = default;
    };
    static Identity IdentityOf(const std::string& path);

    bool WriteText(const std::string& text, std::string* reason);
    void Merge();
    void SetAside(const std::string& refusal, const std::vector<QString>& dropped);

    std::string path_;
    bool loaded_ = false;
    Identity identity_;
    std::string readError_;
    // Files (device, inode) judged open to others in this run, and why.
    std::map<std::pair<dev_t, ino_t>, std::string> suspects_;
    SettingsValues file_;   // the file's values as last read or written
    Changes changes_;       // the program's changes the file has not taken yet
    Changes written_;       // the program's changes the file took in this run
    SettingsValues values_; // file_ with changes_ laid over
};

// Why the profile file at `path`, or a folder on its path, could have been written by someone
// other than the user (or root), as the program first found it, by path: the verdict of its
// first read (empty when it could not). The program's first write replaces the file with a
// private one of the user's, which would hide what was found.
std::string ProfileRefusalAsFound(const std::string& path);
// The verdicts are forgotten: the next run judges the files as it finds them.
void ForgetProfilesAsFound();
