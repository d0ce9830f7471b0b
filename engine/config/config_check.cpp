// Whether a configuration file is usable, and its first entries.
#include "config/config_file.h"

#include "dravik/scan_app.h"
#include "engine/scan_config.h"

#include <cstdio>
#include <string>

namespace {

// One row of the table below. Every member is text because WriteText stores it as it stands;
// `section` picks the section, and the others are values of its keys, `description` under Descr
// and `database` under Dbase.
struct UserField {
    const char* section;
    const char* width;
    const char* column;
    const char* title;
    const char* description;
    const char* upper;
    const char* format;
    const char* scan;
    const char* database;
};

// The six user-defined fields a new configuration starts with.
constexpr UserField kUserFields[] = {
    {"Field1", "120", "11", "Call Sign", "Call Sign", "1", "2", "1", "CALLSIGN"},
    {"Field2", "150", "12", "Location", "Transmitter Location", "0", "0", "0", "XMIT_ADDR"},
    {"Field3", "100", "13", "Zone", "Zone or Country", "0", "0", "0", "XMIT_COUNT"},
    {"Field4", "100", "14", "RST", "Reception Report", "0", "0", "0", "RST"},
    {"Field5", "300", "15", "NOTES", "Notes", "0", "0", "0", "NOTES"},
    {"Field6", "50", "16", "SERVICE", "Radio Service", "0", "0", "0", "RADIO_SERV"},
};

} // namespace

// Answers 0 for a usable file and 1 otherwise, an empty path included. The default 0 makes a
// missing number and a stored 0 count alike, so a MinAirTime of 0 also fails; the texts are read
// to one character because only their presence matters.
int scan_config_check(const char* file) {
    if (!file || !*file) return 1;
    using config::ReadInt;
    using config::ReadText;
    if (ReadInt(file, "Orvane", "RadiosInstalled", 0) == 0) return 1;
    if (ReadInt(file, "Orvane", "MinAirTime", 0) == 0) return 1;
    if (ReadText(file, "Radios", "Radio#1", "", 1).empty()) return 1;
    if (ReadText(file, "Orvane", "Version", "", 1).empty()) return 1;
    if (ReadText(file, "Field1", "Width", "", 1).empty()) return 1;
    return 0;
}

// Leaves RadiosInstalled and Radio#1 alone, so a file that had neither still fails
// scan_config_check until a radio is entered.
void scan_config_init(const char* file) {
    if (!file || !*file) return;
    CScanApp* app = CScanApp::GetScanApp();
    char version[40];
    // Only the first digit is set off by a point: digits 4, 1 and 2 give "4.12".
    std::snprintf(version, sizeof version, "%u.%u%u", app->VersionDigit(0), app->VersionDigit(1),
                  app->VersionDigit(2));
    using config::WriteText;
    WriteText(file, "Orvane", "Version", version);
    WriteText(file, "Orvane", "MinAirTime", "1000");
    for (const UserField& field : kUserFields) {
        WriteText(file, field.section, "Width", field.width);
        WriteText(file, field.section, "Column", field.column);
        WriteText(file, field.section, "Title", field.title);
        WriteText(file, field.section, "Descr", field.description);
        // Enabled and Assist are "1" for all six fields, which is why the table has no column for
        // them.
        WriteText(file, field.section, "Enabled", "1");
        WriteText(file, field.section, "Upper", field.upper);
        WriteText(file, field.section, "Format", field.format);
        WriteText(file, field.section, "Scan", field.scan);
        WriteText(file, field.section, "Dbase", field.database);
        WriteText(file, field.section, "Assist", "1");
    }
}
