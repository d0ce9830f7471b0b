#include "dravik/profile_trust.h"

#include <QRegularExpression>
#include <QStringList>

#include <array>

namespace {

struct ListedProfileKey {
    const char* name; // the key's own name; one "*" stands for any run of characters
    ProfileKeyKind kind;
};

constexpr ProfileKeyKind kPlace = ProfileKeyKind::NamesAPlace;
constexpr ProfileKeyKind kLogin = ProfileKeyKind::GivesALogin;
constexpr ProfileKeyKind kNothing = ProfileKeyKind::NamesNothing;

// Every key the program reads as text, with what its value is. Keys read only as numbers or
// binary records name nothing by their form and are not listed.
constexpr ListedProfileKey kListedProfileKeys[] = {
    // Where the program connects, what it starts, which page it opens.
    {"Endpoint", kPlace},           // the web database's service
    {"ActionPrefix", kPlace},       // its SOAP actions' address
    {"Namespace", kPlace},          // its messages' namespace address
    {"MixerCommand", kPlace},       // the program the volume controls start
    {"ReaderDownloadPage", kPlace}, // the page offered when no manual reader is found
    {"SameCodesPage", kPlace},      // the weather codes' page
    // Files and folders the program reads, writes or deletes.
    {"RecordingsFolder", kPlace},
    {"RecordingFile", kPlace},
    {"ScanListFile", kPlace},
    {"ScanFile", kPlace},
    {"SaveFileName", kPlace}, // the wizard's group file
    {"SaveScanList", kPlace}, // the wizard's scan list file
    {"InitialGroupFile", kPlace},
    {"LogFile", kPlace},
    {"Log*File", kPlace}, // a logging form's file: "LogASCIIFile", "LogDatabaseFile", ...
    {"SourceFile", kPlace},
    {"DestFile", kPlace},
    {"ScopeFileName", kPlace},
    {"SpectrumAnalyzerFile", kPlace},
    {"BandScopeFile", kPlace},
    {"BandOccupancyScopeFile", kPlace},
    {"InterferenceCorrelatorFile", kPlace},
    {"TrafficAnalyzerFile", kPlace},
    {"SignalDataRecorderFile", kPlace},
    // A zone name is looked up as a file of the zone database.
    {"UTCTimeZoneName", kPlace},
    // The radio database account the operator signs in with.
    {"UserName", kLogin},
    {"Password", kLogin}, // the protected password
    // Text that names no place.
    {"AppKey", kNothing},  // the service's application key
    {"SaveRig", kNothing}, // a radio's name in the configuration
    {"Description", kNothing},
    {"AnnotationText", kNothing},
    {"EventText", kNothing},
    {"BackEnd", kNothing}, // "alsa", "null", "none"
    {"*FontFace", kNothing},
    {"VFO*Info", kNothing},
    {"SpanParm", kNothing}, // scope records as hexadecimal text
    {"ScopeParm", kNothing},
    {"Dock", kNothing},      // window layouts as JSON text
    {"DockState", kNothing}, // the main window's layout as base64, whose alphabet holds "/"
    {"Bars", kNothing},
    {"Layout", kNothing},
    {"Shortcuts", kNothing},
    {"SearchCallsign", kNothing},
    {"SearchLat", kNothing},
    {"SearchLon", kNothing},
    {"SearchRange", kNothing},
    {"SearchSystemID", kNothing},
    {"SearchText", kNothing},
    {"SearchUnits", kNothing},
};

bool NameMatches(const QString& name, const char* listed) {
    const QString pattern = QString::fromLatin1(listed);
    const int star = pattern.indexOf(QLatin1Char('*'));
    if (star < 0) return name == pattern;
    const QString head = pattern.left(star), tail = pattern.mid(star + 1);
    return name.size() >= head.size() + tail.size() && name.startsWith(head) && name.endsWith(tail);
}

// An address with a scheme ("http:", "file:", "urn:"), a path, or a name with a folder in it
// ("a/../../x", "..\\x").
bool TextNamesAPlace(const QString& text) {
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    const QString trimmed = text.trimmed();
    return trimmed.contains(QLatin1Char('/')) || trimmed.contains(QLatin1Char('\\')) ||
           trimmed.startsWith(QLatin1Char('~')) || trimmed == QLatin1String("..") ||
           scheme.match(trimmed).hasMatch();
}

} // namespace

ProfileKeyKind ProfileKeyKindOf(const QString& key) {
    const QString name = key.mid(key.lastIndexOf(QLatin1Char('/')) + 1);
    for (const ListedProfileKey& listed : kListedProfileKeys)
        if (NameMatches(name, listed.name)) return listed.kind;
    return ProfileKeyKind::Unlisted;
}

bool ProfileValueNamesAPlace(const QString& key, const QVariant& value) {
    switch (ProfileKeyKindOf(key)) {
    case ProfileKeyKind::NamesAPlace:
        return true;
    case ProfileKeyKind::GivesALogin:
    case ProfileKeyKind::NamesNothing:
        return false;
    case ProfileKeyKind::Unlisted:
        break;
    }
    switch (value.userType()) {
    case QMetaType::QString:
        return TextNamesAPlace(value.toString());
    case QMetaType::QStringList:
        for (const QString& item : value.toStringList())
            if (TextNamesAPlace(item)) return true;
        return false;
    default:
        // Numbers and binary records name nothing.
        return false;
    }
}

bool ProfileValueNeedsTrust(const QString& key, const QVariant& value) {
    return ProfileKeyKindOf(key) == ProfileKeyKind::GivesALogin || ProfileValueNamesAPlace(key, value);
}
