#include "dravik/dbase_table.h"
#include "dravik/scan_app.h"

#include "testing/hang_guard.h"
#include "testing/small_filesystem.h"
#include "testing/temporary_home.h"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr od_fld kFields[] = {
    DbfField("RADIO", 'C', 40, 6), DbfField("FREQUENCY", 'N', 12, 6), DbfField("LAT", 'N', 12, 8),
    DbfField("ALT", 'N', 8, 1),    DbfField("IDENT", 'C', 20, 0),
};

std::vector<unsigned char> ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

class DBaseTableTest : public TemporaryHomeTest {
protected:
    std::string MakeTable(int records) {
        const std::string path = home_.DataPath("table.dbf");
        EXPECT_EQ(CScanApp::GetScanApp()->CreateDBaseFile(path.c_str(), kFields, 5, 4), 0);
        CDBaseTable table;
        EXPECT_TRUE(table.Open(path)) << table.LastError();
        for (int i = 0; i < records; ++i) {
            table.AddNew();
            EXPECT_TRUE(table.SetFieldValue("RADIO", "R" + std::to_string(i)));
            EXPECT_TRUE(table.SetFieldValue("FREQUENCY", "145.500000"));
            EXPECT_TRUE(table.SetFieldValue("IDENT", "KEY" + std::to_string(i)));
            EXPECT_TRUE(table.Update()) << table.LastError();
        }
        return path;
    }
};

TEST(FormatNumericFieldTest, KeepsSignAndWholeDigitsAndDropsDecimalsToFit) {
    struct Case {
        const char* value;
        int width, decimals;
        std::optional<std::string> expected;
    } cases[] = {
        {"145.500000", 12, 6, "  145.500000"},
        {"123456.123456", 12, 6, "123456.12346"}, // the frequency's "%6u.%06u" is 13 wide
        {"-123.45678901", 12, 8, "-123.4567890"}, // a western longitude
        {"-0.5", 8, 1, "    -0.5"},               // the sign of a small negative altitude
        {"12345678901234", 12, 6, std::nullopt},  // whole digits never dropped
        {"abc", 6, 0, std::nullopt},
        {"12x", 6, 0, std::nullopt},
        {"  42", 6, 0, "    42"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(FormatNumericField(c.value, c.width, c.decimals), c.expected);
    }
}

TEST_F(DBaseTableTest, RecordsAreOnDiskWithTheHeaderCountWhenUpdateReturns) {
    const std::string path = MakeTable(0);
    CDBaseTable table;
    ASSERT_TRUE(table.Open(path));
    table.AddNew();
    ASSERT_TRUE(table.SetFieldValue("RADIO", std::string(50, 'x'))); // cut to 40
    ASSERT_TRUE(table.SetFieldValue("FREQUENCY", "1296.123456"));
    ASSERT_TRUE(table.SetFieldValue("LAT", "-123.45678901"));
    ASSERT_TRUE(table.SetFieldValue("ALT", "-0.5"));
    ASSERT_TRUE(table.Update());

    const auto bytes = ReadBytes(path); // the table is still open
    EXPECT_EQ(bytes[4], 1);             // record count
    EXPECT_EQ(bytes[32 + 16], 40);      // RADIO: width 40, decimal count 0
    EXPECT_EQ(bytes[32 + 17], 0);
    EXPECT_EQ(bytes[64 + 17], 6); // FREQUENCY keeps its 6 decimals

    CDBaseTable reader;
    ASSERT_TRUE(reader.Open(path, true));
    EXPECT_EQ(reader.RecordCount(), 1);
    EXPECT_EQ(reader.FieldCount(), 5);
    EXPECT_EQ(reader.FieldLength(0), 40);
    EXPECT_EQ(reader.GetFieldValue(0, "RADIO"), std::string(40, 'x'));
    EXPECT_EQ(reader.GetFieldValue(0, "FREQUENCY"), "1296.123456");
    EXPECT_EQ(reader.GetFieldValue(0, "LAT"), "-123.4567890");
    EXPECT_EQ(reader.GetFieldValue(0, "ALT"), "-0.5");
    EXPECT_EQ(reader.GetFieldValue(0, "IDENT"), "");
}

TEST_F(DBaseTableTest, TablesAreMadeUnderTheNameAskedForInEitherCase) {
    for (const char* name : {"TRAFFIC.DBF", "table.dbf"}) {
        SCOPED_TRACE(name);
        const std::string path = home_.DataPath(name);
        ASSERT_EQ(CScanApp::GetScanApp()->CreateDBaseFile(path.c_str(), kFields, 5, 4), 0);
        CDBaseTable table;
        EXPECT_TRUE(table.Open(path)) << table.LastError();
        EXPECT_EQ(table.FieldCount(), 5);
    }
}

TEST_F(DBaseTableTest, MakingATableNeverEmptiesAnotherFileOfTheFolder) {
    // "Traffic.DBF" and "Traffic.dbf" are two files here: making and writing the one leaves
    // the other as it was, and a file already under the name asked for is not replaced.
    const std::string lower = MakeTable(3);
    const std::string other = home_.DataPath("table.DBF");
    const auto before = ReadBytes(lower);
    ASSERT_EQ(CScanApp::GetScanApp()->CreateDBaseFile(other.c_str(), kFields, 5, 4), 0);
    {
        CDBaseTable table;
        ASSERT_TRUE(table.Open(other)) << table.LastError();
        EXPECT_EQ(table.RecordCount(), 0);
        table.AddNew();
        ASSERT_TRUE(table.SetFieldValue("RADIO", "upper"));
        ASSERT_TRUE(table.Update()) << table.LastError();
    }
    EXPECT_EQ(ReadBytes(lower), before);
    EXPECT_NE(CScanApp::GetScanApp()->CreateDBaseFile(lower.c_str(), kFields, 5, 4), 0);
    EXPECT_EQ(ReadBytes(lower), before);
    CDBaseTable upper;
    ASSERT_TRUE(upper.Open(other));
    EXPECT_EQ(upper.RecordCount(), 1);
    EXPECT_EQ(upper.GetFieldValue(0, "RADIO"), "upper");
    // No temporary is left beside them.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(home_.DataPath("")))
        ++files;
    EXPECT_EQ(files, 2);
}

TEST_F(DBaseTableTest, TheHeaderCarriesTheDateOfTheLastUpdate) {
    const std::string path = MakeTable(1);
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    const auto bytes = ReadBytes(path);
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes[1], today.tm_year);
    EXPECT_EQ(bytes[2], today.tm_mon + 1);
    EXPECT_EQ(bytes[3], today.tm_mday);
}

TEST(DBaseTableFullDiskTest, ATableWhoseDiskFillsKeepsEveryRecordWrittenBefore) {
    SmallFilesystem disk(64 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << disk.Reason();
    const std::string path = disk.Path("log.dbf");
    ASSERT_EQ(CScanApp::GetScanApp()->CreateDBaseFile(path.c_str(), kFields, 5, 4), 0);
    CDBaseTable table;
    ASSERT_TRUE(table.Open(path)) << table.LastError();
    const auto add = [&](int i) {
        table.AddNew();
        EXPECT_TRUE(table.SetFieldValue("RADIO", "R" + std::to_string(i)));
        EXPECT_TRUE(table.SetFieldValue("FREQUENCY", "145.500000"));
        EXPECT_TRUE(table.SetFieldValue("IDENT", "KEY" + std::to_string(i)));
        return table.Update();
    };
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(add(i)) << table.LastError();
    disk.Fill();
    // The disk is full: the records still fitting the table's last block go in, the first that
    // does not is refused with the reason, and the table closes.
    int written = 100;
    while (written < 200 && add(written))
        ++written;
    ASSERT_LT(written, 200);
    EXPECT_NE(table.LastError().find("No space left on device"), std::string::npos) << table.LastError();
    EXPECT_FALSE(table.IsOpen());
    table.AddNew();
    EXPECT_FALSE(table.Update());

    disk.Release();
    CDBaseTable reader;
    ASSERT_TRUE(reader.Open(path)) << reader.LastError();
    ASSERT_EQ(reader.RecordCount(), written);
    for (int i = 0; i < written; ++i)
        ASSERT_EQ(reader.GetFieldValue(i, "IDENT"), "KEY" + std::to_string(i));
    // Writing goes on where it stopped once there is room again.
    reader.AddNew();
    ASSERT_TRUE(reader.SetFieldValue("IDENT", "AFTER"));
    EXPECT_TRUE(reader.Update()) << reader.LastError();
    EXPECT_EQ(reader.RecordCount(), written + 1);
}

TEST_F(DBaseTableTest, ValuesThatDoNotFitOrUnknownFieldsAreRefused) {
    const std::string path = MakeTable(0);
    CDBaseTable table;
    ASSERT_TRUE(table.Open(path));
    EXPECT_FALSE(table.SetFieldValue("RADIO", "x")) << "no record begun";
    table.AddNew();
    EXPECT_FALSE(table.SetFieldValue("NOSUCH", "1"));
    EXPECT_FALSE(table.SetFieldValue("ALT", "123456789"));
    EXPECT_FALSE(table.LastError().empty());
}

TEST_F(DBaseTableTest, EditAndSeekByTheKeyColumn) {
    const std::string path = MakeTable(3);
    CDBaseTable table;
    ASSERT_TRUE(table.Open(path));
    ASSERT_TRUE(table.SetKeyField("IDENT"));
    EXPECT_EQ(table.Seek("KEY1"), 1);
    EXPECT_EQ(table.Seek("KEY9"), -1);
    ASSERT_TRUE(table.Edit(1));
    ASSERT_TRUE(table.SetFieldValue("IDENT", "MOVED"));
    ASSERT_TRUE(table.Update());
    EXPECT_EQ(table.Seek("MOVED"), 1);
    EXPECT_EQ(table.GetFieldValue(1, "RADIO"), "R1") << "fields not set keep their values";
    table.AddNew();
    table.SetFieldValue("IDENT", "KEY3");
    ASSERT_TRUE(table.Update());
    EXPECT_EQ(table.Seek("KEY3"), 3);
}

TEST_F(DBaseTableTest, TablesWhoseHeaderLiesOrThatAreCutShortAreRefused) {
    const std::string path = MakeTable(2);
    const auto good = ReadBytes(path);
    struct Case {
        const char* what;
        std::function<void(std::vector<unsigned char>&)> damage;
    } cases[] = {
        {"record count beyond the file", [](auto& b) { b[4] = 200; }},
        {"huge record count", [](auto& b) { b[7] = 0x7F; }},
        {"record length that the fields do not fill", [](auto& b) { b[10] += 3; }},
        {"header longer than the file", [](auto& b) { b[8] = 0xFF, b[9] = 0xFF; }},
        {"cut in the records", [](auto& b) { b.resize(b.size() - 20); }},
        {"cut in the header", [](auto& b) { b.resize(70); }},
        {"cut to nothing", [](auto& b) { b.resize(10); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto bytes = good;
        c.damage(bytes);
        WriteBytes(path, bytes);
        CDBaseTable table;
        EXPECT_FALSE(table.Open(path, true));
        EXPECT_FALSE(table.LastError().empty());
    }
}

// A FIFO at a table's name would hold its open until a writer came: it, a device behind a link
// and a folder are refused at once, told as no regular file.
TEST_F(DBaseTableTest, WhatIsNoRegularFileIsRefusedAtOnce) {
    const std::string fifo = home_.DataPath("pipe.dbf"), zero = home_.DataPath("zero.dbf");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
    for (const std::string& path : {fifo, zero}) {
        SCOPED_TRACE(path);
        for (const bool readOnly : {true, false}) {
            CDBaseTable table;
            {
                HangGuard guard("opening " + path + " as a table");
                EXPECT_FALSE(table.Open(path, readOnly));
            }
            EXPECT_NE(table.LastError().find("not a regular file"), std::string::npos) << table.LastError();
        }
    }
}

TEST_F(DBaseTableTest, OlderTablesWithADecimalCountOnACharacterFieldOpenWithTheirTrueWidths) {
    const std::string path = MakeTable(1);
    auto bytes = ReadBytes(path);
    bytes[32 + 17] = 6; // RADIO as older writers declared it
    WriteBytes(path, bytes);
    CDBaseTable table;
    ASSERT_TRUE(table.Open(path)) << table.LastError();
    EXPECT_EQ(table.FieldLength(0), 40);
    EXPECT_EQ(table.GetFieldValue(0, "RADIO"), "R0");
    EXPECT_EQ(table.GetFieldValue(0, "FREQUENCY"), "145.500000");
    table.AddNew();
    table.SetFieldValue("RADIO", "R1");
    ASSERT_TRUE(table.Update());
    EXPECT_EQ(table.GetFieldValue(1, "RADIO"), "R1");
}

} // namespace
