// A radio's scan list: the first list built for a new radio (built-in easy-search ranges, or
// copies of the sample files), the checks before a radio window opens it, and file names that
// stay inside the documents folder whatever the radio is called.
#include "ui_environment.h"

#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/object_file.h"
#include "dravik/profile_objects.h"
#include "dravik/scan_app.h"
#include "shell/resource.h"
#include "shell/rig.h"
#include "testing/checkout_paths.h"
#include "testing/file_contents.h"
#include "testing/refused_rename.h"
#include "testing/small_filesystem.h"
#include "testing/temporary_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// The program folder is the source tree, which holds the samples.
class SamplesApp : public CScanApp {
public:
    std::string ProgramFolder() const override { return folder; }
    std::string folder = CheckoutFolder();
};

struct RangeRow {
    uint32_t start, stop, step;
    uint8_t modulation;
    const char* name;
};

// The file-size limit below the browsing sample group while it lives: a write past it fails
// with EFBIG (its signal ignored, as the program does).
class FileSizeLimit {
public:
    FileSizeLimit() : previous_(std::signal(SIGXFSZ, SIG_IGN)) {
        rlimit small{};
        if (getrlimit(RLIMIT_FSIZE, &old_) == 0) {
            small = old_;
            small.rlim_cur = 16384;
        }
        if (small.rlim_cur != 16384 || setrlimit(RLIMIT_FSIZE, &small) != 0)
            ADD_FAILURE() << "the file-size limit could not be set";
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    void (*previous_)(int);
    rlimit old_{};
};

class RigScanListsTest : public TemporaryHomeTest {
protected:
    Rig* MakeRig(const char* name, BYTE view, bool hf, int type = 1) {
        Radio* radio = Radio::CreateRadio(type);
        radio->capabilities = hf ? (radio->capabilities | RADIO_CAP_HF) & ~RADIO_CAP_VHF_UHF
                                 : (radio->capabilities | RADIO_CAP_VHF_UHF) & ~RADIO_CAP_HF;
        rigs_.push_back(std::make_unique<Rig>(name, 1, radio));
        rigs_.back()->ViewType = view;
        return rigs_.back().get();
    }
    std::string Doc(const std::string& name) const { return app_.MakeDocPath(name); }
    // The roster's entries as (enabled, path relative to the documents folder).
    std::vector<std::pair<bool, std::string>> Entries(const std::string& list) {
        File file(list, FILE_MODE_READ);
        file.abandon();
        std::vector<std::pair<bool, std::string>> entries;
        if (auto* roster = dynamic_cast<Roster*>(file.GetObject()))
            for (Object* child : roster->List())
                if (auto* slot = dynamic_cast<Slot*>(child))
                    entries.emplace_back(slot->m_enabled != 0, app_.RemoveDocPath(slot->m_path));
        return entries;
    }
    // Each entry's history-logging flag.
    std::vector<int> LogFlags(const std::string& list) {
        File file(list, FILE_MODE_READ);
        file.abandon();
        std::vector<int> flags;
        if (auto* roster = dynamic_cast<Roster*>(file.GetObject()))
            for (Object* child : roster->List())
                if (auto* slot = dynamic_cast<Slot*>(child)) flags.push_back(slot->m_log);
        return flags;
    }
    void WriteRoster(const std::string& path, const std::vector<std::pair<std::string, bool>>& entries) {
        Roster roster;
        for (const auto& [file, enabled] : entries) {
            auto* slot = new Slot;
            slot->m_path = file;
            slot->m_enabled = enabled ? 255 : 0;
            roster.AddObject(slot, 1);
        }
        ASSERT_EQ(WriteObjectFile(path, roster), FILE_OK);
    }

    SamplesApp app_;
    std::vector<std::unique_ptr<Rig>> rigs_;
};

TEST_F(RigScanListsTest, TheEasySearchViewGetsTheBuiltInRangesOfItsBand) {
    struct Case {
        bool hf;
        std::vector<RangeRow> rows;
    };
    const Case cases[] = {
        {true,
         {{4000000, 6000000, 5000, 3, "HF Low 1"},
          {6000000, 8000000, 5000, 3, "HF Low 2"},
          {8000000, 10000000, 5000, 3, "HF Med 1"},
          {10000000, 12000000, 5000, 3, "HF Med 2"},
          {12000000, 14000000, 5000, 3, "HF High 1"},
          {14000000, 16000000, 5000, 3, "HF High 2"}}},
        {false,
         {{118000000, 136000000, 25000, 1, "Aviation"},
          {144000000, 148000000, 20000, 0, "Ham 2 Meter"},
          {148000000, 174000000, 5000, 0, "Two-Way"},
          {225000000, 400000000, 50000, 1, "Mil Air"},
          {406000000, 420000000, 12500, 0, "Government"},
          {420000000, 450000000, 12500, 0, "Ham"},
          {450000000, 470000000, 12500, 0, "Two-Way"}}},
    };
    for (const Case& c : cases) {
        Rig* rig = MakeRig(c.hf ? "HFRADIO" : "VHFRADIO", 2, c.hf);
        std::string description = "old text";
        EXPECT_EQ(rig->CreateEzSearchList(&description), 0);
        const std::string list = Doc(rig->name + ".qws");
        EXPECT_EQ(app_.GetProfileStringA(rig->name.c_str(), "ScanListFile", ""), list);

        std::string expectedDescription;
        const auto entries = Entries(list);
        ASSERT_EQ(entries.size(), 25u);
        for (int p = 0; p < 25; ++p) {
            char file[64];
            std::snprintf(file, sizeof file, "%s_EZ_SEARCH_%02d.qwr", rig->name.c_str(), p + 1);
            EXPECT_EQ(entries[p], std::make_pair(true, std::string(file)));
            expectedDescription += std::string("\tRange:\t\t") + file + "\n";
            File range(Doc(file), FILE_MODE_READ);
            range.abandon();
            auto* object = dynamic_cast<Range*>(range.GetObject());
            ASSERT_NE(object, nullptr) << file << " has a file of its own";
            if (p >= int(c.rows.size())) {
                EXPECT_TRUE(object->IsEmpty()) << file;
                continue;
            }
            const RangeRow& row = c.rows[p];
            EXPECT_EQ(object->m_name, "EZ Search " + std::to_string(p + 1));
            EXPECT_EQ(object->m_info, row.name);
            EXPECT_EQ(uint32_t(object->parm.low_limit), row.start);
            EXPECT_EQ(uint32_t(object->parm.high_limit), row.stop);
            EXPECT_EQ(uint32_t(object->parm.step), row.step);
            EXPECT_EQ(object->parm.modulation, row.modulation);
            EXPECT_EQ(uint32_t(object->parm.frequency), row.start);
        }
        expectedDescription += "\tScan list:\t" + rig->name + ".qws\n";
        EXPECT_EQ(description, expectedDescription);
    }
}

TEST_F(RigScanListsTest, OtherViewsGetCopiesOfTheSampleFilesMadeForTheRadio) {
    struct Case {
        BYTE view;
        bool hf;
        std::vector<std::string> files;
        int type = 1;
    };
    const Case cases[] = {
        {0,
         false,
         {"Police.qwg", "Fire.qwg", "Medical.qwg", "GMRS.qwg", "Maritime.qwg", "PDUHF.qwr", "Aviation.qwr",
          "Baggage.qwr", "Railroad.qwr"}},
        {1, false, {"VHFSample.qwg"}},
        {0, true, {"HFSample.qwg"}},
        {1, true, {"HFSample.qwg"}},
        // A DMA scanner (a BCD996T) scans a profile: its window would otherwise ask for one.
        {1, false, {"DMASample.qxr"}, 104},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(Doc(""));
        Rig* rig = MakeRig("R8500", c.view, c.hf, c.type);
        std::string description;
        rig->CreateEzSearchList(&description);
        const auto entries = Entries(Doc("R8500.qws"));
        ASSERT_EQ(entries.size(), 25u);
        const std::vector<int> logged = LogFlags(Doc("R8500.qws"));
        std::string expected;
        for (std::size_t p = 0; p < entries.size(); ++p) {
            // The History logs what the entries' channels hear.
            EXPECT_EQ(logged[p], p < c.files.size() ? 255 : 0) << p;
            if (p >= c.files.size()) {
                EXPECT_EQ(entries[p], std::make_pair(false, std::string())) << p;
                continue;
            }
            const std::string copy = "R8500_" + c.files[p];
            EXPECT_EQ(entries[p], std::make_pair(true, copy));
            File file(Doc(copy), FILE_MODE_READ);
            file.abandon();
            ASSERT_NE(file.GetObject(), nullptr) << copy;
            if (auto* group = dynamic_cast<Group*>(file.GetObject())) {
                EXPECT_EQ(group->m_radioType, rig->radio->type);
                expected += "\tGroup:\t\t" + copy + "\n";
            } else if (auto* profile = dynamic_cast<Root*>(file.GetObject())) {
                EXPECT_EQ(profile->m_radioType, rig->radio->type);
                EXPECT_FALSE(profile->IsEmpty());
                expected += "\tDMA Profile:\t" + copy + "\n";
            } else {
                auto* range = dynamic_cast<Range*>(file.GetObject());
                ASSERT_NE(range, nullptr);
                EXPECT_EQ(range->m_radioType, rig->radio->type);
                expected += "\tRange:\t\t" + copy + "\n";
            }
        }
        EXPECT_EQ(description, expected + "\tScan list:\tR8500.qws\n");
        // The radio window takes the list as it is.
        EXPECT_EQ(rig->CheckScanList(0, Doc("R8500.qws")), 0);
        rigs_.clear();
    }
}

// A copy that cannot be written (here past the file-size limit, as on a full disk) stops the
// pass: the list the radio had stays as it was, and the answer names the file and the cause
// instead of a list that points at a file that is not there.
TEST_F(RigScanListsTest, AFileThatCannotBeWrittenLeavesTheOldListAndSaysWhy) {
    Rig* rig = MakeRig("R8500", 1, false);
    const std::string list = Doc("R8500.qws");
    WriteRoster(list, {{Doc("mine.qwg"), true}});
    app_.WriteProfileStringA(rig->profileSection.c_str(), "ScanListFile", list.c_str());
    const auto before = Entries(list);

    std::optional<FileSizeLimit> limit(std::in_place);
    std::string description = "old text";
    std::string failure;
    const int status = rig->CreateEzSearchList(&description, &failure);
    limit.reset();

    EXPECT_EQ(status, FILE_TOO_LARGE);
    EXPECT_EQ(failure, "\"" + Doc("R8500_VHFSample.qwg") + "\" could not be written: file is too large.");
    EXPECT_EQ(description, "") << "nothing is described as made";
    EXPECT_EQ(Entries(list), before);
    EXPECT_FALSE(std::filesystem::exists(Doc("R8500_VHFSample.qwg")));
    EXPECT_EQ(app_.GetProfileStringA(rig->profileSection.c_str(), "ScanListFile", ""), list);
}

// A file already under a name the first list takes (a damaged copy, the operator's own list)
// is set aside whole and named in the description; one that already holds what would be
// written stays as it is; a write that fails puts the old file back under its name.
TEST_F(RigScanListsTest, AFileUnderATakenNameIsSetAsideBeforeTheNewOneIsWritten) {
    const auto write = [](const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    };
    Rig* rig = MakeRig("R8500", 1, false);
    const std::string group = Doc("R8500_VHFSample.qwg"), list = Doc("R8500.qws");
    ASSERT_EQ(rig->CreateEzSearchList(nullptr), 0);
    const std::string madeGroup = FileContents(group), madeList = FileContents(list);

    // The same files again: nothing to keep.
    std::string description;
    ASSERT_EQ(rig->CreateEzSearchList(&description), 0);
    EXPECT_EQ(description.find("Set aside"), std::string::npos) << description;
    EXPECT_FALSE(std::filesystem::exists(group + ".old"));

    // A damaged group and another list of the operator's.
    const std::string damaged = madeGroup.substr(0, madeGroup.size() / 2);
    write(group, damaged);
    WriteRoster(list, {{Doc("mine.qwg"), true}});
    const std::string mine = FileContents(list);
    ASSERT_EQ(rig->CreateEzSearchList(&description), 0);
    EXPECT_NE(description.find("\tSet aside:\tR8500_VHFSample.qwg.old\n"), std::string::npos) << description;
    EXPECT_NE(description.find("\tSet aside:\tR8500.qws.old\n"), std::string::npos) << description;
    EXPECT_TRUE(FileContents(group + ".old") == damaged);
    EXPECT_TRUE(FileContents(list + ".old") == mine);
    EXPECT_TRUE(FileContents(group) == madeGroup);
    EXPECT_TRUE(FileContents(list) == madeList);

    // A second damaged copy takes the next free name; past the file-size limit the write fails
    // and the damaged copy is back under its own name.
    write(group, damaged);
    std::optional<FileSizeLimit> limit(std::in_place);
    std::string failure;
    const int status = rig->CreateEzSearchList(&description, &failure);
    limit.reset();
    EXPECT_EQ(status, FILE_TOO_LARGE);
    EXPECT_TRUE(FileContents(group) == damaged) << "the damaged copy is back";
    EXPECT_FALSE(std::filesystem::exists(group + ".old2"));
    ASSERT_EQ(rig->CreateEzSearchList(&description), 0);
    EXPECT_NE(description.find("\tSet aside:\tR8500_VHFSample.qwg.old2\n"), std::string::npos) << description;
    EXPECT_TRUE(FileContents(group + ".old2") == damaged);
}

// When the file set aside cannot even be put back, the operator reads where it is: no file
// is lost without its new name. (The rename back is made to fail here, as no fault of the
// system's own fails it alone after the rename aside succeeded.)
TEST_F(RigScanListsTest, AFileThatCannotBePutBackIsNamedWhereItIs) {
    Rig* rig = MakeRig("R8500", 1, false);
    const std::string group = Doc("R8500_VHFSample.qwg");
    const std::string damaged(3000, '\x5A');
    std::ofstream(group, std::ios::binary | std::ios::trunc) << damaged;
    std::optional<FileSizeLimit> limit(std::in_place);
    RefusedRenameFrom() = group + ".old";
    std::string description, failure;
    const int status = rig->CreateEzSearchList(&description, &failure);
    RefusedRenameFrom().clear();
    limit.reset();
    EXPECT_EQ(status, FILE_TOO_LARGE);
    EXPECT_NE(failure.find("\"" + group + "\" could not be written: file is too large."), std::string::npos)
        << failure;
    EXPECT_NE(failure.find("could not be put back (Permission denied): it is kept as \"" + group + ".old\"."),
              std::string::npos)
        << failure;
    EXPECT_TRUE(FileContents(group + ".old") == damaged);
}

// On a nearly full disk the new group cannot be written: the damaged copy set aside for it is
// back under its own name, whole, and nothing else is left behind.
TEST_F(RigScanListsTest, ADiskTooFullForTheNewGroupLeavesTheOldOneUnderItsName) {
    SmallFilesystem disk(64 * 1024, Doc(""));
    if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
    Rig* rig = MakeRig("R8500", 1, false);
    const std::string group = Doc("R8500_VHFSample.qwg");
    const std::string damaged(3000, '\x5A');
    std::ofstream(group, std::ios::binary | std::ios::trunc) << damaged;
    disk.Fill(4096); // the browsing sample group is far larger
    std::string description, failure;
    EXPECT_EQ(rig->CreateEzSearchList(&description, &failure), FILE_DISK_FULL);
    EXPECT_NE(failure.find(group), std::string::npos) << failure;
    EXPECT_TRUE(FileContents(group) == damaged);
    EXPECT_FALSE(std::filesystem::exists(group + ".old"));
    EXPECT_FALSE(std::filesystem::exists(Doc("R8500.qws")));
}

// Another user, who may write the documents folder, put a link under the group's name. The
// group is never written where the link leads: a link to nothing is refused and named, and a
// link to a file is theirs, in a folder where they may make names: it is left as it is too.
TEST_F(RigScanListsTest, ALinkUnderTheGroupsNameIsNeverWrittenThrough) {
    if (::geteuid() != 0) GTEST_SKIP() << "planting another user's folder and links needs root";
    struct Case {
        const char* name;
        std::optional<std::string> target; // what the link leads to; none: nothing
        int status;
    } cases[] = {
        {"a missing file", std::nullopt, FILE_LINK_AT_NAME},
        {"an empty file of the user's", std::string(), FILE_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = Doc("");
        const std::string documents = folder.substr(0, folder.find_last_not_of('/') + 1);
        ASSERT_EQ(::chown(documents.c_str(), 4242, 4242), 0);
        ASSERT_EQ(::chmod(documents.c_str(), 0777), 0);
        Rig* rig = MakeRig("R8500", 1, false);
        const std::string group = Doc("R8500_VHFSample.qwg");
        const std::string target = home_.PathInside(std::string("mine/") + c.name);
        if (c.target) std::ofstream(target, std::ios::binary) << *c.target;
        ASSERT_EQ(::symlink(target.c_str(), group.c_str()), 0);
        ASSERT_EQ(::lchown(group.c_str(), 4242, 4242), 0);
        std::string description, failure;
        EXPECT_EQ(rig->CreateEzSearchList(&description, &failure), c.status);
        EXPECT_EQ(std::filesystem::exists(target), bool(c.target)) << "nothing is made where the link leads";
        if (c.target) {
            EXPECT_TRUE(FileContents(target) == *c.target);
        }
        if (c.status != 0) {
            EXPECT_NE(failure.find("\"" + group + "\" could not be written: " + FileStatusText(c.status)),
                      std::string::npos)
                << failure;
            EXPECT_TRUE(std::filesystem::is_symlink(group)) << "the link is left as it is";
            EXPECT_FALSE(std::filesystem::exists(Doc("R8500.qws")));
        } else {
            EXPECT_NE(description.find("\tSet aside:\tR8500_VHFSample.qwg.old\n"), std::string::npos)
                << description;
            EXPECT_TRUE(std::filesystem::is_symlink(group + ".old"));
            EXPECT_FALSE(std::filesystem::is_symlink(group)) << "the group is the program's own file";
        }
        std::filesystem::remove_all(documents);
        rigs_.clear();
    }
}

// A DMA scanner scans a DMA profile only: in either view its first list copies the sample
// profile and no sample group, which would be made over into the scanner's whole memory (a file
// of megabytes the window cannot use).
TEST_F(RigScanListsTest, ADmaScannerGetsNoSampleGroup) {
    for (const BYTE view : {BYTE(0), BYTE(1)}) {
        SCOPED_TRACE(int(view));
        std::filesystem::remove_all(Doc(""));
        Rig* rig = MakeRig("BCD996T", view, false);
        rig->radio->flags |= RADIO_FLAG_DMA_PROFILES;
        std::string description;
        ASSERT_EQ(rig->CreateEzSearchList(&description), 0);
        EXPECT_EQ(description, "\tDMA Profile:\tBCD996T_DMASample.qxr\n\tScan list:\tBCD996T.qws\n");
        std::vector<std::string> files;
        for (const auto& entry :
             std::filesystem::directory_iterator(std::filesystem::path(Doc("x")).parent_path()))
            files.push_back(entry.path().filename().string());
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, (std::vector<std::string>{"BCD996T.qws", "BCD996T_DMASample.qxr"}));
        rigs_.clear();
    }
}

// A radio that can only browse (a trunk tracker) takes one group and nothing else: whatever
// view it was put in (the View menu offers it EZ Search), its first list is the browsing one,
// which its window takes, and not a list of ranges that would send the operator to the wizard.
TEST_F(RigScanListsTest, ARadioThatOnlyBrowsesGetsTheListItsWindowTakes) {
    for (const BYTE view : {BYTE(0), BYTE(1), BYTE(2)}) {
        SCOPED_TRACE(int(view));
        std::filesystem::remove_all(Doc(""));
        Rig* rig = MakeRig("BC785D", 1, false, 70);
        ASSERT_TRUE(rig->browseOnly);
        rig->ViewType = view;
        std::string description;
        ASSERT_EQ(rig->CreateEzSearchList(&description), 0);
        EXPECT_EQ(description, "\tGroup:\t\tBC785D_VHFSample.qwg\n\tScan list:\tBC785D.qws\n");
        std::string path, fault;
        EXPECT_EQ(rig->OpenScanList(int(IDR_RADIO_CONTROL), path), 0);
        EXPECT_EQ(rig->CheckScanList(int(IDR_RADIO_CONTROL), path, &fault), 0) << fault;
        rigs_.clear();
    }
}

TEST_F(RigScanListsTest, MissingSamplesLeaveTheirEntriesEmpty) {
    app_.folder = home_.Root(); // no samples here
    Rig* rig = MakeRig("R8500", 0, false);
    std::string description;
    rig->CreateEzSearchList(&description);
    EXPECT_EQ(description, "\tScan list:\tR8500.qws\n");
    for (const auto& entry : Entries(Doc("R8500.qws")))
        EXPECT_EQ(entry, std::make_pair(false, std::string()));
}

TEST_F(RigScanListsTest, ARadioNameNeverLeadsAFileOutOfTheDocumentsFolder) {
    const std::string documents = std::filesystem::path(Doc("x")).parent_path().string();
    for (const char* name : {"../../outside", "a/b\\c", "..", "R8500/../../x"}) {
        for (BYTE view : {BYTE(0), BYTE(2)}) {
            Rig* rig = MakeRig(name, view, false);
            rig->CreateEzSearchList(nullptr);
            const std::string list = Doc(rig->FileStem() + ".qws");
            EXPECT_TRUE(std::filesystem::exists(list)) << name;
            EXPECT_EQ(std::filesystem::path(rig->CalibrationPath()).parent_path().string(), documents)
                << name;
            for (const auto& [enabled, path] : Entries(list))
                EXPECT_EQ(path.find('/'), std::string::npos) << name << ": " << path;
            rigs_.clear();
        }
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home_.Root()))
        if (entry.is_regular_file() && entry.path().string().find("/config/") == std::string::npos) {
            EXPECT_EQ(entry.path().parent_path().string(), documents) << entry.path();
        }
}

TEST_F(RigScanListsTest, OpenScanListTakesTheRadiosOwnListOnlyForTheRadioWindow) {
    Rig* rig = MakeRig("R8500", 0, false);
    std::string path;
    EXPECT_EQ(rig->OpenScanList(27299, path), 1);
    EXPECT_EQ(path, "");
    EXPECT_EQ(rig->OpenScanList(int(IDR_RADIO_CONTROL), path), 1) << "nothing made yet";
    EXPECT_EQ(path, Doc("R8500.qws"));

    rig->CreateEzSearchList(nullptr);
    path.clear();
    EXPECT_EQ(rig->OpenScanList(int(IDR_RADIO_CONTROL), path), 0);
    EXPECT_EQ(path, Doc("R8500.qws"));
    path = "R8500.qws";
    EXPECT_EQ(rig->OpenScanList(27299, path), 0);
    EXPECT_EQ(path, Doc("R8500.qws")) << "written back absolute";
}

TEST_F(RigScanListsTest, CheckScanListNamesTheFirstFailedCheck) {
    Rig* rig = MakeRig("R8500", 1, false);
    rig->CreateEzSearchList(nullptr); // one enabled group, made for this radio
    const std::string good = Doc("R8500.qws");
    std::ofstream(Doc("garbage.qws")) << "not an object file";
    WriteRoster(Doc("disabled.qws"), {{Doc("R8500_VHFSample.qwg"), false}});
    WriteRoster(Doc("two.qws"), {{Doc("R8500_VHFSample.qwg"), true}, {Doc("R8500_VHFSample.qwg"), true}});
    Group otherRadio;
    otherRadio.m_radioType = 2;
    otherRadio.AddObject(new Bank, 1);
    ASSERT_EQ(WriteObjectFile(Doc("other.qwg"), otherRadio), FILE_OK);
    WriteRoster(Doc("other.qws"), {{Doc("other.qwg"), true}});

    struct Case {
        std::string path;
        BYTE browseOnly;
        DWORD flags;
        int expected;
    };
    const Case cases[] = {
        {Doc("missing.qws"), 0, 0, 1},
        {Doc("garbage.qws"), 0, 0, 2},
        {Doc("R8500_VHFSample.qwg"), 0, 0, 2}, // a group, not a scan list
        {good, 0, 0, 0},
        {Doc("disabled.qws"), 0, 0, 5},
        {good, 255, 0, 0},
        {Doc("two.qws"), 255, 0, 4},
        {Doc("two.qws"), 0, 0, 0},
        {Doc("disabled.qws"), 255, 0, 4},
        {good, 255, RADIO_FLAG_DMA_PROFILES, 4},
        {Doc("other.qws"), 255, 0, 4},
    };
    const DWORD flags = rig->radio->flags;
    for (const Case& c : cases) {
        rig->browseOnly = c.browseOnly;
        rig->radio->flags = flags | c.flags;
        EXPECT_EQ(rig->CheckScanList(0, c.path), c.expected)
            << app_.RemoveDocPath(c.path) << " browse " << int(c.browseOnly) << " flags " << c.flags;
    }
}

} // namespace
