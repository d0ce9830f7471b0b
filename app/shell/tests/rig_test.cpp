// The rig: which window owns the radio as windows attach and detach, and what the rig keeps
// in step around Engine's calls (handles, engine mode, current tuning record).
#include "ui_environment.h"

#include "dravik/scan_app.h"
#include "mfc/wnd.h"
#include "shell/resource.h"
#include "shell/rig.h"
#include "testing/scan_program_builder.h"
#include "testing/temporary_home.h"
#include "win/ini.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A window that logs the pause and resume commands it receives, with the rig's owner at the
// moment each arrives.
class FakeWindow : public CWnd {
public:
    // Takes the address of the fixture's rig pointer, not the rig, so the window follows when a
    // test replaces the rig. A real window is created because resume commands are posted and need
    // a handle to arrive at.
    FakeWindow(std::string name, std::vector<std::string>* log, Rig** rig)
        : name_(std::move(name)), log_(log), rig_(rig) {
        EXPECT_TRUE(CreateEx(0, "Fake", name_.c_str(), WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    }
    const std::string& Name() const { return name_; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        // The two commands are logged and end here; everything else gets the normal CWnd handling.
        if (message == WM_COMMAND && (wParam == ID_PAUSE_SCANNING || wParam == ID_RESUME_SCANNING)) {
            const CWnd* owner = (*rig_)->activeWindow;
            // The cast gives null both for no owner and for an owner that is not a FakeWindow;
            // either is logged as "none".
            const auto* fake = dynamic_cast<const FakeWindow*>(owner);
            // With a closed rig a line reads "W1 pause (owner W1)". With an open one the busy
            // reason follows after a colon, so a test can see what a paused window would tell its
            // user.
            log_->push_back(name_ + (wParam == ID_PAUSE_SCANNING ? " pause" : " resume") + " (owner " +
                            (fake ? fake->Name() : std::string("none")) + ")" +
                            ((*rig_)->IsOpen() ? ": " + (*rig_)->BusyReason() : std::string()));
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }

private:
    std::string name_;
    std::vector<std::string>* log_;
    Rig** rig_;
};

class RigTest : public TemporaryHomeTest {
protected:
    void SetUp() override {
        ini_ = CScanApp::GetScanApp()->ConfigurationFile();
        // Written before the rig is made, because the constructor reads the radio's section.
        WritePrivateProfileStringA("SIM", "Type", "1", ini_.c_str());
        rig = new Rig("SIM", 1, Radio::CreateRadio(1));
    }
    // The rig holds plain pointers to its windows, so each is detached while both still exist.
    // Detaching a window that was never attached is allowed, so no test has to keep count.
    void TearDown() override {
        for (auto& window : windows)
            rig->DetachWindow(window.get());
        delete rig;
    }
    // The fixture keeps each window to the end of the test, so one that has been detached can
    // still show a wrongly sent command. The unique_ptr keeps its address fixed as the vector
    // grows.
    FakeWindow* Window(const std::string& name) {
        windows.push_back(std::make_unique<FakeWindow>(name, &log, &rig));
        return windows.back().get();
    }
    bool Attached(CWnd* window) const {
        for (CWnd* w : rig->windows)
            if (w == window) return true;
        return false;
    }

    std::string ini_;
    // Owned by the fixture. A test that deletes it has to put a new rig here, since TearDown uses
    // it.
    Rig* rig = nullptr;
    // One log for all windows keeps the order between them. It is declared before the windows and
    // so is destroyed after them, which matters because they write to it.
    std::vector<std::string> log;
    std::vector<std::unique_ptr<FakeWindow>> windows;
};

TEST_F(RigTest, OwnershipMovesToEachNewWindowAndBackAlongTheChain) {
    FakeWindow* w1 = Window("W1");
    FakeWindow* w2 = Window("W2");
    FakeWindow* w3 = Window("W3");
    // AttachWindow answers 0 when the window is accepted and 1 when it is refused.
    EXPECT_EQ(rig->AttachWindow(int(IDR_RADIO_CONTROL), w1), 0);
    EXPECT_TRUE(log.empty()); // nobody to pause
    EXPECT_EQ(rig->AttachWindow(27299, w2), 0);
    EXPECT_EQ(rig->AttachWindow(27301, w3), 0);
    // Each old owner is paused synchronously, before the new window takes over.
    EXPECT_EQ(log, (std::vector<std::string>{"W1 pause (owner W1)", "W2 pause (owner W2)"}));
    EXPECT_EQ(rig->activeWindow, w3);
    EXPECT_EQ(rig->activeTag, 27301);

    log.clear();
    EXPECT_EQ(rig->AttachWindow(27301, w3), 0); // the owner again: nothing changes, nothing sent
    EXPECT_TRUE(log.empty());

    // Owner and tag go back to W2 within the call, but the resume command waits in the message
    // queue. That is why the log is still empty until RunUntil lets messages through.
    EXPECT_EQ(rig->DetachWindow(w3), 0);
    EXPECT_EQ(rig->activeWindow, w2);
    EXPECT_EQ(rig->activeTag, 27299);
    EXPECT_TRUE(log.empty()) << "the resume is posted, not sent";
    ASSERT_TRUE(RunUntil([&] { return log.size() == 1; }));
    EXPECT_EQ(log[0], "W2 resume (owner W2)");

    EXPECT_EQ(rig->DetachWindow(w2), 0);
    ASSERT_TRUE(RunUntil([&] { return log.size() == 2; }));
    EXPECT_EQ(log[1], "W1 resume (owner W1)");
    EXPECT_EQ(rig->activeTag, int(IDR_RADIO_CONTROL));

    // With no window left there is nobody to resume, and the tag returns to 0.
    EXPECT_EQ(rig->DetachWindow(w1), 0);
    EXPECT_EQ(rig->activeWindow, nullptr);
    EXPECT_EQ(rig->activeTag, 0);
}

TEST_F(RigTest, ASecondWindowOfAKindAndAnEleventhWindowAreRefusedWithoutChangingTheOwner) {
    FakeWindow* radio = Window("radio");
    ASSERT_EQ(rig->AttachWindow(int(IDR_RADIO_CONTROL), radio), 0);
    // The kind is told by the tag: a different window under a tag already in use is refused. The
    // empty log shows that the owner is not paused for an attempt that fails.
    EXPECT_EQ(rig->AttachWindow(int(IDR_RADIO_CONTROL), Window("second radio")), 1);
    EXPECT_EQ(rig->activeWindow, radio);
    EXPECT_TRUE(log.empty());

    // Starts at 1 because the radio window already holds a slot. Each window gets its own tag, so
    // none is refused for its kind.
    for (int i = 1; i < kRigWindowSlots; ++i)
        ASSERT_EQ(rig->AttachWindow(30000 + i, Window("w" + std::to_string(i))), 0);
    CWnd* owner = rig->activeWindow;
    log.clear();
    FakeWindow* eleventh = Window("eleventh");
    // Tag 31000 is new to the rig, so only the lack of a free slot can cause this refusal.
    EXPECT_EQ(rig->AttachWindow(31000, eleventh), 1);
    EXPECT_EQ(rig->RefusalReason(31000, eleventh), "SIM is in use by 10 windows");
    EXPECT_EQ(rig->activeWindow, owner);
    EXPECT_FALSE(Attached(eleventh));
    EXPECT_TRUE(log.empty());
}

TEST_F(RigTest, RefusalsAndPausesNameTheKindOfWindowThatHoldsTheRig) {
    rig->device = 3; // open, as far as the reasons go; closed again before the windows leave
    FakeWindow* analyzer = Window("analyzer");
    FakeWindow* scope = Window("scope");
    // RefusalReason asks without attaching; an empty text means the window would be accepted.
    EXPECT_EQ(rig->RefusalReason(27299, analyzer), "");
    ASSERT_EQ(rig->AttachWindow(27299, analyzer), 0);
    EXPECT_EQ(rig->BusyReason(), "SIM is in use by the RF Spectrum Analyzer");
    ASSERT_EQ(rig->AttachWindow(27301, scope), 0);
    // The old owner, paused while it still holds the rig, reads who takes it.
    EXPECT_EQ(
        log, std::vector<std::string>{"analyzer pause (owner analyzer): SIM is in use by the RF Band Scope"});
    EXPECT_EQ(rig->BusyReason(), "SIM is in use by the RF Band Scope");
    // A window of a kind already there is refused, naming that window, whoever owns the rig.
    EXPECT_EQ(rig->RefusalReason(27299, scope), "SIM is in use by the RF Spectrum Analyzer");
    // The scope is attached already, but under 27301. Asking for 27299 while the analyzer holds it
    // is refused all the same.
    EXPECT_EQ(rig->AttachWindow(27299, scope), 1);
    EXPECT_EQ(rig->RefusalReason(27301, scope), "") << "attached already";
    EXPECT_EQ(rig->RefusalReason(int(IDR_RADIO_CONTROL), Window("radio")), "");
    // With the analyzer gone the band scope takes the rig under the analyzer's tag, and is
    // still named as what it is.
    rig->DetachWindow(analyzer);
    FakeWindow* radio = Window("radio");
    ASSERT_EQ(rig->AttachWindow(int(IDR_RADIO_CONTROL), radio), 0);
    // The scope, still attached under 27301, takes the rig back from the radio window. The active
    // tag becomes 27299, while the reason goes by the kind it first attached as.
    ASSERT_EQ(rig->AttachWindow(27299, scope), 0);
    EXPECT_EQ(log.back(), "radio pause (owner radio): SIM is in use by the RF Band Scope");
    EXPECT_EQ(rig->activeTag, 27299);
    EXPECT_EQ(rig->BusyReason(), "SIM is in use by the RF Band Scope");
    // A tag with no name of its own is accepted and described only as another window.
    ASSERT_EQ(rig->AttachWindow(31000, Window("unknown")), 0);
    EXPECT_EQ(rig->BusyReason(), "SIM is in use by another window");
    // A device of 0 means closed, and that is reported ahead of any owner, although windows are
    // still attached.
    rig->device = 0;
    EXPECT_EQ(rig->BusyReason(), "SIM is not open");
}

TEST_F(RigTest, AWindowLeavingWhileAnotherOwnsTheRigLeavesTheOwnerAndNeverResumesAGoneWindow) {
    FakeWindow* w1 = Window("W1");
    FakeWindow* w2 = Window("W2");
    FakeWindow* w3 = Window("W3");
    rig->AttachWindow(1, w1);
    rig->AttachWindow(2, w2);
    rig->AttachWindow(3, w3);
    log.clear();
    // Takes W2 out of the middle of the chain; W3 keeps the rig and its tag.
    rig->DetachWindow(w2); // not the owner
    EXPECT_EQ(rig->activeWindow, w3);
    EXPECT_EQ(rig->activeTag, 3);
    rig->DetachWindow(w3); // hands back past the gone W2, to W1
    ASSERT_TRUE(RunUntil([&] { return !log.empty(); }));
    // Only one resume arrives, and it goes to W1. W2 still exists in the fixture, so a command
    // sent to it would be logged.
    EXPECT_EQ(log, (std::vector<std::string>{"W1 resume (owner W1)"}));
}

TEST_F(RigTest, DetachingAnUnknownWindowStillClosesAnIdleRigAndClearsTheRedialFlag) {
    CScanApp::GetScanApp()->WriteProfileInt("SIM", "ModemRedialArmed", 1);
    EXPECT_EQ(rig->DetachWindow(Window("stranger")), 0);
    // The default of -1 tells a flag that was written back as 0 from a key that is missing.
    EXPECT_EQ(CScanApp::GetScanApp()->GetProfileIntA("SIM", "ModemRedialArmed", -1), 0);
    EXPECT_FALSE(rig->IsOpen());
}

TEST_F(RigTest, AFailedEngineCreationOrDeviceOpenLeavesTheRigClosed) {
    Rig missing("NOSUCH", 2, Radio::CreateRadio(1));
    ScanProgramBuilder builder;
    builder.AddSingle(145500000);
    const ScanProgramImage image = builder.Build();
    const uint32_t status = missing.CreateEngine(image.Program(), nullptr);
    // Bit 0x8000 in a returned status marks failure.
    EXPECT_NE(status & 0x8000u, 0u);
    EXPECT_EQ(missing.engine, 0);
    EXPECT_EQ(missing.engineMode, 0);
    EXPECT_FALSE(missing.IsOpen());
    // No window was ever attached, so asking about null would match the absent owner; the answer
    // is still no, because there is no engine.
    EXPECT_FALSE(missing.IsEngineOpenFor(nullptr));

    const uint32_t open = missing.OpenDevice(nullptr);
    EXPECT_NE(open & 0x8000u, 0u);
    EXPECT_EQ(missing.device, 0);
    EXPECT_FALSE(missing.IsOpen());
}

TEST_F(RigTest, RecordsAndEngineModeFollowTheCallsWhateverEngineAnswers) {
    // Nothing is open: Engine answers every call with its bad-handle status.
    scan_vfo_record record{};
    record.frequency = 145500000;
    // The call fails with 0x8B00, yet the record is kept as the current one: storing does not wait
    // for success.
    EXPECT_EQ(rig->StoreVfoRecord(&record), 0x8B00u);
    EXPECT_EQ(uint32_t(rig->currentRecord.frequency), 145500000u);

    ::device status{};
    // A different frequency in the caller's buffer would show up in the current record if a failed
    // read were copied.
    status.current_vfo.frequency = 7000000;
    EXPECT_NE(rig->DeviceStatus(&status), 0u);
    EXPECT_EQ(uint32_t(rig->currentRecord.frequency), 145500000u) << "a failed status read keeps the record";

    engine_command_block block{};
    block.op = 8;
    rig->EngineCommand(&block);
    EXPECT_EQ(rig->engineMode, 0);
    for (uint8_t op : {9, 19}) {
        // Reset for each op, so that 19 has to set the mode itself and does not pass on what 9
        // left. Op 8 above leaves the mode at 0.
        rig->engineMode = 0;
        block.op = op;
        EXPECT_NE(rig->EngineCommand(&block), 0u);
        EXPECT_EQ(rig->engineMode, 1) << "op " << int(op);
    }

    struct SpectrumCase {
        uint8_t byte88;
        uint8_t mode;
    };
    // Byte 88 of the record picks the mode: 0 gives 3, anything else tried gives 4. The 255 shows
    // that the test is for nonzero, not for 1.
    for (const SpectrumCase c : {SpectrumCase{0, 3}, SpectrumCase{1, 4}, SpectrumCase{255, 4}}) {
        scan_vfo_record sweep{};
        reinterpret_cast<uint8_t*>(&sweep)[88] = c.byte88;
        // Each sweep gets its own frequency, 100000000, 100000001 and 100000255, so a record left
        // from the case before cannot pass.
        sweep.frequency = 100000000 + c.byte88;
        rig->Spectrum(&sweep);
        EXPECT_EQ(rig->engineMode, c.mode) << int(c.byte88);
        EXPECT_EQ(uint32_t(rig->currentRecord.frequency), uint32_t(sweep.frequency));
    }
}

TEST_F(RigTest, ConstructionReadsTheRadioSectionAndViewType) {
    WritePrivateProfileStringA("AUDIO", "AudioInput", "-3", ini_.c_str());
    WritePrivateProfileStringA("AUDIO", "Option3", "1", ini_.c_str());
    CScanApp::GetScanApp()->WriteProfileInt("AUDIO", "ViewType", 0);
    Radio* browsing = Radio::CreateRadio(1);
    // Set before the rig is built, because the constructor works out browseOnly and ViewType from
    // the radio's flags.
    browsing->flags |= RADIO_FLAG_BROWSE_ONLY;
    Rig audio("AUDIO", 3, browsing);
    // The stored -3 comes back as -1. AudioMonitor and AudioDSPRole have no key in this section,
    // so -4 and 1 are the values a rig starts with.
    EXPECT_EQ(audio.AudioInput, -1);
    EXPECT_EQ(audio.AudioMonitor, -4);
    EXPECT_EQ(audio.AudioDSPRole, 1);
    EXPECT_EQ(audio.Option3, 1);
    EXPECT_EQ(audio.browseOnly, 255);
    // The section says 0, but a browse-only radio gets 1 regardless.
    EXPECT_EQ(audio.ViewType, 1);

    Rig scanning("SCANVIEW", 4, Radio::CreateRadio(1));
    CScanApp::GetScanApp()->WriteProfileInt("SCANVIEW2", "ViewType", 0);
    Rig scanning2("SCANVIEW2", 5, Radio::CreateRadio(1));
    EXPECT_EQ(scanning2.ViewType, 0);
    // The section still holds 0, as the rig before this one showed; the global setting overrides
    // it, so the next rig gets 1.
    CScanApp::GetScanApp()->WriteProfileInt("Settings", "DisableScanMode", 1);
    Rig disabled("SCANVIEW2", 6, Radio::CreateRadio(1));
    EXPECT_EQ(disabled.ViewType, 1);
}

TEST_F(RigTest, SpanAndScopeSettingsOutliveTheRig) {
    rig->SpanParm.frequency = 88000000;
    rig->SpanParm.info_text[15] = 'x';
    rig->ScopeParm.step = 12500;
    // Only a new rig can show that the values were stored and read back; the old object would
    // still hold them in memory.
    delete rig;
    rig = new Rig("SIM", 1, Radio::CreateRadio(1));
    EXPECT_EQ(uint32_t(rig->SpanParm.frequency), 88000000u);
    EXPECT_EQ(rig->SpanParm.info_text[15], 'x');
    EXPECT_EQ(uint32_t(rig->ScopeParm.step), 12500u);
}

TEST_F(RigTest, TheRigListFollowsConstructionAndDeletion) {
    auto* second = new Rig("SECOND", 2, Radio::CreateRadio(2));
    ASSERT_EQ(RigList().size(), 2u);
    EXPECT_EQ(RigList()[0], rig);
    EXPECT_EQ(RigList()[1], second);
    // Removed here because TearDown deletes only the fixture's own rig.
    delete second;
    EXPECT_EQ(RigList(), std::vector<Rig*>{rig});
}

TEST_F(RigTest, TheToneReaderIsTheOneWhoseConnectionNamesThisRadio) {
    // Reader 1 listens to radio 2 (OTHER), reader 2 to radio 1 (SIM); radio 3 has a reader
    // whose section is no tone reader.
    const char* entries[][3] = {
        {"Orvane", "ToneReadersInstalled", "3"},
        {"Radios", "Radio#1", "SIM"},
        {"Radios", "Radio#2", "OTHER"},
        {"Radios", "Radio#3", "THIRD"},
        {"Connections", "Reader#1", "Radio#2"},
        {"Connections", "Reader#2", "Radio#1"},
        {"Connections", "Reader#3", "Radio#3"},
        {"ToneReaders", "Reader#1", "DC440"},
        {"ToneReaders", "Reader#2", "DC442"},
        {"ToneReaders", "Reader#3", "GPSREADER"},
        {"DC440", "Type", "13"},
        {"DC442", "Type", "12"},
        {"GPSREADER", "Type", "24"},
    };
    for (const auto& entry : entries)
        WritePrivateProfileStringA(entry[0], entry[1], entry[2], ini_.c_str());
    // The reader is looked up during construction, so the rig made in SetUp, before these keys
    // existed, has to be replaced.
    delete rig;
    rig = new Rig("SIM", 1, Radio::CreateRadio(1));
    ASSERT_NE(rig->toneReader, nullptr);
    EXPECT_EQ(rig->toneReader->type, 12);
    EXPECT_EQ(rig->toneReaderSection, "DC442");

    // The names compare exactly: "sim" is another radio.
    Rig lower("sim", 2, Radio::CreateRadio(1));
    EXPECT_EQ(lower.toneReader, nullptr);
    EXPECT_EQ(lower.toneReaderSection, "");
    Rig third("THIRD", 3, Radio::CreateRadio(1));
    // The section name is recorded even though its type yields no reader, so a filled
    // toneReaderSection does not mean that toneReader is set.
    EXPECT_EQ(third.toneReader, nullptr);
    EXPECT_EQ(third.toneReaderSection, "GPSREADER");

    // Only the installed readers are looked at.
    WritePrivateProfileStringA("Orvane", "ToneReadersInstalled", "1", ini_.c_str());
    // With one reader installed only Reader#1 is considered, and that listens to OTHER. SIM's own
    // reader is the second, beyond the limit.
    Rig limited("SIM", 4, Radio::CreateRadio(1));
    EXPECT_EQ(limited.toneReader, nullptr);
}

// Band and rig names become file names: separators and characters a file name may not hold
// are replaced, never dropped, so that "VHF/UHF" and "VHFUHF" stay two files.
TEST(SafeFileNameTest, SeparatorsAndForbiddenCharactersAreReplaced) {
    const std::pair<const char*, const char*> cases[] = {
        {"Occupancy Study - Air/Marine", "Occupancy Study - Air_Marine"},
        {"..\\up", "_._up"},
        {"a:b*c?d\"e<f>g|h", "a_b_c_d_e_f_g_h"},
        {"SIMVHF-1", "SIMVHF-1"},
        {"", ""},
    };
    for (const auto& [name, safe] : cases)
        EXPECT_EQ(SafeFileName(name), safe) << name;
}

} // namespace
