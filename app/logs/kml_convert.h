// CKMLConvert: the KML Export Tool (dialog and command 30124). Turns a comma-delimited history
// or recorder log with GPS columns, or a scanning journal, into a KML 2.2 file: one folder per
// frequency, one placemark per kept position, coloured and raised by its signal level.
//
// The source is read once, on a thread of the conversion's own, collecting each frequency's
// positions and the bounds; the folders are then made from what was collected, points closer
// than the minimum distance to the last kept point left out. The dialog shows how far it has
// come on a progress bar, and its Cancel stops the conversion (the output stays as it was).
#pragma once

#include "mfc/dialog.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

inline constexpr UINT IDD_KML_CONVERT = 30124;
inline constexpr UINT IDC_KML_PICTURE = 29154;
inline constexpr UINT IDC_KML_SOURCE = 28718;
inline constexpr UINT IDC_KML_DESTINATION = 27604;
inline constexpr UINT IDC_KML_DESCRIPTION = 27590;
inline constexpr UINT IDC_KML_USE_WINDOW = 29464;
inline constexpr UINT IDC_KML_SCALE = 30127;
inline constexpr UINT IDC_KML_MIN_DISTANCE = 30128;
inline constexpr UINT IDC_KML_START = 27937;
inline constexpr UINT IDC_KML_STOP = 27938;
inline constexpr UINT IDC_KML_PROGRESS_FREQUENCIES = 30129;
inline constexpr UINT IDC_KML_PROGRESS_POINTS = 30130;
inline constexpr UINT IDC_KML_CHOOSE_SOURCE = 28719;
inline constexpr UINT IDC_KML_CHOOSE_DESTINATION = 27882;
inline constexpr UINT IDC_KML_CONVERT = 28907;
inline constexpr UINT IDC_KML_OPEN_OUTPUT = 30126;
inline constexpr UINT IDC_KML_PROGRESS_BAR = 30131;
// Posted by the conversion's thread to the dialog: wParam = the progress in thousandths, lParam
// = MAKELPARAM(the folder being made, the folder count), 0 while the source is read.
inline constexpr UINT WM_KML_PROGRESS = 0x7E44;
// Posted once the conversion has ended (written, failed or cancelled).
inline constexpr UINT WM_KML_DONE = 0x7E45;

// Metres per degree on the WGS-84 ellipsoid at `latitude` degrees.
double MetersPerDegreeLatitude(double latitude);
double MetersPerDegreeLongitude(double latitude);
// The placemark colour of a signal level (aabbggrr, alpha 0xFF).
uint32_t KmlLevelColour(int level);
// A line of a comma-delimited log split into its fields (quotes honoured and removed, a
// doubled quote inside quotes kept as one). False for a line with more than `maxFields`
// fields or an empty unquoted field inside it.
bool SplitLogLine(const std::string& line, std::vector<std::string>* fields, size_t maxFields = 25);
// Text for an XML element's content.
std::string XmlEscaped(const std::string& text);

class CKmlExportThread;

class CKMLConvert : public CDialog {
public:
    explicit CKMLConvert(CWnd* parent = nullptr);
    ~CKMLConvert() override;

    // The options ("KMLExportOptions"), as the controls show them.
    std::string m_source;
    std::string m_destination;
    std::string m_description;
    int m_useWindow = 0;
    double m_scale = 1.5;       // placemark scale
    double m_minDistance = 300; // metres
    double m_startMHz = 162.4;  // frequency window
    double m_stopMHz = 162.55;

    void LoadOptions();
    void SaveOptions();
    // Starts a conversion on its own thread and returns: the dialog hears of its progress and
    // of its end by message. FALSE when none could start (one runs already).
    BOOL StartConversion();
    // A whole conversion: starts it and waits for its end. FALSE when it stopped on an error
    // (reported to the operator) or was cancelled.
    BOOL Convert();
    // Whether a conversion runs (until its end has been taken in).
    bool Converting() const { return m_work != nullptr; }
    // Asks a running conversion to stop: nothing is written.
    void CancelConversion();

    // ---- The last conversion, as it ended ----
    unsigned m_frequencyCount = 0;
    unsigned m_keptPoints = 0;
    unsigned m_skippedLines = 0;
    std::array<uint32_t, 100> m_frequencies{};
    unsigned m_positionCount = 0;
    double m_centreLatitude = 0, m_centreLongitude = 0;
    double m_maxLatitude = -90, m_minLatitude = 90, m_maxLongitude = -180, m_minLongitude = 180;
    double m_viewRange = 2500;
    bool m_cancelled = false;
    // The texts of the two progress lines, as last set.
    std::string m_progressFrequencies, m_progressPoints;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnCancel() override;
    void OnChooseSource();
    void OnChooseDestination();
    void OnConvert();
    void OnOpenOutput();
    void OnDestroy();
    LRESULT OnProgress(WPARAM permille, LPARAM folders);
    LRESULT OnDone(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void Progress(UINT id, std::string* copy, const std::string& text);
    // Takes in the end of the conversion: its figures, its boxes, the controls back.
    BOOL FinishConversion();
    // The controls that change the options or end the dialog, off while a conversion runs.
    void EnableOptions(bool enable);
    void Fail(const std::string& text, const char* title);

    CKmlExportThread* m_work = nullptr;
    bool m_lastWritten = false;
};

// Tests watch the conversion's thread: called on it with the progress in thousandths each time
// it reports (the first report comes once the source is open, before any of it is read), and
// before it looks whether it was asked to stop. Null (the default) watches nothing.
void SetKmlExportObserver(std::function<void(int permille)> observer);

// The dialog's form, and the Tools command that opens it (installed by the logs module).
void AddKmlConvertResources();
void RunKmlExportTool();
