// CAudioFileView: the base of the windows that show one recording file's segments. It holds
// the file object and the play-selection flag, and hears the recorder through the eight
// file-view operations (AudioFileViewHooks): LoadFile, UpdateSegment, AddSegment,
// UpdateNotify, UpdateSegmentLength, UpdateDynamicInfo, IsSegmentSelected and an eighth that
// answers 0. The recorder calls them on the UI thread as it writes; bind a view with
//   file->m_pView = view;  view->m_pFile = file;  view->LoadFile(file);
#pragma once

#include "dravik/audio_file.h"
#include "mfc/view.h"

class CAudioFileView : public CView, public AudioFileViewHooks {
    DECLARE_DYNAMIC(CAudioFileView)
public:
    CAudioFileView() = default;
    ~CAudioFileView() override;

    // Keeps m_pFile; the windows fill their lists from it.
    void LoadFile(CAudioFile* file) override;
    // For a header of this view's own file: UpdateNotify. A reload (-1) of it: LoadFile again.
    void UpdateSegment(const std::string& path, const wlseg* header, DWORD value) override;
};
