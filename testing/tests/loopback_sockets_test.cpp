#include "testing/fd_io.h"
#include "testing/loopback_sockets.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>

namespace {

std::uint16_t PeerPort(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    ::getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

TEST(LoopbackTcpListener, AcceptsOneConnectionAndCarriesBytesBothWays) {
    LoopbackTcpListener listener;
    ASSERT_NE(listener.Port(), 0);
    UniqueFd client = ConnectLoopbackTcp(listener.Port());
    ASSERT_TRUE(client);
    UniqueFd server = listener.Accept(2000);
    ASSERT_TRUE(server);

    ASSERT_TRUE(WriteBytes(client.Get(), std::string("FA;\0\r\n", 6)));
    EXPECT_EQ(ReadBytes(server.Get(), 6, 2000), std::string("FA;\0\r\n", 6));
    ASSERT_TRUE(WriteBytes(server.Get(), "OK"));
    EXPECT_EQ(ReadBytes(client.Get(), 2, 2000), "OK");

    server.Reset();
    EXPECT_TRUE(WaitForHangUp(client.Get(), 2000));
}

TEST(LoopbackTcpListener, AcceptTimesOutWithoutAClientAndRefusesOnceClosed) {
    LoopbackTcpListener listener;
    EXPECT_FALSE(listener.Accept(20));
    const std::uint16_t port = listener.Port();
    listener.Close();
    EXPECT_FALSE(ConnectLoopbackTcp(port, 1000));
}

TEST(LoopbackUdpPair, EndsAreConnectedToEachOther) {
    LoopbackUdpPair udp;
    ASSERT_NE(udp.FirstPort(), udp.SecondPort());
    EXPECT_EQ(PeerPort(udp.FirstFd()), udp.SecondPort());
    EXPECT_EQ(PeerPort(udp.SecondFd()), udp.FirstPort());

    ASSERT_TRUE(WriteBytes(udp.FirstFd(), "ping"));
    EXPECT_EQ(ReadBytes(udp.SecondFd(), 4, 2000), "ping");
    ASSERT_TRUE(WriteBytes(udp.SecondFd(), "pong"));
    EXPECT_EQ(ReadBytes(udp.FirstFd(), 4, 2000), "pong");

    UniqueFd taken = udp.TakeSecond();
    EXPECT_TRUE(taken);
    EXPECT_EQ(udp.SecondFd(), -1);
}

} // namespace
