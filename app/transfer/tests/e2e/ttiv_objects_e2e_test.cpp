// TrunkTracker IV objects between a profile and the GSS scanner emulator: every model's
// systems written, read back and written to an erased scanner; replacing, creating, deleting,
// the capacity limit, the download options and the system list.
#include "ttiv_fixture.h"

#include "dravik/blob_layouts.h"
#include "dravik/id_record.h"
#include "dravik/profile_objects.h"

#include <functional>

namespace {

// Checks that a scanner profile held as a tree of objects survives the trip to an emulated scanner
// and back, and that each write sends the right commands in the right order. Builder functions
// make small systems bottom-up, a session helper writes or reads them, and the tests then compare
// outlines of the trees, dumps of the emulator's memory and the command lines it logged. Writing
// an object stores its scanner index in the object, which is why many tests write first and then
// use m_scannerIndex. Connect has to run before any session, and the text returned by Since
// depends on the mark left by the latest session or the latest Since.
Freq* NewChannel(const std::string& name, uint32_t hz) {
    auto* freq = new Freq;
    freq->SetAlphaTag(name, 1);
    freq->m_frequency = hz;
    freq->m_modulation = 3;
    freq->m_toneCode = 1000;
    freq->m_toneKind = 4;
    freq->m_lockedOut = 255;
    freq->m_alertTone = 2;
    freq->m_alertLevel = 3;
    return freq;
}

// The id text is converted under the system's kind and fleet map, so the map must hold its final
// values before the first talk group is built. Trunked fills it before it makes the pool for that
// reason.
Talk* NewTalk(const std::string& name, const char* id, int kind, const uint8_t* fleetMap) {
    auto* talk = new Talk;
    talk->SetAlphaTag(name, 1);
    convert_user(id, &talk->m_id, kind, fleetMap);
    talk->m_alertTone = 4;
    talk->m_alertLevel = 5;
    return talk;
}

// The settings are given definite values so that a field lost on the way to the scanner or back
// has something to differ in. Several tests rely on them: a rewrite changes the hold time from 7
// to 9 and looks for the 9 in the emulator.
System* NewSystem(const std::string& name, int kind, int siteType) {
    auto* system = new System;
    system->SetAlphaTag(name, 1);
    system->m_systemKind = uint8_t(kind);
    system->m_siteType = uint8_t(siteType);
    system->m_quickKey = 12;
    system->m_holdTime = 7;
    system->m_delay = 2;
    system->m_lockedOut = 255;
    std::snprintf(system->m_quickKeyGroups, sizeof system->m_quickKeyGroups, "0120120120");
    return system;
}

// A conventional system: one group, two channels.
System* Conventional(const std::string& name) {
    // Channels hang below a Site even though nothing is trunked here; tests reach them through
    // GetFirstSite and GetFirstFreq. Dispatch is added first and so is the first channel in the
    // chain. Frequencies are in Hz, and the whole system takes four objects in the scanner:
    // system, group and two channels, a count the capacity tests depend on.
    System* system = NewSystem(name, 0, 0);
    auto* group = new Site;
    group->SetAlphaTag(name + " Group", 1);
    group->m_quickKey = 3;
    group->AddObject(NewChannel("Dispatch", 154'100'000), 1);
    group->AddObject(NewChannel("Tac 2", 155'250'000), 1);
    system->AddObject(group, 1);
    return system;
}

// A trunked system of `kind`: one site with a trunk frequency (on the models without sites the
// system's single site, kept by the scanner as a group) and a pool of two talk groups.
System* Trunked(int type, const std::string& name, int kind, int siteType, const char* id1, const char* id2) {
    // Only kinds 1 and 2 get their fleet map zeroed here, and this has to come before the NewTalk
    // calls below, which convert their ids with that map.
    System* system = NewSystem(name, kind, siteType);
    if (kind == 1 || kind == 2) std::fill(std::begin(system->m_fleetMap), std::end(system->m_fleetMap), 0);
    auto* site = new Site;
    // An LTR site goes by its system's name.
    site->SetAlphaTag(kind == 3 ? name : name + " Site", 1);
    site->m_siteType = uint8_t(siteType);
    site->m_modulation = 3;
    const bool xt = type == 128 || type == 129 || type == 138;
    // On types 128, 129 and 138 the site type follows from the system kind and replaces the
    // argument: kind 2 gives 14 and kind 12 gives 24. It must be settled before the trunk
    // frequency is named, because the name depends on whether the site type lies in 9 to 11. Site
    // type 10 gives "LCN 1", while 14 gives "851.0125".
    if (xt) site->m_siteType = uint8_t(kind + 12);
    {
        auto* trunk = new Freq;
        trunk->m_frequency = 851'012'500;
        trunk->m_lcn = 1;
        // Trunk frequencies are named by the scanner's reader: by LCN on EDACS and LTR sites.
        trunk->SetAlphaTag(site->m_siteType >= 9 && site->m_siteType <= 11 ? "LCN 1" : "851.0125", 1);
        site->AddObject(trunk, 1);
    }
    system->AddObject(site, 1);
    auto* pool = new Pool;
    pool->SetAlphaTag(name + " Pool", 1);
    pool->AddObject(NewTalk("Fire", id1, kind, system->m_fleetMap), 1);
    pool->AddObject(NewTalk("Police", id2, kind, system->m_fleetMap), 1);
    system->AddObject(pool, 1);
    return system;
}

// Name, kind and counts of everything below a system, as one comparable text.
std::string Outline(Object* root) {
    // The root itself is not printed; its children start at depth 0 and each level indents by two
    // spaces. A group of a system named Town becomes "  Site Town Group". Settings such as hold
    // time or delay are not in the text, so equal outlines prove structure, names, ids and
    // frequencies but not every field.
    std::string out;
    // A std::function held in a named variable lets the lambda call itself for the children, which
    // a plain auto lambda could not do by its own name.
    std::function<void(Object*, int)> walk = [&](Object* object, int depth) {
        // Returning here leaves out the node and whatever is below it, so these two types can
        // never make two outlines differ. A test that cares about location alerts has to count
        // them separately.
        if (object->m_type == OBJECT_TYPE_DRM_BLOB || object->m_type == OBJECT_TYPE_LOC_ALERT) return;
        out += std::string(std::size_t(depth) * 2, ' ') + object->descr() + " " + object->m_name;
        if (auto* freq = dynamic_cast<Freq*>(object)) out += " " + std::to_string(freq->m_frequency);
        if (auto* talk = dynamic_cast<Talk*>(object)) out += " " + format_user_id(talk->m_id, 0);
        if (auto* system = dynamic_cast<System*>(object))
            out += " kind " + std::to_string(system->m_systemKind);
        out += "\n";
        for (Object* child : object->List())
            walk(child, depth + 1);
    };
    for (Object* child : root->List())
        walk(child, 0);
    return out;
}

// Adds whole-session helpers to the connection fixture. Each helper opens its own programming
// session and closes it again, so a test must not call one while a session of its own is still
// open.
class TtivObjectsTest : public TtivTransferTest {
protected:
    // Writes each system of `profile` as a single object.
    void WriteSystems(int type, Root& profile) {
        // Begin moves the mark to this session's "PRG", so a Since call after this helper returns
        // the commands of this write. The ASSERT leaves only the helper, not the calling test; a
        // failed start is still recorded as a test failure.
        CMemoryLoader loader;
        CTransfer* dialog = Begin(loader, type, true);
        ASSERT_NE(dialog, nullptr);
        for (Object* child : profile.List()) {
            if (child->m_type == OBJECT_TYPE_SYSTEM) {
                EXPECT_EQ(loader.WriteObject(child, &profile, type, dialog, 0), 0) << child->m_name;
            }
        }
        loader.EndProgramSession(dialog);
    }
    // A session that cannot be opened gives 1, the same value as a failed read, so callers need to
    // test only for 0. The session is closed after a failed read as well, which lets the test open
    // another one.
    int ReadProfile(int type, Root& profile) {
        CMemoryLoader loader;
        CTransfer* dialog = Begin(loader, type);
        if (dialog == nullptr) return 1;
        const int result = loader.ReadProfile(&profile, dialog);
        loader.EndProgramSession(dialog);
        return result;
    }
    std::string Dump() { return scanner_->MemoryDump(); }
    int SystemCount() { return scanner_->SystemCount(); }
    // Answers the download options with OK, the values preset through the profile keys.
    void AnswerDownloadOptions(int global, int overwrite) {
        CScanApp::GetScanApp()->WriteProfileInt("DownloadOptions", "Global", global);
        CScanApp::GetScanApp()->WriteProfileInt("DownloadOptions", "Overwrite", overwrite);
        // EndDialog closes the box with IDOK directly instead of going through its OK command, so
        // no button is pressed and the preset values stand. The handler must be registered before
        // WriteProfile, which is what brings the box up.
        WhenShown<CTTIVDownloadOptions>([](CTTIVDownloadOptions& options) { options.EndDialog(IDOK); });
    }
};

TEST_F(TtivObjectsTest, EveryModelsSystemsComeBackAndGoToAnErasedScannerAlike) {
    for (int type : kTypes) {
        SCOPED_TRACE(type);
        Connect(type);
        scanner_->ClearSystems();
        // Three groups of models get different second systems, since they support different kinds:
        // 94, 101 and 107 take kind 6, the xt types take kind 12, and the remaining 104 and 106
        // take kind 3. Each group also gets a conventional system and one of kind 2.
        const bool small = type == 94 || type == 101 || type == 107;
        const bool xt = type == 128 || type == 129 || type == 138;
        Root original;
        original.AddObject(Conventional("Town"), 1);
        if (small) {
            original.AddObject(Trunked(type, "Metro", 2, 1, "4112", "4128"), 1);
            original.AddObject(Trunked(type, "Valley", 6, 10, "17", "i00042"), 1);
        } else if (xt) {
            original.AddObject(Trunked(type, "Metro", 2, 0, "4112", "4128"), 1);
            original.AddObject(Trunked(type, "State", 12, 0, "101", "202"), 1);
        } else {
            original.AddObject(Trunked(type, "Metro", 2, 1, "4112", "4128"), 1);
            original.AddObject(Trunked(type, "Haulers", 3, 11, "103005", "100007"), 1);
        }
        WriteSystems(type, original);
        // The dump is kept now because the emulator is erased further down. Requiring it to be
        // non-empty keeps the later comparison from passing on two empty texts.
        const std::string written = Dump();
        ASSERT_FALSE(written.empty());

        Root read;
        ASSERT_EQ(ReadProfile(type, read), 0)
            << ::testing::PrintToString(Boxes()) << ::testing::PrintToString(Since());
        EXPECT_EQ(Outline(&read), Outline(&original));
        EXPECT_EQ(read.m_model.empty(), false);
        EXPECT_NE(read.m_uploadNote.find("Uploaded from "), std::string::npos);

        // The read profile written to an erased scanner makes the same memory.
        scanner_->ClearSystems();
        // Comparing memory catches what the outline leaves out: a setting that the reader dropped
        // or changed would be written back differently here even though names and structure agree.
        WriteSystems(type, read);
        EXPECT_EQ(Dump(), written);
        EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
        // Called by hand so that each model starts from a closed rig and a fresh emulator.
        // GoogleTest calls it once more after the test body, so it has to tolerate running twice
        // in a row.
        TearDown();
    }
}

TEST_F(TtivObjectsTest, ASecondReadReplacesTheSystemsInsteadOfAddingThem) {
    Connect(104);
    scanner_->AddAlert(0, "Camera");
    Root profile;
    ASSERT_EQ(ReadProfile(104, profile), 0);
    const std::string once = Outline(&profile);
    ASSERT_EQ(ReadProfile(104, profile), 0);
    EXPECT_EQ(Outline(&profile), once);
    // The outline skips location alerts, so a doubled alert would not show in it and the nodes are
    // counted by type. The expected 3 are the systems a new emulator starts with; the 1 is the
    // alert added above.
    int systems = 0, alerts = 0;
    for (Object* child : profile.List()) {
        systems += child->m_type == OBJECT_TYPE_SYSTEM;
        alerts += child->m_type == OBJECT_TYPE_LOC_ALERT;
    }
    EXPECT_EQ(systems, 3);
    EXPECT_EQ(alerts, 1);
}

TEST_F(TtivObjectsTest, AProfileReadFromOneScannerIsWrittenWholeToAnother) {
    Connect(104);
    scanner_->AddAlert(1, "Crossing");
    Root profile;
    ASSERT_EQ(ReadProfile(104, profile), 0);

    // Connecting again replaces the emulator with a new one, while the profile keeps the scanner
    // indexes it got from the first. Erasing the new one means everything found there at the end
    // came from this write.
    Connect(104);
    scanner_->ClearSystems();
    AnswerDownloadOptions(1, 2);
    CMemoryLoader loader;
    CTransfer* dialog = Begin(loader, 104, true);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(loader.WriteProfile(&profile, dialog), 0) << ::testing::PrintToString(Boxes());
    const std::vector<std::string> words = Words(Since());
    loader.EndProgramSession(dialog);
    // Gives the position of a word's first appearance, with runs of the same word already
    // collapsed. A word that was never sent counts as words.size(), the largest possible position,
    // so a comparison whose left word is missing fails.
    const auto at = [&](const char* word) {
        return std::find(words.begin(), words.end(), word) - words.begin();
    };
    EXPECT_LT(at("CLR"), at("BKL")) << "erased first";
    EXPECT_LT(at("CLA"), at("CSY")) << "alerts before systems";
    EXPECT_LT(at("CSY"), at("MEM"));
    Root back;
    ASSERT_EQ(ReadProfile(104, back), 0);
    EXPECT_EQ(Outline(&back), Outline(&profile));
    EXPECT_EQ(scanner_->AlertCount(), 1);
    EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
}

TEST_F(TtivObjectsTest, RewritingAnObjectMakesTheNewCopyBeforeDeletingTheOld) {
    Connect(104);
    scanner_->ClearSystems();
    Root profile;
    System* system = Conventional("Town");
    profile.AddObject(system, 1);
    WriteSystems(104, profile);
    // Saved because the next write stores a new index in the same object. The old copy still
    // occupies this index while the new one is created, so the two must differ.
    const DWORD first = system->m_scannerIndex;

    CMemoryLoader loader;
    CTransfer* dialog = Begin(loader, 104, true);
    ASSERT_NE(dialog, nullptr);
    system->m_holdTime = 9;
    EXPECT_EQ(loader.WriteObject(system, &profile, 104, dialog, 0), 0);
    const std::vector<std::string> words = Words(Since());
    const auto created = std::find(words.begin(), words.end(), "CSY");
    const auto deleted = std::find(words.begin(), words.end(), "DSY");
    ASSERT_NE(created, words.end());
    ASSERT_NE(deleted, words.end());
    EXPECT_LT(created - words.begin(), deleted - words.begin());
    EXPECT_NE(system->m_scannerIndex, first);
    EXPECT_EQ(SystemCount(), 1);
    // Field 3 of the emulator's system record is the hold time, so the 9 shows that the surviving
    // copy is the new one and not the old one with 7.
    EXPECT_EQ(scanner_->SystemField(int(system->m_scannerIndex), 3), "9");

    // A channel rewritten in place of itself: one copy stays, found again by its own check.
    Site* group = system->GetFirstSite();
    Freq* channel = group->GetFirstFreq();
    channel->m_frequency = 156'000'000;
    EXPECT_EQ(loader.WriteObject(channel, group, 104, dialog, 0), 0);
    // The check returns 0 when the scanner's object at the stored index still matches this one.
    // Passing it shows that the rewrite left the new copy's index in the channel rather than that
    // of the deleted copy.
    EXPECT_EQ(loader.VerifyObjectIndex(channel, 104, dialog), 0);
    loader.EndProgramSession(dialog);
    // The new copy ends the group's chain.
    Root read;
    ASSERT_EQ(ReadProfile(104, read), 0);
    EXPECT_EQ(Outline(&read), "System Town kind 0\n  Site Town Group\n    Frequency Tac 2 155250000\n"
                              "    Frequency Dispatch 156000000\n");
}

TEST_F(TtivObjectsTest, AFullScannerKeepsItsCopyOrReportsTheCapacity) {
    Connect(104);
    scanner_->ClearSystems();
    Root profile;
    System* system = Conventional("Town");
    profile.AddObject(system, 1);
    WriteSystems(104, profile);
    // Setting the limit to the current count leaves no free place at all. Creating the new copy
    // first, the usual order, is therefore impossible, and the write has to fall back on deleting
    // the old copy before it creates the new one.
    scanner_->SetCapacity(scanner_->ObjectCount());
    CMemoryLoader loader;
    CTransfer* dialog = Begin(loader, 104, true);
    ASSERT_NE(dialog, nullptr);
    // Rewriting with no room: the old copy makes room first, and nothing is lost.
    EXPECT_EQ(loader.WriteObject(system, &profile, 104, dialog, 0), 0);
    EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
    EXPECT_EQ(SystemCount(), 1);

    // A new object with no room: the box, and the write fails.
    System* other = Conventional("Other");
    profile.AddObject(other, 1);
    // The rewrite above filled the memory again, so the very first creation for this system is
    // refused and the result is 1. When only a child is refused, the write of its system still
    // returns 0, as the test with a capacity of 3 shows.
    EXPECT_EQ(loader.WriteObject(other, &profile, 104, dialog, 0), 1);
    ASSERT_EQ(recorder_.Boxes().size(), 1u);
    EXPECT_EQ(recorder_.Boxes()[0].caption, "Scanner Capacity Exhausted");
    EXPECT_NE(recorder_.Boxes()[0].text.find("Other"), std::string::npos);
    EXPECT_EQ(SystemCount(), 1);
    loader.EndProgramSession(dialog);
}

TEST_F(TtivObjectsTest, CreationsFollowTheModelAndKind) {
    // On 94, 101 and 107 the site type picks the word: kind 6 becomes EDN with site type 9 and EDW
    // with 10. On 104 and 106 the kind alone decides here, with site type 0 giving MOT1 or MOT2.
    // The two nullptr rows are kinds the model cannot hold; creation must fail there before
    // anything goes out.
    struct Case {
        int type;
        int kind;
        int siteType;
        const char* line; // nullptr: nothing is sent
    } cases[] = {
        {101, 1, 8, "CSY,M81P"},    {101, 2, 3, "CSY,M92"},  {94, 6, 9, "CSY,EDN"},
        {107, 6, 10, "CSY,EDW"},    {104, 1, 0, "CSY,MOT1"}, {106, 2, 0, "CSY,MOT2"},
        {128, 12, 0, "CSY,P25S,1"}, {104, 8, 0, nullptr},    {101, 12, 0, nullptr},
    };
    for (const Case& c : cases) {
        // Model and kind are packed into one number for the failure message: type 94 with kind 6
        // reads 9406.
        SCOPED_TRACE(c.type * 100 + c.kind);
        Connect(c.type);
        CMemoryLoader loader;
        CTransfer* dialog = Begin(loader, c.type, true);
        ASSERT_NE(dialog, nullptr);
        // Discards the commands that opened the session, so that sent[0] below is the first line
        // CreateObject itself sends.
        Since();
        Root profile;
        System* system = NewSystem("New", c.kind, c.siteType);
        system->m_systemFlags = 1;
        profile.AddObject(system, 1);
        EXPECT_EQ(loader.CreateObject(system, &profile, c.type, dialog), c.line ? 0 : 1);
        const std::vector<std::string> sent = Since();
        if (c.line) {
            ASSERT_FALSE(sent.empty());
            EXPECT_EQ(sent[0], c.line);
            // After the creation the new object's neighbours are asked for with FWD and REV. Those
            // links belong to the object's state, so a creation that stopped after CSY would be
            // incomplete.
            EXPECT_EQ(Words(sent), (std::vector<std::string>{"CSY", "FWD", "REV"}));
        } else {
            EXPECT_TRUE(sent.empty()) << ::testing::PrintToString(sent);
        }
        // The profile itself has no scanner index: nothing to create, no links to ask for.
        EXPECT_EQ(loader.CreateObject(&profile, nullptr, c.type, dialog), 0);
        EXPECT_TRUE(Since().empty());
        loader.EndProgramSession(dialog);
        EXPECT_TRUE(Boxes().empty());
        TearDown();
    }
}

TEST_F(TtivObjectsTest, ASingleObjectIsReadWrittenAndDeleted) {
    Connect(128);
    scanner_->ClearSystems();
    Root profile;
    System* system = Trunked(128, "Metro", 2, 0, "4112", "4128");
    profile.AddObject(system, 1);
    WriteSystems(128, profile);
    Pool* pool = system->GetFirstPool();
    Talk* talk = pool->GetFirstTalk();

    CMemoryLoader loader;
    CTransfer* dialog = Begin(loader, 128, true);
    ASSERT_NE(dialog, nullptr);
    talk->SetAlphaTag("Changed", 1);
    // Reading goes by the stored scanner index and not by name, so it succeeds although the local
    // name was changed, and it overwrites that change with the scanner's "Fire".
    EXPECT_EQ(loader.ReadObject(talk, 128, dialog), 0);
    EXPECT_EQ(talk->GetAlphaTag(), "Fire");
    EXPECT_EQ(loader.DeleteObject(talk, 128, dialog), 0);
    // Since also advances the mark, so the next call below sees only what the second delete sent:
    // the TIN query of its check and no DCH.
    EXPECT_EQ(Words(Since()).back(), "DCH");
    // Gone: the check fails and a second delete sends nothing.
    EXPECT_EQ(loader.DeleteObject(talk, 128, dialog), 1);
    EXPECT_EQ(Words(Since()), std::vector<std::string>{"TIN"});
    EXPECT_EQ(loader.DeleteObject(system, 128, dialog), 0);
    EXPECT_EQ(SystemCount(), 0);
    Since();
    // Another family: nothing is read or sent.
    EXPECT_EQ(loader.ReadObject(system, 62, dialog), 0);
    EXPECT_EQ(loader.DeleteObject(system, 62, dialog), 1);
    EXPECT_TRUE(Since().empty());
    loader.EndProgramSession(dialog);
}

TEST_F(TtivObjectsTest, TheSystemListFollowsEachModelsForwardField) {
    for (int type : {94, 104}) {
        SCOPED_TRACE(type);
        Connect(type);
        CMemoryLoader loader;
        CTransfer* dialog = Begin(loader, type);
        ASSERT_NE(dialog, nullptr);
        // The list starts with an entry that must vanish, which shows that ReadSystemList replaces
        // the contents instead of appending to them.
        std::vector<std::string> list{"stale"};
        std::string esn;
        EXPECT_EQ(loader.ReadSystemList(&list, &esn, dialog), 0);
        // Each entry is the system's name, the character 1 and its scanner index. The literals are
        // split after \x01 because a hex escape takes every hex digit that follows; written in one
        // piece, the digits of 101 would become part of the escape.
        EXPECT_EQ(list, (std::vector<std::string>{"County Fire\x01"
                                                  "101",
                                                  "City Police\x01"
                                                  "205",
                                                  "Airport\x01"
                                                  "309"}));
        EXPECT_EQ(esn, "0123456789ABCDEF");
        loader.EndProgramSession(dialog);
        TearDown();
    }
}

TEST_F(TtivObjectsTest, TheDownloadOptionsChooseWhatIsReplaced) {
    Connect(104);
    scanner_->ClearSystems();
    Root profile;
    profile.AddObject(Conventional("Town"), 1);
    profile.AddObject(Conventional("Harbor"), 1);
    WriteSystems(104, profile);
    // All three choices must end with this same memory, since the profile written is the one
    // already there. The cases run on one emulator, each starting from what the previous one left.
    const std::string before = Dump();

    // The operator's choice, by the text of its button: the scanner is erased only when it says so.
    struct Case {
        const char* choice;
        std::vector<std::string> absent, present; // command words
    } cases[] = {
        {"Keep them", {"CSY", "DSY", "CLR"}, {"MEM", "RMB"}},
        {"Overwrite them", {"CLR"}, {"DSY", "CSY", "MEM"}},
        {"Erase the scanner first", {"DSY"}, {"CLR", "CSY", "MEM"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.choice);
        // Global has to be off because this profile was built by hand and its settings nodes were
        // never read from a scanner. With it on, WriteProfile refuses such a profile, as the test
        // of the delayed erase shows.
        CScanApp::GetScanApp()->WriteProfileInt("DownloadOptions", "Global", 0);
        WhenShown<CTTIVDownloadOptions>([&](CTTIVDownloadOptions& options) {
            bool found = false;
            // The button is found by its visible text, so the test fails if a label and the action
            // behind it are ever swapped. Relying on the order of the ids would miss that.
            for (UINT id : {IDC_TTIV_OVERWRITE, IDC_TTIV_OVERWRITE_2, IDC_TTIV_OVERWRITE_3}) {
                CString text;
                options.GetDlgItemText(int(id), text);
                if (text != c.choice) continue;
                found = true;
                options.CheckRadioButton(int(IDC_TTIV_OVERWRITE), int(IDC_TTIV_OVERWRITE_3), int(id));
            }
            EXPECT_TRUE(found) << "no button reads \"" << c.choice << "\"";
            // Sending the OK command runs the dialog's own handler, which has to pick up the
            // button checked above. Closing with EndDialog, as the preset helper does, would
            // bypass it.
            options.SendMessage(WM_COMMAND, IDOK, 0);
        });
        CMemoryLoader loader;
        CTransfer* dialog = Begin(loader, 104, true);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(loader.WriteProfile(&profile, dialog), 0);
        const std::vector<std::string> words = Words(Since());
        // Erasing first leaves no old copies, so DSY must be absent there, while overwriting
        // deletes copy by copy and must never send CLR. Keeping the systems neither creates nor
        // deletes any.
        for (const std::string& word : c.absent)
            EXPECT_EQ(std::count(words.begin(), words.end(), word), 0)
                << word << ::testing::PrintToString(words);
        for (const std::string& word : c.present)
            EXPECT_GT(std::count(words.begin(), words.end(), word), 0) << word;
        loader.EndProgramSession(dialog);
        EXPECT_EQ(SystemCount(), 2);
        EXPECT_EQ(Dump(), before);
    }
}

TEST_F(TtivObjectsTest, AnEraseWaitsUntilEveryNodeTheWriteNeedsIsUsable) {
    Connect(104);
    Root profile; // its settings nodes were never read from a scanner
    AnswerDownloadOptions(1, 2);
    CMemoryLoader loader;
    CTransfer* dialog = Begin(loader, 104, true);
    ASSERT_NE(dialog, nullptr);
    // An erase cannot be undone, so the nodes are checked before CLR is sent. The write fails with
    // 1, the three starting systems remain, and the single box names the unusable node and the
    // option to clear.
    EXPECT_EQ(loader.WriteProfile(&profile, dialog), 1);
    const std::vector<std::string> sent = Since();
    EXPECT_EQ(std::count(sent.begin(), sent.end(), "CLR"), 0) << ::testing::PrintToString(sent);
    EXPECT_EQ(SystemCount(), 3);
    ASSERT_EQ(recorder_.Boxes().size(), 1u);
    EXPECT_NE(recorder_.Boxes()[0].text.find("Global Scanner Settings"), std::string::npos);
    EXPECT_NE(recorder_.Boxes()[0].text.find("Clear \"Global\""), std::string::npos);
    loader.EndProgramSession(dialog);
}

TEST_F(TtivObjectsTest, TheLockedOutListIsReadIntoItsOwnPoolAndNeverWritten) {
    Connect(104);
    scanner_->ClearSystems();
    Root profile;
    System* system = Trunked(104, "Metro", 2, 1, "4112", "4128");
    profile.AddObject(system, 1);
    WriteSystems(104, profile);
    scanner_->SetLockedOut(int(system->m_scannerIndex), {"4144", "4160"});
    Root read;
    ASSERT_EQ(ReadProfile(104, read), 0);
    System* back = nullptr;
    for (Object* child : read.List())
        if (child->m_type == OBJECT_TYPE_SYSTEM) back = static_cast<System*>(child);
    ASSERT_NE(back, nullptr);
    Pool* locked = nullptr;
    // GetNextPool takes no argument: the system itself remembers the position, so a second walk
    // over the same system's pools inside this loop would disturb it.
    for (Pool* pool = back->GetFirstPool(); pool != nullptr; pool = back->GetNextPool())
        if (pool->GetAlphaTag() == "Locked Out Talk Groups") locked = pool;
    ASSERT_NE(locked, nullptr);
    EXPECT_EQ(locked->List().size(), 2u);

    scanner_->ClearSystems();
    WriteSystems(104, read);
    EXPECT_EQ(Dump().find("Locked Out"), std::string::npos);
    int pools = 0;
    // Commands returns the whole log since Connect, so this covers both writes. Each sends one AGT
    // for the "Metro Pool"; writing the locked-out pool too would bring the count to 3.
    for (const std::string& line : scanner_->Commands())
        pools += line.rfind("AGT", 0) == 0;
    EXPECT_EQ(pools, 2) << "one pool at each write, none for the locked-out list";
}

TEST_F(TtivObjectsTest, RepliesThatDoNotFitEndTheReadWithoutABox) {
    Connect(104);
    // The reply for the second of the three starting systems is replaced by one that does not fit.
    // The first system has been read by then and stays in the profile; the third is never reached,
    // hence the count of 1.
    scanner_->SetAnswer("SIN,205", "SIN,CNV,City Police,2,0,0,0,0,0,0,0,0,0,0,0,0");
    Root profile;
    EXPECT_EQ(ReadProfile(104, profile), 1);
    int systems = 0;
    for (Object* child : profile.List())
        systems += child->m_type == OBJECT_TYPE_SYSTEM;
    EXPECT_EQ(systems, 1) << "the systems read before stay";
    EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
}

// Field `n` of a command line (0 the word).
std::string FieldOf(const std::string& line, int n) {
    // Skips n commas and returns the text up to the next one, so field 2 of "SIF,7,Metro" is
    // "Metro". A line with too few fields gives an empty string. For the last field find returns
    // npos, and substr cuts the oversized length at the end of the line.
    std::size_t start = 0;
    for (int i = 0; i < n; ++i) {
        start = line.find(',', start);
        if (start == std::string::npos) return "";
        ++start;
    }
    return line.substr(start, line.find(',', start) - start);
}

// The line that went out with `prefix` ("SIN,", "SIF,", ...), or "".
std::string LineStarting(const std::vector<std::string>& sent, const std::string& prefix) {
    // The first match wins. Callers put the comma into the prefix so that a longer command word
    // cannot match, and a missing line gives "", from which FieldOf also returns "", so the
    // expectation fails without reading out of bounds.
    for (const std::string& line : sent)
        if (line.rfind(prefix, 0) == 0) return line;
    return "";
}

TEST_F(TtivObjectsTest, SetLinesCarryWhatTheScannerCanHold) {
    Connect(104);
    scanner_->ClearSystems();
    Root profile;
    System* system = Trunked(104, "Metro", 2, 1, "4112", "4128");
    system->m_delay = 255; // "INF" as read
    system->m_holdTime = 300;
    system->GetFirstSite()->m_modulation = 1; // AM: the site line knows AUTO, FM and NFM only
    profile.AddObject(system, 1);
    WriteSystems(104, profile);
    const std::vector<std::string> sent = Since();
    // Values beyond the line's range are adapted instead of rejected: a delay of 255 goes out as
    // "INF", a hold time of 300 is limited to 255, and the site's modulation 1 becomes AUTO.
    EXPECT_EQ(scanner_->SystemField(int(system->m_scannerIndex), 5), "INF");
    EXPECT_EQ(scanner_->SystemField(int(system->m_scannerIndex), 3), "255");
    EXPECT_EQ(FieldOf(LineStarting(sent, "SIF,"), 6), "AUTO") << LineStarting(sent, "SIF,");

    struct Case {
        uint8_t code;
        const char* word;
    } modulations[] = {{0, "AUTO"}, {2, "FM"}, {3, "NFM"}, {4, "AUTO"}};
    for (const Case& c : modulations) {
        // Only the site is written in each pass, in a session of its own, so the SIF line found is
        // the one for this code. Code 4, like the 1 tried above, has no word on the site line and
        // falls back to AUTO.
        system->GetFirstSite()->m_modulation = c.code;
        CMemoryLoader loader;
        CTransfer* dialog = Begin(loader, 104, true);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(loader.WriteSite(system->GetFirstSite(), system, dialog), 0);
        const std::string line = LineStarting(Since(), "SIF,");
        EXPECT_EQ(FieldOf(line, 6), c.word) << line;
        loader.EndProgramSession(dialog);
    }
}

TEST_F(TtivObjectsTest, XtSitesWriteTheirApcoAndCustomPlans) {
    Connect(129);
    scanner_->ClearSystems();
    Root profile;
    System* p25 = Trunked(129, "State", 12, 0, "101", "202"); // site type 24
    p25->GetFirstSite()->m_abpBase[0] = 50;
    p25->GetFirstSite()->m_abpSpacing[0] = 250;
    System* custom = Trunked(129, "Metro", 2, 0, "4112", "4128");
    custom->GetFirstSite()->m_bandPlanMode = 2; // CUSTOM
    custom->GetFirstSite()->m_customLower[0] = 851000000;
    profile.AddObject(p25, 1);
    profile.AddObject(custom, 1);
    WriteSystems(129, profile);
    const std::vector<std::string> sent = Since();
    const std::string abp = LineStarting(sent, "ABP,");
    // Only the start of the line is compared, which leaves the remaining entries of the plan open.
    // The index is taken from the site after the write, because the scanner assigns it during
    // creation.
    EXPECT_EQ(abp.rfind("ABP," + std::to_string(p25->GetFirstSite()->m_scannerIndex) + ",A,2,0,0", 0), 0u)
        << abp;
    const std::string mcp = LineStarting(sent, "MCP,");
    EXPECT_EQ(
        mcp.rfind("MCP," + std::to_string(custom->GetFirstSite()->m_scannerIndex) + ",851000000,0,0,0", 0),
        0u)
        << mcp;
    // Exactly one ABP line may go out: the site of type 24 has such a plan, while the kind 2 site,
    // type 14, sends its custom plan as MCP instead.
    EXPECT_EQ(
        std::count_if(sent.begin(), sent.end(), [](const std::string& l) { return l.rfind("ABP,", 0) == 0; }),
        1);
}

TEST_F(TtivObjectsTest, TheBc246tChannelLineNamesItsModulationAndAlertLevel) {
    Connect(94);
    scanner_->ClearSystems();
    Root profile;
    System* system = Conventional("Town");
    profile.AddObject(system, 1);
    WriteSystems(94, profile);
    const Freq* channel = system->GetFirstSite()->GetFirstFreq();
    // The frequency goes out in units of 100 Hz, so 154100000 becomes 1541000. Modulation code 3
    // becomes NFM, and the line ends with the channel's alert tone 2 and alert level 3.
    EXPECT_EQ(LineStarting(Since(), "CIN,"),
              "CIN," + std::to_string(channel->m_scannerIndex) + ",Dispatch,1541000,NFM,76,0,1,0,0,2,3");
}

TEST_F(TtivObjectsTest, AChainThatNeverReachesItsTailEndsTheRead) {
    Connect(104);
    scanner_->ClearSystems();
    Root profile;
    profile.AddObject(Conventional("Town"), 1);
    WriteSystems(104, profile);
    System* system = static_cast<System*>(profile.List()[0]);
    Site* group = system->GetFirstSite();
    Freq* first = group->GetFirstFreq();
    // The first channel points back at itself; the tail is never met.
    const std::string index = std::to_string(first->m_scannerIndex);
    scanner_->SetAnswer("CIN," + index, "CIN,Dispatch,1541000,NFM,76,0,1,0,0,2,3,0," + index + "," +
                                            std::to_string(group->m_scannerIndex) + "," + index + ",0,0");
    Root read;
    EXPECT_EQ(ReadProfile(104, read), 1);
    const std::vector<std::string> sent = scanner_->Commands();
    // Counts only the bare query, since the line that set the channel continues after the index
    // and is not equal to this text. Fewer than three queries means the reader noticed the
    // repeated index and stopped instead of circling.
    EXPECT_LT(std::count(sent.begin(), sent.end(), "CIN," + index), 3);
    EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
}

TEST_F(TtivObjectsTest, ChecksTakeTheCountsTheirReadersTake) {
    for (int type : {104, 128, 101}) {
        SCOPED_TRACE(type);
        Connect(type);
        scanner_->ClearSystems();
        Root profile;
        System* system = Trunked(type, "Metro", 2, 1, "4112", "4128");
        profile.AddObject(system, 1);
        profile.AddObject(Conventional("Town"), 1);
        WriteSystems(type, profile);
        CMemoryLoader loader;
        CTransfer* dialog = Begin(loader, type, true);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(loader.VerifyObjectIndex(system->GetFirstSite(), type, dialog), 0);
        EXPECT_EQ(loader.VerifyObjectIndex(system->GetFirstPool(), type, dialog), 0);
        EXPECT_EQ(loader.VerifyObjectIndex(system->GetFirstPool()->GetFirstTalk(), type, dialog), 0);
        // The second object added is the conventional system, so its group and channel go through
        // the same check as the trunked site, pool and talk group. Each kind of object has its own
        // reply layout to be checked.
        Site* group = static_cast<System*>(profile.List()[1])->GetFirstSite();
        EXPECT_EQ(loader.VerifyObjectIndex(group, type, dialog), 0);
        EXPECT_EQ(loader.VerifyObjectIndex(group->GetFirstFreq(), type, dialog), 0);
        // Changing only the local name must turn the result to 1. This shows that the check
        // compares contents and does not merely ask whether something exists at the index.
        group->GetFirstFreq()->SetAlphaTag("Another", 1);
        EXPECT_EQ(loader.VerifyObjectIndex(group->GetFirstFreq(), type, dialog), 1);
        loader.EndProgramSession(dialog);
        TearDown();
    }
}

TEST_F(TtivObjectsTest, AFullScannerEndsTheChildLoopAndTheSystemWriteGoesOn) {
    Connect(104);
    scanner_->ClearSystems();
    // Room for the system, its group and one channel only.
    scanner_->SetCapacity(3);
    Root profile;
    System* system = Conventional("Town");
    profile.AddObject(system, 1);
    CMemoryLoader loader;
    CTransfer* dialog = Begin(loader, 104, true);
    ASSERT_NE(dialog, nullptr);
    // The refusal of "Tac 2" is reported in a box but does not fail the write, because the system
    // itself was created. A caller that sees 0 therefore cannot conclude that all children
    // arrived.
    EXPECT_EQ(loader.WriteObject(system, &profile, 104, dialog, 0), 0);
    loader.EndProgramSession(dialog);
    ASSERT_EQ(recorder_.Boxes().size(), 1u);
    EXPECT_EQ(recorder_.Boxes()[0].caption, "Scanner Capacity Exhausted");
    EXPECT_NE(recorder_.Boxes()[0].text.find("Tac 2"), std::string::npos);
    EXPECT_EQ(scanner_->ObjectCount(), 3);
    const std::vector<std::string> sent = scanner_->Commands();
    // One ACC made "Dispatch" and the other was refused for "Tac 2". A third would mean that the
    // refused creation had been tried again.
    EXPECT_EQ(
        std::count_if(sent.begin(), sent.end(), [](const std::string& l) { return l.rfind("ACC,", 0) == 0; }),
        2)
        << "the loop ended at the refused creation";
}

} // namespace
