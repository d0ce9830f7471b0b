// Test files for a DMA scanner's radio window: the profile it scans and the rig's scan list
// naming it, as the window finds them in the documents folder.
#pragma once

#include "scan_lists/scan_list_dma_view.h"

#include "dravik/log_objects.h"
#include "dravik/object_file.h"
#include "dravik/profile_objects.h"
#include "dravik/scan_app.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// Writes `profile` (with empty quick-key names) to `profilePath` and "<rigName>.qws" with the
// profile as its one enabled entry; answers the scan list's path.
inline std::string WriteProfileScanList(Root& profile, const std::string& profilePath,
                                        const std::string& rigName) {
    Blob* names = profile.FetchBlob(kQuickKeyNamesKind, 0xFF, kQuickKeyNamesSize);
    std::memset(names->Data(), 0, names->Size());
    EXPECT_EQ(WriteObjectFile(profilePath, profile), FILE_OK);
    const std::string rosterPath = CScanApp::GetScanApp()->MakeDocPath(rigName + ".qws");
    Roster roster;
    auto* entry = new Slot;
    entry->m_typeCode = OBJECT_TYPE_ROOT;
    entry->m_path = profilePath;
    entry->m_enabled = 255;
    roster.AddObject(entry);
    EXPECT_EQ(WriteObjectFile(rosterPath, roster), FILE_OK);
    return rosterPath;
}
