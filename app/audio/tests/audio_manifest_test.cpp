// The recordings catalog on small files written by the recorder's file object in a temporary
// home: the time window of each scope at a fixed "now", rows never shown, folders left out, a
// grown file read past its last segment, events queued while busy, a Play click reaching the
// player, edits read back from the file, and the player's whole-day date range.
#include "../../shell/tests/ui_environment.h"

#include "audio/audio_manifest.h"
#include "audio/audio_player.h"
#include "shell/directory_watcher.h"
#include "shell/generic_report_view.h"

#include "dravik/scan_app.h"
#include "testing/file_contents.h"
#include "testing/temporary_home.h"
#include "testing/ui/host_frame.h"
#include "win/dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <condition_variable>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::int32_t kNow = 1760000000; // a fixed "now"

// The frequency goes in as four raw bytes at offset 4 and the text at offset 53. The record starts
// zeroed, so all other bytes stay 0. The text is copied without a length check and must fit in
// what follows byte 53.
dal Record(DWORD hz, const char* text) {
    dal record{};
    std::memcpy(record.bytes + 4, &hz, 4);
    std::strcpy(reinterpret_cast<char*>(record.bytes + 53), text);
    return record;
}

// Writes `count` more one-second segments at the given times into `path`.
void Append(const std::string& path, const std::vector<std::pair<DWORD, std::int32_t>>& segments) {
    CAudioFile file;
    // An ASSERT_ that fails here leaves only this helper; the calling test goes on and fails at
    // its own checks.
    ASSERT_EQ(file.Open(path, PcmFormat(8000, 8)), AUDIO_FILE_OK);
    const std::vector<BYTE> audio(8000, 0x55);
    // Numbering goes on from what the file already holds: a file with four segments gets 5 for the
    // next one, and a new file starts at 1.
    DWORD number = DWORD(file.SegmentPositions().size()) + 1;
    for (const auto& [hz, time] : segments) {
        ASSERT_EQ(file.SegmentStart(Record(hz, "Dispatch"), number++), AUDIO_FILE_OK);
        ASSERT_EQ(file.SegmentAppend(audio.data(), DWORD(audio.size())), AUDIO_FILE_OK);
        file.SegmentEnd();
        // The time the catalog reads is the header's; set it as the segment was heard.
        const DWORD position = file.SegmentPositions().back();
        // The header is read back whole and only its time replaced, so the frequency, text and
        // length just written survive the rewrite.
        wlseg header{};
        ASSERT_TRUE(file.ReadHeader(position, &header));
        SetField(header, wlseg_field::Time, DWORD(time));
        ASSERT_EQ(file.SegmentHeaderWrite(&header, 2), 0);
    }
}

// Notes the catalog's messages before handing them on, so the real window procedure still sees
// each one. For a go-to message wParam carries the segment's number and lParam its offset in the
// file.
class PlayerDouble : public CAudioView {
public:
    PlayerDouble() : CAudioView("P_AudioRecorder", "P", 28497) {}
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_MANIFEST_GOTO) gotos.push_back({DWORD(wParam), DWORD(lParam)});
        if (message == WM_MANIFEST_EDIT) ++edits;
        return CAudioView::WindowProc(message, wParam, lParam);
    }
    std::vector<std::pair<DWORD, DWORD>> gotos;
    int edits = 0;
};

class AudioManifestTest : public TemporaryHomeTest {
protected:
    void SetUp() override {
        TemporaryHomeTest::SetUp();
        // The clock is replaced before any view exists, because the view works out its time window
        // from it. With real time the segments below would drift out of their scopes.
        CAudioManifest::s_now = [] { return kNow; };
        docs = CScanApp::GetScanApp()->MakeDocPath("");
        main = docs + "/Main.qwq";
        // Two segments can be shown: one an hour old and one 172860 seconds old, a minute outside
        // the two-day window of 172800. The other two have frequency 0 and time 0, which keep them
        // hidden in every scope.
        Append(
            main,
            {{155475000, kNow - 3600}, {155475000, kNow - 2 * 86400 - 60}, {0, kNow - 60}, {162000000, 0}});
        ASSERT_TRUE(frame.Open(900, 400));
    }
    // The frame goes first and takes its child views with it while the home folder still exists.
    // The static hooks are then cleared, since a chooser set by a test may refer to this fixture
    // and must not outlive it.
    void TearDown() override {
        if (frame.m_hWnd) frame.DestroyWindow();
        CAudioManifest::s_now = nullptr;
        CAudioManifest::s_chooseScopeFile = nullptr;
        TemporaryHomeTest::TearDown();
    }
    CAudioManifest* Make() {
        auto* view = new CAudioManifest;
        // EXPECT_ and not ASSERT_, because ASSERT_ returns without a value and works only in void
        // functions.
        EXPECT_TRUE(
            view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 880, 380), &frame, 1, nullptr));
        view->OnInitialUpdate();
        return view;
    }
    // A filtered segment keeps its record and is only made invisible, so the record count alone
    // says nothing about what the user sees.
    static int Shown(CAudioManifest* view) {
        int shown = 0;
        CXTPReportRecords* records = view->GetReportCtrl().GetRecords();
        for (int i = 0; i < records->GetCount(); ++i)
            shown += records->GetAt(i)->IsVisible() ? 1 : 0;
        return shown;
    }
    std::string docs, main;
    HostFrame frame;
};

TEST_F(AudioManifestTest, ScopesShowTheirWindowAndNeverTimeOrFrequencyZero) {
    CAudioManifest* view = Make();
    EXPECT_EQ(view->m_scope, manifest_code::OneWeek) << "the first start shows one week";
    EXPECT_EQ(view->GetReportCtrl().GetRecords()->GetCount(), 4) << "a record for every segment";
    // The older segment is 60 seconds too old for two days, so it first counts at one week. All
    // recorded still gives 2 of 4, because the zero frequency and the zero time are left out
    // whatever the window.
    const struct {
        int scope;
        int shown;
    } cases[] = {{manifest_code::OneDay, 1},
                 {manifest_code::TwoDays, 1},
                 {manifest_code::OneWeek, 2},
                 {manifest_code::AllRecorded, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scope);
        view->SetScope(c.scope, 0);
        EXPECT_EQ(Shown(view), c.shown);
        // Each change of scope is stored at once; the default of 0 would show here if nothing had
        // been written.
        EXPECT_EQ(CScanApp::GetScanApp()->GetProfileIntA("AudioManifest", "Scope", 0), c.scope);
    }
    // The window's end lies 365 days ahead of now (365 * 86400 = 31536000), so a segment stamped
    // somewhat in the future still falls inside.
    EXPECT_EQ(view->m_windowEnd, kNow + 31536000);

    // The one-file scope asks for its file; cancelled, nothing changes.
    CAudioManifest::s_chooseScopeFile = [](const std::string&) { return std::string(); };
    // The chooser's empty path means cancelled. The scope must then stay at the last one set by
    // the loop above.
    view->SetScope(manifest_code::OneFile, 0);
    EXPECT_EQ(view->m_scope, manifest_code::AllRecorded);
    CAudioManifest::s_chooseScopeFile = [&](const std::string&) { return main; };
    view->SetScope(manifest_code::OneFile, 0);
    EXPECT_EQ(view->m_scope, manifest_code::OneFile);
    EXPECT_EQ(Shown(view), 2);
}

TEST_F(AudioManifestTest, HiddenFoldersAndCatalogAreNotSearchedAndAGrownFileIsReadPastItsEnd) {
    QDir(QString::fromStdString(docs)).mkpath(".hidden");
    QDir(QString::fromStdString(docs)).mkpath("CATALOG");
    QDir(QString::fromStdString(docs)).mkpath("Old");
    Append(docs + "/.hidden/a.qwq", {{146000000, kNow - 10}});
    Append(docs + "/CATALOG/b.qwq", {{146000000, kNow - 10}});
    // The extension is in capitals to show that the search ignores its case.
    Append(docs + "/Old/c.QWQ", {{146000000, kNow - 10}});
    CAudioManifest* view = Make();
    EXPECT_EQ(view->m_tracks.size(), 2u) << "Main.qwq and Old/c.QWQ";
    // ScanFile returns how many segments it newly read, so 0 means the file had not grown since
    // the view's first search.
    EXPECT_EQ(view->ScanFile(main), 0) << "an unchanged file is not read";
    Append(main, {{146520000, kNow - 5}});
    EXPECT_EQ(view->ScanFile(main), 1) << "only the new segment";
    // The index is keyed by the full path in lower case and gives a position in m_tracks. The
    // fixture's four segments and the one appended make five.
    EXPECT_EQ(view->m_tracks[std::size_t(
                                 view->m_trackIndex.at(QString::fromStdString(main).toLower().toStdString()))]
                  .segments.size(),
              5u);
}

TEST_F(AudioManifestTest, AFifoUnderARecordingsNameIsSkippedNotWaitedFor) {
    const std::string fifo = docs + "/Pipe.qwq";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The link also has a recording's name but leads to the FIFO, so judging the link by its name
    // or by being a link is not enough; what it leads to counts.
    ASSERT_EQ(symlink(fifo.c_str(), (docs + "/Link.qwq").c_str()), 0);
    // Should the catalog wait on the FIFO, a writer comes after a while to let each open go.
    std::mutex mutex;
    // The condition variable lets the watchdog end as soon as the test is done, so a passing run
    // does not sit out the ten seconds.
    std::condition_variable finished;
    bool done = false;
    bool released = false;
    // From here to the join nothing may leave the test early, so no ASSERT_ is used: destroying a
    // std::thread that is still joinable ends the program.
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        if (finished.wait_for(lock, std::chrono::seconds(10), [&] { return done; })) return;
        // It repeats every 100 ms because the view's search and the two direct scans could each
        // block in an open of their own, and each needs a writer to free it.
        while (!finished.wait_for(lock, std::chrono::milliseconds(100), [&] { return done; })) {
            // Without a reader waiting, this open fails at once.
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) {
                // A successful open proves that someone was waiting to read. The flag turns that
                // into a failed check where the test would otherwise hang.
                released = true;
                ::close(writer);
            }
        }
    });
    CAudioManifest* view = Make();
    EXPECT_EQ(view->ScanFile(fifo), 0);
    EXPECT_EQ(view->ScanFile(docs + "/Link.qwq"), 0);
    {
        // The inner block gives the mutex back before the notify, so the woken watchdog can take
        // it at once.
        std::lock_guard lock(mutex);
        done = true;
    }
    finished.notify_all();
    // The join comes before the flag is read: the watchdog writes it without the lock being needed
    // here, since the thread has ended by then.
    watchdog.join();
    EXPECT_FALSE(released) << "the catalog waited on the FIFO";
    EXPECT_EQ(view->GetReportCtrl().GetRecords()->GetCount(), 4) << "Main.qwq's segments alone";
}

TEST_F(AudioManifestTest, EventsWaitWhileBusyAndANewerOneReplacesTheQueuedOne) {
    CAudioManifest* view = Make();
    ASSERT_EQ(view->IsBusy(), 1) << "no player yet";
    CAudioFile file;
    ASSERT_EQ(file.Open(main, PcmFormat(8000, 8)), AUDIO_FILE_OK);
    wlseg header{};
    ASSERT_TRUE(file.ReadHeader(file.SegmentPositions()[0], &header));
    // Two events for the same file and segment leave one entry, and the later one must win. The
    // text file's event is dropped by its name before it can queue.
    view->OnSegmentUpdate(main, &header, 2);
    SetField(header, wlseg_field::Frequency, 460000000);
    view->OnSegmentUpdate(main, &header, 2);
    view->OnSegmentUpdate(docs + "/notes.txt", &header, 2);
    EXPECT_EQ(view->m_pending.size(), 1u) << "the same segment's later event; other files never queue";

    auto* owned = new PlayerDouble; // its window's end deletes it
    PlayerDouble& player = *owned;
    ASSERT_TRUE(player.CreateForm(&frame, 2, WS_CHILD, nullptr));
    view->m_pPlayer = &player;
    // With a player set the view is no longer busy, so this tick empties the queue into the
    // catalog.
    view->SendMessage(WM_TIMER, 1, 0);
    EXPECT_TRUE(view->m_pending.empty());
    const FTRACK& track = view->m_tracks[0];
    // The file itself still says 155475000; 460000000 can only have come from the second event.
    EXPECT_EQ(track.segments[0].frequency, 460000000u) << "replayed";
    // The view lives until TearDown, while the player deletes itself with its window, so the
    // pointer is cleared first.
    view->m_pPlayer = nullptr;
    player.DestroyWindow();
}

TEST_F(AudioManifestTest, ANewRecordingIsFoundOnceTheFolderWatchSeesItsName) {
    CAudioManifest* view = Make();
    auto* owned = new PlayerDouble; // its window's end deletes it
    PlayerDouble& player = *owned;
    ASSERT_TRUE(player.CreateForm(&frame, 2, WS_CHILD, nullptr));
    view->m_pPlayer = &player;
    // The watch starts on a tick and not when the view is made, and here the player is set before
    // that tick.
    view->SendMessage(WM_TIMER, 1, 0);
    ASSERT_TRUE(view->m_hChange) << "the first tick watches the recordings folder";

    // A write into a known file is no name change: the catalog hears of it from the recorder.
    Append(main, {{146520000, kNow - 5}});
    QDir(QString::fromStdString(docs)).mkpath("Later");
    Append(docs + "/Later/New.qwq", {{146000000, kNow - 10}});
    QElapsedTimer waited;
    waited.start();
    // Event processing delivers the folder change and the tick lets the catalog act on it, so both
    // are needed in each round. The loop gives up after five seconds and leaves the verdict to the
    // check below.
    while (view->m_tracks.size() < 2 && waited.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        view->SendMessage(WM_TIMER, 1, 0);
    }
    ASSERT_EQ(view->m_tracks.size(), 2u) << "the new file, in a folder made after the watch began";
    EXPECT_TRUE(view->m_hChange) << "watching again after the search";
    view->m_pPlayer = nullptr;
    player.DestroyWindow();
}

TEST_F(AudioManifestTest, TheDispositionFilterIsStoredWhenItChanges) {
    CAudioManifest* view = Make();
    EXPECT_EQ(view->m_disposition, 7) << "its default";
    // 0x103 is 259, whose low byte is 3; the higher bits are dropped before the value is kept and
    // stored.
    view->SetDispositionFilter(0x103, 0);
    EXPECT_EQ(view->m_disposition, 3) << "its low byte";
    EXPECT_EQ(CScanApp::GetScanApp()->GetProfileIntA("AudioManifest", "DispositionFilter", 0), 3);
    // The 9 is a marker written behind the view's back. If it is still there after the next call,
    // that call wrote nothing; a nonzero second argument writes even when the value is the same.
    CScanApp::GetScanApp()->WriteProfileInt("AudioManifest", "DispositionFilter", 9);
    view->SetDispositionFilter(3, 0);
    EXPECT_EQ(CScanApp::GetScanApp()->GetProfileIntA("AudioManifest", "DispositionFilter", 0), 9)
        << "the same byte again is not written";
    view->SetDispositionFilter(3, 1);
    EXPECT_EQ(CScanApp::GetScanApp()->GetProfileIntA("AudioManifest", "DispositionFilter", 0), 3) << "forced";
}

TEST_F(AudioManifestTest, APlayClickSendsThePlayerToTheSegmentAndEditsReachTheFile) {
    CAudioManifest* view = Make();
    auto* owned = new PlayerDouble; // its window's end deletes it
    PlayerDouble& player = *owned;
    ASSERT_TRUE(player.CreateForm(&frame, 2, WS_CHILD, nullptr));
    view->m_pPlayer = &player;
    view->SetScope(manifest_code::AllRecorded, 0);
    CXTPReportControl& report = view->GetReportCtrl();
    CXTPReportRow* row = nullptr;
    // Rows without a record are passed over, since the casts below need a real segment.
    for (int i = 0; i < report.GetRows()->GetCount() && !row; ++i)
        if (report.GetRows()->GetAt(i)->GetRecord()) row = report.GetRows()->GetAt(i);
    ASSERT_NE(row, nullptr);
    auto* record = dynamic_cast<CAudioManifestItem*>(row->GetRecord());
    // The notice is built by hand as the report control would send it, with the control's id 100
    // both in the header and in wParam.
    XTP_NM_REPORTRECORDITEM notify{};
    notify.hdr.idFrom = 100;
    notify.hdr.code = NM_REPORT_ITEMCLICK;
    notify.pRow = row;
    notify.pColumn = view->m_columns[manifest_column::Info];
    view->SendMessage(WM_NOTIFY, 100, LPARAM(&notify));
    EXPECT_TRUE(player.gotos.empty()) << "only the Play column plays";
    notify.pColumn = view->m_columns[manifest_column::Play];
    view->SendMessage(WM_NOTIFY, 100, LPARAM(&notify));
    ASSERT_EQ(player.gotos.size(), 1u);
    EXPECT_EQ(player.gotos[0], std::make_pair(record->m_number, record->m_offset));
    EXPECT_EQ(view->m_selection.path, main);

    // Info is split into the three texts; Freq writes the frequency only.
    static_cast<CGenericReportTextItem*>(record->GetItem(1))->SetValue("Engine 5, Main St, Fire");
    notify.hdr.code = NM_REPORT_VALUECHANGED;
    notify.pColumn = view->m_columns[manifest_column::Info];
    view->SendMessage(WM_NOTIFY, 100, LPARAM(&notify));
    static_cast<CGenericReportFreqItem*>(record->GetItem(3))->SetFrequency(151000000);
    notify.pColumn = view->m_columns[manifest_column::Freq];
    view->SendMessage(WM_NOTIFY, 100, LPARAM(&notify));
    EXPECT_EQ(player.edits, 2);
    // A second file object reads the header from disk, so the checks do not rest on what the view
    // holds in memory.
    CAudioFile file;
    ASSERT_EQ(file.Open(main, PcmFormat(8000, 8)), AUDIO_FILE_OK);
    wlseg header{};
    ASSERT_TRUE(file.ReadHeader(record->m_offset, &header));
    EXPECT_EQ(GetField(header, wlseg_field::Frequency), 151000000u);
    EXPECT_EQ(ManifestInfoText(header, false), "Engine 5, Main St, Fire");
    // "Engine 5" has eight characters, so a zero at index 8 shows that the first field ends there
    // and did not take the whole line with its commas.
    EXPECT_EQ(header.bytes[wlseg_field::Text1.offset + 8], 0);
    view->m_pPlayer = nullptr;
    player.DestroyWindow();
}

// Another user, who may write the documents folder, put a link there under a recording's name,
// leading to a recording of the user's. The catalog does not read through it (where it leads is
// theirs to choose), so it neither shows it nor offers it to edit, and the recording it leads to
// keeps every byte; the user's own recordings are shown as ever.
TEST_F(AudioManifestTest, AnotherUsersLinkIsNeitherReadNorWrittenThrough) {
    if (::geteuid() != 0) GTEST_SKIP() << "planting another user's folder and links needs root";
    // The recording lies outside the documents folder, so the search can reach it only through the
    // link.
    const std::string mine = home_.PathInside("mine/Theirs.qwq");
    Append(mine, {{155475000, kNow - 3600}});
    const std::string before = FileContents(mine);
    const std::string link = docs + "/Theirs.qwq";
    ASSERT_EQ(::symlink(mine.c_str(), link.c_str()), 0);
    // lchown changes the owner of the link itself; chown would follow it and change the recording.
    ASSERT_EQ(::lchown(link.c_str(), 4242, 4242), 0);
    // Trailing slashes are cut off, keeping all up to the last other character.
    const std::string documents = docs.substr(0, docs.find_last_not_of('/') + 1);
    ASSERT_EQ(::chown(documents.c_str(), 4242, 4242), 0);
    ASSERT_EQ(::chmod(documents.c_str(), 0777), 0);
    DialogRecorder boxes;
    CAudioManifest* view = Make();
    view->SetScope(manifest_code::AllRecorded, 0);
    CXTPReportControl& report = view->GetReportCtrl();
    bool linkShown = false, ownShown = false;
    for (int i = 0; i < report.GetRows()->GetCount(); ++i) {
        // A row without a record gives a null item, which both tests below check before using its
        // path.
        auto* item = dynamic_cast<CAudioManifestItem*>(report.GetRows()->GetAt(i)->GetRecord());
        linkShown = linkShown || (item && item->m_path == link);
        ownShown = ownShown || (item && item->m_path == main);
    }
    EXPECT_FALSE(linkShown) << "the linked recording is not read";
    // Finding the user's own file proves the list was filled, so the link's absence above means
    // something.
    EXPECT_TRUE(ownShown);
    // Compared inside EXPECT_TRUE so that a failure prints the message and not the bytes of both
    // files.
    EXPECT_TRUE(FileContents(mine) == before) << "the recording the link leads to keeps every byte";
}

TEST(AudioManifestCells, LengthsAndTheDateRangesWholeDays) {
    const struct {
        DWORD seconds;
        const char* text;
    } lengths[] = {{0, "0:00"}, {59, "0:59"}, {60, "1:00"}, {3725, "62:05"}};
    for (const auto& c : lengths) {
        CAudioManifestSecondsItem item(c.seconds);
        EXPECT_EQ(std::string(item.GetCaption(nullptr)), c.text);
    }
    EXPECT_EQ(ManifestSeconds(8001, 8000), 2u) << "a part second counts";

    std::tm d1{};
    // A tm_isdst of -1 lets mktime work out daylight saving itself. The range runs from day 3 at
    // 14:20 to day 5 at 09:05 and must widen to 00:00:00 and 23:59:59 of those days.
    d1.tm_year = 125, d1.tm_mon = 5, d1.tm_mday = 3, d1.tm_hour = 14, d1.tm_min = 20, d1.tm_isdst = -1;
    std::tm d2 = d1;
    d2.tm_mday = 5, d2.tm_hour = 9, d2.tm_min = 5;
    const auto [begin, end] = CAudioPlayer::WholeDays(std::mktime(&d1), std::mktime(&d2));
    const std::time_t b = std::time_t(begin), e = std::time_t(end);
    // localtime may reuse one buffer for each call, so the result is copied before the second
    // call.
    const std::tm first = *std::localtime(&b);
    EXPECT_EQ(first.tm_mday, 3);
    EXPECT_EQ(first.tm_hour * 3600 + first.tm_min * 60 + first.tm_sec, 0);
    const std::tm last = *std::localtime(&e);
    EXPECT_EQ(last.tm_mday, 5);
    EXPECT_EQ(last.tm_hour * 3600 + last.tm_min * 60 + last.tm_sec, 86399) << "to the day's last second";
}

} // namespace
