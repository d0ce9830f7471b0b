// The recordings catalog: the index of every recording file and its rows in the report.
#include "mfc/precompiled.h"

#include "audio/audio_manifest.h"

#include "audio/audio_view.h"

#include "dravik/id_record.h"
#include "dravik/scan_app.h"
#include "mfc/win_app.h"
#include "shell/Veltrim.h"
#include "shell/directory_watcher.h"
#include "shell/generic_report_view.h"
#include "shell/resource.h"
#include "win/dialogs.h"
#include "win/file_kit.h"
#include "win/messages.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFontMetrics>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <unistd.h>

namespace {

// Timer id for the view's single timer, which OnInitialUpdate starts and OnTimer serves.
constexpr UINT kTimer = 1;
// About three ticks a second. The watch, the queued events and a pending search are all served
// from this one tick.
constexpr UINT kTimerMs = 333;
// Notifications held between two ticks; past it the watcher queues one rescan notice.
constexpr int kWatchLimit = 256;
// The message map uses this id to match the report's click and edit notifications, so it has to
// equal the id the report control sends them with.
constexpr UINT kReportId = 100;
// 365 days of 86400 seconds. It is both the length of the one-year window and the margin put after
// the present for the scopes without a time limit.
constexpr std::int32_t kYear = 31536000;
constexpr COLORREF kAlternateRow = RGB(240, 240, 255);

// Starting values for one column. The width is a fallback that OnCreate uses until a width from an
// earlier session is stored.
struct ColumnLayout {
    const char* heading;
    int width;
    int alignment;
    bool sortable;
};
// The position in this table is the column's number: OnCreate uses the same index for the column,
// its stored width and m_columns, so the order must stay that of manifest_column.
const ColumnLayout kColumns[manifest_column::Count] = {
    {"Play", 38, DT_RIGHT, false}, {"Info", 208, DT_LEFT, true},     {"Date", 140, DT_CENTER, true},
    {"Freq", 104, DT_RIGHT, true}, {"ID Code", 82, DT_CENTER, true}, {"Notes", 68, DT_LEFT, true},
    {"Min", 52, DT_CENTER, true},  {"Radio", 150, DT_LEFT, false},   {"File", 260, DT_LEFT, true},
};

// Makes the key of m_trackIndex. Going through QString lowers letters beyond ASCII too, and any
// lookup that skips this step would miss files whose names hold capitals.
std::string Lower(const std::string& text) {
    return QString::fromStdString(text).toLower().toStdString();
}

std::string FieldText(const wlseg& header, RecordField field) {
    // A text that fills its field has no terminating NUL, so the length is bounded by the field's
    // width instead of running on into the next field.
    const char* text = reinterpret_cast<const char*>(header.bytes + field.offset);
    return std::string(text, strnlen(text, field.width));
}

// Strips blanks at the end, and at the start as well when `front` is set. A text of nothing but
// blanks comes out empty.
std::string Trim(const std::string& text, bool front) {
    std::size_t first = 0, last = text.size();
    if (front)
        while (first < last && text[first] == ' ')
            ++first;
    while (last > first && text[last - 1] == ' ')
        --last;
    return text.substr(first, last - first);
}

// The primary column of a sort code and its second key (-1: not a sort code).
std::pair<int, int> SortColumns(int code) {
    using namespace manifest_code;
    using namespace manifest_column;
    // The second key orders rows that tie on the first. Date serves for all but the date sort
    // itself, which falls back on frequency.
    switch (code) {
    case SortDate:
        return {Date, Freq};
    case SortInfo:
        return {Info, Date};
    case SortFrequency:
        return {Freq, Date};
    case SortId:
        return {IdCode, Date};
    case SortFile:
        return {File, Date};
    default:
        return {-1, -1};
    }
}

// Rewrites the segment header at `position` of the file at `path` in place, as `change` says:
// under the file's lock, and only where a header really lies (inside the data, carrying its
// own position), so it never meets the recorder writing the same file.
int RewriteSegmentHeader(const std::string& path, DWORD position, const std::function<void(wlseg&)>& change) {
    // Declared ahead of the guard so that it is destroyed after it: the mutex must still exist
    // when the guard lets go.
    const auto lock = AudioFileLock(path);
    std::lock_guard guard(*lock);
    // Reached by the writers' walk: a link someone else could have put on the way to the
    // recording is not followed, and the open folder is told.
    const int fd = OpenRegularFile(path, O_RDWR);
    if (fd < 0) return AUDIO_FILE_E_OPEN;
    DWORD dataEnd = 0, chainBase = 0;
    WAVEFORMATEX format{};
    int status = ValidateAudioFile(fd, &dataEnd, &chainBase, &format);
    wlseg header{};
    // Position 0 is what a row without a known offset would carry, so it is refused. The
    // self-offset test catches a stale row whose offset now points into audio or at another
    // header.
    if (status == AUDIO_FILE_OK && (position == 0 || position > dataEnd ||
                                    ::pread(fd, header.bytes, WLSEG_BYTES, off_t(position)) != WLSEG_BYTES ||
                                    GetField(header, wlseg_field::SelfOffset) != position))
        status = AUDIO_FILE_E_POSITION;
    if (status == AUDIO_FILE_OK) {
        // The callback gets the header as it stands in the file at this moment, so the fields it
        // leaves alone keep what the recorder last wrote, not what the catalog remembers.
        change(header);
        // The same number of bytes goes back to the same place, so no later segment moves and the
        // chain stays intact.
        if (::pwrite(fd, header.bytes, WLSEG_BYTES, off_t(position)) != WLSEG_BYTES)
            status = AUDIO_FILE_E_WRITE;
    }
    ::close(fd);
    return status;
}

// Reads the file header and format of a recording file opened on `fd`.
bool ReadRecordingHeader(int fd, DWORD* chainBase, WAVEFORMATEX* format) {
    DWORD dataEnd = 0;
    return ValidateAudioFile(fd, &dataEnd, chainBase, format) == AUDIO_FILE_OK;
}

} // namespace

std::string ManifestInfoText(const wlseg& header, bool fullScan) {
    // With Text1 "Dispatch", Text2 empty and Text3 "North" the result is "Dispatch, North". An
    // empty Text1 before "Fire" gives ", Fire", and that leading separator lets an edit in place
    // put "Fire" back into Text2.
    std::string info = Trim(FieldText(header, wlseg_field::Text1), true);
    if (fullScan && (GetField(header, wlseg_field::Flags) & 0x40)) return info;
    for (RecordField field : {wlseg_field::Text2, wlseg_field::Text3}) {
        const std::string part = FieldText(header, field);
        if (part.empty()) continue;
        // Trims the end only: the front was dealt with when Text1 was read, and blanks padding the
        // added part are dropped before the next separator follows.
        info = Trim(info + ", " + part, false);
    }
    return info;
}

DWORD ManifestSeconds(DWORD audioBytes, DWORD byteRate) {
    // Without a rate there is nothing to divide by, and the byte count is handed back as it came.
    if (byteRate == 0) return audioBytes;
    // The remainder is tested instead of adding byteRate - 1 first, which could overflow for a
    // huge segment. At 8000 bytes a second, 16000 bytes give 2 and 20000 give 2 + 1 = 3.
    return audioBytes / byteRate + (audioBytes % byteRate ? 1 : 0);
}

// ---- Cells ----

void CAudioManifestIndexItem::SetValue(DWORD value) {
    // The number is kept for comparing and the text for showing. Both change here together, so
    // writing m_value directly would leave an old caption on screen.
    m_value = value;
    // While a base constructor runs, a virtual call stays in the base class. That is why
    // CAudioManifestSecondsItem calls SetValue again in its own constructor: the first call has
    // formatted a plain number.
    text_ = Format(value);
}

std::string CAudioManifestIndexItem::Format(DWORD value) const {
    return std::to_string(value);
}

int CAudioManifestIndexItem::Compare(CXTPReportColumn*, CXTPReportRecordItem* other) {
    // Compares the numbers, not the captions: as text "10:00" would come before "9:59". A cell of
    // another kind counts as equal.
    auto* item = dynamic_cast<CAudioManifestIndexItem*>(other);
    if (!item) return 0;
    // Branches instead of a subtraction, since the values are unsigned and 1 - 2 would wrap round
    // to a huge number.
    return m_value < item->m_value ? -1 : m_value > item->m_value ? 1 : 0;
}

// Minutes are not carried into hours: 125 gives "2:05" and 3600 gives "60:00".
std::string CAudioManifestSecondsItem::Format(DWORD seconds) const {
    char text[32];
    std::snprintf(text, sizeof text, "%u:%02u", unsigned(seconds / 60), unsigned(seconds % 60));
    return text;
}

IMPLEMENT_DYNAMIC(CAudioManifestItem, CXTPReportRecord)

CAudioManifestItem::CAudioManifestItem(const FSEGMENT& segment, const std::string& path, int track)
    : m_path(path), m_number(segment.number), m_offset(segment.offset), m_track(track) {
    m_file = CScanApp::GetScanApp()->RemoveDocPath(path);
    // Focus and editing go together. Info and Freq alone are added with both, and they are the two
    // columns OnValueChanged knows how to write back to the file.
    auto add = [&](CXTPReportRecordItem* item, bool focusable) {
        item->SetFocusable(focusable);
        item->SetEditable(focusable);
        return AddItem(item);
    };
    add(new CAudioManifestIndexItem(segment.number), false)->SetIconIndex(49);
    add(new CGenericReportTextItem(segment.info.c_str()), true);
    add(new CGenericReportDateTimeItem(std::int32_t(segment.time)), false);
    add(new CGenericReportFreqItem(segment.frequency), true);
    // The catalog keeps the id as plain bytes. Copying them into a real record avoids reading a
    // BYTE array through a pointer to another type.
    IdRecord id{};
    std::memcpy(&id, segment.id, sizeof id);
    add(new CGenericReportTextItem(format_user(id).c_str()), false);
    add(new CAudioManifestSecondsItem(segment.seconds), false);
    add(new CGenericReportTextItem(segment.radio.c_str()), false);
    add(new CGenericReportTextItem(m_file.c_str()), false);
    CXTPReportRecordItem* notes = add(new CGenericReportTextItem((segment.flags & 2) ? "Yes" : ""), false);
    notes->SetIconIndex((segment.flags & 2) ? 27 : -1);
}

void CAudioManifestItem::Update(const FSEGMENT& segment) {
    // Number and offset must follow the cells, because OnPlayClick sends them to the player and
    // OnValueChanged uses the offset to find the header to rewrite. Path and track stay, as a row
    // does not change files.
    m_number = segment.number;
    m_offset = segment.offset;
    // The positions are those in which the constructor added the cells. The casts are unchecked,
    // so a cell inserted there has to be matched here and in OnValueChanged.
    static_cast<CAudioManifestIndexItem*>(GetItem(0))->SetValue(segment.number);
    static_cast<CGenericReportTextItem*>(GetItem(1))->SetValue(segment.info.c_str());
    static_cast<CGenericReportDateTimeItem*>(GetItem(2))->SetTime(std::int32_t(segment.time));
    static_cast<CGenericReportFreqItem*>(GetItem(3))->SetFrequency(segment.frequency);
    IdRecord id{};
    std::memcpy(&id, segment.id, sizeof id);
    static_cast<CGenericReportTextItem*>(GetItem(4))->SetValue(format_user(id).c_str());
    static_cast<CAudioManifestSecondsItem*>(GetItem(5))->SetValue(segment.seconds);
    static_cast<CGenericReportTextItem*>(GetItem(6))->SetValue(segment.radio.c_str());
    auto* notes = static_cast<CGenericReportTextItem*>(GetItem(8));
    notes->SetValue((segment.flags & 2) ? "Yes" : "");
    notes->SetIconIndex((segment.flags & 2) ? 27 : -1);
}

void CAudioManifestItem::GetItemMetrics(XTP_REPORTRECORDITEM_DRAWARGS* drawArgs,
                                        XTP_REPORTRECORDITEM_METRICS* metrics) {
    CXTPReportRecord::GetItemMetrics(drawArgs, metrics);
    if (!drawArgs || !metrics || !drawArgs->pRow) return;
    if (drawArgs->pItem && drawArgs->pItem->IsPreviewItem()) return;
    // Goes by the row's place on screen, not the record's index, so the stripes keep alternating
    // after a sort or when rows are hidden.
    if (drawArgs->pRow->GetIndex() % 2) metrics->clrBackground = kAlternateRow;
}

void CAudioManifestPaintManager::RefreshMetrics() {
    // The base class sets its own colours and fonts first; run after the lines below, it could
    // overwrite them.
    CXTPReportPaintManager::RefreshMetrics();
    m_clrControlBack.SetStandardValue(0x00FFF0F0);
    m_clrGroupShadeBack.SetStandardValue(0x00FFF0F0);
    CScanApp* app = CScanApp::GetScanApp();
    // When no font can be made from the program's setting, the one from the base class stays in
    // use.
    if (auto text = CVeltrimApp::MakeFont(app->m_applicationFont)) SetTextFonts(*text);
    AppFontSpec caption = app->m_applicationFont;
    caption.weight = 700;
    if (auto font = CVeltrimApp::MakeFont(caption)) m_fontCaption.SetQFont(font->GetQFont());
}

void CAudioManifestPaintManager::SetTextFonts(const CFont& font) {
    m_fontText.SetQFont(font.GetQFont());
    QFont bold = font.GetQFont();
    bold.setBold(true);
    m_fontBoldText.SetQFont(bold);
    // The row height follows the font, with 4 pixels to spare, so a larger application font does
    // not get its lines cut off.
    m_nRowHeight = QFontMetrics(font.GetQFont()).boundingRect(" ").height() + 4;
}

// ---- The view ----

IMPLEMENT_DYNCREATE(CAudioManifest, CXTPReportView)

BEGIN_MESSAGE_MAP(CAudioManifest, CXTPReportView)
ON_WM_CREATE()
ON_WM_DESTROY()
ON_WM_TIMER()
ON_COMMAND(57607, OnFilePrint)
ON_COMMAND(57608, OnFilePrint)
ON_COMMAND(57609, OnFilePrintPreview)
ON_MESSAGE(0x27EC, OnIgnored)
ON_NOTIFY(NM_REPORT_ITEMCLICK, kReportId, OnPlayClick)
ON_NOTIFY(NM_REPORT_VALUECHANGED, kReportId, OnValueChanged)
END_MESSAGE_MAP()

CAudioManifest::CAudioManifest() = default;
CAudioManifest::~CAudioManifest() = default;

std::int32_t CAudioManifest::Now() const {
    return s_now ? s_now() : std::int32_t(std::time(nullptr));
}

void CAudioManifest::WriteInt(const char* key, int value) {
    CScanApp::GetScanApp()->WriteProfileInt(m_section.c_str(), key, value);
}

int CAudioManifest::OnCreate(LPCREATESTRUCT cs) {
    if (CXTPReportView::OnCreate(cs) == -1) return -1;
    CScanApp* app = CScanApp::GetScanApp();
    const char* section = m_section.c_str();
    const std::int32_t now = Now();
    // The stored settings are read before any column exists, because the first sort and grouping
    // below depend on m_sort and m_bGroup.
    m_scope = app->GetProfileIntA(section, "Scope", m_scope);
    m_sort = app->GetProfileIntA(section, "Sort", m_sort);
    m_windowStart = app->GetProfileIntA(section, "WindowStart", now);
    m_windowEnd = app->GetProfileIntA(section, "WindowEnd", now);
    m_disposition = BYTE(app->GetProfileIntA(section, "DispositionFilter", 7));
    m_bReverse = BYTE(app->GetProfileIntA(section, "Reverse", 255));
    m_bGroup = app->GetProfileIntA(section, "Group", 1);
    m_scopeFile = app->GetProfileStringA(section, "ScopeFileName", "");

    CXTPReportControl& report = GetReportCtrl();
    // The program's shared 16-pixel strip, white as its transparent colour.
    if (m_images.Create(IDB_RIG_SELECT_ICONS, 16, 1, RGB(255, 255, 255))) report.SetImageList(&m_images);
    for (int i = 0; i < manifest_column::Count; ++i) {
        // A stored "ColumnWidth0" to "ColumnWidth8", written by OnDestroy, wins over the width in
        // the table. The number in the key is the column's position, so reordering columns would
        // hand them each other's widths.
        const ColumnLayout& layout = kColumns[i];
        const int width =
            app->GetProfileIntA(section, ("ColumnWidth" + std::to_string(i)).c_str(), layout.width);
        auto* column =
            new CXTPReportColumn(i, layout.heading, width, TRUE, -1, layout.sortable ? TRUE : FALSE);
        column->SetAlignment(layout.alignment);
        column->EnableResize(TRUE);
        column->SetMinWidth(i == manifest_column::Play ? 45 : 30);
        m_columns[i] = report.AddColumn(column);
    }
    // The first arrangement: one column ascending, grouped by it when grouping is on.
    const int primary = SortColumns(m_sort).first >= 0 ? SortColumns(m_sort).first : manifest_column::Freq;
    report.GetColumns()->GetGroupsOrder()->Clear();
    report.GetColumns()->GetSortOrder()->Clear();
    report.GetColumns()->GetSortOrder()->Add(m_columns[primary], TRUE);
    if (m_bGroup) report.GetColumns()->GetGroupsOrder()->Add(m_columns[primary], TRUE);
    report.GetReportHeader()->ShowItemsInGroups(m_bGroup != 0);
    // Sorting is left to SetSort, which keeps the second key, the grouping and the stored code in
    // step. A click on a heading would change the order behind its back.
    report.GetReportHeader()->AllowColumnSort(FALSE);
    report.EnableToolTips(TRUE);
    report.ShadeGroupHeadings(TRUE);
    report.SetGroupRowsBold(TRUE);
    report.SetGridStyle(TRUE, xtpReportGridSolid);
    report.SetGridStyle(FALSE, xtpReportGridSolid);
    report.SetMultipleSelection(FALSE);
    report.AllowEdit(TRUE);
    auto* paint = new CAudioManifestPaintManager;
    report.SetPaintManager(paint);
    paint->m_clrControlBack.SetCustomValue(GetSysColor(COLOR_3DFACE));
    return 0;
}

void CAudioManifest::OnInitialUpdate() {
    CXTPReportView::OnInitialUpdate();
    // Called directly, without asking IsBusy, so the first catalog is built even before a player
    // is attached. The timer starts afterwards, and its first tick begins the watch.
    Search();
    SetTimer(kTimer, kTimerMs, nullptr);
}

void CAudioManifest::OnDestroy() {
    ClearCatalog();
    // The widths have to be read while the report and its columns still exist, so this comes
    // before the base class handles the message.
    for (int i = 0; i < manifest_column::Count; ++i)
        if (m_columns[i]) WriteInt(("ColumnWidth" + std::to_string(i)).c_str(), m_columns[i]->GetWidth());
    CXTPReportView::OnDestroy();
}

// Busy while a search runs, while the program is in a busy period, and while the player plays:
// reading files then would contend with the playback.
int CAudioManifest::IsBusy() {
    // Without a player the catalog counts as busy too, so segment events wait in m_pending until
    // one is attached.
    if (CScanApp::GetScanApp()->InBusyPeriod() || s_bSearching || !m_pPlayer) return 1;
    const BYTE state = m_pPlayer->m_playState;
    // Play states 0 and 3 to 6 leave the files free; any other value is taken as playing.
    return (state == 0 || (state >= 3 && state <= 6)) ? 0 : 1;
}

// Drains the watch without waiting. A write into a known file is not a change here: those
// arrive as segment events. A recording the catalog does not hold yet may have been searched
// while still empty, so its write counts.
int CAudioManifest::PollChange() {
    if (!m_hChange->IsWatching()) return -1;
    int fired = 0;
    CString path;
    int action = 0;
    // Goes on to the end of the queue after the first change is found, so a burst of notices ends
    // in one search instead of one for each.
    while (m_hChange->Pop(path, action)) {
        const std::string name(path);
        if (action != DIRECTORY_FILE_MODIFIED ||
            (!m_trackIndex.count(Lower(name)) &&
             QString::fromStdString(name).endsWith(QString::fromStdString(m_extension), Qt::CaseInsensitive)))
            fired = 1;
    }
    return fired;
}

void CAudioManifest::OnTimer(UINT_PTR) {
    if (m_hChange) {
        const int fired = PollChange();
        // Any news ends the tick here, so the search starts only at a tick that finds the watch
        // quiet. Fifty files copied in one go are thus searched once, after the copying settles.
        if (fired != 0) {
            if (fired > 0) m_bChanged = 1;
            // A failed watch is dropped; the next tick finds none and starts a new one.
            if (fired < 0) m_hChange.reset();
            return;
        }
    }
    // IsBusy is asked again before each event, as playback may begin between two of them; the rest
    // then stay queued in their order.
    while (!IsBusy() && !m_pending.empty()) {
        // Moved out before it is handled, because OnSegmentUpdate may put events into m_pending
        // itself.
        FPENDING event = std::move(m_pending.front());
        m_pending.pop_front();
        // Turns the stored code back into the pointer convention of OnSegmentUpdate. The header
        // lives in the local event, so the pointer holds for the length of the call.
        const wlseg* header = event.code == 0    ? nullptr
                              : event.code == -1 ? reinterpret_cast<const wlseg*>(-1)
                                                 : &event.header;
        OnSegmentUpdate(event.path, header, 2);
    }
    if (!IsBusy() && m_bChanged) {
        // Watch again before searching: a file made while the search runs is then seen next
        // time, where a watch begun after the search would miss it for good.
        m_hChange.reset();
        WatchRecordings();
        Search();
        m_bChanged = 0;
    }
    if (!m_hChange) WatchRecordings();
}

void CAudioManifest::WatchRecordings() {
    m_hChange = std::make_unique<CDirectoryWatcher>(kWatchLimit);
    const std::string folder = CScanApp::GetScanApp()->RecordingsFolder();
    // On failure no watcher is kept, and OnTimer tries again at its next tick. This also covers a
    // recordings folder that does not exist yet.
    if (!m_hChange->AddDirectory(folder.c_str(), TRUE, kDirectoryWatchFilter, 0)) m_hChange.reset();
}

void CAudioManifest::Search() {
    // Makes IsBusy answer 1 until the end of this method. The scan calls Suspend between files,
    // and a segment event arriving then is queued instead of changing m_tracks under the scan.
    s_bSearching = true;
    CScanApp* app = CScanApp::GetScanApp();
    CFrameWnd* frame = GetParentFrame();
    app->BusyPeriodStart(frame ? frame->m_hWnd : 0, 1687, m_busyTitle.c_str(), "Searching - please wait..");
    // Mark and sweep: all tracks start as missing, ScanFile clears the mark of each file it meets,
    // and whatever is still marked after the scan has gone from the disk.
    for (FTRACK& track : m_tracks)
        track.missing = 1;
    int count = ScanFolder(app->MakeDocPath(""));
    CXTPReportControl& report = GetReportCtrl();
    for (std::size_t i = 0; i < m_tracks.size(); ++i) {
        FTRACK& track = m_tracks[i];
        // A track with an empty path was retired by an earlier search. Its slot is kept, because
        // m_trackIndex and the rows refer to tracks by position.
        if (!track.missing || track.path.empty()) continue;
        ++count;
        // The rows are hidden, not removed: removing one would shift the record indexes that the
        // segments of other files hold.
        for (FSEGMENT& segment : track.segments)
            if (segment.record >= 0)
                if (CXTPReportRecord* record = report.GetRecords()->GetAt(segment.record))
                    record->SetVisible(FALSE);
        track.segments.clear();
        auto found = m_trackIndex.find(Lower(track.path));
        if (found != m_trackIndex.end() && found->second == int(i)) m_trackIndex.erase(found);
        // Should the file come back it gets a new track.
        track.path.clear();
    }
    app->BusyPeriodEnd();
    // SetScope would ask for the file again in this scope, so the window is opened wide and the
    // rows refreshed directly, keeping the recording chosen earlier.
    if (m_scope == manifest_code::OneFile) {
        m_windowStart = 0;
        m_windowEnd = Now() + kYear;
        Refresh(1);
    } else {
        // When the search counted nothing, the unforced call returns early and the report stays as
        // it is.
        SetScope(m_scope, count != 0);
    }
    s_bSearching = false;
}

// The documents folder and its sub-folders; folders named "Catalog" or beginning with '.' are
// not searched.
int CAudioManifest::ScanFolder(const std::string& folder) {
    int count = 0;
    const QDir dir(QString::fromStdString(folder));
    // Sorted by name, so new tracks are made in a stable order. Hidden entries are listed too; the
    // test below drops hidden folders but not hidden files.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        // Linked folders are passed over as well: a link back to a parent folder would make this
        // recursion run without end.
        if (entry.isDir()) {
            if (name.startsWith('.') || name.compare("Catalog", Qt::CaseInsensitive) == 0 ||
                entry.isSymLink())
                continue;
            count += ScanFolder(entry.filePath().toStdString());
        } else if (name.endsWith(QString::fromStdString(m_extension), Qt::CaseInsensitive)) {
            CScanApp::GetScanApp()->Suspend(2589); // lets the program breathe between files
            count += ScanFile(entry.filePath().toStdString());
        }
    }
    return count;
}

int CAudioManifest::TrackOf(const std::string& path, bool make) {
    // Names that differ only in case share one track, which keeps the spelling it was first found
    // with.
    const std::string key = Lower(path);
    const auto found = m_trackIndex.find(key);
    if (found != m_trackIndex.end()) return found->second;
    if (!make) return -1;
    FTRACK track;
    track.path = path;
    m_tracks.push_back(std::move(track));
    m_trackIndex[key] = int(m_tracks.size() - 1);
    // A position is handed out, not a pointer, since a later push_back may move the tracks in
    // memory.
    return int(m_tracks.size() - 1);
}

void CAudioManifest::FillSegment(FSEGMENT& segment, const wlseg& header, DWORD byteRate, bool fullScan) {
    segment.offset = GetField(header, wlseg_field::SelfOffset);
    segment.number = GetField(header, wlseg_field::Number);
    segment.frequency = GetField(header, wlseg_field::Frequency);
    segment.time = GetField(header, wlseg_field::Time);
    std::memcpy(segment.id, header.bytes + wlseg_field::Id.offset, sizeof segment.id);
    // Only the note bit is set or cleared; the other flags of a segment already in the catalog are
    // left as they are.
    if (GetField(header, wlseg_field::Note))
        segment.flags |= 2;
    else
        segment.flags &= WORD(~2);
    if (fullScan && (GetField(header, wlseg_field::Flags) & 0x40)) segment.flags |= 4;
    segment.seconds = ManifestSeconds(GetField(header, wlseg_field::AudioBytes), byteRate);
    segment.info = ManifestInfoText(header, fullScan);
    segment.radio = Trim(FieldText(header, wlseg_field::Radio), true);
}

// Reads a file past its last known segment; a file whose size is unchanged is not opened.
int CAudioManifest::ScanFile(const std::string& path) {
    const int index = TrackOf(path, true);
    FTRACK* track = &m_tracks[std::size_t(index)];
    int count = 0;
    // A file that comes back counts as a change even when its size is the same, so that the caller
    // refreshes and its rows can show again.
    if (track->missing) ++count;
    track->missing = 0;
    const std::uint64_t size = std::uint64_t(QFileInfo(QString::fromStdString(path)).size());
    // A new track starts with size 0, which an empty file would match; the second test keeps that
    // from passing as already read.
    if (track->size == size && size != 0) return count;

    // A FIFO or device under a recording's name would hold the window for ever: regular files only.
    const int fd = OpenRegularFile(path, O_RDONLY);
    if (fd < 0) return 0;
    DWORD chainBase = 0;
    WAVEFORMATEX format{};
    if (!ReadRecordingHeader(fd, &chainBase, &format)) {
        ::close(fd);
        return 0;
    }
    DWORD start = chainBase + 32;
    // The last known header is read again because its audio may have grown since. The new start
    // lies behind that audio: with the segment at 1000 and 8000 audio bytes, at 1000 + WLSEG_BYTES
    // + 8000. A header that no longer carries its own offset stops the scan.
    if (track->lastSegment) {
        wlseg last{};
        if (::pread(fd, last.bytes, WLSEG_BYTES, off_t(track->lastSegment)) != WLSEG_BYTES ||
            GetField(last, wlseg_field::SelfOffset) != track->lastSegment) {
            ::close(fd);
            return 0; // tried again at the next search
        }
        start = track->lastSegment + WLSEG_BYTES + GetField(last, wlseg_field::AudioBytes);
    }
    // Positions in the chain are 32-bit, so a larger file is read up to that limit.
    const DWORD end = DWORD(std::min<std::uint64_t>(size, 0xFFFFFFFFu));
    int read = 0;
    FSEGMENT* previous = nullptr;
    // One walk of the chain (64-bit sums, stops where the next position does not advance).
    WalkSegmentChain(fd, start, end, [&](DWORD position, const wlseg& header) {
        FSEGMENT segment;
        FillSegment(segment, header, format.nAvgBytesPerSec, true);
        segment.offset = position;
        track->segments.push_back(std::move(segment));
        // Taken anew after each push_back, because a growing vector moves its elements and an
        // earlier pointer would dangle.
        previous = &track->segments.back();
        track->lastSegment = position;
        ++count;
        if (++read % 100 == 0) CScanApp::GetScanApp()->Suspend(2834);
        return true;
    });
    // A segment still being written: its length so far from the file's size.
    if (previous) {
        wlseg last{};
        // A header that promises more audio than the file holds gets its length from what is
        // there: with 12000 bytes behind the header at 8000 a second, 2 seconds. The sum is 64-bit
        // so that it cannot wrap.
        if (::pread(fd, last.bytes, WLSEG_BYTES, off_t(previous->offset)) == WLSEG_BYTES &&
            std::uint64_t(previous->offset) + WLSEG_BYTES + GetField(last, wlseg_field::AudioBytes) > end)
            previous->seconds = ManifestSeconds(end - previous->offset - WLSEG_BYTES, format.nAvgBytesPerSec);
    }
    ::close(fd);
    // This is the size measured before the walk, not after. Bytes added in the meantime make the
    // next size differ, and the following scan picks them up.
    track->size = size;
    return count;
}

void CAudioManifest::RescanFile(const std::string& path) {
    // Tested first because ScanFile makes a track for whatever path it is given.
    if (!QFileInfo::exists(QString::fromStdString(path))) return;
    if (ScanFile(path)) SetScope(m_scope, 1);
}

void CAudioManifest::Queue(const std::string& path, const wlseg* header) {
    FPENDING event;
    event.path = path;
    // The pointer carries three meanings: null for a file given up, -1 for one to read again,
    // otherwise a real header. Only the last may be dereferenced, and it is copied because the
    // caller's header need not outlive the call.
    event.code = header == nullptr ? 0 : header == reinterpret_cast<const wlseg*>(-1) ? -1 : 1;
    if (event.code == 1) event.header = *header;
    // A newer event for the same file and segment ends in the same state: it replaces the
    // queued one, so a long playback cannot grow the queue without bound.
    for (FPENDING& queued : m_pending)
        if (queued.code == event.code && queued.path == event.path &&
            (event.code != 1 || GetField(queued.header, wlseg_field::SelfOffset) ==
                                    GetField(event.header, wlseg_field::SelfOffset))) {
            queued = std::move(event);
            return;
        }
    m_pending.push_back(std::move(event));
}

void CAudioManifest::AddRecord(FSEGMENT& segment, int track) {
    CXTPReportRecord* record =
        GetReportCtrl().AddRecord(new CAudioManifestItem(segment, m_tracks[std::size_t(track)].path, track));
    // Refresh and OnSegmentUpdate find the row again through this index; while it is -1 they would
    // add a second row for the same segment.
    segment.record = record->GetIndex();
}

void CAudioManifest::OnSegmentUpdate(const std::string& path, const wlseg* header, int) {
    if (!QString::fromStdString(path).endsWith(QString::fromStdString(m_extension), Qt::CaseInsensitive))
        return;
    // Tested before anything is touched, so an event met during playback or a search is stored
    // whole and comes back through OnTimer.
    if (IsBusy()) {
        Queue(path, header);
        return;
    }
    if (header == reinterpret_cast<const wlseg*>(-1)) {
        RescanFile(path);
        return;
    }
    // Only a real header may create a track; news that an unknown file was given up has nothing to
    // hide and ends at the next test.
    const int index = TrackOf(path, header != nullptr);
    if (index < 0) return;
    FTRACK& track = m_tracks[std::size_t(index)];
    if (!header) {
        // The segments stay in the track and Refresh merely hides their rows, so a later header
        // for the same file brings them back.
        track.missing = 1;
        Refresh(0);
        return;
    }
    track.missing = 0;
    // The event brings a segment header but not the byte rate, which stands in the file's own
    // header and is needed to turn audio bytes into seconds.
    const int fd = OpenRegularFile(path, O_RDONLY);
    if (fd < 0) return;
    DWORD chainBase = 0;
    WAVEFORMATEX format{};
    const bool good = ReadRecordingHeader(fd, &chainBase, &format);
    const off_t size = ::lseek(fd, 0, SEEK_END);
    ::close(fd);
    if (!good) return;
    const DWORD offset = GetField(*header, wlseg_field::SelfOffset);
    // The offset identifies a segment within its file, so repeated events for one being recorded
    // update the same entry.
    auto found = std::find_if(track.segments.begin(), track.segments.end(),
                              [&](const FSEGMENT& segment) { return segment.offset == offset; });
    if (found == track.segments.end()) {
        track.segments.push_back(FSEGMENT{});
        found = track.segments.end() - 1;
        // Moves the resume point forward, never back, so the next ScanFile does not add this
        // segment a second time.
        track.lastSegment = std::max(track.lastSegment, offset);
    }
    FillSegment(*found, *header, format.nAvgBytesPerSec, false);
    // Recording the present size lets the next search skip the file unless it has grown since.
    track.size = std::uint64_t(size);
    if (found->record < 0) {
        AddRecord(*found, index);
        // Forced, to move a relative window up to the present. A one-day window computed at noon
        // ends at noon and would hide a segment begun at 12:05.
        SetScope(m_scope, 1);
    } else {
        if (auto* record =
                dynamic_cast<CAudioManifestItem*>(GetReportCtrl().GetRecords()->GetAt(found->record)))
            record->Update(*found);
        GetReportCtrl().RedrawControl();
    }
}

int CAudioManifest::ClearCatalog() {
    m_trackIndex.clear();
    for (FTRACK& track : m_tracks)
        track.segments.clear();
    return int(m_tracks.size());
}

void CAudioManifest::Refresh(int force) {
    CXTPReportControl& report = GetReportCtrl();
    int changes = 0;
    for (std::size_t t = 0; t < m_tracks.size(); ++t) {
        FTRACK& track = m_tracks[t];
        for (FSEGMENT& segment : track.segments) {
            // Scans fill only the tracks; rows are made here, on the first refresh after a segment
            // was found.
            if (segment.record < 0) {
                AddRecord(segment, int(t));
                ++changes;
            }
            const std::int32_t time = std::int32_t(segment.time);
            // Both ends of the window are included: with 1000 to 2000, a segment at 2000 shows and
            // one at 2001 does not. A segment with time 0 or frequency 0 is not shown in any
            // scope.
            bool visible = m_windowStart <= time && time <= m_windowEnd && segment.time != 0 &&
                           segment.frequency != 0 && !track.missing;
            if (visible && m_scope == manifest_code::OneFile && !m_scopeFile.empty())
                visible = QString::fromStdString(track.path)
                              .compare(QString::fromStdString(m_scopeFile), Qt::CaseInsensitive) == 0;
            CXTPReportRecord* record = report.GetRecords()->GetAt(segment.record);
            // Visibility is set only where it differs, so `changes` counts real differences.
            if (record && (record->IsVisible() != FALSE) != visible) {
                record->SetVisible(visible);
                ++changes;
            }
        }
    }
    // Rebuilding the rows is the costly part, so it is skipped when nothing changed, unless the
    // caller altered the sort, the grouping or the scope and forces it.
    if (changes || force) report.Populate();
}

// The one-file scope's recording, chosen in the recordings folder; empty when cancelled.
std::string CAudioManifest::ChooseScopeFile() {
    return ChooseRecordingFile(m_scopeFile);
}

void CAudioManifest::SetScope(int code, int force) {
    using namespace manifest_code;
    // The one-file scope gets through even when it is already on, so choosing it again lets the
    // user pick another recording.
    if (!force && code == m_scope && m_scope != OneFile) return;
    const std::int32_t now = Now();
    // The relative windows end at the moment of the call and do not move by themselves. With now
    // at 1000000, one day runs from 913600 to 1000000; a month is counted as 31 days.
    switch (code) {
    case OneDay:
        m_windowStart = now - 86400, m_windowEnd = now;
        break;
    case TwoDays:
        m_windowStart = now - 172800, m_windowEnd = now;
        break;
    case OneWeek:
        m_windowStart = now - 604800, m_windowEnd = now;
        break;
    case OneMonth:
        m_windowStart = now - 2678400, m_windowEnd = now;
        break;
    case OneYear:
        m_windowStart = now - kYear, m_windowEnd = now;
        break;
    case AllRecorded:
    case OneFile:
        // The end lies a year ahead so that segments recorded while this scope stays on fall
        // inside it as well.
        m_windowStart = 0, m_windowEnd = now + kYear;
        break;
    // A date range comes here with its window already set by SetTimeWindow, and it must not be
    // overwritten.
    default:
        break;
    }
    if (code == OneFile) {
        const std::string chosen = s_chooseScopeFile ? s_chooseScopeFile(m_scopeFile) : ChooseScopeFile();
        if (chosen.empty()) return;
        m_scopeFile = chosen;
        CScanApp::GetScanApp()->WriteProfileStringA(m_section.c_str(), "ScopeFileName", chosen.c_str());
    }
    m_scope = code;
    WriteInt("Scope", code);
    Refresh(1);
}

void CAudioManifest::SetTimeWindow(std::int32_t start, std::int32_t end, int force) {
    if (!force && m_scope == manifest_code::DateRange && start == m_windowStart && end == m_windowEnd) return;
    // Set before SetScope, which leaves the window alone for this code and refreshes the rows by
    // it. The call is forced because the scope may already be a date range with other limits.
    m_windowStart = start;
    m_windowEnd = end;
    SetScope(manifest_code::DateRange, 1);
    WriteInt("WindowStart", start);
    WriteInt("WindowEnd", end);
}

void CAudioManifest::SetDispositionFilter(int value, int force) {
    // One byte is kept, so one byte is compared: 263 equals a stored 7 and returns here.
    if (!force && BYTE(value) == m_disposition) return;
    m_disposition = BYTE(value);
    WriteInt("DispositionFilter", m_disposition);
    Refresh(1);
}

void CAudioManifest::SetSort(int code, int force) {
    if (!force && code == m_sort) return;
    CXTPReportControl& report = GetReportCtrl();
    // Both orders are emptied before the new keys go in; otherwise the old columns would stay
    // ahead of them.
    report.GetColumns()->GetSortOrder()->Clear();
    report.GetColumns()->GetGroupsOrder()->Clear();
    const auto [primary, second] = SortColumns(code);
    // A code that SortColumns does not know leaves both orders empty, with the rows neither sorted
    // nor grouped.
    if (primary >= 0) {
        // One direction serves both keys and the grouping, so a reversed frequency sort also lists
        // the dates within a frequency from newest to oldest.
        const BOOL ascending = m_bReverse ? FALSE : TRUE;
        report.GetColumns()->GetSortOrder()->Add(m_columns[primary], ascending);
        report.GetColumns()->GetSortOrder()->Add(m_columns[second], ascending);
        if (m_bGroup) report.GetColumns()->GetGroupsOrder()->Add(m_columns[primary], ascending);
    }
    m_sort = code;
    WriteInt("Sort", code);
    Refresh(1);
}

void CAudioManifest::SetGroup(int on) {
    BeginWaitCursor();
    // Stored before SetSort, which reads it while rebuilding the group order. That call is forced
    // because the sort code itself has not changed.
    m_bGroup = on;
    GetReportCtrl().GetReportHeader()->ShowItemsInGroups(on != 0);
    WriteInt("Group", on);
    SetSort(m_sort, 1);
    EndWaitCursor();
}

void CAudioManifest::SetFilterText(const CString& text) {
    BeginWaitCursor();
    CXTPReportControl& report = GetReportCtrl();
    // Compared without regard to case, so changing "fire" to "Fire" does not rebuild the rows.
    if (QString::fromStdString(std::string(text))
            .compare(QString::fromStdString(std::string(report.GetFilterText())), Qt::CaseInsensitive) != 0) {
        report.SetFilterText(text.c_str());
        report.Populate();
    }
    EndWaitCursor();
}

LRESULT CAudioManifest::NotifyPlayer(int, WPARAM number, LPARAM offset) {
    // With no player window there is nobody to tell, and the click has no effect beyond
    // m_selection.
    if (!m_pPlayer || !m_pPlayer->m_hWnd) return 0;
    return m_pPlayer->SendMessage(WM_MANIFEST_GOTO, number, offset);
}

void CAudioManifest::OnPlayClick(NMHDR* header, LRESULT* result) {
    if (result) *result = 0;
    const auto* notify = reinterpret_cast<const XTP_NM_REPORTRECORDITEM*>(header);
    if (!notify || !notify->pRow || !notify->pColumn) return;
    auto* record = dynamic_cast<CAudioManifestItem*>(notify->pRow->GetRecord());
    // The cast gives null for a row without a segment record, and clicks outside the Play column
    // are ignored here.
    if (!record || notify->pColumn->GetIndex() != manifest_column::Play) return;
    // Copied before the player is told, because SendMessage returns only after its handler has
    // run, and that handler may look at the selection.
    m_selection = {record->m_path, record->m_number, record->m_offset};
    NotifyPlayer(0, record->m_number, record->m_offset);
}

// An edit in place is written into the segment's header at once: Freq to Frequency only, Info
// split at ", " into the three texts. The rewrite holds the file's lock and checks the header
// first, so it never meets the recorder writing the same file.
void CAudioManifest::OnValueChanged(NMHDR* header, LRESULT* result) {
    if (result) *result = 0;
    const auto* notify = reinterpret_cast<const XTP_NM_REPORTRECORDITEM*>(header);
    auto* record =
        notify && notify->pRow ? dynamic_cast<CAudioManifestItem*>(notify->pRow->GetRecord()) : nullptr;
    if (!record || !notify->pColumn) return;
    // Sent, not posted: the player has finished handling the message before the file's lock is
    // taken and its header rewritten.
    if (m_pPlayer && m_pPlayer->m_hWnd) m_pPlayer->SendMessage(WM_MANIFEST_EDIT, 0, 0);
    const int column = notify->pColumn->GetIndex();
    int status = AUDIO_FILE_E_OPEN;
    if (column == manifest_column::Freq) {
        const auto* freq = static_cast<CGenericReportFreqItem*>(record->GetItem(3));
        // Path and offset come from the row itself, which is why Update has to keep m_offset
        // current.
        status = RewriteSegmentHeader(record->m_path, record->m_offset, [&](wlseg& segment) {
            SetField(segment, wlseg_field::Frequency, freq->m_frequency);
        });
    } else if (column == manifest_column::Info) {
        const std::string text = static_cast<CGenericReportTextItem*>(record->GetItem(1))->m_text;
        status = RewriteSegmentHeader(record->m_path, record->m_offset, [&](wlseg& segment) {
            std::string rest = text;
            // "Dispatch, North, Main, 5th" becomes "Dispatch", "North" and "Main, 5th": the third
            // text takes all that is left, separators included. With "Dispatch" alone, the other
            // two are written empty.
            for (RecordField field : {wlseg_field::Text1, wlseg_field::Text2, wlseg_field::Text3}) {
                const std::size_t cut =
                    field.offset == wlseg_field::Text3.offset ? std::string::npos : rest.find(", ");
                const std::string part = rest.substr(0, cut);
                rest = cut == std::string::npos ? std::string() : rest.substr(cut + 2);
                // The whole field is cleared first, so a shorter text leaves no tail of the old
                // one and the byte after it is NUL.
                std::memset(segment.bytes + field.offset, 0, field.width);
                // Always NUL-terminated within the field.
                std::memcpy(segment.bytes + field.offset, part.data(),
                            std::min<std::size_t>(part.size(), field.width - 1));
            }
        });
    } else {
        return;
    }
    // The beep is the only sign of a failed write; the edited text is not taken back from the cell
    // here.
    if (status != AUDIO_FILE_OK) MessageBeep(MB_ICONASTERISK);
}
