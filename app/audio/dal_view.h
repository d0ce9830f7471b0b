// CDALView: the radio window's "Audio Index" tab, one grid row per segment of the recording
// file that the radio's recorder has open, following the recording live.
#pragma once

#include "dravik/ui/audio_file_view.h"
#include "grid/grid.h"

#include <string>

class CAudioLog;
class CTabViewContainer;

class CDALGrid : public CGrid {
public:
    void OnSetup() override;
    // One row per segment header of `file`; a header whose number the file cannot hold is left out.
    virtual void LoadSegments(CAudioFile* file);
    // The segment's row (made when it is new) filled from its header; the current row follows it.
    virtual void AddSegmentRow(const wlseg* header);
    virtual void UpdateRowLength(const wlseg* header);

    CAudioLog* m_pLog = nullptr;
    DWORD m_byteRate = 0;
    BYTE m_hfInMHz = 1;

private:
    void FillRow(long row, const wlseg& header);
    long RowsTheFileCanHold() const;
    CAudioFile* m_file = nullptr;
};

class CDALView : public CAudioFileView {
    DECLARE_DYNCREATE(CDALView)
public:
    CDALView() = default;
    ~CDALView() override;

    void LoadFile(CAudioFile* file) override;
    void AddSegment(const wlseg* header) override;
    void UpdateSegmentLength(const wlseg* header) override;
    BOOL IsSegmentSelected(int col, long row) override;

    // Binds the view to its recorder's file (the radio window does this once).
    void Bind(CAudioLog* log, CTabViewContainer* container);

    CDALGrid m_grid;
    CAudioLog* m_pLog = nullptr;
    CTabViewContainer* m_pContainer = nullptr;

protected:
    void OnDraw(CDC*) override {}
    int OnCreate(LPCREATESTRUCT cs);
    void OnSize(UINT type, int cx, int cy);
    DECLARE_MESSAGE_MAP()
};
