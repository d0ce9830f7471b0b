// The checkout and the build a test program belongs to, found when it runs. Test programs are
// built into <build>/bin, and the build folder lies at a fixed place in the checkout
// (build/<preset>), so both follow from the program's own path. No absolute path is compiled
// in: the compiler cache serves one clone's objects to another clone at any path.
//
//   std::ifstream in(SamplesFolder() + "/Veltrim.ini");
//   LoadLibraryAbsolute(BuildPath(HALVEX_LIBRARY_IN_BUILD).c_str());
//
// A program that is not in a build folder of a checkout stops at the first call, saying so.
#pragma once

#include <string>

// The checkout's root, absolute, without a trailing slash.
std::string CheckoutFolder();
// `relative` (to the checkout's root) as an absolute path.
std::string CheckoutPath(const std::string& relative);
// The sample configuration and recordings (<checkout>/samples).
std::string SamplesFolder();

// The build folder the program was built in, absolute, without a trailing slash.
std::string BuildFolder();
// `relative` (to the build folder) as an absolute path.
std::string BuildPath(const std::string& relative);
// Where tests write what they produced for a reader (<build>/Testing).
std::string TestOutputFolder();
