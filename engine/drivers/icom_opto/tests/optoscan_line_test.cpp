// An OptoScan535 scanning through the engine's interface on a fake serial port: its squelch
// comes on carrier detect, and a toggle of RTS switches it to the channel loaded in advance
// with 7F 0E, so a preloaded channel costs no frequency frame.
#include "core/fake_port.h"
#include "core/port_slot.h"
#include "core/scan_history.h"
#include "core/scan_trunk_modes.h"
#include "drivers/icom_opto/optoscan_decode.h"
#include "drivers/icom_opto/optoscan_link.h"

#include "testing/optoscan_stream_encoder.h"
#include "testing/radio_e2e_fixture.h"
#include "testing/scan_program_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <poll.h>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint8_t kOptoScan535 = 19;
constexpr BYTE kAddress = 0x80;

class OptoScanOnTheLine {
public:
    // An OptoScan535, or an OptoCom that sends a raw control channel while DTR is set and, in
    // its Motorola decoder mode, reports the talk group of a voice channel it is tuned to in
    // scrambled 7F 36 frames.
    explicit OptoScanOnTheLine(bool optocom = false)
        : optocom_(optocom), port_("optoscan"), thread_([this] { Run(); }) {
        port_.SetLines(0);
    }
    ~OptoScanOnTheLine() {
        stop_ = true;
        thread_.join();
    }

    std::string DevicePath() const { return port_.DevicePath(); }
    void SetSignal(std::uint32_t frequency, std::uint8_t level) {
        std::lock_guard hold(mutex_);
        signals_[frequency] = level;
        if (frequency == frequency_) port_.SetLines(level != 0 ? PORT_LINE_DCD_ON : 0);
    }
    std::vector<std::uint32_t> Tunes() {
        std::lock_guard hold(mutex_);
        return tunes_;
    }
    int FrequencyFrames() {
        std::lock_guard hold(mutex_);
        return frequency_frames_;
    }
    int FastSwitches() {
        std::lock_guard hold(mutex_);
        return fast_switches_;
    }
    // The control-channel words the OptoCom repeats while in its stream.
    void SetStreamWords(std::vector<std::uint8_t> bytes) {
        std::lock_guard hold(mutex_);
        stream_ = std::move(bytes);
    }
    // The talk group a voice channel carries.
    void SetTalkGroup(std::uint32_t frequency, std::uint16_t id) {
        std::lock_guard hold(mutex_);
        talk_groups_[frequency] = id;
    }
    // How many talk group reports went out.
    int TalkGroupReports() {
        std::lock_guard hold(mutex_);
        return talk_group_reports_;
    }
    // How often the words went out.
    int StreamRepeats() {
        std::lock_guard hold(mutex_);
        return stream_repeats_;
    }

private:
    static std::uint32_t ReadBcd5(const std::string& frame, std::size_t at) {
        std::uint32_t hz = 0;
        for (int k = 4; k >= 0; --k) {
            const BYTE b = BYTE(frame[at + std::size_t(k)]);
            hz = hz * 100 + (b >> 4) * 10 + (b & 0x0F);
        }
        return hz;
    }

    // Under mutex_.
    void TuneTo(std::uint32_t hz) {
        frequency_ = hz;
        tunes_.push_back(hz);
        port_.SetLines(signals_.count(hz) != 0 && signals_[hz] != 0 ? PORT_LINE_DCD_ON : 0);
    }

    std::string Answer(const std::string& frame) {
        const std::string echo = "\xFE\xFE" + frame + "\xFD";
        if (frame.size() < 3 || BYTE(frame[0]) != kAddress) return echo;
        const std::string reply = std::string("\xFE\xFE\xE0", 3) + char(kAddress);
        std::lock_guard hold(mutex_);
        const BYTE command = BYTE(frame[2]);
        if (command == 0x00 || command == 0x05) {
            if (frame.size() < 8) return echo;
            ++frequency_frames_;
            TuneTo(ReadBcd5(frame, 3));
            return command == 0x05 ? echo + reply + "\xFB\xFD" : echo;
        }
        if (command == 0x03) {
            std::string bcd;
            for (std::uint32_t hz = frequency_, k = 0; k < 5; ++k, hz /= 100)
                bcd += char(((hz % 100 / 10) << 4) | (hz % 10));
            return echo + reply + "\x03" + bcd + "\xFD";
        }
        if (command == 0x15) return echo + reply + std::string("\x15\x02\x00\x50\xFD", 5);
        if (command != 0x7F || frame.size() < 4) return echo + reply + "\xFB\xFD";
        switch (BYTE(frame[3])) {
        case 0x05:
            // The OptoCom adds its decoder-mode byte.
            return echo + reply + std::string("\x7F\x05\x01\x02\x00", 5) +
                   (optocom_ ? std::string(1, char(decoder_mode_)) : "") + "\xFD";
        case 0x11:
            if (frame.size() >= 5) decoder_mode_ = BYTE(frame[4]);
            return echo + reply + "\xFB\xFD";
        case 0x09:
            return echo + reply + std::string("\x7F\x09", 2) + (optocom_ ? "PTC" : "535") + "\x15\x11\xFD";
        case 0x37: {
            if (frame.size() < 6) return echo + reply + "\xFA\xFD";
            // The key both ends derive from the challenge and this answer.
            const BYTE challenge[2] = {BYTE(frame[4]), BYTE(frame[5])};
            const BYTE answer[3] = {0x11, 0x22, 0x33};
            link_selector_ = optoscan_link_selector(challenge);
            link_index_ = challenge[1];
            link_key_ = optoscan_link_key(answer, link_selector_, link_index_);
            link_sequence_ = 0;
            linked_ = true;
            return echo + reply + std::string("\x7F\x37\x11\x22\x33\xFD", 6);
        }
        case 0x0E: // the board answers nothing to a preload
            if (frame.size() >= 9) {
                preload_ = ReadBcd5(frame, 4);
                preloaded_ = true;
            }
            return echo;
        default:
            return echo + reply + "\xFB\xFD";
        }
    }

    // A scrambled 7F 36 report of the talk group on the tuned channel, every 250 ms while the
    // channel carries one and the decoder runs in its Motorola mode; empty otherwise.
    std::string TalkGroupFrame() {
        std::lock_guard hold(mutex_);
        const auto group = talk_groups_.find(frequency_);
        const auto now = std::chrono::steady_clock::now();
        if (!optocom_ || !linked_ || decoder_mode_ != 5 || group == talk_groups_.end() || now < id_due_ ||
            signals_[frequency_] == 0)
            return {};
        id_due_ = now + std::chrono::milliseconds(250);
        ++talk_group_reports_;

        const std::uint16_t id = group->second;
        BYTE payload[] = {0x00, BYTE(id >> 12 & 15), BYTE(id >> 8 & 15), BYTE(id >> 4 & 15),
                          BYTE(link_sequence_++ & 0x7F)};
        optoscan_descramble(payload, int(sizeof payload), &link_key_, &link_index_, link_selector_);
        return std::string("\xFE\xFE\xE0", 3) + char(kAddress) + "\x7F\x36" +
               std::string(reinterpret_cast<const char*>(payload), sizeof payload) + "\xFD";
    }

    // The time `bytes` take on the line at the port's speed (10 bits a byte).
    std::chrono::microseconds WireTime(std::size_t bytes) const {
        const termios settings = port_.Settings();
        const speed_t speed = cfgetospeed(&settings);
        const long baud = speed == B19200 ? 19200 : speed == B38400 ? 38400 : 9600;
        return std::chrono::microseconds(long(bytes) * 10'000'000L / baud);
    }

    void Run() {
        std::string input;
        bool rts = port_.Rts();
        auto stream_due = std::chrono::steady_clock::now();
        while (!stop_) {
            const int fd = port_.PeerFd();
            if (fd < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                continue;
            }
            pollfd waiting{fd, POLLIN, 0};
            const int ready = ::poll(&waiting, 1, 1);
            char buffer[256];
            const ssize_t got = ready > 0 ? ::read(fd, buffer, sizeof buffer) : 0;
            // A toggle made before the bytes just read were written is taken before them.
            if (port_.Rts() != rts) {
                rts = port_.Rts();
                std::lock_guard hold(mutex_);
                if (preloaded_) {
                    ++fast_switches_;
                    preloaded_ = false;
                    TuneTo(preload_);
                }
            }
            if (optocom_ && port_.Dtr()) {
                // The stream replaces the board's answers; its words follow one another at the
                // line's speed.
                std::vector<std::uint8_t> words;
                {
                    std::lock_guard hold(mutex_);
                    words = stream_;
                }
                input.clear();
                const auto now = std::chrono::steady_clock::now();
                if (words.empty() || now < stream_due) continue;
                if (::write(fd, words.data(), words.size()) < 0) break;
                stream_due = now + WireTime(words.size());
                std::lock_guard hold(mutex_);
                ++stream_repeats_;
                continue;
            }
            const std::string id_frame = TalkGroupFrame();
            if (!id_frame.empty() && ::write(fd, id_frame.data(), id_frame.size()) < 0) break;
            if (got <= 0) continue;
            input.append(buffer, std::size_t(got));
            for (;;) {
                const std::size_t start = input.find("\xFE\xFE");
                const std::size_t end = input.find('\xFD', start == std::string::npos ? 0 : start);
                if (start == std::string::npos || end == std::string::npos) break;
                std::size_t body = start + 2;
                while (body < end && input[body] == '\xFE')
                    ++body;
                std::string frame = input.substr(body, end - body);
                input.erase(0, end + 1);
                const std::string out = Answer(frame);
                if (::write(fd, out.data(), out.size()) < 0) break;
            }
        }
    }

    bool optocom_;
    fake_port port_;
    std::mutex mutex_;
    std::vector<std::uint8_t> stream_;
    std::map<std::uint32_t, std::uint8_t> signals_;
    std::vector<std::uint32_t> tunes_;
    std::uint32_t frequency_ = 145000000;
    std::uint32_t preload_ = 0;
    bool preloaded_ = false;
    int frequency_frames_ = 0;
    int fast_switches_ = 0;
    int stream_repeats_ = 0;
    std::map<std::uint32_t, std::uint16_t> talk_groups_;
    BYTE decoder_mode_ = 0;
    bool linked_ = false;
    DWORD link_key_ = 0;
    BYTE link_index_ = 0;
    BYTE link_selector_ = 0;
    BYTE link_sequence_ = 0;
    std::chrono::steady_clock::time_point id_due_{};
    int talk_group_reports_ = 0;

    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class OptoScanLine : public RadioTest<OptoScanOnTheLine> {
protected:
    OptoScanLine()
        : RadioTest({kOptoScan535, 9600, "OPTO"}, [] { return std::make_unique<OptoScanOnTheLine>(); }) {}
    void SetUp() override {
        RadioTest::SetUp();
        MapPort(radio_->DevicePath());
    }
    device Record(std::uint8_t type = 0) const override {
        device record = RadioSession::Record(type);
        record.Signal = 1; // carrier detect
        return record;
    }
};

TEST_F(OptoScanLine, AScanHearsCarrierDetectAndSwitchesToPreloadedChannelsByRts) {
    ExpectScanHearsTwoOfTenChannels(Record(), 1);
    EXPECT_GT(radio_->FastSwitches(), 0) << "preloaded channels are reached by an RTS toggle";
    EXPECT_LT(radio_->FrequencyFrames(), int(radio_->Tunes().size())) << "fewer frequency frames than tunes";
}

class OptoComLine : public RadioTest<OptoScanOnTheLine> {
protected:
    OptoComLine()
        : RadioTest({41, 9600, "OPTOCOM"}, [] { return std::make_unique<OptoScanOnTheLine>(true); }) {}
    void SetUp() override {
        RadioTest::SetUp();
        MapPort(radio_->DevicePath());
        // Linked statically, the trunk-following modes are installed only when asked for.
        scan_trunk_modes_register();
    }
    device Record(std::uint8_t type = 0) const override {
        device record = RadioSession::Record(type);
        record.Signal = 1;
        return record;
    }
};

TEST_F(OptoComLine, ATrunkWatchQueuesTheControlChannelWordsUntilBreak) {
    std::vector<std::uint8_t> words = optoscan_stream::MotorolaStream(0x2345, 0x064);
    const std::vector<std::uint8_t> second = optoscan_stream::MotorolaStream(0x4560, 0x30F, {9});
    words.insert(words.end(), second.begin(), second.end());
    radio_->SetStreamWords(words);
    const std::uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    scan_vfo_record watch = Vfo(851012500);
    watch.id.system = 2;
    ASSERT_EQ(scan_trunk_watch(handle, &watch), 0u);
    std::set<std::uint32_t> addresses;
    bool corrected = false;
    EXPECT_TRUE(WaitUntil(
        [&] {
            scan_event_record event;
            while (scan_trunk_data(handle, &event) == 0) {
                addresses.insert(value_of(event.frequency));
                if (value_of(event.frequency) == 0x4560) corrected = value_of(event.sample_count) == 1;
            }
            return addresses.size() >= 2;
        },
        10000));
    EXPECT_EQ(addresses, (std::set<std::uint32_t>{0x2345, 0x4560}));
    EXPECT_TRUE(corrected) << "the wrong bit of the second word is mended";
    EXPECT_EQ(scan_device_break(handle), 0u);
    ASSERT_TRUE(WaitUntil(DriverStateIs(handle, 0), 5000));
    EXPECT_EQ(scan_close_device(handle), 0u);
}

TEST_F(OptoComLine, AControlChannelScanFollowsAGrantOfAListedTalkGroupAndLogsTheCall) {
    constexpr std::uint32_t kControl = 851012500;
    constexpr std::uint32_t kVoice = 853512500; // channel 100 of the standard band plan
    constexpr std::uint16_t kGroup = 0x2340;
    // A grant of an unlisted group to channel 101, then one of the listed group to channel 100.
    std::vector<std::uint8_t> words = optoscan_stream::MotorolaStream(0x5670, 101);
    const std::vector<std::uint8_t> listed = optoscan_stream::MotorolaStream(kGroup | 0x5, 100);
    words.insert(words.end(), listed.begin(), listed.end());
    radio_->SetStreamWords(words);
    radio_->SetSignal(kControl, 1);
    radio_->SetSignal(kVoice, 1);
    radio_->SetTalkGroup(kVoice, kGroup);

    ScanProgramBuilder builder;
    const int trunk =
        builder.AddTokenChannel(TokenList().IdSystem(2).Frequency(kControl).ChannelNumber(0).Yield().End());
    builder.Channel(trunk).chan_flags = 0x800;  // only the talk groups of its list
    builder.Channel(trunk).required_system = 2; // Motorola Type II
    builder.SetIdList(trunk, {ScanId(kGroup, 2)});
    const ScanProgramImage image = builder.Build();
    device record = Record();
    record.ToneWait = 1000; // how long a voice channel may take to confirm its talk group
    // The board decodes its own control channel: it is the engine's decoder as well.
    const std::uint32_t engine = scan_create_single_tone_ex(&record, &record, image.Program(), sink_.Hwnd(), 0);
    ASSERT_FALSE(scan_status_is_error(engine)) << std::hex << engine;

    const auto tuned_to = [&](std::uint32_t hz, std::size_t from) {
        const std::vector<std::uint32_t> tunes = radio_->Tunes();
        return std::find(tunes.begin() + long(std::min(from, tunes.size())), tunes.end(), hz) != tunes.end();
    };
    ASSERT_TRUE(WaitUntil([&] { return tuned_to(kVoice, 0); }, 15000)) << "the grant is followed";
    EXPECT_GT(radio_->StreamRepeats(), 0) << "the grant came from the control channel's stream";
    EXPECT_FALSE(tuned_to(optoscan_motorola_channel_frequency(101, 0, nullptr), 0)) << "an unlisted group";
    const std::vector<std::uint32_t> tunes = radio_->Tunes();
    const auto voice = std::find(tunes.begin(), tunes.end(), kVoice);
    EXPECT_NE(std::find(tunes.begin(), voice, kControl), voice) << "the control channel came first";

    // The voice channel's own report confirms the talk group: the call holds.
    scan_engine status;
    EXPECT_TRUE(WaitUntil(
        [&] {
            return scan_engine_status(std::uint16_t(engine), &status) == 0 &&
                   value_of(status.mode) == SCAN_MODE_VOICE_HIT && value_of(status.current_id.value) == kGroup;
        },
        5000));
    EXPECT_EQ(value_of(status.current.frequency), kVoice);
    // The call lasts for three more of the board's reports.
    const int reports = radio_->TalkGroupReports();
    EXPECT_TRUE(WaitUntil([&] { return radio_->TalkGroupReports() >= reports + 3; }, 5000));

    // The call ends: it is logged with its group, and the scan is back on the control channel.
    const std::size_t after_voice = radio_->Tunes().size();
    radio_->SetSignal(kVoice, 0);
    scan_history_record call{};
    EXPECT_TRUE(WaitUntil(
        [&] {
            scan_history_record hit;
            while (scan_get_history(std::uint16_t(engine), &hit) == 0)
                if (value_of(hit.frequency) == kVoice) call = hit;
            return value_of(call.frequency) == kVoice;
        },
        15000));
    EXPECT_EQ(value_of(call.id.value), kGroup);
    EXPECT_TRUE(WaitUntil([&] { return tuned_to(kControl, after_voice); }, 15000));
    EXPECT_EQ(scan_destroy_engine(std::uint16_t(engine)), 0u);
    EXPECT_EQ(scan_device_count(), 0x0A00u);
}

TEST_F(OptoComLine, AnEdacsScanFollowsAGrantToItsLogicalChannelUntilTheVoiceChannelCarriesData) {
    constexpr std::uint32_t kControl = 851012500;
    constexpr std::uint32_t kVoice1 = 851512500;
    constexpr std::uint32_t kVoice2 = 852012500;
    constexpr std::uint16_t kGroup = 500;
    // Group 500 assigned to logical channel 3 (the list's channel number 2); the same data
    // reaches the voice channel once its call is over.
    radio_->SetStreamWords(optoscan_stream::EdacsStream(0x0EC00000 | 3 << 15 | kGroup, 0x0123456));
    for (std::uint32_t hz : {kControl, kVoice2})
        radio_->SetSignal(hz, 1);

    ScanProgramBuilder builder;
    const int trunk = builder.AddTokenChannel(TokenList()
                                                  .IdSystem(6)
                                                  .Frequency(kControl)
                                                  .ChannelNumber(0)
                                                  .Yield()
                                                  .Frequency(kVoice1)
                                                  .ChannelNumber(1)
                                                  .Yield()
                                                  .Frequency(kVoice2)
                                                  .ChannelNumber(2)
                                                  .Yield()
                                                  .End());
    builder.Channel(trunk).chan_flags = 0x800;
    builder.Channel(trunk).required_system = 6; // EDACS
    builder.SetIdList(trunk, {ScanId(kGroup, 6)});
    const ScanProgramImage image = builder.Build();
    device record = Record();
    record.ToneWait = 1000;
    const std::uint32_t engine = scan_create_single_tone_ex(&record, &record, image.Program(), sink_.Hwnd(), 0);
    ASSERT_FALSE(scan_status_is_error(engine)) << std::hex << engine;

    scan_history_record call{};
    EXPECT_TRUE(WaitUntil(
        [&] {
            scan_history_record hit;
            while (scan_get_history(std::uint16_t(engine), &hit) == 0)
                if (value_of(hit.frequency) == kVoice2) call = hit;
            return value_of(call.frequency) == kVoice2;
        },
        20000));
    EXPECT_EQ(value_of(call.id.value), kGroup);
    EXPECT_EQ(value_of(call.id.system), 6);
    EXPECT_NE(value_of(call.flags) & HIT_FLAG_CALL_END_2, 0u) << "ended by the data on the voice channel";
    const std::vector<std::uint32_t> tunes = radio_->Tunes();
    EXPECT_EQ(std::count(tunes.begin(), tunes.end(), kVoice1), 0) << "only the granted channel";
    EXPECT_EQ(scan_destroy_engine(std::uint16_t(engine)), 0u);
}

TEST_F(OptoComLine, AnEdacsTrunkWatchReportsEachFrameWithItsBitsMendedAndOneEventPerDottingRun) {
    constexpr std::uint32_t kFirst = 0x0EC181F4; // group 500 assigned to channel 3
    constexpr std::uint32_t kSecond = 0x0123456;
    constexpr std::uint32_t kGood = 0x80000000;
    // Dotting, a straight frame, then an inverted one with a wrong bit in two of its first
    // message's three copies.
    std::vector<std::uint8_t> words = optoscan_stream::EdacsStream(kFirst, kSecond, false, {}, true);
    const std::vector<std::uint8_t> mended = optoscan_stream::EdacsStream(kFirst, kSecond, true, {20});
    words.insert(words.end(), mended.begin(), mended.end());
    radio_->SetStreamWords(words);
    const std::uint16_t handle = Open();
    ASSERT_EQ(handle, 1);
    scan_vfo_record watch = Vfo(851012500);
    watch.id.system = 6; // EDACS
    ASSERT_EQ(scan_trunk_watch(handle, &watch), 0u);

    int straight = 0;
    int repaired = 0;
    int events = 0;
    EXPECT_TRUE(WaitUntil(
        [&] {
            scan_event_record event;
            while (scan_trunk_data(handle, &event) == 0) {
                ++events;
                if (value_of(event.frequency) != (kGood | kFirst) || value_of(event.signal_sum) != (kGood | kSecond))
                    continue;
                if (value_of(event.sample_count) == 0) ++straight;
                if (value_of(event.sample_count) == 1) ++repaired;
            }
            return straight >= 2 && repaired >= 2;
        },
        15000))
        << straight << " straight, " << repaired << " repaired";
    // Per repeat: the dotting run, then each frame's first and second message.
    EXPECT_LE(events, 5 * radio_->StreamRepeats()) << "the dotting run is reported once";
    EXPECT_EQ(scan_device_break(handle), 0u);
    ASSERT_TRUE(WaitUntil(DriverStateIs(handle, 0), 5000));
    EXPECT_EQ(scan_close_device(handle), 0u);
}

} // namespace
