#include "mfc/precompiled.h"

#include "logs/kml_convert.h"

#include "dravik/frequency_format.h"
#include "dravik/log_objects.h"
#include "dravik/object_file.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "dravik/work_thread.h"
#include "mfc/ddx.h"
#include "mfc/file_dialog.h"
#include "mfc/range_controls.h"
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
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace {

constexpr const char* kKmlSection = "KMLExportOptions";
constexpr double kKmlConvertAngleUnit = 11930464.0;
// A position log is read a line at a time: its size only bounds the time a conversion takes.
constexpr uint64_t kMaxKmlLogSize = uint64_t(1) << 30;
constexpr size_t kMaxKmlLogLine = 64 * 1024;
// What the document gathers before it goes to the file: the output is several times the size of
// the source, and only this much of it is ever held.
constexpr size_t kKmlWritePiece = 64 * 1024;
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

// What a conversion reads, makes and reports, on a thread of its own: the source is read once,
// each frequency's positions kept in order of the source, and the folders are made from them.
class CKmlExportThread : public CWorkThread {
public:
    // The options, taken from the dialog as the conversion starts.
    std::string source, destination, documentName, description;
    bool journal = false;
    bool useWindow = false;
    uint32_t windowStart = 0, windowEnd = 0;
    double scale = 1.5, minDistance = 300;
    HWND owner = 0;

    // The outcome, read once the work has ended.
    bool written = false;
    bool cancelled = false;
    std::vector<std::pair<std::string, std::string>> boxes; // text and title, in order
    unsigned frequencyCount = 0, keptPoints = 0, skippedLines = 0, positionCount = 0;
    std::array<uint32_t, 100> frequencies{};
    double centreLatitude = 0, centreLongitude = 0;
    double maxLatitude = -90, minLatitude = 90, maxLongitude = -180, minLongitude = 180;
    double viewRange = 2500;

protected:
    void Work() override;

private:
    // A position of the source, a placemark of its frequency's folder unless the distance
    // filter leaves it out.
    struct Point {
        double latitude, longitude;
        int level;       // a styled placemark's level
        uint32_t noteId; // a journal note's id
        uint32_t text;   // its name (a note's text) in texts_
        bool note;
    };

    // False when the source gave nothing to make folders of (told in boxes) or the work was
    // asked to stop.
    bool ReadPositionLog();
    bool ReadJournal();
    // Pass 0 of a point: the position filter and the frequency table. False when the table
    // is full (told), which ends the reading.
    bool Collect(uint32_t frequency, const Point& point, bool widenBounds);
    bool Accepted(uint32_t frequency, double latitude, double longitude) const;
    uint32_t Text(const std::string& text);
    // Writes the document to `file` as it is made, a piece at a time. False when a piece could
    // not be written (the kit tells why) or the work was asked to stop.
    bool Build(AtomicFileWriter& file);
    void Line(std::string& output, const std::string& text) const;
    void WriteStyledPlacemark(std::string& output, const Point& point) const;
    // Tells the observer and the dialog how far the work has come; false when it was asked to stop.
    bool Report(int permille, unsigned folder = 0);
    void Fail(const std::string& text, const char* title) { boxes.emplace_back(text, title); }

    std::array<std::vector<Point>, 100> points_;
    std::vector<std::string> texts_;
    std::unordered_map<std::string, uint32_t> textIndex_;
    int reported_ = -1;
};

namespace {

std::mutex kml_observer_lock;
std::function<void(int)> kml_observer;

// Why the source could not be opened, for the box: what holds its name, or the kit's refusal.
std::string KmlSourceRefusal(const std::string& path, int error, uint64_t bound) {
    const std::string refusal = LastAtomicWriteFailure();
    std::string why;
    if (!refusal.empty())
        why = refusal;
    else if (error == ENOENT)
        why = "there is no such file";
    else if (error == EISDIR)
        why = "it is a folder";
    else if (error == ENODEV)
        why = "it is not a file but a named pipe, a socket or a device, which is not read";
    else if (error == EFBIG)
        why = FormattedText("it is larger than the %u MB a source may be", unsigned(bound >> 20));
    else
        why = std::strerror(error);
    return "The source file can not be opened.\n\n\"" + path + "\": " + why + ".";
}

} // namespace

void SetKmlExportObserver(std::function<void(int permille)> observer) {
    std::lock_guard<std::mutex> lock(kml_observer_lock);
    kml_observer = std::move(observer);
}

bool CKmlExportThread::Report(int permille, unsigned folder) {
    std::function<void(int)> observer;
    {
        std::lock_guard<std::mutex> lock(kml_observer_lock);
        observer = kml_observer;
    }
    if (observer) observer(permille);
    if (permille != reported_ && owner) {
        reported_ = permille;
        PostMessage(owner, WM_KML_PROGRESS, WPARAM(permille), MAKELPARAM(WORD(folder), WORD(frequencyCount)));
    }
    return !StopRequested();
}

uint32_t CKmlExportThread::Text(const std::string& text) {
    const auto [at, added] = textIndex_.emplace(text, uint32_t(texts_.size()));
    if (added) texts_.push_back(text);
    return at->second;
}

bool CKmlExportThread::Accepted(uint32_t frequency, double latitude, double longitude) const {
    if (latitude == 0 && longitude == 0) return false;
    return !useWindow || (frequency >= windowStart && frequency <= windowEnd);
}

bool CKmlExportThread::Collect(uint32_t frequency, const Point& point, bool widenBounds) {
    unsigned slot = 0;
    while (slot < frequencyCount && frequencies[slot] != frequency)
        ++slot;
    if (slot == frequencyCount) {
        if (frequencyCount >= frequencies.size()) {
            Fail("The source file contains too many frequencies.", "Too Many Frequencies");
            return false;
        }
        frequencies[frequencyCount++] = frequency;
    }
    points_[slot].push_back(point);
    if (widenBounds) {
        ++positionCount;
        maxLatitude = std::max(maxLatitude, point.latitude);
        minLatitude = std::min(minLatitude, point.latitude);
        maxLongitude = std::max(maxLongitude, point.longitude);
        minLongitude = std::min(minLongitude, point.longitude);
    }
    ++keptPoints;
    return true;
}

bool CKmlExportThread::ReadPositionLog() {
    FileReader reader;
    if (!reader.Open(source, kMaxKmlLogSize)) {
        Fail(KmlSourceRefusal(source, errno, kMaxKmlLogSize), "Unable to Open Source File");
        return false;
    }
    if (!Report(0)) return false;
    const uint64_t size = std::max<uint64_t>(1, reader.Size());
    std::string line;
    std::vector<std::string> fields;
    // A last line without its line feed may still be being written: it is left for later. A
    // line longer than any log writes ends the reading with what was read.
    for (unsigned lines = 1; reader.ReadLine(&line, kMaxKmlLogLine) == FileReader::kLine; ++lines) {
        if (lines % 1024 == 0 && !Report(int(std::min<uint64_t>(reader.Consumed(), size) * 500 / size)))
            return false;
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
            ++skippedLines;
            continue;
        }
        if (!Accepted(frequency, latitude, longitude)) continue;
        const Point point{latitude, longitude, level, 0, Text(LoggedName(fields[columns->name])), false};
        if (!Collect(frequency, point, true)) break;
    }
    return Report(500);
}

bool CKmlExportThread::ReadJournal() {
    // Looked at by the kit's reader first, for what keeps it from being read.
    if (FileReader reader; !reader.Open(source, kMaxObjectFileSize)) {
        Fail(KmlSourceRefusal(source, errno, kMaxObjectFileSize), "Unable to Open Source File");
        return false;
    }
    if (!Report(0)) return false;
    File file(source, FILE_MODE_READ);
    file.abandon();
    Object* root = file.GetObject();
    if (!root || root->Type() != OBJECT_TYPE_TRAY) {
        Fail("No log data was found in the source file.", "No Data in Source File");
        return false;
    }
    std::map<int, std::unique_ptr<Radio>> radios;
    const auto& entries = root->List();
    const size_t count = std::max<size_t>(1, entries.size());
    size_t done = 0;
    for (Object* item : entries) {
        if (++done % 256 == 0 && !Report(int(done * 500 / count))) return false;
        auto* entry = dynamic_cast<Log*>(item);
        if (!entry) continue;
        auto [made, added] = radios.try_emplace(entry->m_radioType);
        if (added) made->second.reset(Radio::CreateRadio(entry->m_radioType));
        const uint32_t samples = entry->m_sampleCount, sum = entry->m_sampleSum;
        int level = samples ? int(sum / samples) / 2 - 127 : -127;
        if (made->second)
            level =
                made->second->scan_raw_to_dbm(BYTE(std::min<uint32_t>(samples ? sum / samples : 0, 255)), 1);
        for (Object* child : entry->List()) {
            const auto* gps = dynamic_cast<Gps*>(child);
            const auto* note = dynamic_cast<Note*>(child);
            if (!gps && !note) continue;
            const double latitude = (gps ? gps->m_latitude : note->m_latitude) / kKmlConvertAngleUnit;
            const double longitude = (gps ? gps->m_longitude : note->m_longitude) / kKmlConvertAngleUnit;
            if (!Accepted(entry->m_frequency, latitude, longitude)) continue;
            const Point point = gps ? Point{latitude, longitude, level, 0, Text(entry->m_name), false}
                                    : Point{latitude, longitude, 0, note->m_id, Text(note->m_info), true};
            if (!Collect(entry->m_frequency, point, gps != nullptr)) return Report(500);
        }
    }
    return Report(500);
}

void CKmlExportThread::Line(std::string& output, const std::string& text) const {
    // KML files keep the line ends of the platform they were first written on: CR LF.
    for (char c : text) {
        if (c == '\n') output += '\r';
        output += c;
    }
}

void CKmlExportThread::WriteStyledPlacemark(std::string& output, const Point& point) const {
    const uint32_t colour = KmlLevelColour(point.level);
    Line(output,
         " <Placemark>\n" + FormattedText("  <name>%d</name>\n", point.level) + "  <description>" +
             XmlEscaped(texts_[point.text]) + "</description>\n" + "  <Style>\n  \t<IconStyle>\n" +
             FormattedText("  \t <color>%x</color>\n", colour) +
             FormattedText("  \t <scale>%.1f</scale>\n", scale) + "  \t <Icon>\n" + "  \t <href>" +
             kIconAddress + "</href>\n" + "  \t </Icon>\n  \t</IconStyle>\n  \t<LineStyle>\n" +
             FormattedText("  \t <width>4</width><color>%x</color>\n", colour) +
             "  \t</LineStyle>\n  </Style>\n" +
             "  <Point>\n   <extrude>1</extrude>\n   <altitudeMode>relativeToGround</altitudeMode>\n" +
             FormattedText("   <coordinates>%f,%f,%f</coordinates>\n", point.longitude, point.latitude,
                           (point.level + 130) * 5.0) +
             "  </Point></Placemark>\n");
}

bool CKmlExportThread::Build(AtomicFileWriter& file) {
    // Without a position that widened the bounds (notes only) they keep their starting values.
    centreLatitude = (maxLatitude + minLatitude) / 2;
    centreLongitude = (maxLongitude + minLongitude) / 2;
    const double dx = MetersPerDegreeLongitude(centreLatitude) * (minLongitude - maxLongitude);
    const double dy = MetersPerDegreeLatitude(centreLatitude) * (minLatitude - maxLatitude);
    viewRange = std::max(1000.0, std::sqrt(dx * dx + dy * dy));

    std::string output;
    // The gathered text goes to the file once there is a piece of it (all of it at the end).
    const auto sent = [&](bool all) {
        if (output.size() < (all ? 1 : kKmlWritePiece)) return true;
        const bool appended = file.Append(output);
        output.clear();
        return appended;
    };
    Line(output,
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<kml xmlns=\"http://www.opengis.net/kml/2.2\" xmlns:gx=\"http://www.google.com/kml/ext/2.2\" "
         "xmlns:kml=\"http://www.opengis.net/kml/2.2\" xmlns:atom=\"http://www.w3.org/2005/Atom\">\n");
    // The file's own name: the folders it lies in are the operator's own business, not the
    // business of whoever the export is shared with.
    Line(output,
         "<Document><name>" + XmlEscaped(documentName) + "</name><visibility>1</visibility><open>1</open>\n");
    if (positionCount)
        Line(output,
             FormattedText(
                 "<LookAt>\n <longitude>%f</longitude>\n <latitude>%f</latitude>\n <altitude>0</altitude>\n",
                 centreLongitude, centreLatitude) +
                 FormattedText(" <range>%.1f</range>\n <tilt>50</tilt>\n <heading>0</heading>\n</LookAt>\n",
                               viewRange * 1.2));
    const unsigned collected = std::max(1u, keptPoints);
    unsigned done = 0;
    keptPoints = 0;
    // The filter measures from the last point kept, in this folder or an earlier one, as the
    // folders are made one after the other.
    double lastLatitude = 0, lastLongitude = 0;
    for (unsigned k = 0; k < frequencyCount; ++k) {
        if (!Report(500 + int(uint64_t(done) * 500 / collected), k + 1)) return false;
        std::string frequency = format_frequency_vhf(frequencies[k]);
        frequency.erase(0, frequency.find_first_not_of(' '));
        Line(output, "<Folder><name>" + XmlEscaped(frequency) + "</name><description>" +
                         XmlEscaped(description) +
                         "</description><visibility>1</visibility><open>0</open>\n");
        for (const Point& point : points_[k]) {
            if (++done % 4096 == 0 && !Report(500 + int(uint64_t(done) * 500 / collected), k + 1))
                return false;
            const double x = point.longitude * MetersPerDegreeLongitude(point.latitude);
            const double y = point.latitude * MetersPerDegreeLatitude(point.latitude);
            const double lastX = lastLongitude * MetersPerDegreeLongitude(lastLatitude);
            const double lastY = lastLatitude * MetersPerDegreeLatitude(lastLatitude);
            if (minDistance > std::hypot(x - lastX, y - lastY)) continue;
            lastLatitude = point.latitude;
            lastLongitude = point.longitude;
            if (point.note)
                Line(output, FormattedText("<Placemark id='%u'><name>", point.noteId) +
                                 XmlEscaped(texts_[point.text]) +
                                 FormattedText(
                                     "</name><Point><coordinates>%f,%f,0</coordinates></Point></Placemark>\n",
                                     point.longitude, point.latitude));
            else
                WriteStyledPlacemark(output, point);
            ++keptPoints;
            if (!sent(false)) return false;
        }
        std::vector<Point>().swap(points_[k]);
        Line(output, "</Folder>\n");
    }
    Line(output, "</Document></kml>\n");
    return sent(true);
}

void CKmlExportThread::Work() {
    try {
        const bool read = journal ? ReadJournal() : ReadPositionLog();
        if (read && keptPoints == 0)
            Fail("The source file does not contain any data records that meet the selection criteria, the "
                 "source file may be empty or the source file may not contain records with GPS location "
                 "tags..",
                 "No Data Points");
        if (read && keptPoints > 0) {
            // The file is replaced only by a whole new one, and only when the conversion went to
            // its end: a failed write, or a cancel, abandons the new one and keeps the old output.
            MakeFolders(std::filesystem::path(destination).parent_path().string());
            AtomicFileWriter file;
            const bool built = file.Open(destination) && Build(file);
            if (!StopRequested()) {
                written = built && file.Commit();
                if (!written)
                    Fail("The output file " + destination + " cannot be created: " + LastAtomicWriteFailure(),
                         "Unable to Create Output File");
            }
        }
    } catch (const std::bad_alloc&) {
        Fail("The conversion needs more memory than there is: the source file is too large.",
             "Unable to Convert");
    }
    cancelled = !written && StopRequested();
    if (cancelled) boxes.clear();
    // The dialog waits for this thread before its window goes (OnDestroy), so the window is there.
    if (owner) PostMessage(owner, WM_KML_DONE, 0, 0);
}

BEGIN_MESSAGE_MAP(CKMLConvert, CDialog)
ON_BN_CLICKED(IDC_KML_CHOOSE_SOURCE, OnChooseSource)
ON_BN_CLICKED(IDC_KML_CHOOSE_DESTINATION, OnChooseDestination)
ON_BN_CLICKED(IDC_KML_CONVERT, OnConvert)
ON_BN_CLICKED(IDC_KML_OPEN_OUTPUT, OnOpenOutput)
ON_WM_DESTROY()
ON_MESSAGE(WM_KML_PROGRESS, OnProgress)
ON_MESSAGE(WM_KML_DONE, OnDone)
END_MESSAGE_MAP()

CKMLConvert::CKMLConvert(CWnd* parent) : CDialog(IDD_KML_CONVERT, parent) {}

CKMLConvert::~CKMLConvert() {
    CancelConversion();
    if (m_work) m_work->Shutdown();
}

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
    const BOOL result = CDialog::OnInitDialog();
    if (auto* bar = dynamic_cast<CProgressCtrl*>(GetDlgItem(int(IDC_KML_PROGRESS_BAR))))
        bar->SetRange32(0, 1000);
    return result;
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
    if (Converting()) return;
    if (!UpdateData(TRUE)) return;
    SaveOptions();
    EndDialog(IDOK);
}

void CKMLConvert::OnCancel() {
    // While a conversion runs, Cancel stops it and the dialog stays.
    if (Converting()) {
        CancelConversion();
        return;
    }
    CDialog::OnCancel();
}

void CKMLConvert::OnDestroy() {
    // The thread posts to this window: it ends before the window does.
    CancelConversion();
    if (m_work) {
        m_work->Shutdown();
        m_work = nullptr;
    }
    CDialog::OnDestroy();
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
    StartConversion();
}

void CKMLConvert::OnOpenOutput() {
    UpdateData(TRUE);
    const std::string path = CScanApp::GetScanApp()->MakeDocPath(m_destination);
    if (auto* app = dynamic_cast<CVeltrimApp*>(AfxGetApp())) app->OpenLocalPath(path, m_hWnd, "Open Output");
}

void CKMLConvert::Fail(const std::string& text, const char* title) {
    MessageBeep(MB_ICONINFORMATION);
    MessageBoxA(m_hWnd, text.c_str(), title, MB_OK | MB_ICONERROR);
}

void CKMLConvert::Progress(UINT id, std::string* copy, const std::string& text) {
    *copy = text;
    if (m_hWnd) SetDlgItemText(int(id), text.c_str());
}

void CKMLConvert::EnableOptions(bool enable) {
    if (!m_hWnd) return;
    for (UINT id : {IDC_KML_SOURCE, IDC_KML_DESTINATION, IDC_KML_DESCRIPTION, IDC_KML_USE_WINDOW,
                    IDC_KML_SCALE, IDC_KML_MIN_DISTANCE, IDC_KML_START, IDC_KML_STOP, IDC_KML_CHOOSE_SOURCE,
                    IDC_KML_CHOOSE_DESTINATION, IDC_KML_CONVERT, IDC_KML_OPEN_OUTPUT, UINT(IDOK)})
        if (CWnd* control = GetDlgItem(int(id))) control->EnableWindow(enable ? TRUE : FALSE);
}

void CKMLConvert::CancelConversion() {
    if (!m_work) return;
    m_work->RequestStop();
    Progress(IDC_KML_PROGRESS_POINTS, &m_progressPoints, "Cancelling...");
}

BOOL CKMLConvert::StartConversion() {
    if (Converting()) return FALSE;
    CScanApp* app = CScanApp::GetScanApp();
    if (m_hWnd) UpdateData(TRUE);
    m_cancelled = m_lastWritten = false;
    Progress(IDC_KML_PROGRESS_FREQUENCIES, &m_progressFrequencies, "");
    Progress(IDC_KML_PROGRESS_POINTS, &m_progressPoints, "");
    if (m_startMHz > m_stopMHz) {
        std::swap(m_startMHz, m_stopMHz);
        if (m_hWnd) UpdateData(FALSE);
    }
    auto* work = new CKmlExportThread;
    work->source = app->MakeDocPath(m_source);
    work->destination = app->MakeDocPath(m_destination);
    work->documentName = std::filesystem::path(m_destination).filename().string();
    work->description = m_description;
    work->journal = m_source.find(".qwj") != std::string::npos;
    work->useWindow = m_useWindow != 0;
    work->windowStart = KmlWindowHertz(m_startMHz);
    work->windowEnd = KmlWindowHertz(m_stopMHz);
    work->scale = m_scale;
    work->minDistance = m_minDistance;
    work->owner = m_hWnd;
    if (!work->CreateThread()) {
        delete work;
        Fail("The conversion cannot be started: the system gives no thread for it.", "KML Conversion");
        return FALSE;
    }
    m_work = work;
    if (auto* bar = m_hWnd ? dynamic_cast<CProgressCtrl*>(GetDlgItem(int(IDC_KML_PROGRESS_BAR))) : nullptr)
        bar->SetPos(0);
    Progress(IDC_KML_PROGRESS_FREQUENCIES, &m_progressFrequencies, "Reading the source file...");
    EnableOptions(false);
    return TRUE;
}

BOOL CKMLConvert::Convert() {
    if (!StartConversion()) return FALSE;
    // Its end message, when it has a window to post to, then finds the conversion taken in.
    m_work->WaitForEnd(INFINITE);
    return FinishConversion();
}

LRESULT CKMLConvert::OnProgress(WPARAM permille, LPARAM folders) {
    if (!m_work) return 0;
    if (auto* bar = dynamic_cast<CProgressCtrl*>(GetDlgItem(int(IDC_KML_PROGRESS_BAR))))
        bar->SetPos(int(permille));
    const unsigned folder = LOWORD(DWORD(folders)), count = HIWORD(DWORD(folders));
    if (folder)
        Progress(IDC_KML_PROGRESS_FREQUENCIES, &m_progressFrequencies,
                 FormattedText("Frequencies processed: %u of %u", folder, count));
    return 0;
}

LRESULT CKMLConvert::OnDone(WPARAM, LPARAM) {
    if (m_work) FinishConversion();
    return 0;
}

BOOL CKMLConvert::FinishConversion() {
    CKmlExportThread* work = m_work;
    m_work = nullptr;
    m_frequencyCount = work->frequencyCount;
    m_frequencies = work->frequencies;
    m_keptPoints = work->keptPoints;
    m_skippedLines = work->skippedLines;
    m_positionCount = work->positionCount;
    m_centreLatitude = work->centreLatitude;
    m_centreLongitude = work->centreLongitude;
    m_maxLatitude = work->maxLatitude, m_minLatitude = work->minLatitude;
    m_maxLongitude = work->maxLongitude, m_minLongitude = work->minLongitude;
    m_viewRange = work->viewRange;
    m_cancelled = work->cancelled;
    m_lastWritten = work->written;
    const auto boxes = std::move(work->boxes);
    // Its work has returned: this joins the thread and frees the object.
    work->Shutdown();
    EnableOptions(true);
    if (m_cancelled) {
        Progress(IDC_KML_PROGRESS_POINTS, &m_progressPoints, "Cancelled: the output file was not written.");
        return FALSE;
    }
    // The dialog shows how the conversion ended before its boxes say why.
    auto* bar = m_hWnd ? dynamic_cast<CProgressCtrl*>(GetDlgItem(int(IDC_KML_PROGRESS_BAR))) : nullptr;
    if (m_lastWritten) {
        if (bar) bar->SetPos(1000);
        Progress(IDC_KML_PROGRESS_FREQUENCIES, &m_progressFrequencies,
                 FormattedText("Frequencies processed: %u of %u", m_frequencyCount, m_frequencyCount));
        Progress(IDC_KML_PROGRESS_POINTS, &m_progressPoints,
                 FormattedText("Data points processed: %u (%u)", m_keptPoints, m_skippedLines));
    } else {
        if (bar) bar->SetPos(0);
        Progress(IDC_KML_PROGRESS_FREQUENCIES, &m_progressFrequencies, "");
    }
    for (const auto& [text, title] : boxes)
        Fail(text, title.c_str());
    return m_lastWritten ? TRUE : FALSE;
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
    form.Add(dlg::Control("", IDC_KML_PROGRESS_BAR, "msctls_progress32", WS_BORDER, 7, 156, 286, 10));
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
