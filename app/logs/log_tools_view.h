// CLogToolsView: the radio window's "Logging" tab. The operator adds numbered events and free
// annotations that the radio view attaches to the next hit it logs, and sees which of the
// history log's four files are written and where.
#pragma once

#include "dravik/ui/window_bases.h"
#include "instruments/instrument_ctrl.h"
#include "mfc/common_controls.h"
#include "mfc/controls.h"

#include <array>
#include <string>

class CHistLog;
class CRadioFrame;
class CResourceModule;
class Note;

inline constexpr UINT IDD_LOG_TOOLS = 28867;

enum LogToolsControlId : UINT {
    IDC_LT_SEQUENCE = 28868,
    IDC_LT_ANNOTATION = 28879,
    IDC_LT_EVENT = 28880,
    IDC_LT_ADD_EVENT = 28869,
    IDC_LT_ADD_ANNOTATION = 28870,
    IDC_LT_LOG_NOW = 28033,
    IDC_LT_LOG_SETTINGS = 27750,
    IDC_LT_LAMP1 = 28871, // + output - 1
    IDC_LT_FILE1 = 28875, // + output - 1
    IDC_LT_PICTURE = 28025,
    IDC_LT_TITLE = 27893,
};

class CLogToolsView : public CEnhancedFormView {
    DECLARE_DYNCREATE(CLogToolsView)
public:
    static constexpr UINT_PTR kRefreshTimer = 1;
    static constexpr UINT kRefreshMs = 1010;
    static constexpr int kOutputs = 4;
    // What the status bar says when an event or note is refused.
    static constexpr const char* kNotesRefused =
        "An event or note is added while the radio is paused or stopped on a hit";
    // What it says when a note is kept for the next hit.
    static constexpr const char* kNoteKept = "The note will go with the next hit logged.";

    CLogToolsView();
    ~CLogToolsView() override;

    void DoDataExchange(CDataExchange* dx) override;
    void OnInitialUpdate() override;

    // Adds an event note (numbered, with the position when the GPS has a fix) for the next hit.
    virtual void AddEventNote();
    virtual void AddAnnotation();
    // The lamps, file labels and the next sequence number.
    virtual void Refresh();
    // Whether the engine's scan mode lets a note wait for the next hit.
    static bool TakesNotes(uint8_t mode);

    unsigned m_nextSequence = 1;
    CString m_annotation;
    CString m_event;

protected:
    void OnTimer(UINT_PTR id);
    void OnLogNow();
    void OnLogSettings();
    void OnAnnotationKillFocus();
    void OnEventKillFocus();
    DECLARE_MESSAGE_MAP()

private:
    // The radio window's frame when it has a radio view and the radio's scan mode takes notes;
    // null otherwise (a refused mode beeps and says why in the status bar).
    CRadioFrame* NoteTarget();
    void Attach(CRadioFrame* frame, Note* note);

    std::array<CiLedRectangleX, kOutputs> m_lamps;
    std::array<CStatic, kOutputs> m_files;
    // What the file labels were made from: the history log and each output's file name.
    const CHistLog* m_shownLog = nullptr;
    std::array<std::string, kOutputs> m_shownNames;
    bool m_filesShown = false;
    // The four icon buttons say what they do through these tips.
    CToolTipCtrl m_buttonTips;
};

// The form of the pane and its icons.
void AddLogToolsResources(CResourceModule& module);
