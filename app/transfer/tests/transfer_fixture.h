// A transfer as the program runs one: a private VELTRIM_HOME whose configuration holds the
// rig's section, a Rig over it, a parent window, the transfer module's templates, and a
// recorder that answers every box. Family tests add their emulator's section and port.
#pragma once

#include "mfc/tests/ui_environment.h"

#include "transfer/Load.h"
#include "transfer/transfer_dialogs.h"
#include "transfer/transfer_module.h"

#include "shell/rig.h"

#include "dravik/group_objects.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "engine/scan_api.h"
#include "mfc/wnd.h"
#include "testing/temporary_home.h"
#include "testing/ui/modal_dialog.h"
#include "win/dialogs.h"
#include "win/ini.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

class TransferParentWindow : public CWnd {
public:
    TransferParentWindow() {
        EXPECT_TRUE(CreateEx(0, "TransferParent", "Group", WS_POPUP, CRect(0, 0, 200, 100), nullptr, 0));
    }
};

class TransferFixture : public TemporaryHomeTest {
protected:
    // Configures the rig's section (`settings`: key=value lines) and makes the rig.
    void MakeRig(const std::string& section, int type,
                 const std::vector<std::pair<std::string, std::string>>& settings) {
        const std::string ini = CScanApp::GetScanApp()->ConfigurationFile();
        WritePrivateProfileStringA(section.c_str(), "Type", std::to_string(type).c_str(), ini.c_str());
        for (const auto& [key, value] : settings)
            WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), ini.c_str());
        rig_ = std::make_unique<Rig>(section.c_str(), 1, Radio::CreateRadio(type));
    }
    void SetUp() override { InstallTransferWindows(); }
    void TearDown() override {
        if (rig_) rig_->CloseDevice();
        rig_.reset();
        scan_shutdown();
    }

    // A group of radio type `type` shaped to the radio, every channel empty.
    std::unique_ptr<Group> EmptyGroup(int type) {
        std::unique_ptr<Radio> radio(Radio::CreateRadio(type));
        std::unique_ptr<Group> group(radio->ConstructEmptyGroup(1));
        group->m_radioType = uint16_t(type);
        return group;
    }
    static Chan* ChannelAt(Group& group, std::size_t bank, std::size_t channel) {
        auto* b = dynamic_cast<Bank*>(group.Banks().at(bank));
        return b && channel < b->Channels().size() ? dynamic_cast<Chan*>(b->Channels()[channel]) : nullptr;
    }

    // Runs a whole transfer the way a window does: a context on the stack, the memory map
    // (and any other dialog) answered by `onDialogs`.
    void Upload(Group& group, const std::function<void()>& onDialogs) { Run(group, true, onDialogs); }
    void Download(Group& group, const std::function<void()>& onDialogs) { Run(group, false, onDialogs); }
    // The memory map confirmed for the first `channels` channels.
    static std::function<void()> FirstChannels(int channels) {
        return [channels] {
            WhenShown<CTransferMap>([channels](CTransferMap& map) {
                map.SetDlgItemInt(IDC_MAP_COUNT, UINT(channels), FALSE);
                map.OnOK();
            });
        };
    }

    // Calls `step` every 5 ms on the loop the transfer runs until it answers true. Only the
    // pending timer holds the step, so nothing is left behind once it is done.
    static void PollUntil(std::function<bool()> step) {
        QTimer::singleShot(5, [step] {
            if (!step()) PollUntil(step);
        });
    }

    void Run(Group& group, bool upload, const std::function<void()>& onDialogs) {
        if (onDialogs) onDialogs();
        CMemoryLoader loader;
        if (upload)
            loader.UploadMemory(&group, rig_.get(), nullptr, &parent_);
        else
            loader.DownloadMemory(&group, rig_.get(), nullptr, &parent_);
    }

    DialogRecorder recorder_;
    TransferParentWindow parent_;
    std::unique_ptr<Rig> rig_;
};
