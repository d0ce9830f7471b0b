// A transfer against the Trunk Tracker emulator on a pseudo-terminal that the configuration's
// port map names "COM7": the bank selection answered, and the boxes that are not the
// transfer's own questions.
#pragma once

#include "transfer_fixture.h"

#include "testing/uniden_tt_emulator.h"

#include <string>
#include <vector>

class UnidenTtTransferFixture : public TransferFixture {
protected:
    UnidenTtTransferFixture(const std::string& model, int kind, int type)
        : scanner_(model, kind), model_(model), type_(type) {}

    void SetUp() override {
        TransferFixture::SetUp();
        scanner_.ReportChannelFlags(true);
        const std::string ini = CScanApp::GetScanApp()->ConfigurationFile();
        WritePrivateProfileStringA("Ports", "COM7", scanner_.PortPath().c_str(), ini.c_str());
        MakeRig(model_, type_, {{"PortName", "COM7"}, {"Baud", "9600"}});
    }

    // The bank selection with banks `banks` (0-based) ticked and the settings box as given.
    static std::function<void()> Banks(std::vector<int> banks, bool settings) {
        return [=] {
            WhenShown<CBankSelect>([=](CBankSelect& select) {
                for (int i = 0; i < 20; ++i)
                    select.CheckDlgButton(int(IDC_BANK_FIRST) + i, BST_UNCHECKED);
                for (int i : banks)
                    select.CheckDlgButton(int(IDC_BANK_FIRST) + i, BST_CHECKED);
                select.CheckDlgButton(IDC_BANK_SETTINGS, settings ? BST_CHECKED : BST_UNCHECKED);
                select.OnOK();
            });
        };
    }
    std::vector<std::string> Errors() const {
        std::vector<std::string> out;
        for (const auto& box : recorder_.Boxes())
            if (box.caption != "Erase Radio Memory?" && box.caption != "Group Replacement")
                out.push_back(box.caption + ": " + box.text);
        return out;
    }
    static Bank* BankAt(Group& group, std::size_t index) {
        return dynamic_cast<Bank*>(group.Banks().at(index));
    }

    UnidenTtEmulator scanner_;
    std::string model_;
    int type_;
};
