// F1 and Shift+F1, pressed as the keyboard presses them, bring the user manual from the main
// window and from the group editor inside it.
#include "radio/tests/e2e/radio_window_fixture.h"

#include "dravik/object_file.h"
#include "group_editor/ege_frame.h"
#include "testing/ui/queued_input.h"

#include <QWidget>

namespace {

TEST_F(RadioWindowTest, F1AndShiftF1BringTheUserManual) {
    std::vector<std::string> opened;
    const auto previousHook = app.openUrlHook;
    app.openUrlHook = [&](const std::string& url) {
        opened.push_back(url);
        return true;
    };
    // The manual is shown, or its absence told: either way the help answered.
    const auto answers = [&] {
        std::size_t told = 0;
        for (const auto& box : dialogs.Boxes())
            if (box.caption == "User Manual Not Found") ++told;
        return opened.size() + told;
    };

    CWnd* mainFrame = app.GetMainWnd();
    ASSERT_NE(mainFrame, nullptr);
    CMultiDocTemplate* editor = app.DocTemplate(IDR_GROUP_EDITOR);
    ASSERT_NE(editor, nullptr);
    std::unique_ptr<Radio> radio(Radio::CreateRadio(1));
    std::unique_ptr<Group> written(radio->ConstructEmptyGroup(1));
    const std::string path = CScanApp::GetScanApp()->MakeDocPath("Help Keys.qwg");
    ASSERT_EQ(WriteObjectFile(path, *written), FILE_OK);
    CDocument* group = editor->OpenDocumentFile(path.c_str(), TRUE);
    ASSERT_NE(group, nullptr);
    CView* editorView = group->GetViews().front();
    ProcessPendingEvents();

    struct Place {
        const char* what;
        QWidget* focus;
        bool closeAfter; // the editor closes before the main window is tried
    };
    for (const Place& place : {Place{"group editor", editorView->GetWidget(), true},
                               Place{"main window", mainFrame->GetWidget(), false}}) {
        for (Qt::KeyboardModifiers modifiers :
             {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
            SCOPED_TRACE(std::string(place.what) + (modifiers ? " Shift+F1" : " F1"));
            const std::size_t before = answers();
            QueueActivate(mainFrame->GetWidget());
            place.focus->setFocus();
            QueueKey(place.focus, Qt::Key_F1, modifiers);
            EXPECT_TRUE(RunUntil([&] { return answers() == before + 1; }, 5000));
        }
        if (place.closeAfter) group->OnCloseDocument();
        ProcessPendingEvents();
    }
    app.openUrlHook = previousHook;
}

} // namespace
