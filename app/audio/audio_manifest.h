// CAudioManifest: the recordings catalog, the audio player's "Audio Manifest" tab. One report
// row per segment of every recording file under the documents folder, narrowed to a time
// window, sorted and grouped, searched by text; a Play click sends the player to the segment.
// The index keeps one track per file and reads a grown file only past its last segment.
#pragma once

#include "dravik/audio_file.h"
#include "mfc/image_list.h"
#include "toolkit/report_control.h"

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CAudioView;
class CDirectoryWatcher;

// The catalog's messages to the player.
inline constexpr UINT WM_MANIFEST_GOTO = 0x7D13;
inline constexpr UINT WM_MANIFEST_EDIT = 0x7D16;

// Scope codes (the player's time-window list) and sort codes (its sort list).
namespace manifest_code {
inline constexpr int OneDay = 28581, TwoDays = 28582, OneWeek = 28583, OneMonth = 28584, OneYear = 28585,
                     AllRecorded = 28586, DateRange = 29866, OneFile = 30148;
inline constexpr int SortDate = 28587, SortInfo = 28588, SortFrequency = 28589, SortId = 28590,
                     SortFile = 28849;
} // namespace manifest_code

// One segment of a recording file as the catalog keeps it.
struct FSEGMENT {
    DWORD offset = 0;
    DWORD number = 0;
    DWORD frequency = 0;
    DWORD seconds = 0;
    int record = -1; // the report record's index; -1 = none yet
    DWORD time = 0;
    WORD flags = 0; // 2: the segment has a note; 4: its texts 2 and 3 were left out
    BYTE id[12]{};
    std::string info;
    std::string radio;
};

// One recording file.
struct FTRACK {
    std::string path; // as found on disk; the index is keyed by it lower-cased
    std::uint64_t size = 0;
    DWORD lastSegment = 0;
    int missing = 0;
    std::vector<FSEGMENT> segments;
};

// A segment event that waits while the catalog is busy.
struct FPENDING {
    wlseg header{};
    int code = 0; // 0 given up, -1 read again, 1 a header
    std::string path;
};

// Row cells.
class CAudioManifestIndexItem : public CXTPReportRecordItem {
public:
    explicit CAudioManifestIndexItem(DWORD value = 0) { SetValue(value); }
    void SetValue(DWORD value);
    CString GetCaption(CXTPReportColumn*) override { return text_.c_str(); }
    CString GetGroupCaption(CXTPReportColumn*) override { return text_.c_str(); }
    int Compare(CXTPReportColumn* column, CXTPReportRecordItem* other) override;
    int CompareGroupCaption(CXTPReportColumn* column, CXTPReportRecordItem* other) override {
        return Compare(column, other);
    }
    DWORD m_value = 0;

protected:
    virtual std::string Format(DWORD value) const;
    std::string text_;
};

class CAudioManifestSecondsItem : public CAudioManifestIndexItem {
public:
    explicit CAudioManifestSecondsItem(DWORD seconds = 0) { SetValue(seconds); }

protected:
    std::string Format(DWORD seconds) const override;
};

// One row: a segment, its file's path as shown and where the segment lies.
class CAudioManifestItem : public CXTPReportRecord {
    DECLARE_DYNAMIC(CAudioManifestItem)
public:
    CAudioManifestItem(const FSEGMENT& segment, const std::string& path, int track);
    // The cells again from the segment (a segment event rewrote it).
    void Update(const FSEGMENT& segment);
    void GetItemMetrics(XTP_REPORTRECORDITEM_DRAWARGS* drawArgs,
                        XTP_REPORTRECORDITEM_METRICS* metrics) override;

    std::string m_file; // the path with the documents folder taken off
    std::string m_path; // the full path
    DWORD m_number = 0;
    DWORD m_offset = 0;
    int m_track = 0;
};

class CAudioManifestPaintManager : public CXTPReportPaintManager {
public:
    void RefreshMetrics() override;
    // The text fonts from `font`, and the row height of a blank in it.
    virtual void SetTextFonts(const CFont& font);
};

// Column positions, in the order the catalog adds them.
namespace manifest_column {
inline constexpr int Play = 0, Info = 1, Date = 2, Freq = 3, IdCode = 4, Notes = 5, Min = 6, Radio = 7,
                     File = 8;
inline constexpr int Count = 9;
} // namespace manifest_column

class CAudioManifest : public CXTPReportView {
    DECLARE_DYNCREATE(CAudioManifest)
public:
    CAudioManifest();
    ~CAudioManifest() override;

    void OnInitialUpdate() override;

    virtual int IsBusy();
    virtual void Search();
    virtual int ClearCatalog();
    virtual void Refresh(int force);
    virtual void SetSort(int code, int force);
    virtual void SetTimeWindow(std::int32_t start, std::int32_t end, int force);
    virtual void SetScope(int code, int force);
    virtual void SetFilterText(const CString& text);
    // Stores the low byte of `value` as the disposition filter (no row test reads it yet).
    virtual void SetDispositionFilter(int value, int force);
    virtual void SetGroup(int on);
    virtual int ScanFolder(const std::string& folder);
    virtual int ScanFile(const std::string& path);
    virtual void RescanFile(const std::string& path);
    virtual void OnSegmentUpdate(const std::string& path, const wlseg* header, int value);
    virtual LRESULT NotifyPlayer(int ignored, WPARAM number, LPARAM offset);

    // Stands in for the one-file scope's file dialog (a test's script): answers the chosen
    // path, empty when cancelled.
    static inline std::function<std::string(const std::string& current)> s_chooseScopeFile;
    // The current time (a test's virtual clock may stand in).
    static inline std::function<std::int32_t()> s_now;

    CString m_section = "AudioManifest";
    CString m_busyTitle = "Building Recordings Catalog";
    CString m_extension = ".qwq";
    std::string m_scopeFile;
    struct Selection {
        std::string path;
        DWORD number = 0;
        DWORD offset = 0;
    } m_selection;
    CAudioView* m_pPlayer = nullptr;
    std::vector<FTRACK> m_tracks;
    std::map<std::string, int> m_trackIndex; // lower-cased path → track
    std::deque<FPENDING> m_pending;
    // Names made, removed or renamed under the recordings folder; none while a search runs.
    std::unique_ptr<CDirectoryWatcher> m_hChange;
    std::int32_t m_windowStart = 0;
    std::int32_t m_windowEnd = 0x7FFFFFFF;
    int m_bGroup = 1;
    int m_sort = manifest_code::SortFrequency;
    int m_scope = manifest_code::OneWeek;
    BYTE m_bChanged = 0;
    BYTE m_bReverse = 255;
    BYTE m_disposition = 7;
    CXTPReportColumn* m_columns[manifest_column::Count]{};
    CImageList m_images; // the Play cell's and the note's pictures

    static inline bool s_bSearching = false;

protected:
    int OnCreate(LPCREATESTRUCT cs);
    void OnDestroy();
    void OnTimer(UINT_PTR id);
    void OnPlayClick(NMHDR* header, LRESULT* result);
    void OnValueChanged(NMHDR* header, LRESULT* result);
    LRESULT OnIgnored(WPARAM, LPARAM) { return 0; }
    DECLARE_MESSAGE_MAP()

private:
    std::int32_t Now() const;
    int TrackOf(const std::string& path, bool make);
    void WriteInt(const char* key, int value);
    void FillSegment(FSEGMENT& segment, const wlseg& header, DWORD byteRate, bool fullScan);
    void AddRecord(FSEGMENT& segment, int track);
    void Queue(const std::string& path, const wlseg* header);
    std::string ChooseScopeFile();
    // 1 when the watch saw a name change, 0 when nothing happened, -1 when it failed.
    int PollChange();
    // Watches the recordings folder and its subfolders for files made, removed or renamed.
    void WatchRecordings();
};

// The information text of a header: Text1, then ", " and Text2 and Text3 when they are not
// empty (a full scan leaves them out when the header says so).
std::string ManifestInfoText(const wlseg& header, bool fullScan);
// Seconds of a segment's audio, rounded up.
DWORD ManifestSeconds(DWORD audioBytes, DWORD byteRate);
