// A transfer against the Trunk Tracker emulator on a pseudo-terminal that the configuration's
// port map names "COM7": the bank selection answered, and the boxes that are not the
// transfer's own questions.
#pragma once

#include "transfer/tests/transfer_fixture.h"

#include "dravik/id_record.h"
#include "testing/uniden_tt_emulator.h"

#include <memory>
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
            if (box.caption != "Erase Radio Memory?" && box.caption != "Group Replacement" &&
                box.caption != "Transfer Complete")
                out.push_back(box.caption + ": " + box.text);
        return out;
    }
    static Bank* BankAt(Group& group, std::size_t index) {
        return dynamic_cast<Bank*>(group.Banks().at(index));
    }

    // Silence, garbage and a vanished port in turn, a transfer of bank A each: the operator is
    // told, the group keeps what it held and the parent window takes input again.
    void ExpectTroubleEndsTheTransferCleanly(bool upload) {
        enum class Trouble { silence, garbage, vanished };
        for (const Trouble trouble : {Trouble::silence, Trouble::garbage, Trouble::vanished}) {
            SCOPED_TRACE(int(trouble));
            recorder_.Clear();
            rig_->CloseDevice();
            if (trouble == Trouble::vanished) {
                scanner_.Vanish();
            } else {
                rig_->OpenDevice(&parent_);
                ASSERT_TRUE(rig_->IsOpen());
                scanner_.SetFault(trouble == Trouble::silence ? RadioEmulator::Fault::silence
                                                              : RadioEmulator::Fault::garbage);
            }
            std::unique_ptr<Group> group = EmptyGroup(type_);
            BankAt(*group, 0)->m_name = "KEPT";
            ChannelAt(*group, 0, 0)->parm.frequency = 154430000;
            Banks({0}, false)();
            CMemoryLoader loader;
            loader.SetReplyTimeout(250); // the failures come quickly
            if (upload)
                EXPECT_NO_THROW(loader.UploadMemory(group.get(), rig_.get(), nullptr, &parent_));
            else
                EXPECT_NO_THROW(loader.DownloadMemory(group.get(), rig_.get(), nullptr, &parent_));
            EXPECT_FALSE(recorder_.Boxes().empty()) << "the operator is told";
            EXPECT_EQ(BankAt(*group, 0)->m_name, "KEPT") << "nothing lost";
            EXPECT_EQ(ChannelAt(*group, 0, 0)->parm.frequency, 154430000u);
            EXPECT_TRUE(parent_.IsWindowEnabled());
            scanner_.SetFault(RadioEmulator::Fault::none);
        }
    }

    // A slot the scanner will not give stops the upload there with the reason shown: the slots
    // after it would hold what the group had before, so the transfer must not read on, nor say
    // it is complete. The second bank trunks (Type II) with IDs in slots A1 and A4, A3 is
    // refused, and the third bank's first channel holds a frequency that must not be read.
    void ExpectARefusedIdSlotStopsTheUpload() {
        const std::unique_ptr<Radio> radio(Radio::CreateRadio(type_));
        const int laterMemory = 2 * radio->totalChannels / radio->banks + radio->firstChannel;
        UnidenTtEmulator::Bank second;
        second.trunk_code = 1;
        second.trunking = true;
        second.ids["A1"] = {"004567", "", false};
        second.ids["A4"] = {"004570", "", false};
        scanner_.SetBank(1, second);
        UnidenTtEmulator::Memory later;
        later.frequency = 460000000;
        scanner_.SetMemory(laterMemory, later);
        scanner_.RefuseIdSlot("A3");

        std::unique_ptr<Group> group = EmptyGroup(type_);
        Upload(*group, Banks({1, 2}, false));
        EXPECT_FALSE(Errors().empty()) << "the operator reads why the upload stopped";
        for (const auto& box : recorder_.Boxes())
            EXPECT_NE(box.caption, "Transfer Complete");
        Bank* bank = BankAt(*group, 1);
        ASSERT_GE(bank->Users().size(), 1u);
        EXPECT_EQ(dynamic_cast<User*>(bank->Users()[0])->m_id.value, 4567u) << "the slots before it are read";
        EXPECT_EQ(ChannelAt(*group, 2, 0)->parm.frequency, 0u) << "no bank after it is read";
    }

    UnidenTtEmulator scanner_;
    std::string model_;
    int type_;
};
