// The AOR family transfers (AR8000, AR8200) against their emulators: the radio on a
// pseudo-terminal behind a rig, the AOR options answered, the boxes the operator saw, and the
// family procedure run on its own against a faulty radio.
#pragma once

#include "transfer/tests/transfer_fixture.h"

#include "testing/radio_emulator.h"

#include <functional>
#include <string>
#include <vector>

template <typename Emulator> class AorTransferTest : public TransferFixture {
protected:
    AorTransferTest(const char* rigName, int type) : rigName_(rigName), type_(type) {}

    void SetUp() override {
        TransferFixture::SetUp();
        const std::string ini = CScanApp::GetScanApp()->ConfigurationFile();
        WritePrivateProfileStringA("Ports", "COM7", radio_.PortPath().c_str(), ini.c_str());
        MakeRig(rigName_, type_, {{"PortName", "COM7"}, {"Baud", "9600"}, {"Dbits", "3"}, {"Sbits", "1"}});
    }

    // The AOR options with the three parts chosen, then the memory map for `channels`.
    static std::function<void()> Options(bool channels, bool searchBanks, bool settings, int count) {
        return [=] {
            WhenShown<CAORTransferOptions>([=](CAORTransferOptions& options) {
                options.CheckDlgButton(IDC_AOR_CHANNELS, channels);
                options.CheckDlgButton(IDC_AOR_SEARCH_BANKS, searchBanks);
                options.CheckDlgButton(IDC_AOR_SETTINGS, settings);
                if (channels) FirstChannels(count)();
                options.OnOK();
            });
        };
    }
    std::vector<std::string> Boxes() const {
        std::vector<std::string> out;
        // Not the line that ends every completed upload.
        for (const auto& box : recorder_.Boxes())
            if (box.caption != "Transfer Complete") out.push_back(box.caption + ": " + box.text);
        return out;
    }

    // Readies `loader` to run the family procedure on its own over the rig, with the context's
    // pauses and reply time-out shortened, so a faulty radio's retries run out quickly.
    void UseFaultyRadio(CMemoryLoader& loader, RadioEmulator::Fault fault) {
        ASSERT_EQ(rig_->OpenDevice(&parent_) & 0x8000u, 0u);
        radio_.SetFault(fault);
        // The operator goes on past each failing command (Abort would end the transfer here).
        for (int i = 0; i < 20; ++i)
            recorder_.ScriptAnswer(IDIGNORE);
        loader.UseRig(rig_.get());
        loader.m_link.pause = [](DWORD) {};
        loader.SetReplyTimeout(40);
        loader.m_radio = Radio::CreateRadio(type_);
    }

    const char* rigName_;
    int type_;
    Emulator radio_;
};
