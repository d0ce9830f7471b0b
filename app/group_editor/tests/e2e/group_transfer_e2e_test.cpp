// The group editor's transfers on the program started on the sample configuration: a group
// written to the simulated receiver comes back into another group, in its places.
#include "radio/tests/e2e/radio_window_fixture.h"

#include "group_editor/ege_frame.h"
#include "group_editor/ege_tree_view.h"

#include "dravik/object_file.h"
#include "testing/ui/modal_dialog.h"
#include "transfer/transfer_dialogs.h"

namespace {

// Sends a small group from one editor window to the simulated radio and reads it back into a
// second window whose group starts empty. OpenGroup writes a group file and opens it, Transfer
// runs one direction, and TearDown closes the windows. The upload has to come first, since the
// radio is what carries the channels between the two. This count goes into the map dialog both
// times and equals the number of entries sent.
constexpr int kChannels = 4;

class GroupTransferTest : public RadioWindowTest {
protected:
    // Fills the first bank from its first channel on, leaving the rest as constructed. The bank
    // must have at least as many channels as the list, since the index is not checked. Returns
    // null when the document or its tree is not there.
    CEGEFrame* OpenGroup(const std::string& name,
                         const std::vector<std::pair<std::string, DWORD>>& channels) {
        std::unique_ptr<Radio> radio(Radio::CreateRadio(1));
        std::unique_ptr<Group> group(radio->ConstructEmptyGroup(1));
        group->m_name = name;
        auto* bank = static_cast<Bank*>(group->Banks().front());
        for (size_t i = 0; i < channels.size(); ++i) {
            auto* channel = static_cast<Chan*>(bank->Channels()[i]);
            channel->m_name = channels[i].first;
            channel->parm.frequency = channels[i].second;
        }
        const std::string path = CScanApp::GetScanApp()->MakeDocPath(name + ".qwg");
        EXPECT_EQ(WriteObjectFile(path, *group), FILE_OK);
        CMultiDocTemplate* editor = app.DocTemplate(IDR_GROUP_EDITOR);
        if (!editor) return nullptr;
        CDocument* document = editor->OpenDocumentFile(path.c_str(), TRUE);
        auto* tree = document ? dynamic_cast<CEGETreeView*>(document->GetViews().front()) : nullptr;
        // A failed opening is stored as null too, which TearDown skips.
        opened.push_back(tree ? tree->m_frame : nullptr);
        return opened.back();
    }
    void Transfer(CEGEFrame* frame, UINT command) {
        // The answer is set up before the command goes out, because SendMessage does not return
        // while a modal dialog is still open.
        WhenShown<CTransferMap>([](CTransferMap& map) {
            map.SetDlgItemInt(IDC_MAP_COUNT, UINT(kChannels), FALSE);
            map.OnOK();
        });
        frame->SendMessage(WM_COMMAND, command, 0);
        ProcessPendingEvents();
    }
    void TearDown() override {
        for (CEGEFrame* frame : opened)
            if (frame && frame->m_hWnd) {
                // Both transfers can leave a document modified, and a modified document would ask
                // about saving on close.
                frame->m_document->SetModifiedFlag(FALSE);
                frame->SendMessage(WM_CLOSE);
            }
        RadioWindowTest::TearDown();
    }
    std::vector<CEGEFrame*> opened;
};

TEST_F(GroupTransferTest, AGroupWrittenToTheRadioComesBackIntoAnother) {
    // The entry with frequency 0 sits in the middle on purpose: "Marine" must come back at index 3
    // and not move up to 2.
    const std::vector<std::pair<std::string, DWORD>> sent = {
        {"Calling", 146520000}, {"Weather", 162550000}, {"", 0}, {"Marine", 156800000}};
    CEGEFrame* writer = OpenGroup("Sent", sent);
    ASSERT_NE(writer, nullptr);
    Transfer(writer, ID_GROUP_PC_TO_RADIO);
    EXPECT_TRUE(writer->m_document->IsModified());

    CEGEFrame* reader = OpenGroup("Received", {});
    ASSERT_NE(reader, nullptr);
    Transfer(reader, ID_GROUP_RADIO_TO_PC);
    auto* bank = static_cast<Bank*>(reader->m_group->Banks().front());
    for (size_t i = 0; i < sent.size(); ++i) {
        SCOPED_TRACE(i);
        auto* channel = static_cast<Chan*>(bank->Channels().at(i));
        EXPECT_EQ(channel->parm.frequency, sent[i].second);
        // For the empty entry only the frequency is compared, so its name after the transfer is
        // left open.
        if (sent[i].second) {
            EXPECT_EQ(channel->m_name, sent[i].first);
        }
    }
    // The tree shows what came in.
    EXPECT_TRUE(reader->m_treeView->ShowsObject(bank->Channels().front()));
    // Only the line that ends the upload, with what came.
    const auto boxes = dialogs.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Transfer Complete");
    // Four places were transferred, but the one with frequency 0 does not count as a channel,
    // which leaves 3.
    EXPECT_NE(boxes[0].text.find("the group holds 3 channels"), std::string::npos) << boxes[0].text;
}

} // namespace
