// The one way files are written: to a temporary file beside the target, flushed, then
// renamed over it, so a crash never leaves half a file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <sys/types.h>

// A replaced file keeps its permission bits; a new one gets `new_file_mode` less the umask.
// Either way no bit outside `mode_limit` stays: a file that must never be writable by others
// (0600) loses what someone else's file under the name had (0666).
// The temporary file is private (0600) from its creation and takes the final mode before
// anything is written to it, so a private file's contents are never readable by others, even
// after a crash. A path that is a symbolic link has the link's target replaced, so the link
// keeps pointing at the file that receives the changes; a link that belongs to someone other
// than the user or root is not followed and the write is refused (EPERM). The folder is
// synced after the rename so the new name survives a crash too. Temporaries that earlier
// writers of the file left behind when they died are removed first.
// false (and the target untouched) when any step fails; errno tells why, and
// LastAtomicWriteFailure() says it in words for a message.
bool WriteFileAtomically(const std::string& path, std::string_view contents, mode_t new_file_mode = 0666,
                         mode_t mode_limit = 07777);
// Why the calling thread's last WriteFileAtomically failed ("No space left on device", or the
// link that was not followed); empty after a success.
std::string LastAtomicWriteFailure();
// Removes the temporary files that writers of `path` left behind and that no running process
// owns any more (a crash between creating and renaming one).
void RemoveStaleTemporaries(const std::string& path);
// Tests watch the temporary file at the moment its contents start: called with its descriptor
// just before the first write. Null (the default) watches nothing.
using TemporaryFileObserver = void (*)(int fd);
void SetTemporaryFileObserver(TemporaryFileObserver observer);
// Opens `path` only when it is a regular file, checked on the open descriptor: the open never
// waits (a FIFO would hold it until a writer came), a device such as /dev/zero is refused
// before it is read, and with `follow_link` false a final symbolic link is not followed.
// `flags` are open()'s access flags (O_RDONLY, O_RDWR, O_CREAT, ...). The descriptor, in
// blocking mode again; -1 with errno (ENODEV for something that is not a regular file, ELOOP
// for a link not followed).
int OpenRegularFile(const std::string& path, int flags, bool follow_link = true, mode_t mode = 0666);
// Whole regular file into `contents`; false when it cannot be read, with errno (ENODEV when it
// is not a regular file, EFBIG when it holds more than `max_size` bytes).
bool ReadWholeFile(const std::string& path, std::string& contents, size_t max_size = SIZE_MAX);
// Moves the file at `from` to `to` only while `to` is free, in one step: a name taken meanwhile
// is never replaced. false with errno (EEXIST when `to` is taken); the file then stays at
// `from`.
bool RenameWithoutReplacing(const std::string& from, const std::string& to);
