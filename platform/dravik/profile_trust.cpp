#include "dravik/profile_trust.h"

#include <QStringList>

#include <array>

namespace {

// The endings of the names of keys whose values say where the program connects, what it runs or
// opens, or which file it reads, writes or deletes.
constexpr std::array<const char*, 16> kPlaceKeyEndings = {
    "File",    "Files",   "FileName", "Folder", "Directory", "Path",      "Page",   "Url",
    "Command", "Program", "Endpoint", "Host",   "Server",    "Namespace", "Prefix", "Address",
};

bool TextNamesAPlace(const QString& text) {
    const QString trimmed = text.trimmed();
    return trimmed.contains(QLatin1String("://")) || trimmed.startsWith(QLatin1Char('/')) ||
           trimmed.startsWith(QLatin1Char('~')) || trimmed.startsWith(QLatin1String("./")) ||
           trimmed.startsWith(QLatin1String("../"));
}

} // namespace

bool ProfileValueNamesAPlace(const QString& key, const QVariant& value) {
    const QString name = key.mid(key.lastIndexOf(QLatin1Char('/')) + 1);
    for (const char* ending : kPlaceKeyEndings)
        if (name.endsWith(QLatin1String(ending), Qt::CaseInsensitive)) return true;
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
