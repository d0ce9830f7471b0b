#include "dravik/settings_text.h"

#include "win/file_kit.h"

#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr const char* kSettingsFormRefusal = "holds text that is not in the form of a settings file";
const std::string kSettingsSizeRefusal = "is larger than a settings file may be (more than " +
                                         std::to_string(kSettingsFileLimit / (1024 * 1024)) + " MB)";
// Values of a text that is no larger than the bound can take some four times its size written
// back (a byte past ASCII is written as four, a digit after an escape too): the next start would
// refuse the file the program wrote.
const std::string kSettingsWrittenSizeRefusal = "would be larger than a settings file may be (more than " +
                                                std::to_string(kSettingsFileLimit / (1024 * 1024)) +
                                                " MB) as the program writes it";
const std::string kSettingsListRefusal = "holds lists of more items than a settings file may (more than " +
                                         std::to_string(kSettingsListItemLimit) + ")";
const std::string kSettingsKeyRefusal =
    "holds more keys than a settings file may (more than " + std::to_string(kSettingsKeyLimit) + ")";

constexpr char kSettingsHexDigits[] = "0123456789ABCDEF";

// The file's text grows in a std::string: QByteArray's append of one character is a call of
// its own, and a profile at the bound is some four million of them at every write.
using SettingsTextBuffer = std::string;

// `code` in lowercase hexadecimal digits without leading zeros, as QByteArray::number writes it.
void AppendSettingsHex(uint code, SettingsTextBuffer& text) {
    char digits[8];
    int count = 0;
    do {
        digits[count++] = "0123456789abcdef"[code % 16];
        code /= 16;
    } while (code && count < 8);
    while (count)
        text += digits[--count];
}

// A section or key name: letters, digits, '_', '-' and '.' as they are, '/' as '\', anything
// else as %XX (or %UXXXX past Latin-1).
void AppendEscapedKey(QStringView key, SettingsTextBuffer& text) {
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

// A value's text before escaping: strings as they are (a leading '@' doubled), bytes in the
// store's @-form. Only strings and bytes are ever stored (numbers come as their text); the
// reader takes no other @-form, so nothing else is written in one.
QString ValueText(const QVariant& value) {
    switch (value.userType()) {
    case QMetaType::UnknownType:
        return QStringLiteral("@Invalid()");
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        return QLatin1String("@ByteArray(") + QLatin1String(bytes.constData(), bytes.size()) +
               QLatin1Char(')');
    }
    default: {
        QString text = value.toString();
        if (text.contains(QChar::Null)) return QLatin1String("@String(") + text + QLatin1Char(')');
        if (text.startsWith(QLatin1Char('@'))) text.prepend(QLatin1Char('@'));
        return text;
    }
    }
}

// A value's text escaped for the file: control characters and everything past ASCII as escapes,
// quoted when it holds a separator or starts or ends with a blank.
void AppendEscapedString(const QString& value, SettingsTextBuffer& text) {
    const size_t start = text.size();
    bool needsQuotes = false;
    bool escapeNextIfDigit = false;
    const QChar* const chars = value.constData();
    const int length = value.size();
    for (int i = 0; i < length;) {
        // A run of characters that stand for themselves goes in at once.
        int end = i;
        if (!escapeNextIfDigit) {
            for (uint ch;
                 end < length && (ch = chars[end].unicode()) >= 0x20 && ch < 0x7F && ch != '"' && ch != '\\';
                 ++end)
                needsQuotes = needsQuotes || ch == ';' || ch == ',' || ch == '=';
        }
        if (end > i) {
            const size_t at = text.size();
            text.resize(at + size_t(end - i));
            for (int k = i; k < end; ++k)
                text[at + size_t(k - i)] = char(chars[k].unicode());
            i = end;
            continue;
        }
        const uint ch = chars[i++].unicode();
        if (ch == ';' || ch == ',' || ch == '=') needsQuotes = true;
        if (escapeNextIfDigit &&
            ((ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F'))) {
            text += "\\x";
            AppendSettingsHex(ch, text);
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
                text += "\\x";
                AppendSettingsHex(ch, text);
                escapeNextIfDigit = true;
            } else {
                text += char(ch);
            }
        }
    }
    if (needsQuotes || (start < text.size() && (text[start] == ' ' || text.back() == ' '))) {
        text.insert(start, 1, '"');
        text += '"';
    }
}

void AppendValue(const QVariant& value, SettingsTextBuffer& text) {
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

// ---- Reading ----

bool IsSettingsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

int SettingsHexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// One line of the file, from `start` up to `end`, and its first '=' outside quotes (-1: none).
struct SettingsLine {
    int start = 0;
    int end = 0;
    int equals = -1;
};

// The next line from `pos`, past blank lines and comments (';' to the line's end). A line ends
// at a line break or a ';' outside quotes; a backslash keeps the character after it (a line
// break too) in the line. False at the end of the text.
bool NextSettingsLine(const QByteArray& text, int& pos, SettingsLine& line) {
    const int size = text.size();
    for (;;) {
        while (pos < size && IsSettingsBlank(text[pos]))
            ++pos;
        if (pos >= size || text[pos] != ';') break;
        while (pos < size && text[pos] != '\n' && text[pos] != '\r')
            ++pos;
    }
    if (pos >= size) return false;
    line = SettingsLine{pos, pos, -1};
    bool quoted = false;
    int i = pos;
    while (i < size) {
        const char c = text[i];
        if ((c == '\n' || c == '\r' || c == ';') && !quoted) break;
        ++i;
        if (c == '=' && !quoted && line.equals < 0) {
            line.equals = i - 1;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == '\\' && i < size) {
            const char next = text[i++];
            // "\r\n" and "\n\r" are one line break.
            if (i < size && ((next == '\n' && text[i] == '\r') || (next == '\r' && text[i] == '\n'))) ++i;
        }
    }
    line.end = i;
    pos = i;
    return true;
}

// A section or key name from the file: '\' is '/', %XX and %UXXXX a character, anything else
// itself (a byte as Latin-1).
QString UnescapedSettingsKey(const QByteArray& text, int from, int to) {
    QString key;
    key.reserve(to - from);
    int i = from;
    while (i < to) {
        const char c = text[i];
        if (c == '\\') {
            key += QLatin1Char('/');
            ++i;
            continue;
        }
        if (c == '%') {
            const bool wide = i + 1 < to && text[i + 1] == 'U';
            const int first = i + (wide ? 2 : 1), digits = wide ? 4 : 2;
            int code = 0;
            bool ok = first + digits <= to;
            for (int d = 0; ok && d < digits; ++d) {
                const int value = SettingsHexDigit(text[first + d]);
                ok = value >= 0;
                code = code * 16 + value;
            }
            if (ok) {
                key += QChar(ushort(code));
                i = first + digits;
                continue;
            }
        }
        key += QLatin1Char(c);
        ++i;
    }
    return key;
}

// Slashes of a name that make empty parts ("a//b", "/a", "a/") are dropped, as QSettings finds
// a key by name: "s/k/" is the key "s/k".
QString NormalizedSettingsKey(const QString& key) {
    QString result;
    result.reserve(key.size());
    for (const QChar c : key) {
        if (c == QLatin1Char('/') && (result.isEmpty() || result.endsWith(QLatin1Char('/')))) continue;
        result += c;
    }
    if (result.endsWith(QLatin1Char('/'))) result.chop(1);
    return result;
}

void ChopSettingsBlanks(QString& text, int limit) {
    int end = text.size();
    while (end > limit && (text[end - 1] == QLatin1Char(' ') || text[end - 1] == QLatin1Char('\t')))
        --end;
    text.truncate(end);
}

// A value's text from the file: escapes read, quotes taken off, blanks around an unquoted
// part dropped, and commas outside quotes separating the items of a list (`items`, true). Bytes
// outside escapes are Latin-1, or UTF-8 in a file that starts with its mark. Each item is taken
// from `itemsLeft`; past it the reading stops, `itemsLeft` below zero.
bool UnescapedSettingsValue(const QByteArray& text, int from, int to, bool utf8, QString& value,
                            QStringList& items, int& itemsLeft) {
    static constexpr char kSimple[][2] = {{'a', '\a'}, {'b', '\b'},  {'f', '\f'}, {'n', '\n'},
                                          {'r', '\r'}, {'t', '\t'},  {'v', '\v'}, {'"', '"'},
                                          {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    bool list = false, inQuotes = false, quoted = false;
    int i = from;
    // Room for the whole text at once: a value grown piece by piece kept up to twice its size,
    // the most of what a profile at its bound took in memory.
    value.reserve(to - from);
    // Blanks before this stay: they came from an escape or a quote.
    int kept = 0;
    const auto skipBlanks = [&] {
        while (i < to && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        kept = value.size();
    };
    skipBlanks();
    while (i < to) {
        const char c = text[i];
        if (c == '\\') {
            if (++i >= to) break;
            const char e = text[i++];
            const auto simple = std::find_if(std::begin(kSimple), std::end(kSimple),
                                             [e](const char(&pair)[2]) { return pair[0] == e; });
            if (simple != std::end(kSimple)) {
                value += QLatin1Char((*simple)[1]);
            } else if ((e == 'x' && i < to && SettingsHexDigit(text[i]) >= 0) || (e >= '0' && e <= '7')) {
                // Hexadecimal or octal, as many digits as follow; a character keeps 16 bits.
                const int base = e == 'x' ? 16 : 8;
                unsigned code = e == 'x' ? 0 : unsigned(e - '0');
                for (int digit; i < to && (digit = SettingsHexDigit(text[i])) >= 0 && digit < base; ++i)
                    code = (code * base + unsigned(digit)) & 0xFFFF;
                value += QChar(ushort(code));
            } else if (e == '\n' || e == '\r') {
                // A continued line.
                if (i < to && (text[i] == '\n' || text[i] == '\r') && text[i] != e) ++i;
            }
            // Any other escaped character is dropped.
            kept = value.size();
        } else if (c == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes) skipBlanks();
            kept = value.size();
        } else if (c == ',' && !inQuotes) {
            if (--itemsLeft < 0) return true;
            if (!quoted) ChopSettingsBlanks(value, kept);
            if (!list) items.clear();
            list = true;
            items.append(value);
            items.last().squeeze();
            value.clear();
            quoted = false;
            ++i;
            skipBlanks();
        } else {
            int j = i + 1;
            while (j < to && text[j] != '\\' && text[j] != '"' && (text[j] != ',' || inQuotes))
                ++j;
            if (utf8)
                value += QString::fromUtf8(text.constData() + i, j - i);
            else
                value += QLatin1String(text.constData() + i, j - i);
            i = j;
        }
    }
    if (!quoted) ChopSettingsBlanks(value, kept);
    if (list && --itemsLeft >= 0) {
        items.append(value);
        items.last().squeeze();
    }
    return list;
}

// The forms other types take in a settings file; the program stores none of them, and their
// payloads are not read (an @Variant claims sizes of its own).
constexpr const char* kForeignValueForms[] = {"@Variant(", "@DateTime(", "@Rect(", "@Size(", "@Point("};

// One value's text to the value: a string, bytes (@ByteArray), a string holding a null
// (@String), or none (@Invalid()); "@@" starts a string that starts with '@'. False for the
// form of another type.
bool SettingsValueOf(const QString& text, QVariant& value) {
    if (!text.startsWith(QLatin1Char('@'))) {
        value = text;
        return true;
    }
    if (text.endsWith(QLatin1Char(')'))) {
        if (text.startsWith(QLatin1String("@ByteArray("))) {
            value = text.mid(11, text.size() - 12).toLatin1();
            return true;
        }
        if (text.startsWith(QLatin1String("@String("))) {
            value = text.mid(8, text.size() - 9);
            return true;
        }
        if (text == QLatin1String("@Invalid()")) {
            value = QVariant();
            return true;
        }
        for (const char* form : kForeignValueForms)
            if (text.startsWith(QLatin1String(form))) return false;
    }
    value = text.startsWith(QLatin1String("@@")) ? text.mid(1) : text;
    return true;
}

// A list's items: a string list when every item is a string, else a list of values.
bool SettingsListOf(const QStringList& items, QVariant& value) {
    QVariantList values;
    bool strings = true;
    for (const QString& item : items) {
        QVariant one;
        if (!SettingsValueOf(item, one)) return false;
        strings = strings && one.userType() == QMetaType::QString;
        values.append(one);
    }
    if (!strings) {
        value = values;
        return true;
    }
    QStringList texts;
    for (const QVariant& one : values)
        texts.append(one.toString());
    value = texts;
    return true;
}

} // namespace

std::string SettingsFileString(const SettingsValues& values) {
    // Sections in order of name, the unnamed one ([General]) first; keys in order within each.
    // The keys of a section lie together in the map, in their order, as they share its name and
    // slash; the sections' own order is not the map's ("A-B/k" sorts before "A/k").
    struct SettingsKeyOf {
        QStringView key;
        const QVariant* value;
    };
    std::map<QString, std::vector<SettingsKeyOf>> sections;
    std::vector<SettingsKeyOf>* section = nullptr;
    QStringView sectionName;
    bool sectionNamed = false;
    size_t size = 0;
    for (const auto& [name, value] : values) {
        const int slash = name.indexOf(QLatin1Char('/'));
        const QStringView in = slash < 0 ? QStringView() : QStringView(name).left(slash);
        if (!section || sectionNamed != (slash >= 0) || in != sectionName) {
            section = &sections[in.toString()];
            sectionName = in;
            sectionNamed = slash >= 0;
        }
        section->push_back({QStringView(name).mid(slash + 1), &value});
        size += size_t(name.size()) + 16;
    }
    SettingsTextBuffer text;
    text.reserve(size * 2);
    bool first = true;
    for (const auto& [name, keys] : sections) {
        SettingsTextBuffer heading;
        AppendEscapedKey(name, heading);
        if (heading.empty())
            heading = "[General]";
        else if (qstricmp(heading.c_str(), "general") == 0)
            heading = "[%" + heading + ']';
        else
            heading = '[' + heading + ']';
        if (!first) text += '\n';
        first = false;
        text += heading;
        text += '\n';
        for (const SettingsKeyOf& key : keys) {
            AppendEscapedKey(key.key, text);
            text += '=';
            AppendValue(*key.value, text);
            text += '\n';
        }
    }
    return text;
}

QByteArray SettingsFileText(const SettingsValues& values) {
    const std::string text = SettingsFileString(values);
    return QByteArray(text.data(), int(text.size()));
}

std::string ReadSettingsText(const QByteArray& text, SettingsValues* values) {
    values->clear();
    const bool utf8 = text.startsWith("\xEF\xBB\xBF");
    QString section; // with its slash; empty for [General]
    std::string refusal;
    int listItemsLeft = kSettingsListItemLimit;
    int pos = utf8 ? 3 : 0;
    SettingsLine line;
    while (NextSettingsLine(text, pos, line)) {
        if (text[line.start] == '[') {
            // Nothing but blanks after the name: text there would be dropped by the next write.
            const int close = text.indexOf(']', line.start);
            if (close < 0 || close >= line.end) return kSettingsFormRefusal;
            for (int i = close + 1; i < line.end; ++i)
                if (!IsSettingsBlank(text[i])) return kSettingsFormRefusal;
            const QByteArray name = text.mid(line.start + 1, close - line.start - 1).trimmed();
            if (name.compare("general", Qt::CaseInsensitive) == 0)
                section.clear();
            else if (name.compare("%general", Qt::CaseInsensitive) == 0)
                section = QLatin1String(name.constData() + 1, name.size() - 1) + QLatin1Char('/');
            else
                section = UnescapedSettingsKey(name, 0, name.size()) + QLatin1Char('/');
            continue;
        }
        if (line.equals < 0) return kSettingsFormRefusal;
        int keyEnd = line.equals;
        while (keyEnd > line.start && (text[keyEnd - 1] == ' ' || text[keyEnd - 1] == '\t'))
            --keyEnd;
        const QString key = NormalizedSettingsKey(section + UnescapedSettingsKey(text, line.start, keyEnd));
        if (key.isEmpty()) return kSettingsFormRefusal;
        // Refused at the first key past the bound: the rest is not read.
        if (values->size() >= size_t(kSettingsKeyLimit) && values->find(key) == values->end())
            return kSettingsKeyRefusal;
        QString single;
        QStringList items;
        QVariant value;
        const bool list =
            UnescapedSettingsValue(text, line.equals + 1, line.end, utf8, single, items, listItemsLeft);
        if (listItemsLeft < 0) return kSettingsListRefusal;
        if (!(list ? SettingsListOf(items, value) : SettingsValueOf(single, value))) {
            // Read on: the answer names the first such value.
            if (refusal.empty())
                refusal = "holds a value of a kind the program never writes (\"" + key.toStdString() + "\")";
            continue;
        }
        (*values)[key] = value;
    }
    return refusal;
}

std::string ReadSettingsFile(const std::string& path, SettingsValues* values) {
    values->clear();
    // A larger file is refused before it is read.
    std::string text;
    if (!ReadWholeFile(path, text, size_t(kSettingsFileLimit))) {
        if (errno == ENOENT) return {};
        // A place the kit's walk refuses (another user's link, a folder others may change on
        // the way) holds nothing the program trusts: nothing is read, as if nothing were there,
        // and the writers refuse the place with their own words.
        if (!LastAtomicWriteFailure().empty()) return {};
        // A FIFO, a device or a folder at the name is not opened to wait or read.
        const std::string why = errno == EFBIG ? kSettingsSizeRefusal
                                : errno == ENODEV || errno == EISDIR
                                    ? std::string("is not a regular file")
                                    : std::string("cannot be read (") + std::strerror(errno) + ")";
        return "the file \"" + path + "\" " + why;
    }
    // Read in place: a copy of the text would be one more of its size.
    std::string why = ReadSettingsText(QByteArray::fromRawData(text.data(), int(text.size())), values);
    if (why.empty() && SettingsFileString(*values).size() > size_t(kSettingsFileLimit))
        why = kSettingsWrittenSizeRefusal;
    return why.empty() ? why : "the file \"" + path + "\" " + why;
}
