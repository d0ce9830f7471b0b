/*
 * Carries whole messages between processes of one user over Unix-domain sockets named by files in
 * the runtime folder. A server takes a lock on a companion file, clears the socket name, binds and
 * listens; accepting compares the peer's user id before a descriptor is handed out. A client
 * derives the same path from the name and connects, after which both ends use the same send and
 * receive calls. Closing a server gives up the lock last.
 */
#include "win/local_pipe.h"

#include "win/file_kit.h"
#include "win/user_folders.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int kBacklog = 4;

// The path needs room for its terminator: with a 108-byte sun_path, 107 characters fit and 108 are
// refused. An empty path is refused because on Linux a leading zero byte selects the abstract
// namespace instead of a file.
bool FillAddress(const std::string& path, sockaddr_un* address) {
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address->sun_path) return false;
    std::memcpy(address->sun_path, path.c_str(), path.size() + 1);
    return true;
}

int NewSocket() {
    return socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
}

// close may overwrite errno, so the value from the earlier failure is put back afterwards.
void CloseSocketKeepingErrno(int fd) {
    const int saved = errno;
    if (fd >= 0) close(fd);
    errno = saved;
}

} // namespace

std::string GpibPipeName(unsigned address) {
    char name[32];
    std::snprintf(name, sizeof name, "orvane_ieee_488_%02u", address);
    return name;
}

std::string LocalPipePath(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos) return {};
    const std::string folder = UserRuntimeFolder();
    if (folder.empty()) return {};
    std::string path = folder + "/" + name;
    if (path.size() >= sizeof(sockaddr_un::sun_path)) return {};
    return path;
}

bool CreateLocalPipeServer(const std::string& name, LocalPipeServer* server) {
    if (!server) {
        errno = EINVAL;
        return false;
    }
    *server = LocalPipeServer{};
    const std::string path = LocalPipePath(name);
    sockaddr_un address{};
    if (!FillAddress(path, &address)) {
        // LocalPipePath answers every refusal with the same empty string, so the folder is asked
        // for again to choose the errno.
        errno = UserRuntimeFolder().empty() ? EACCES : ENAMETOOLONG;
        return false;
    }

    const std::string lockPath = path + ".lock";
    // The lock file stays on disk after the server closes: deleting it could let two servers hold
    // locks on different files of the same name.
    const int lockFd = OpenRegularFile(lockPath, O_RDWR | O_CREAT, 0600);
    if (lockFd < 0) return false;
    if (flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        CloseSocketKeepingErrno(lockFd);
        errno = EADDRINUSE;
        return false;
    }
    // Holding the lock, any socket file under the name was left behind by a server that died.
    if (!RemoveFile(path) && errno != ENOENT) {
        CloseSocketKeepingErrno(lockFd);
        return false;
    }

    const int listenFd = NewSocket();
    if (listenFd < 0) {
        CloseSocketKeepingErrno(lockFd);
        return false;
    }
    if (bind(listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(listenFd, kBacklog) != 0) {
        CloseSocketKeepingErrno(listenFd);
        RemoveFile(path);
        CloseSocketKeepingErrno(lockFd);
        return false;
    }
    // Filled in only once every step has succeeded; after a failure the caller's struct keeps its
    // defaults, with both descriptors at -1.
    server->listen_fd = listenFd;
    server->lock_fd = lockFd;
    std::memcpy(server->path, path.c_str(), path.size() + 1);
    return true;
}

int AcceptLocalPipeClient(const LocalPipeServer& server) {
    if (server.listen_fd < 0) {
        errno = EBADF;
        return -1;
    }
    return AcceptLocalPipeConnection(server.listen_fd);
}

int AcceptLocalPipeConnection(int listen_fd) {
    int fd;
    // On Linux an accepted socket does not inherit the listener's non-blocking flag, so both flags
    // are given again here.
    do
        fd = accept4(listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    // The folder is private already; the credential check also covers a folder opened up by
    // hand and keeps the rule in one place. The kernel reports the peer's effective user id,
    // so ours is the one to compare.
    ucred peer{};
    socklen_t length = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || length != sizeof peer ||
        peer.uid != geteuid()) {
        close(fd);
        errno = EACCES;
        return -1;
    }
    return fd;
}

void CloseLocalPipeServer(LocalPipeServer* server) {
    if (!server) return;
    // The name goes first, while the lock still keeps any new server from taking it over.
    if (server->listen_fd >= 0 && server->path[0]) RemoveFile(server->path);
    if (server->listen_fd >= 0) close(server->listen_fd);
    if (server->lock_fd >= 0) close(server->lock_fd);
    *server = LocalPipeServer{};
}

int ConnectLocalPipe(const std::string& name) {
    sockaddr_un address{};
    if (!FillAddress(LocalPipePath(name), &address)) {
        // A name that yields no usable path looks to the client like a server that is not there.
        errno = ENOENT;
        return -1;
    }
    const int fd = NewSocket();
    if (fd < 0) return -1;
    int result;
    do
        result = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        CloseSocketKeepingErrno(fd);
        return -1;
    }
    return fd;
}

long SendLocalPipeMessage(int fd, const void* data, std::size_t size) {
    if (size == 0 || !data) {
        errno = EINVAL;
        return -1;
    }
    ssize_t sent;
    do
        sent = send(fd, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    return long(sent);
}

long ReceiveLocalPipeMessage(int fd, void* buffer, std::size_t size, bool* truncated) {
    ssize_t got;
    // MSG_TRUNC makes the answer the message's full length.
    do
        got = recv(fd, buffer, size, MSG_DONTWAIT | MSG_TRUNC);
    while (got < 0 && errno == EINTR);
    // Judged before the length is cut down: for a 40-byte message and a 16-byte buffer, recv
    // answers 40, truncated becomes true and the caller gets 16.
    if (truncated) *truncated = got > 0 && std::size_t(got) > size;
    if (got > 0 && std::size_t(got) > size) got = ssize_t(size);
    return long(got);
}
