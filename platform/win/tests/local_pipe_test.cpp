/*
 * Runs the local pipe functions against real AF_UNIX sockets, with both ends usually in the test
 * process. The usual path is to create a server on a name, connect a client to it, wait until the
 * listening socket is readable and then accept. A connection completes in the listen backlog, so
 * one thread can play both sides without blocking. The two tests about user ids fork a child,
 * because changing ids would affect the whole test process, and they read its verdict from the
 * exit code.
 */
#include "testing/temporary_home.h"
#include "testing/unique_fd.h"
#include "win/local_pipe.h"
#include "win/user_folders.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Holds the server and the accepted end for the length of a test. TearDown closes server_ even
// when an assertion left the test early; any other server must be closed by the test that made it.
class LocalPipeTest : public TemporaryHomeTest {
protected:
    void TearDown() override { CloseLocalPipeServer(&server_); }

    // True means that poll reported something, and a hang-up counts as well as data. Receive
    // relies on this to see a closed peer. A time-out (0) and a poll error (-1) both give false.
    static bool WaitReadable(int fd, int timeoutMs = 5000) {
        pollfd entry{fd, POLLIN, 0};
        return poll(&entry, 1, timeoutMs) == 1;
    }
    // Folds every outcome into one string, so that a test needs a single comparison: "<nothing>"
    // for a time-out, "<error>" for a failed read, and an empty string when zero bytes come back,
    // which is how a closed peer shows.
    static std::string Receive(int fd, std::size_t size = 256, bool* truncated = nullptr) {
        if (!WaitReadable(fd)) return "<nothing>";
        std::string buffer(size, '\0');
        const long got = ReceiveLocalPipeMessage(fd, buffer.data(), size, truncated);
        if (got < 0) return "<error>";
        return buffer.substr(0, std::size_t(got));
    }
    // Leaves the accepted end in engine_ and returns the connecting end. The checks are EXPECT
    // because the fatal ASSERT forms only work in functions returning void.
    UniqueFd Connected() {
        EXPECT_TRUE(CreateLocalPipeServer(GpibPipeName(7), &server_)) << std::strerror(errno);
        UniqueFd client(ConnectLocalPipe(GpibPipeName(7)));
        EXPECT_TRUE(client) << std::strerror(errno);
        EXPECT_TRUE(WaitReadable(server_.listen_fd));
        engine_.Reset(AcceptLocalPipeClient(server_));
        EXPECT_TRUE(engine_) << std::strerror(errno);
        return client;
    }

    LocalPipeServer server_;
    UniqueFd engine_;
};

TEST_F(LocalPipeTest, NamesAndPlaceFollowTheAddress) {
    // The number is padded to at least two digits but not cut: 7 becomes "07", while 123 stays
    // "123".
    EXPECT_EQ(GpibPipeName(7), "orvane_ieee_488_07");
    EXPECT_EQ(GpibPipeName(30), "orvane_ieee_488_30");
    EXPECT_EQ(GpibPipeName(123), "orvane_ieee_488_123");

    ASSERT_TRUE(CreateLocalPipeServer(GpibPipeName(7), &server_));
    const std::string folder = UserRuntimeFolder();
    EXPECT_EQ(std::string(server_.path), folder + "/orvane_ieee_488_07");
    struct stat info {};
    // lstat does not follow symbolic links, so a link standing in for the folder or the socket
    // would not pass as the real thing.
    ASSERT_EQ(lstat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(lstat(server_.path, &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));

    // A name that would lead into another folder, or that does not fit into sun_path, yields an
    // empty path instead of a shortened one.
    EXPECT_EQ(LocalPipePath("a/b"), "");
    EXPECT_EQ(LocalPipePath(std::string(200, 'x')), "");
}

TEST_F(LocalPipeTest, MessagesKeepTheirBoundariesBothWays) {
    UniqueFd client = Connected();
    // Both messages are sent before anything is read. A byte stream could return all 17 bytes to
    // the first Receive; here it must return 7 and the second 10.
    ASSERT_EQ(SendLocalPipeMessage(client.Get(), "*IDN?\r\n", 7), 7);
    ASSERT_EQ(SendLocalPipeMessage(client.Get(), "FREQ 1E6\r\n", 10), 10);
    EXPECT_EQ(Receive(engine_.Get()), "*IDN?\r\n");
    EXPECT_EQ(Receive(engine_.Get()), "FREQ 1E6\r\n");

    ASSERT_EQ(SendLocalPipeMessage(engine_.Get(), "\x1b\x50", 2), 2);
    EXPECT_EQ(Receive(client.Get()), "\x1b\x50");

    // A message longer than the reader's buffer is cut, and the reader is told.
    const std::string big(300, 'A');
    ASSERT_EQ(SendLocalPipeMessage(engine_.Get(), big.data(), big.size()), 300);
    bool truncated = false;
    EXPECT_EQ(Receive(client.Get(), 256, &truncated), std::string(256, 'A'));
    EXPECT_TRUE(truncated);

    char none;
    // This also shows that the last 44 of the 300 bytes were thrown away with the cut, not kept
    // for the next read. With nothing queued the call must return at once with EAGAIN, not block.
    EXPECT_EQ(ReceiveLocalPipeMessage(client.Get(), &none, 1), -1);
    EXPECT_EQ(errno, EAGAIN);
    // An empty message is refused, since its reader would get zero bytes and take that for a
    // closed connection.
    EXPECT_EQ(SendLocalPipeMessage(client.Get(), "", 0), -1);
}

TEST_F(LocalPipeTest, ClosingOneEndIsSeenAtTheOther) {
    UniqueFd client = Connected();
    engine_.Reset();
    EXPECT_EQ(Receive(client.Get()), "");
    // The failure has to arrive as a return value. A SIGPIPE, whose default action ends the
    // process, would take the whole test run down.
    EXPECT_EQ(SendLocalPipeMessage(client.Get(), "X", 1), -1);
    EXPECT_TRUE(errno == EPIPE || errno == ECONNRESET) << std::strerror(errno);
}

TEST_F(LocalPipeTest, ConnectingWithoutServerFailsUntilOneListens) {
    // No socket file exists under this name yet, hence ENOENT.
    EXPECT_EQ(ConnectLocalPipe(GpibPipeName(9)), -1);
    EXPECT_EQ(errno, ENOENT);
    ASSERT_TRUE(CreateLocalPipeServer(GpibPipeName(9), &server_));
    UniqueFd client(ConnectLocalPipe(GpibPipeName(9)));
    EXPECT_TRUE(client);
    CloseLocalPipeServer(&server_);
    EXPECT_EQ(ConnectLocalPipe(GpibPipeName(9)), -1);
    CloseLocalPipeServer(&server_); // twice is harmless
}

TEST_F(LocalPipeTest, SecondServerOnTheNameFailsAndLeavesTheFirstAlone) {
    ASSERT_TRUE(CreateLocalPipeServer(GpibPipeName(5), &server_));
    LocalPipeServer second;
    EXPECT_FALSE(CreateLocalPipeServer(GpibPipeName(5), &second));
    EXPECT_EQ(errno, EADDRINUSE);
    EXPECT_EQ(second.listen_fd, -1);

    // The first still serves, and nobody knocked on it.
    pollfd entry{server_.listen_fd, POLLIN, 0};
    // A zero time-out makes poll answer at once. A result of 0 means that no connection is
    // waiting, so the failed second attempt did not probe the name by connecting to it.
    EXPECT_EQ(poll(&entry, 1, 0), 0);
    UniqueFd client(ConnectLocalPipe(GpibPipeName(5)));
    EXPECT_TRUE(client);

    CloseLocalPipeServer(&server_);
    ASSERT_TRUE(CreateLocalPipeServer(GpibPipeName(5), &second));
    // TearDown only knows server_, so this one is closed by hand.
    CloseLocalPipeServer(&second);
}

TEST_F(LocalPipeTest, SocketLeftByACrashedServerIsReplaced) {
    const std::string path = LocalPipePath(GpibPipeName(3));
    ASSERT_FALSE(path.empty());
    {
        // Binding creates the socket file and closing the descriptor does not remove it. A plain
        // bind on the same path would then fail with EADDRINUSE, so the server has to clear the
        // leftover first.
        UniqueFd stale(socket(AF_UNIX, SOCK_SEQPACKET, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path.c_str());
        ASSERT_EQ(bind(stale.Get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    } // closed without removing its file, as a crash leaves it
    ASSERT_TRUE(CreateLocalPipeServer(GpibPipeName(3), &server_)) << std::strerror(errno);
    UniqueFd client(ConnectLocalPipe(GpibPipeName(3)));
    EXPECT_TRUE(client);
}

TEST_F(LocalPipeTest, ClientOfAnotherUserIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run a client as another user";
    ASSERT_TRUE(CreateLocalPipeServer(GpibPipeName(4), &server_));
    // Open the way so that only the credential check stands between the other user and us.
    const std::string folder = UserRuntimeFolder();
    // 0711 lets others pass through a folder without listing it. Connecting needs that on the
    // folders and write permission on the socket itself.
    ASSERT_EQ(chmod(home_.Root().c_str(), 0711), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0711), 0);
    ASSERT_EQ(chmod(server_.path, 0777), 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, server_.path);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group goes first, because after setuid the process no longer has the right to change
        // it. _exit keeps the child from running the parent's test clean-up. Exit codes: 0
        // connected, 1 could not connect, 2 could not change user.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
        _exit(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Narrow the permissions again before the next assertions, which may leave the test.
    chmod(folder.c_str(), 0700);
    chmod(home_.Root().c_str(), 0700);
    ASSERT_TRUE(WIFEXITED(status));
    // The connect itself is meant to succeed, since the kernel completes it in the backlog. The
    // refusal is due at accept, by which time the child has already exited.
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the other user could not even connect";

    ASSERT_TRUE(WaitReadable(server_.listen_fd));
    EXPECT_EQ(AcceptLocalPipeClient(server_), -1);
    EXPECT_EQ(errno, EACCES);
    // Our own user still gets through.
    UniqueFd client(ConnectLocalPipe(GpibPipeName(4)));
    ASSERT_TRUE(WaitReadable(server_.listen_fd));
    UniqueFd accepted(AcceptLocalPipeClient(server_));
    EXPECT_TRUE(accepted);
}

TEST_F(LocalPipeTest, TheCheckComparesEffectiveUserIdsOnBothSides) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to give a process two user ids";
    // A process whose real user differs from its effective one: the kernel reports the
    // client's effective id, so that is the one the server must compare with its own.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Real id 65534, effective and saved id 0. A server comparing its real id with the
        // client's reported 0 would refuse its own client, and the child would exit with 1. Codes
        // 2 to 4 mean that the setup failed.
        if (setresuid(65534, 0, 0) != 0) _exit(2);
        LocalPipeServer server;
        if (!CreateLocalPipeServer(GpibPipeName(5), &server)) _exit(3);
        const int client = ConnectLocalPipe(GpibPipeName(5));
        if (client < 0 || !WaitReadable(server.listen_fd)) _exit(4);
        const int accepted = AcceptLocalPipeConnection(server.listen_fd);
        // _exit runs neither destructors nor TearDown, so the server is closed explicitly.
        CloseLocalPipeServer(&server);
        _exit(accepted >= 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: our own client was refused";
}

} // namespace
