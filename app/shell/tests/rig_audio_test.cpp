// The rig's audio recorder: binding and unbinding, and the status hand-over, on a closed rig
// and on the simulated VHF receiver with its device open and with an engine running.
#include "ui_environment.h"

#include "dravik/mixer.h"
#include "dravik/scan_app.h"
#include "engine/scan_api.h"
#include "shell/audio_rec.h"
#include "shell/rig.h"
#include "testing/scan_program_builder.h"
#include "testing/temporary_home.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

namespace {

// One entry per status call, in the order the rig made them. The tag is copied into a string, so
// an entry doesn't depend on the record's memory after the call returns.
struct HandOver {
    bool engine;    // LogEngineStatus, else LogDeviceStatus
    bool hasRecord; // a dal record came
    bool hasStatus; // a device or engine record came
    BYTE flag;
    std::string tag; // bytes 53.. of the record, up to its zero
    // The tag fills bytes 53 to 68 and its zero sits at 69, so this is byte 70. If all twenty
    // letters of a long tag were copied, an 'R' would land here, and cutting the string off at 69
    // would not reveal it.
    BYTE after;      // the record's byte after the tag's terminating zero
};

// Stands in for a real recorder. Both status calls end in Note with only the engine field telling
// them apart, so a test can check which of the two the rig chose.
class RecordingRec : public CAudioRec {
public:
    explicit RecordingRec(const char* name) : CAudioRec(std::string(name) + "_AudioRecorder", name) {}
    int LogDeviceStatus(Rig*, const dal* record, const device* status, BYTE flag) override {
        Note(false, record, status != nullptr, flag);
        return 0;
    }
    int LogEngineStatus(Rig*, const dal* record, const scan_engine* status, BYTE flag) override {
        Note(true, record, status != nullptr, flag);
        return 0;
    }
    void ProcessSpecial(int code) override { specials.push_back(code); }

    std::vector<HandOver> handOvers;
    std::vector<int> specials;

private:
    // Without a record the tag stays empty and the byte after it zero, which is what the expected
    // entries for record-less calls rely on.
    void Note(bool engine, const dal* record, bool status, BYTE flag) {
        HandOver h{engine, record != nullptr, status, flag, "", 0};
        if (record) {
            h.tag = reinterpret_cast<const char*>(record->bytes + 53);
            h.after = record->bytes[53 + 17];
        }
        handOvers.push_back(h);
    }
};

class RigAudioTest : public TemporaryHomeTest {
protected:
    void SetUp() override {
        // The sample configuration: two simulated receivers.
        ASSERT_TRUE(WriteSampleConfiguration(CScanApp::GetScanApp()->ConfigurationFile()));
        // If the assertion above fails, rig stays null and the delete in TearDown does nothing.
        rig = new Rig("SIMVHF-1", 1, Radio::CreateRadio(1));
    }
    void TearDown() override {
        delete rig;
        scan_shutdown();
    }
    Rig* rig = nullptr;
};

// Recorders are locals of the test body, so they are destroyed before TearDown deletes the rig.
TEST_F(RigAudioTest, BindingRoutesTheLinesOnceAndUnbindingLetsGo) {
    EXPECT_EQ(rig->AudioLogQuery(), 1) << "no recorder";
    // Three different values, so a line routed to the wrong field of the recorder shows up.
    rig->AudioInput = 3;
    rig->AudioMonitor = 7;
    rig->AudioDSPRole = 2;
    RecordingRec first("SIMVHF-1");
    // With a recorder bound, AudioLogQuery answers this value instead of the 1 it gives without
    // one.
    first.m_lastRequest = 8;
    EXPECT_EQ(rig->BindAudioLog(nullptr, &first), &first);
    EXPECT_EQ(rig->AudioOutput, CMixer::MapInputToOutput(3));
    EXPECT_EQ(first.m_audioInput, 3);
    EXPECT_EQ(first.m_audioOutput, rig->AudioOutput);
    EXPECT_EQ(first.m_audioMonitor, 7);
    EXPECT_EQ(first.m_dspRole, 2);
    EXPECT_EQ(first.m_role, AUDIO_ROLE_RECORDER);
    EXPECT_EQ(rig->AudioLogQuery(), 8);

    RecordingRec second("SIMVHF-1");
    // Changed between the two binds so that a second routing would be visible: the first recorder
    // must still hold 3, and the refused one its unrouted -1.
    rig->AudioInput = 5;
    EXPECT_EQ(rig->BindAudioLog(nullptr, &second), &first) << "the first recorder stays";
    EXPECT_EQ(second.m_audioInput, -1);
    EXPECT_EQ(first.m_audioInput, 3);

    UnbindAudioLog(&second); // no rig holds it
    EXPECT_EQ(rig->GetAudioLog(), &first);
    UnbindAudioLog(&first);
    EXPECT_EQ(rig->GetAudioLog(), nullptr);

    {
        // Never unbound by hand: the end of this scope destroys it, and that alone must clear the
        // rig's pointer.
        RecordingRec third("SIMVHF-1");
        rig->BindAudioLog(nullptr, &third);
        EXPECT_EQ(third.m_audioInput, 5) << "a new binding routes the lines again";
    }
    EXPECT_EQ(rig->GetAudioLog(), nullptr) << "a recorder that goes away lets go of its rig";
}

TEST_F(RigAudioTest, AClosedRigHandsOverNothingButFlagOneAndTheTagIsSixteenCharacters) {
    RecordingRec recorder("SIMVHF-1");
    rig->LogStatus(nullptr, 7); // no recorder yet: nothing
    rig->BindAudioLog(nullptr, &recorder);
    rig->LogStatusTagged("ABCDEFGHIJKLMNOPQRST", 5);
    rig->LogStatusTagged(nullptr, 5);
    rig->LogStatusTagged("short", 5);
    ASSERT_EQ(recorder.handOvers.size(), 3u);
    for (const HandOver& h : recorder.handOvers) {
        EXPECT_FALSE(h.engine);
        EXPECT_FALSE(h.hasRecord) << "a closed rig hands over null records";
        EXPECT_FALSE(h.hasStatus);
        EXPECT_EQ(h.flag, 1) << "whatever flag the caller gave";
    }

    // The second argument picks the code the recorder gets: 1 arrives as 6, and 0 as 1.
    rig->SetAudioLogMode(0, 1);
    rig->SetAudioLogMode(0, 0);
    EXPECT_EQ(recorder.specials, (std::vector<int>{6, 1}));
    UnbindAudioLog(&recorder);
}

TEST_F(RigAudioTest, AnOpenDeviceHandsOverItsStatusTheTagAndAFinalFlagOneBeforeClosing) {
    RecordingRec recorder("SIMVHF-1");
    rig->BindAudioLog(nullptr, &recorder);
    // Bit 0x8000 in the answer marks a failed open.
    ASSERT_EQ(rig->OpenDevice(nullptr) & 0x8000u, 0u);
    rig->LogStatusTagged("ABCDEFGHIJKLMNOPQRST", 5);
    rig->LogStatusTagged(nullptr, 6);
    rig->CloseDevice();
    rig->LogStatus(nullptr, 4); // closed now
    // Four entries from three logging calls, because CloseDevice adds the third itself. The
    // twenty-letter tag is cut to sixteen, a null tag becomes sixteen spaces, and the flag 4 given
    // after closing arrives as 1.
    const std::vector<HandOver> expected{
        {false, true, true, 5, "ABCDEFGHIJKLMNOP", 0},
        {false, true, true, 6, "                ", 0},
        {false, false, true, 1, "", 0}, // the last word before the handle goes
        {false, false, false, 1, "", 0},
    };
    // Has to stop the test on a mismatch, since the loop below indexes both lists by the expected
    // size.
    ASSERT_EQ(recorder.handOvers.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const HandOver& h = recorder.handOvers[i];
        const HandOver& e = expected[i];
        EXPECT_EQ(std::tie(h.engine, h.hasRecord, h.hasStatus, h.flag, h.tag, h.after),
                  std::tie(e.engine, e.hasRecord, e.hasStatus, e.flag, e.tag, e.after))
            << "hand-over " << i;
    }
    UnbindAudioLog(&recorder);
}

TEST_F(RigAudioTest, AnEngineOfADirectAudioRadioFeedsTheRecorderAndReportsBeforeItGoes) {
    ASSERT_NE(rig->radio->flags & RADIO_FLAG_DIRECT_AUDIO, 0u);
    ASSERT_EQ(rig->AudioInput, -5) << "the sample radio's audio comes from its driver";
    RecordingRec recorder("SIMVHF-1");
    rig->BindAudioLog(nullptr, &recorder);
    // Set after the bind, so the 11025 and 16 checked below reach the recorder through
    // CreateEngine and not through the binding.
    rig->radio->driverAudioRate = 11025;
    rig->radio->driverAudioBits = 16;

    ScanProgramBuilder builder;
    builder.AddSingle(162400000);
    const ScanProgramImage image = builder.Build();
    const uint32_t engine = rig->CreateEngine(image.Program(), nullptr);
    ASSERT_EQ(engine & 0x8000u, 0u) << std::hex << engine;
    EXPECT_EQ(recorder.m_driverFed, 255);
    EXPECT_EQ(recorder.m_driverFormat[0], 11025u);
    EXPECT_EQ(recorder.m_driverFormat[1], 16u);

    // Three letters are padded with thirteen spaces to the full sixteen.
    rig->LogStatusTagged("hit", 3);
    // Adds the second entry itself, a flag 1 without a record, and also leaves the rig closed
    // without a call to CloseDevice.
    rig->DestroyEngine();
    ASSERT_EQ(recorder.handOvers.size(), 2u);
    EXPECT_TRUE(recorder.handOvers[0].engine);
    EXPECT_EQ(recorder.handOvers[0].flag, 3);
    EXPECT_EQ(recorder.handOvers[0].tag, "hit             ");
    EXPECT_TRUE(recorder.handOvers[1].engine) << "the engine still ran when the recorder heard";
    EXPECT_FALSE(recorder.handOvers[1].hasRecord);
    EXPECT_EQ(recorder.handOvers[1].flag, 1);
    EXPECT_FALSE(rig->IsOpen());
    UnbindAudioLog(&recorder);
}

} // namespace
