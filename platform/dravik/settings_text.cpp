#include "dravik/settings_text.h"

#include <QDataStream>
#include <QPoint>
#include <QRect>
#include <QSettings>
#include <QSize>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <vector>

#include <sys/stat.h>

namespace {

constexpr char kSettingsHexDigits[] = "0123456789ABCDEF";

// A section or key name: letters, digits, '_', '-' and '.' as they are, '/' as '\', anything
// else as %XX (or %UXXXX past Latin-1).
void AppendEscapedKey(const QString& key, QByteArray& text) {
    for (const QChar c : key) {
        uint ch = c.unicode();
        if (ch == '/') {
            text += '\\';
        } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                   ch == '_' || ch == '-' || ch == '.') {
            text += char(ch);
        } else if (ch <= 0xFF) {
            text += '%';
            text += kSettingsHexDigits[ch / 16];
            text += kSettingsHexDigits[ch % 16];
        } else {
            text += "%U";
            char code[4];
            for (int i = 3; i >= 0; --i, ch >>= 4)
                code[i] = kSettingsHexDigits[ch % 16];
            text.append(code, 4);
        }
    }
}

// A value's text before escaping: strings as they are (a leading '@' doubled), bytes and other
// types in the store's @-forms.
QString ValueText(const QVariant& value) {
    switch (value.userType()) {
    case QMetaType::UnknownType:
        return QStringLiteral("@Invalid()");
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return QLatin1String("@ByteArray(") + QLatin1String(bytes.constData(), bytes.size()) +
               QLatin1Char(')');
    }
    case QMetaType::QString:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Bool:
    case QMetaType::Double: {
        QString text = value.toString();
        if (text.contains(QChar::Null)) return QLatin1String("@String(") + text + QLatin1Char(')');
        if (text.startsWith(QLatin1Char('@'))) text.prepend(QLatin1Char('@'));
        return text;
    }
    case QMetaType::QRect: {
        const QRect r = value.toRect();
        return QStringLiteral("@Rect(%1 %2 %3 %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    case QMetaType::QSize: {
        const QSize s = value.toSize();
        return QStringLiteral("@Size(%1 %2)").arg(s.width()).arg(s.height());
    }
    case QMetaType::QPoint: {
        const QPoint p = value.toPoint();
        return QStringLiteral("@Point(%1 %2)").arg(p.x()).arg(p.y());
    }
    default: {
        QByteArray bytes;
        {
            QDataStream stream(&bytes, QIODevice::WriteOnly);
            stream.setVersion(QDataStream::Qt_4_0);
            stream << value;
        }
        return QLatin1String("@Variant(") + QLatin1String(bytes.constData(), bytes.size()) + QLatin1Char(')');
    }
    }
}

// A value's text escaped for the file: control characters and everything past ASCII as escapes,
// quoted when it holds a separator or starts or ends with a blank.
void AppendEscapedString(const QString& value, QByteArray& text) {
    const int start = text.size();
    bool needsQuotes = false;
    bool escapeNextIfDigit = false;
    for (const QChar c : value) {
        const uint ch = c.unicode();
        if (ch == ';' || ch == ',' || ch == '=') needsQuotes = true;
        if (escapeNextIfDigit &&
            ((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F'))) {
            text += "\\x" + QByteArray::number(ch, 16);
            continue;
        }
        escapeNextIfDigit = false;
        switch (ch) {
        case '\0':
            text += "\\0";
            escapeNextIfDigit = true;
            break;
        case '\a':
            text += "\\a";
            break;
        case '\b':
            text += "\\b";
            break;
        case '\f':
            text += "\\f";
            break;
        case '\n':
            text += "\\n";
            break;
        case '\r':
            text += "\\r";
            break;
        case '\t':
            text += "\\t";
            break;
        case '\v':
            text += "\\v";
            break;
        case '"':
        case '\\':
            text += '\\';
            text += char(ch);
            break;
        default:
            if (ch <= 0x1F || ch >= 0x7F) {
                text += "\\x" + QByteArray::number(ch, 16);
                escapeNextIfDigit = true;
            } else {
                text += char(ch);
            }
        }
    }
    if (needsQuotes || (start < text.size() && (text.at(start) == ' ' || text.at(text.size() - 1) == ' '))) {
        text.insert(start, '"');
        text += '"';
    }
}

void AppendValue(const QVariant& value, QByteArray& text) {
    // A list of one is written as its one value (QSettings reads it back as that value).
    const bool list = value.userType() == QMetaType::QStringList ||
                      (value.userType() == QMetaType::QVariantList && value.toList().size() != 1);
    if (!list) {
        AppendEscapedString(ValueText(value), text);
        return;
    }
    const QVariantList items = value.toList();
    if (items.isEmpty()) {
        text += "@Invalid()";
        return;
    }
    for (int i = 0; i < items.size(); ++i) {
        if (i) text += ", ";
        AppendEscapedString(ValueText(items.at(i)), text);
    }
}

} // namespace

QByteArray SettingsFileText(const SettingsValues& values) {
    // Sections in order of name, the unnamed one ([General]) first; keys in order within each.
    std::map<QString, std::vector<std::pair<QString, const QVariant*>>> sections;
    for (const auto& [name, value] : values) {
        const int slash = name.indexOf(QLatin1Char('/'));
        if (slash < 0)
            sections[QString()].emplace_back(name, &value);
        else
            sections[name.left(slash)].emplace_back(name.mid(slash + 1), &value);
    }
    QByteArray text;
    bool first = true;
    for (const auto& [section, keys] : sections) {
        QByteArray heading;
        AppendEscapedKey(section, heading);
        if (heading.isEmpty())
            heading = "[General]";
        else if (qstricmp(heading.constData(), "general") == 0)
            heading = "[%General]";
        else
            heading = '[' + heading + ']';
        if (!first) text += '\n';
        first = false;
        text += heading + '\n';
        for (const auto& [key, value] : keys) {
            AppendEscapedKey(key, text);
            text += '=';
            AppendValue(*value, text);
            text += '\n';
        }
    }
    return text;
}

std::string ReadSettingsFile(const std::string& path, SettingsValues* values) {
    values->clear();
    struct stat info {};
    if (stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return {};
        return "the file \"" + path + "\" cannot be read (" + std::strerror(errno) + ")";
    }
    // Nothing of the program's ever changes this reader's store, so it only reads.
    QSettings reader(QString::fromStdString(path), QSettings::IniFormat);
    for (const QString& key : reader.allKeys())
        (*values)[key] = reader.value(key);
    switch (reader.status()) {
    case QSettings::NoError:
        return {};
    case QSettings::FormatError:
        return "the file \"" + path + "\" holds text that is not in the form of a settings file";
    default:
        return "the file \"" + path + "\" cannot be read";
    }
}
