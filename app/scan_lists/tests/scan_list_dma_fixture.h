// The DMA profile scan list in a device frame on a roster whose first entry is a sample
// profile; the view's chooser and its reach to the scanner answer as the test says.
#pragma once

#include "scan_lists/scan_list_dma_view.h"

#include "mfc/tests/ui_environment.h"
#include "testing/temporary_home.h"

#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/object_file.h"
#include "dravik/profile_objects.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "dravik/ui/object_doc.h"
#include "mfc/doc_template.h"
#include "mfc/mdi.h"
#include "mfc/resources.h"
#include "radio/device_frame.h"
#include "shell/Veltrim.h"
#include "shell/resource.h"
#include "shell/shell_module.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// The profile chooser answers what the test says instead of asking; the commands meant for the
// scanner are kept, and its system list and quick key states are the test's.
class ScriptedDmaView : public CScanListDMAView {
    // The document template builds this view from its runtime class, so a test has no instance to
    // prepare beforehand. That is why the script is static: answers set before Open are in place
    // when the new view first asks.
    DECLARE_DYNCREATE(ScriptedDmaView)
public:
    static inline std::string s_choice;
    static inline std::vector<engine_command_block> s_sent;
    static inline uint32_t s_commandStatus = 0;
    static inline std::vector<dma_system_entry> s_systems;
    static inline uint16_t s_rangeMask = 0;
    static inline uint32_t s_listStatus = 0;
    static inline uint32_t s_sizeSkew = 0; // added to the size the list claims
    static inline quick_key_state_block s_keys{};
    static inline uint32_t s_statusStatus = 0;
    // The statics outlive each test, so TearDown calls this. A scripted field added above must be
    // cleared here too, or its value leaks into the next test.
    static void Reset() {
        s_choice.clear();
        s_sent.clear();
        s_commandStatus = 0;
        s_systems.clear();
        s_rangeMask = 0;
        s_listStatus = 0;
        s_sizeSkew = 0;
        s_keys = {};
        s_statusStatus = 0;
    }
    CString ChooseProfile() override { return CString(s_choice); }
    uint32_t SendEngineCommand(engine_command_block* block) override {
        // Keeps a copy, so the caller may reuse its block after the call. The command is recorded
        // even when s_commandStatus makes the call report a failure.
        s_sent.push_back(*block);
        return s_commandStatus;
    }
    uint32_t ReadScannerSystems(dma_system_list_request* request) override {
        // A scripted failure returns before the request is touched, so its fields keep what the
        // caller put there.
        if (s_listStatus != 0) return s_listStatus;
        const uint32_t count = uint32_t(s_systems.size());
        if (request->systems) {
            // The list is read in two calls: one with null systems to learn count and size, then
            // one with a buffer. The second must repeat the count of the first. This check comes
            // before the copy, so a buffer sized for another number of entries is not overrun.
            if (request->count != count) return 0x8100;
            std::memcpy(request->systems, s_systems.data(), count * sizeof(dma_system_entry));
            request->copied = count;
        }
        request->count = count;
        // The size is in bytes and is reported with or without a buffer. The skew changes the
        // claim alone, not the entries copied above.
        request->size = count * uint32_t(sizeof(dma_system_entry)) + s_sizeSkew;
        request->searchRangeMask = s_rangeMask;
        return 0;
    }
    uint32_t ReadScannerStatus(::device* record) override {
        // Lays the scripted key states over the record by byte offset, starting at status_words;
        // the bytes before and after keep their values. This happens even when a nonzero status is
        // returned.
        std::memcpy(reinterpret_cast<uint8_t*>(record) + offsetof(::device, status_words), &s_keys,
                    sizeof s_keys);
        return s_statusStatus;
    }
};
IMPLEMENT_DYNCREATE(ScriptedDmaView, CScanListDMAView)

inline void PutU32(uint8_t* p, uint32_t v) {
    // Low byte first: 833 is 0x341 and is stored as 41 03 00 00.
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// The caller owns the returned root. Zeta County is added before Alpha Fire, so a tree in name
// order proves that the view sorted the systems.
inline Root* SampleProfile(bool withRanges) {
    auto* root = new Root;
    auto* trunked = new System;
    trunked->m_name = "Zeta County";
    trunked->m_scannerIndex = 101;
    // The other system keeps the default kind, and the tree test expects different status lines
    // for the two.
    trunked->m_systemKind = 12;
    trunked->m_quickKey = 3;
    trunked->m_trunkOptions[0] = 255; // ID search
    auto* site = new Site;
    site->m_name = "North";
    site->m_scannerIndex = 7;
    site->m_lockedOut = 255;
    auto* freq = new Freq;
    freq->m_name = "Control";
    freq->m_scannerIndex = 8;
    // In hertz: the tree shows this one as 851.0125.
    freq->m_frequency = 851012500;
    site->AddObject(freq);
    trunked->AddObject(site);
    auto* pool = new Pool;
    pool->m_name = "Police";
    pool->m_scannerIndex = 9;
    auto* talk = new Talk;
    talk->m_name = "Dispatch";
    talk->m_scannerIndex = 10;
    talk->m_id.value = 1234;
    talk->m_id.valid = 12;
    // Locked by its own flag below a pool that is scanning, the opposite of the Tac group, which
    // is unlocked below a locked system.
    talk->m_lockedOut = 255;
    pool->AddObject(talk);
    trunked->AddObject(pool);
    root->AddObject(trunked);

    auto* conventional = new System;
    conventional->m_name = "Alpha Fire";
    conventional->m_scannerIndex = 205;
    conventional->m_lockedOut = 255;
    conventional->m_quickKey = 150; // no set
    auto* group = new Site;
    group->m_name = "Tac";
    group->m_scannerIndex = 11;
    auto* channel = new Freq;
    channel->m_name = "Tac 1";
    channel->m_scannerIndex = 12;
    channel->m_frequency = 154280000;
    group->AddObject(channel);
    conventional->AddObject(group);
    root->AddObject(conventional);

    Blob* names = root->FetchBlob(kQuickKeyNamesKind, 0xFF, kQuickKeyNamesSize);
    std::memset(names->Data(), 0, names->Size());
    // After four leading bytes come names of 65 bytes each, so set 3 starts at 4 + 195 = 199.
    std::strcpy(reinterpret_cast<char*>(names->Data() + 4 + 65 * 3), "Fire");
    if (withRanges) {
        Blob* ranges = root->FetchBlob(kCustomSearchRangesKind, 0xFF, kCustomSearchRangesSize);
        // Zeroed flags give the other nine ranges the opposite state of range 10: enabled in scan
        // mode, locked out in search mode.
        std::memset(ranges->Data(), 0, ranges->Size());
        uint8_t* ten = ranges->Data();                // range 10 is record 0
        std::memcpy(ten + 5, "Air Band Sixteen", 16); // fills its field: no NUL
        ten[21] = 'X';                                // the next field is not part of the name
        PutU32(ten + 25, 118000000);
        PutU32(ten + 29, 137000000);
        // Stored in tens of hertz: the label reads 8330 Hz.
        PutU32(ten + 33, 833);
        ten[42] = 255; // locked out in scan mode
        ten[49] = 255; // searched in search mode
    }
    return root;
}

class ScanListDmaViewTest : public TemporaryHomeTest {
protected:
    void SetUp() override {
        // Comes first because MFC looks up menus, strings and frames in the resource module, and
        // the windows and template below depend on it.
        AfxSetResourceModule(&VeltrimResources());
        main = new CMDIFrameWnd;
        ASSERT_TRUE(main->Create(nullptr, "Veltrim"));
        // MDI child frames find their parent through the application's main window, so this must
        // be set before a document is opened.
        app.m_pMainWnd = main;
        radio.reset(Radio::CreateRadio(104));
        ASSERT_TRUE(radio);
        profilePath = CScanApp::GetScanApp()->MakeDocPath("County.qxr");
        std::filesystem::create_directories(std::filesystem::path(profilePath).parent_path());
        std::unique_ptr<Root> profile(SampleProfile(true));
        // The sample goes to disk and is freed at the end of SetUp. Profile() therefore returns
        // the object loaded from this file, and changing it leaves the sample code untouched.
        ASSERT_EQ(WriteObjectFile(profilePath, *profile), FILE_OK);
        docTemplate =
            std::make_unique<CMultiDocTemplate>(IDR_RADIO_CONTROL, RUNTIME_CLASS(CRosterDoc),
                                                RUNTIME_CLASS(CDeviceFrame), RUNTIME_CLASS(ScriptedDmaView));
    }
    // Opens a radio window's scan list whose roster's first entry is `entry`.
    void Open(Slot* entry) {
        const std::string roster = CScanApp::GetScanApp()->MakeDocPath("radio.qws");
        Roster list;
        // The entry goes into a temporary roster that is written out and read back. Tests must
        // look at First() afterwards, not at the pointer they passed in.
        list.AddObject(entry);
        ASSERT_EQ(WriteObjectFile(roster, list), FILE_OK);
        document = dynamic_cast<CRosterDoc*>(docTemplate->OpenDocumentFile(roster.c_str()));
        ASSERT_NE(document, nullptr);
        view = dynamic_cast<CScanListDMAView*>(document->GetViews().front());
        frame = view->GetParentFrame()->GetSafeHwnd();
        // Set before the OnInitialUpdate below, because the caption and the name of a new profile
        // use the radio's model name.
        view->m_pRadio = radio.get();
        view->OnInitialUpdate();
    }
    void OpenProfile() {
        auto* entry = new Slot;
        entry->m_typeCode = OBJECT_TYPE_ROOT;
        entry->m_path = profilePath;
        entry->m_enabled = 255;
        Open(entry);
    }
    void TearDown() override {
        // The lookup gives null when the window is already gone or was never opened, so a test
        // that failed early can still be torn down.
        if (CWnd* window = CWnd::FromHandlePermanent(frame)) window->DestroyWindow();
        docTemplate.reset();
        // MFC ends the message loop when the window named by m_pMainWnd is destroyed, so the frame
        // is detached first.
        app.m_pMainWnd = nullptr;
        main->DestroyWindow();
        // Events still queued run now rather than in the next test, and before Reset, while the
        // script still holds this test's answers.
        ProcessPendingEvents();
        ScriptedDmaView::Reset();
    }
    Slot* First() { return dynamic_cast<Slot*>(document->GetRoster()->List().front()); }
    Root* Profile() { return dynamic_cast<Root*>(First()->m_object); }
    // Looks at direct children only and returns the first whose whole text matches, or null.
    HTREEITEM Child(CTreeCtrl& tree, HTREEITEM parent, const std::string& text) {
        for (HTREEITEM item = tree.GetChildItem(parent); item; item = tree.GetNextSiblingItem(item))
            if (std::string(tree.GetItemText(item)) == text) return item;
        return nullptr;
    }
    // Gives the direct children in display order, so comparing with a list also checks the
    // sorting.
    std::vector<std::string> Texts(CTreeCtrl& tree, HTREEITEM parent) {
        std::vector<std::string> texts;
        for (HTREEITEM item = tree.GetChildItem(parent); item; item = tree.GetNextSiblingItem(item))
            texts.emplace_back(tree.GetItemText(item));
        return texts;
    }

    CVeltrimApp app;
    // A bare pointer because an MFC frame deletes itself when its window is destroyed; TearDown
    // must not delete it as well.
    CMDIFrameWnd* main = nullptr;
    // The view keeps a bare pointer to the radio, so its window has to be destroyed in TearDown,
    // before this member goes.
    std::unique_ptr<Radio> radio;
    std::unique_ptr<CMultiDocTemplate> docTemplate;
    std::string profilePath;
    CRosterDoc* document = nullptr;
    CScanListDMAView* view = nullptr;
    HWND frame = 0;
};
