// The recorder's transport and file commands that cannot run say why in the main window's status
// bar, through what the audio windows' module installs, besides the beep.
#include "mfc/tests/ui_environment.h"

#include "dravik/tests/audio_log_fixture.h"
#include "dravik/ui/audio_dialogs.h"
#include "win/dialogs.h"

#include "refusal_frame.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

namespace {

class RecorderRefusalsTest : public AudioLogFixture {
protected:
    void SetUp() override {
        AudioLogFixture::SetUp();
        InstallAudioDialogs();
    }
    void TearDown() override {
        CAudioLog::s_refusal = nullptr;
        AudioLogFixture::TearDown();
    }
    // A recorder whose file holds three segments, playing back the first.
    RecordingLog& PlayingThreeSegments() {
        RecordingLog& log = MakeLog();
        for (int i = 0; i < 3; ++i) {
            Request(log, 2, SegmentRecord(DWORD(i + 1), "s"));
            Feed(Tone(80, 1));
            Request(log, 1);
        }
        EXPECT_EQ(log.SetMode(AUDIO_MODE_PLAY), AUDIO_MODE_PLAY);
        return log;
    }
    // A recorder with no recording file.
    RecordingLog& WithoutAFile() {
        app_->WriteProfileStringA(kSection, "RecordingFile", "");
        return MakeLog();
    }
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
             std::ofstream(path_) << "not a recording";
             MakeLog();
         },
         "is not a recording file or is damaged: it is not used"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sounds_.Clear();
        c.act();
        EXPECT_NE(MainStatusMessage().find(c.reason), std::string::npos) << MainStatusMessage();
        EXPECT_EQ(sounds_.MessageBeeps().size(), 1u) << "and a beep";
        log_.reset();
        std::remove(path_.c_str());
        app_->WriteProfileStringA(kSection, "RecordingFile", path_.c_str());
        app_->WriteProfileInt(kSection, "Mode", 1);
    }
}

} // namespace
