#include "dravik/radio.h"
#include "dravik/ui/object_doc.h"
#include "dravik/ui/object_tree_ctrl.h"
#include "mfc/frame.h"
#include "mfc/view.h"
#include "platform/dravik/tests/object_samples.h"
#include "platform/mfc/tests/ui_environment.h"
#include "testing/file_contents.h"
#include "testing/small_filesystem.h"
#include "win/dialogs.h"
#include "win/file_kit.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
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
        EXPECT_TRUE(FileContents(path) == c.bytes);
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

// A scan list of two group entries, as a radio window holds it: each entry's file read.
class RosterEntriesTest : public ObjectDocTest {
protected:
    void MakeList(const std::string& first, const std::string& second) {
        paths = {first, second};
        auto roster = std::make_unique<Roster>();
        for (const std::string& path : paths) {
            ASSERT_EQ(WriteObjectFile(path, *samples::Group(1, 2)), FILE_OK);
            auto* slot = new Slot;
            slot->m_path = path;
            slot->m_typeCode = OBJECT_TYPE_GROUP;
            slot->m_enabled = 255;
            roster->AddObject(slot, 1);
        }
        list = Path("radio.qws");
        ASSERT_EQ(WriteObjectFile(list, *roster), FILE_OK);
        ASSERT_TRUE(doc.OnOpenDocument(list.c_str()));
        ASSERT_EQ(doc.GetRoster()->Load(0), 0);
    }
    Group* GroupOf(int entry) {
        return dynamic_cast<Group*>(static_cast<Slot*>(doc.GetRoster()->List().at(size_t(entry)))->m_object);
    }
    // The operator locks out the first channel and renames the second, as the grid does.
    void Edit(int entry, const std::string& name) {
        Object* bank = GroupOf(entry)->List().at(0);
        bank->List().at(0)->m_lockout = 255;
        bank->List().at(1)->m_name = name;
        doc.SetModifiedFlag(TRUE);
    }
    static ino_t Inode(const std::string& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
    }
    static std::string NameOnDisk(const std::string& path, int* lockout = nullptr) {
        File file(path, FILE_MODE_READ);
        file.abandon();
        if (!file.GetObject()) return "(unreadable)";
        Object* bank = file.GetObject()->List().at(0);
        if (lockout) *lockout = bank->List().at(0)->m_lockout;
        return bank->List().at(1)->m_name;
    }

    CRosterDoc doc;
    std::vector<std::string> paths;
    std::string list;
};

// "Save changes? Yes" writes the file of the entry the operator edited, and leaves the file
// of an entry only looked at as it was; a second save has nothing more to write.
TEST_F(RosterEntriesTest, SavingTheListWritesTheEntriesWhoseObjectsChangedAndOnlyThose) {
    MakeList(Path("police.qwg"), Path("fire.qwg"));
    const ino_t untouched = Inode(paths[1]);
    Edit(0, "Weather Three");
    DialogRecorder recorder;
    recorder.ScriptAnswer(IDYES); // "Save changes?"
    EXPECT_TRUE(doc.SaveModified());
    EXPECT_FALSE(doc.IsModified());
    int lockout = 0;
    EXPECT_EQ(NameOnDisk(paths[0], &lockout), "Weather Three");
    EXPECT_EQ(lockout, 255);
    EXPECT_EQ(Inode(paths[1]), untouched) << "an entry only looked at is not rewritten";

    const ino_t saved = Inode(paths[0]);
    doc.SetModifiedFlag(TRUE);
    ASSERT_TRUE(doc.OnSaveDocument(list.c_str()));
    EXPECT_EQ(Inode(paths[0]), saved) << "nothing changed since the last save";
    EXPECT_EQ(recorder.Boxes().size(), 1u);
}

// An entry's file that cannot be written is named once; the file keeps what it held, the
// window keeps the change, the list is not written past it, and the next save tries again.
TEST_F(RosterEntriesTest, AnEntryThatCannotBeSavedIsNamedAndTheChangeIsKept) {
    SmallFilesystem disk(64 * 1024);
    struct Case {
        const char* what;
        std::string path;
        const char* reason;
    } cases[] = {
        {"a removed folder", Path("gone/police.qwg"), "the folder is not there"},
        {"a read-only file", Path("read-only.qwg"), "permission"},
        {"a nearly full disk", disk.Path("police.qwg"), "no space left on device"},
        {"a file-size limit", Path("limited.qwg"), "too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.path.rfind(Path(""), 0) != 0 && !disk.Mounted()) continue; // no tmpfs without root
        fs::create_directories(fs::path(c.path).parent_path());
        doc.DeleteContents();
        MakeList(c.path, Path("fire.qwg"));
        const std::string before = FileContents(c.path);
        const std::string listBefore = FileContents(list);
        // Grown well past what the disk has left, so the write cannot fit.
        for (int i = 0; i < 200; ++i)
            GroupOf(0)->List().at(0)->AddObject(samples::NewChan(uint32_t(100 + i)), 1);
        Edit(0, "Weather Three");
        if (c.path.find("/gone/") != std::string::npos) fs::remove_all(fs::path(c.path).parent_path());
        if (c.path.find("read-only") != std::string::npos) {
            ASSERT_EQ(::chmod(c.path.c_str(), 0444), 0);
        }
        if (c.path.rfind(disk.Root(), 0) == 0) disk.Fill(4096);
        rlimit old{};
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        if (c.path.find("limited") != std::string::npos) {
            rlimit small = old;
            small.rlim_cur = before.size() + 1024;
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        }
        DialogRecorder recorder;
        recorder.ScriptAnswer(IDYES); // "Save changes?"
        const BOOL closed = doc.SaveModified();
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
        EXPECT_FALSE(closed) << "the window stays";
        EXPECT_TRUE(doc.IsModified());
        const auto boxes = recorder.Boxes();
        ASSERT_EQ(boxes.size(), 2u) << "asked, then told once";
        EXPECT_NE(boxes[1].text.find(c.path), std::string::npos) << boxes[1].text;
        EXPECT_NE(boxes[1].text.find(c.reason), std::string::npos) << boxes[1].text;
        if (!before.empty() && fs::exists(c.path)) {
            EXPECT_TRUE(FileContents(c.path) == before) << "the old file keeps every byte";
        }
        EXPECT_TRUE(FileContents(list) == listBefore) << "the list is not written past the failure";
        EXPECT_EQ(GroupOf(0)->List().at(0)->List().at(1)->m_name, "Weather Three");

        // Once the cause is gone, the same save writes the change.
        if (disk.Mounted()) disk.Release();
        fs::create_directories(fs::path(c.path).parent_path());
        ::chmod(c.path.c_str(), 0644);
        recorder.Clear();
        ASSERT_TRUE(doc.OnSaveDocument(list.c_str()));
        EXPECT_EQ(NameOnDisk(c.path), "Weather Three");
        EXPECT_TRUE(recorder.Boxes().empty());
    }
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
