#include "dravik/field_stream.h"
#include "dravik/log_objects.h"
#include "dravik/object_file.h"
#include "dravik/object_record.h"
#include "dravik/profile_objects.h"
#include "object_samples.h"
#include "testing/checkout_paths.h"
#include "testing/file_contents.h"
#include "testing/small_filesystem.h"
#include "testing/temporary_home.h"
#include "win/dialogs.h"
#include "win/file_kit.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Compared with (and, with UPDATE_GOLDENS=1, regenerated as) the sample files.
const std::string kGoldens = CheckoutPath(VELTRIM_TEST_FOLDER "/goldens");

std::string Bytes(const Object& object) {
    std::string bytes;
    EncodeRecord(object, &bytes);
    return bytes;
}

// What this process has read from files so far (the kernel's count of its reads).
uint64_t BytesThisProcessRead() {
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    ADD_FAILURE() << "/proc/self/io gives no read count";
    return 0;
}

void Put32(std::string& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(uint8_t(v >> (8 * i)));
}

class ObjectFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The cut-file table writes thousands of small files: on a memory file system when
        // there is one, so a busy disk does not make the test slow.
        std::error_code error;
        const fs::path base =
            ::access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm") : fs::temp_directory_path(error);
        dir_ = base / ("object_file_test_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    std::string WriteRaw(const std::string& name, const std::string& bytes) {
        const std::string path = Path(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    fs::path dir_;
};

TEST_F(ObjectFileTest, EveryKindRoundTripsAndRewritesByteForByte) {
    for (const char* extension : samples::kExtensions) {
        SCOPED_TRACE(extension);
        std::unique_ptr<Object> sample = samples::ForExtension(extension);
        const std::string path = Path(std::string("sample.") + extension);
        {
            File out;
            out.m_path = path;
            out.SetObject(sample->clone());
        } // written on release
        const std::string written = FileContents(path);
        EXPECT_TRUE(written == Bytes(*sample));

        File in(path, FILE_MODE_READ);
        ASSERT_EQ(in.Status(), FILE_OK) << FileStatusText(in.Status());
        ASSERT_TRUE(in.GetObject());
        EXPECT_EQ(in.GetObject()->Type(),
                  ObjectTypeForPath(path) == OBJECT_TYPE_CHAN ? sample->Type() : ObjectTypeForPath(path));
        EXPECT_TRUE(Bytes(*in.GetObject()) == Bytes(*sample));
        EXPECT_EQ(in.Save(), FILE_OK);
        EXPECT_TRUE(FileContents(path) == written);
    }
}

TEST_F(ObjectFileTest, GoldenFilesKeepTheirFormat) {
    const bool update = std::getenv("UPDATE_GOLDENS") != nullptr;
    for (const char* extension : samples::kExtensions) {
        SCOPED_TRACE(extension);
        const std::string golden = kGoldens + "/sample." + extension;
        const std::string bytes = Bytes(*samples::ForExtension(extension));
        if (update) WriteFileAtomically(golden, bytes);
        EXPECT_TRUE(FileContents(golden) == bytes)
            << "the object file format changed; UPDATE_GOLDENS=1 regenerates";
        File in(golden, FILE_MODE_READ);
        EXPECT_EQ(in.Status(), FILE_OK);
        in.abandon();
    }
}

// Systems and frequencies saved before the site and pool chains, the position and the alert
// fields were kept: those read as 0 and everything before them as it was.
TEST_F(ObjectFileTest, JournalNotesOfTheFirstVersionReadTheLaterFieldsAsZero) {
    File in(kGoldens + "/journal_v1.qwj", FILE_MODE_READ);
    ASSERT_EQ(in.Status(), FILE_OK) << FileStatusText(in.Status());
    int notes = 0;
    std::vector<Object*> pending{in.GetObject()};
    while (!pending.empty()) {
        Object* object = pending.back();
        pending.pop_back();
        if (!object) continue;
        for (int list = 0; list < 2; ++list)
            pending.insert(pending.end(), object->List(list).begin(), object->List(list).end());
        auto* note = dynamic_cast<Note*>(object);
        if (!note) continue;
        ++notes;
        EXPECT_EQ(note->m_longitude, -1) << "the fields before them read as before";
        EXPECT_EQ(note->m_altitude, 0);
        EXPECT_EQ(note->m_speed + note->m_course + note->m_hdop, 0);
    }
    EXPECT_GT(notes, 0);
    in.abandon();
}

TEST_F(ObjectFileTest, ProfilesOfTheFirstVersionReadTheLaterFieldsAsZero) {
    File in(kGoldens + "/profile_v1.qxr", FILE_MODE_READ);
    ASSERT_EQ(in.Status(), FILE_OK) << FileStatusText(in.Status());
    auto* root = dynamic_cast<Root*>(in.GetObject());
    ASSERT_TRUE(root);
    int systems = 0, freqs = 0;
    for (Object* child : root->List()) {
        auto* system = dynamic_cast<System*>(child);
        if (system == nullptr) continue;
        ++systems;
        EXPECT_EQ(system->m_hexCode, 0xABC) << "the fields before them read as before";
        EXPECT_EQ(system->m_systemFlags, 0x11u);
        EXPECT_EQ(system->m_headIndex + system->m_tailIndex + system->m_poolHeadIndex +
                      system->m_poolTailIndex + system->m_trnIndex3 + system->m_trnIndex4,
                  0u);
        EXPECT_EQ(system->m_latitude, 0);
        EXPECT_EQ(system->m_longitude, 0);
        EXPECT_EQ(system->m_sinValue20 + system->m_sinValue21, 0);
        for (Site* site = system->GetFirstSite(); site != nullptr; site = system->GetNextSite())
            for (Freq* freq = site->GetFirstFreq(); freq != nullptr; freq = site->GetNextFreq()) {
                ++freqs;
                EXPECT_EQ(freq->m_offsetValue, -1);
                EXPECT_EQ(freq->m_alertTone + freq->m_alertLevel + freq->m_alertColor + freq->m_alertPattern,
                          0);
            }
    }
    EXPECT_GT(systems, 0);
    EXPECT_GT(freqs, 0);
    in.abandon();
}

// Banks saved before the delay, option 5 and band-plan entries 2 and 3 were kept read them as 0,
// channels saved before the call sign read it empty; their other fields as they were.
TEST_F(ObjectFileTest, GroupsOfTheFirstVersionReadTheBankDelayAsZero) {
    File in(kGoldens + "/group_v1.qwg", FILE_MODE_READ);
    ASSERT_EQ(in.Status(), FILE_OK) << FileStatusText(in.Status());
    auto* group = dynamic_cast<Group*>(in.GetObject());
    ASSERT_TRUE(group);
    int banks = 0;
    for (Object* child : group->List()) {
        auto* bank = dynamic_cast<Bank*>(child);
        if (bank == nullptr) continue;
        ++banks;
        EXPECT_EQ(bank->m_bandPlanOffset, -380);
        EXPECT_EQ(bank->m_bankDelay, 0);
        EXPECT_EQ(bank->m_option5Flag, 0);
        EXPECT_EQ(bank->m_morePlanBase[0] + bank->m_morePlanBase[1] + bank->m_morePlanStep[1], 0u);
        EXPECT_EQ(bank->m_morePlanOffset[1], 0);
        EXPECT_EQ(bank->Channels().size(), 3u);
        for (Object* channel : bank->Channels())
            EXPECT_EQ(dynamic_cast<Chan*>(channel)->m_callSign, "");
        EXPECT_EQ(bank->Users().size(), 1u);
    }
    EXPECT_EQ(banks, 2);
    in.abandon();
}

// Channels saved before the frequency record's numbers were kept read them as 0 and keep
// their call signs; written again, the group carries the numbers.
TEST_F(ObjectFileTest, ChannelsOfTheSecondVersionReadTheFrequencyNumbersAsZero) {
    File in(kGoldens + "/group_v2.qwg", FILE_MODE_READ);
    ASSERT_EQ(in.Status(), FILE_OK) << FileStatusText(in.Status());
    auto* group = dynamic_cast<Group*>(in.GetObject());
    ASSERT_TRUE(group);
    int channels = 0;
    for (Object* bank : group->Banks())
        for (Object* entry : bank->List()) {
            auto* channel = dynamic_cast<Chan*>(entry);
            ASSERT_TRUE(channel);
            ++channels;
            EXPECT_EQ(channel->m_callSign.rfind("KA", 0), 0u) << channel->m_callSign;
            EXPECT_EQ(channel->m_lcn + channel->m_tfqValue6 + channel->m_linkIndex, 0u);
            EXPECT_EQ(channel->m_hexCode + channel->m_numberTag, 0);
            channel->m_lcn = 7;
            channel->m_tfqValue6 = 8;
            channel->m_linkIndex = 9;
            channel->m_hexCode = 0xABC;
            channel->m_numberTag = 999;
        }
    EXPECT_GT(channels, 0);
    in.abandon();
    const std::string path = Path("rewritten.qwg");
    ASSERT_EQ(WriteObjectFile(path, *group), FILE_OK);
    File again(path, FILE_MODE_READ);
    auto* read = dynamic_cast<Group*>(again.GetObject());
    ASSERT_TRUE(read);
    for (Object* bank : read->Banks())
        for (Object* entry : bank->List()) {
            auto* channel = static_cast<Chan*>(entry);
            EXPECT_EQ(channel->m_lcn, 7u);
            EXPECT_EQ(channel->m_tfqValue6, 8u);
            EXPECT_EQ(channel->m_linkIndex, 9u);
            EXPECT_EQ(channel->m_hexCode, 0xABC);
            EXPECT_EQ(channel->m_numberTag, 999);
        }
    again.abandon();
}

TEST_F(ObjectFileTest, ExtensionsNameTheirKinds) {
    struct Case {
        const char* path;
        uint32_t type;
    } cases[] = {
        {"a.qwg", OBJECT_TYPE_GROUP},  {"a.QWS", OBJECT_TYPE_ROSTER},
        {"a.qwe", OBJECT_TYPE_ROSTER}, {"a.qwm", OBJECT_TYPE_ROSTER},
        {"a.qwr", OBJECT_TYPE_RANGE},  {"a.qwa", OBJECT_TYPE_RANGE},
        {"a.qwv", OBJECT_TYPE_RANGE},  {"a.qwy", OBJECT_TYPE_RANGE},
        {"a.qww", OBJECT_TYPE_RANGE},  {"a.qwc", OBJECT_TYPE_CHAN},
        {"a.qxr", OBJECT_TYPE_ROOT},   {"a.qxs", OBJECT_TYPE_SYSTEM},
        {"a.qwj", OBJECT_TYPE_TRAY},   {"a.txt", 0},
        {"dir.qwg/file", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ObjectTypeForPath(c.path), c.type) << c.path;
}

// Every golden file cut at every length: nothing crashes, nothing on disk changes, and only
// a journal cut inside an appended entry still gives its top object.
TEST_F(ObjectFileTest, CutFilesHoldNoObjectAndStayAsTheyAre) {
    for (const char* extension : samples::kExtensions) {
        SCOPED_TRACE(extension);
        std::string whole = FileContents(kGoldens + "/sample." + extension);
        // The journal golden holds one record; give it appended entries too.
        size_t topLength = whole.size();
        if (std::string(extension) == "qwj") {
            std::unique_ptr<Log> entry(samples::NewLog(90));
            whole += Bytes(*entry) + Bytes(*entry);
        }
        ASSERT_FALSE(whole.empty());
        for (size_t cut = 0; cut < whole.size(); ++cut) {
            const std::string path = WriteRaw(std::string("cut.") + extension, whole.substr(0, cut));
            {
                File in(path, FILE_MODE_READ);
                if (cut < topLength || cut == 0) {
                    EXPECT_EQ(in.GetObject(), nullptr) << cut;
                    EXPECT_NE(in.Status(), FILE_OK) << cut;
                } else {
                    ASSERT_EQ(in.Status(), FILE_OK) << cut;
                    EXPECT_TRUE(in.GetObject());
                }
            }
            EXPECT_TRUE(FileContents(path) == whole.substr(0, cut)) << "changed on disk at cut " << cut;
        }
    }
}

TEST_F(ObjectFileTest, LyingLengthsDeepNestingAndOtherKindsAreRefused) {
    const std::string group = Bytes(*samples::Group(1, 1));
    const uint32_t payload = uint32_t(group.size() - kRecordHeaderSize);
    struct Case {
        const char* what;
        std::string bytes;
        int status;
    };
    std::vector<Case> cases;
    std::string b = group;
    Put32(b, 6, payload + 1);
    cases.push_back({"payload longer than the file", b, FILE_TRUNCATED});
    b = group;
    Put32(b, 6, payload - 1);
    cases.push_back({"payload shorter than its contents", b, FILE_TRUNCATED});
    b = group;
    Put32(b, 6, payload + 1);
    cases.push_back({"payload with bytes its contents do not account for", b + "x", FILE_BAD_LENGTH});
    b = group;
    Put32(b, 10, 0xFFFFFFF0u);
    cases.push_back({"field length beyond the payload", b, FILE_BAD_LENGTH});
    b = group;
    Put32(b, 10, 2);
    cases.push_back({"field length too short for the fields", b, FILE_BAD_FIELDS});
    // The first child count follows the group's fields.
    std::string fields;
    {
        FieldStream s(&fields);
        samples::Group(1, 1)->Exchange(s);
    }
    b = group;
    Put32(b, 14 + fields.size(), 0x7FFFFFFF);
    cases.push_back({"child count the bytes cannot hold", b, FILE_BAD_LENGTH});
    // A text whose length prefix lies: the group's name length is its first text.
    b = group;
    Put32(b, 14 + 4, 0xFFFFFF00u);
    cases.push_back({"text length beyond the fields", b, FILE_BAD_FIELDS});
    // Channels nested inside channels, deeper than any real file.
    std::unique_ptr<Object> deep(new Group);
    Object* at = deep.get();
    for (int i = 0; i < kMaxRecordDepth + 5; ++i) {
        auto* chan = new Chan;
        at->List().push_back(chan);
        chan->m_owner = at;
        at = chan;
    }
    cases.push_back({"nesting beyond the limit", Bytes(*deep), FILE_TOO_DEEP});
    cases.push_back(
        {"a range in a group file", Bytes(*std::unique_ptr<Range>(samples::NewRange(1))), FILE_WRONG_KIND});
    cases.push_back({"an unknown top kind", std::string("\x01\x02\x03\x04\x01\x00\x00\x00\x00\x00", 10),
                     FILE_WRONG_KIND});
    cases.push_back({"nothing at all", "", FILE_EMPTY});
    cases.push_back({"half a header", group.substr(0, 5), FILE_TRUNCATED});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = WriteRaw("hostile.qwg", c.bytes);
        {
            File in(path, FILE_MODE_READ);
            EXPECT_EQ(in.Status(), c.status) << FileStatusText(in.Status());
            EXPECT_EQ(in.GetObject(), nullptr);
            // Nor may a journal append write into it.
            Tray tray;
            EXPECT_NE(in.Append(tray), FILE_OK);
        }
        EXPECT_TRUE(FileContents(path) == c.bytes);
    }
}

TEST_F(ObjectFileTest, OnlyRegularFilesAreReadAndTooLargeOnesAreRefused) {
    const std::string fifo = Path("list.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string large = Path("large.sl");
    { std::ofstream(large, std::ios::binary) << "x"; }
    fs::resize_file(large, kMaxObjectFileSize + 1); // sparse: no disk space taken
    struct Case {
        std::string path;
        int status;
    } cases[] = {
        {"/dev/zero", FILE_READ_ERROR}, // read without end until memory ran out
        {fifo, FILE_READ_ERROR},        // held the program until a writer came
        {dir_.string(), FILE_READ_ERROR},
        {large, FILE_TOO_LARGE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        for (int mode : {FILE_MODE_READ, FILE_MODE_LABEL}) {
            File file(c.path, mode);
            EXPECT_EQ(file.Status(), c.status);
            EXPECT_EQ(file.GetObject(), nullptr);
            file.abandon();
        }
    }
}

TEST_F(ObjectFileTest, ObjectsThatWouldTakeManyTimesTheFilesSizeAreRefused) {
    // A file of tiny unknown records, nested in a group or appended after it: each would take
    // some 250 bytes in memory for its 10.
    std::string tiny;
    for (int i = 0; i < 100000; ++i)
        tiny += std::string("\x01\x00\x00\x70\x01\x00\x00\x00\x00\x00", 10);
    std::unique_ptr<Object> group = samples::Group();
    group->DestroyList(OBJECT_LIST_MAIN);
    group->DestroyList(OBJECT_LIST_SECOND);
    // An empty group's record ends with its two lists' counts (0): the first now holds them.
    std::string nested = Bytes(*group);
    Put32(nested, nested.size() - 8, 100000);
    nested.insert(nested.size() - 4, tiny);
    Put32(nested, 6, uint32_t(nested.size() - kRecordHeaderSize));
    const std::string appended = Bytes(*samples::ForExtension("qwj")) + tiny;
    for (const auto& [name, bytes] : {std::pair{"nested.qwg", nested}, std::pair{"appended.qwj", appended}}) {
        SCOPED_TRACE(name);
        const std::string path = WriteRaw(name, bytes);
        {
            const uint64_t readBefore = BytesThisProcessRead();
            File in(path, FILE_MODE_READ);
            EXPECT_EQ(in.Status(), FILE_TOO_LARGE) << FileStatusText(in.Status());
            EXPECT_EQ(in.GetObject(), nullptr);
            // Judged from the records' headers, as far as the budget lasts: never read whole.
            EXPECT_LT(BytesThisProcessRead() - readBefore, bytes.size() / 2);
        }
        EXPECT_TRUE(FileContents(path) == bytes) << "the refused file stays as it was";
    }

    // Ordinary files of every kind, grown well past the allowance, still read.
    for (const char* extension : samples::kExtensions) {
        SCOPED_TRACE(extension);
        std::unique_ptr<Object> sample = samples::ForExtension(extension);
        std::vector<const Object*> children;
        for (int list : {OBJECT_LIST_MAIN, OBJECT_LIST_SECOND})
            for (const Object* child : sample->List(list))
                children.push_back(child);
        if (children.empty()) continue;
        std::unique_ptr<Object> grown(sample->clone());
        while (Bytes(*grown).size() < (4u << 20)) {
            for (int copy = 0; copy < 2000; ++copy)
                for (const Object* child : children)
                    grown->AddObject(child->clone());
        }
        const std::string path = WriteRaw(std::string("grown.") + extension, Bytes(*grown));
        File in(path, FILE_MODE_READ);
        EXPECT_EQ(in.Status(), FILE_OK) << FileStatusText(in.Status());
        in.abandon();
    }
}

TEST_F(ObjectFileTest, ASlotFollowsNoLinkAndReadsNoDevice) {
    Slot fileSlot;
    for (const std::string& path : {std::string("/dev/zero"), Path("link.qwg")}) {
        SCOPED_TRACE(path);
        if (path == Path("link.qwg")) {
            const std::string real = Path("real.qwg");
            {
                File out;
                out.m_path = real;
                out.SetObject(samples::ForExtension("qwg")->clone());
            } // written on release
            File in(real, FILE_MODE_READ);
            ASSERT_EQ(in.Status(), FILE_OK) << "the file itself reads";
            in.abandon();
            ASSERT_EQ(::symlink(real.c_str(), path.c_str()), 0);
        }
        fileSlot.m_path = path;
        EXPECT_NE(fileSlot.Load(0), FILE_OK);
    }
}

// A group in the user's data folder, a name the program chooses for a radio's list, that is not
// the user's own is taken as absent and its owner told; the same file elsewhere, chosen by the
// operator, is read.
TEST_F(ObjectFileTest, AnotherUsersDocumentInTheUsersFolderIsTakenAsAbsent) {
    if (::geteuid() != 0) GTEST_SKIP() << "planting another user's file needs root";
    TemporaryVeltrimHome home;
    const std::string planted = home.DataPath("SIMVHF-1.qwg");
    const std::string elsewhere = Path("theirs.qwg");
    for (const std::string& path : {planted, elsewhere}) {
        {
            File out;
            out.m_path = path;
            out.SetObject(samples::ForExtension("qwg")->clone());
        } // written on release
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    }
    DialogRecorder boxes;
    {
        File in(planted, FILE_MODE_READ);
        in.abandon();
        EXPECT_EQ(in.Status(), FILE_NOT_FOUND);
    }
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_NE(boxes.Boxes()[0].text.find("the file \"" + planted + "\" belongs to another user"),
              std::string::npos)
        << boxes.Boxes()[0].text;
    File chosen(elsewhere, FILE_MODE_READ);
    chosen.abandon();
    EXPECT_EQ(chosen.Status(), FILE_OK);
}

TEST_F(ObjectFileTest, UnknownKindsAreKeptAndWrittenBack) {
    auto group = samples::Group(1, 1);
    // A kind from a newer program, with children of its own inside its payload.
    std::string unknownPayload = Bytes(*std::unique_ptr<Chan>(samples::NewChan(3)));
    auto* unknown = new UnknownObject(53539999, 7, unknownPayload);
    group->Banks()[0]->AddObject(unknown, 1);
    const std::string bytes = Bytes(*group);
    const std::string path = WriteRaw("future.qwg", bytes);

    File in(path, FILE_MODE_READ);
    ASSERT_EQ(in.Status(), FILE_OK);
    Object* kept = in.GetObject()->List()[0]->List().back();
    EXPECT_EQ(kept->Type(), 53539999u);
    EXPECT_EQ(kept->StreamVersion(), 7);
    EXPECT_EQ(in.Save(), FILE_OK);
    EXPECT_TRUE(FileContents(path) == bytes);
}

TEST_F(ObjectFileTest, LabelModeReadsTheTopObjectOnlyAndNeverWrites) {
    auto profile = samples::Profile();
    const std::string bytes = Bytes(*profile);
    const std::string path = WriteRaw("label.qxr", bytes);
    {
        File label(path, FILE_MODE_LABEL);
        ASSERT_EQ(label.Status(), FILE_OK);
        EXPECT_EQ(label.GetObject()->m_name, profile->m_name);
        EXPECT_TRUE(label.GetObject()->List().empty());
        label.GetObject()->m_name = "changed";
        label.SetModified();
    }
    EXPECT_TRUE(FileContents(path) == bytes);
}

TEST_F(ObjectFileTest, JournalAppendsSurviveATornTail) {
    const std::string path = Path("radio_20250101.qwj");
    {
        File journal(path, FILE_MODE_CREATE);
        EXPECT_EQ(journal.Status(), FILE_NOT_FOUND);
        journal.SetObject(samples::Journal(0).release());
        for (uint32_t i = 0; i < 3; ++i) {
            std::unique_ptr<Log> entry(samples::NewLog(i));
            ASSERT_EQ(journal.Append(*entry), FILE_OK);
        }
        EXPECT_EQ(journal.GetObject()->List().size(), 3u);
    }
    const std::string whole = FileContents(path);
    std::unique_ptr<Log> last(samples::NewLog(2));
    const size_t lastLength = Bytes(*last).size();

    // A crash in the middle of the third append.
    WriteRaw("radio_20250101.qwj", whole.substr(0, whole.size() - lastLength / 2));
    {
        File journal(path, FILE_MODE_CREATE);
        ASSERT_EQ(journal.Status(), FILE_OK);
        EXPECT_TRUE(journal.m_tornTail);
        EXPECT_EQ(journal.GetObject()->List().size(), 2u);
    }
    EXPECT_EQ(FileContents(path).size(), whole.size() - lastLength / 2)
        << "a torn file is not rewritten on release";

    {
        File journal(path, FILE_MODE_CREATE);
        std::unique_ptr<Log> entry(samples::NewLog(7));
        ASSERT_EQ(journal.Append(*entry), FILE_OK);
    }
    File reread(path, FILE_MODE_READ);
    ASSERT_EQ(reread.Status(), FILE_OK);
    EXPECT_FALSE(reread.m_tornTail);
    ASSERT_EQ(reread.GetObject()->List().size(), 3u);
    EXPECT_EQ(reread.GetObject()->List()[2]->m_id, 7u);
    EXPECT_EQ(FileContents(path).size(),
              whole.size() - lastLength + Bytes(*std::unique_ptr<Log>(samples::NewLog(7))).size());
    reread.abandon();
}

TEST_F(ObjectFileTest, AnAppendTheDiskCannotTakeLeavesTheJournalOnItsLastWholeRecord) {
    const std::string path = Path("radio_20250102.qwj");
    File journal(path, FILE_MODE_CREATE);
    journal.SetObject(samples::Journal(0).release());
    for (uint32_t i = 0; i < 2; ++i)
        ASSERT_EQ(journal.Append(*std::unique_ptr<Log>(samples::NewLog(i))), FILE_OK);
    const std::string whole = FileContents(path);
    std::unique_ptr<Log> entry(samples::NewLog(2));

    // Room for half the record: the write stops in its middle (the signal is ignored, as the
    // program does).
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = whole.size() + Bytes(*entry).size() / 2;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int status = journal.Append(*entry);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(status, FILE_TOO_LARGE);
    EXPECT_TRUE(FileContents(path) == whole) << "no part of the record stays behind";
    EXPECT_EQ(journal.GetObject()->List().size(), 2u);

    // With room again the record goes where it was to go.
    ASSERT_EQ(journal.Append(*entry), FILE_OK);
    journal.abandon();
    File reread(path, FILE_MODE_READ);
    ASSERT_EQ(reread.Status(), FILE_OK);
    EXPECT_FALSE(reread.m_tornTail);
    EXPECT_EQ(reread.GetObject()->List().size(), 3u);
    reread.abandon();
}

TEST_F(ObjectFileTest, TwoRecordsAppendingToOneJournalKeepEachOthersEntries) {
    const std::string path = Path("shared.qwj");
    File first(path, FILE_MODE_CREATE);
    first.SetObject(samples::Journal(0).release());
    ASSERT_EQ(first.Save(), FILE_OK);
    File second(path, FILE_MODE_LABEL);
    for (uint32_t i = 0; i < 6; ++i) {
        std::unique_ptr<Log> entry(samples::NewLog(i));
        ASSERT_EQ((i % 2 ? second : first).Append(*entry), FILE_OK);
    }
    File reread(path, FILE_MODE_READ);
    ASSERT_EQ(reread.Status(), FILE_OK);
    ASSERT_EQ(reread.GetObject()->List().size(), 6u);
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(reread.GetObject()->List()[i]->m_id, i);
}

// Only a last record cut short is what an append interrupted leaves, and only it is cut by the
// next append. A damaged record with whole records after it makes the file a damaged one,
// left as it is, whether the journal was read whole or for its label only (as the journal
// window appends).
TEST_F(ObjectFileTest, AppendsCutOnlyATornTailAndLeaveDamageBeforeWholeRecords) {
    std::string whole = Bytes(*samples::Journal(0));
    std::vector<size_t> starts; // of the four entries
    for (uint32_t i = 0; i < 4; ++i) {
        starts.push_back(whole.size());
        whole += Bytes(*std::unique_ptr<Log>(samples::NewLog(i)));
    }
    const size_t secondLength = starts[2] - starts[1];
    const size_t lastLength = whole.size() - starts[3];
    ASSERT_FALSE(std::unique_ptr<Log>(samples::NewLog(0))->List().empty());

    struct Case {
        const char* what;
        std::string bytes;
        size_t kept; // whole entries an append keeps; 0 when the file is damaged
    };
    std::vector<Case> cases;
    std::string b = whole;
    Put32(b, starts[1] + 6, 0x00FFFFF0u);
    cases.push_back({"a second entry whose length runs past the end", b, 0});
    b = whole;
    // The second entry's fields claim two bytes of its child counts: it ends inside itself.
    Put32(b, starts[1] + 10, uint32_t(secondLength - kRecordHeaderSize - 6));
    cases.push_back({"a second entry cut short inside its own length", b, 0});
    b = whole;
    Put32(b, starts[1] + 6, uint32_t(secondLength - kRecordHeaderSize + 5));
    cases.push_back({"a second entry's length five bytes too large", b, 0});
    b = whole;
    for (size_t i = starts[1] + kRecordHeaderSize; i < starts[2]; ++i)
        b[i] = char(0x5A ^ i);
    cases.push_back({"a second entry's fields garbled, its length intact", b, 0});
    b = whole.substr(0, whole.size() - lastLength / 2);
    Put32(b, starts[1] + 6, 0x00FFFFF0u);
    cases.push_back({"a damaged second entry and a torn last one", b, 0});
    b = whole;
    for (size_t i = starts[1]; i < starts[2]; ++i)
        b[i] = char(0xA5 ^ i);
    cases.push_back({"a second entry overwritten with garbage", b, 0});
    // An entry holds child records: whole ones in a torn entry are no records after it.
    for (size_t cut = starts[3] + 1; cut < whole.size(); ++cut)
        cases.push_back({"the last entry torn", whole.substr(0, cut), 3});

    for (const Case& c : cases) {
        for (const int mode : {FILE_MODE_LABEL, FILE_MODE_READ}) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(c.bytes.size()) +
                         (mode == FILE_MODE_LABEL ? ", label" : ", whole"));
            const std::string path = WriteRaw("damaged.qwj", c.bytes);
            const int status = [&] {
                File journal(path, mode);
                journal.abandon();
                if (c.kept == 0 && mode == FILE_MODE_READ) {
                    EXPECT_NE(journal.Status(), FILE_OK);
                    EXPECT_EQ(journal.GetObject(), nullptr);
                }
                return journal.Append(*std::unique_ptr<Log>(samples::NewLog(9)));
            }();
            if (c.kept == 0) {
                EXPECT_TRUE(FileContents(path).compare(0, c.bytes.size(), c.bytes) == 0)
                    << "no byte of the damaged file is lost";
                // A file the reader cannot read is never appended to, however it was opened.
                EXPECT_TRUE(IsDamagedFileStatus(status)) << FileStatusText(status);
                EXPECT_TRUE(FileContents(path) == c.bytes) << "the damaged file is left as it is";
                continue;
            }
            ASSERT_EQ(status, FILE_OK);
            File reread(path, FILE_MODE_READ);
            reread.abandon();
            ASSERT_EQ(reread.Status(), FILE_OK);
            EXPECT_FALSE(reread.m_tornTail);
            ASSERT_EQ(reread.GetObject()->List().size(), c.kept + 1);
            EXPECT_EQ(reread.GetObject()->List().back()->m_id, 9u);
        }
    }
}

// An append remembers where the records it judged and wrote end, for every record of the
// program; a file someone else changed since (rewritten in place, or replaced under its name)
// is judged afresh, and one the reader can no longer read is left as it is.
TEST_F(ObjectFileTest, AJournalChangedBehindTheRememberedEndIsJudgedAfresh) {
    const auto damage = [](std::string bytes, size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            bytes[i] = char(0x5A ^ i);
        return bytes;
    };
    const struct {
        const char* what;
        bool replaced; // a new file under the name, else the same file written over
    } cases[] = {{"written over in place, its size kept", false}, {"replaced by a damaged copy", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Path("changed.qwj");
        fs::remove(path);
        // The program's own record of the journal makes it; the later appends are each made by
        // a new record, as the journal view makes them, and find the end remembered.
        File keeper(path, FILE_MODE_CREATE);
        keeper.SetObject(samples::Journal(0).release());
        ASSERT_EQ(keeper.Append(*std::unique_ptr<Log>(samples::NewLog(0))), FILE_OK);
        const size_t second = FileContents(path).size();
        for (uint32_t i = 1; i < 3; ++i) {
            File journal(path, FILE_MODE_LABEL);
            journal.abandon();
            ASSERT_EQ(journal.Append(*std::unique_ptr<Log>(samples::NewLog(i))), FILE_OK);
        }
        const size_t third = second + Bytes(*std::unique_ptr<Log>(samples::NewLog(1))).size();
        keeper.abandon();
        const std::string bad = damage(FileContents(path), second + kRecordHeaderSize, third);
        if (c.replaced) {
            const std::string copy = WriteRaw("changed.tmp", bad);
            ASSERT_EQ(::rename(copy.c_str(), path.c_str()), 0);
        } else {
            std::fstream(path, std::ios::in | std::ios::out | std::ios::binary) << bad;
            // The file system's clock may not have moved since the last append: its time is
            // set as a later write would have.
            const timespec later[2] = {{0, UTIME_OMIT}, {std::time(nullptr) + 60, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), later, 0), 0);
        }
        ASSERT_EQ(FileContents(path).size(), bad.size());
        File opened(path, FILE_MODE_LABEL);
        opened.abandon();
        for (File* journal : {&keeper, &opened}) {
            const int status = journal->Append(*std::unique_ptr<Log>(samples::NewLog(9)));
            EXPECT_TRUE(IsDamagedFileStatus(status)) << FileStatusText(status);
            EXPECT_TRUE(FileContents(path) == bad) << "the changed file is left as it is";
        }
    }
}

// A save that cannot be made names its cause, and a first save that fails leaves no empty
// file under the new name (the lock used to create it before the write).
TEST_F(ObjectFileTest, AFailedSaveNamesItsCauseAndLeavesNoEmptyFileBehind) {
    std::unique_ptr<Object> group(samples::NewSystem(1));
    SmallFilesystem disk(64 * 1024);
    const std::string readOnly = Path("read-only.qwg");
    ASSERT_EQ(WriteObjectFile(readOnly, *group), FILE_OK);
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    struct Case {
        const char* name;
        std::string path;
        int status;
        bool existed;
    } cases[] = {
        {"a removed folder", Path("gone/new.qwg"), FILE_NO_FOLDER, false},
        {"a read-only file", readOnly, FILE_ACCESS_DENIED, true},
        {"a full disk", disk.Path("new.qwg"), FILE_DISK_FULL, false},
    };
    if (disk.Mounted()) {
        // Leave room for the lock's empty file but not for the group.
        disk.Fill();
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.status == FILE_DISK_FULL && !disk.Mounted()) continue; // no tmpfs without root
        const std::string before = FileContents(c.path);
        EXPECT_EQ(WriteObjectFile(c.path, *group), c.status);
        EXPECT_EQ(fs::exists(c.path), c.existed);
        if (c.existed) {
            EXPECT_TRUE(FileContents(c.path) == before) << "the old file keeps every byte";
        }
        EXPECT_STRNE(FileStatusText(c.status), "unknown status");
    }

    // Past the file-size limit: the write fails (the signal is ignored, as the program does).
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string big = Path("big.qwg");
    const int status = WriteObjectFile(big, *group);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(status, FILE_TOO_LARGE);
    EXPECT_FALSE(fs::exists(big)) << "no empty file under the new name";
}

// A save the disk has room for only part of (a few KiB left): the file under the name keeps
// every byte it had, a first save leaves nothing under the new name, no temporary is left
// beside them, and the status says the disk is full. With room again the same save is whole.
TEST_F(ObjectFileTest, ASaveCutShortOnANearlyFullDiskKeepsTheOldFileWhole) {
    SmallFilesystem disk(64 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
    const std::unique_ptr<Object> small(samples::NewSystem(1));
    const std::unique_ptr<Object> large(samples::NewSystem(2, 12, 12, 40));
    std::string encoded;
    EncodeRecord(*large, &encoded);
    const std::string kept = disk.Path("kept.qxs");
    ASSERT_EQ(WriteObjectFile(kept, *small), FILE_OK);
    const std::string before = FileContents(kept);
    disk.Fill(4096);
    ASSERT_GT(encoded.size(), 3 * 4096u) << "more than the disk has left";

    EXPECT_EQ(WriteObjectFile(kept, *large), FILE_DISK_FULL);
    EXPECT_TRUE(FileContents(kept) == before) << "the old file keeps every byte";
    const std::string fresh = disk.Path("fresh.qxs");
    EXPECT_EQ(WriteObjectFile(fresh, *large), FILE_DISK_FULL);
    EXPECT_FALSE(fs::exists(fresh)) << "nothing under the new name";
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(disk.Root()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".filler", "kept.qxs"})) << "no temporary is left";

    disk.Release();
    ASSERT_EQ(WriteObjectFile(kept, *large), FILE_OK);
    EXPECT_TRUE(FileContents(kept) == encoded);
}

// A folder another user may write: whoever can write it may put a link under a file's name,
// leading to a place the user may write or to a file of the user's. Nothing is created or
// changed where such a link leads, whatever the write; the operator hears of the folder once.
TEST_F(ObjectFileTest, ALinkUnderAFilesNameIsNeverWrittenThrough) {
    const fs::path shared = dir_ / "shared";
    const fs::path mine = dir_ / "mine";
    fs::create_directories(shared);
    fs::create_directories(mine);
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0) << "open to all, without the sticky bit";
    const std::string journalBytes = Bytes(*samples::Journal(2));
    const std::string groupBytes = Bytes(*samples::Group(1, 1));

    // Where the planted link leads, and what is there before.
    struct Target {
        const char* name;
        std::optional<std::string> bytes; // none: nothing there
    };
    // What the program does under the link's name.
    struct Write {
        const char* name;
        const char* file;
        std::function<int(const std::string&)> write; // the status the write answers
    };
    const Target targets[] = {
        {"a missing file", std::nullopt},
        {"an empty file of the user's", std::string()},
        {"a journal of the user's", journalBytes},
        {"a group of the user's", groupBytes},
    };
    const Write writes[] = {
        {"a journal's appends", "radio_20250103.qwj",
         [](const std::string& path) {
             File journal(path, FILE_MODE_CREATE);
             if (!journal.GetObject()) journal.SetObject(samples::Journal(0).release());
             int status = FILE_OK;
             for (uint32_t i = 0; i < 3; ++i) {
                 const int appended = journal.Append(*std::unique_ptr<Log>(samples::NewLog(i)));
                 if (status == FILE_OK) status = appended;
             }
             return status;
         }},
        {"a group's save", "R8500_VHFSample.qwg",
         [](const std::string& path) { return WriteObjectFile(path, *samples::Group(1, 1)); }},
        {"a group given to a record, written on release", "R8500_VHFSample.qwg",
         [](const std::string& path) {
             File out;
             out.m_path = path;
             out.SetObject(samples::Group(1, 1).release());
             return out.Save();
         }},
    };
    DialogRecorder boxes;
    int planted = 0;
    for (const Write& w : writes) {
        for (const Target& t : targets) {
            SCOPED_TRACE(std::string(w.name) + " to " + t.name);
            const std::string target = (mine / ("target" + std::to_string(++planted))).string();
            if (t.bytes) std::ofstream(target, std::ios::binary) << *t.bytes;
            const std::string link = (shared / w.file).string();
            fs::remove(link);
            ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
            // Another user's link, when the test may say so.
            if (::geteuid() == 0) {
                ASSERT_EQ(::lchown(link.c_str(), 4242, 4242), 0);
            }

            EXPECT_EQ(w.write(link), FILE_LINK_AT_NAME);
            EXPECT_EQ(fs::exists(target), bool(t.bytes)) << "nothing is made where the link leads";
            if (t.bytes) {
                EXPECT_TRUE(FileContents(target) == *t.bytes) << "the file it leads to keeps every byte";
            }
            EXPECT_TRUE(fs::is_symlink(link)) << "the link stays as it was";
            EXPECT_EQ(fs::read_symlink(link).string(), target);
        }
    }
    EXPECT_STREQ(FileStatusText(FILE_LINK_AT_NAME),
                 "a symbolic link on the way to the file could be someone else's, and is not followed");

    // The folder's own files are written as ever, under their own names.
    const std::string own = (shared / "own.qwg").string();
    EXPECT_EQ(WriteObjectFile(own, *samples::Group(1, 1)), FILE_OK);
    EXPECT_TRUE(FileContents(own) == groupBytes);
    if (QCoreApplication::instance()) QCoreApplication::sendPostedEvents();
    int told = 0;
    for (const DialogRecorder::Box& box : boxes.Boxes()) {
        if (box.caption != "Files") continue;
        ++told;
        EXPECT_NE(box.text.find("\"" + shared.string() + "\" can be changed by other users"),
                  std::string::npos)
            << box.text;
    }
    EXPECT_EQ(told, 1) << "the open folder is told once";
}

// Another user's link at a folder's name on the way, in a folder others may change, leading to
// a folder of the user's: no journal, group or file set aside is made or changed there, and the
// operator hears of the open folder that holds the link, not of the folder it leads to.
TEST_F(ObjectFileTest, ALinkAtAFolderOnTheWayIsNeverWrittenThrough) {
    const fs::path shared = dir_ / "open documents";
    const fs::path mine = dir_ / "the user's own";
    fs::create_directories(shared);
    fs::create_directories(mine);
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0) << "open to all, without the sticky bit";
    const std::string groupBytes = Bytes(*samples::Group(1, 1));
    std::ofstream(mine / "x.qwg", std::ios::binary) << groupBytes;
    const fs::path link = shared / "sub";
    ASSERT_EQ(::symlink(mine.c_str(), link.c_str()), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::lchown(link.c_str(), 4242, 4242), 0);
    }
    const std::string via = (link / "x.qwg").string();
    const std::string fresh = (link / "new.qwg").string();
    const std::string journal = (link / "radio_20250103.qwj").string();
    DialogRecorder boxes;
    EXPECT_EQ(WriteObjectFile(via, *samples::Group(2, 2)), FILE_LINK_AT_NAME);
    EXPECT_EQ(WriteObjectFile(fresh, *samples::Group(2, 2)), FILE_LINK_AT_NAME);
    {
        File record(journal, FILE_MODE_CREATE);
        if (!record.GetObject()) record.SetObject(samples::Journal(0).release());
        EXPECT_EQ(record.Append(*std::unique_ptr<Log>(samples::NewLog(1))), FILE_LINK_AT_NAME);
        record.abandon();
    }
    std::string keptAs;
    EXPECT_EQ(SetFileAside(via, &keptAs), FILE_LINK_AT_NAME);
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(mine))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"x.qwg"}) << "nothing is made or moved where the link leads";
    EXPECT_TRUE(FileContents((mine / "x.qwg").string()) == groupBytes) << "the file there keeps every byte";
    EXPECT_TRUE(fs::is_symlink(link));

    if (QCoreApplication::instance()) QCoreApplication::sendPostedEvents();
    int told = 0;
    for (const DialogRecorder::Box& box : boxes.Boxes()) {
        if (box.caption != "Files") continue;
        ++told;
        EXPECT_NE(box.text.find("Files in \"" + shared.string() + "\" could be changed by someone else"),
                  std::string::npos)
            << box.text;
        EXPECT_EQ(box.text.find(mine.string()), std::string::npos) << "not the folder the link leads to";
    }
    EXPECT_EQ(told, 1) << "the open folder is told once";
}

// The user's own link, in the user's own folder, to a group kept on another disk: it is saved
// and appended to where the link leads, and the link stays.
TEST_F(ObjectFileTest, TheUsersOwnLinkInTheUsersOwnFolderIsFollowed) {
    const fs::path documents = dir_ / "documents";
    const fs::path disk = dir_ / "other disk";
    fs::create_directories(documents);
    fs::create_directories(disk);
    ASSERT_EQ(::chmod(documents.c_str(), 0700), 0);
    const std::string group = (disk / "R8500_VHFSample.qwg").string();
    const std::string journal = (disk / "radio_20250103.qwj").string();
    const fs::path groupLink = documents / "R8500_VHFSample.qwg";
    const fs::path journalLink = documents / "radio_20250103.qwj";
    ASSERT_EQ(::symlink(group.c_str(), groupLink.c_str()), 0);
    ASSERT_EQ(::symlink(journal.c_str(), journalLink.c_str()), 0);
    // And a folder of the documents that is the user's link to the other disk.
    ASSERT_EQ(::symlink(disk.c_str(), (documents / "disk").c_str()), 0);

    ASSERT_EQ(WriteObjectFile(groupLink.string(), *samples::Group(1, 1)), FILE_OK);
    EXPECT_TRUE(FileContents(group) == Bytes(*samples::Group(1, 1)));
    ASSERT_EQ(WriteObjectFile(groupLink.string(), *samples::Group(2, 2)), FILE_OK) << "and saved again";
    EXPECT_TRUE(FileContents(group) == Bytes(*samples::Group(2, 2)));
    ASSERT_EQ(WriteObjectFile((documents / "disk" / "other.qwg").string(), *samples::Group(1, 1)), FILE_OK);
    EXPECT_TRUE(fs::exists(disk / "other.qwg"));
    {
        File record(journalLink.string(), FILE_MODE_CREATE);
        record.SetObject(samples::Journal(0).release());
        EXPECT_EQ(record.Append(*std::unique_ptr<Log>(samples::NewLog(1))), FILE_OK);
        record.abandon();
    }
    File read(journal, FILE_MODE_READ);
    read.abandon();
    ASSERT_EQ(read.Status(), FILE_OK);
    EXPECT_EQ(read.GetObject()->List().size(), 1u);
    EXPECT_TRUE(fs::is_symlink(groupLink));
    EXPECT_TRUE(fs::is_symlink(journalLink));
}

TEST_F(ObjectFileTest, AbandonedAndDetachedRecordsWriteNothing) {
    const std::string path = Path("kept.qwc");
    {
        File out;
        out.m_path = path;
        out.SetObject(samples::NewChan(1));
        out.abandon();
    }
    EXPECT_FALSE(fs::exists(path));
    {
        File out;
        out.m_path = path;
        out.SetObject(samples::NewChan(1));
        std::unique_ptr<Object> mine(out.Detach());
        EXPECT_TRUE(mine);
    }
    EXPECT_FALSE(fs::exists(path));
}

} // namespace
