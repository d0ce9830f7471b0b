// The sample configuration with emulated radios added after its two simulated receivers: each
// added radio is a copy of the sample's VHF section with its own type, port and speed, and the
// port map names what it is connected to. The end-to-end tests start the program on it, and the
// sample radios tool (testing/tool/sample_radios.cpp) that scripts/run starts makes a fresh
// configuration of it and keeps its port map pointing at the emulators while they run.
//
//   std::string missing;
//   const std::string ini = SampleConfigurationText(sampleText, {{"BCD996T-1", 104, "COM7", pty, "65535"}},
//   &missing);
#pragma once

#include <string>
#include <vector>

// An added device of this name is the configuration's GPS receiver (type 24): its section is
// added like a radio's, but the radio list does not name it.
inline constexpr const char* kGpsSection = "GPS";

struct AddedRadio {
    std::string name;       // the rig's section
    int type;               // radio type
    std::string port;       // "COM7"
    std::string devicePath; // what the port map names for it
    std::string baud;       // the section's "Baud" value
};

// `sample` (the text of the sample "Veltrim.ini") with `radios` added after its two radios (a
// GPS receiver as its "GPS" section);
// empty when the sample is not what this expects, and then `missing` names the part it lacks.
std::string SampleConfigurationText(const std::string& sample, const std::vector<AddedRadio>& radios,
                                    std::string* missing);

// The emulated radios scripts/run adds to a fresh configuration: a PCR receiver, a DMA scanner,
// a trunk tracker, an OptoCom board and, last, the GPS receiver (their device paths are left
// empty: the ports are mapped while the emulators run).
const std::vector<AddedRadio>& SampleEmulatedRadios();

// The model text the sample's trunk tracker (BC785D-5, radio type 70) answers: a scanner that
// names itself without the leading "U" identifies as type 63, so the groups it uploaded were of
// another radio than the window's own lists.
inline constexpr const char* kSampleTrunkTrackerModel = "UBC785D";

// Writes `configuration` from the sample file with `radios` added, unless it exists already;
// private to the user like every later write of it. True when it was made.
bool CreateSampleConfiguration(const std::string& configuration, const std::string& sampleFile,
                               const std::vector<AddedRadio>& radios);

// Points the port of each radio the configuration still holds (its section keeps its type) at
// the radio's device path, when that port is mapped to nothing yet or to a pseudo-terminal (an
// emulator of an earlier run): a port the operator mapped to a serial device is left alone.
// Answers the radios whose port now names their device.
std::vector<AddedRadio> ConnectSampleRadios(const std::string& configuration,
                                            const std::vector<AddedRadio>& radios);

// Maps the ports of `connected` to nothing again where they still name those devices, so that
// no later start opens a pseudo-terminal that something else may have by then.
void DisconnectSampleRadios(const std::string& configuration, const std::vector<AddedRadio>& connected);
