// CSpecialConfig: the settings that apply to every radio (minimum air time, the name shown for
// UTC, two window options) and "Reset All". scan_config_special fills it, runs it and saves
// what it returns; a confirmed reset removes the configuration file and the application's
// profile and ends the program.
#pragma once

#include "engine/engine_api.h"
#include "mfc/dialog.h"

#include <functional>
#include <string>

class ENGINE_API CSpecialConfig : public CDialog {
public:
    explicit CSpecialConfig(CWnd* parent = nullptr);

    UINT m_minAirTime;
    std::string m_timeZoneName;
    int m_minimizeWindows;
    int m_simpleMode;

    // "Reset All": ends the dialog with its button's number, nothing exchanged.
    void OnReset();

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    DECLARE_MESSAGE_MAP()
};

extern "C" {
// 1 when the settings were saved, else the dialog's result (2 for Cancel); a confirmed reset
// does not return.
ENGINE_API int scan_config_special(const char* file);
}

// How a confirmed reset ends the program once Engine has closed its devices: by default at
// once with the exit code, without the program's own exit (which would write the profile
// back). Answers the hook it replaced; an empty hook restores the default.
using ConfigResetEndHook = std::function<void(int exitCode)>;
ENGINE_API ConfigResetEndHook SetConfigResetEndHook(ConfigResetEndHook hook);
