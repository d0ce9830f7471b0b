// Local message pipes between two processes of the same user (or two modules of one process):
// Unix-domain SOCK_SEQPACKET sockets in the private runtime folder (UserRuntimeFolder(), mode
// 0700). Each send is one message and each receive takes one whole message, as with a
// message-mode named pipe. Empty messages are never sent, so a receive of zero bytes always
// means that the far end has gone.
//
// Every descriptor handed out is non-blocking and close-on-exec; the caller polls it.
#pragma once

#include "win/types.h"

#include <cstddef>
#include <string>

// Name of the pipe that carries one GPIB address: "orvane_ieee_488_07" for address 7.
std::string GpibPipeName(unsigned address);

// The socket file of a pipe name inside the runtime folder. Empty when the folder is not
// usable (missing, or not private to this user) or the path does not fit a socket address.
std::string LocalPipePath(const std::string& name);

// Server end. One server per name: a lock file beside the socket ("<name>.lock") is held while
// the server lives, so a second server on the same name fails with EADDRINUSE without
// disturbing the first, and a socket file left by a crashed process is replaced.
struct LocalPipeServer {
    int listen_fd = -1; // polls readable while a client waits to be accepted
    int lock_fd = -1;
    char path[108] = {}; // the socket file, removed on close
};

// False with errno set (EADDRINUSE, ENAMETOOLONG, EACCES for an unusable runtime folder, ...).
bool CreateLocalPipeServer(const std::string& name, LocalPipeServer* server);
// One waiting client: its connected descriptor, or -1 with errno EAGAIN when none waits, or
// EACCES when the client runs as another user (that connection is closed at once).
int AcceptLocalPipeClient(const LocalPipeServer& server);
// The same on a listening descriptor handed over by a server's owner.
int AcceptLocalPipeConnection(int listen_fd);
// Removes the name and closes the server; connections already accepted stay open. Safe to
// call twice.
void CloseLocalPipeServer(LocalPipeServer* server);

// Client end: connects to an existing pipe without waiting. -1 with errno (ENOENT or
// ECONNREFUSED while no server listens, EAGAIN while the server's queue is full).
int ConnectLocalPipe(const std::string& name);

// One message, without waiting and without SIGPIPE: `size` bytes sent, or -1 with errno
// (EAGAIN: no room now; EPIPE or ECONNRESET: the far end has gone). `size` must not be 0.
long SendLocalPipeMessage(int fd, const void* data, std::size_t size);
// One message, without waiting: its length (bytes past `size` are lost, and *truncated says
// so), 0 when the far end has gone, -1 with errno (EAGAIN: no message waits).
long ReceiveLocalPipeMessage(int fd, void* buffer, std::size_t size, bool* truncated = nullptr);
