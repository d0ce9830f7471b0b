// The TrunkTracker IV transfer fixture: the GSS scanner emulator on a pseudo-terminal behind
// a rig, a programming session on it, and the commands the scanner saw since a mark.
#pragma once

#include "transfer/tests/transfer_fixture.h"

#include "testing/uniden_gss_emulator.h"

#include <algorithm>

inline constexpr int kTypes[] = {94, 101, 104, 106, 107, 128, 129, 138};

class TtivTransferTest : public TransferFixture {
protected:
    void Connect(int type) {
        scanner_ = std::make_unique<UnidenGssEmulator>(type);
        const std::string ini = CScanApp::GetScanApp()->ConfigurationFile();
        WritePrivateProfileStringA("Ports", "COM7", scanner_->PortPath().c_str(), ini.c_str());
        MakeRig("Scanner", type,
                {{"PortName", "COM7"}, {"Baud", "65535"} /* 115200 */, {"Dbits", "3"}, {"Sbits", "1"}});
    }
    void TearDown() override {
        TransferFixture::TearDown();
        scanner_.reset();
    }
    // A session on the fixture's rig; the scanner's commands are counted from its "PRG".
    CTransfer* Begin(CMemoryLoader& loader, int type, bool write = false) {
        CTransfer* dialog = write ? loader.BeginWriteSession(type, rig_.get(), nullptr, &parent_)
                                  : loader.BeginReadSession(type, rig_.get(), nullptr, &parent_);
        if (dialog == nullptr) ADD_FAILURE() << ::testing::PrintToString(Boxes());
        const std::vector<std::string> commands = scanner_->Commands();
        // From this session's "PRG": a test may run several sessions.
        const auto prg = std::find(commands.rbegin(), commands.rend(), "PRG");
        mark_ = prg == commands.rend() ? commands.size() : std::size_t(commands.rend() - prg - 1);
        return dialog;
    }
    // The commands since the last Since() (or the session's start).
    std::vector<std::string> Since() {
        std::vector<std::string> commands = scanner_->Commands();
        std::vector<std::string> out(commands.begin() + std::ptrdiff_t(std::min(mark_, commands.size())),
                                     commands.end());
        mark_ = commands.size();
        return out;
    }
    static std::vector<std::string> Words(const std::vector<std::string>& commands) {
        std::vector<std::string> words;
        for (const std::string& command : commands) {
            const std::string word = command.substr(0, command.find(','));
            if (words.empty() || words.back() != word) words.push_back(word);
        }
        return words;
    }
    std::vector<std::string> Boxes() const {
        std::vector<std::string> out;
        for (const auto& box : recorder_.Boxes())
            out.push_back(box.caption + ": " + box.text);
        return out;
    }

    std::unique_ptr<UnidenGssEmulator> scanner_;
    std::size_t mark_ = 0;
};
