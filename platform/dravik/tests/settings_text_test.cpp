#include "dravik/settings_text.h"

#include "testing/file_contents.h"
#include "testing/temporary_home.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QStringList>

#include <fstream>
#include <random>

namespace {

// The values a profile holds, and the ones a hand-edited or older file may: each must come back
// from the file as QSettings reads it, byte for byte as QSettings itself writes it.
SettingsValues AwkwardValues() {
    SettingsValues values;
    const char* texts[] = {"plain",
                           "@at the start",
                           "a;b",
                           "a,b",
                           "a=b",
                           " lead",
                           "trail ",
                           "say \"hi\"",
                           "back\\slash",
                           "tab\there\nline\rcr",
                           "",
                           "caf\xc3\xa9 \xe2\x82\xac"};
    int n = 0;
    for (const char* text : texts)
        values[QStringLiteral("Texts/Text%1").arg(n++)] = QString::fromUtf8(text);
    values["Texts/NullThenDigit"] = QString::fromUtf8("a\0"
                                                      "1b",
                                                      4);
    values["Texts/EscapeThenHex"] = QString::fromUtf8("\x7f"
                                                      "a");
    values["Bytes/Record"] = QByteArray("\x00\xff\x7f\x0a\x80"
                                        "a1",
                                        7);
    values["Bytes/Empty"] = QByteArray();
    values["Lists/Two"] = QStringList{"one", "two, three"};
    values["Lists/None"] = QStringList{};
    values["TopLevelKey"] = QStringLiteral("in [General]");
    values["General/Key"] = QStringLiteral("a section named General");
    values["@NET-RADIO 1/Modem Last/Dialed"] = QStringLiteral("nested");
    values[QString::fromUtf8("Uni\xc3\xa7ode/K\xe2\x82\xac")] = QStringLiteral("named past Latin-1");
    // A section whose name another goes on from: the map holds them in another order than the
    // file's ("Order-B/k" before "Order/k"), and top-level keys between them.
    for (const char* key : {"Order/k", "Order-B/k", "Order/Sub/k", "Order0/k", "Order.k", "Order"})
        values[QString::fromLatin1(key)] = QString::fromLatin1(key);
    values["Numbers/Int"] = 42;
    values["Numbers/Bool"] = true;
    return values;
}

TEST(SettingsTextTest, TheTextIsWhatQSettingsWritesAndReadsBackEveryValue) {
    TemporaryVeltrimHome home;
    const SettingsValues values = AwkwardValues();
    const std::string byQt = home.ConfigPath("by-qt.conf");
    {
        QSettings writer(QString::fromStdString(byQt), QSettings::IniFormat);
        for (const auto& [key, value] : values)
            writer.setValue(key, value);
        writer.sync();
        ASSERT_EQ(writer.status(), QSettings::NoError);
    }
    const QByteArray ours = SettingsFileText(values);
    EXPECT_EQ(ours.toStdString(), FileContents(byQt));
    // A profile QSettings wrote reads as the same values.
    SettingsValues fromQt;
    ASSERT_EQ(ReadSettingsFile(byQt, &fromQt), "");
    EXPECT_EQ(SettingsFileText(fromQt), ours);

    const std::string path = home.ConfigPath("ours.conf");
    std::ofstream(path, std::ios::binary) << ours.toStdString();
    SettingsValues back;
    ASSERT_EQ(ReadSettingsFile(path, &back), "");
    ASSERT_EQ(back.size(), values.size());
    for (const auto& [key, value] : values) {
        SCOPED_TRACE(key.toStdString());
        ASSERT_TRUE(back.count(key));
        // Numbers come back as their text, as from any settings file.
        EXPECT_EQ(back[key].toString(), value.toString());
        if (value.userType() == QMetaType::QByteArray) {
            EXPECT_EQ(back[key].toByteArray(), value.toByteArray());
        }
        if (value.userType() == QMetaType::QStringList) {
            EXPECT_EQ(back[key].toStringList(), value.toStringList());
        }
    }
}

TEST(SettingsTextTest, AFileThatIsNotSettingsIsSaidSoAndAMissingOneIsEmpty) {
    TemporaryVeltrimHome home;
    SettingsValues values;
    EXPECT_EQ(ReadSettingsFile(home.ConfigPath("absent.conf"), &values), "");
    EXPECT_TRUE(values.empty());
    const std::string broken = home.ConfigPath("broken.conf");
    std::ofstream(broken) << "[Broken\nTab=1\n";
    const std::string why = ReadSettingsFile(broken, &values);
    EXPECT_NE(why.find("not in the form of a settings file"), std::string::npos) << why;
    EXPECT_NE(why.find(broken), std::string::npos) << why;
}

// Whether two values are the same, type and all (QVariant's own == converts between types).
bool SameValue(const QVariant& a, const QVariant& b) {
    if (a.userType() != b.userType()) return false;
    switch (a.userType()) {
    case QMetaType::UnknownType:
        return true;
    case QMetaType::QString:
        return a.toString() == b.toString();
    case QMetaType::QByteArray:
        return a.toByteArray() == b.toByteArray();
    case QMetaType::QStringList:
        return a.toStringList() == b.toStringList();
    case QMetaType::QVariantList: {
        const QVariantList x = a.toList(), y = b.toList();
        if (x.size() != y.size()) return false;
        for (int i = 0; i < x.size(); ++i)
            if (!SameValue(x[i], y[i])) return false;
        return true;
    }
    default:
        ADD_FAILURE() << "a value of type " << a.typeName() << " was read";
        return false;
    }
}

// What differs between two sets of values, or empty.
std::string Difference(const SettingsValues& first, const SettingsValues& second) {
    for (const auto& [key, value] : first) {
        const auto found = second.find(key);
        if (found == second.end()) return "\"" + key.toStdString() + "\" is lost";
        if (!SameValue(value, found->second))
            return "\"" + key.toStdString() + "\" changes from \"" + value.toString().toStdString() + "\" (" +
                   value.typeName() + ") to \"" + found->second.toString().toStdString() + "\"";
    }
    for (const auto& [key, value] : second)
        if (!first.count(key)) return "\"" + key.toStdString() + "\" appears";
    return {};
}

// A profile that is read is written and read again as the same values, and written again as
// the same text.
void ExpectRoundTrip(const SettingsValues& read) {
    const QByteArray written = SettingsFileText(read);
    SettingsValues again;
    ASSERT_EQ(ReadSettingsText(written, &again), "") << written.toStdString();
    EXPECT_EQ(Difference(read, again), "") << written.toStdString();
    EXPECT_EQ(SettingsFileText(again), written);
}

// Profiles met by hand edits and fuzzing: what each reads as, and that it round-trips.
TEST(SettingsTextTest, AwkwardProfilesReadAsTheirValuesAndRoundTrip) {
    const struct {
        const char* what;
        QByteArray text;
        SettingsValues values;
    } cases[] = {
        {"a key with an empty last part", "[s]\nk/=1\n", {{"s/k", "1"}}},
        {"an empty section and a key with an empty first part", "[]\n\\k=\n", {{"k", ""}}},
        {"empty parts between and around", "[/a//]\n\\\\b//c/=2\n", {{"a/b/c", "2"}}},
        {"a section named General in another case", "[%GenEral]\nk=1\n", {{"GenEral/k", "1"}}},
        {"the General section in any case", "[gEnErAl]\nk=1\n[General]\nj=2\n", {{"k", "1"}, {"j", "2"}}},
        {"a later line of a key wins", "[s]\nk=1\n[t]\n[s]\nk=2\n", {{"s/k", "2"}}},
        {"comments, blank lines and CR LF",
         "; a comment\r\n\r\n[s]\r\n  k = v  ; said here\r\n;[t]\r\nj=\"a;b\"\r\n",
         {{"s/k", "v"}, {"s/j", "a;b"}}},
        {"escapes", "[s]\nk=\\x41\\101\\0\\t\\q\\x\\\"x\\\n", {{"s/k", QString::fromUtf16(u"AA\0\t\"x", 6)}}},
        {"a list and a quoted comma",
         "[s]\nl=a , \" b\",\nq=\"a,b\"\n",
         {{"s/l", QStringList{"a", " b", ""}}, {"s/q", "a,b"}}},
        {"a list of bytes and text",
         "[s]\nl=@ByteArray(\\xff), @@x, @Invalid()\n",
         {{"s/l", QVariantList{QByteArray("\xff"), "@x", QVariant()}}}},
        {"a doubled at and a lone one", "[s]\na=@@x\nb=@x\n", {{"s/a", "@x"}, {"s/b", "@x"}}},
        {"UTF-8 after its mark, keys as bytes",
         "\xEF\xBB\xBF[s]\nk\xC3\xA9=\xC3\xA9\n",
         {{QString::fromUtf8("s/k\xC3\x83\xC2\xA9"), QString::fromUtf8("\xC3\xA9")}}},
        {"Latin-1 without the mark", "[s]\nk=\xE9\n", {{"s/k", QString::fromUtf8("\xC3\xA9")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SettingsValues read;
        ASSERT_EQ(ReadSettingsText(c.text, &read), "");
        EXPECT_EQ(Difference(c.values, read), "");
        ExpectRoundTrip(read);
    }
}

// A value in the form of a type the program never writes is not loaded: an @Variant's payload
// claims sizes of its own (this one a list of 0x58000000 items). The file is refused, naming
// the value; the rest reads.
TEST(SettingsTextTest, AValueOfAnotherTypeIsRefusedNotLoaded) {
    const QByteArray payload("\0\0\0\tX\0\0\0", 8);
    const QByteArray texts[] = {
        "[V]\nL=@Variant(" + payload + ")\nM=kept\n",
        "[V]\nL=\"@Variant(\\0\\0\\0\\tX\\0\\0\\0)\"\nM=kept\n",
        "[V]\nL=@Variant(\\0\\0\\0\tX\\0\\0\\0)\nM=kept\n",
        "[V]\nL=a, @Variant(" + payload + ")\nM=kept\n",
        "[V]\nL=@DateTime(" + payload + ")\nM=kept\n",
        "[V]\nL=@Rect(1 2 3 4)\nM=kept\n",
    };
    for (const QByteArray& text : texts) {
        SCOPED_TRACE(text.toStdString());
        SettingsValues read;
        const std::string why = ReadSettingsText(text, &read);
        EXPECT_NE(why.find("a value of a kind the program never writes (\"V/L\")"), std::string::npos) << why;
        EXPECT_EQ(Difference({{"V/M", "kept"}}, read), "");
    }
}

// Lines that are not settings: the file is refused as a whole (it is then never written).
TEST(SettingsTextTest, TextNotInTheFormOfSettingsIsRefused) {
    for (const char* text : {"[s\nk=1\n", "[s]\nno equals\n", "[s] k=1\n", "=1\n", "[/]\n/=1\n"}) {
        SCOPED_TRACE(text);
        SettingsValues read;
        EXPECT_EQ(ReadSettingsText(text, &read), "holds text that is not in the form of a settings file");
    }
}

// Generated profiles from pieces that matter to the reader (escapes, quotes, commas, @-forms,
// names with empty parts, sections near [General], comments, line ends, raw bytes): whatever
// is read is written and read back exactly.
TEST(SettingsTextTest, EveryProfileReadRoundTripsExactly) {
    static const char* const kSections[] = {
        "s",      "S",   "",  "General", "general", "%GenEral", "%general", "a\\b", "/",     "\\\\", "%2F",
        "%U00e9", "%zz", "%", " t ",     "a b",     "\xE9",     "%5D",      "x/",   "\"q\"", "%U12"};
    static const char* const kKeys[] = {"k",      "K",  "k/",     "/k",   "\\k",  "k\\",   "a\\\\b", "%41",
                                        "%U0041", "%",  "%4",     "\xE9", "k k",  ".",     "-_",     "%00",
                                        "\"",     "\\", "%U00FF", "%5C",  "\\\\", "a=b\\", "x\\;"};
    static const char* const kAtoms[] = {"a",           "b1",
                                         " ",           "\t",
                                         ",",           "\"",
                                         "\\",          "\\x41",
                                         "\\x",         "\\xfffff",
                                         "\\0",         "\\07",
                                         "\\101",       "\\n",
                                         "\\q",         "\\\r\n",
                                         "@",           "@@",
                                         "@ByteArray(", "@String(",
                                         "@Invalid()",  ")",
                                         "\xE9",        "\xC3\xA9",
                                         ";",           "=",
                                         "%",           "\\x20ac",
                                         "0",           "f",
                                         "@Variant(",   "\\\"",
                                         "\\\\",        "\\0a",
                                         "\r",          "\n",
                                         "@Size(1 2)",  "@ByteArray(\\xff)"};
    std::mt19937 random(120);
    const auto pick = [&random](const auto& list) { return list[random() % std::size(list)]; };
    int read = 0, refused = 0;
    for (int n = 0; n < 20000; ++n) {
        QByteArray text;
        if (random() % 8 == 0) text += "\xEF\xBB\xBF";
        const int lines = 1 + int(random() % 8);
        for (int l = 0; l < lines; ++l) {
            const unsigned kind = random() % 16;
            if (kind == 0) {
                text += "; ";
                text += pick(kAtoms);
            } else if (kind <= 3) {
                text += '[';
                text += pick(kSections);
                if (random() % 3 == 0) text += pick(kSections);
                text += ']';
            } else if (kind == 4) {
                text += pick(kKeys);
            } else {
                if (random() % 4 == 0) text += ' ';
                text += pick(kKeys);
                if (random() % 2) text += pick(kKeys);
                if (random() % 4 == 0) text += '\t';
                text += '=';
                const int atoms = int(random() % 7);
                for (int a = 0; a < atoms; ++a)
                    text += pick(kAtoms);
            }
            text += random() % 4 == 0 ? "\r\n" : "\n";
        }
        SettingsValues values;
        if (!ReadSettingsText(text, &values).empty()) {
            ++refused;
            continue;
        }
        ++read;
        SCOPED_TRACE(text.toStdString());
        ExpectRoundTrip(values);
        if (HasFailure()) break;
    }
    // Both kinds occur often enough to mean something.
    EXPECT_GT(read, 5000);
    EXPECT_GT(refused, 1000);
}

// A file past the bound is refused unread, saying so; one at the bound reads.
// A profile at the bound is held in memory as values: each keeps no more room than its text in
// the file took, however many pieces (runs between escapes and quotes) it was read in.
TEST(SettingsTextTest, AValueReadInPiecesKeepsNoMoreRoomThanItsText) {
    const std::string piece(600, 'x');
    const std::string value = piece + "\\t" + std::string(499, 'y') + "\"q\",\"" + piece + "\"";
    SettingsValues values;
    ASSERT_EQ(ReadSettingsText(QByteArray::fromStdString("[S]\none=" + value + "\n"), &values), "");
    ASSERT_EQ(values.count("S/one"), 1u);
    const QStringList items = values.at("S/one").toStringList();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].size(), 1101);
    EXPECT_LE(items[0].capacity(), int(value.size()));
    EXPECT_EQ(items[1], QString::fromStdString(piece));
    EXPECT_LE(items[1].capacity(), int(value.size()));
    ASSERT_EQ(
        ReadSettingsText(QByteArray::fromStdString("[S]\none=" + piece + "\\t" + piece + "\n"), &values), "");
    const QString single = values.at("S/one").toString();
    EXPECT_EQ(single.size(), 1201);
    EXPECT_LE(single.capacity(), 1202);
}

TEST(SettingsTextTest, AFileLargerThanTheBoundIsRefused) {
    TemporaryVeltrimHome home;
    const std::string path = home.ConfigPath("large.conf");
    const std::string head = "[s]\nk=";
    std::string text = head + std::string(kSettingsFileLimit - head.size() - 1, 'v') + "\n";
    std::ofstream(path, std::ios::binary) << text;
    SettingsValues values;
    ASSERT_EQ(ReadSettingsFile(path, &values), "");
    EXPECT_EQ(values["s/k"].toString().size(), int(kSettingsFileLimit - head.size() - 1));
    std::ofstream(path, std::ios::binary | std::ios::app) << "x";
    const std::string why = ReadSettingsFile(path, &values);
    EXPECT_NE(why.find("\"" + path + "\" is larger than a settings file may be (more than 4 MB)"),
              std::string::npos)
        << why;
}

// The items of a file's lists are bounded all together: the lists read up to the bound, and one
// item more, in one list or spread over many, refuses the text, as does a line of commas that
// the file's own bound lets through.
TEST(SettingsTextTest, ListsOfMoreItemsThanTheBoundAreRefused) {
    const auto list = [](int items) { return std::string(size_t(items - 1), ',') + "\n"; };
    std::string spread;
    for (int i = 0; i < 64; ++i)
        spread += "k" + std::to_string(i) + "=" + list(kSettingsListItemLimit / 64);
    const struct {
        const char* what;
        std::string text;
        bool read;
    } cases[] = {
        {"one list at the bound", "[s]\nk=" + list(kSettingsListItemLimit), true},
        {"lists at the bound together", "[s]\n" + spread, true},
        {"one list past it", "[s]\nk=" + list(kSettingsListItemLimit + 1), false},
        {"lists past it together", "[s]\n" + spread + "last=a,b\n", false},
        {"a file's bound of commas", "[s]\nk=" + std::string(size_t(kSettingsFileLimit) - 8, ',') + "\n",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SettingsValues values;
        const std::string why = ReadSettingsText(QByteArray::fromStdString(c.text), &values);
        if (c.read) {
            EXPECT_EQ(why, "");
            int items = 0;
            for (const auto& [key, value] : values)
                items += value.toStringList().size();
            EXPECT_EQ(items, kSettingsListItemLimit);
        } else {
            EXPECT_EQ(why, "holds lists of more items than a settings file may (more than " +
                               std::to_string(kSettingsListItemLimit) + ")");
        }
    }
}

// A file's keys are bounded: the keys read up to the bound, and one key more refuses the text
// there, as a file of the size bound's worth of short keys (some 600,000) is refused.
TEST(SettingsTextTest, MoreKeysThanTheBoundAreRefused) {
    const auto keys = [](int count) {
        std::string text = "[s]\n";
        for (int i = 0; i < count; ++i)
            text += "k" + std::to_string(i) + "=1\n";
        return text;
    };
    std::string shortKeys = "[s]\n";
    for (int i = 0; shortKeys.size() < size_t(kSettingsFileLimit) - 16; ++i)
        shortKeys += std::to_string(i) + "=\n";
    const struct {
        const char* what;
        std::string text;
        bool read;
    } cases[] = {
        {"at the bound", keys(kSettingsKeyLimit), true},
        {"at the bound, a key repeated", keys(kSettingsKeyLimit) + "k0=2\n", true},
        {"one past it", keys(kSettingsKeyLimit + 1), false},
        {"the size bound of short keys", shortKeys, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SettingsValues values;
        const std::string why = ReadSettingsText(QByteArray::fromStdString(c.text), &values);
        if (c.read) {
            EXPECT_EQ(why, "");
            EXPECT_EQ(values.size(), size_t(kSettingsKeyLimit));
        } else {
            EXPECT_EQ(why, "holds more keys than a settings file may (more than " +
                               std::to_string(kSettingsKeyLimit) + ")");
            EXPECT_LE(values.size(), size_t(kSettingsKeyLimit));
        }
    }
}

} // namespace
