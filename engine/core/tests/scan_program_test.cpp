/*
 * Builds scan program images in memory, loads them into an engine and checks the engine record,
 * the loaded copy and the calls the devices received. Most tests describe channels with a
 * ScanProgramBuilder, freeze them with Build and pass the image to Load, which keeps the engine in
 * handle_ for Engine, Channel and At. The fixture's checks_ and steps_ record what the devices
 * were asked, and check_answer_ decides how they reply, so a test that loads several times clears
 * the records it counts. The last tests read a loaded program by address, copy it out again and
 * measure single tokens without an engine.
 */
#include "core/dispatcher.h"
#include "core/trace.h"
#include "engine_fixture.h"
#include "testing/file_contents.h"
#include "testing/temporary_home.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr DWORD kFlagHold = 0x100000;
// Address of channel record 0 in the loaded copy: the records follow the program header directly,
// so record n lies at kFirstChannel + n * SCAN_CHANNEL_SIZE.
constexpr DWORD kFirstChannel = PROGRAM_COPY_ADDRESS + SCAN_PROGRAM_HEADER_SIZE;

// Holds the one engine a test works on. Each helper looks it up through handle_ at the time of the
// call, so after engine_free they are of use again only once a new engine is in handle_.
class ScanProgramTest : public EngineFixture {
protected:
    // Allocates and sets up an engine for the image (or of `pages`) and loads it.
    WORD Load(const ScanProgramImage& image, DWORD pages = 0, WORD second_handle = 0) {
        // Replaces handle_ without freeing the engine it named, which is why the loops below call
        // engine_free before the next Load. A page count of 0 means as many pages as the image
        // asks for; the engine is set up on device 1.
        handle_ = NewEngine(pages != 0 ? pages : image.Pages(), 1, second_handle);
        // Load returns a status, and gtest's fatal ASSERT macros work only in functions returning
        // void, so a failed allocation is reported here but does not stop the call.
        EXPECT_NE(handle_, 0);
        return engine_load_program(handle_, image.Program());
    }
    scan_engine* Engine() { return engine_from_handle(handle_); }
    scan_channel* Channel(DWORD index) { return program_channel(Engine(), index); }
    // Copies `count` records out of the loaded program. If the whole span does not lie inside the
    // program the result is empty, so callers check the size or use at() before they read an
    // element.
    template <typename T> std::vector<T> At(DWORD address, std::size_t count) {
        const auto* first =
            static_cast<const T*>(program_address(Engine(), address, DWORD(count * sizeof(T))));
        return first != nullptr ? std::vector<T>(first, first + count) : std::vector<T>{};
    }

    WORD handle_ = 0;
};

// A list channel with an ID list, a range with heard map and a single frequency.
ScanProgramBuilder ThreeChannels(TokenList& list) {
    // The list is filled through the reference so that a caller can later compare its bytes with
    // those in the engine. The channel indices are fixed by the order of the Add calls: 0 is the
    // list, 1 the range, 2 the single frequency.
    list.Frequency(145500000).Tag(7).Text("Tower").Yield().Frequency(145600000).Locked().End();
    ScanProgramBuilder builder;
    const int tokens = builder.AddTokenChannel(list);
    builder.SetIdList(tokens, {ScanId(1234, 1), ScanId(77, 4)});
    // The span of 250000 in steps of 12500 makes 20 steps.
    builder.AddRange(430000000, 430250000, 12500, 3, 3);
    builder.AddSingle(121500000);
    return builder;
}

// ---- Loading -----------------------------------------------------------------------------------

TEST_F(ScanProgramTest, LoadingPutsTheEngineIntoItsStartMode) {
    TokenList list;
    ScanProgramBuilder builder = ThreeChannels(list);
    builder.Kind(ENGINE_KIND_SEARCH).Flags(0x2).ProgramTag(0x5A);
    const ScanProgramImage image = builder.Build();
    // Allocates and sets up by hand instead of through Load, because the pass statistics must hold
    // non-zero values before the load for their reset to show.
    handle_ = engine_alloc(image.Pages());
    scan_engine record = CreationRecord(1);
    record.pass_count = 5;
    record.pass_start_precise = 6;
    record.pass_start_time = 7;
    record.pass_start_tick = 8;
    record.last_pass_ms = 9;
    record.avg_pass_ms = 10;
    // Given a value like the others to prove the opposite: the load leaves it at 11.
    record.period_passes = 11; // not part of a pass
    ASSERT_EQ(engine_setup(handle_, &record), SCAN_OK);
    ASSERT_EQ(engine_load_program(handle_, image.Program()), SCAN_OK);

    const scan_engine& engine = *Engine();
    EXPECT_EQ(Value(engine.program), PROGRAM_COPY_ADDRESS);
    EXPECT_EQ(Value(engine_program(Engine())->channels), kFirstChannel);
    EXPECT_EQ(Value(engine_program(Engine())->length), image.Length());
    EXPECT_EQ(Value(engine.kind), ENGINE_KIND_SEARCH);
    EXPECT_EQ(Value(engine.program_tag), 0x5A);
    EXPECT_EQ(Value(engine.priority_threshold), 127);
    EXPECT_EQ(Value(engine.hold), 0);
    // Equals the channel count, one past the last valid index 2, so no channel is current yet.
    EXPECT_EQ(Value(engine.channel_index), 3);
    EXPECT_EQ(Value(engine.mode), SCAN_MODE_START);
    EXPECT_EQ(Value(engine.countdown), 5000);
    EXPECT_EQ(Value(engine.pass_count), 0u);
    EXPECT_EQ(Value(engine.pass_start_precise), 0u);
    EXPECT_EQ(Value(engine.pass_start_time), 0u);
    EXPECT_EQ(Value(engine.pass_start_tick), 0u);
    EXPECT_EQ(Value(engine.last_pass_ms), 0u);
    EXPECT_EQ(Value(engine.avg_pass_ms), 0u);
    EXPECT_EQ(Value(engine.period_passes), 11u);
    for (DWORD i = 0; i < 3; ++i)
        EXPECT_EQ(Value(Channel(i)->meas_min), 255) << i;
    // Index 3 is the first one outside the three channels and must give null rather than the
    // memory behind the records.
    EXPECT_EQ(program_channel(Engine(), 3), nullptr);
}

TEST_F(ScanProgramTest, ProgramFlagsSetThePassThroughAndShortHitBits) {
    // Program bit 0x2 turns into engine bit 0x4 and program bit 0x4 into engine bit 0x8. With 0x6
    // both are set, so 0x4 + 0x8 + the untouched 0x1 gives 0xD. 0xFFF9 has every program bit
    // except these two and must leave just 0x1.
    struct Case {
        WORD program_flags;
        DWORD engine_flags;
    } cases[] = {{0, 0x1}, {0x2, 0x5}, {0x4, 0x9}, {0x6, 0xD}, {0xFFF9, 0x1}};
    for (const Case& c : cases) {
        ScanProgramBuilder builder;
        builder.AddSingle(1000000);
        builder.Flags(c.program_flags);
        const ScanProgramImage image = builder.Build();
        ASSERT_EQ(Load(image), SCAN_OK);
        // Whatever the bits were before, they follow the program; bit 0 is not the load's.
        Engine()->engine_flags = 0xD;
        // The second load starts from 0xD, where both derived bits are set. The case with program
        // flags 0 therefore shows that a load clears them as well as setting them.
        ASSERT_EQ(engine_load_program(handle_, image.Program()), SCAN_OK);
        EXPECT_EQ(Value(Engine()->engine_flags), c.engine_flags) << c.program_flags;
        engine_free(handle_);
    }
}

TEST_F(ScanProgramTest, AMeasurementEngineLoadsPaused) {
    ScanProgramBuilder builder;
    builder.AddSingle(1000000);
    builder.Kind(ENGINE_KIND_MEAS);
    ASSERT_EQ(Load(builder.Build()), SCAN_OK);
    // A search engine loads with hold 0, as the start mode test checks; for the measurement kind
    // the load itself sets 255.
    EXPECT_EQ(Value(Engine()->hold), 255);
    EXPECT_EQ(Value(Engine()->kind), ENGINE_KIND_MEAS);
}

TEST_F(ScanProgramTest, OffsetsBecomeAddressesOfTheCopyAndUnusedOnesAreCleared) {
    TokenList list;
    ScanProgramBuilder builder = ThreeChannels(list);
    // Leftovers a careless client might send.
    builder.Channel(0).cursor = 99;
    builder.Channel(0).last_emit = 98;
    builder.Channel(0).skip_map = 97;
    builder.Channel(1).cached_emit = 96;
    builder.Channel(2).cursor = 95;
    builder.Channel(2).token_list = 94;
    builder.Channel(2).peek_cursor = 93;
    builder.Channel(2).skip_map = 92;
    builder.Channel(2).heard_map = 91;
    builder.Channel(2).aux_list = 90;
    // A type-2 range has a skip map but no heard map, so the 89 put into heard_map below is a
    // leftover that the load must clear, while the type-3 range in channel 1 keeps both maps.
    const int range = builder.AddRange(1000000, 1100000, 25000, 10, 2);
    builder.Channel(range).heard_map = 89;
    builder.SetIdList(range, {ScanId(5, 5)});
    // A list channel that never gets a token list: its offset stays 0, which stands for no list.
    const int no_list = builder.AddChannel(1);
    builder.Channel(no_list).aux_list = 88;
    ScanProgramImage image = builder.Build();
    // Taken before the load, while the fields still hold offsets from the start of the image. The
    // address expected in the engine is such an offset plus PROGRAM_COPY_ADDRESS.
    const scan_channel built_list = image.ChannelAt(0);
    const scan_channel built_heard = image.ChannelAt(1);
    const scan_channel built_range = image.ChannelAt(range);
    ASSERT_EQ(Load(image), SCAN_OK);

    const scan_channel& tokens = *Channel(0);
    EXPECT_EQ(Value(tokens.token_list), built_list.token_list + PROGRAM_COPY_ADDRESS);
    EXPECT_EQ(At<BYTE>(tokens.token_list, list.Bytes().size()), list.Bytes());
    // The size is asserted before the elements are used, since At gives an empty vector when the
    // list does not resolve.
    const std::vector<scan_id_record> ids = At<scan_id_record>(tokens.id_list, 2);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(Value(ids[0].value), 1234u);
    EXPECT_EQ(Value(ids[1].system), 4);
    EXPECT_EQ(Value(tokens.cursor), 0u);
    EXPECT_EQ(Value(tokens.last_emit), 0u);
    EXPECT_EQ(Value(tokens.skip_map), 0u);

    const scan_channel& heard = *Channel(1);
    EXPECT_EQ(Value(heard.skip_map), built_heard.skip_map + PROGRAM_COPY_ADDRESS);
    EXPECT_EQ(Value(heard.heard_map), built_heard.heard_map + PROGRAM_COPY_ADDRESS);
    // Resolving with the full map_size shows that the last byte of the map is inside the program
    // too, not just its start.
    EXPECT_NE(program_address(Engine(), heard.heard_map, heard.map_size), nullptr);
    EXPECT_EQ(Value(heard.cached_emit), 0u);

    const scan_channel& single = *Channel(2);
    EXPECT_EQ(Value(single.cursor), 0u);
    EXPECT_EQ(Value(single.token_list), 0u);
    EXPECT_EQ(Value(single.peek_cursor), 0u);
    EXPECT_EQ(Value(single.skip_map), 0u);
    EXPECT_EQ(Value(single.heard_map), 0u);
    EXPECT_EQ(Value(single.aux_list), 90u) << "not read by the engine: kept in place";
    EXPECT_EQ(Value(single.template_record.frequency), 121500000u);

    const scan_channel& plain_range = *Channel(DWORD(range));
    EXPECT_EQ(Value(plain_range.skip_map), built_range.skip_map + PROGRAM_COPY_ADDRESS);
    EXPECT_EQ(Value(plain_range.heard_map), 0u);
    EXPECT_EQ(Value(plain_range.id_list), built_range.id_list + PROGRAM_COPY_ADDRESS);
    EXPECT_EQ(Value(At<scan_id_record>(plain_range.id_list, 1).at(0).value), 5u);

    const scan_channel& empty_list = *Channel(DWORD(no_list));
    // Adding PROGRAM_COPY_ADDRESS to an offset of 0 would make the missing list look like one at
    // the program header.
    EXPECT_EQ(Value(empty_list.token_list), 0u) << "no list stays no list";
    EXPECT_EQ(Value(empty_list.aux_list), 88u + PROGRAM_COPY_ADDRESS);
}

// ---- Malformed programs ---------------------------------------------------------------------

TEST_F(ScanProgramTest, MalformedProgramsAreRefusedBeforeAnyDeviceSeesThem) {
    // The base program: a list channel, then a type-3 range with an ID list; `tail` goes into
    // the list channel's token list, which is the last data before the range's.
    struct Case {
        const char* name;
        // Runs before Build and finishes the token list, so it can leave out the end token or add
        // a broken one.
        std::function<void(TokenList&)> tail;
        // Runs on the finished image and damages header or channel fields, which the builder has
        // then already filled in.
        std::function<void(ScanProgramImage&)> mutate;
        WORD expected;
        DWORD pages; // 0: the image's own
    };
    auto none = [](ScanProgramImage&) {};
    auto end = [](TokenList& list) { list.End(); };
    auto unchanged = [](TokenList&) {};
    // Each refused row breaks one thing, so that the status comes from the check it names. An
    // invalid token ends a list just as the end token does, whereas a token cut short by the end
    // of the program is refused, although scan_token_length gives 0 for both. The ID count
    // 0xFFFFFFFF tests wrapping: times a record size n it becomes 2^32 - n in 32 bits, and adding
    // the list's offset gives offset - n, which looks as if it fitted.
    const Case cases[] = {
        {"well formed", end, none, SCAN_OK, 0},
        {"a list stopped by an invalid token", [](TokenList& list) { list.Token(16); }, none, SCAN_OK, 0},
        {"no header", end, [](ScanProgramImage& p) { p.Header().length = 29; }, SCAN_E_BAD_ARGUMENT, 0},
        {"length 0", end, [](ScanProgramImage& p) { p.Header().length = 0; }, SCAN_E_BAD_ARGUMENT, 0},
        {"length short of the channels", end,
         [](ScanProgramImage& p) {
             // One byte less than the header and the two channel records take.
             p.Header().length = SCAN_PROGRAM_HEADER_SIZE + 2 * SCAN_CHANNEL_SIZE - 1;
         },
         SCAN_E_BAD_ARGUMENT, 0},
        {"more channels than bytes", end, [](ScanProgramImage& p) { p.Header().channel_count = 60; },
         SCAN_E_BAD_ARGUMENT, 40},
        {"token list past the end", end, [](ScanProgramImage& p) { p.ChannelAt(0).token_list = p.Length(); },
         SCAN_E_BAD_ARGUMENT, 0},
        {"token list inside the channel records", end,
         [](ScanProgramImage& p) { p.ChannelAt(0).token_list = SCAN_PROGRAM_HEADER_SIZE; },
         SCAN_E_BAD_ARGUMENT, 0},
        {"token list without an end", unchanged,
         [](ScanProgramImage& p) {
             // Drop the range's lists behind it, so that the token list is the last data.
             p.Header().length = p.ChannelAt(1).id_list;
             p.Bytes().resize(p.Header().length);
             // The range's lists lay in the part just cut off. Without zeroing their offsets the
             // load could be refused because of them, and the row would say nothing about the
             // token list.
             p.ChannelAt(1).id_list = 0;
             p.ChannelAt(1).skip_map = 0;
             p.ChannelAt(1).heard_map = 0;
         },
         SCAN_E_BAD_ARGUMENT, 0},
        {"token cut off by the end", [](TokenList& list) { list.Token(17).U16(1); },
         [](ScanProgramImage& p) {
             // Only the declared length shrinks here; the bytes behind it stay in the buffer.
             // Token 17 needs four data bytes and has two, so the load must go by the length and
             // not read on into what follows.
             p.Header().length = p.ChannelAt(1).id_list;
             p.ChannelAt(1).id_list = 0;
             p.ChannelAt(1).skip_map = 0;
             p.ChannelAt(1).heard_map = 0;
         },
         SCAN_E_BAD_ARGUMENT, 0},
        {"ID list past the end", end, [](ScanProgramImage& p) { p.ChannelAt(1).id_count = 1000; },
         SCAN_E_BAD_ARGUMENT, 0},
        {"ID count that overflows", end, [](ScanProgramImage& p) { p.ChannelAt(1).id_count = 0xFFFFFFFF; },
         SCAN_E_BAD_ARGUMENT, 0},
        {"skip map past the end", end, [](ScanProgramImage& p) { p.ChannelAt(1).map_size = 100000; },
         SCAN_E_BAD_ARGUMENT, 0},
        {"heard map past the end", end,
         [](ScanProgramImage& p) { p.ChannelAt(1).heard_map = p.Length() - 2; }, SCAN_E_BAD_ARGUMENT, 0},
        {"program larger than the engine", end, none, SCAN_E_FULL, 4},
        {"no channels", end, [](ScanProgramImage& p) { p.Header().channel_count = 0; }, SCAN_E_EMPTY_PROGRAM,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TokenList list;
        // A data byte 54 is not the end token.
        list.Frequency(145500000).Yield().Frequency(0x36).Yield();
        c.tail(list);
        ScanProgramBuilder builder;
        builder.AddTokenChannel(list);
        const int range = builder.AddRange(430000000, 430500000, 12500, 10, 3);
        builder.SetIdList(range, {ScanId(1, 1)});
        // Enlarges the image only for the row that expects SCAN_E_FULL, where the engine gets just
        // 4 pages.
        builder.Padding(c.expected == SCAN_E_FULL ? 4096 : 0);
        ScanProgramImage image = builder.Build();
        c.mutate(image);
        // The records and the error line carry over from the previous row. Without this reset the
        // count of two checks and the non-zero error line could stem from an earlier load.
        checks_.clear();
        steps_.clear();
        engine_set_error(0, 0);

        EXPECT_EQ(Load(image, c.pages), c.expected);
        if (c.expected == SCAN_OK) {
            // One check for each of the two channels.
            EXPECT_EQ(checks_.size(), 2u);
        } else {
            EXPECT_NE(engine_error_line(), 0u);
            // The image is examined as a whole before the first channel goes to a device, so a
            // fault in the second channel also leaves no checks behind.
            EXPECT_TRUE(checks_.empty());
            EXPECT_EQ(Value(Engine()->program), 0u);
            EXPECT_EQ(engine_program(Engine()), nullptr);
            Advance(200);
            EXPECT_TRUE(steps_.empty()) << "a refused engine does not step";
        }
        engine_free(handle_);
    }
}

TEST_F(ScanProgramTest, AnEngineThatWasNeverSetUpTakesNoProgram) {
    ScanProgramBuilder builder;
    builder.AddSingle(1000000);
    const ScanProgramImage image = builder.Build();
    // engine_alloc alone gives a valid handle but no set-up record, and the load is refused before
    // any device is asked.
    const WORD handle = engine_alloc(image.Pages());
    EXPECT_EQ(engine_load_program(handle, image.Program()), SCAN_E_BAD_ARGUMENT);
    EXPECT_TRUE(checks_.empty());
}

// ---- Channel checks by the devices ------------------------------------------------------------

TEST_F(ScanProgramTest, ChannelsTheDeviceCannotDecodeAreKeptWithoutTheWideEdacsRequirement) {
    // Both "cannot decode" answers let the load succeed and clear a required system of 6. The
    // third row shows that another value, 8, survives the same answer, and the last that 6 stays
    // when the device accepts the channel.
    struct Case {
        WORD answer;
        BYTE required_system;
        BYTE after;
    } cases[] = {
        {SCAN_E_NOT_SUPPORTED, 6, 0},
        {SCAN_E_CHANNEL_UNUSABLE, 6, 0},
        {SCAN_E_CHANNEL_UNUSABLE, 8, 8},
        {SCAN_OK, 6, 6},
    };
    for (const Case& c : cases) {
        ScanProgramBuilder builder;
        builder.Channel(builder.AddSingle(1000000)).required_system = c.required_system;
        // The lambda refers to the loop's `c`, so it may be called only during this round; the
        // next round installs its own before it loads.
        check_answer_ = [&](int, const scan_channel&) { return c.answer; };
        ASSERT_EQ(Load(builder.Build()), SCAN_OK) << c.answer;
        EXPECT_EQ(Value(Channel(0)->required_system), c.after) << c.answer;
        engine_free(handle_);
    }
}

TEST_F(ScanProgramTest, ADeviceRefusalStopsTheLoadAtThatChannel) {
    ScanProgramBuilder builder;
    // Gives the frequencies 1000000 to 1000003, so that each recorded check can be matched to its
    // channel.
    for (int i = 0; i < 4; ++i)
        builder.AddSingle(1000000 + i);
    const ScanProgramImage image = builder.Build();
    check_answer_ = [](int, const scan_channel& channel) {
        return channel.template_record.frequency == 1000001 ? WORD(SCAN_E_BAD_ARGUMENT) : WORD(SCAN_OK);
    };
    engine_set_error(0, 0);
    EXPECT_EQ(Load(image), SCAN_E_BAD_ARGUMENT);
    EXPECT_NE(engine_error_line(), 0u);
    // Channel 0 passed and channel 1 was refused; channels 2 and 3 are not asked any more.
    ASSERT_EQ(checks_.size(), 2u);
    EXPECT_EQ(checks_[0].channel_frequency, 1000000u);
    EXPECT_EQ(checks_[1].channel_frequency, 1000001u);
    EXPECT_EQ(checks_[1].engine, Engine());
    EXPECT_EQ(Value(Engine()->program), 0u) << "a fresh engine has none to keep";
    Advance(500);
    EXPECT_TRUE(steps_.empty());
}

TEST_F(ScanProgramTest, TheSecondDeviceChecksEveryChannelAfterTheMainDevice) {
    ScanProgramBuilder builder;
    builder.AddSingle(1000000);
    builder.AddSingle(2000000);
    const ScanProgramImage image = builder.Build();

    ASSERT_EQ(Load(image, 0, 2), SCAN_OK);
    ASSERT_EQ(checks_.size(), 4u);
    // Pairs of device number and frequency: both devices see one channel before the load goes on
    // to the next, instead of one device going through the whole program first.
    const DWORD order[][2] = {{1, 1000000}, {2, 1000000}, {1, 2000000}, {2, 2000000}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(DWORD(checks_[i].device_number), order[i][0]) << i;
        EXPECT_EQ(checks_[i].channel_frequency, order[i][1]) << i;
    }
    engine_free(handle_);

    // A radio that is its own reader checks once.
    checks_.clear();
    // The second handle 1 is the main device itself, so two channels give two checks and not four.
    ASSERT_EQ(Load(image, 0, 1), SCAN_OK);
    EXPECT_EQ(checks_.size(), 2u);
    engine_free(handle_);

    // The second device's refusal counts as the main device's does.
    checks_.clear();
    check_answer_ = [](int device, const scan_channel&) {
        return device == 2 ? WORD(SCAN_E_NOT_IDLE) : WORD(0);
    };
    EXPECT_EQ(Load(image, 0, 2), SCAN_E_NOT_IDLE);
    // Device 1 accepts channel 0 and device 2 refuses it, which ends the load before channel 1.
    EXPECT_EQ(checks_.size(), 2u);
}

TEST_F(ScanProgramTest, HoldChannelsAreTracedAtLoad) {
    TemporaryVeltrimHome home;
    const std::string path = home.Root() + "/Engine.dmp";
    // Opened before the load, since the line is written while the program loads.
    ASSERT_EQ(trace_control(TRACE_OPEN, path.c_str()), 1);
    ScanProgramBuilder builder;
    builder.AddSingle(1000000);
    builder.Channel(builder.AddSingle(2000000)).chan_flags = kFlagHold;
    builder.AddSingle(3000000);
    const WORD status = Load(builder.Build());
    // Closed before the status is asserted, so a failed load does not leave the trace open for
    // later tests, and before the file is read.
    trace_close();
    ASSERT_EQ(status, SCAN_OK);

    const std::string contents = FileContents(path);
    EXPECT_NE(contents.find(": PGM OPEN SL_HOLD 1.\n"), std::string::npos) << contents;
    // The first and the last match are the same position only if the text occurs once, so the two
    // channels without the flag added no line.
    EXPECT_EQ(contents.find("PGM OPEN"), contents.rfind("PGM OPEN")) << "one line only";
}

// ---- Reading a loaded program -----------------------------------------------------------------

TEST_F(ScanProgramTest, AddressesResolveOnlyInsideTheLoadedProgram) {
    ScanProgramBuilder builder;
    builder.AddSingle(1000000);
    builder.AddSingle(2000000);
    const ScanProgramImage image = builder.Build();
    ASSERT_EQ(Load(image), SCAN_OK);
    const DWORD first = PROGRAM_COPY_ADDRESS;
    const DWORD end = first + image.Length();
    scan_engine* engine = Engine();

    // The valid span is [first, end). An empty span at `end` still resolves, a single byte there
    // does not. The last two rows wrap in 32 bits: 0xFFFFFFFF + 1 gives 0 and first + 0xFFFFFFFF
    // gives first - 1, both below `end`, so comparing the plain sum with the end would accept
    // them.
    struct Case {
        DWORD address, length;
        bool resolves;
    } cases[] = {
        {0, 1, false},       {first - 1, 1, false},  {first, image.Length(), true},
        {end - 1, 1, true},  {end, 0, true},         {end, 1, false},
        {end - 1, 2, false}, {0xFFFFFFFF, 1, false}, {first, 0xFFFFFFFF, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(program_address(engine, c.address, c.length) != nullptr, c.resolves)
            << c.address << "+" << c.length;

    scan_channel* second = program_channel(engine, 1);
    // program_address_of and program_address are inverses for anything inside the program; a
    // pointer outside it gives 0.
    EXPECT_EQ(program_address_of(engine, second), kFirstChannel + SCAN_CHANNEL_SIZE);
    EXPECT_EQ(program_address(engine, kFirstChannel + SCAN_CHANNEL_SIZE, SCAN_CHANNEL_SIZE), second);
    EXPECT_EQ(program_address_of(engine, engine), 0u) << "the record is not the program";
    EXPECT_EQ(program_address_of(engine, reinterpret_cast<BYTE*>(engine) + end), 0u);

    // A copy of the record has no block behind it.
    scan_engine copy;
    std::memcpy(&copy, engine, sizeof copy);
    EXPECT_EQ(engine_program(&copy), nullptr);
    EXPECT_EQ(program_address(&copy, first, 1), nullptr);

    // Clearing also puts the engine into idle mode, and the lookups that worked above must then
    // all give null.
    engine_clear_program(engine);
    EXPECT_EQ(Value(engine->program), 0u);
    EXPECT_EQ(Value(engine->mode), SCAN_MODE_IDLE);
    EXPECT_EQ(engine_program(engine), nullptr);
    EXPECT_EQ(program_channel(engine, 0), nullptr);
    EXPECT_EQ(program_address(engine, first, 1), nullptr);
}

// The copy out is the client's image again, with the maps as the scan changed them; a buffer
// too small gets nothing but the size it needs.
TEST_F(ScanProgramTest, TheRunningProgramCopiesOutAsTheClientLoadsIt) {
    TokenList list;
    ScanProgramBuilder builder = ThreeChannels(list);
    ScanProgramImage image = builder.Build();
    ASSERT_EQ(Load(image), SCAN_OK);
    scan_channel& range = *Channel(1);
    BYTE* skip_map = static_cast<BYTE*>(program_address(Engine(), range.skip_map, range.map_size));
    ASSERT_NE(skip_map, nullptr);
    skip_map[0] = 0x05; // two steps locked out while scanning
    // Stands for a scan in progress. The cursor is an engine address that means nothing to a
    // client, so it must come out as 0.
    range.cursor = range.skip_map;

    DWORD needed = 0;
    // One byte too small, and filled with 0xEE so that even a partial copy would show.
    std::vector<BYTE> small(image.Length() - 1, 0xEE);
    EXPECT_EQ(scan_program_copy(Engine(), small.data(), DWORD(small.size()), &needed), SCAN_E_FULL);
    EXPECT_EQ(needed, image.Length());
    EXPECT_EQ(small, std::vector<BYTE>(small.size(), 0xEE)) << "nothing copied";
    // A missing buffer has its own status, distinct from the one for a buffer that is too small.
    EXPECT_EQ(scan_program_copy(Engine(), nullptr, 0, &needed), SCAN_E_NULL_BUFFER);

    std::vector<BYTE> out(needed);
    ASSERT_EQ(scan_program_copy(Engine(), out.data(), needed, nullptr), SCAN_OK);
    std::vector<BYTE> expected = image.Bytes();
    const scan_channel built = image.ChannelAt(1);
    // In the client's image skip_map is an offset from the first byte, so it indexes the byte
    // vector directly.
    expected[built.skip_map] = 0x05;
    // What the load itself sets: the first channel's place, the lowest reading of each channel.
    const auto* header = reinterpret_cast<const scan_program*>(out.data());
    EXPECT_EQ(Value(header->channels), SCAN_PROGRAM_HEADER_SIZE);
    EXPECT_EQ(
        Value(reinterpret_cast<const scan_channel*>(out.data() + SCAN_PROGRAM_HEADER_SIZE + SCAN_CHANNEL_SIZE)
                  ->cursor),
        0u);
    // Brings the expected image to what a load makes of it, so that the byte-for-byte comparison
    // below leaves only real differences.
    for (DWORD i = 0; i < 3; ++i) {
        auto* channel = reinterpret_cast<scan_channel*>(expected.data() + SCAN_PROGRAM_HEADER_SIZE +
                                                        i * SCAN_CHANNEL_SIZE);
        channel->meas_min = 255;
        if (i == 2) channel->aux_list = 0; // a single channel's unused lists are cleared at load
    }
    // In the copy the field is an offset again, not the address kFirstChannel that the loaded
    // program holds.
    reinterpret_cast<scan_program*>(expected.data())->channels = SCAN_PROGRAM_HEADER_SIZE;
    EXPECT_EQ(out, expected);

    // Loaded again, the copy runs as the original did, the locked-out steps still locked out.
    ASSERT_EQ(engine_load_program(handle_, reinterpret_cast<const scan_program*>(out.data())), SCAN_OK);
    const scan_channel& reloaded = *Channel(1);
    EXPECT_EQ(*static_cast<const BYTE*>(program_address(Engine(), reloaded.skip_map, 1)), 0x05);

    engine_clear_program(Engine());
    EXPECT_EQ(scan_program_copy(Engine(), out.data(), needed, &needed), SCAN_E_EMPTY);
}

// The length counts the token byte and its data; 0 means that the token is invalid or that its
// data does not fit into the bytes given. Token 17 with four data bytes gives 5, with three it
// gives 0.
TEST(ScanTokenLength, EveryTokenIsMeasuredByItsData) {
    // Token 55 carries text that ends with the first byte whose top bit is set, or after 16
    // characters. In 'a', 'b' | 0x80, 'c' the text stops at the second letter, giving 1 + 2 = 3,
    // and the 'c' is not counted. Of 17 unmarked bytes 16 belong to it, giving 17.
    struct Case {
        std::vector<BYTE> bytes;
        DWORD length;
    } cases[] = {
        {{0}, 1},
        {{15}, 1},
        {{16}, 0}, // invalid
        {{17, 1, 2, 3, 4}, 5},
        {{17, 1, 2, 3}, 0}, // cut off
        {{18, 1, 2}, 3},
        {{22, 0, 0, 0, 0}, 5},
        {{29, 0, 0}, 3},
        {{30, 0, 0, 0, 0}, 5},
        {{31, 0}, 2},
        {{43, 0}, 2},
        {{44, 0, 0}, 3},
        {{46, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, 17},
        {{47}, 1},
        {{54}, 1},
        {{55, 'a', 'b' | 0x80, 'c'}, 3},
        {{55, 'a' | 0x80}, 2},
        {{55, 'a', 'b'}, 0}, // the text runs past the end
        {{55, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}, 17},
        {{56, 0, 0, 0, 0}, 5},
        {{58, 0, 0}, 3},
        {{60, 0}, 2},
        {{61, 0, 0}, 3},
        {{66, 0, 0}, 3},
        {{73, 0, 0}, 3},
        {{74, 0}, 2},
        {{75, 1, 2, 3, 4, 5, 6, 7, 8}, 9},
        {{76, 0}, 2},
        {{77, 0, 0, 0, 0}, 0},
        {{255}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scan_token_length(c.bytes.data(), DWORD(c.bytes.size())), c.length) << int(c.bytes[0]);
    // A valid token with no bytes available also measures 0, so the size must be looked at before
    // the token byte; a null list gives 0 whatever size is claimed.
    const BYTE end = 54;
    EXPECT_EQ(scan_token_length(&end, 0), 0u);
    EXPECT_EQ(scan_token_length(nullptr, 4), 0u);
}

} // namespace
