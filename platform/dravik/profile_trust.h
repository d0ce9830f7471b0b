// Which settings a profile that someone else could have written may not give the program.
//
// A profile file that a read finds writable by someone other than the user (or root), or in a
// folder someone else could change, may have been planted: its values that name a host, a
// program, a web page or a file would send the user's password to a stranger's service, start a
// stranger's program, open a stranger's page or have the program delete or write a stranger's
// choice of file, and a login it gives would sign the operator into a stranger's account. The
// profile store drops those values as it reads such a file, keeps the file as found under a
// name of its own and writes the user's private copy without them, so they are not used in this
// run nor in any later one; every reader of such a value reads it through the store. Values the
// user set in a profile only they can write are used as they stand.
//
// Which values need that trust is told by one list of the keys the program reads as text, each
// marked as naming a place, giving a login or naming nothing (profile_trust.cpp). A key the list leaves out
// is judged by its value: any address, path or file name with a folder in it names a place. A test program of
// the application fails when its tests read as text a key the list leaves out
// (testing/profile_keys_listed.h): a new setting is listed with its reader.
#pragma once

#include <QString>
#include <QVariant>

enum class ProfileKeyKind {
    Unlisted,     // not in the list: judged by its value
    NamesAPlace,  // a host, a program, a web page, a file or folder
    GivesALogin,  // an account's name or its password
    NamesNothing, // text that is none of those, whatever it holds
};

// The kind of `key` ("Section/Key"), by the key's own name (the part after the last slash).
ProfileKeyKind ProfileKeyKindOf(const QString& key);

// Whether the value of `key` names a place: a listed place, or an unlisted key whose value
// looks like one (an address with a scheme, a path, a name with a folder in it).
bool ProfileValueNamesAPlace(const QString& key, const QVariant& value);
// Whether the value of `key` may be used only from a profile nobody else could have written: it
// names a place, or it is a login.
bool ProfileValueNeedsTrust(const QString& key, const QVariant& value);
