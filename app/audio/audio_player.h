// The audio player: one window in which recordings are played back. Its frame shows the player
// form (the logger panel with the catalog's filters and the speaker choice) above two tabs, the
// recordings catalog ("Audio Manifest") and the index of the file the player has open
// ("Current Index"). A choice in the catalog opens that file and goes to that segment; every
// segment event of the player's recorder goes on to the catalog.
#pragma once

#include "audio/audio_view.h"
#include "audio/dal_view.h"

#include "dravik/ui/window_bases.h"
#include "mfc/date_time_ctrl.h"
#include "mfc/splitter.h"

#include <cstdint>

class CAudioManifest;
class CTabViewContainer;

// The player's "Current Index": the open file's segments.
class CAudioPlayerView : public CDALView {
    DECLARE_DYNCREATE(CAudioPlayerView)
};

class CAudioPlayer : public CAudioView {
    DECLARE_DYNCREATE(CAudioPlayer)
public:
    enum { IDD = 28508 };
    CAudioPlayer();

    void OnInitialUpdate() override;
    void UpdateSegment(const std::string& path, const wlseg* header, DWORD value) override;

    // The catalog of the frame the player is in (null outside one).
    CAudioManifest* Manifest() const;
    CAudioPlayerView* CurrentIndex() const;

    CComboBox m_sortList;                   // 0x6FCE
    CComboBox m_timeWindowList;             // 28623
    CComboBox m_speakerList;                // 28549
    BOOL m_bGroup = FALSE;                  // 28532
    CDateTimeCtrl* m_beginPicker = nullptr; // 28624 (the form's own control)
    CDateTimeCtrl* m_endPicker = nullptr;   // 28625
    // The date range, seconds since 1970.
    std::int64_t m_rangeBegin = 0;
    std::int64_t m_rangeEnd = 0;

    // The range's days: the beginning's from 00:00:00, the end's to 23:59:59, local time.
    static std::pair<std::int64_t, std::int64_t> WholeDays(std::int64_t begin, std::int64_t end);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnSpeakerChosen();
    void OnTimeWindowChosen();
    void OnSortChosen();
    LRESULT OnManifestGoto(WPARAM number, LPARAM position);
};

class CAudioPlayerFrame : public CGenericFrame {
    DECLARE_DYNCREATE(CAudioPlayerFrame)
public:
    CAudioPlayer* m_pPlayer = nullptr;
    CAudioManifest* m_pManifest = nullptr;
    CSplitterWnd m_splitter;
    CTabViewContainer* m_pTabs = nullptr;

protected:
    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
    void OnDestroy();
    DECLARE_MESSAGE_MAP()
};

// The player's form, declared in code.
DialogTemplate AudioPlayerFormTemplate();
// The Audio Player window kind: the generic document in the player's frame.
class CMultiDocTemplate;
CMultiDocTemplate* CreateAudioPlayerTemplate();
