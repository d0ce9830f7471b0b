// A radio view on the full radio form inside a plain frame, with a rig whose engine counts as
// open for the view's (uncreated) radio frame, a scan list of one bank with two channels,
// a search range and their users, and status records a test fills in.
#pragma once

#include "mfc/tests/ui_environment.h"

#include "radio/RadioFrame.h"
#include "radio/radioview.h"
#include "radio/tests/pane_stand_ins.h"
#include "shell/rig.h"

#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/scan_app.h"
#include "dravik/ui/object_doc.h"
#include "testing/temporary_home.h"
#include "testing/ui/host_frame.h"
#include "win/clock.h"
#include "win/ini.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace radio_view_test {

constexpr uint32_t kTagA = 100, kTagB = 101, kTagRange = 102, kTagBank = 10;
constexpr uint32_t kUserId = 4711;

// Stands in for the radio frame where the view sends its commands to its parent frame.
// Records the commands its view sends up.
class Host : public HostFrame {
public:
    BOOL OnCommand(WPARAM wParam, LPARAM) override {
        commands.push_back(UINT(wParam & 0xFFFF));
        return TRUE;
    }
    std::vector<UINT> commands;
};

// Virtual time for the length of a test.
struct ScopedVirtualClock {
    ScopedVirtualClock() { SetClockSource(&clock); }
    ~ScopedVirtualClock() { SetClockSource(nullptr); }
    VirtualClock clock;
};

class RadioViewFixture : public TemporaryHomeTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.Open(900, 420));
        const std::string ini = CScanApp::GetScanApp()->ConfigurationFile();
        WritePrivateProfileStringA("SIM", "Type", "5", ini.c_str());
        Radio* radio = Radio::CreateRadio(5);
        ASSERT_NE(radio, nullptr);
        radio->capabilities = RADIO_CAP_VHF_UHF;
        radio->signalMinimum = -127;
        rig = new Rig("SIM", 1, radio);
        rig->name = "Scanner 1";
        view = new CRadioView(IDD_RADIO_VIEW);
        ASSERT_TRUE(view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 880, 400), &host,
                                 AFX_IDW_PANE_FIRST));
        view->rig = rig;
        view->OnInitialUpdate();
        for (UINT_PTR id : {1, 2, 4})
            view->KillTimer(id); // the tests drive the refreshes
        view->frame = &frame;
        frame.m_pRig = rig;
        rig->activeWindow = &frame;
        rig->engine = 0x7FFF; // counts as open; every engine call on it fails harmlessly
        BuildScanList();
        engine = std::make_unique<scan_engine>();
        dev = std::make_unique<device>();
        dev->current_vfo.frequency = 145500000;
    }
    void TearDown() override {
        if (view) {
            view->m_pDocument = nullptr;
            view->DestroyWindow();
        }
        delete document;
        host.DestroyWindow();
        ProcessPendingEvents();
        rig->engine = 0;
        rig->activeWindow = nullptr;
        frame.m_pRig = nullptr;
        delete rig;
    }

    void BuildScanList() {
        document = new CRosterDoc;
        ASSERT_TRUE(document->OnNewDocument());
        view->m_pDocument = document;
        auto* group = new Group;
        bank = new Bank;
        bank->m_id = kTagBank;
        group->AddObject(bank, 1);
        channelA = new Chan;
        channelA->m_id = kTagA;
        channelA->m_name = "Tower";
        channelA->m_info = "Airport";
        channelB = new Chan(OBJECT_TYPE_CHAN_ALT);
        channelB->m_id = kTagB;
        channelB->m_name = "Marine 16";
        range = new Range;
        range->m_id = kTagRange;
        range->m_name = "Air band";
        bank->AddObject(channelA, 1);
        bank->AddObject(channelB, 1);
        bank->AddObject(range, 1);
        user = new User;
        user->m_id.value = kUserId;
        user->m_name = "Dispatch";
        bank->AddObject(user, 1);
        slot = new Slot;
        slot->m_object = group;
        document->GetRoster()->AddObject(slot, 1);
        groupRoot.reset(group);
    }

    // Virtual time for the length of a test.
    struct ScopedVirtualClock {
        ScopedVirtualClock() { SetClockSource(&clock); }
        ~ScopedVirtualClock() { SetClockSource(nullptr); }
        VirtualClock clock;
    };

    // The engine status of a refresh in `mode` on channel `tag` with the ID `id`.
    void Status(BYTE mode, uint32_t tag = 0, uint32_t id = 0) {
        engine->mode = mode;
        engine->current.channel_tag = int32_t(tag);
        engine->current.frequency = 145500000;
        engine->current_id = scan_id_record{};
        engine->current_id.value = id;
    }
    void Refresh() { view->RefreshFromStatus(*engine, *dev); }

    RadioServicesKept services; // a test puts its own services in place
    Host host;
    CRadioFrame frame;
    Rig* rig = nullptr;
    CRadioView* view = nullptr;
    CRosterDoc* document = nullptr;
    std::unique_ptr<Group> groupRoot; // the slot's object, owned here (the slot has no file)
    Slot* slot = nullptr;
    Bank* bank = nullptr;
    Chan* channelA = nullptr;
    Chan* channelB = nullptr;
    Range* range = nullptr;
    User* user = nullptr;
    std::unique_ptr<scan_engine> engine;
    std::unique_ptr<device> dev;
};

} // namespace radio_view_test
