// The recorder's binding: the radio's status reports become segment requests (open, update,
// close), on crafted engine and device records with a recorder that notes its requests, and
// the default recording file the constructor seeds.
#include "ui_environment.h"

#include "dravik/scan_app.h"
#include "engine/scan_api.h"
#include "shell/audio_rec.h"
#include "shell/rig.h"
#include "testing/scan_program_builder.h"
#include "testing/temporary_home.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Copies the bytes of value to a byte offset inside a record. T fixes how many bytes are written,
// so callers name it whenever the width matters. Going through memcpy allows odd offsets such as
// 361 or 1447. Nothing checks the range: offset plus sizeof(T) must stay within the record.
template <typename T, typename Record> void Put(Record& record, std::size_t offset, T value) {
    std::memcpy(reinterpret_cast<BYTE*>(&record) + offset, &value, sizeof value);
}

struct Request {
    int code;
    std::uint64_t time;
    std::string text1;
    DWORD frequency;
    bool operator==(const Request& other) const { return code == other.code; }
};

// Notes every request and plays the recorder's state: recording while a segment is open.
class NotingRec : public CAudioRec {
public:
    // Role and mode are set here because the recorder ignores reports without them: a live role,
    // or mode 0 on device reports, yields no requests at all.
    explicit NotingRec(const char* name) : CAudioRec(std::string(name) + "_AudioRecorder", name) {
        m_role = AUDIO_ROLE_RECORDER;
        m_mode = AUDIO_MODE_RECORD;
    }
    // Copies what the tests check out of the record, since the pointer is not kept: the frequency
    // at offset 4 and the zero-terminated first text at 53. The state then follows the request, 1
    // to idle and 2 or 8 to recording, so the next report finds a segment open or not. An update,
    // code 4, leaves the state alone.
    int ProcessRequest(int code, const dal* record, std::uint64_t time) override {
        DWORD hz;
        std::memcpy(&hz, record->bytes + 4, 4);
        requests.push_back({code, time, reinterpret_cast<const char*>(record->bytes + 53), hz});
        if (code == 1) m_state = AUDIO_STATE_IDLE;
        if (code == 2 || code == 8) m_state = AUDIO_STATE_RECORDING;
        return 0;
    }
    void AnticipateNewChannel(DWORD) override {}
    std::vector<int> Codes() const {
        std::vector<int> codes;
        for (const Request& r : requests)
            codes.push_back(r.code);
        return codes;
    }
    std::vector<Request> requests;
};

// One engine report: what the engine and the caller's record say.
struct Hit {
    // The defaults form a report that opens a segment. Each test changes only the fields it is
    // about.
    BYTE request = 2;
    BYTE mode = 5;
    DWORD hz = 155000000;
    DWORD channel = 7;
    DWORD id = 100;
    DWORD airMs = 100; // since the transmission began
    WORD hold = 0;     // offset 407 minus the countdown (modes 6 and 27)
    int rig = 0;       // which radio reports
};

class AudioRecTest : public TemporaryHomeTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(WriteSampleConfiguration(CScanApp::GetScanApp()->ConfigurationFile()));
        rigs[0] = new Rig("SIMVHF-1", 1, Radio::CreateRadio(1));
        rigs[1] = new Rig("SIMVHF-2", 2, Radio::CreateRadio(1));
    }
    void TearDown() override {
        delete rigs[0];
        delete rigs[1];
        // Comes after both rigs are deleted. If SetUp stopped at its assertion, the pointers are
        // still null and deleting them does nothing.
        scan_shutdown();
    }
    // Builds both records from zero for each report, so nothing carries over between reports
    // except what the recorder itself remembers. The text at offset 53 of the caller's record
    // stays empty.
    void Report(NotingRec& rec, const Hit& hit) {
        scan_engine e{};
        dal d{};
        Put<BYTE>(e, 312, hit.mode);
        Put<DWORD>(e, 361, hit.channel);
        // The start is stored as a tick in the past. Unsigned wrap does no harm: a later reading
        // minus this value still gives airMs.
        Put<DWORD>(e, 184, scan_timer_read() - hit.airMs);
        // Only the difference from the 1000 at offset 286 matters: a hold of 499 is stored as
        // 1499.
        Put<WORD>(e, 407, WORD(1000 + hit.hold));
        Put<WORD>(e, 286, WORD(1000));
        Put<std::uint64_t>(e, 152, kStart);
        Put<std::uint64_t>(e, 160, kEnd);
        Put<DWORD>(d, 4, hit.hz);
        Put<DWORD>(d, 16, hit.id);
        rec.LogEngineStatus(rigs[hit.rig], &d, &e, hit.request);
    }
    // The two times differ in their low halves, which shows which one a request carries, and have
    // a nonzero high half, so a cut to 32 bits would fail the comparison.
    static constexpr std::uint64_t kStart = 0x0000000500000001ull;
    static constexpr std::uint64_t kEnd = 0x0000000500009999ull;
    Rig* rigs[2]{};
};

TEST_F(AudioRecTest, EngineReportsOpenUpdateAndCloseSegments) {
    const Hit hit;
    Hit newId = hit;
    newId.id = 200;
    // Differs from newId only in air time, 5000 ms against 100, so MinAirTime has to lie between
    // the two for the cases below to come out as listed.
    Hit lateId = newId;
    lateId.airMs = 5000;
    Hit kind8 = hit;
    kind8.request = 8;
    Hit kind8LateId = lateId;
    kind8LateId.request = 8;
    Hit second = hit;
    second.rig = 1;
    Hit idle = hit;
    idle.mode = 0;
    Hit other = hit;
    other.request = 3;
    Hit nearEnd = hit;
    // Only modes 6 and 27 are given a hold here. The pair 499 and 500 sits on either side of the
    // closing limit.
    nearEnd.mode = 6;
    nearEnd.hold = 499;
    Hit ended = nearEnd;
    ended.hold = 500;
    Hit mode27 = ended;
    mode27.mode = 27;

    // Every open from no segment closes first; the base takes a close with nothing open.
    const struct {
        const char* name;
        std::vector<Hit> hits;
        std::vector<int> codes;
    } cases[] = {
        {"the same hit twice", {hit, hit}, {1, 2}},
        {"new ID within MinAirTime updates", {hit, newId}, {1, 2, 4}},
        {"new ID after MinAirTime reopens", {hit, lateId}, {1, 2, 1, 2}},
        {"kind 8: updated, then reopened", {kind8, kind8LateId, kind8LateId}, {1, 8, 4, 1, 8}},
        {"8 then 2 reopens without a close", {kind8, hit}, {1, 8, 2}},
        {"2 then 8 closes first", {hit, kind8}, {1, 2, 1, 1, 8}},
        {"a second radio waits for the close", {hit, second, idle, second}, {1, 2, 1, 1, 2}},
        {"a request other than 2 or 8 closes", {hit, other}, {1, 2, 1}},
        {"mode 6 holds below 500", {nearEnd, nearEnd}, {1, 2}},
        {"mode 6 closes at 500", {nearEnd, ended}, {1, 2, 1}},
        {"mode 27 closes at 500", {nearEnd, mode27}, {1, 2, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new recorder for each case starts with no segment, which is why the lists begin with
        // 1. In "2 then 8", the reports give 1, 2 for the open, 1 for the close, then 1, 8 for the
        // new open.
        NotingRec rec("SIMVHF-1");
        for (const Hit& h : c.hits)
            Report(rec, h);
        EXPECT_EQ(rec.Codes(), c.codes);
    }
}

TEST_F(AudioRecTest, AHoldOfFiveHundredClosesWithTheEnginesEndTime) {
    NotingRec rec("SIMVHF-1");
    Hit hit;
    hit.mode = 27;
    // One short of the limit, so this report still opens a segment in mode 27 rather than closing.
    hit.hold = 499;
    Report(rec, hit);
    ASSERT_EQ(rec.requests.back().code, 2);
    EXPECT_EQ(rec.requests.back().time, kStart) << "a segment opens at the transmission's start";
    hit.hold = 500;
    Report(rec, hit);
    ASSERT_EQ(rec.requests.back().code, 1);
    EXPECT_EQ(rec.requests.back().time, kEnd);
    EXPECT_EQ(rec.LastRequest(), 1);
}

// Up to and including 30 MHz the label has six decimals, above it four, so 30000001 reads 30.0000.
// With m_hfInMHz at 0, 7100000 is written in kHz with three decimals, 7100.000. The numeric
// frequency in the request keeps the exact value even where the label drops the last hertz.
TEST_F(AudioRecTest, AnEmptyFirstTextTakesTheFormattedFrequency) {
    const struct {
        DWORD hz;
        int hfInMHz;
        const char* text;
    } cases[] = {
        {30000000, 255, "30.000000"},
        {30000001, 255, "30.0000"},
        {7100000, 255, "7.100000"},
        {7100000, 0, "7100.000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hz);
        NotingRec rec("SIMVHF-1");
        rec.m_hfInMHz = BYTE(c.hfInMHz);
        Hit hit;
        hit.hz = c.hz;
        Report(rec, hit);
        ASSERT_EQ(rec.requests.back().code, 2);
        EXPECT_EQ(rec.requests.back().text1, c.text);
        EXPECT_EQ(rec.requests.back().frequency, c.hz);
    }
}

TEST_F(AudioRecTest, AnUpdateKeepsTheFrequencyLabelAndAnUnchangedReportSendsNothing) {
    NotingRec rec("SIMVHF-1");
    Hit hit;
    Report(rec, hit);
    Report(rec, hit);
    EXPECT_EQ(rec.Codes(), (std::vector<int>{1, 2})) << "an empty text stands for the label it got";
    // The third report changes only the ID and its text is empty again, so the label in the update
    // has to come from what the recorder kept.
    hit.id = 200;
    Report(rec, hit);
    ASSERT_EQ(rec.requests.back().code, 4);
    EXPECT_EQ(rec.requests.back().text1, "155.0000");
}

// One recorder goes through all the steps: the live role and then the inhibit flag leave the list
// empty, and with both undone the same report opens a segment, which shows that nothing else was
// holding it back.
TEST_F(AudioRecTest, ReportsTheRecorderCannotUseAreDropped) {
    NotingRec rec("SIMVHF-1");
    rec.m_role = AUDIO_ROLE_LIVE;
    Report(rec, Hit{});
    rec.m_role = AUDIO_ROLE_RECORDER;
    rec.m_inhibit = 1;
    Report(rec, Hit{});
    EXPECT_TRUE(rec.requests.empty());
    rec.m_inhibit = 0;
    Report(rec, Hit{});
    rec.LogEngineStatus(rigs[0], nullptr, nullptr, 2);
    EXPECT_EQ(rec.Codes(), (std::vector<int>{1, 2, 1})) << "null records close";
    EXPECT_EQ(rec.m_dal.bytes[33], 0) << "and clear the description";
}

TEST_F(AudioRecTest, DeviceReportsFollowTheSquelch) {
    struct Step {
        BYTE squelch;
        BYTE signal;
        DWORD id;
        BYTE mode;
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
        std::vector<int> codes;
    } cases[] = {
        {"open, same, close", {{1, 0, 1, 1}, {1, 0, 1, 1}, {0, 0, 1, 1}}, {1, 2, 1}},
        {"a new signal level updates", {{1, 50, 1, 1}, {1, 60, 1, 1}}, {1, 2, 4}},
        {"a new ID updates", {{1, 50, 1, 1}, {1, 50, 2, 1}}, {1, 2, 4}},
        {"not recording: nothing", {{1, 50, 1, 0}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NotingRec rec("SIMVHF-1");
        for (const Step& s : c.steps) {
            // Overrides the recording mode set by the constructor, so a step with mode 0 reaches a
            // recorder that is not recording.
            rec.m_mode = s.mode;
            device v{};
            dal d{};
            Put<BYTE>(v, 205, s.squelch);
            Put<BYTE>(v, 206, s.signal);
            Put<DWORD>(v, 1447, s.id);
            Put<DWORD>(v, 1463, 162550000);
            Put<DWORD>(v, 1483, 3);
            Put<WORD>(v, 1533, 2500);
            rec.LogDeviceStatus(rigs[0], &d, &v, 2);
        }
        EXPECT_EQ(rec.Codes(), c.codes);
    }
    // Request 8 opens with that code here too. The word at 1533 of the device record turns up at
    // 208 of the recorder's own record, and the recorder's name fills the description at 33.
    NotingRec rec("SIMVHF-1");
    device v{};
    dal d{};
    Put<BYTE>(v, 205, 1);
    Put<DWORD>(v, 1463, 162550000);
    Put<WORD>(v, 1533, 2500);
    rec.LogDeviceStatus(rigs[0], &d, &v, 8);
    WORD invert;
    std::memcpy(&invert, rec.m_dal.bytes + 208, 2);
    EXPECT_EQ(invert, 2500);
    EXPECT_STREQ(reinterpret_cast<const char*>(rec.m_dal.bytes + 33), "SIMVHF-1");
    EXPECT_EQ(rec.LastRequest(), 8);
}

TEST_F(AudioRecTest, TheDefaultRecordingFileIsSeededWithModeOne) {
    CScanApp* app = CScanApp::GetScanApp();
    const struct {
        const char* section;
        const char* file;
    } cases[] = {
        {"Radio1_AudioRecorder", "RADIO1_AUDIO.QWQ"},
        {"Plain", "PLAIN.QWQ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        CAudioRec rec(c.section, "Radio");
        EXPECT_EQ(app->GetProfileStringA(c.section, "RecordingFile"), app->MakeDocPath(c.file));
        // The fallback 0 differs from the expected 1, so a missing entry would fail. The same
        // holds for the fallback 9 further down, where a stored 0 is expected.
        EXPECT_EQ(app->GetProfileIntA(c.section, "Mode", 0), 1);
    }
    // The leading dot and both slashes become underscores, the second dot stays, and the rest is
    // upper-cased: "../up/Radio" turns into "_._UP_RADIO". The suffix "_AudioRecorder" shortens to
    // "_AUDIO".
    EXPECT_EQ(CAudioRec::DefaultRecordingFile("../up/Radio_AudioRecorder"),
              app->MakeDocPath("_._UP_RADIO_AUDIO.QWQ"))
        << "a rig's name does not leave the documents folder";
    // Both entries exist before the recorder is constructed, so its defaults must fill gaps only
    // and leave the stored file and mode as they are.
    app->WriteProfileStringA("Kept_AudioRecorder", "RecordingFile", "mine.qwq");
    app->WriteProfileInt("Kept_AudioRecorder", "Mode", 0);
    CAudioRec kept("Kept_AudioRecorder", "Kept");
    EXPECT_EQ(app->GetProfileStringA("Kept_AudioRecorder", "RecordingFile"), "mine.qwq");
    EXPECT_EQ(app->GetProfileIntA("Kept_AudioRecorder", "Mode", 9), 0);
}

TEST_F(AudioRecTest, SegmentControlFollowsTheRadiosCapabilities) {
    const struct {
        DWORD capabilities;
        int control;
    } cases[] = {{0x100 | 0x80, 4}, {0x80, 2}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.capabilities);
        NotingRec rec("SIMVHF-1");
        rec.m_pRig = rigs[0];
        rigs[0]->radio->capabilities = c.capabilities;
        rec.SetupRecordSettings();
        EXPECT_EQ(rec.File()->SegmentControl, c.control);
    }
    // Without a rig there are no capabilities to read, and the control stays 0. Once bound, a
    // change of the monitor line is passed on to the rig.
    NotingRec unbound("SIMVHF-1");
    unbound.SetupRecordSettings();
    EXPECT_EQ(unbound.File()->SegmentControl, 0);
    unbound.m_pRig = rigs[0];
    unbound.ChangeMonitorOutputLine(6);
    EXPECT_EQ(rigs[0]->AudioMonitor, 6);
}

} // namespace
