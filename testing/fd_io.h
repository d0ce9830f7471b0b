// Blocking-with-time-out reads and writes on any descriptor, for tests that play one end
// of a port by hand instead of through a ScriptedPeer.
//
//   ASSERT_TRUE(WriteBytes(pty.SlaveFd(), "FA;"));
//   EXPECT_EQ(ReadBytes(pty.SlaveFd(), 3, 1000), "FA;");   // fewer bytes on time-out
#pragma once

#include "win/types.h"

#include <string>
#include <string_view>

// Reads until `count` bytes arrived, the input ended, or timeoutMs passed; answers what came.
std::string ReadBytes(int fd, std::size_t count, DWORD timeoutMs);
// Writes every byte (waiting up to timeoutMs for room); false on error or time-out.
bool WriteBytes(int fd, std::string_view bytes, DWORD timeoutMs = 1000);
// Waits until the descriptor reports the far end gone (hang-up, error or end of input),
// discarding whatever is read meanwhile.
bool WaitForHangUp(int fd, DWORD timeoutMs);
