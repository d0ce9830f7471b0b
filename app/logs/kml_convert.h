// CKMLConvert: the KML Export Tool (dialog and command 30124). Turns a comma-delimited history
// or recorder log with GPS columns, or a scanning journal, into a KML 2.2 file: one folder per
// frequency, one placemark per kept position, coloured and raised by its signal level.
//
// The source is read once to collect the frequencies and the bounds, then once per frequency
// to write its folder; points closer than the minimum distance to the last kept point are left
// out.
#pragma once

#include "mfc/dialog.h"

#include <array>
#include <cstdint>
#include <cstdio>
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

class CKMLConvert : public CDialog {
public:
    explicit CKMLConvert(CWnd* parent = nullptr);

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
    // The conversion: pass 0 collects, passes 1..count write one folder each. FALSE when it
    // stopped on an error (reported to the operator).
    BOOL Convert();
    BOOL AcceptPoint(int pass, uint32_t frequency, double latitude, double longitude);
    void ReadPositionLog(int pass);
    void ReadJournal(int pass);

    // ---- Conversion state ----
    double m_lastLatitude = 0, m_lastLongitude = 0;
    std::string m_output; // the KML being made; written to the destination when whole
    unsigned m_frequencyCount = 0;
    uint32_t m_windowStart = 0, m_windowEnd = 0;
    unsigned m_keptPoints = 0;
    unsigned m_skippedLines = 0;
    std::array<uint32_t, 100> m_frequencies{};
    unsigned m_positionCount = 0;
    double m_centreLatitude = 0, m_centreLongitude = 0;
    double m_maxLatitude = -90, m_minLatitude = 90, m_maxLongitude = -180, m_minLongitude = 180;
    double m_viewRange = 2500;
    // Set while a pass 0 has met more frequencies than the table holds.
    bool m_tooMany = false;
    // The texts of the two progress lines, as last set.
    std::string m_progressFrequencies, m_progressPoints;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* dx) override;
    void OnOK() override;
    void OnChooseSource();
    void OnChooseDestination();
    void OnConvert();
    void OnOpenOutput();
    DECLARE_MESSAGE_MAP()

private:
    void Line(const std::string& text);
    void Progress(UINT id, std::string* copy, const std::string& text);
    void WriteStyledPlacemark(int level, const std::string& name, double latitude, double longitude);
    // Pass 0 bookkeeping of an accepted point; false when the table is full.
    bool Collect(uint32_t frequency, double latitude, double longitude, bool widenBounds);
    void Fail(const char* text, const char* title);
};

// The dialog's form, and the Tools command that opens it (installed by the logs module).
void AddKmlConvertResources();
void RunKmlExportTool();
