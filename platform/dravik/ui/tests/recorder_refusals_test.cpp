// The recorder's transport and file commands that cannot run say why in the main window's status
// bar, through what the audio windows' module installs, besides the beep.
#include "mfc/tests/ui_environment.h"

#include "dravik/audio_file.h"
#include "dravik/tests/audio_log_fixture.h"
#include "dravik/ui/audio_dialogs.h"
#include "win/dialogs.h"

#include "refusal_frame.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <functional>
#include <unistd.h>

namespace {

class RecorderRefusalsTest : public AudioLogFixture {
protected:
    // The base SetUp runs first, and TearDown undoes the two in the opposite order.
    // InstallAudioDialogs puts in place the route by which the recorder's refusals reach the
    // status bar.
    void SetUp() override {
        AudioLogFixture::SetUp();
        InstallAudioDialogs();
    }
    void TearDown() override {
        // The hook belongs to the class, not to one recorder, so it would outlast this test if it
        // were left set.
        CAudioLog::s_refusal = nullptr;
        AudioLogFixture::TearDown();
    }
    // A recorder whose file holds three segments, playing back the first.
    RecordingLog& PlayingThreeSegments() {
        // Each turn numbers its segment i + 1, so the file holds segments 1, 2 and 3 before
        // playback starts.
        RecordingLog& log = MakeLog();
        for (int i = 0; i < 3; ++i) {
            Request(log, 2, SegmentRecord(DWORD(i + 1), "s"));
            Feed(Tone(80, 1));
            Request(log, 1);
        }
        // An EXPECT, since gtest's ASSERT macros return without a value and so cannot be used in a
        // function that returns a reference.
        EXPECT_EQ(log.SetMode(AUDIO_MODE_PLAY), AUDIO_MODE_PLAY);
        return log;
    }
    // A recorder with no recording file.
    RecordingLog& WithoutAFile() {
        // Changed before MakeLog, so that the new recorder meets this entry; the loop over the
        // cases writes path_ back afterwards.
        app_->WriteProfileStringA(kSection, "RecordingFile", "");
        return MakeLog();
    }
    // One segment whose count took in 1 of its 10 bytes, and a data end near the 4 GiB end of
    // the positions in a sparse file.
    void WriteFarDataEnd() {
        {
            // The inner block ends the file object's life before the same file is patched through
            // a raw descriptor below.
            CAudioFile file;
            ASSERT_EQ(file.Open(path_, PcmFormat(8000, 8)), AUDIO_FILE_OK);
            ASSERT_EQ(file.SegmentStart(SegmentRecord(1, "s"), 1), AUDIO_FILE_OK);
            const BYTE audio[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
            ASSERT_EQ(file.SegmentAppend(audio, 10), AUDIO_FILE_OK);
        }
        const int fd = ::open(path_.c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        BYTE value[4];
        // The buffer holds just this one field, hence offset 0 here; the field's place in the file
        // is given to pwrite.
        SetField(value, {0, 4}, 1);
        EXPECT_EQ(::pwrite(fd, value, 4, 50 + wlseg_field::AudioBytes.offset), 4);
        SetField(value, {0, 4}, 0xFFFF0100u);
        EXPECT_EQ(::pwrite(fd, value, 4, audio_file_header::DataEnd.offset), 4);
        // Grows the file to the data end just written, 0xFFFF0100, which is 65280 bytes short of 4
        // GiB. The size and the header then agree, and the added range reads as zeros without
        // being written.
        EXPECT_EQ(::ftruncate(fd, 0xFFFF0100), 0);
        ::close(fd);
    }
    // Members are built before SetUp and destroyed after TearDown, so the frame is there for as
    // long as the refusal hook is set.
    RefusalFrame main_;
    DialogRecorder sounds_;
};

TEST_F(RecorderRefusalsTest, ARefusedCommandSaysWhyInTheStatusBar) {
    const struct {
        const char* what;
        std::function<void()> act;
        std::string reason;
    } cases[] = {
        {"forward past the last segment",
         [this] {
             RecordingLog& log = PlayingThreeSegments();
             // Moves on from the first segment, where forward would still have somewhere to go.
             // This press must not beep itself, as one beep is expected for the whole case.
             log.OnEndButton();
             log.OnForwardButton();
         },
         "The last segment of the file is reached"},
        {"back before the first segment", [this] { PlayingThreeSegments().OnBackButton(); },
         "The first segment of the file is reached"},
        {"a position where no segment begins",
         [this] { PlayingThreeSegments().OnGotoSegment(DWORD(7), BYTE(255)); },
         "Play refused: no segment of TEST_AUDIO begins there"},
        {"play without a file", [this] { WithoutAFile().OnPlayButton(); },
         "Play refused: no recording file is open"},
        {"rewind without a file", [this] { WithoutAFile().OnRewindButton(); }, "No recording file is open"},
        {"erase without a file", [this] { WithoutAFile().OnFileErase(); },
         "Erase refused: no recording file is open"},
        {"zeroize without a file", [this] { WithoutAFile().OnFileZeroize(); },
         "Zeroize refused: no recording file is open"},
        {"a file that is no recording",
         [this] {
             // The temporary stream is closed at the end of this statement, so the text is on disk
             // before MakeLog runs.
             std::ofstream(path_) << "not a recording";
             MakeLog();
         },
         "is not a recording file or is damaged: it is not used"},
        {"a recording whose data end lies near 4 GiB, far past its last segment",
         [this] {
             WriteFarDataEnd();
             MakeLog();
         },
         "it is not used (its data end lies further past its last segment than an interrupted recording "
         "leaves)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sounds_.Clear();
        c.act();
        // The reason need only be part of the message. The status bar is not cleared between
        // cases, but no reason in the table is contained in another, so an old message cannot pass
        // for a new one.
        EXPECT_NE(MainStatusMessage().find(c.reason), std::string::npos) << MainStatusMessage();
        EXPECT_EQ(sounds_.MessageBeeps().size(), 1u) << "and a beep";
        // The recorder goes before its file is removed, and the two profile entries are then
        // rewritten so that the next case starts from the same values.
        log_.reset();
        std::remove(path_.c_str());
        app_->WriteProfileStringA(kSection, "RecordingFile", path_.c_str());
        app_->WriteProfileInt(kSection, "Mode", 1);
    }
}

} // namespace
