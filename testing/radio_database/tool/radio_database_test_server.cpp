// The loopback radio database server on its own, for walking the System Builder by hand:
// prints its endpoint (put it in the profile's "SystemBuilder" section as "Endpoint") and
// answers until it is ended.
//   build/release/bin/radio_database_test_server
#include "testing/radio_database/radio_database_server.h"

#include <csignal>
#include <cstdio>

#include <unistd.h>

int main() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    RadioDatabaseServer server;
    std::printf("%s\n", server.Endpoint().c_str());
    std::fflush(stdout);
    int received = 0;
    sigwait(&signals, &received);
    std::printf("%zu requests answered\n", server.RequestCount());
    return 0;
}
