// A fresh, private VELTRIM_HOME for one test. The constructor creates an empty temporary
// folder (mode 0700) and points VELTRIM_HOME at it; the destructor restores the previous
// value (or unsets it) and removes the folder with everything in it.
//
//   class ProfileTest : public TemporaryHomeTest {};
//   TEST_F(ProfileTest, CreatesTheFileOnFirstSave) {
//       const std::string ini = home_.ConfigPath("Veltrim.ini");   // <home>/config/Veltrim.ini
//       ...
//   }
//
// The environment is process-wide: do not read it from other threads while one of these is
// being created or destroyed.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

class TemporaryVeltrimHome {
public:
    TemporaryVeltrimHome(); // throws std::system_error when no temporary folder can be made
    ~TemporaryVeltrimHome();
    TemporaryVeltrimHome(const TemporaryVeltrimHome&) = delete;
    TemporaryVeltrimHome& operator=(const TemporaryVeltrimHome&) = delete;

    // The folder VELTRIM_HOME names, absolute, without a trailing slash.
    const std::string& Root() const { return root_; }
    // Paths inside the home. Each creates the folders above the answered path, so a test can
    // write the file at once. The sub-folders follow the user folder layout (config, data,
    // cache).
    std::string PathInside(const std::string& relative) const;
    std::string ConfigPath(const std::string& fileName) const { return PathInside("config/" + fileName); }
    std::string DataPath(const std::string& fileName) const { return PathInside("data/" + fileName); }
    std::string CachePath(const std::string& fileName) const { return PathInside("cache/" + fileName); }

private:
    std::string root_;
    std::optional<std::string> previous_;
};

// The sample configuration of samples/ (the two simulated receivers) as text; empty when it
// cannot be read.
std::string SampleConfigurationText();
// Writes the sample configuration to `path`; false when it could not be read or written.
bool WriteSampleConfiguration(const std::string& path);

// Fixture base: every test of the fixture runs with its own empty VELTRIM_HOME.
class TemporaryHomeTest : public ::testing::Test {
protected:
    TemporaryVeltrimHome home_;
};
