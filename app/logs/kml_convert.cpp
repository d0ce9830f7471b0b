#include "mfc/precompiled.h"

#include "logs/kml_convert.h"

#include "dravik/frequency_format.h"
#include "dravik/log_objects.h"
#include "dravik/object_file.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "mfc/ddx.h"
#include "mfc/file_dialog.h"
#include "mfc/refusal.h"
#include "mfc/resources.h"
#include "mfc/win_app.h"
#include "shell/Veltrim.h"
#include "shell/glyphs.h"
#include "shell/shell_module.h"
#include "win/dialogs.h"
#include "win/file_kit.h"
#include "win/formatted_text.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {

constexpr const char* kKmlSection = "KMLExportOptions";
constexpr double kKmlConvertAngleUnit = 11930464.0;
// A position log is read a line at a time: its size only bounds the time a conversion takes.
constexpr uint64_t kMaxKmlLogSize = uint64_t(1) << 30;
constexpr size_t kMaxKmlLogLine = 64 * 1024;
constexpr const char* kIconAddress = "http://maps.google.com/mapfiles/kml/shapes/placemark_circle.png";

bool ReadUnsigned(const std::string& text, uint32_t* value) {
    char* end = nullptr;
    errno = 0;
    const unsigned long number = std::strtoul(text.c_str(), &end, 10);
    if (end == text.c_str() || *end || errno || number > 0xFFFFFFFFul || text[0] == '-') return false;
    *value = uint32_t(number);
    return true;
}

bool ReadSigned(const std::string& text, int* value) {
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end || errno || number < -100000 || number > 100000) return false;
    *value = int(number);
    return true;
}

// A position as the logs write it: decimal degrees ("-77.25"), or the hemisphere, whole degrees
// and decimal minutes of the program's own position text ("N 38 15.000", "W 077 15.000").
bool ReadDegrees(const std::string& text, bool longitude, double* value) {
    const double limit = longitude ? 180 : 90;
    const char* at = text.c_str();
    while (*at == ' ')
        ++at;
    const char hemisphere = char(std::toupper(static_cast<unsigned char>(*at)));
    const bool lettered = hemisphere && std::strchr(longitude ? "EW" : "NS", hemisphere);
    if (lettered) {
        ++at;
        while (*at == ' ')
            ++at;
    }
    char* end = nullptr;
    double number = std::strtod(at, &end);
    if (end == at || !std::isfinite(number)) return false;
    if (lettered) {
        // Whole degrees, then the minutes: no sign of their own, the letter gives it.
        if (*at == '-' || *at == '+' || number != std::floor(number)) return false;
        const char* minutesAt = end;
        const double minutes = std::strtod(minutesAt, &end);
        if (end == minutesAt || *minutesAt != ' ' || !(minutes >= 0 && minutes < 60)) return false;
        number += minutes / 60;
        if (hemisphere == 'S' || hemisphere == 'W') number = -number;
    }
    while (*end == ' ')
        ++end;
    if (*end || std::fabs(number) > limit) return false;
    *value = number;
    return true;
}

// The name as it was logged: the comma-delimited form marks a name that a spreadsheet would
// take for a formula with a leading "'".
std::string LoggedName(const std::string& cell) {
    if (cell.size() > 1 && cell[0] == '\'' && std::strchr("=+-@", cell[1])) return cell.substr(1);
    return cell;
}

// Columns of frequency, level, name, latitude and longitude by the line's field count.
struct LogColumns {
    size_t fields, frequency, level, name, latitude, longitude;
};
constexpr LogColumns kLogColumns[] = {
    {15, 3, 4, 7, 10, 11},
    {16, 2, 3, 6, 11, 12},
    {17, 2, 4, 7, 12, 13},
};

// The window's typed MHz in hertz; 0 for what no frequency can be.
uint32_t KmlWindowHertz(double mhz) {
    DWORD hz = 0;
    return scaled_to_hertz(mhz, 1000000.0, &hz) ? hz : 0;
}

// A chooser's starting name: the stored path made absolute, or none at all; joining an empty
// option to the documents folder would name the folder itself, and the chooser would open in
// its parent with the folder selected.
std::string KmlChooserName(const std::string& stored) {
    return stored.empty() ? std::string() : CScanApp::GetScanApp()->MakeDocPath(stored);
}

// A folder opens as a stream here and then reads as empty, which would be reported as a
// source without data; it is no source file at all (an empty source names the documents folder).
bool KmlSourceIsFolder(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

} // namespace

double MetersPerDegreeLatitude(double latitude) {
    constexpr double a = 6378137.0, b = 6356752.3142;
    const double phi = latitude * 0.017453292519943295;
    const double ac = a * std::cos(phi), bs = b * std::sin(phi);
    return std::pow(a * b, 2) / std::pow(ac * ac + bs * bs, 1.5) * M_PI / 180.0;
}

double MetersPerDegreeLongitude(double latitude) {
    constexpr double a = 6378137.0, b = 6356752.3142;
    const double phi = latitude * 0.017453292519943295;
    const double ac = a * std::cos(phi), bs = b * std::sin(phi);
    return a * a / std::sqrt(ac * ac + bs * bs) * M_PI / 180.0 * std::cos(phi);
}

uint32_t KmlLevelColour(int level) {
    const int i = std::max(0, std::min(139, level + 130));
    uint32_t blue = 0, green = 0, red = 0;
    if (i < 20) {
        blue = uint32_t(12 * i);
    } else if (i < 40) {
        blue = 255, green = uint32_t(12 * (i - 20));
    } else if (i < 80) {
        blue = uint32_t(255 - 12 * (i - 40)) & 0xFF, green = 255;
    } else if (i < 100) {
        green = 255, red = uint32_t(12 * (i - 80));
    } else {
        blue = uint32_t(6 * (i - 100)), red = 255;
    }
    return 0xFF000000u | blue << 16 | green << 8 | red;
}

bool SplitLogLine(const std::string& line, std::vector<std::string>* fields, size_t maxFields) {
    fields->clear();
    std::string field;
    bool quoted = false, wasQuoted = false;
    for (size_t at = 0; at <= line.size(); ++at) {
        const char c = at < line.size() ? line[at] : ',';
        if (quoted) {
            if (c == '"' && at + 1 < line.size() && line[at + 1] == '"') {
                field += '"';
                ++at;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = wasQuoted = true;
        } else if (c == ',') {
            const bool last = at >= line.size();
            if (field.empty() && !wasQuoted) {
                // A trailing empty field is not counted; one inside makes the line unusable.
                if (last && !fields->empty()) break;
                return false;
            }
            fields->push_back(field);
            if (fields->size() > maxFields) return false;
            field.clear();
            wasQuoted = false;
        } else {
            field += c;
        }
    }
    return !quoted;
}

std::string XmlEscaped(const std::string& text) {
    std::string escaped;
    for (char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&apos;";
            break;
        default:
            // Control characters other than tab have no place in XML 1.0.
            if (static_cast<unsigned char>(c) >= 32 || c == '\t') escaped += c;
        }
    }
    return escaped;
}

BEGIN_MESSAGE_MAP(CKMLConvert, CDialog)
ON_BN_CLICKED(IDC_KML_CHOOSE_SOURCE, OnChooseSource)
ON_BN_CLICKED(IDC_KML_CHOOSE_DESTINATION, OnChooseDestination)
ON_BN_CLICKED(IDC_KML_CONVERT, OnConvert)
ON_BN_CLICKED(IDC_KML_OPEN_OUTPUT, OnOpenOutput)
END_MESSAGE_MAP()

CKMLConvert::CKMLConvert(CWnd* parent) : CDialog(IDD_KML_CONVERT, parent) {}

void CKMLConvert::LoadOptions() {
    CScanApp* app = CScanApp::GetScanApp();
    m_source = app->GetProfileStringA(kKmlSection, "SourceFile", "");
    m_destination = app->GetProfileStringA(kKmlSection, "DestFile", "");
    m_description = app->GetProfileStringA(kKmlSection, "Description", "");
    m_useWindow = app->GetProfileIntA(kKmlSection, "UseFreqWindow", 0) ? 1 : 0;
    m_scale = app->GetProfileIntA(kKmlSection, "Scale", 15) / 10.0;
    m_minDistance = app->GetProfileIntA(kKmlSection, "MinDist", 3000) / 10.0;
    m_startMHz = unsigned(app->GetProfileIntA(kKmlSection, "StartFreq", 162400000)) / 1e6;
    m_stopMHz = unsigned(app->GetProfileIntA(kKmlSection, "StopFreq", 162550000)) / 1e6;
}

void CKMLConvert::SaveOptions() {
    CScanApp* app = CScanApp::GetScanApp();
    app->WriteProfileStringA(kKmlSection, "SourceFile", m_source.c_str());
    app->WriteProfileStringA(kKmlSection, "DestFile", m_destination.c_str());
    app->WriteProfileStringA(kKmlSection, "Description", m_description.c_str());
    app->WriteProfileInt(kKmlSection, "UseFreqWindow", m_useWindow ? 1 : 0);
    app->WriteProfileInt(kKmlSection, "Scale", int(m_scale * 10));
    app->WriteProfileInt(kKmlSection, "MinDist", int(m_minDistance * 10));
    app->WriteProfileInt(kKmlSection, "StartFreq", int(KmlWindowHertz(m_startMHz)));
    app->WriteProfileInt(kKmlSection, "StopFreq", int(KmlWindowHertz(m_stopMHz)));
}

BOOL CKMLConvert::OnInitDialog() {
    LoadOptions();
    return CDialog::OnInitDialog();
}

void CKMLConvert::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_KML_SOURCE, m_source);
    DDX_Text(dx, IDC_KML_DESTINATION, m_destination);
    DDX_Text(dx, IDC_KML_DESCRIPTION, m_description);
    DDX_Check(dx, IDC_KML_USE_WINDOW, m_useWindow);
    DDX_Text(dx, IDC_KML_SCALE, m_scale);
    DDX_Text(dx, IDC_KML_MIN_DISTANCE, m_minDistance);
    DDX_Text(dx, IDC_KML_START, m_startMHz);
    DDX_Text(dx, IDC_KML_STOP, m_stopMHz);
}

void CKMLConvert::OnOK() {
    if (!UpdateData(TRUE)) return;
    SaveOptions();
    EndDialog(IDOK);
}

void CKMLConvert::OnChooseSource() {
    UpdateData(TRUE);
    CScanApp* app = CScanApp::GetScanApp();
    CFileDialog chooser(
        TRUE, "log", KmlChooserName(m_source).c_str(), OFN_HIDEREADONLY,
        "Comma delimited files (*.csd)|*.csd|Comma delimited files (*.csv)|*.csv|Journal files "
        "(*.qwj)|*.qwj||",
        this);
    chooser.m_ofn.lpstrTitle = "Select Source File";
    if (chooser.DoModal() != IDOK) return;
    const std::string chosen = std::string(chooser.GetPathName());
    m_source = app->RemoveDocPath(chosen);
    m_destination = std::filesystem::path(chosen).stem().string() + ".kml";
    UpdateData(FALSE);
}

void CKMLConvert::OnChooseDestination() {
    UpdateData(TRUE);
    CScanApp* app = CScanApp::GetScanApp();
    for (;;) {
        CFileDialog chooser(FALSE, "kml", KmlChooserName(m_destination).c_str(),
                            OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "KML files (*.kml)|*.kml||", this);
        chooser.m_ofn.lpstrTitle = "Select Destination File";
        if (chooser.DoModal() != IDOK) return;
        const std::string chosen = std::string(chooser.GetPathName());
        if (std::filesystem::path(chosen).extension() != ".kml") {
            ShowRefusal("Destination refused: the name of a KML file ends in \".kml\"");
            continue;
        }
        m_destination = app->RemoveDocPath(chosen);
        UpdateData(FALSE);
        return;
    }
}

void CKMLConvert::OnConvert() {
    Convert();
}

void CKMLConvert::OnOpenOutput() {
    UpdateData(TRUE);
    const std::string path = CScanApp::GetScanApp()->MakeDocPath(m_destination);
    if (auto* app = dynamic_cast<CVeltrimApp*>(AfxGetApp())) app->OpenLocalPath(path, m_hWnd, "Open Output");
}

void CKMLConvert::Fail(const char* text, const char* title) {
    MessageBeep(MB_ICONINFORMATION);
    MessageBoxA(m_hWnd, text, title, MB_OK | MB_ICONERROR);
}

void CKMLConvert::Progress(UINT id, std::string* copy, const std::string& text) {
    *copy = text;
    if (!m_hWnd) return;
    SetDlgItemText(int(id), text.c_str());
    if (CWnd* line = GetDlgItem(int(id))) line->UpdateWindow();
}

void CKMLConvert::Line(const std::string& text) {
    // KML files keep the line ends of the platform they were first written on: CR LF.
    for (char c : text) {
        if (c == '\n') m_output += '\r';
        m_output += c;
    }
}

BOOL CKMLConvert::AcceptPoint(int pass, uint32_t frequency, double latitude, double longitude) {
    if (latitude == 0 && longitude == 0) return FALSE;
    if (pass == 0) {
        if (m_useWindow && (frequency < m_windowStart || frequency > m_windowEnd)) return FALSE;
    } else if (pass > int(m_frequencyCount) || frequency != m_frequencies[size_t(pass - 1)]) {
        return FALSE;
    }
    const double x = longitude * MetersPerDegreeLongitude(latitude);
    const double y = latitude * MetersPerDegreeLatitude(latitude);
    const double lastX = m_lastLongitude * MetersPerDegreeLongitude(m_lastLatitude);
    const double lastY = m_lastLatitude * MetersPerDegreeLatitude(m_lastLatitude);
    const double distance = std::hypot(x - lastX, y - lastY);
    if (pass >= 1 && m_minDistance > distance) return FALSE;
    m_lastLatitude = latitude;
    m_lastLongitude = longitude;
    return TRUE;
}

bool CKMLConvert::Collect(uint32_t frequency, double latitude, double longitude, bool widenBounds) {
    bool known = false;
    for (unsigned i = 0; i < m_frequencyCount && !known; ++i)
        known = m_frequencies[i] == frequency;
    if (!known) {
        if (m_frequencyCount >= m_frequencies.size()) {
            m_tooMany = true;
            Fail("The source file contains too many frequencies.", "Too Many Frequencies");
            return false;
        }
        m_frequencies[m_frequencyCount++] = frequency;
    }
    if (widenBounds) {
        ++m_positionCount;
        m_maxLatitude = std::max(m_maxLatitude, latitude);
        m_minLatitude = std::min(m_minLatitude, latitude);
        m_maxLongitude = std::max(m_maxLongitude, longitude);
        m_minLongitude = std::min(m_minLongitude, longitude);
    }
    return true;
}

void CKMLConvert::WriteStyledPlacemark(int level, const std::string& name, double latitude,
                                       double longitude) {
    const uint32_t colour = KmlLevelColour(level);
    Line(" <Placemark>\n" + FormattedText("  <name>%d</name>\n", level) + "  <description>" +
         XmlEscaped(name) + "</description>\n" + "  <Style>\n  \t<IconStyle>\n" +
         FormattedText("  \t <color>%x</color>\n", colour) +
         FormattedText("  \t <scale>%.1f</scale>\n", m_scale) + "  \t <Icon>\n" + "  \t <href>" +
         kIconAddress + "</href>\n" + "  \t </Icon>\n  \t</IconStyle>\n  \t<LineStyle>\n" +
         FormattedText("  \t <width>4</width><color>%x</color>\n", colour) +
         "  \t</LineStyle>\n  </Style>\n" +
         "  <Point>\n   <extrude>1</extrude>\n   <altitudeMode>relativeToGround</altitudeMode>\n" +
         FormattedText("   <coordinates>%f,%f,%f</coordinates>\n", longitude, latitude, (level + 130) * 5.0) +
         "  </Point></Placemark>\n");
}

void CKMLConvert::ReadPositionLog(int pass) {
    const std::string path = CScanApp::GetScanApp()->MakeDocPath(m_source);
    FileReader source;
    if (!source.Open(path, kMaxKmlLogSize) || KmlSourceIsFolder(path)) {
        Fail("The source file can not be opened.", "Unable to Open Source File");
        return;
    }
    std::string line;
    std::vector<std::string> fields;
    // A last line without its line feed may still be being written: it is left for later. A
    // line longer than any log writes ends the reading with what was read.
    while (source.ReadLine(&line, kMaxKmlLogLine) == FileReader::kLine) {
        line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
        const LogColumns* columns = nullptr;
        if (SplitLogLine(line, &fields))
            for (const auto& candidate : kLogColumns)
                if (candidate.fields == fields.size()) columns = &candidate;
        uint32_t frequency = 0;
        int level = 0;
        double latitude = 0, longitude = 0;
        if (!columns || !ReadUnsigned(fields[columns->frequency], &frequency) ||
            !ReadSigned(fields[columns->level], &level) ||
            !ReadDegrees(fields[columns->latitude], false, &latitude) ||
            !ReadDegrees(fields[columns->longitude], true, &longitude)) {
            ++m_skippedLines;
            continue;
        }
        if (!AcceptPoint(pass, frequency, latitude, longitude)) continue;
        if (pass == 0 && !Collect(frequency, latitude, longitude, true)) return;
        if (pass > 0) WriteStyledPlacemark(level, LoggedName(fields[columns->name]), latitude, longitude);
        ++m_keptPoints;
    }
}

void CKMLConvert::ReadJournal(int pass) {
    const std::string path = CScanApp::GetScanApp()->MakeDocPath(m_source);
    if (!FileReader().Open(path, kMaxObjectFileSize) || KmlSourceIsFolder(path)) {
        Fail("The source file can not be opened.", "Unable to Open Source File");
        return;
    }
    File file(path, FILE_MODE_READ);
    file.abandon();
    Object* root = file.GetObject();
    if (!root || root->Type() != OBJECT_TYPE_TRAY) {
        Fail("No log data was found in the source file.", "No Data in Source File");
        return;
    }
    for (Object* item : root->List()) {
        auto* entry = dynamic_cast<Log*>(item);
        if (!entry) continue;
        for (Object* child : entry->List()) {
            const auto* gps = dynamic_cast<Gps*>(child);
            const auto* note = dynamic_cast<Note*>(child);
            if (!gps && !note) continue;
            const double latitude = (gps ? gps->m_latitude : note->m_latitude) / kKmlConvertAngleUnit;
            const double longitude = (gps ? gps->m_longitude : note->m_longitude) / kKmlConvertAngleUnit;
            if (!AcceptPoint(pass, entry->m_frequency, latitude, longitude)) continue;
            if (pass == 0 && !Collect(entry->m_frequency, latitude, longitude, gps != nullptr)) return;
            if (pass > 0 && gps) {
                std::unique_ptr<Radio> radio(Radio::CreateRadio(entry->m_radioType));
                const uint32_t count = entry->m_sampleCount, sum = entry->m_sampleSum;
                int level = count ? int(sum / count) / 2 - 127 : -127;
                if (radio)
                    level = radio->scan_raw_to_dbm(BYTE(std::min<uint32_t>(count ? sum / count : 0, 255)), 1);
                WriteStyledPlacemark(level, entry->m_name, latitude, longitude);
            } else if (pass > 0) {
                Line(FormattedText("<Placemark id='%u'><name>", note->m_id) + XmlEscaped(note->m_info) +
                     FormattedText("</name><Point><coordinates>%f,%f,0</coordinates></Point></Placemark>\n",
                                   longitude, latitude));
            }
            ++m_keptPoints;
        }
    }
}

BOOL CKMLConvert::Convert() {
    CScanApp* app = CScanApp::GetScanApp();
    if (m_hWnd) BeginWaitCursor();
    app->BusyPeriodStart(m_hWnd, 1687, "KML Conversion", "Converting - please wait...");
    struct BusyEnd {
        CScanApp* app;
        ~BusyEnd() { app->BusyPeriodEnd(); }
    } busyEnd{app};
    if (m_hWnd) UpdateData(TRUE);
    m_frequencyCount = m_keptPoints = m_skippedLines = m_positionCount = 0;
    m_lastLatitude = m_lastLongitude = 0;
    m_tooMany = false;
    Progress(IDC_KML_PROGRESS_FREQUENCIES, &m_progressFrequencies, "");
    Progress(IDC_KML_PROGRESS_POINTS, &m_progressPoints, "");
    m_maxLatitude = -90, m_minLatitude = 90, m_maxLongitude = -180, m_minLongitude = 180;
    if (m_startMHz > m_stopMHz) {
        std::swap(m_startMHz, m_stopMHz);
        if (m_hWnd) UpdateData(FALSE);
    }
    m_windowStart = KmlWindowHertz(m_startMHz);
    m_windowEnd = KmlWindowHertz(m_stopMHz);

    const bool journal = m_source.find(".qwj") != std::string::npos;
    const auto read = [&](int pass) { journal ? ReadJournal(pass) : ReadPositionLog(pass); };
    read(0);
    if (m_keptPoints == 0) {
        Fail("The source file does not contain any data records that meet the selection criteria, the source "
             "file "
             "may be empty or the source file may not contain records with GPS location tags..",
             "No Data Points");
        return FALSE;
    }
    m_keptPoints = m_skippedLines = 0;
    // The writing passes measure from the points they keep: the last point collected would
    // otherwise shut out a frequency whose only point it is.
    m_lastLatitude = m_lastLongitude = 0;
    // Without a position that widened the bounds (notes only) they keep their starting values.
    m_centreLatitude = (m_maxLatitude + m_minLatitude) / 2;
    m_centreLongitude = (m_maxLongitude + m_minLongitude) / 2;
    const double dx = MetersPerDegreeLongitude(m_centreLatitude) * (m_minLongitude - m_maxLongitude);
    const double dy = MetersPerDegreeLatitude(m_centreLatitude) * (m_minLatitude - m_maxLatitude);
    m_viewRange = std::max(1000.0, std::sqrt(dx * dx + dy * dy));

    const std::string output = app->MakeDocPath(m_destination);
    m_output.clear();
    Line("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<kml xmlns=\"http://www.opengis.net/kml/2.2\" xmlns:gx=\"http://www.google.com/kml/ext/2.2\" "
         "xmlns:kml=\"http://www.opengis.net/kml/2.2\" xmlns:atom=\"http://www.w3.org/2005/Atom\">\n");
    // The file's own name: the folders it lies in are the operator's own business, not the
    // business of whoever the export is shared with.
    Line("<Document><name>" + XmlEscaped(std::filesystem::path(m_destination).filename().string()) +
         "</name><visibility>1</visibility><open>1</open>\n");
    if (m_positionCount)
        Line(FormattedText(
                 "<LookAt>\n <longitude>%f</longitude>\n <latitude>%f</latitude>\n <altitude>0</altitude>\n",
                 m_centreLongitude, m_centreLatitude) +
             FormattedText(" <range>%.1f</range>\n <tilt>50</tilt>\n <heading>0</heading>\n</LookAt>\n",
                           m_viewRange * 1.2));
    for (unsigned k = 1; k <= m_frequencyCount; ++k) {
        Progress(IDC_KML_PROGRESS_FREQUENCIES, &m_progressFrequencies,
                 FormattedText("Frequencies processed: %u of %u", k, m_frequencyCount));
        app->BusyPeriodText(m_progressFrequencies.c_str());
        std::string frequency = format_frequency_vhf(m_frequencies[k - 1]);
        frequency.erase(0, frequency.find_first_not_of(' '));
        Line("<Folder><name>" + XmlEscaped(frequency) + "</name><description>" + XmlEscaped(m_description) +
             "</description><visibility>1</visibility><open>0</open>\n");
        read(int(k));
        Line("</Folder>\n");
    }
    Line("</Document></kml>\n");
    // The file is replaced only by a whole new one: a failed write keeps the old output.
    MakeFolders(std::filesystem::path(output).parent_path().string());
    const bool written = WriteFileAtomically(output, m_output);
    m_output.clear();
    m_output.shrink_to_fit();
    if (!written) {
        const std::string text =
            "The output file " + output + " cannot be created: " + LastAtomicWriteFailure();
        Fail(text.c_str(), "Unable to Create Output File");
        return FALSE;
    }
    Progress(IDC_KML_PROGRESS_POINTS, &m_progressPoints,
             FormattedText("Data points processed: %u (%u)", m_keptPoints, m_skippedLines));
    return TRUE;
}

void AddKmlConvertResources() {
    CResourceModule& m = VeltrimResources();
    m.AddIcon(IDD_KML_CONVERT, GlyphImage(Glyph::Globe, QColor(40, 140, 90), 32, 32));
    DialogTemplate form{"KML Export Tool", 0, 0, 300, 196};
    form.Add(dlg::Icon(IDD_KML_CONVERT, IDC_KML_PICTURE, 7, 7));
    form.Add(dlg::LText("Export logged GPS positions to a KML file.", IDC_STATIC, 36, 12, 250, 10));
    form.Add(dlg::LText("&Source file:", IDC_STATIC, 7, 36, 70, 8));
    form.Add(dlg::EditText(IDC_KML_SOURCE, 80, 34, 190, 12));
    form.Add(dlg::PushButton("...", IDC_KML_CHOOSE_SOURCE, 274, 34, 19, 12));
    form.Add(dlg::LText("&Destination file:", IDC_STATIC, 7, 54, 70, 8));
    form.Add(dlg::EditText(IDC_KML_DESTINATION, 80, 52, 190, 12));
    form.Add(dlg::PushButton("...", IDC_KML_CHOOSE_DESTINATION, 274, 52, 19, 12));
    form.Add(dlg::LText("D&escription:", IDC_STATIC, 7, 72, 70, 8));
    form.Add(dlg::EditText(IDC_KML_DESCRIPTION, 80, 70, 213, 12));
    form.Add(dlg::CheckBox("Use frequency &window from", IDC_KML_USE_WINDOW, 7, 90, 110, 12));
    form.Add(dlg::EditText(IDC_KML_START, 120, 90, 60, 12));
    form.Add(dlg::LText("to", IDC_STATIC, 184, 92, 12, 8));
    form.Add(dlg::EditText(IDC_KML_STOP, 198, 90, 60, 12));
    form.Add(dlg::LText("MHz", IDC_STATIC, 262, 92, 30, 8));
    form.Add(dlg::LText("Placemark s&cale:", IDC_STATIC, 7, 110, 70, 8));
    form.Add(dlg::EditText(IDC_KML_SCALE, 80, 108, 40, 12));
    form.Add(dlg::LText("&Minimum distance (m):", IDC_STATIC, 130, 110, 86, 8));
    form.Add(dlg::EditText(IDC_KML_MIN_DISTANCE, 218, 108, 40, 12));
    form.Add(dlg::LText("", IDC_KML_PROGRESS_FREQUENCIES, 7, 130, 286, 10));
    form.Add(dlg::LText("", IDC_KML_PROGRESS_POINTS, 7, 144, 286, 10));
    form.Add(dlg::PushButton("&Convert", IDC_KML_CONVERT, 7, 172, 60, 14));
    form.Add(dlg::PushButton("&Open Output", IDC_KML_OPEN_OUTPUT, 71, 172, 60, 14));
    form.Add(dlg::DefPushButton("OK", IDOK, 179, 172, 55, 14));
    form.Add(dlg::PushButton("Cancel", IDCANCEL, 238, 172, 55, 14));
    m.AddDialog(IDD_KML_CONVERT, std::move(form));
}

void RunKmlExportTool() {
    CKMLConvert dialog;
    dialog.DoModal();
}
