// What a scope window of the main tool bar shows of its radio, for the tests of a radio that goes
// or never answers: its run lamp's caption and its plot's notice.
#pragma once

#include "scopes/AirTimeFrame.h"
#include "scopes/IntCorFrame.h"
#include "scopes/rf_scope_view.h"

#include <string>

struct ScopeReading {
    std::string lamp;
    std::string notice;
};

inline std::string LampCaption(const CiLedRectangleX& lamp) {
    return lamp.m_hWnd ? std::string(lamp.GetTextProperty(led_rectangle::kCaption).c_str()) : "<no lamp>";
}

inline ScopeReading ScopeReadingOf(CFrameWnd* frame) {
    if (auto* occupancy = dynamic_cast<CAirTimeFrame*>(frame); occupancy && occupancy->m_pBar)
        return {LampCaption(occupancy->m_pBar->m_state), occupancy->m_pView->Notice()};
    if (auto* correlator = dynamic_cast<CIntCorFrame*>(frame); correlator && correlator->m_pBar)
        return {LampCaption(correlator->m_pBar->m_state), correlator->m_pView->Notice()};
    if (auto* view = frame ? dynamic_cast<CRFScopeView*>(frame->GetActiveView()) : nullptr)
        return {LampCaption(view->m_status), view->Notice()};
    return {"<no scope>", ""};
}
