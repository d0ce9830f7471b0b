// Scan lists into scan programs: the token and bit-map encodings, what each kind of entry
// compiles to, the faults a scan list can hold, tags, and the maps copied back and forth.
#include "dravik/blob_layouts.h"
#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/object_file.h"
#include "dravik/profile_objects.h"
#include "dravik/roster_compile.h"
#include "dravik/scan_tags.h"
#include "testing/checkout_paths.h"
#include "testing/file_contents.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A packed record's field by value (the checks take references).
template <typename T> T V(T value) {
    return value;
}

// The template that entries are compared with: a field equal to it costs no token, and fields not
// set here are zero. A change to these values changes which tokens the table below must expect.
scan_vfo_record BaseRecord() {
    scan_vfo_record r{};
    r.frequency = 162400000;
    r.step = 12500;
    r.hang = 1000;
    return r;
}

// Builds the expected bytes of one entry: 56, the tag with its low byte first, the field tokens,
// then the yield byte that closes it. Tag 0x01020304 with no differing field gives 56, 4, 3, 2, 1,
// 47.
Bytes Tagged(uint32_t tag, Bytes tokens, uint8_t yield = 47) {
    Bytes out{56, uint8_t(tag), uint8_t(tag >> 8), uint8_t(tag >> 16), uint8_t(tag >> 24)};
    out.insert(out.end(), tokens.begin(), tokens.end());
    out.push_back(yield);
    return out;
}

TEST(ScanTokens, EntriesCarryTheTagTheFieldsThatDifferAndTheLockState) {
    struct Case {
        const char* what;
        std::function<void(scan_vfo_record&)> change;
        uint8_t lockout;
        Bytes tokens;
        uint8_t yield;
    };
    // Frequencies use the shortest form that is exact, low byte first. 155340000 / 5000 is 31068,
    // or 0x795C. 453100000 is too high for 16 bits of 5 kHz, so 300 MHz comes off first: 153100000
    // / 5000 is 0x779C. It is a multiple of 12.5 kHz as well, which shows that the 5 kHz form
    // wins. 851012500 less 800 MHz is 4081 steps of 12500, or 0x0FF1.
    const Case cases[] = {
        {"same as the template", [](scan_vfo_record&) {}, 0, {}, 47},
        {"locked", [](scan_vfo_record&) {}, 255, {}, 48},
        {"temporarily locked", [](scan_vfo_record&) {}, 1, {}, 49},
        {"5 kHz raster", [](scan_vfo_record& r) { r.frequency = 155340000; }, 0, {18, 0x5C, 0x79}, 47},
        {"5 kHz above 300 MHz", [](scan_vfo_record& r) { r.frequency = 453100000; }, 0, {19, 0x9C, 0x77}, 47},
        {"12.5 kHz raster", [](scan_vfo_record& r) { r.frequency = 462562500; }, 0, {20, 0x8D, 0x90}, 47},
        {"12.5 kHz above 800 MHz",
         [](scan_vfo_record& r) { r.frequency = 851012500; },
         0,
         {21, 0xF1, 0x0F},
         47},
        {"any other frequency",
         [](scan_vfo_record& r) { r.frequency = 1234567; },
         0,
         {17, 0x87, 0xD6, 0x12, 0x00},
         47},
        {"modulation",
         [](scan_vfo_record& r) {
             // One modulation token sets both this field and reserved_90, so equal values need a
             // single byte. When only the modulation changes, the next case must follow its token
             // with 76, 0 to put the copy back to the template's value.
             r.modulation = MOD_AM;
             r.reserved_90 = MOD_AM;
         },
         0,
         {1},
         47},
        {"modulation without its copy",
         [](scan_vfo_record& r) { r.modulation = MOD_USB; },
         0,
         {3, 76, 0},
         47},
        {"the copy alone", [](scan_vfo_record& r) { r.reserved_90 = 5; }, 0, {76, 5}, 47},
        {"hang", [](scan_vfo_record& r) { r.hang = 2000; }, 0, {26, 0xD0, 0x07}, 47},
        {"narrow flags", [](scan_vfo_record& r) { r.flags = 0x12; }, 0, {43, 0x12}, 47},
        {"wide flags", [](scan_vfo_record& r) { r.flags = 0x1234; }, 0, {44, 0x34, 0x12}, 47},
        {"short ID", [](scan_vfo_record& r) { r.id.value = 100; }, 0, {29, 100, 0}, 47},
        {"long ID", [](scan_vfo_record& r) { r.id.value = 0x12345; }, 0, {30, 0x45, 0x23, 0x01, 0x00}, 47},
        {"ID system and channel number",
         [](scan_vfo_record& r) {
             // Each of the two fields has its own token and operand width: 59 takes one byte for
             // the system, 61 takes two for the channel number, and 300 is 0x012C, stored as 2C
             // 01.
             r.id.system = 4;
             r.channel_number = 300;
         },
         0,
         {59, 4, 61, 0x2C, 0x01},
         47},
        {"the record's own lock-out counter is not the list's",
         [](scan_vfo_record& r) { r.lockout_counter = 9; },
         0,
         {},
         47},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scan_vfo_record record = BaseRecord();
        c.change(record);
        Bytes out;
        // The output starts empty and the call appends to it, so the comparison below covers the
        // complete entry from tag to yield byte.
        ASSERT_TRUE(scan_tokens::EncodeEntry(BaseRecord(), record, 0x01020304, c.lockout, &out));
        EXPECT_EQ(out, Tagged(0x01020304, c.tokens, c.yield));
    }
}

// Refusing is how the encoder says that a record cannot share a list with this template. Dropping
// the difference silently would make the engine scan the channel with the template's value, for
// example with the wrong step.
TEST(ScanTokens, AFieldNoTokenSetsIsRefusedAndNothingIsWritten) {
    for (auto change : std::vector<std::function<void(scan_vfo_record&)>>{
             [](scan_vfo_record& r) { r.step = 5000; }, [](scan_vfo_record& r) { r.low_limit = 1; },
             [](scan_vfo_record& r) { r.lockup = 10; }, [](scan_vfo_record& r) { r.id.part1 = 3; },
             [](scan_vfo_record& r) { r.modulation = 20; }}) {
        scan_vfo_record record = BaseRecord();
        change(record);
        // Bytes already in the buffer stand for entries encoded earlier. A refusal halfway through
        // an entry must not leave a torn tag or token behind them.
        Bytes out{1, 2};
        EXPECT_FALSE(scan_tokens::EncodeEntry(BaseRecord(), record, 7, 0, &out));
        EXPECT_EQ(out, (Bytes{1, 2}));
    }
}

TEST(ScanTokens, AListDecodesToTheRecordsItWasEncodedFrom) {
    const scan_vfo_record base = BaseRecord();
    std::vector<scan_vfo_record> records;
    // The multipliers spread the values over the token forms: flags run from 0 to 11700, crossing
    // from the one-byte to the two-byte form, and ID values pass 65535 from the second record on.
    for (uint32_t i = 0; i < 40; ++i) {
        scan_vfo_record r = base;
        r.frequency = 100000000 + i * 1234567;
        r.modulation = uint8_t(i % 16);
        // The copy equals the modulation only when i is a multiple of 8, so the list mixes entries
        // that need the separate copy token with entries that do not.
        r.reserved_90 = uint8_t((i * 7) % 16);
        r.dwell = uint16_t(i * 11);
        r.flags = uint16_t(i * 300);
        r.id.value = i * 99991;
        r.priority = int8_t(i);
        std::memset(r.info_text, 'a' + int(i % 26), sizeof r.info_text);
        r.model_fields_70[i % 14] = uint8_t(i);
        // This must equal the tag passed to EncodeEntry below, because the decoded record carries
        // its entry's tag here and the records are compared byte for byte.
        r.channel_tag = int32_t(1000 + i);
        records.push_back(r);
    }
    Bytes list;
    for (uint32_t i = 0; i < records.size(); ++i)
        ASSERT_TRUE(scan_tokens::EncodeEntry(base, records[i], 1000 + i, i % 3 == 0 ? 255 : 0, &list));
    // EncodeEntry does not terminate the list, so that entries can be appended one after another;
    // whoever builds the list adds the end token once.
    list.push_back(scan_tokens::kEnd);
    const auto entries = scan_tokens::DecodeEntries(base, list.data(), list.size());
    ASSERT_EQ(entries.size(), records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        // Comparing the whole record catches a field that the encoder accepted but no token
        // carried, which a check of chosen fields would miss.
        EXPECT_EQ(std::memcmp(&entries[i].record, &records[i], sizeof(scan_vfo_record)), 0) << i;
        EXPECT_EQ(entries[i].tag, 1000 + i);
        EXPECT_EQ(entries[i].yield, i % 3 == 0 ? 48 : 47);
        // The offset counts from the start of the list and points at the yield byte, which lets a
        // lock state be changed in place without encoding the list again.
        EXPECT_EQ(list[entries[i].yieldOffset], entries[i].yield);
    }
}

TEST(ScanMaps, StepsSizesAndBits) {
    struct Case {
        uint32_t lower, upper, step;
        uint32_t steps, size;
    };
    // A map is 8 bytes followed by one bit per step, rounded up to whole bytes: 8 steps give 8 + 1
    // = 9, and 9 steps give 8 + 2 = 10. The largest size is 65504, and a range needing more gets
    // size 0, meaning no map.
    const Case cases[] = {
        {100, 200, 0, 0, 0}, // no step: never divided by
        {200, 200, 5, 0, 0}, // upper not above lower
        {300, 200, 5, 0, 0},
        {0, 80, 10, 8, 9}, // a multiple of 8 steps fills its bytes
        {0, 90, 10, 9, 10},
        {0, 1, 10, 0, 0}, // less than one step
        {0, 65496u * 8 * 10, 10, 65496u * 8, 65504},
        {0, (65496u * 8 + 1) * 10, 10, 65496u * 8 + 1, 0}, // one byte over the limit
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lower) + ".." + std::to_string(c.upper) + " / " +
                     std::to_string(c.step));
        EXPECT_EQ(scan_maps::RangeSteps(c.lower, c.upper, c.step), c.steps);
        EXPECT_EQ(scan_maps::MapSize(c.steps), c.size);
    }
    // Ten bytes leave two for bits, enough for steps 0 to 15. Step n lies in byte 8 + n / 8 at bit
    // n % 8, lowest bit first, so step 9 is bit 1 of byte 9, or 0x02.
    uint8_t map[10] = {};
    scan_maps::SetBit(map, 10, 0, true);
    scan_maps::SetBit(map, 10, 9, true);
    scan_maps::SetBit(map, 10, 16, true); // byte 10: past the map
    EXPECT_EQ(map[8], 0x01);
    EXPECT_EQ(map[9], 0x02);
    EXPECT_TRUE(scan_maps::TestBit(map, 10, 9));
    EXPECT_FALSE(scan_maps::TestBit(map, 10, 8));
    // A step beyond the map reads as open, just as setting it is ignored, so neither call touches
    // memory past the given size.
    EXPECT_FALSE(scan_maps::TestBit(map, 10, 16));
    scan_maps::SetBit(map, 10, 9, false);
    EXPECT_EQ(map[9], 0x00);
}

// ---- Compiling scan lists ----------------------------------------------------------------------

Chan* NewChan(uint32_t hz, uint8_t lockout = 0) {
    // The caller takes the new object and either hands it to a container through AddObject or
    // holds it in a unique_ptr. The common step of 12500 lets channels of one bank share a token
    // list. The lockout is 0 for open, 1 for temporarily locked and 255 for locked.
    auto* chan = new Chan;
    chan->parm.frequency = hz;
    chan->parm.step = 12500;
    chan->m_lockout = lockout;
    return chan;
}

// The steps run from the lower limit up to, but not including, the upper one: 160000000 to
// 160100000 in steps of 25000 is four frequencies. Limits and step are stored unchecked, so tests
// can build ranges that must be refused.
Range* NewRange(uint32_t lower, uint32_t upper, uint32_t step, const std::string& name = "range") {
    auto* range = new Range;
    range->m_name = name;
    range->parm.low_limit = lower;
    range->parm.high_limit = upper;
    range->parm.step = step;
    return range;
}

// The channels follow the header as one array with a stride of SCAN_CHANNEL_SIZE. The index is not
// checked, so compare it with channel_count first.
const scan_channel& ChannelOf(const scan_program* program, size_t i) {
    return *reinterpret_cast<const scan_channel*>(reinterpret_cast<const uint8_t*>(program) +
                                                  SCAN_PROGRAM_HEADER_SIZE + i * SCAN_CHANNEL_SIZE);
}

// Offsets stored in a program count from its first byte and not from the channel that holds them.
// That is why a program can be copied to another buffer and still be read.
const uint8_t* At(const scan_program* program, uint32_t offset) {
    return reinterpret_cast<const uint8_t*>(program) + offset;
}

// A compiled program goes back through Roster::FreeProgram, not through delete, and the deleter
// keeps that true when an assertion leaves a test early.
struct ProgramDeleter {
    void operator()(scan_program* p) const { Roster::FreeProgram(p); }
};
using ProgramPtr = std::unique_ptr<scan_program, ProgramDeleter>;

class RosterCompile : public ::testing::Test {
public:
    std::string Write(const std::string& name, const Object& object) {
        const std::string path = dir_.filePath(QString::fromStdString(name)).toStdString();
        EXPECT_EQ(WriteObjectFile(path, object), FILE_OK);
        return path;
    }
    // The object is written to a file and stays the caller's. What the roster later scans is a
    // second object read from that file, so tests reach it through Loaded() and not through the
    // one they built. The type code is stored in the slot as well, and a file that disagrees with
    // it is refused.
    Slot* AddEntry(const std::string& name, const Object& object, uint8_t enabled = 255) {
        auto* slot = new Slot;
        slot->m_path = Write(name, object);
        slot->m_typeCode = object.Type();
        slot->m_enabled = enabled;
        roster_.AddObject(slot, 1);
        return slot;
    }
    // Loading comes first because tags are given to loaded objects, and tagging comes before
    // compiling because the program stores the tags. The result is null when there is nothing to
    // scan or an entry is faulty; CompileError() then holds the reason.
    ProgramPtr Compile(int flags = 0) {
        roster_.Load(0);
        roster_.AssignTag(nullptr, nullptr);
        return ProgramPtr(roster_.Compile(0, nullptr, nullptr, "radio", flags));
    }
    // Valid only while the entry is loaded: an Unload or another Load may replace the object, so
    // fetch it again afterwards.
    Object* Loaded(size_t entry) { return static_cast<Slot*>(roster_.List()[entry])->m_object; }

    // Declared before the roster, so the roster is destroyed first, while the folder with its
    // files still exists.
    QTemporaryDir dir_;
    Roster roster_;
};

TEST_F(RosterCompile, BanksBecomeTokenListsWithTheirIdListsRangesAndSinglesTheirOwnTypes) {
    Group group;
    auto* talk = new Bank;
    talk->m_trunkType = 4;
    talk->AddObject(NewChan(154000000));
    talk->AddObject(NewChan(154100000, 255));
    Chan* other_step = NewChan(154200000);
    other_step->parm.step = 5000; // no token sets a step: a list of its own
    talk->AddObject(other_step);
    auto* user = new User;
    user->m_id.value = 1000;
    user->m_id.valid = 4;
    user->m_lockout = 255;
    talk->AddObject(user);
    talk->AddObject(NewRange(160000000, 160100000, 25000));
    group.AddObject(talk);
    auto* plain = new Bank;
    plain->AddObject(NewChan(460000000, 1));
    group.AddObject(plain);
    AddEntry("g.qwg", group);
    std::unique_ptr<Chan> single(NewChan(121500000));
    AddEntry("c.qwc", *single);

    ProgramPtr program = Compile();
    ASSERT_TRUE(program) << roster_.CompileError();
    EXPECT_EQ(V(program->channels), SCAN_PROGRAM_HEADER_SIZE);
    EXPECT_EQ(V(program->engine_kind), ENGINE_KIND_NORMAL);
    EXPECT_EQ(V(program->program_flags), 0);
    ASSERT_EQ(V(program->channel_count), 5);

    auto* g = static_cast<Group*>(Loaded(0));
    auto* talkBank = static_cast<Bank*>(g->Banks()[0]);
    // Expected order: the first bank's shared list (154.0 and 154.1 MHz), its list for the odd
    // step, its range, the second bank's list, then the single channel. A bank's ranges thus
    // follow its token lists, and entries keep the order of the roster.
    const uint8_t types[] = {1, 1, 2, 1, 4};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(V(ChannelOf(program.get(), i).chan_type), types[i]) << i;

    // Two tags are at work here: the list's template carries the bank's tag, while the entries
    // inside carry the tags of the channels they came from.
    const scan_channel& list = ChannelOf(program.get(), 0);
    EXPECT_EQ(uint32_t(list.template_record.channel_tag), talkBank->m_id) << "the list answers to its bank";
    EXPECT_EQ(V(list.entry_count), 2u);
    EXPECT_EQ(list.chan_flags & CHANNEL_FLAG_ID_LIST, CHANNEL_FLAG_ID_LIST);
    EXPECT_EQ(V(list.required_system), 4);
    ASSERT_EQ(V(list.id_count), 1u);
    const auto* id = reinterpret_cast<const scan_id_record*>(At(program.get(), list.id_list));
    EXPECT_EQ(V(id->value), 1000u);
    EXPECT_EQ(V(id->system), 4);
    EXPECT_EQ(id->id_flags & 0x08, 0x08) << "a locked-out user is a locked-out ID";
    // The decoder is given everything up to the end of the program, which may include other lists;
    // the end token is what stops it after two entries.
    const auto entries = scan_tokens::DecodeEntries(list.template_record, At(program.get(), list.token_list),
                                                    program->length - list.token_list);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(roster_.TagToObject(entries[0].tag), talkBank->Channels()[0]);
    EXPECT_EQ(entries[0].yield, 47);
    EXPECT_EQ(entries[1].record.frequency, 154100000u);
    EXPECT_EQ(entries[1].yield, 48);

    // 100000 Hz in steps of 25000 makes four entries, whose bits fit one byte, so the map takes 8
    // + 1 = 9 bytes. For a range, entry_count counts steps and not tokens.
    const scan_channel& range = ChannelOf(program.get(), 2);
    EXPECT_EQ(V(range.template_record.low_limit), 160000000u);
    EXPECT_EQ(V(range.template_record.step), 25000u);
    EXPECT_EQ(V(range.entry_count), 4u);
    EXPECT_EQ(V(range.map_size), 9u);
    EXPECT_NE(V(range.skip_map), 0u);
    EXPECT_EQ(ChannelOf(program.get(), 3).chan_flags & CHANNEL_FLAG_ID_LIST, 0u) << "no users, no ID filter";
    const scan_channel& one = ChannelOf(program.get(), 4);
    EXPECT_EQ(V(one.template_record.frequency), 121500000u);
    // The tag of a single channel leads to the loaded channel as well as to the roster entry that
    // holds it.
    EXPECT_EQ(roster_.TagToObject(uint32_t(one.template_record.channel_tag)), Loaded(1));
    EXPECT_EQ(roster_.TagToSlot(uint32_t(one.template_record.channel_tag)), roster_.List()[1]);

    // Every list and map lies inside the program, behind the channels.
    const uint32_t data = SCAN_PROGRAM_HEADER_SIZE + 5 * SCAN_CHANNEL_SIZE;
    for (size_t i = 0; i < 5; ++i) {
        const scan_channel& c = ChannelOf(program.get(), i);
        // An offset of 0 means that the channel has no such list or map. It cannot be a real
        // position, since the header lies there.
        for (uint32_t offset : {c.token_list, c.skip_map, c.id_list})
            if (offset) {
                EXPECT_TRUE(offset >= data && offset < program->length) << i;
            }
        if (c.chan_type == 1) {
            EXPECT_TRUE(std::memchr(At(program.get(), c.token_list), 54, program->length - c.token_list));
        }
    }
}

TEST_F(RosterCompile, RangesThatCannotBeSteppedAreLeftOutWithAReason) {
    std::unique_ptr<Range> no_step(NewRange(150000000, 151000000, 0, "no step"));
    std::unique_ptr<Range> upside_down(NewRange(151000000, 150000000, 12500, "upside down"));
    std::unique_ptr<Range> good(NewRange(150000000, 150100000, 12500, "good"));
    AddEntry("a.qwr", *no_step);
    AddEntry("b.qwr", *upside_down);
    AddEntry("c.qwr", *good);
    std::unique_ptr<Range> unused(new Range); // an easy search list's spare entry
    AddEntry("d.qwr", *unused);
    ProgramPtr program = Compile();
    ASSERT_TRUE(program);
    EXPECT_EQ(V(program->channel_count), 1);
    // Three ranges are left out but there are two notes: the range with nothing filled in is
    // passed over silently, because a spare entry is no mistake of the operator.
    ASSERT_EQ(roster_.CompileNotes().size(), 2u);
    EXPECT_NE(roster_.CompileNotes()[0].find("\"no step\" left out: its step is 0"), std::string::npos);
    EXPECT_NE(roster_.CompileNotes()[1].find("\"upside down\" left out"), std::string::npos);

    // With nothing else to scan there is no program, and the message says why.
    static_cast<Slot*>(roster_.List()[2])->m_enabled = 0;
    // Compiling again loads the entries again, but the enabled mark belongs to the slot and
    // survives. The one good range is now off, leaving only entries that cannot be stepped.
    EXPECT_FALSE(Compile());
    EXPECT_NE(roster_.CompileError().find("nothing to scan"), std::string::npos);
    EXPECT_NE(roster_.CompileError().find("its step is 0"), std::string::npos);
}

// An object file may hold a range's lock-out map with no bytes: every step scans open, in the
// program's map and in the single frequencies measuring makes.
TEST_F(RosterCompile, AnEmptyStoredLockOutMapLeavesEveryStepOpen) {
    // 50000 Hz in steps of 12500 gives four steps, which is the number of channels measuring must
    // produce below.
    std::unique_ptr<Range> range(NewRange(160000000, 160050000, 12500));
    range->AddObject(new Blob(range_lockout_layout::kKind, 0), 1);
    AddEntry("r.qwr", *range);

    ProgramPtr program = Compile();
    ASSERT_TRUE(program);
    ASSERT_EQ(V(program->channel_count), 1);
    const scan_channel& channel = ChannelOf(program.get(), 0);
    ASSERT_NE(V(channel.skip_map), 0u);
    // The check covers the whole map, including the 8 bytes ahead of the step bits, so none of it
    // may be left unset when the stored map has nothing to copy.
    for (uint32_t i = 0; i < V(channel.map_size); ++i)
        EXPECT_EQ(*At(program.get(), V(channel.skip_map) + i), 0) << i;

    // Measuring needs the same preparation as the fixture's Compile: load, then tag, then build
    // the program.
    roster_.Load(0);
    roster_.AssignTag(nullptr, nullptr);
    ProgramPtr meas(roster_.CompileMeas(0, nullptr, nullptr, "radio", 0));
    ASSERT_TRUE(meas);
    ASSERT_EQ(V(meas->channel_count), 4);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(V(ChannelOf(meas.get(), i).template_record.lockout_counter), 0) << i;
}

// Put back into a running program, an empty stored lock-out map opens every step of the range.
TEST_F(RosterCompile, AnEmptyStoredLockOutMapPutBackOpensEveryStep) {
    std::unique_ptr<Range> range(NewRange(160000000, 160050000, 12500));
    range->AddObject(new Blob(range_lockout_layout::kKind, 0), 1);
    AddEntry("r.qwr", *range);
    ProgramPtr program = Compile();
    ASSERT_TRUE(program);
    // The maps are changed in a copy of the program, as if it were running. Because its offsets
    // are relative, a plain byte copy is a complete program.
    std::vector<uint8_t> image(program->length);
    std::memcpy(image.data(), program.get(), image.size());
    auto* p = reinterpret_cast<scan_program*>(image.data());
    const auto* channel = reinterpret_cast<const scan_channel*>(image.data() + SCAN_PROGRAM_HEADER_SIZE);
    ASSERT_NE(V(channel->skip_map), 0u);
    // All four steps are locked first, so zeros found afterwards can come only from LoadMaps and
    // not from the way the program was compiled.
    for (uint32_t step = 0; step < 4; ++step)
        scan_maps::SetBit(image.data() + channel->skip_map, channel->map_size, step, true);

    // The count is of maps changed and not of steps: four bits were cleared in one map.
    EXPECT_EQ(roster_.LoadMaps(p), 1);
    for (uint32_t i = 0; i < V(channel->map_size); ++i)
        EXPECT_EQ(image[V(channel->skip_map) + i], 0) << i;
}

TEST_F(RosterCompile, ALockOutMapTooLargeToKeepIsLeftAsItIsAndTheRangeScansWithoutIt) {
    // 1 Hz steps over 1 MHz: a map of 125008 bytes.
    std::unique_ptr<Range> wide(NewRange(150000000, 151000000, 1, "wide"));
    // 16 bytes cannot hold a million step bits. The 0x5A pattern makes it visible if anything
    // clears, resizes or rewrites the operator's stored map.
    Blob* map = scan_fetch_blob(wide.get(), range_lockout_layout::kKind, 255, 16);
    map->m_data.assign(16, 0x5A);
    AddEntry("wide.qwr", *wide);
    ProgramPtr program = Compile();
    ASSERT_TRUE(program);
    const scan_channel& range = ChannelOf(program.get(), 0);
    // With no map the channel is still compiled. Offset and size are both 0, so a reader that
    // tests either one finds that there is nothing to look up.
    EXPECT_EQ(V(range.skip_map), 0u);
    EXPECT_EQ(V(range.map_size), 0u);
    ASSERT_EQ(roster_.CompileNotes().size(), 1u);

    auto* loaded = static_cast<Range*>(Loaded(0));
    std::vector<uint8_t> image(program->length);
    std::memcpy(image.data(), program.get(), image.size());
    // Copying back must skip a range whose channel has no map; otherwise the stored lock-outs
    // would be replaced by an empty map.
    roster_.UnloadMaps(reinterpret_cast<const scan_program*>(image.data()));
    Blob* kept = scan_fetch_blob(loaded, range_lockout_layout::kKind, 0, 0);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->m_data, std::vector<uint8_t>(16, 0x5A));
}

TEST_F(RosterCompile, BadScanListsGiveNoProgramAndAReasonAndTheirFilesStayAsTheyWere) {
    std::unique_ptr<Chan> chan(NewChan(150000000));
    std::unique_ptr<Range> range(NewRange(150000000, 151000000, 12500));
    struct Case {
        const char* what;
        std::function<void(RosterCompile&)> build;
        const char* reason;
    };
    const Case cases[] = {
        {"no entries", [](RosterCompile&) {}, "nothing to scan"},
        {"only disabled entries", [&](RosterCompile& t) { t.AddEntry("off.qwc", *chan, 0); },
         "nothing to scan"},
        {"a group of blank memories",
         [&](RosterCompile& t) {
             Group blank;
             auto* bank = new Bank;
             // The step is filled in and only the frequency is 0, so the frequency alone marks a
             // memory as blank.
             bank->AddObject(NewChan(0));
             bank->AddObject(NewChan(0));
             blank.AddObject(bank);
             t.AddEntry("blank.qwg", blank);
         },
         "nothing to scan"},
        {"a missing file",
         [&](RosterCompile& t) {
             // The file is written and then deleted, which leaves a slot with a valid type and a
             // path that leads nowhere. The reason must name the file.
             Slot* slot = t.AddEntry("gone.qwc", *chan);
             std::remove(slot->m_path.c_str());
         },
         "gone.qwc"},
        {"a file of another kind",
         [&](RosterCompile& t) {
             // The file still holds a range; only the slot claims a group. The mismatch must be
             // found before the object is treated as the claimed kind, since a cast would then
             // read the wrong class.
             Slot* slot = t.AddEntry("kind.qwr", *range);
             slot->m_typeCode = OBJECT_TYPE_GROUP;
         },
         "another kind"},
        {"an object that cannot scan",
         [&](RosterCompile& t) {
             // A tray loads without trouble but has nothing to offer an engine, so this is
             // reported apart from a list that is merely empty.
             Tray tray;
             t.AddEntry("journal.qwj", tray);
         },
         "cannot be scanned"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        roster_.reset();
        c.build(*this);
        // The contents are taken before compiling and compared after Unload, so neither the failed
        // compile nor letting go of the objects may write to an entry's file.
        std::vector<std::string> before;
        for (Object* slot : roster_.List())
            before.push_back(FileContents(static_cast<Slot*>(slot)->m_path));
        EXPECT_FALSE(Compile());
        EXPECT_NE(roster_.CompileError().find(c.reason), std::string::npos) << roster_.CompileError();
        // What the windows tell the operator as an empty scan list.
        EXPECT_EQ(roster_.CompiledNothing(), std::string(c.reason) == "nothing to scan");
        roster_.Unload();
        for (size_t i = 0; i < before.size(); ++i)
            EXPECT_EQ(FileContents(static_cast<Slot*>(roster_.List()[i])->m_path), before[i]);
    }
}

TEST_F(RosterCompile, ABrowseOnlyRadioScansTheFirstEntryAndMeasuringMakesSingleFrequencies) {
    Group group;
    auto* bank = new Bank;
    bank->AddObject(NewChan(150000000));
    bank->AddObject(NewChan(150100000, 255));
    group.AddObject(bank);
    AddEntry("g.qwg", group);
    std::unique_ptr<Range> range(NewRange(160000000, 160050000, 12500));
    Blob* map = scan_fetch_blob(range.get(), range_lockout_layout::kKind, 255, 9);
    map->m_data.assign(9, 0);
    // Byte 8 is the first with step bits, and 0x04 is its bit 2. That locks step 2, which is
    // 160000000 + 2 * 12500 = 160025000, the fifth frequency expected below.
    map->m_data[8] = 0x04;
    AddEntry("r.qwr", *range);

    // Flag 2 asks for the browse-only form: the range is a good entry too, yet only the first
    // entry reaches the program.
    ProgramPtr browse = Compile(2);
    ASSERT_TRUE(browse);
    EXPECT_EQ(V(browse->channel_count), 1) << "the group only";

    roster_.Load(0);
    roster_.AssignTag(nullptr, nullptr);
    ProgramPtr meas(roster_.CompileMeas(0, nullptr, nullptr, "radio", 0));
    ASSERT_TRUE(meas);
    EXPECT_EQ(V(meas->engine_kind), ENGINE_KIND_MEAS);
    ASSERT_EQ(V(meas->channel_count), 6) << "two channels and four range steps";
    // The range contributes its lower limit and three further steps; 160050000 is the upper limit
    // and is not measured.
    const uint32_t hz[] = {150000000, 150100000, 160000000, 160012500, 160025000, 160037500};
    // Locked channels and steps stay in a measuring program. Their state travels in
    // lockout_counter, where normal scanning would use the yield byte or the skip map.
    const uint8_t locked[] = {0, 255, 0, 0, 255, 0};
    for (size_t i = 0; i < 6; ++i) {
        const scan_channel& c = ChannelOf(meas.get(), i);
        EXPECT_EQ(V(c.chan_type), 4) << i;
        EXPECT_EQ(V(c.template_record.frequency), hz[i]) << i;
        EXPECT_EQ(V(c.template_record.lockout_counter), locked[i]) << i;
        EXPECT_EQ(V(c.template_record.signal_window_high), 255) << "an unset window measures every level";
    }
}

TEST_F(RosterCompile, AProgramPastTheEnginesLimitsIsRefusedWithAReason) {
    // 70,000 steps measured one frequency each: more channels than a program can count.
    std::unique_ptr<Range> range(NewRange(100000000, 100000000 + 70000 * 1000, 1000));
    AddEntry("r.qwr", *range);
    roster_.Load(0);
    roster_.AssignTag(nullptr, nullptr);
    EXPECT_FALSE(roster_.CompileMeas(0, nullptr, nullptr, "radio", 0));
    EXPECT_NE(roster_.CompileError().find("70000 scan channels"), std::string::npos)
        << roster_.CompileError();
    // As a range the same 70000 steps take one channel and a map of 8 + 8750 bytes, well below the
    // size limit.
    EXPECT_TRUE(Compile()) << "scanned as a range it fits";
}

TEST_F(RosterCompile, ADmaProfileIsAPassThroughProgramWhoseTagsLeadBackToTheProfile) {
    Root root;
    auto* system = new System;
    auto* site = new Site;
    auto* freq = new Freq;
    // The frequency sits three levels below the root, so the compile has to walk the whole tree to
    // find the one channel it makes.
    freq->m_frequency = 851012500;
    site->AddObject(freq);
    system->AddObject(site);
    root.AddObject(system);
    AddEntry("p.qxr", root);
    ProgramPtr program = Compile();
    ASSERT_TRUE(program) << roster_.CompileError();
    EXPECT_EQ(program->program_flags & PROGRAM_FLAG_DEVICE_PASS_THROUGH, PROGRAM_FLAG_DEVICE_PASS_THROUGH);
    ASSERT_EQ(V(program->channel_count), 1);
    Object* found = roster_.TagToObject(uint32_t(ChannelOf(program.get(), 0).template_record.channel_tag));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Type(), OBJECT_TYPE_FREQ);
    // The root and the system have no channel of their own in the program, but their tags must
    // still lead back to them.
    for (Object* o : {static_cast<Object*>(Loaded(0)), Loaded(0)->List()[0]})
        EXPECT_EQ(roster_.TagToObject(o->m_id), o) << "systems have tags too";
}

// ---- Tags ----------------------------------------------------------------------------------------

TEST_F(RosterCompile, TagsStayUniqueAcrossEntriesAndReloads) {
    Group group;
    auto* bank = new Bank;
    for (uint32_t i = 0; i < 3; ++i) {
        Chan* chan = NewChan(150000000 + i * 12500);
        chan->m_id = 7 + i; // the same tags in both copies of the file
        bank->AddObject(chan);
    }
    // Replaces the 9 set in the loop. Since this value addresses all channels at once, AssignTag
    // must exchange it even where no other object has it.
    bank->Channels()[2]->m_id = 0xFFFFFFFF; // "every channel" to the engine
    group.AddObject(bank);
    AddEntry("one.qwg", group);
    AddEntry("two.qwg", group);

    // Each pass drops the loaded objects and reads the files again, so both copies return with
    // clashing tags and uniqueness has to be established anew.
    for (int reload = 0; reload < 2; ++reload) {
        SCOPED_TRACE(reload);
        roster_.Unload();
        ASSERT_EQ(roster_.Load(0), 0);
        roster_.AssignTag(nullptr, nullptr);
        std::set<uint32_t> tags;
        int tagged = 0;
        // The set spans both entries while the walk covers one at a time; that is what exposes a
        // tag shared between the two files.
        for (size_t entry = 0; entry < 2; ++entry)
            WalkObjects(Loaded(entry), [&](Object* o) {
                if (!IsTaggedKind(o->Type())) return;
                ++tagged;
                EXPECT_TRUE(IsUsableTag(o->m_id));
                tags.insert(o->m_id);
                EXPECT_EQ(roster_.TagToObject(o->m_id), o);
                if (auto* chan = dynamic_cast<Chan*>(o)) {
                    // The tag is held twice, in the object and in the record compiled from it. If
                    // only m_id changed, the program would report the old tag and lead to another
                    // object.
                    EXPECT_EQ(uint32_t(chan->parm.channel_tag), o->m_id);
                }
            });
        EXPECT_EQ(tags.size(), size_t(tagged)) << "no tag names two objects";
        // AssignTag returns how many tags it changed. A second call returning 0 shows that tags
        // stay stable, so a program compiled earlier keeps leading to the right objects.
        EXPECT_EQ(roster_.AssignTag(nullptr, nullptr), 0) << "tags that are unique stay";
        EXPECT_EQ(static_cast<Group*>(Loaded(0))->Banks()[0]->List()[0]->m_id, 7u)
            << "the first holder keeps its tag";
    }
    // 0 stands for no tag, so looking it up finds nothing, even with objects loaded.
    EXPECT_EQ(roster_.TagToObject(0), nullptr);
    EXPECT_EQ(roster_.TagToSlot(0), nullptr);

    // Entries the compile itself has to load are tagged before they are compiled.
    roster_.Unload();
    ProgramPtr program(roster_.Compile(0, nullptr, nullptr, "radio", 0));
    ASSERT_TRUE(program);
    std::set<uint32_t> listed;
    for (size_t i = 0; i < V(program->channel_count); ++i) {
        const scan_channel& c = ChannelOf(program.get(), i);
        for (const auto& entry : scan_tokens::DecodeEntries(
                 c.template_record, At(program.get(), c.token_list), V(program->length) - c.token_list))
            EXPECT_TRUE(listed.insert(entry.tag).second) << entry.tag;
    }
    // Three channels in each of the two files, and none of the six tags was refused by the set as
    // a repeat.
    EXPECT_EQ(listed.size(), 6u);
}

// ---- Maps back and forth --------------------------------------------------------------------------

TEST_F(RosterCompile, LockStatesTravelFromTheProgramToTheObjectsAndBack) {
    Group group;
    auto* bank = new Bank;
    bank->AddObject(NewChan(150000000));
    bank->AddObject(NewChan(150100000));
    auto* user = new User;
    user->m_id.value = 77;
    user->m_id.valid = 1;
    bank->AddObject(user);
    group.AddObject(bank);
    AddEntry("g.qwg", group);
    std::unique_ptr<Range> range(NewRange(160000000, 160100000, 12500));
    AddEntry("r.qwr", *range);
    std::unique_ptr<Chan> single(NewChan(121500000));
    AddEntry("c.qwc", *single);
    ProgramPtr program = Compile();
    ASSERT_TRUE(program);
    std::vector<uint8_t> image(program->length);
    std::memcpy(image.data(), program.get(), image.size());
    auto* p = reinterpret_cast<scan_program*>(image.data());
    // Gives writable access to the copy: channel 0 is the bank's token list, 1 is the range and 2
    // is the single channel.
    auto channel = [&](size_t i) {
        return reinterpret_cast<scan_channel*>(image.data() + SCAN_PROGRAM_HEADER_SIZE +
                                               i * SCAN_CHANNEL_SIZE);
    };

    // What an engine does while it scans: an entry locked, an ID locked, a step locked, the
    // single channel switched off.
    const auto entries =
        scan_tokens::DecodeEntries(channel(0)->template_record, image.data() + channel(0)->token_list,
                                   image.size() - channel(0)->token_list);
    ASSERT_EQ(entries.size(), 2u);
    // The yield offset counts from the start of the list, so the list's own offset is added. Any
    // running countdown is stored in the object as 1, temporarily locked; the exact count is not
    // kept.
    image[channel(0)->token_list + entries[1].yieldOffset] = 50; // a temporary lock-out counting
    reinterpret_cast<scan_id_record*>(image.data() + channel(0)->id_list)->id_flags |= 0x08;
    scan_maps::SetBit(image.data() + channel(1)->skip_map, channel(1)->map_size, 3, true);
    channel(2)->active = 0;

    // Four things changed, one of each kind: a list entry, a user, a range's map and a single
    // channel.
    EXPECT_EQ(roster_.UnloadMaps(p), 4);
    auto* b = static_cast<Bank*>(static_cast<Group*>(Loaded(0))->Banks()[0]);
    EXPECT_EQ(b->Channels()[0]->m_lockout, 0);
    EXPECT_EQ(b->Channels()[1]->m_lockout, 1);
    EXPECT_EQ(b->Users()[0]->m_lockout, 255);
    // The range was saved without a map, so this one was created while copying back. It has the
    // program's size: 8 steps, hence 8 + 1 = 9 bytes.
    Blob* map = scan_fetch_blob(Loaded(1), range_lockout_layout::kKind, 0, 0);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->Size(), V(channel(1)->map_size));
    EXPECT_TRUE(scan_maps::TestBit(map->Data(), map->Size(), 3));
    EXPECT_FALSE(scan_maps::TestBit(map->Data(), map->Size(), 2)) << "a new map starts open";
    // A single channel has no yield byte to rewrite. Its lock state is the active field turned
    // round: 0 when locked, 255 when open.
    EXPECT_EQ(Loaded(2)->m_lockout, 255);
    EXPECT_EQ(roster_.UnloadMaps(p), 0) << "nothing left to copy";

    // Edited (as the lock-out map editor does), then put into the program again.
    b->Channels()[0]->m_lockout = 255;
    b->Channels()[1]->m_lockout = 0;
    b->Users()[0]->m_lockout = 0;
    scan_maps::SetBit(map->Data(), map->Size(), 3, false);
    // One step is opened and another is locked, so the map has to be copied as a whole; merely
    // adding locks would leave step 3 closed.
    scan_maps::SetBit(map->Data(), map->Size(), 5, true);
    Loaded(2)->m_lockout = 0;
    // The opposite direction to UnloadMaps, and the objects win: the entry that was counting at 50
    // becomes 47 because its channel is now open.
    roster_.LoadMaps(p);
    EXPECT_EQ(image[channel(0)->token_list + entries[0].yieldOffset], 48);
    EXPECT_EQ(image[channel(0)->token_list + entries[1].yieldOffset], 47);
    EXPECT_EQ(reinterpret_cast<scan_id_record*>(image.data() + channel(0)->id_list)->id_flags & 0x08, 0);
    EXPECT_FALSE(scan_maps::TestBit(image.data() + channel(1)->skip_map, channel(1)->map_size, 3));
    EXPECT_TRUE(scan_maps::TestBit(image.data() + channel(1)->skip_map, channel(1)->map_size, 5));
    EXPECT_EQ(V(channel(2)->active), 255);
}

TEST_F(RosterCompile, ARosterKeepsItsIconAndBlobsAndIsEmptyWithoutAnythingToScan) {
    Roster roster;
    roster.m_name = "list";
    roster.SetIconNumber(25);
    // Added without naming a list, the blob must still land in the second one after reading. Code
    // that walks the main list can therefore treat each child as a slot.
    roster.AddObject(new Blob(roster_options_layout::kKind, roster_options_layout::kSize));
    auto* slot = new Slot;
    // A fresh slot names no file. It counts as an entry in the list but not as something to scan,
    // so the roster read back is empty.
    roster.AddObject(slot);
    const std::string path = Write("list.qws", roster);
    File in(path, FILE_MODE_READ);
    auto* read = dynamic_cast<Roster*>(in.GetObject());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->IconNumber(), 25u);
    ASSERT_EQ(read->List(OBJECT_LIST_SECOND).size(), 1u);
    EXPECT_EQ(read->List(OBJECT_LIST_SECOND)[0]->Type(), OBJECT_TYPE_BLOB);
    EXPECT_EQ(read->List().size(), 1u) << "the entries alone in the main list";
    EXPECT_TRUE(read->IsEmpty());

    std::unique_ptr<Chan> chan(NewChan(150000000));
    Slot* entry = AddEntry("c.qwc", *chan, 0);
    roster_.Load(0);
    EXPECT_TRUE(roster_.IsEmpty()) << "a disabled entry scans nothing";
    entry->m_enabled = 255;
    // The mark is changed on the slot already in the roster, and loading again makes the roster
    // take notice of it.
    roster_.Load(0);
    EXPECT_FALSE(roster_.IsEmpty());
    // Resetting the slot drops its object at once, and the roster is empty again without another
    // Load.
    entry->reset();
    EXPECT_TRUE(entry->IsEmpty());
    EXPECT_EQ(entry->m_loaded, 0);
    EXPECT_EQ(entry->m_object, nullptr);
    EXPECT_TRUE(roster_.IsEmpty());
}

TEST(RosterFile, EntriesWrittenBeforeTheEnabledMarkScanTheFileTheyName) {
    File in(CheckoutPath(VELTRIM_TEST_FOLDER "/goldens/roster_v1.qws"), FILE_MODE_READ);
    ASSERT_EQ(in.Status(), FILE_OK);
    auto* roster = dynamic_cast<Roster*>(in.GetObject());
    ASSERT_TRUE(roster);
    ASSERT_EQ(roster->List().size(), 3u);
    for (Object* child : roster->List()) {
        auto* slot = static_cast<Slot*>(child);
        EXPECT_FALSE(slot->m_path.empty());
        // The old file holds no value for this field, so reading must supply 255. A default of 0
        // would mean disabled, and lists saved earlier would have nothing to scan.
        EXPECT_EQ(slot->m_enabled, 255);
        EXPECT_EQ(slot->m_log, 255) << "the fields before it read as before";
    }
}

} // namespace
