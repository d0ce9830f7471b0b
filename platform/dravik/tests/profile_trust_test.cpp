#include "dravik/profile_trust.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Every listed key is known by its own name, whatever section it lies in; a key the list leaves
// out is unlisted, not taken for either kind.
TEST(ProfileTrust, ListedKeysAreKnownByTheirOwnNames) {
    const struct {
        const char* key;
        ProfileKeyKind kind;
    } cases[] = {
        {"Wizard/SaveScanList", ProfileKeyKind::NamesAPlace},
        {"Wizard/SaveFileName", ProfileKeyKind::NamesAPlace},
        {"SystemBuilder/Endpoint", ProfileKeyKind::NamesAPlace},
        {"Audio/MixerCommand", ProfileKeyKind::NamesAPlace},
        {"R8500-1/LogASCIIFile", ProfileKeyKind::NamesAPlace},
        {"R8500-1/LogDatabaseFile", ProfileKeyKind::NamesAPlace},
        {"SystemBuilder/UserName", ProfileKeyKind::GivesALogin},
        {"SystemBuilder/Password", ProfileKeyKind::GivesALogin},
        {"SystemBuilder/AppKey", ProfileKeyKind::NamesNothing},
        {"Fonts/GridFontFace", ProfileKeyKind::NamesNothing},
        {"R8500-1/VFO3Info", ProfileKeyKind::NamesNothing},
        {"Settings/UseCompactView", ProfileKeyKind::Unlisted},
        {"Settings/Log", ProfileKeyKind::Unlisted},
        {"Settings/SaveScanListToo", ProfileKeyKind::Unlisted},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProfileKeyKindOf(QString::fromLatin1(c.key)), c.kind) << c.key;
}

// A listed place names a place whatever its value, a key listed as naming nothing never does,
// and an unlisted key does when its value is an address or holds a folder.
TEST(ProfileTrust, AnUnlistedKeyNamesAPlaceWhenItsValueIsAnAddressOrHoldsAFolder) {
    const struct {
        const char* key;
        QVariant value;
        bool place;
    } cases[] = {
        {"Wizard/SaveScanList", QString("list.qws"), true},
        {"SystemBuilder/ActionPrefix", QString("urn:elsewhere"), true},
        {"SystemBuilder/UserName", QString("http://127.0.0.1:9/x"), false},
        {"Settings/Other", QString("a/../../x"), true},
        {"Settings/Other", QString("..\\x"), true},
        {"Settings/Other", QString(".."), true},
        {"Settings/Other", QString("/usr/bin/touch"), true},
        {"Settings/Other", QString("~/x"), true},
        {"Settings/Other", QString("http://127.0.0.1:9/x"), true},
        {"Settings/Other", QString("file:secret"), true},
        {"Settings/Other", QStringList{"1", "b/x"}, true},
        {"Settings/Other", QString("1"), false},
        {"Settings/Other", QString("12:30"), false},
        {"Settings/Other", QString("COM3"), false},
        {"Settings/Other", QString("value with spaces"), false},
        {"Settings/Other", QByteArray("a/b"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProfileValueNamesAPlace(QString::fromLatin1(c.key), c.value), c.place)
            << c.key << " = " << c.value.toString().toStdString();
}

// Only a profile nobody else could have written gives a place or a login, whatever the login's
// text; what names nothing may come from any.
TEST(ProfileTrust, ALoginNeedsTheTrustAPlaceNeeds) {
    const struct {
        const char* key;
        const char* value;
        bool needsTrust;
    } cases[] = {
        {"SystemBuilder/UserName", "mallory", true},
        {"SystemBuilder/Password", "0123abcd", true},
        {"SystemBuilder/Endpoint", "https://example.org/service", true},
        {"Settings/Other", "a/b", true},
        {"SystemBuilder/AppKey", "key", false},
        {"Settings/Other", "1", false},
        // A window layout saved as base64, whose alphabet holds "/".
        {"MainWindow/DockState", "AAAA/wAAAAD9AAAAAgAAAAAAAAEsAAAC+/wCAAAAAfsAAAAQAEcAUABTAA==", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProfileValueNeedsTrust(QString::fromLatin1(c.key), QString::fromLatin1(c.value)),
                  c.needsTrust)
            << c.key;
}

} // namespace
