// A radio view on its own (no frame, no engine) over a rig whose radio description the test
// shapes: capability word, band table, steps, knob descriptors, filters. A form with every
// receiver knob is registered for the control tests.
#pragma once

#include "mfc/tests/ui_environment.h"

#include "radio/radioview.h"
#include "shell/rig.h"

#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "mfc/resources.h"
#include "testing/temporary_home.h"
#include "testing/ui/host_frame.h"
#include "win/dialogs.h"
#include "win/ini.h"

#include <gtest/gtest.h>

#include <span>
#include <string>

namespace radio_view_test {

constexpr UINT kKnobForm = 29991; // every receiver knob and the entry controls

inline void FillKnobForm(CResourceModule& m) {
    DialogTemplate form{"", 0, 0, 400, 120, WS_CHILD};
    const auto knob = [](UINT id, int x, int y) { return dlg::Control("", id, "TiKnob", 0, x, y, 28, 28); };
    form.Add(knob(IDC_RV_TUNING_KNOB, 5, 5))
        .Add(dlg::EditText(IDC_RV_FREQUENCY_ENTRY, 40, 5, 60, 12))
        .Add(dlg::Control("", IDC_RV_MAIN_DISPLAY, "TiSevenSegmentAnalog", 0, 40, 20, 80, 20))
        .Add(dlg::EditText(IDC_RV_STEP_ENTRY, 130, 5, 40, 12));
    const UINT knobs[] = {
        IDC_RV_SQUELCH_KNOB,  IDC_RV_VOLUME_KNOB,        IDC_RV_BFO_KNOB,   IDC_RV_GAIN_KNOB,
        IDC_RV_FILTER_KNOB,   IDC_RV_FILTER_SELECT_KNOB, IDC_RV_NOTCH_KNOB, IDC_RV_VOICE_INVERSION_KNOB,
        IDC_RV_IF_SHIFT_KNOB, IDC_RV_ATTACK_KNOB,        IDC_RV_HANG_KNOB,  IDC_RV_DECAY_KNOB,
        IDC_RV_VSC_KNOB};
    int x = 5;
    for (UINT id : knobs) {
        form.Add(knob(id, x, 60));
        x += 30;
    }
    m.AddDialog(kKnobForm, form);
}
inline ResourceModuleRegistration knobForm("RadioViewKnobForm", &FillKnobForm);

inline std::string ItemText(const CWnd& window, UINT id) {
    CString text;
    window.GetDlgItemText(int(id), text);
    return text.c_str();
}

class RadioViewTuningFixture : public TemporaryHomeTest {
protected:
    void SetUp() override { ASSERT_TRUE(host.Open(900, 420)); }
    void TearDown() override {
        CloseView();
        host.DestroyWindow();
        ProcessPendingEvents();
        delete rig;
    }

    // A rig on section "SIM" whose radio (type 5's description) has these capabilities and,
    // when given, this band table.
    Radio& MakeRig(DWORD capabilities, std::span<const FrequencyBand> bands = {}) {
        const std::string ini = CScanApp::GetScanApp()->ConfigurationFile();
        WritePrivateProfileStringA("SIM", "Type", "5", ini.c_str());
        Radio* radio = Radio::CreateRadio(5);
        radio->capabilities = capabilities;
        radio->bands = bands;
        rig = new Rig("SIM", 1, radio);
        return *radio;
    }

    CRadioView* OpenView(UINT form = IDD_RADIO_VIEW) {
        view = new CRadioView(form);
        if (!view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 880, 400), &host,
                          AFX_IDW_PANE_FIRST)) {
            ADD_FAILURE() << "the view was not created";
            return view = nullptr;
        }
        view->rig = rig;
        view->OnInitialUpdate();
        return view;
    }
    void CloseView() {
        if (view) view->DestroyWindow();
        view = nullptr;
    }

    // Manual mode on VFO 0 at `hz`, as after the operator touched a control.
    void TuneVfo(DWORD hz, DWORD step = 0) {
        view->m_device.current_vfo.frequency = hz;
        view->m_device.current_vfo.step = step;
        ASSERT_TRUE(view->EnterManualMode());
        view->m_vfo[0].frequency = hz;
        if (step) view->m_vfo[0].step = step;
    }
    scan_vfo_record& Vfo() { return view->m_vfo[view->m_activeVfo]; }
    static int Profile(const char* key, int fallback = -1) {
        return CScanApp::GetScanApp()->GetProfileIntA("SIM", key, fallback);
    }

    HostFrame host;
    Rig* rig = nullptr;
    CRadioView* view = nullptr;
    DialogRecorder recorder;
};

} // namespace radio_view_test
