#include "dravik/radio.h"
#include "dravik/ui/object_doc.h"
#include "dravik/ui/object_tree_ctrl.h"
#include "mfc/frame.h"
#include "mfc/view.h"
#include "platform/dravik/tests/object_samples.h"
#include "platform/mfc/tests/ui_environment.h"
#include "testing/small_filesystem.h"
#include "win/atomic_file.h"
#include "win/dialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace {

namespace fs = std::filesystem;

class RecordingView : public CView {
public:
    void OnDraw(CDC*) override {}
    void OnUpdate(CView*, LPARAM hint, CObject*) override {
        hints.push_back(int(hint));
        auto* document = static_cast<CObjectDoc*>(GetDocument());
        objects.push_back(document->HintObject());
    }
    std::vector<int> hints;
    std::vector<Object*> objects;
};

// Counts its own destruction, so a double free or a leak of a top object shows.
class CountedGroup : public Group {
public:
    explicit CountedGroup(int* deaths) : deaths_(deaths) {}
    ~CountedGroup() override { ++*deaths_; }

private:
    int* deaths_;
};

class ObjectDocTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("object_doc_test_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    fs::path dir_;
};

TEST_F(ObjectDocTest, NewDocumentsHoldTheirKindOfTopObject) {
    CRosterDoc roster;
    ASSERT_TRUE(roster.OnNewDocument());
    ASSERT_TRUE(roster.GetRoster());
    ASSERT_EQ(roster.GetRoster()->List().size(), 1u) << "a new roster holds its first entry";
    EXPECT_EQ(roster.GetRoster()->List()[0]->Type(), OBJECT_TYPE_SLOT);

    CGroupDoc group;
    Group* made = group.NewGroup(94);
    EXPECT_EQ(group.GetGroup(), made);
    EXPECT_EQ(made->m_radioType, 94);
    EXPECT_TRUE(group.IsModified());

    CDRMDoc profile;
    Root* root = profile.NewDRM(104);
    EXPECT_EQ(root->m_radioType, 104);
    profile.m_currentObject = root;
    profile.DeleteContents();
    EXPECT_EQ(profile.GetProfile(), nullptr);
    EXPECT_EQ(profile.m_currentObject, nullptr);

    CJournalDoc journal;
    ASSERT_TRUE(journal.OnNewDocument());
    EXPECT_EQ(journal.GetTray()->m_extension, "QWJ");
    CRangeDoc range;
    ASSERT_TRUE(range.OnNewDocument());
    EXPECT_TRUE(range.GetRange());
}

TEST_F(ObjectDocTest, OpenAndSaveGoThroughObjectFiles) {
    const std::string path = Path("county.qwg");
    auto sample = samples::Group(2, 2);
    ASSERT_EQ(WriteObjectFile(path, *sample), FILE_OK);

    CGroupDoc doc;
    ASSERT_TRUE(doc.OnOpenDocument(("\\[]\\" + path).c_str()))
        << "the template's prefix is not part of the path";
    EXPECT_EQ(std::string(doc.GetPathName()), path);
    ASSERT_TRUE(doc.GetGroup());
    EXPECT_EQ(doc.GetGroup()->write(), sample->write());
    EXPECT_FALSE(doc.IsModified());

    doc.GetGroup()->m_name = "renamed";
    doc.SetModifiedFlag(TRUE);
    ASSERT_TRUE(doc.OnSaveDocument(path.c_str()));
    EXPECT_FALSE(doc.IsModified());
    File reread(path, FILE_MODE_READ);
    ASSERT_TRUE(reread.GetObject());
    EXPECT_EQ(reread.GetObject()->m_name, "renamed");
}

TEST_F(ObjectDocTest, AFileThatCannotBeReadLeavesTheDocumentAndTheFileAlone) {
    CGroupDoc doc;
    Group* current = doc.NewGroup(1);
    struct Case {
        const char* what;
        std::string bytes;
        int status;
    } cases[] = {
        {"cut short", samples::Group()->write().substr(0, 40), FILE_TRUNCATED},
        {"another kind", samples::Roster()->write(), FILE_WRONG_KIND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = Path("bad.qwg");
        ASSERT_TRUE(WriteFileAtomically(path, c.bytes));
        DialogRecorder recorder;
        EXPECT_FALSE(doc.OnOpenDocument(path.c_str()));
        EXPECT_EQ(doc.LastFileStatus(), c.status);
        EXPECT_EQ(doc.GetGroup(), current);
        std::string after;
        ReadWholeFile(path, after);
        EXPECT_TRUE(after == c.bytes);
        // The operator reads which file and the library's reason.
        const auto boxes = recorder.Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].text.find(path), std::string::npos) << boxes[0].text;
        EXPECT_NE(boxes[0].text.find(FileStatusText(c.status)), std::string::npos) << boxes[0].text;
    }
    EXPECT_FALSE(doc.OnOpenDocument(Path("missing.qwg").c_str()));
    EXPECT_EQ(doc.LastFileStatus(), FILE_NOT_FOUND);
}

// A save that fails says why and keeps the document with its changes: "Save changes? Yes"
// answers that the window must stay, and the file on disk is as it was.
TEST_F(ObjectDocTest, AFailedSaveSaysWhyAndKeepsTheChanges) {
    SmallFilesystem disk(64 * 1024);
    struct Case {
        const char* what;
        std::string path;
        const char* reason;
    } cases[] = {
        {"a removed folder", Path("gone/county.qwg"), "the folder is not there"},
        {"a full disk", disk.Path("county.qwg"), "no space left on device"},
    };
    if (disk.Mounted()) disk.Fill();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (!disk.Mounted() && c.path.rfind(Path(""), 0) != 0) continue; // no tmpfs without root
        CGroupDoc doc;
        doc.NewGroup(1);
        doc.SetPathName(c.path.c_str(), FALSE);
        doc.SetModifiedFlag(TRUE);
        DialogRecorder recorder;
        recorder.ScriptAnswer(IDYES); // "Save changes?"
        EXPECT_FALSE(doc.SaveModified()) << "the window stays";
        EXPECT_TRUE(doc.IsModified());
        EXPECT_FALSE(fs::exists(c.path)) << "no empty file is left under the name";
        const auto boxes = recorder.Boxes();
        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_NE(boxes[1].text.find(c.path), std::string::npos) << boxes[1].text;
        EXPECT_NE(boxes[1].text.find(c.reason), std::string::npos) << boxes[1].text;
        EXPECT_NE(boxes[1].text.find("Save As"), std::string::npos) << boxes[1].text;
    }
}

TEST_F(ObjectDocTest, TheDocumentAloneFreesItsTopObject) {
    int deaths = 0;
    {
        CGroupDoc doc;
        doc.SetRoot(new CountedGroup(&deaths));
        doc.SetRoot(doc.GetRoot()); // the same object again: kept
        EXPECT_EQ(deaths, 0);
        doc.SetRoot(new CountedGroup(&deaths));
        EXPECT_EQ(deaths, 1) << "a replaced top object is freed by the document";
        doc.DeleteContents();
        EXPECT_EQ(deaths, 2);
        doc.SetRoot(new CountedGroup(&deaths));
    }
    EXPECT_EQ(deaths, 3);
}

TEST_F(ObjectDocTest, ShareUpdateReachesEveryDocumentOnTheSameFile) {
    const std::string path = Path("list.qws");
    ASSERT_EQ(WriteObjectFile(path, *samples::Roster()), FILE_OK);
    CRosterDoc first, second, other;
    // These live on the stack: losing their last view must not delete them.
    first.m_bAutoDelete = second.m_bAutoDelete = other.m_bAutoDelete = FALSE;
    ASSERT_TRUE(first.OnOpenDocument(path.c_str()));
    std::string upper = path;
    upper.replace(upper.size() - 3, 3, "QWS");
    second.SetPathName(upper.c_str(), FALSE); // the same file, named in other case
    other.SetPathName(Path("other.qws").c_str(), FALSE);
    RecordingView a, b, c;
    first.AddView(&a);
    second.AddView(&b);
    other.AddView(&c);

    Object* changed = first.GetRoster()->List()[1];
    first.ShareUpdate(changed, nullptr, 1018);
    EXPECT_EQ(a.hints, std::vector<int>{1018});
    EXPECT_EQ(b.hints, std::vector<int>{1018});
    EXPECT_TRUE(c.hints.empty());
    EXPECT_EQ(a.objects[0], changed);
    EXPECT_EQ(first.HintObject(), nullptr);
    first.RemoveView(&a);
    second.RemoveView(&b);
    other.RemoveView(&c);
}

TEST_F(ObjectDocTest, SharedFilesAreReadOnceAndReleasedByTheLastHolder) {
    const std::string path = Path("shared.qwg");
    ASSERT_EQ(WriteObjectFile(path, *samples::Group(1, 1)), FILE_OK);
    auto first = std::make_unique<CGroupDoc>();
    auto second = std::make_unique<CGroupDoc>();
    Object* a = first->ShareOpen(path);
    ASSERT_TRUE(a);
    EXPECT_EQ(second->ShareOpen(path), a);
    EXPECT_EQ(first->ShareOpen(path), a) << "asking again holds it once";
    first->ShareClose(path.c_str());
    EXPECT_EQ(second->ShareOpen(path), a) << "still held by the second document";
    second.reset();
    // Everyone let go: the next open reads the file again.
    Object* again = first->ShareOpen(path);
    ASSERT_TRUE(again);
    first->ShareClose(nullptr);
    EXPECT_EQ(first->ShareOpen(Path("missing.qwg")), nullptr);
}

TEST_F(ObjectDocTest, RosterShareCloseReleasesItsEntriesOfThatFile) {
    CRosterDoc doc;
    ASSERT_TRUE(doc.OnNewDocument());
    auto* slot = static_cast<Slot*>(doc.GetRoster()->List()[0]);
    const std::string path = Path("entry.qwc");
    ASSERT_EQ(WriteObjectFile(path, *std::unique_ptr<Chan>(samples::NewChan(1))), FILE_OK);
    slot->m_path = path;
    slot->m_file = new File(path, FILE_MODE_READ);
    slot->m_object = slot->m_file->GetObject();
    slot->m_loaded = 255;
    doc.ShareClose(Path("other.qwc").c_str());
    EXPECT_EQ(slot->m_loaded, 255);
    doc.ShareClose(path.c_str());
    EXPECT_EQ(slot->m_loaded, 0);
    EXPECT_EQ(slot->m_file, nullptr);
    EXPECT_EQ(slot->m_path, path) << "the entry keeps naming its file";
}

TEST_F(ObjectDocTest, ImageTransfersAreRecorded) {
    CGroupDoc doc;
    doc.NewGroup(38);
    doc.SetModifiedFlag(FALSE);
    std::unique_ptr<Radio> radio(Radio::CreateRadio(38));
    doc.RegisterImageTransfer(nullptr, nullptr, 0xFFFFFFFEu, 1, 0, "Scanner", radio.get());
    ASSERT_EQ(doc.ImageTransfers().size(), 1u);
    EXPECT_EQ(doc.ImageTransfers()[0].scope, 0xFFFFFFFEu);
    EXPECT_EQ(doc.ImageTransfers()[0].direction, 1);
    EXPECT_EQ(doc.ImageTransfers()[0].radioType, radio ? 38 : 0);
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(ObjectDocTest, TreeInsertFillsATreeControl) {
    auto* frame = new CFrameWnd; // frees itself when destroyed
    ASSERT_TRUE(frame->Create(nullptr, "tree"));
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 200), frame, 100));
    CObjectTreeCtrlAdapter adapter(&tree);
    auto group = samples::Group(1, 2);
    HTREEITEM top = static_cast<HTREEITEM>(group->TreeInsert(&adapter, nullptr, nullptr, 1));
    ASSERT_TRUE(top);
    EXPECT_EQ(tree.GetItemData(top), reinterpret_cast<DWORD_PTR>(group.get()));
    EXPECT_EQ(std::string(tree.GetItemText(top)), group->m_name);
    HTREEITEM bank = tree.GetChildItem(top);
    ASSERT_TRUE(bank);
    EXPECT_EQ(tree.GetItemData(bank), reinterpret_cast<DWORD_PTR>(group->Banks()[0]));
    EXPECT_EQ(tree.GetCount(), 6u); // group, bank, 2 channels, user, blob
    frame->DestroyWindow();
}

} // namespace
