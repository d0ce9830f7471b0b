// Where a user's files live. The XDG base directories by default; VELTRIM_HOME moves every
// one of them under that single folder (tests point it at a temporary folder).
#pragma once

#include <string>

// Each answer is an absolute path without a trailing slash; the folder is created (with its
// parents) when missing. Empty when it cannot be created.
std::string UserConfigFolder(); // $VELTRIM_HOME/config,  else $XDG_CONFIG_HOME/veltrim (~/.config/veltrim)
std::string UserDataFolder();   // $VELTRIM_HOME/data,    else $XDG_DATA_HOME/veltrim (~/.local/share/veltrim)
std::string UserCacheFolder();  // $VELTRIM_HOME/cache,   else $XDG_CACHE_HOME/veltrim (~/.cache/veltrim)
// Private runtime folder for local sockets: mode 0700, owned by the user.
// $VELTRIM_HOME/run, else $XDG_RUNTIME_DIR/veltrim, else /tmp/veltrim-<uid>.
// Empty when the folder exists but is not private to this user (another owner, access for
// group or others, or a symbolic link in its place).
std::string UserRuntimeFolder();
// Why files in `folder` could be replaced, or links put under their names, by someone other
// than the user or root: the folder, or one above it on the way the writers walk to it (links
// followed by their rule, win/path_walk.h), belongs to another user, or others may write it
// without the sticky bit (as /tmp has). The folder nearest the files is named; where the walk
// refuses a link, the open folder that holds it. "" when nobody else could.
// The user's own folders are closed to others when they are answered; a folder of another
// user's (or one above them that others may write) cannot be closed, and this says why.
std::string FolderOpenToOthers(const std::string& folder);
