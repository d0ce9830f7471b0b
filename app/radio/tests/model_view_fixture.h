// The fixture of the model-view tests: a host frame, a rig on the simulated VHF receiver and
// views opened the way the radio frame opens them, with manual-mode entries counted.
#pragma once

#include "mfc/tests/ui_environment.h"

#include "radio/model_views.h"
#include "shell/rig.h"

#include "dravik/scan_app.h"
#include "mfc/resources.h"
#include "testing/temporary_home.h"
#include "testing/ui/host_frame.h"
#include "testing/ui/screenshot.h"
#include "win/ini.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

// Counts the manual-mode entries a handler makes (the base's body belongs to another unit).
struct ManualCounter {
    virtual ~ManualCounter() = default;
    int manualEntries = 0;
};

template <class View> class Counted : public View, public ManualCounter {
public:
    bool EnterManualMode() override {
        ++manualEntries;
        return View::EnterManualMode();
    }
};

class ModelViewTest : public TemporaryHomeTest {
public:
    void SetUp() override {
        ASSERT_TRUE(host.Open(1000, 720));
        const std::string ini = CScanApp::GetScanApp()->ConfigurationFile();
        WritePrivateProfileStringA("SIM", "Type", "1", ini.c_str());
        rig = std::make_unique<Rig>("SIM", 1, Radio::CreateRadio(1));
    }
    void TearDown() override {
        CloseView();
        host.DestroyWindow();
        ProcessPendingEvents();
    }

    template <class View> View* Open(View* created) {
        CloseView();
        view = created;
        if (!view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 980, 700), &host,
                          AFX_IDW_PANE_FIRST)) {
            ADD_FAILURE() << "the view was not created";
            view = nullptr;
            return nullptr;
        }
        view->rig = rig.get();
        view->OnInitialUpdate();
        // Already in manual mode: entering it again leaves the VFO records as they are.
        view->m_vfoMode = 0xFF;
        return created;
    }
    template <class View> Counted<View>* Open() { return Open(new Counted<View>); }
    void CloseView() {
        if (view) view->DestroyWindow();
        view = nullptr;
    }

    CInstrumentCtrl* Control(UINT id) {
        auto* control = dynamic_cast<CInstrumentCtrl*>(view->GetDlgItem(int(id)));
        EXPECT_NE(control, nullptr) << id;
        return control;
    }
    long SliderPosition(UINT id) { return Control(id)->GetLongProperty(switch_slider::kPosition); }
    // The operator moves a selector: its position, then its event.
    void MoveSlider(UINT id, long position) {
        Control(id)->InvokeMethod(switch_slider::kSetPositionNoEvent, {(long long)position});
        EventArgs none;
        EXPECT_TRUE(view->OnControlEvent(id, 1, none)) << id;
    }
    void FlipRocker(UINT id, bool on) {
        Control(id)->SetBoolProperty(switch_toggle::kActive, on);
        EventArgs none;
        EXPECT_TRUE(view->OnControlEvent(id, 2, none)) << id;
    }
    void Command(UINT id) { view->SendMessage(WM_COMMAND, id, 0); }
    scan_vfo_record& ActiveRecord() { return view->m_vfo[view->m_activeVfo]; }
    // The open panel on its form's size (with room for the scroll bars), against its golden.
    void ExpectPanelScreenshot(const char* name, UINT form) {
        const DialogTemplate* dialog = AfxFindDialogTemplate(form);
        ASSERT_NE(dialog, nullptr) << name;
        const CSize size = AfxDialogTemplateSize(*dialog, view);
        view->GetWidget()->resize(size.cx + 24, size.cy + 24);
        ExpectScreenshot(view->GetWidget(), name);
    }
    int ManualEntries() {
        auto* counter = dynamic_cast<ManualCounter*>(view);
        return counter ? counter->manualEntries : -1;
    }

    HostFrame host;
    std::unique_ptr<Rig> rig;
    CRadioView* view = nullptr;
};

using Opener = std::function<CRadioView*(ModelViewTest&)>;
template <class View> Opener OpenerOf() {
    return [](ModelViewTest& t) -> CRadioView* { return t.Open<View>(); };
}
