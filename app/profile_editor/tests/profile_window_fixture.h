// The DMA profile window as the program opens it from a profile file in a private home: a
// main frame, the profile's template, a small profile with a conventional and a trunked system,
// a locked-out pool and settings nodes, and helpers to reach what the window shows.
#pragma once

#include "mfc/tests/ui_environment.h"
#include "testing/temporary_home.h"
#include "testing/ui/modal_dialog.h"
#include "testing/ui/screenshot.h"
#include "testing/ui/template_lint.h"

#include "dravik/band_select.h"
#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "dravik/object_file.h"
#include "dravik/profile_objects.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "dravik/ui/band_list_dialog.h"
#include "dravik/ui/object_doc.h"
#include "mfc/doc_template.h"
#include "mfc/mdi.h"
#include "mfc/print_info.h"
#include "mfc/resources.h"
#include "profile_editor/drm_frame.h"
#include "profile_editor/drm_object_view.h"
#include "profile_editor/drm_quick_key_manager.h"
#include "profile_editor/drm_system_manager.h"
#include "profile_editor/drm_tree_view.h"
#include "profile_editor/file_tree_view.h"
#include "profile_editor/new_object_dialogs.h"
#include "shell/Veltrim.h"
#include "shell/shell_module.h"
#include "toolkit/tool_bar.h"
#include "web_database/web_database_module.h"
#include "win/dialogs.h"

#include <QFile>
#include <QPrinter>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

inline constexpr int kProfileType = 104;

template <class T> T* Add(Object* owner, const std::string& name) {
    auto* object = new T;
    object->m_name = name;
    owner->AddObject(object, 1);
    return object;
}

class ProfileWindowTest : public TemporaryHomeTest {
protected:
    void SetUp() override {
        AfxSetResourceModule(&VeltrimResources());
        // The "RR Database" tab is the database client's System Builder, as in the program.
        InstallWebDatabaseWindows();
        main = new CMDIFrameWnd;
        ASSERT_TRUE(main->Create(nullptr, "Veltrim"));
        main->MoveWindow(0, 0, 1000, 640);
        app.m_pMainWnd = main;
        ScannerSystems() = {};
        path = CScanApp::GetScanApp()->MakeDocPath("Scanner.qxr");
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        editor.reset(CreateDRMTemplate());
    }
    void TearDown() override {
        // A test may have closed the window itself: only a frame still registered is touched.
        if (frame && frameWindow && CWnd::FromHandlePermanent(frameWindow) == frame) {
            if (CDocument* document = frame->ProfileDocument()) document->SetModifiedFlag(FALSE);
            frame->SendMessage(WM_CLOSE);
        }
        ProcessPendingEvents();
        editor.reset();
        app.m_pMainWnd = nullptr;
        main->DestroyWindow();
        ProcessPendingEvents();
    }
    // A profile with a conventional and a trunked system, a locked-out pool and settings nodes.
    void WriteProfile(int type = kProfileType) {
        Root root;
        root.m_radioType = uint8_t(type);
        root.m_name = "My Scanner";
        auto* county = Add<System>(&root, "County");
        Add<Freq>(Add<Site>(county, "Fire"), "Dispatch")->m_frequency = 154000000;
        auto* metro = Add<System>(&root, "Metro");
        metro->m_systemKind = 2;
        Add<Site>(metro, "North")->m_siteType = 1;
        auto* pool = Add<Pool>(metro, "Locked Out Talk Groups");
        pool->m_image = pool->m_selectedImage = kLockedOutPoolPicture;
        for (uint32_t id : {1001u, 1002u, 1003u})
            Add<Talk>(pool, "T" + std::to_string(id))->m_id.value = id;
        Add<Pool>(metro, "Police");
        root.FetchBlob(kGlobalSettingsKind, 255, 816);
        root.FetchBlob(kQuickKeyNamesKind, 255, kQuickKeyNamesSize);
        ASSERT_EQ(WriteObjectFile(path, root), FILE_OK);
    }
    CDRMFrame* Open() {
        CDocument* document = editor->OpenDocumentFile(path.c_str());
        if (!document) return nullptr;
        auto* tree = dynamic_cast<CDRMTreeView*>(document->GetViews().front());
        frame = tree ? tree->m_frame : nullptr;
        frameWindow = frame ? frame->m_hWnd : 0;
        if (frame) frame->MoveWindow(0, 0, 900, 560);
        ProcessPendingEvents();
        return frame;
    }
    Root* Profile() { return frame->ProfileDocument()->GetProfile(); }
    System* SystemNamed(const std::string& name) {
        for (Object* child : Profile()->List())
            if (child->Type() == OBJECT_TYPE_SYSTEM && child->m_name == name)
                return static_cast<System*>(child);
        return nullptr;
    }
    std::vector<UINT> VisibleButtons() {
        std::vector<UINT> ids;
        for (int i = 0; frame->m_toolBar && i < frame->m_toolBar->GetControlCount(); ++i)
            if (frame->m_toolBar->GetControl(i)->IsVisible())
                ids.push_back(frame->m_toolBar->GetControl(i)->GetID());
        return ids;
    }

    CVeltrimApp app;
    CMDIFrameWnd* main = nullptr;
    std::unique_ptr<CMultiDocTemplate> editor;
    CDRMFrame* frame = nullptr;
    HWND frameWindow = 0;
    std::string path;
};
