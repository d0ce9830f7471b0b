// CDALView: the radio window's "Audio Index" tab, one grid row per segment of the recording
// file that the radio's recorder has open, following the recording live.
#pragma once

#include "dravik/ui/audio_file_view.h"
#include "grid/grid.h"
#include "mfc/dialog.h"
#include "radio/radio_panes.h"

#include <string>
#include <vector>

class CAudioLog;
class CResourceModule;
class CTabViewContainer;

class CDALGrid : public CGrid {
public:
    void OnSetup() override;
    // One row per segment header of `file`; a header whose number the file cannot hold is left out.
    virtual void LoadSegments(CAudioFile* file);
    // The segment's row (made when it is new) filled from its header; the current row follows it.
    virtual void AddSegmentRow(const wlseg* header);
    virtual void UpdateRowLength(const wlseg* header);
    // Writes a segment's inversion setting into its header in the file; FALSE (after saying why,
    // with the focus on the row's Invert cell) when the row's header cannot be rewritten.
    virtual BOOL SetSegmentInvert(long row, WORD value);

    void OnLClicked(int col, long row, int updn, RECT* rect, POINT* point, int processed,
                    UINT flags) override;
    void OnRClicked(int col, long row, int updn, RECT* rect, POINT* point, int processed,
                    UINT flags) override;
    void OnCB_LClicked(int updn, RECT* rect, POINT* point, BOOL processed) override;
    int OnEditFinish(int col, long row, QWidget* edit, CString& text, BOOL cancelled) override;
    int OnCellTypeNotify(long id, int col, long row, long msg, LONG_PTR param) override;
    int OnHint(int col, long row, int section, CString* text) override;

    // Goes to the segment of `row` (its Position column); FALSE for no such row or no log.
    BOOL GotoSegmentOfRow(long row);
    // The frequency of a row's segment in Hz (0 for none).
    DWORD RowFrequency(long row) const;
    // The value an Invert text stands for: "Auto" 0, "None" 0xFFFF, 1-6000 as typed; FALSE for
    // anything else, which must not reach the file.
    static BOOL ParseInvert(const CString& text, WORD* value);

    // What the status bar says when an Invert value is refused.
    static constexpr const char* kInvertRefused = "Invert takes Auto, None or a frequency from 1 to 6000 Hz";
    static constexpr const char* kNoSegmentHeader =
        "The segment's header was not found in the recording file: its Invert setting is unchanged";

    CAudioLog* m_pLog = nullptr;
    DWORD m_byteRate = 0;
    BYTE m_hfInMHz = 1;
    // The progress dialog while LoadSegments reads the file, else null.
    CDialog* m_progress = nullptr;

private:
    void SetRowCell(int col, long row, const char* text);
    void FillRow(long row, const wlseg& header);
    long RowsTheFileCanHold() const;
    CAudioFile* m_file = nullptr;
    std::vector<DWORD> m_rowHz; // each row's frequency, as recorded
};

// "Find text": the text to look for in the index.
class CFindTextDialog : public CDialog {
public:
    explicit CFindTextDialog(CWnd* parent);
    CString m_text;

protected:
    void DoDataExchange(CDataExchange* dx) override;
};

class CDALView : public CAudioFileView, public CAudioIndexPane {
    DECLARE_DYNCREATE(CDALView)
public:
    static constexpr const char* kNoSegmentsSelected = "Select the segments to play first";

    CDALView() = default;
    ~CDALView() override;

    void LoadFile(CAudioFile* file) override;
    void AddSegment(const wlseg* header) override;
    void UpdateSegmentLength(const wlseg* header) override;
    void UpdateSegment(const std::string& path, const wlseg* header, DWORD value) override;
    BOOL IsSegmentSelected(int col, long row) override;

    // Binds the view to its recorder's file (the radio window does this once).
    void Bind(CAudioLog* log, CTabViewContainer* container) override;

    CDALGrid m_grid;
    CAudioLog* m_pLog = nullptr;
    CTabViewContainer* m_pContainer = nullptr;

    BOOL OnPreparePrinting(CPrintInfo* info) override;
    void OnBeginPrinting(CDC* dc, CPrintInfo* info) override;
    void OnPrint(CDC* dc, CPrintInfo* info) override;
    void OnEndPrinting(CDC* dc, CPrintInfo* info) override;
    bool m_printing = false;
    int m_printPage = 0;

protected:
    void OnDraw(CDC* dc) override;
    int OnCreate(LPCREATESTRUCT cs);
    void OnFindText();
    void OnUpdateGotoSegment(CCmdUI* cmdUI);
    void OnUpdatePlaySelected(CCmdUI* cmdUI);
    void OnUpdateStop(CCmdUI* cmdUI);
    void OnSize(UINT type, int cx, int cy);
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL DispatchesCommandsItself() const override { return TRUE; }
    DECLARE_MESSAGE_MAP()
};

// The index's progress dialog, its find dialog and its cells' hints.
void AddAudioIndexResources(CResourceModule& module);
