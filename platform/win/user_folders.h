// Where a user's files live. The XDG base directories by default; VELTRIM_HOME moves every
// one of them under that single folder (tests point it at a temporary folder).
#pragma once

#include <string>

// Each answer is an absolute path without a trailing slash; the folder is created (with its
// parents) when missing. Empty when it cannot be created, except below a folder others may
// change, where nothing is made (win/path_walk.h) and the path is answered all the same: the
// file kit refuses every write there.
std::string UserConfigFolder(); // $VELTRIM_HOME/config,  else $XDG_CONFIG_HOME/veltrim (~/.config/veltrim)
std::string UserDataFolder();   // $VELTRIM_HOME/data,    else $XDG_DATA_HOME/veltrim (~/.local/share/veltrim)
std::string UserCacheFolder();  // $VELTRIM_HOME/cache,   else $XDG_CACHE_HOME/veltrim (~/.cache/veltrim)
// Where UserConfigFolder and UserDataFolder keep their folder, made or not, for naming one that
// is refused; nothing is made. Empty when no home is known.
std::string UserConfigFolderPlace();
std::string UserDataFolderPlace();
// Private runtime folder for local sockets: mode 0700, owned by the user.
// $VELTRIM_HOME/run, else $XDG_RUNTIME_DIR/veltrim, else /tmp/veltrim-<uid>.
// Empty when the folder exists but is not private to this user (another owner, access for
// group or others, or a symbolic link in its place).
std::string UserRuntimeFolder();
// The same, with why it is refused in `why` ("" when it is not), in words naming the folder.
std::string UserRuntimeFolder(std::string* why);
