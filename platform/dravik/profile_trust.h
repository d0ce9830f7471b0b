// Which settings a profile that someone else could have written may not give the program.
//
// A profile file that start-up finds writable by someone other than the user (or root), or in
// a folder someone else could change, may have been planted: its values that name a host, a
// program, a web page or a file would send the user's password to a stranger's service, start a
// stranger's program, open a stranger's page or have the program delete or write a stranger's
// choice of file. The profile store drops those values as it reads such a file, keeps the file
// as found under a name of its own and writes the user's private copy without them, so they are
// not used in this run nor in any later one; every reader of such a value reads it through the
// store. Values the user set in a profile only they can write are used as they stand.
#pragma once

#include <QString>
#include <QVariant>

// Whether the value of `key` ("Section/Key") names a host, a program, a web page or a file: by
// the key's name (..."File", ..."Folder", ..."Path", ..."Page", ..."Command", "Endpoint",
// ..."Prefix", "Namespace" and the like) or by the value itself (an address with a scheme, an
// absolute or home-relative path).
bool ProfileValueNamesAPlace(const QString& key, const QVariant& value);
