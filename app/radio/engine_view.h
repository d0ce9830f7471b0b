// CEngineView: a tab of the radio window that dumps, once a second, the engine record, the
// device record and the port thread's timing statistics of one rig, for diagnosing a radio
// connection. Lines run down in columns of the view's width; further lines land below the
// visible area, reachable by scrolling.
#pragma once

#include "engine/scan_records.h"
#include "mfc/gdi.h"
#include "mfc/view.h"

#include <cstdint>
#include <string>
#include <vector>

class Rig;

// The port thread's timing statistics (scan_api_call API_TIMING_STATS).
#pragma pack(push, 1)
struct engine_timing_stats {
    uint32_t late_count;
    uint32_t late_total;
    uint32_t early_count;
    uint32_t early_total;
    uint32_t divisor;
    uint32_t timer_period;
};
#pragma pack(pop)
static_assert(sizeof(engine_timing_stats) == 24);

class CEngineView : public CScrollView {
    DECLARE_DYNCREATE(CEngineView)
public:
    CEngineView();
    ~CEngineView() override;

    BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                CCreateContext* context = nullptr) override;
    void OnDraw(CDC* dc) override;

    // The rig shown (not owned); null paints nothing. The radio window hands it over again
    // whenever it starts an engine.
    void SetRig(Rig* rig) { m_pRig = rig; }
    Rig* GetRig() const { return m_pRig; }

    // The dump's lines for these records, in order.
    static std::vector<std::string> FormatLines(const scan_engine& engine, const device& status,
                                                const engine_timing_stats& timing);

    static constexpr UINT_PTR kRefreshTimer = 1;
    static constexpr UINT kRefreshMs = 1003;

protected:
    void OnTimer(UINT_PTR id);
    DECLARE_MESSAGE_MAP()

private:
    CFont m_font;
    int m_column = 0, m_line = 0, m_page = 0;
    int m_margin = 0;
    int m_columnWidth = 0, m_lineHeight = 0;
    int m_columns = 1, m_linesPerColumn = 1;
    Rig* m_pRig = nullptr;
};
