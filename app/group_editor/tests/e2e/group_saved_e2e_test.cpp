// A group saved in the group editor while a radio window scans the same file: the window's
// group tab shows what the file holds now, unless the operator changed the group there too.
#include "radio/tests/e2e/radio_window_fixture.h"

#include "group_editor/ege_frame.h"
#include "scan_lists/scan_list_group_view.h"
#include "scan_lists/scan_lists_module.h"

#include "dravik/group_objects.h"
#include "dravik/log_objects.h"
#include "grid/object_grid.h"

namespace {

// Where a channel stands in its group: bank and channel numbers; (-1, -1) when not there.
std::pair<int, int> PlaceOf(Object* group, const Object* channel) {
    // Compares by address, so it finds only a channel object that belongs to this very group, not
    // an equal one in another copy. A null or different object fails the cast and falls through to
    // (-1, -1).
    if (auto* top = dynamic_cast<Group*>(group))
        for (std::size_t b = 0; b < top->Banks().size(); ++b)
            if (auto* bank = dynamic_cast<Bank*>(top->Banks()[b]))
                for (std::size_t c = 0; c < bank->Channels().size(); ++c)
                    if (bank->Channels()[c] == channel) return {int(b), int(c)};
    return {-1, -1};
}

// The reverse of PlaceOf: it finds the channel at the same bank and channel numbers in another
// copy of the group, or null when there is none.
Chan* ChannelAt(Object* group, std::pair<int, int> place) {
    auto* top = dynamic_cast<Group*>(group);
    if (!top || place.first < 0 || std::size_t(place.first) >= top->Banks().size()) return nullptr;
    auto* bank = dynamic_cast<Bank*>(top->Banks()[std::size_t(place.first)]);
    // A negative channel number becomes a huge value in the cast to size_t, so this one comparison
    // refuses it as well as numbers past the end.
    if (!bank || std::size_t(place.second) >= bank->Channels().size()) return nullptr;
    return dynamic_cast<Chan*>(bank->Channels()[std::size_t(place.second)]);
}

TEST_F(RadioWindowTest, AGroupSavedInTheEditorIsWhatTheRadioWindowShows) {
    InstallScanListsWindows();
    struct Case {
        const char* what;
        bool editedInRadioWindow;
    };
    for (const Case& c :
         {Case{"untouched radio window", false}, Case{"radio window with its own edit", true}}) {
        SCOPED_TRACE(c.what);
        const BYTE viewType = vhf->ViewType;
        // The view type is changed only while the window opens and is put back at once, so the
        // second case starts from the same configuration.
        vhf->ViewType = 1;
        CRadioFrame* frame = Open(vhf);
        vhf->ViewType = viewType;
        ASSERT_NE(frame, nullptr);
        auto* tab = dynamic_cast<CScanListGroupView*>(frame->ScanListRole());
        ASSERT_NE(tab, nullptr);
        ProcessPendingEvents();
        CObjectGrid* grid = tab->GroupGrid();
        ASSERT_NE(grid, nullptr);
        int nameColumn = -1;
        CUGCell cell;
        // Row -1 is the heading row. The loop reads it column by column until GetCell fails, which
        // also marks the end of the columns.
        for (int col = 0; grid->GetCell(col, -1, &cell) == UG_SUCCESS; ++col)
            if (cell.GetField() == FIELD_NAME) nameColumn = col;
        ASSERT_GE(nameColumn, 0);
        CUGCell side;
        // Column -1 is the side heading, and its cell carries the object that row 1 shows.
        ASSERT_EQ(grid->GetCell(-1, 1, &side), UG_SUCCESS);
        ASSERT_NE(side.GetObject(), nullptr);
        if (c.editedInRadioWindow) {
            CString mine = "Radio Window Name";
            ASSERT_TRUE(grid->OnEditFinish(nameColumn, 1, nullptr, mine, FALSE));
        }
        // Taken after the operator's edit and before the save, so the untouched case can prove
        // that the save left the flag as it was, whatever it was.
        const bool modifiedBefore = frame->RadioDocument()->IsModified();
        auto* entry = dynamic_cast<Slot*>(frame->RadioDocument()->GetRoster()->List().front());
        ASSERT_NE(entry, nullptr);
        // The editor loads its own copy of the file, so the channel has to be carried over as a
        // position and not as a pointer.
        const std::pair<int, int> place = PlaceOf(entry->m_object, side.GetObject());
        ASSERT_GE(place.first, 0);
        // Cleared here so that a 255 found later can only have been set after this point.
        frame->m_stallFlag = 0;

        CMultiDocTemplate* editor = app.DocTemplate(IDR_GROUP_EDITOR);
        ASSERT_NE(editor, nullptr);
        auto* document = dynamic_cast<CGroupDoc*>(editor->OpenDocumentFile(entry->m_path.c_str(), TRUE));
        ASSERT_NE(document, nullptr);
        CFrameWnd* editorFrame = document->GetViews().front()->GetParentFrame();
        Chan* channel = ChannelAt(document->GetRoot(), place);
        ASSERT_NE(channel, nullptr);
        // The name differs per case because both cases save to the same file: the second one opens
        // a file that already holds "Saved In Editor 1".
        const std::string saved = std::string("Saved In Editor ") + (c.editedInRadioWindow ? "2" : "1");
        channel->m_name = saved;
        // Writing the field directly bypasses the editor's views, so the document has to be marked
        // as modified by hand.
        document->SetModifiedFlag(TRUE);
        // As the operator's File > Save arrives: through the frame's message queue.
        editorFrame->PostMessage(WM_COMMAND, ID_FILE_SAVE, 0);
        ProcessPendingEvents();
        ASSERT_FALSE(document->IsModified()) << "the editor saved";

        // Fetched again, so the checks do not rely on the earlier grid having outlived the update.
        grid = tab->GroupGrid();
        ASSERT_NE(grid, nullptr);
        const std::string shown(grid->QuickGetText(nameColumn, 1));
        if (c.editedInRadioWindow) {
            // The operator's own change stays, still to be saved from the radio window.
            EXPECT_EQ(shown, "Radio Window Name");
            EXPECT_TRUE(frame->RadioDocument()->IsModified());
            EXPECT_EQ(frame->m_stallFlag, 0);
        } else {
            EXPECT_EQ(shown, saved);
            EXPECT_EQ(frame->RadioDocument()->IsModified(), modifiedBefore);
            // Read through the roster entry again, since the entry may hold another group object
            // after the save.
            Chan* scanned = ChannelAt(entry->m_object, place);
            ASSERT_NE(scanned, nullptr);
            EXPECT_EQ(scanned->m_name, saved) << "the scanned group is the file's";
            EXPECT_EQ(frame->m_stallFlag, 255) << "the next resume scans the saved group";
        }

        editorFrame->SendMessage(WM_CLOSE);
        // With the flag cleared, closing does not stop to ask whether to save the operator's edit.
        frame->RadioDocument()->SetModifiedFlag(FALSE);
        frame->SendMessage(WM_CLOSE);
        ProcessPendingEvents();
    }
}

} // namespace
