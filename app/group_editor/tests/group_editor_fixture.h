// The group editor as the program opens it from a group file: the template's frame with its
// tree, settings form and tabs, on a temporary home, with helpers named for what the operator
// does (select an object, run a command).
#pragma once

#include "mfc/tests/ui_environment.h"
#include "testing/temporary_home.h"

#include "group_editor/ege_frame.h"
#include "group_editor/ege_object_view.h"
#include "group_editor/ege_settings_view.h"
#include "group_editor/ege_tree_view.h"
#include "profile_editor/file_tree_view.h"

#include "dravik/group_objects.h"
#include "dravik/object_file.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "dravik/ui/object_doc.h"
#include "mfc/doc_template.h"
#include "mfc/mdi.h"
#include "mfc/resources.h"
#include "shell/Veltrim.h"
#include "shell/shell_module.h"
#include "toolkit/tool_bar.h"

#include <QMainWindow>
#include <QStatusBar>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// The simulated VHF/UHF receiver: 10 banks of 10 channels.
inline constexpr int kSimulatedType = 1;

// The application, able to describe one radio type as a radio of fixed organization: no model
// of the tables fixes its banks and channels, so a test makes one of a model it names.
class GroupEditorApp : public CVeltrimApp {
public:
    void AdjustRadioLayout(Radio* radio) override {
        CVeltrimApp::AdjustRadioLayout(radio);
        if (radio && radio->type == fixedOrganizationType)
            radio->capabilities |= RADIO_CAP_FIXED_ORGANIZATION;
    }
    int fixedOrganizationType = -1;
};

class GroupEditorTest : public TemporaryHomeTest {
protected:
    void SetUp() override {
        AfxSetResourceModule(&VeltrimResources());
        main = new CMDIFrameWnd;
        ASSERT_TRUE(main->Create(nullptr, "Veltrim"));
        main->MoveWindow(0, 0, 1000, 640);
        app.m_pMainWnd = main;
        path = CScanApp::GetScanApp()->MakeDocPath("Test.qwg");
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        editor.reset(CreateGroupEditorTemplate());
    }
    void TearDown() override {
        Close();
        editor.reset();
        app.m_pMainWnd = nullptr;
        main->DestroyWindow();
        ProcessPendingEvents();
    }
    void Close() {
        if (frame && frame->m_hWnd) {
            if (frame->m_document) frame->m_document->SetModifiedFlag(FALSE);
            frame->SendMessage(WM_CLOSE);
        }
        frame = nullptr;
        ProcessPendingEvents();
    }
    // A flexible group: bank "Fire" with three channels and a user ID, an unnamed bank, a range.
    void WriteGroup(int type = kSimulatedType, uint32_t flags = 0) {
        Group group;
        group.m_radioType = uint16_t(type);
        group.m_name = "County";
        group.m_flags = flags;
        auto* fire = Add<Bank>(&group, "Fire");
        Channel(fire, "Dispatch", 154430000);
        Channel(fire, "Tac 2", 154280000);
        Channel(fire, "Tac 1", 153830000);
        Add<User>(fire, "Chief")->m_id.value = 100;
        Add<Bank>(&group, "");
        Add<Range>(&group, "Air")->parm.low_limit = 118000000;
        ASSERT_EQ(WriteObjectFile(path, group), FILE_OK);
    }
    template <class T> static T* Add(Object* owner, const std::string& name) {
        auto* object = new T;
        object->m_name = name;
        owner->AddObject(object, 1);
        return object;
    }
    static Chan* Channel(Object* bank, const std::string& name, uint32_t hz) {
        auto* channel = Add<Chan>(bank, name);
        channel->parm.frequency = hz;
        return channel;
    }
    CEGEFrame* Open() {
        CDocument* document = editor->OpenDocumentFile(path.c_str());
        if (!document) return nullptr;
        auto* tree = dynamic_cast<CEGETreeView*>(document->GetViews().front());
        frame = tree ? tree->m_frame : nullptr;
        if (frame) frame->MoveWindow(0, 0, 900, 560);
        ProcessPendingEvents();
        return frame;
    }
    // The main frame's status line, where a refused command says why (made at the first call).
    QStatusBar* StatusLine() { return qobject_cast<QMainWindow*>(main->GetWidget())->statusBar(); }
    Group* TheGroup() { return frame->m_group; }
    Bank* BankAt(size_t index) { return dynamic_cast<Bank*>(TheGroup()->Banks().at(index)); }
    CEGETreeView* Tree() { return frame->m_treeView; }
    // The operator clicks the object's line in the tree.
    void Select(Object* object) {
        Tree()->SelectObjectItem(object);
        ProcessPendingEvents();
    }
    void Command(UINT id) {
        frame->SendMessage(WM_COMMAND, id, 0);
        ProcessPendingEvents();
    }
    std::vector<UINT> VisibleButtons() {
        std::vector<UINT> ids;
        for (int i = 0; frame->m_toolBar && i < frame->m_toolBar->GetControlCount(); ++i)
            if (frame->m_toolBar->GetControl(i)->IsVisible())
                ids.push_back(frame->m_toolBar->GetControl(i)->GetID());
        return ids;
    }
    std::vector<std::string> Names(const std::vector<Object*>& list) {
        std::vector<std::string> names;
        for (const Object* object : list)
            names.push_back(object->m_name);
        return names;
    }

    GroupEditorApp app;
    CMDIFrameWnd* main = nullptr;
    std::unique_ptr<CMultiDocTemplate> editor;
    CEGEFrame* frame = nullptr;
    std::string path;
};
