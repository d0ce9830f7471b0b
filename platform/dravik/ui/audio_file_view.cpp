#include "mfc/precompiled.h"

#include "dravik/ui/audio_file_view.h"

#include <strings.h>

IMPLEMENT_DYNAMIC(CAudioFileView, CView)

CAudioFileView::~CAudioFileView() {
    // The file object outlives its views: it must not call a view that is gone.
    if (m_pFile && m_pFile->m_pView == this) m_pFile->m_pView = nullptr;
}

void CAudioFileView::LoadFile(CAudioFile* file) {
    m_pFile = file;
}

void CAudioFileView::UpdateSegment(const std::string& path, const wlseg* header, DWORD value) {
    (void)value;
    if (!m_pFile || header == kSegmentGivenUp || strcasecmp(path.c_str(), m_pFile->Path().c_str()) != 0)
        return;
    if (header == kSegmentReload)
        LoadFile(m_pFile);
    else
        UpdateNotify(header);
}
