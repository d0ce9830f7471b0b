// CMainConfig: the program's Configuration dialog, a launcher whose buttons open Engine's
// configuration dialogs and the core library's audio settings on the configuration file. It
// keeps nothing itself; CVeltrimApp::RunConfiguration shows it (Configuration command) or uses
// it only as the owner of the Device Settings step (the first-run check).
#pragma once

#include "mfc/dialog.h"
#include "toolkit/button.h"

#include <array>
#include <string>

// The GPS pane's view restarts its devices after the Configuration dialog has closed, so they
// reopen with the changed configuration; the pane's view implements it.
class CGpsDeviceRestart {
public:
    virtual ~CGpsDeviceRestart() = default;
    virtual void Restart() = 0;
};

// What a launcher button's bound control is: its id, in the members' order.
inline constexpr UINT kMainConfigButtonIds[] = {28147, 28145, 28146, 28143, 27558, 28144,
                                                28140, 28137, 1685,  28885, 27695};

class CMainConfig : public CDialog {
public:
    explicit CMainConfig(std::string path, CWnd* parent = nullptr);

    // Bound only when the template has the control (see kMainConfigButtonIds).
    std::array<CXTPButton, std::size(kMainConfigButtonIds)> m_buttons;
    std::string m_path;

    void OnAlarmSettings();
    void OnDeviceSettings();
    void OnDialUpSettings();
    void OnMultiRadio();
    void OnSpecialSettings();
    void OnUserDefinedFields();
    void OnGlobalAudioSettings();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    DECLARE_MESSAGE_MAP()

private:
    // Engine's configuration dialog of that kind on the file; its answer is not used.
    void RunEngineConfiguration(int kind);
};
