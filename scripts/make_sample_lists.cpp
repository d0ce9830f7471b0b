// Writes the sample group, range and DMA profile files a new radio's first scan list is copied
// from, through the core library's object files. The output is the same on every run.
//
// Usage: make_sample_lists <samples folder>
#include "dravik/blob_layouts.h"
#include "dravik/group_objects.h"
#include "dravik/object_file.h"
#include "dravik/profile_objects.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Modulation codes for the group and range files, stored unchanged in parm.modulation. The DMA
// profile numbers its modes differently: 3 is kUsb here but kNfm there, so a constant must not be
// moved from one kind of table to the other.
constexpr uint8_t kFm = 0, kAm = 1, kUsb = 3, kLsb = 4;

// One table row, shared by the group files and the DMA profile. The modulation code carries no
// mark of which numbering it uses; that depends on the table the row stands in. The name points at
// a string literal, so it stays valid for the whole run.
struct Channel {
    uint32_t hz;
    uint8_t modulation;
    const char* name;
};

// One output file holding one group with a single bank, both given the same name. The step, in
// hertz like the frequencies, is copied to every channel, so a file cannot mix steps.
struct GroupFile {
    const char* file;
    const char* name;
    uint32_t step;
    std::vector<Channel> channels;
};

// One output file holding a single range. Start serves twice, as the low limit and as the
// frequency the range is first set to.
struct RangeFile {
    const char* file;
    const char* name;
    uint32_t start, stop, step;
    uint8_t modulation;
};

// The table is built on the first call and handed out by reference afterwards. Its order matters:
// channels are numbered by their position in the list, so inserting a row in the middle renumbers
// the ones after it and changes the written file.
const std::vector<GroupFile>& Groups() {
    static const std::vector<GroupFile> groups = {
        {"Police.qwg",
         "Police",
         5000,
         {{155475000, kFm, "National Law Enf"},
          {155370000, kFm, "Police Mutual Aid"},
          {154680000, kFm, "State Police"},
          {155730000, kFm, "County Sheriff"},
          {460025000, kFm, "City Police 1"},
          {460050000, kFm, "City Police 2"},
          {460075000, kFm, "City Police 3"},
          {460100000, kFm, "City Police 4"}}},
        {"Fire.qwg",
         "Fire",
         5000,
         {{154280000, kFm, "Fire Mutual Aid"},
          {154265000, kFm, "Fireground 1"},
          {154295000, kFm, "Fireground 2"},
          {153830000, kFm, "Fireground 3"},
          {154430000, kFm, "Fire Dispatch"},
          {154445000, kFm, "Fire Tactical"}}},
        {"Medical.qwg",
         "Medical",
         12500,
         {{155340000, kFm, "Hospital Net"},
          {155280000, kFm, "EMS Mutual Aid"},
          {155160000, kFm, "Search Rescue"},
          {155205000, kFm, "EMS Dispatch"},
          {463000000, kFm, "MED 1"},
          {463025000, kFm, "MED 2"},
          {463050000, kFm, "MED 3"},
          {463075000, kFm, "MED 4"}}},
        {"GMRS.qwg",
         "GMRS",
         12500,
         {{462550000, kFm, "GMRS 15"},
          {462575000, kFm, "GMRS 16"},
          {462600000, kFm, "GMRS 17"},
          {462625000, kFm, "GMRS 18"},
          {462650000, kFm, "GMRS 19"},
          {462675000, kFm, "GMRS 20"},
          {462700000, kFm, "GMRS 21"},
          {462725000, kFm, "GMRS 22"}}},
        {"Maritime.qwg",
         "Maritime",
         25000,
         {{156800000, kFm, "Ch 16 Distress"},
          {156450000, kFm, "Ch 9 Calling"},
          {156300000, kFm, "Ch 6 Safety"},
          {156650000, kFm, "Ch 13 Bridge"},
          {157100000, kFm, "Ch 22A Coast Guard"},
          {162400000, kFm, "Weather 2"},
          {162550000, kFm, "Weather 1"}}},
        {"VHFSample.qwg",
         "VHF Sample",
         5000,
         {{162400000, kFm, "Weather 2"},
          {162475000, kFm, "Weather 3"},
          {162550000, kFm, "Weather 1"},
          {121500000, kAm, "Air Emergency"},
          {146520000, kFm, "2 m Calling"},
          {156800000, kFm, "Marine Ch 16"},
          {155475000, kFm, "National Law Enf"},
          {462562500, kFm, "FRS 1"}}},
        {"HFSample.qwg",
         "HF Sample",
         1000,
         {{5000000, kAm, "Time 5 MHz"},
          {10000000, kAm, "Time 10 MHz"},
          {15000000, kAm, "Time 15 MHz"},
          {2182000, kUsb, "Marine Distress"},
          {8291000, kUsb, "Marine 8 MHz"},
          {7200000, kLsb, "40 m Phone"},
          {14230000, kUsb, "20 m SSTV"},
          {6000000, kAm, "49 m Broadcast"}}},
    };
    return groups;
}

// Each span is a whole number of steps, so stepping up from the start lands exactly on the upper
// limit: Railroad covers 1350000 Hz in 90 steps of 15000, Public Safety UHF 1000000 Hz in 80 steps
// of 12500.
const RangeFile kRanges[] = {
    {"PDUHF.qwr", "Public Safety UHF", 453000000, 454000000, 12500, kFm},
    {"Aviation.qwr", "Aviation", 118000000, 137000000, 25000, kAm},
    {"Baggage.qwr", "Airport Ramp", 451000000, 452000000, 12500, kFm},
    {"Railroad.qwr", "Railroad", 160215000, 161565000, 15000, kFm},
};

// The DMA scanner's sample profile: the conventional systems of the sample scanner that
// scripts/run emulates (testing/tool/sample_radios.cpp), each with its channel group, so that
// its radio window finds them in the scanner by name and scans at once.
struct ProfileSystem {
    const char* name;
    uint8_t quickKey;
    // Becomes the name of the one Site made for the system, which holds all its channels.
    const char* group;
    std::vector<Channel> channels;
};

// Used only in the profile's table; the same number means kUsb in the group files.
constexpr uint8_t kNfm = 3; // the scanner's modes: Auto, AM, FM, NFM, ...

const std::vector<ProfileSystem>& ProfileSystems() {
    static const std::vector<ProfileSystem> systems = {
        {"County Fire",
         1,
         "Fire Dispatch",
         {{154000000, kNfm, "Dispatch"}, {154100000, kNfm, "Fireground"}, {154200000, kNfm, "Tac 2"}}},
        {"City Police", 2, "Patrol", {{460025000, kNfm, "North"}, {460050000, kNfm, "South"}}},
        {"Airport", 3, "Tower", {{118700000, kNfm, "Tower"}, {121900000, kNfm, "Ground"}}},
    };
    return systems;
}

// Builds the tree Root, System, Site, Freq from the table, filling each site before it is attached
// to its system and each system before it joins the profile. It expects a fresh Root: nothing
// already in it is removed, so a second call on the same one would add the systems again.
void FillSampleProfile(Root& profile) {
    profile.m_name = "DMA Sample";
    profile.m_info = "The systems of the sample scanner.";
    for (const ProfileSystem& sample : ProfileSystems()) {
        auto* system = new System;
        system->m_name = sample.name;
        system->m_quickKey = sample.quickKey;
        auto* site = new Site;
        site->m_name = sample.group;
        for (const Channel& c : sample.channels) {
            // The objects are made with new and handed to their parents through AddObject; nothing
            // here deletes them.
            auto* freq = new Freq;
            freq->m_name = c.name;
            freq->m_frequency = c.hz;
            freq->m_modulation = c.modulation;
            site->AddObject(freq);
        }
        system->AddObject(site);
        profile.AddObject(system);
    }
    // No quick key set has a name yet.
    Blob* names = profile.FetchBlob(kQuickKeyNamesKind, 0xFF, quick_key_names_layout::kSize);
    // The whole blob is cleared, not just the start of each name, so the bytes written do not
    // depend on what it held before.
    std::memset(names->Data(), 0, names->Size());
}

// A failure is reported on stderr with the path and the status text, then returned as false; it
// does not end the run, so the caller has to keep the result.
bool Write(const std::string& path, const Object& object) {
    const int status = WriteObjectFile(path, object);
    if (status != FILE_OK) std::fprintf(stderr, "%s: %s\n", path.c_str(), FileStatusText(status));
    return status == FILE_OK;
}

} // namespace

// Writes twelve files in a fixed order: seven groups, four ranges and the DMA profile. The exit
// code is 2 for a wrong argument count, 1 when at least one file could not be written and 0 when
// all were. The samples folder is not created here.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <samples folder>\n", argv[0]);
        return 2;
    }
    const std::string folder = argv[1];
    // Only ever goes from true to false, so one failed file still counts after later ones succeed.
    bool ok = true;
    for (const GroupFile& sample : Groups()) {
        Group group;
        group.m_name = sample.name;
        auto* bank = new Bank;
        bank->m_name = sample.name;
        bank->m_bankNumber = 1;
        // Declared inside the loop so that numbering starts again at 1 for each group: the six
        // Fire channels get 1 to 6, whatever Police used before them.
        uint16_t number = 1;
        for (const Channel& c : sample.channels) {
            auto* channel = new Chan;
            channel->m_name = c.name;
            channel->parm.frequency = c.hz;
            channel->parm.step = sample.step;
            channel->parm.modulation = c.modulation;
            channel->parm.channel_number = number++;
            bank->AddObject(channel, 1);
        }
        group.AddObject(bank, 1);
        // The &= always calls Write, even when ok is already false; a short-circuiting ok &&
        // Write(...) would skip every file after the first failure.
        ok &= Write(folder + "/" + sample.file, group);
    }
    for (const RangeFile& sample : kRanges) {
        Range range;
        range.m_name = sample.name;
        // The range starts out tuned to its lower edge: Aviation gets 118000000 as both frequency
        // and low limit, with 137000000 as the high limit.
        range.parm.frequency = sample.start;
        range.parm.low_limit = sample.start;
        range.parm.high_limit = sample.stop;
        range.parm.step = sample.step;
        range.parm.modulation = sample.modulation;
        ok &= Write(folder + "/" + sample.file, range);
    }
    Root profile;
    FillSampleProfile(profile);
    ok &= Write(folder + "/DMASample.qxr", profile);
    return ok ? 0 : 1;
}
