#include "dravik/settings_text.h"

#include "testing/temporary_home.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QStringList>

#include <fstream>
#include <sstream>

namespace {

std::string FileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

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
    EXPECT_EQ(ours.toStdString(), FileBytes(byQt));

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

} // namespace
