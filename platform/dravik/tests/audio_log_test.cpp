// The recorder on the null back end and virtual time: segment requests read back by the chain
// walk, playback of exactly a segment's bytes, the transport, the monitor controls, and what
// happens when the disk fills, a write fails, a device goes away or the ring overflows.
#include "audio_log_fixture.h"

#include "dravik/wave_tone_decoder.h"
#include "win/dialogs.h"

#include <cmath>

#include <csignal>
#include <sys/resource.h>

namespace {

class AudioLogTest : public AudioLogFixture {};

TEST_F(AudioLogTest, RequestSequencesLeaveTheSegmentsTheWalkReadsBack) {
    struct Step {
        int code; // 0: feed 400 bytes
        const char* text;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<std::pair<std::string, DWORD>> segments; // text 1 and audio bytes
    };
    const Case cases[] = {
        {"open, describe, close",
         {{2, "first"}, {0, nullptr}, {4, "renamed"}, {0, nullptr}, {1, nullptr}, {0, nullptr}},
         {{"renamed", 800}}},
        {"monitor-only, then recorded",
         {{8, "heard"}, {0, nullptr}, {2, "kept"}, {0, nullptr}, {1, nullptr}},
         {{"kept", 400}}},
        {"recorded, then monitor-only",
         {{2, "kept"}, {0, nullptr}, {8, "heard"}, {0, nullptr}, {1, nullptr}},
         {{"kept", 400}}},
        {"monitor-only recorded from now on",
         {{8, "late"}, {0, nullptr}, {5, nullptr}, {0, nullptr}, {1, nullptr}},
         {{"late", 400}}},
        {"two transmissions",
         {{2, "one"}, {0, nullptr}, {2, "two"}, {0, nullptr}, {0, nullptr}, {1, nullptr}},
         {{"one", 400}, {"two", 800}}},
        {"a close without a segment", {{1, nullptr}, {0, nullptr}}, {}},
    };
    for (const Case& c : cases) {
        ::unlink(path_.c_str());
        RecordingLog& log = MakeLog();
        for (const Step& step : c.steps) {
            if (step.code == 0)
                Feed(Tone(400, 60));
            else
                step.text ? Request(log, step.code, SegmentRecord(146520000, step.text))
                          : Request(log, step.code);
        }
        const auto walked = WalkFile();
        ASSERT_EQ(walked.size(), c.segments.size()) << c.name;
        for (std::size_t i = 0; i < walked.size(); ++i) {
            EXPECT_EQ(walked[i].number, i + 1) << c.name;
            EXPECT_EQ(walked[i].text1, c.segments[i].first) << c.name;
            EXPECT_EQ(walked[i].bytes, c.segments[i].second) << c.name;
        }
        EXPECT_EQ(log.m_state, AUDIO_STATE_IDLE) << c.name;
    }
}

TEST_F(AudioLogTest, EveryHeaderWrittenIsAnnouncedAndNumbersFollowTheFilesLast) {
    RecordingLog& log = MakeLog();
    Request(log, 2, SegmentRecord(1, "a"));
    Feed(Tone(100, 1));
    Request(log, 1);
    Request(log, 2, SegmentRecord(2, "b"));
    Request(log, 1);
    std::vector<DWORD> numbers;
    for (const auto& notice : log.notices) {
        EXPECT_EQ(notice.path, path_);
        numbers.push_back(notice.number);
    }
    EXPECT_EQ(numbers, (std::vector<DWORD>{1, 1, 2, 2})) << "opened and ended, each";

    // A new recorder on the same file goes on numbering after the last segment.
    log_.reset();
    RecordingLog& again = MakeLog();
    Request(again, 2, SegmentRecord(3, "c"));
    Request(again, 1);
    EXPECT_EQ(WalkFile().back().number, 3u);
}

TEST_F(AudioLogTest, AudioHeardWhileTheEngineStepsIsNotRecorded) {
    RecordingLog& log = MakeLog();
    Request(log, 2, SegmentRecord(1, "x"));
    Feed(Tone(100, 1));
    log.ProcessSpecial(6);
    Feed(Tone(300, 1));
    log.ProcessSpecial(1);
    Feed(Tone(50, 1));
    Request(log, 1);
    EXPECT_EQ(WalkFile().at(0).bytes, 150u);
}

TEST_F(AudioLogTest, SegmentControlCutsAtTheLimitAndWritesOnlyAboveTheThreshold) {
    app_->WriteProfileInt(kSection, "SegmentControl", 1);
    app_->WriteProfileInt(kSection, "CutLimit", 1);
    RecordingLog& log = MakeLog();
    Request(log, 2, SegmentRecord(1, "long"));
    for (int i = 0; i < 25; ++i)
        Feed(Tone(800, 60)); // 2.5 s
    Request(log, 1);
    auto walked = WalkFile();
    ASSERT_EQ(walked.size(), 3u);
    EXPECT_EQ(walked[0].bytes, 8000u);
    EXPECT_EQ(walked[2].text1, "long") << "a cut keeps the description";

    log_.reset();
    ::unlink(path_.c_str());
    app_->WriteProfileInt(kSection, "SegmentControl", 2);
    app_->WriteProfileInt(kSection, "Threshold", 8000);
    RecordingLog& gated = MakeLog();
    Request(gated, 2, SegmentRecord(1, "gated"));
    Feed(std::vector<BYTE>(500, 0x80)); // silence
    EXPECT_EQ(gated.m_state, AUDIO_STATE_SOUND_WAIT);
    Feed(std::vector<BYTE>(300, 0xF0)); // loud
    EXPECT_EQ(gated.m_state, AUDIO_STATE_RECORDING);
    Request(gated, 1);
    EXPECT_EQ(WalkFile().at(0).bytes, 300u);
}

TEST_F(AudioLogTest, ANewFileTakesItsSourcesFormatAndAnotherFormatGivesFileStatusThree) {
    RecordingLog& log = MakeLog(AUDIO_LINE_DIRECT_DIGITAL, false);
    Request(log, 2, SegmentRecord(1, "x"));
    EXPECT_FALSE(log.File()->IsOpen()) << "the driver's format is not known before its first audio";
    Feed(Tone(100, 1));
    EXPECT_EQ(log.File()->Format().nSamplesPerSec, 8000u);
    EXPECT_EQ(log.File()->Format().wBitsPerSample, 8u);
    EXPECT_EQ(WalkFile().at(0).bytes, 100u);
    // The format changes under the open segment: it ends there.
    const BYTE wide[64] = {};
    CAudioLog::DriverWaveInterface(&log, wide, sizeof wide, 16000, 16, 1);
    Drain();
    EXPECT_EQ(log.m_state, AUDIO_STATE_IDLE);
    EXPECT_EQ(log.LastIndicator(AUDIO_INDICATOR_FILE_STATUS), 3);
    EXPECT_EQ(WalkFile().at(0).bytes, 100u);
    Request(log, 1);
    // The driver now sends 16-bit audio at 16 kHz.
    const BYTE pcm[64] = {};
    CAudioLog::DriverWaveInterface(&log, pcm, sizeof pcm, 16000, 16, 1);
    Drain();
    Request(log, 2, SegmentRecord(2, "y"));
    EXPECT_EQ(log.LastIndicator(AUDIO_INDICATOR_FILE_STATUS), 3);
    EXPECT_EQ(WalkFile().size(), 1u) << "nothing of the other format reached the file";
}

TEST_F(AudioLogTest, PlaybackHandsExactlyTheSegmentsBytesToTheOutput) {
    RecordingLog& log = MakeLog();
    const std::vector<std::vector<BYTE>> audio = {Tone(1200, 10), Tone(2000, 100), Tone(900, 150)};
    for (std::size_t i = 0; i < audio.size(); ++i) {
        Request(log, 2, SegmentRecord(DWORD(100 + i), "s"));
        Feed(audio[i]);
        Request(log, 1);
    }
    const auto walked = WalkFile();
    ASSERT_EQ(walked.size(), 3u);
    ASSERT_EQ(log.SetMode(AUDIO_MODE_PLAY), AUDIO_MODE_PLAY);

    struct Case {
        const char* name;
        BYTE chain;
        std::size_t from;
        std::vector<std::size_t> heard;
    };
    for (const Case& c :
         {Case{"chain: the segment alone", 1, 1, {1}}, Case{"continuous: on to the end", 0, 1, {1, 2}},
          Case{"from the first", 0, 0, {0, 1, 2}}}) {
        backEnd_->ClearPlayed();
        log.m_chain = c.chain;
        ASSERT_TRUE(log.OnGotoSegment(walked[c.from].position, 255)) << c.name;
        PlayOut();
        std::vector<BYTE> expected;
        for (std::size_t i : c.heard)
            expected.insert(expected.end(), audio[i].begin(), audio[i].end());
        EXPECT_EQ(backEnd_->PlayedBytes(), expected) << c.name;
        EXPECT_EQ(log.m_playState, AUDIO_PLAY_STOPPED) << c.name;
    }
}

TEST_F(AudioLogTest, ChainMatchesTheNextSegmentOfTheSameFrequencyAndId) {
    RecordingLog& log = MakeLog();
    const struct { DWORD frequency, id; } segments[] = {{100, 7}, {100, 7}, {100, 8}, {200, 8}};
    for (const auto& s : segments) {
        Request(log, 2, SegmentRecord(s.frequency, "s", s.id));
        Feed(Tone(80, 1));
        Request(log, 1);
    }
    ASSERT_EQ(log.SetMode(AUDIO_MODE_PLAY), AUDIO_MODE_PLAY);
    const auto walked = WalkFile();
    const BOOL expected[] = {TRUE, FALSE, FALSE, FALSE};
    for (std::size_t i = 0; i < walked.size(); ++i) {
        ASSERT_EQ(log.File()->SeekSegment(walked[i].position), AUDIO_FILE_OK);
        EXPECT_EQ(log.ChainMatch(), expected[i]) << i;
    }
    log.OnClickChain();
    EXPECT_EQ(log.m_chain, 1);
    EXPECT_EQ(log.LastIndicator(AUDIO_INDICATOR_CHAIN), 1);
}

TEST_F(AudioLogTest, TransportButtonsMoveBetweenSegments) {
    RecordingLog& log = MakeLog();
    for (int i = 0; i < 3; ++i) {
        Request(log, 2, SegmentRecord(DWORD(i + 1), "s"));
        Feed(Tone(80, 1));
        Request(log, 1);
    }
    ASSERT_EQ(log.SetMode(AUDIO_MODE_PLAY), AUDIO_MODE_PLAY);
    auto number = [&] { return GetField(log.File()->PlayingHeader(), wlseg_field::Number); };
    EXPECT_EQ(number(), 1u);
    log.OnEndButton();
    EXPECT_EQ(number(), 3u);
    log.OnBackButton();
    EXPECT_EQ(number(), 2u);
    log.OnRewindButton();
    EXPECT_EQ(number(), 1u);
    log.OnForwardButton();
    EXPECT_EQ(number(), 2u);
    log.Skip();
    EXPECT_EQ(number(), 3u);
    EXPECT_EQ(log.m_skipDone, 1);
}

TEST_F(AudioLogTest, PauseAndHoldStopTheOutputAndPlayResumesIt) {
    RecordingLog& log = MakeLog();
    Request(log, 2, SegmentRecord(1, "s"));
    const auto audio = Tone(8000, 20);
    Feed(audio);
    Request(log, 1);
    ASSERT_EQ(log.SetMode(AUDIO_MODE_PLAY), AUDIO_MODE_PLAY);
    log.OnPlayButton();
    clock_.Advance(200);
    backEnd_->Pump();
    Drain();
    for (BYTE state : {AUDIO_PLAY_PAUSED, AUDIO_PLAY_HELD}) {
        if (state == AUDIO_PLAY_PAUSED) {
            log.OnPauseButton();
        } else {
            // As the position slider holds it: the output paused, the play state 6.
            ASSERT_NE(log.OutputStream(), nullptr);
            log.OutputStream()->Pause(true);
            log.m_playState = AUDIO_PLAY_HELD;
        }
        const std::size_t before = backEnd_->PlayedBytes().size();
        clock_.Advance(300);
        backEnd_->Pump();
        Drain();
        log.OnTimerTick();
        EXPECT_EQ(backEnd_->PlayedBytes().size(), before) << int(state);
        if (state == AUDIO_PLAY_PAUSED) {
            log.OnPlayButton();
        } else {
            log.m_playState = AUDIO_PLAY_PLAYING; // the slider's release
            log.OnTimerTick();
        }
        EXPECT_EQ(log.m_playState, AUDIO_PLAY_PLAYING) << int(state);
        EXPECT_FALSE(log.OutputStream()->IsPaused()) << int(state);
    }
    PlayOut();
    EXPECT_EQ(backEnd_->PlayedBytes(), audio);
}

TEST_F(AudioLogTest, MuteVolumeAndMasterMuteShapeTheOutput) {
    RecordingLog& log = MakeLog();
    Request(log, 2, SegmentRecord(1, "s"));
    Feed(std::vector<BYTE>(800, 128 + 64));
    Request(log, 1);
    ASSERT_EQ(log.SetMode(AUDIO_MODE_PLAY), AUDIO_MODE_PLAY);
    struct Case {
        const char* name;
        int mute, master;
        double volume;
        BYTE sample;
    };
    for (const Case& c : {Case{"as recorded", 0, 0, 1.0, 192}, Case{"muted", 1, 0, 1.0, 128},
                          Case{"master mute", 0, 1, 1.0, 128}, Case{"half volume", 0, 0, 0.5, 160}}) {
        CAudioLog::MasterMute(c.master);
        log.Mute(c.mute);
        log.Volume(c.volume);
        backEnd_->ClearPlayed();
        log.OnRewindButton();
        log.OnPlayButton();
        PlayOut();
        EXPECT_EQ(backEnd_->PlayedBytes(), std::vector<BYTE>(800, c.sample)) << c.name;
        EXPECT_EQ(log.LastIndicator(AUDIO_INDICATOR_MUTE), c.mute || c.master) << c.name;
        EXPECT_EQ(log.LastIndicator(AUDIO_INDICATOR_VOLUME), int(c.volume * 100)) << c.name;
    }
    EXPECT_EQ(app_->GetProfileIntA(kSection, "Volume", 0), 50) << "the volume is kept in the section";
}

TEST_F(AudioLogTest, MutePeersMutesEveryOtherRecorder) {
    RecordingLog& log = MakeLog();
    RecordingLog peer("Peer_AudioRecorder", "Peer");
    RecordingLog other("Other_AudioRecorder", "Other");
    log.MutePeers(1);
    EXPECT_EQ(log.m_mute, 0);
    EXPECT_EQ(peer.m_mute, 1);
    EXPECT_EQ(other.m_mute, 1);
    EXPECT_EQ(CAudioLog::al_list.front(), &log) << "creation order";
    log.MutePeers(0);
    EXPECT_EQ(peer.m_mute, 0);
}

TEST_F(AudioLogTest, ModesAreRefusedWithoutWhatTheyNeed) {
    app_->WriteProfileStringA(kSection, "RecordingFile", "");
    app_->WriteProfileInt(kSection, "Mode", 0);
    RecordingLog log(kSection, "Test");
    log.m_hOwner = window_;
    EXPECT_EQ(log.SetMode(AUDIO_MODE_RECORD), -1) << "not created";
    ASSERT_TRUE(log.Create(window_, 0));
    EXPECT_EQ(log.SetMode(AUDIO_MODE_PLAY), -1) << "no file to play";
    EXPECT_EQ(log.SetMode(3), -1);
    EXPECT_EQ(log.SetMode(AUDIO_MODE_RECORD), AUDIO_MODE_RECORD);
    EXPECT_EQ(Request(log, 2, SegmentRecord(1, "x")), 0);
    EXPECT_EQ(log.LastIndicator(AUDIO_INDICATOR_FILE_STATUS), 0) << "no file chosen";

    SetAudioBackEnd(MakeNoAudioBackEnd());
    CMixer::BuildAudioDeviceList(1);
    RecordingLog without("None_AudioRecorder", "None");
    EXPECT_FALSE(without.Create(window_, 0)) << "no sound card";
}

TEST_F(AudioLogTest, PlayingBackInhibitsLogging) {
    RecordingLog& log = MakeLog();
    Request(log, 2, SegmentRecord(1, "s"));
    Feed(Tone(100, 1));
    Request(log, 1);
    ASSERT_EQ(log.SetMode(AUDIO_MODE_PLAY), AUDIO_MODE_PLAY);
    EXPECT_EQ(log.m_inhibit, 1);
    EXPECT_EQ(Request(log, 2, SegmentRecord(2, "t")), -1);
    EXPECT_EQ(WalkFile().size(), 1u);
    log.SetMode(AUDIO_MODE_RECORD);
    EXPECT_EQ(log.m_inhibit, 0);
}

TEST_F(AudioLogTest, AFullDiskSetsTheDiskSpaceBytesAndLeavesAValidFile) {
    RecordingLog& log = MakeLog();
    Request(log, 2, SegmentRecord(1, "s"));
    Feed(Tone(1000, 1));
    // The file may not grow past its size plus 500 bytes: the next writes fail as on a full disk.
    const off_t size = ::lseek(::open(path_.c_str(), O_RDONLY), 0, SEEK_END);
    auto* previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit previous{};
    ::getrlimit(RLIMIT_FSIZE, &previous);
    rlimit limited = previous;
    limited.rlim_cur = rlim_t(size + 500);
    ::setrlimit(RLIMIT_FSIZE, &limited);
    Feed(Tone(1000, 1));
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    EXPECT_EQ(log.m_diskSpace[0], 1);
    EXPECT_EQ(log.m_diskSpace[1], 2);
    EXPECT_EQ(log.m_state, AUDIO_STATE_IDLE) << "recording stopped";
    const auto walked = WalkFile();
    ASSERT_EQ(walked.size(), 1u);
    // Audio is written in blocks; the header counts the blocks that reached the disk whole.
    EXPECT_GE(walked[0].bytes, 1000u);
    EXPECT_LT(walked[0].bytes, 1500u) << "the header counts only audio that reached the disk";
    CAudioFile reopened;
    EXPECT_EQ(reopened.Open(path_, PcmFormat(8000, 8)), AUDIO_FILE_OK);
}

TEST_F(AudioLogTest, LittleFreeSpaceStopsRecordingAtTheNextCheck) {
    app_->WriteProfileInt(kSection, "MinimumFreeSpace", 0x7FFFFFFF);
    RecordingLog& log = MakeLog();
    Request(log, 2, SegmentRecord(1, "s"));
    clock_.Advance(5000);
    log.OnTimerTick();
    EXPECT_EQ(log.m_diskSpace[0], 1);
    EXPECT_EQ(log.m_state, AUDIO_STATE_IDLE);
}

TEST_F(AudioLogTest, AWriteErrorStopsRecordingWithAMessage) {
    DialogRecorder boxes;
    RecordingLog& log = MakeLog();
    Request(log, 2, SegmentRecord(1, "s"));
    // The file's descriptor turns read-only under the recorder.
    const int readOnly = ::open(path_.c_str(), O_RDONLY);
    ::dup2(readOnly, log.File()->Handle());
    ::close(readOnly);
    Feed(Tone(100, 1));
    EXPECT_EQ(log.m_state, AUDIO_STATE_IDLE);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_NE(boxes.Boxes()[0].text.find("could not be written"), std::string::npos);
}

TEST_F(AudioLogTest, AFileLeftMidSegmentByACrashIsRepairedWithAWordAndRecordedOn) {
    {
        RecordingLog& log = MakeLog();
        Request(log, 2, SegmentRecord(1, "kept"));
        Feed(Tone(800, 1));
        Request(log, 2, SegmentRecord(2, "cut"));
        Feed(Tone(16000, 1));
        log_.reset();
    }
    auto walked = WalkFile();
    ASSERT_EQ(walked.size(), 2u);
    // The crash came after the last count was written and before the data end followed it.
    {
        const int fd = ::open(path_.c_str(), O_RDWR);
        BYTE end[4];
        SetField(end, {0, 4}, walked[1].position + 249 + walked[1].bytes - 1000);
        ASSERT_EQ(::pwrite(fd, end, 4, 8), 4);
        ::close(fd);
    }
    DialogRecorder boxes;
    RecordingLog& log = MakeLog();
    log.SetFile(path_);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_NE(boxes.Boxes()[0].text.find("TEST_AUDIO"), std::string::npos) << boxes.Boxes()[0].text;
    EXPECT_NE(boxes.Boxes()[0].text.find("about 2 seconds"), std::string::npos) << boxes.Boxes()[0].text;
    Request(log, 2, SegmentRecord(3, "after"));
    Feed(Tone(400, 1));
    log_.reset();
    walked = WalkFile();
    ASSERT_EQ(walked.size(), 2u);
    EXPECT_EQ(walked[0].text1, "kept");
    EXPECT_EQ(walked[1].text1, "after");
}

TEST_F(AudioLogTest, AVanishedCaptureDeviceEndsTheSegmentAndAFullRingDrops) {
    app_->WriteProfileInt(kSection, "SampleRate", 8000);
    RecordingLog& log = MakeLog(0); // card 0, device 0 of the null back end
    EXPECT_EQ(CMixer::SharedCaptureCount(0), 1);
    Request(log, 2, SegmentRecord(1, "s"));
    clock_.Advance(500);
    backEnd_->Pump();
    Drain();
    EXPECT_EQ(WalkFile().at(0).bytes, 8000u) << "half a second of 16-bit audio at 8 kHz";
    backEnd_->RemoveCard(0);
    Drain();
    EXPECT_EQ(log.ClosedStreams(), 1u);
    EXPECT_EQ(log.m_state, AUDIO_STATE_IDLE);
    EXPECT_EQ(CMixer::SharedCaptureCount(0), 0);

    // A driver that outruns the UI thread: the ring keeps what fits and counts the rest.
    std::vector<BYTE> block(100000, 0x80);
    for (int i = 0; i < 4; ++i)
        CAudioLog::DriverWaveInterface(&log, block.data(), std::uint32_t(block.size()), 8000, 8, 0);
    EXPECT_EQ(log.DroppedBytes(), 200000u) << "two of four blocks fit";
}

TEST_F(AudioLogTest, EraseAndZeroizeAskFirstAndAnnounceTheReload) {
    DialogRecorder boxes;
    RecordingLog& log = MakeLog();
    Request(log, 2, SegmentRecord(1, "s"));
    Feed(Tone(100, 1));
    Request(log, 1);
    boxes.ScriptAnswer(IDCANCEL);
    log.OnFileZeroize();
    EXPECT_EQ(WalkFile().size(), 1u) << "cancelled";
    boxes.ScriptAnswer(IDOK);
    log.OnFileZeroize();
    EXPECT_TRUE(WalkFile().empty());
    EXPECT_EQ(log.notices.back().header, kSegmentReload);
    boxes.ScriptAnswer(IDOK);
    log.OnFileErase();
    EXPECT_NE(::access(path_.c_str(), F_OK), 0);
    EXPECT_EQ(log.LastIndicator(AUDIO_INDICATOR_FILE_STATUS), 2)
        << "a new file follows when recording begins";
}

TEST_F(AudioLogTest, AutomaticFilesAreNamedByDayInTheRecordingsFolder) {
    RecordingLog& log = MakeLog();
    log.OnAutoFileButton();
    const std::string chosen = app_->GetProfileStringA(kSection, "RecordingFile", "");
    EXPECT_EQ(chosen.rfind(app_->RecordingsFolder() + "/Test_", 0), 0u) << chosen;
    EXPECT_EQ(chosen.substr(chosen.size() - 4), ".qwq");
    Request(log, 2, SegmentRecord(1, "s"));
    EXPECT_EQ(log.File()->Path(), chosen);
    Request(log, 1);
    clock_.Advance(24ull * 3600 * 1000);
    log.OnTimerTick();
    EXPECT_NE(app_->GetProfileStringA(kSection, "RecordingFile", ""), chosen)
        << "the next day has its own file";
    EXPECT_EQ(::access(chosen.c_str(), F_OK), 0) << "nothing is deleted";
}

TEST_F(AudioLogTest, MarkNowSetsTheMarkOfTheSegment) {
    RecordingLog& log = MakeLog();
    Request(log, 2, SegmentRecord(1, "s"));
    ASSERT_TRUE(log.MarkNow(0));
    EXPECT_EQ(GetField(log.File()->CurrentHeader(), wlseg_field::Flags) & 1, 1u);
    EXPECT_FALSE(log.MarkNow(7)) << "no header there";
}

} // namespace

namespace {

// Power of one frequency in 8-bit audio (Goertzel).
double PowerAt(const std::vector<BYTE>& audio, double hz, std::size_t skip) {
    const double coefficient = 2 * std::cos(2 * 3.14159265358979 * hz / 8000);
    double s1 = 0, s2 = 0;
    for (std::size_t i = skip; i < audio.size(); ++i) {
        const double s = (int(audio[i]) - 128) + coefficient * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}

std::vector<BYTE> Sine(double hz, std::size_t count) {
    std::vector<BYTE> audio(count);
    for (std::size_t i = 0; i < count; ++i)
        audio[i] = BYTE(128 + std::lround(60 * std::sin(2 * 3.14159265358979 * hz * double(i) / 8000)));
    return audio;
}

TEST_F(AudioLogTest, SignalProcessingInvertsTheSpectrumAndFiltersFlatAudio) {
    RecordingLog& log = MakeLog();
    Request(log, 2, SegmentRecord(1, "s"));
    Feed(Sine(1000, 4000));
    Request(log, 1);
    Request(log, 2, SegmentRecord(2, "hum"));
    Feed(Sine(100, 4000));
    Request(log, 1);
    ASSERT_EQ(log.SetMode(AUDIO_MODE_PLAY), AUDIO_MODE_PLAY);
    const auto walked = WalkFile();
    auto play = [&](std::size_t segment) {
        backEnd_->ClearPlayed();
        log.m_chain = 1;
        EXPECT_TRUE(log.OnGotoSegment(walked[segment].position, 255));
        PlayOut();
        return backEnd_->PlayedBytes();
    };
    // Inverted about 3000 Hz, a 1000 Hz tone comes out at 2000 Hz.
    log.m_invertFrequency = 3000;
    log.m_invertMode = 2;
    log.DSPInvertSetup();
    EXPECT_EQ(log.LastIndicator(AUDIO_INDICATOR_INVERT_FREQUENCY), 3000);
    auto out = play(0);
    EXPECT_GT(PowerAt(out, 2000, 400), 20 * PowerAt(out, 1000, 400));
    log.m_invertMode = 0;
    out = play(0);
    EXPECT_GT(PowerAt(out, 1000, 400), 20 * PowerAt(out, 2000, 400)) << "mode 0: as recorded";
    // Flat: the high-pass takes out what lies below the voice.
    const double plain = PowerAt(play(1), 100, 400);
    log.DSPRole(2);
    EXPECT_LT(PowerAt(play(1), 100, 400), plain / 10);
    log.DSPRole(1);
}

class HeardCodes : public CWaveToneDecoder {
public:
    using CWaveToneDecoder::CWaveToneDecoder;
    std::vector<DWORD> values;
    void ReportCode(scan_vfo_record* record) override { values.push_back(record->id.value); }
};

TEST_F(AudioLogTest, AnAttachedToneReaderHearsTheRecordersInput) {
    RecordingLog& log = MakeLog();
    {
        HeardCodes decoder(&log);
        Feed(Sine(100.0, 12000)); // 1.5 s of a 100.0 Hz tone
        EXPECT_EQ(decoder.values, std::vector<DWORD>{1000});
    }
    Feed(Sine(100.0, 800)); // the decoder is gone: nothing may reach it
}

} // namespace

namespace {

// The meter's peaks are fractions of 16-bit full scale.
constexpr double kFullScale = 32768.0;

TEST_F(AudioLogTest, InputGainControlLevelsTheInputBeforeTheRecorderHearsIt) {
    RecordingLog& log = MakeLog();
    const std::vector<BYTE> loud(400, 0xF0); // 112 steps of 256 above the midpoint
    const std::vector<BYTE> quiet(400, 0x84);
    Feed(loud);
    EXPECT_DOUBLE_EQ(log.m_inputLevel, 112 * 256 / kFullScale) << "off: the input passes as it arrives";

    log.AutoGainControl(1, 3072);
    EXPECT_EQ(log.m_inputGainControl, 1);
    EXPECT_EQ(log.m_inputGainLevel, 3072);
    Feed(loud);
    EXPECT_NEAR(log.m_inputLevel, 3072 / kFullScale, 256 / kFullScale)
        << "a loud input falls to the level at once";
    // A quiet input is raised towards the level, a little each block, and never above it.
    double last = 0.0;
    for (int i = 0; i < 40; ++i) {
        Feed(quiet);
        EXPECT_GE(log.m_inputLevel, last);
        last = log.m_inputLevel;
    }
    EXPECT_GT(last, 4 * 256 / kFullScale);
    EXPECT_LE(last, 3072 / kFullScale + 256 / kFullScale);

    log.AutoGainControl(0, 0);
    EXPECT_EQ(log.m_inputGainControl, 0);
    Feed(loud);
    EXPECT_DOUBLE_EQ(log.m_inputLevel, 112 * 256 / kFullScale);
}

} // namespace
