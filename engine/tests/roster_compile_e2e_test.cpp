// A scan list compiled by the core library and scanned by the engine through its exported
// interface on the simulated VHF receiver: the hits come from the list's channels, the locked
// ones never, every hit's tag leads back to its object, and lock-outs made while scanning
// return to the objects through the engine's copy of the running program.
#include "dravik/blob_layouts.h"
#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/object_file.h"
#include "dravik/roster_compile.h"
#include "engine/scan_api.h"
#include "engine/scan_config.h"
#include "testing/message_sink.h"
#include "testing/temporary_home.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Limit for one wait on the sink, not for a whole test: each history message that arrives gives
// the next wait a fresh 60 seconds.
constexpr DWORD kWaitMs = 60000;

// Creating an engine returns one 32-bit value that is either a status with the error bit set or a
// handle, so this test has to pass before the value is cut to uint16_t and used.
bool is_error(uint32_t status) {
    return (status & SCAN_ERROR_BIT) != 0;
}

// Hands back a copy. The gtest macros take their arguments by const reference, and going through
// this keeps them from binding straight to a field inside a record.
template <typename T> T value_of(T value) {
    return value;
}

// Returns an owning raw pointer: the tests either add it to a Bank or hold it in a unique_ptr. A
// lockout of 0 leaves the channel open and 255 locks it.
Chan* NewChan(uint32_t hz, uint8_t modulation, uint8_t lockout = 0) {
    auto* chan = new Chan;
    chan->parm.frequency = hz;
    chan->parm.modulation = modulation;
    chan->parm.hit_limit = 1;
    chan->m_lockout = lockout;
    chan->m_name = std::to_string(hz);
    return chan;
}

// Members are destroyed in reverse order, so the roster goes first and the home directory with its
// files last.
class RosterCompileEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string config = home_.ConfigPath("Veltrim.ini");
        ASSERT_TRUE(WriteSampleConfiguration(config));
        ASSERT_EQ(scan_config_check(config.c_str()), 0);
    }
    // Runs before the members are destroyed, and also after an ASSERT has left a test early, so
    // the shutdown comes while the window in sink_ still exists.
    void TearDown() override { scan_shutdown(); }

    // Writes the object to a file and adds an enabled slot that knows only its path and type. The
    // object passed in stays with the caller; what the engine's results are checked against is the
    // separate object that Load puts in the slot. An ASSERT failing here leaves only this helper,
    // not the calling test.
    void AddEntry(const std::string& name, const Object& object) {
        const std::string path = home_.DataPath(name);
        ASSERT_EQ(WriteObjectFile(path, object), FILE_OK);
        auto* slot = new Slot;
        slot->m_path = path;
        slot->m_typeCode = object.Type();
        slot->m_enabled = 255;
        roster_.AddObject(slot, 1);
    }

    TemporaryVeltrimHome home_;
    MessageSink sink_;
    Roster roster_;
};

TEST_F(RosterCompileEndToEnd, TheEngineScansTheListSkipsItsLockOutsAndHandsThemBack) {
    // 162.400-162.550 MHz always carry a signal on the simulated receiver, FM broadcast too;
    // 150 and 400 MHz never do.
    Group group;
    group.m_radioType = 1;
    auto* first = new Bank;
    first->AddObject(NewChan(162400000, MOD_FM));
    first->AddObject(NewChan(150000000, MOD_FM));
    // Locked on a frequency that does carry a signal, so its silence can only come from the
    // lock-out. The range below covers 162.450 MHz too, which is why hits are told apart by tag
    // and not by frequency.
    first->AddObject(NewChan(162450000, MOD_FM, 255));
    auto* second = new Bank;
    second->AddObject(NewChan(162500000, MOD_AM));
    second->AddObject(NewChan(400000000, MOD_FM));
    group.AddObject(first);
    group.AddObject(second);
    AddEntry("two_banks.qwg", group);

    Range range;
    range.m_name = "weather";
    range.parm.low_limit = 162400000;
    // The upper limit itself is not a step: (162475000 - 162400000) / 25000 = 3, which gives steps
    // 0 to 2.
    range.parm.high_limit = 162475000; // three steps: .400, .425 (locked in the map), .450
    range.parm.step = 25000;
    range.parm.hit_limit = 1;
    Blob* map = scan_fetch_blob(&range, range_lockout_layout::kKind, 255, 9);
    map->m_data.assign(9, 0);
    // The lock bits start at byte 8, lowest bit first: 0x02 is bit 1, hence step 1, 162400000 +
    // 25000 = 162425000.
    map->m_data[8] = 0x02;
    AddEntry("weather.qwr", range);

    std::unique_ptr<Chan> single(NewChan(100100000, MOD_FM_W));
    AddEntry("broadcast.qwc", *single);

    // The order matters: the slots hold just paths until Load has read the objects, and the tags
    // are assigned before Compile because the hits must lead back through them.
    ASSERT_EQ(roster_.Load(0), 0);
    roster_.AssignTag(nullptr, nullptr);
    scan_program* program = roster_.Compile(sink_.Hwnd(), nullptr, nullptr, "SIMVHF-1", 0);
    ASSERT_NE(program, nullptr) << roster_.CompileError();
    EXPECT_EQ(value_of(program->channel_count), 4u) << "two lists, a range and a single channel";

    auto& slots = roster_.List();
    // Slots are indexed in the order of the AddEntry calls: group, range, single channel. The
    // casts are unchecked, so a change to that order has to be made here as well.
    auto* group_loaded = static_cast<Group*>(static_cast<Slot*>(slots[0])->m_object);
    auto bank_channel = [&](int bank, int channel) {
        return static_cast<Chan*>(static_cast<Bank*>(group_loaded->Banks()[bank])->Channels()[channel]);
    };
    Chan* open_fm = bank_channel(0, 0);
    Chan* locked = bank_channel(0, 2);
    Chan* open_am = bank_channel(1, 0);
    auto* range_loaded = static_cast<Range*>(static_cast<Slot*>(slots[1])->m_object);
    auto* single_loaded = static_cast<Chan*>(static_cast<Slot*>(slots[2])->m_object);

    const uint32_t engine = scan_create_single_engine("SIMVHF-1", program, sink_.Hwnd(), 0);
    // The engine does not need the caller's program once the create call returns. Freeing it ahead
    // of the check also covers a failed create, where the ASSERT leaves the test.
    Roster::FreeProgram(program);
    ASSERT_FALSE(is_error(engine)) << std::hex << engine;

    // Hits until every open channel kind has been heard.
    std::map<Object*, std::set<DWORD>> heard;
    auto heard_all = [&] {
        return heard.count(open_fm) && heard.count(open_am) && heard.count(range_loaded) &&
               heard.count(single_loaded);
    };
    while (!heard_all()) {
        ASSERT_TRUE(sink_.WaitFor(WM_SCAN_HISTORY, kWaitMs))
            << "hits on " << heard.size() << " objects so far";
        scan_history_record record;
        // One message may stand for several records, so the history is drained until the call
        // returns something other than 0.
        while (scan_get_history(uint16_t(engine), &record) == 0) {
            const DWORD frequency = value_of(record.frequency);
            if (frequency == 0) continue;
            Object* object = roster_.TagToObject(uint32_t(value_of(record.tag)));
            ASSERT_NE(object, nullptr) << "tag " << value_of(record.tag) << " at " << frequency;
            heard[object].insert(frequency);
        }
    }
    EXPECT_EQ(heard.count(locked), 0u) << "a locked entry is never yielded";
    EXPECT_EQ(heard[open_fm], std::set<DWORD>{162400000});
    EXPECT_EQ(heard[open_am], std::set<DWORD>{162500000});
    EXPECT_EQ(heard[single_loaded], std::set<DWORD>{100100000});
    EXPECT_EQ(heard[range_loaded].count(162425000), 0u) << "the step the map locks is skipped";
    // Either open step will do: the loop above stops at the first hit on the range, so neither
    // frequency is certain to have been heard.
    for (DWORD frequency : heard[range_loaded])
        EXPECT_TRUE(frequency == 162400000 || frequency == 162450000) << frequency;

    // Lock out a list entry and a range step while the engine runs; the engine's copy of its
    // program carries both back into the objects.
    engine_command_block lock{};
    lock.op = ECMD_LOCKOUT;
    // The object's m_id picks the entry, and the value gives the frequency to lock in it.
    lock.id = int32_t(open_fm->m_id);
    lock.value = 162400000;
    lock.index = 0xFFFF;
    ASSERT_EQ(scan_engine_command(uint16_t(engine), &lock), 0u);
    lock.id = int32_t(range_loaded->m_id);
    // For the range, the frequency selects the step: (162450000 - 162400000) / 25000 = 2.
    lock.value = 162450000;
    ASSERT_EQ(scan_engine_command(uint16_t(engine), &lock), 0u);

    uint32_t needed = 0;
    std::vector<uint8_t> copy;
    // The first call passes no buffer and only learns the size. Its status is not checked, merely
    // printed if no size comes back.
    uint32_t status = scan_copy_engine_program(uint16_t(engine), nullptr, 0, &needed);
    ASSERT_GT(needed, 0u) << std::hex << status;
    copy.resize(needed);
    ASSERT_EQ(scan_copy_engine_program(uint16_t(engine), copy.data(), needed, &needed), 0u);
    EXPECT_EQ(roster_.UnloadMaps(reinterpret_cast<const scan_program*>(copy.data())), 2)
        << "the channel's lock and the range's map changed";
    EXPECT_EQ(open_fm->m_lockout, 255);
    EXPECT_EQ(locked->m_lockout, 255) << "still locked";
    EXPECT_EQ(open_am->m_lockout, 0);
    Blob* stored = scan_fetch_blob(range_loaded, range_lockout_layout::kKind, 0, 0);
    ASSERT_NE(stored, nullptr);
    ASSERT_EQ(stored->Size(), 9u);
    // Bit 1 from the compiled map and bit 2 from the command: 0x02 | 0x04 = 0x06.
    EXPECT_EQ(stored->Data()[8], 0x06) << "steps 1 and 2 locked";

    EXPECT_EQ(scan_destroy_engine(uint16_t(engine)), 0u);
}

TEST_F(RosterCompileEndToEnd, AChannelCompiledLockedOutScansOnceReleased) {
    // A channel file compiled with its lock-out: the engine skips it until it is released, and
    // the released channel's lock-out does not come back with the engine's program.
    std::unique_ptr<Chan> open(NewChan(162400000, MOD_FM));
    AddEntry("weather.qwc", *open);
    std::unique_ptr<Chan> locked(NewChan(100100000, MOD_FM_W, 255));
    AddEntry("broadcast.qwc", *locked);

    ASSERT_EQ(roster_.Load(0), 0);
    roster_.AssignTag(nullptr, nullptr);
    scan_program* program = roster_.Compile(sink_.Hwnd(), nullptr, nullptr, "SIMVHF-1", 0);
    ASSERT_NE(program, nullptr) << roster_.CompileError();
    auto& slots = roster_.List();
    auto* open_loaded = static_cast<Chan*>(static_cast<Slot*>(slots[0])->m_object);
    auto* locked_loaded = static_cast<Chan*>(static_cast<Slot*>(slots[1])->m_object);

    const uint32_t engine = scan_create_single_engine("SIMVHF-1", program, sink_.Hwnd(), 0);
    Roster::FreeProgram(program);
    ASSERT_FALSE(is_error(engine)) << std::hex << engine;

    // Hits on each channel until `enough` says stop.
    std::map<Object*, int> hits;
    // A timeout fails the test but returns from this lambda only, so the lines after a listen call
    // still run.
    auto listen = [&](const std::function<bool()>& enough) {
        while (!enough()) {
            ASSERT_TRUE(sink_.WaitFor(WM_SCAN_HISTORY, kWaitMs)) << "hits so far: " << hits.size();
            scan_history_record record;
            while (scan_get_history(uint16_t(engine), &record) == 0)
                if (value_of(record.frequency) != 0)
                    ++hits[roster_.TagToObject(uint32_t(value_of(record.tag)))];
        }
    };
    // Waiting for three hits on the open channel gives the engine time to come round to the locked
    // one, whose frequency also carries a signal.
    listen([&] { return hits[open_loaded] >= 3; });
    EXPECT_EQ(hits[locked_loaded], 0) << "the locked channel is skipped";

    engine_command_block release{};
    release.op = ECMD_UNLOCK;
    release.id = int32_t(locked_loaded->m_id);
    release.value = 100100000;
    release.index = 0xFFFF;
    ASSERT_EQ(scan_engine_command(uint16_t(engine), &release), 0u);
    // The second condition bounds the wait: if the release had no effect, the open channel would
    // reach 20 hits, counting the earlier ones, and the check below would fail instead of the loop
    // running on.
    listen([&] { return hits[locked_loaded] >= 1 || hits[open_loaded] >= 20; });
    EXPECT_GE(hits[locked_loaded], 1) << "the released channel scans again";

    uint32_t needed = 0;
    scan_copy_engine_program(uint16_t(engine), nullptr, 0, &needed);
    std::vector<uint8_t> copy(needed);
    ASSERT_EQ(scan_copy_engine_program(uint16_t(engine), copy.data(), needed, &needed), 0u);
    roster_.UnloadMaps(reinterpret_cast<const scan_program*>(copy.data()));
    // The loaded object started at 255, so a 0 here shows that UnloadMaps carries a release back
    // as well as a lock.
    EXPECT_EQ(locked_loaded->m_lockout, 0) << "the release holds in the channel's file";

    EXPECT_EQ(scan_destroy_engine(uint16_t(engine)), 0u);
}

} // namespace
