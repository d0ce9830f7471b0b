// TrunkTracker IV programming sessions against the GSS scanner emulator on a pseudo-terminal,
// through Engine's driver and a rig: the session's start and end, every settings node both
// ways on every model, location alerts, memory clear and status, and object links.
#include "ttiv_fixture.h"

#include "dravik/blob_layouts.h"
#include "dravik/profile_objects.h"
#include "testing/uniden_gss_emulator.h"
#include "win/clock.h"

#include <algorithm>

namespace {

// Since() hands back the commands logged after its previous call, so each expectation covers only
// its own step. The end of the session is the second step: the memory report and the free count
// are fetched before EPG, while the scanner is still in programming mode.
TEST_F(TtivTransferTest, ASessionEntersProgrammingModeAndFetchesTheMemoryReportAtItsEnd) {
    Connect(104);
    CMemoryLoader loader;
    CTransfer* dialog = Begin(loader, 104);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Since(), std::vector<std::string>{"PRG"});
    // The count includes the command word, which is field 0. That is why the serial number is read
    // with FieldText(1).
    EXPECT_EQ(loader.Query("ESN\r", "ESN", __LINE__, dialog), 4);
    EXPECT_EQ(loader.FieldText(1), "0123456789ABCDEF");
    EXPECT_EQ(loader.EndProgramSession(dialog), 0);
    EXPECT_EQ(Since(), (std::vector<std::string>{"ESN", "MEM", "RMB", "EPG"}));
    EXPECT_EQ(loader.m_memoryReport, (std::array<DWORD, 5>{42, 120, 45, 300, 12}));
    EXPECT_EQ(loader.m_freeBanks, 480u);
    EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
}

// The report is stored as a whole or not at all. One number where five are expected leaves the
// array as it was, does not fail the end of the session, and does not keep the free count from
// being read.
TEST_F(TtivTransferTest, AReportOfAnotherLengthKeepsTheStoredValues) {
    Connect(101); // answers "MEM" with one number
    CMemoryLoader loader;
    loader.m_memoryReport = {1, 2, 3, 4, 5};
    CTransfer* dialog = Begin(loader, 101);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(loader.EndProgramSession(dialog), 0);
    EXPECT_EQ(loader.m_memoryReport, (std::array<DWORD, 5>{1, 2, 3, 4, 5}));
    EXPECT_EQ(loader.m_freeBanks, 480u);
}

TEST_F(TtivTransferTest, AfterStopTheSessionStillLeavesProgrammingMode) {
    Connect(128);
    CMemoryLoader loader;
    loader.m_memoryReport = {7, 7, 7, 7, 7};
    CTransfer* dialog = Begin(loader, 128, true);
    ASSERT_NE(dialog, nullptr);
    // Drops the PRG of the begin, so that the check after the end sees only what was sent once
    // Stop was set.
    Since();
    dialog->m_cancel = 1; // Stop
    // With m_cancel set, Query answers -1 without sending. KBP is therefore missing from the log
    // checked below, and MEM and RMB are left out too. Only EPG still goes out, because the
    // scanner would otherwise stay in programming mode.
    EXPECT_EQ(loader.Query("KBP\r", "KBP", __LINE__, dialog), -1);
    EXPECT_EQ(loader.EndProgramSession(dialog), 1);
    EXPECT_EQ(Since(), std::vector<std::string>{"EPG"});
    EXPECT_EQ(loader.m_memoryReport, (std::array<DWORD, 5>{7, 7, 7, 7, 7}));
    EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
}

// The closing command does not depend on the dialog. Without one the result is 1, yet EPG must
// still be the last line, and only that last line is checked, not what may precede it.
TEST_F(TtivTransferTest, EndingWithoutADialogAnswersOneAndStillSendsEpg) {
    Connect(104);
    CMemoryLoader loader;
    CTransfer* dialog = Begin(loader, 104);
    ASSERT_NE(dialog, nullptr);
    loader.EndProgramSession(dialog);
    Since();
    // A second end without a dialog (as a caller whose begin failed part-way would).
    EXPECT_EQ(loader.EndProgramSession(nullptr), 1);
    const std::vector<std::string> closing = Since();
    EXPECT_EQ(closing.back(), "EPG");
}

// The model named at the begin decides what the end fetches, not the scanner that is connected.
// The connected 104 could answer MEM and RMB, but a session begun as 18 asks for neither.
TEST_F(TtivTransferTest, ASessionOfAnotherFamilyEndsWithEpgOnly) {
    Connect(104);
    CMemoryLoader loader;
    CTransfer* dialog = Begin(loader, 18); // the caller's rig is used unchecked
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(loader.EndProgramSession(dialog), 0);
    EXPECT_EQ(Since(), (std::vector<std::string>{"PRG", "EPG"}));
}

TEST_F(TtivTransferTest, ASessionChoosesTheRigAndRefusesOneOfAnotherType) {
    Connect(104);
    {
        CMemoryLoader loader;
        // Only radios of the session's model are offered: a BCD996T is none for a BCD396T.
        EXPECT_EQ(loader.BeginReadSession(101, nullptr, nullptr, &parent_), nullptr);
        ASSERT_EQ(recorder_.Boxes().size(), 1u);
        EXPECT_EQ(recorder_.Boxes()[0].caption, "Radio Type Not Installed");
    }
    {
        CMemoryLoader loader;
        CTransfer* dialog = loader.BeginReadSession(104, nullptr, nullptr, &parent_);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(loader.m_rig, rig_.get());
        EXPECT_EQ(loader.EndProgramSession(dialog), 0);
    }
    // The recorder is not cleared between the two sessions, so a count that is still one shows
    // that the accepted session added no box.
    EXPECT_EQ(recorder_.Boxes().size(), 1u) << ::testing::PrintToString(Boxes());
}

TEST_F(TtivTransferTest, APortTheSystemRefusesIsTriedAgainBeforeTheSessionGivesUp) {
    Connect(104);
    const std::string ini = CScanApp::GetScanApp()->ConfigurationFile();
    // Points COM7 at a path that does not exist, so the open itself fails and no command ever
    // reaches the emulator.
    WritePrivateProfileStringA("Ports", "COM7", "/nonexistent/tty-scanner", ini.c_str());
    CMemoryLoader loader;
    // Twenty opens have nineteen pauses between them, so at least 19 * 250 = 4750 ms must pass.
    // The difference of two DWORD tick counts is unsigned and stays right even if the counter
    // wraps in between.
    const DWORD start = GetTickCount();
    EXPECT_EQ(loader.BeginReadSession(104, nullptr, nullptr, &parent_), nullptr);
    // Twenty opens, 250 ms apart, for a refusal of the operating system.
    EXPECT_GE(GetTickCount() - start, 19u * 250u);
    ASSERT_EQ(recorder_.Boxes().size(), 1u) << ::testing::PrintToString(Boxes());
    // The one box says the scanner does not answer, in the words of every such refusal; no bare
    // status.
    const std::string text = recorder_.Boxes()[0].text;
    // rfind with position 0 can match only at the start, so this is a prefix test; the rest of the
    // message may vary.
    EXPECT_EQ(text.rfind("Scanner is not answering: Transfer Radio to PC tries it again", 0), 0u) << text;
    EXPECT_EQ(text.find("Status: 0x"), std::string::npos) << text;
    EXPECT_FALSE(rig_->IsOpen());
}

// Reads every settings node, writes it back and reads it again: the bytes must not change.
TEST_F(TtivTransferTest, EverySettingsNodeMakesTheRoundTripOnEveryModel) {
    struct Node {
        // Only labels a failure here; the read itself has to give the blob its kind.
        uint32_t kind;
        // Pointers to members let one loop run the same three steps for each node: read, write,
        // read again.
        int (CMemoryLoader::*read)(Blob*, CTransfer*);
        int (CMemoryLoader::*write)(Blob*, CTransfer*);
    };
    const Node nodes[] = {
        {global_settings_layout::kKind, &CMemoryLoader::ReadGlobalSettings,
         &CMemoryLoader::WriteGlobalSettings},
        {weather_settings_layout::kKind, &CMemoryLoader::ReadWeatherSettings,
         &CMemoryLoader::WriteWeatherSettings},
        {service_settings_layout::kKind, &CMemoryLoader::ReadServiceSettings,
         &CMemoryLoader::WriteServiceSettings},
        {search_settings_layout::kKind, &CMemoryLoader::ReadSearchSettings,
         &CMemoryLoader::WriteSearchSettings},
        {tone_out_settings_layout::kKind, &CMemoryLoader::ReadToneOutSettings,
         &CMemoryLoader::WriteToneOutSettings},
    };
    for (int type : kTypes) {
        SCOPED_TRACE(type);
        // The previous model's rig is released before the engine is shut down, and Connect then
        // builds the set-up for the next model. The order matters because the rig works through
        // the engine's driver.
        rig_.reset();
        scan_shutdown();
        Connect(type);
        CMemoryLoader loader;
        CTransfer* dialog = Begin(loader, type);
        ASSERT_NE(dialog, nullptr);
        for (const Node& node : nodes) {
            SCOPED_TRACE(node.kind);
            // Starts with kind 0 and no data, so the read must supply both kind and size or the
            // write would refuse the node. Where a transfer does nothing, as for service and
            // tone-out on a 94, the blob stays empty, both calls answer 0 and the byte loop has
            // nothing to compare.
            DRMBlob blob(0, 0);
            ASSERT_EQ((loader.*node.read)(&blob, dialog), 0);
            ASSERT_EQ((loader.*node.write)(&blob, dialog), 0);
            // The write may have stored its corrections (an XT's priority defaults, say).
            const std::vector<uint8_t> written = blob.m_data;
            ASSERT_EQ((loader.*node.read)(&blob, dialog), 0);
            for (std::size_t i = 0; i < written.size() && i < blob.m_data.size(); ++i)
                EXPECT_EQ(blob.m_data[i], written[i]) << "byte " << i;
        }
        EXPECT_EQ(loader.EndProgramSession(dialog), 0);
        EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
    }
}

TEST_F(TtivTransferTest, TheGlobalReadAndWriteSendEachModelsCommands) {
    struct Case {
        int type;
        std::vector<std::string> read;
        std::vector<std::string> write;
    };
    // The lists fix the order as well as the choice of commands. Read and write differ in two
    // ways: 104, 128 and 129 read ESN but never write it, and 94 and 107 read CLC without sending
    // it back. Only the 101 uses the same list both ways. A change to either sequence in the
    // loader has to be matched here.
    const Case cases[] = {
        {101,
         {"BLT", "BSV", "KBP", "OMS", "PRI", "AGV", "CNT", "SCO", "BBS", "CLC", "QSL"},
         {"BLT", "BSV", "KBP", "OMS", "PRI", "AGV", "CNT", "SCO", "BBS", "CLC", "QSL"}},
        {94, {"BLT", "BSV", "KBP", "PRI", "SCO", "CLC", "QSL"}, {"BLT", "BSV", "KBP", "PRI", "SCO", "QSL"}},
        {107,
         {"BLT", "BSV", "KBP", "OMS", "PRI", "AGV", "CNT", "SCO", "BBS", "CLC", "QSL"},
         {"BLT", "BSV", "KBP", "OMS", "PRI", "AGV", "CNT", "SCO", "BBS", "QSL"}},
        {128,
         {"ESN", "BKL", "KBP", "OMS", "PRI", "AGV", "CNT", "DUD", "SCN", "GDO", "SHK", "SCO", "BBS", "CLC",
          "QSL"},
         {"BKL", "KBP", "OMS", "PRI", "AGV", "CNT", "DUD", "SCN", "GDO", "SHK", "SCO", "BBS", "CLC", "QSL"}},
        {104,
         {"ESN", "BKL", "KBP", "OMS", "PRI", "AGV", "CNT", "DUD", "SCN", "GDO", "SHK", "SCO", "BBS", "CLC",
          "QSL"},
         {"BKL", "KBP", "OMS", "PRI", "AGV", "CNT", "DUD", "SCN", "GDO", "SHK", "SCO", "BBS", "CLC", "QSL"}},
        {129,
         {"ESN", "BLT", "KBP", "OMS", "PRI", "AGV", "CNT", "DUD", "SCN", "GDO", "SHK", "SCO", "BBS", "CLC",
          "QSL"},
         {"BLT", "KBP", "OMS", "PRI", "AGV", "CNT", "DUD", "SCN", "GDO", "SHK", "SCO", "BBS", "CLC", "QSL"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        rig_.reset();
        scan_shutdown();
        Connect(c.type);
        CMemoryLoader loader;
        CTransfer* dialog = Begin(loader, c.type);
        ASSERT_NE(dialog, nullptr);
        Since();
        DRMBlob blob(0, 0);
        ASSERT_EQ(loader.ReadGlobalSettings(&blob, dialog), 0);
        // Words cuts each logged line down to its command word, so this compares sequence only.
        // The values of chosen lines are checked separately below.
        EXPECT_EQ(Words(Since()), c.read);
        ASSERT_EQ(loader.WriteGlobalSettings(&blob, dialog), 0);
        // The full lines are kept because the checks below pick them by position in the write
        // list. For a 94, index 4 is SCO, after BLT, BSV, KBP and PRI; for a 104 or 128, index 9
        // is SHK.
        const std::vector<std::string> written = Since();
        EXPECT_EQ(Words(written), c.write);
        if (c.type == 94) {
            EXPECT_EQ(written[4], "SCO,500,NFM,1,2,0,1,0,1,77");
        }
        if (c.type == 104) {
            EXPECT_EQ(written[0], "BKL,HIGH,RED");
            EXPECT_EQ(written[9], "SHK,1,2,3,4,5,6");
        }
        if (c.type == 128) {
            EXPECT_EQ(written[0], "BKL,HIGH,CYAN");
            EXPECT_EQ(written[3], "PRI,1,25,5"); // the read leaves these to the profile
            EXPECT_EQ(written[8], "GDO,2,1,0,-5.5,DMS");
            // Empty slots still send their commas: 1, 2, 3 and three empty values keep the record
            // at six positions.
            EXPECT_EQ(written[9], "SHK,1,2,3,,,"); // the slots the read filled
        }
        EXPECT_EQ(loader.EndProgramSession(dialog), 0);
    }
}

TEST_F(TtivTransferTest, ARedOrGreenBacklightKeepsTheColourTheProfileNames) {
    namespace g = global_settings_layout;
    Connect(104);
    scanner_->SetSetting("BKL", {"HIGH", "GREEN"});
    CMemoryLoader loader;
    CTransfer* dialog = Begin(loader, 104, true);
    ASSERT_NE(dialog, nullptr);
    DRMBlob blob(0, 0);
    ASSERT_EQ(loader.ReadGlobalSettings(&blob, dialog), 0);
    // The read result is checked through EncodeColor rather than as a number, so the test fixes
    // what the stored value means and not which number the read picks.
    EXPECT_EQ(CMemoryLoader::EncodeColor(BYTE(BlobNumber(blob, g::kBklColor))), "GREEN");
    // Only the colour is changed between the writes. The level HIGH comes from the read and has to
    // survive both of them.
    SetBlobNumber(blob, g::kBklColor, 2); // "Red" in the profile's list
    ASSERT_EQ(loader.WriteGlobalSettings(&blob, dialog), 0);
    EXPECT_EQ(scanner_->Setting("BKL"), (std::vector<std::string>{"HIGH", "RED"}));
    SetBlobNumber(blob, g::kBklColor, 4); // "Green"
    ASSERT_EQ(loader.WriteGlobalSettings(&blob, dialog), 0);
    EXPECT_EQ(scanner_->Setting("BKL"), (std::vector<std::string>{"HIGH", "GREEN"}));
    loader.EndProgramSession(dialog);
}

// Corrections go two ways: the scanner receives the corrected value, and the blob is changed to
// match, so a later write or save starts from values that were accepted. Both sides are checked
// below.
TEST_F(TtivTransferTest, TheGlobalWriteCorrectsWhatTheScannerWouldRefuse) {
    namespace g = global_settings_layout;
    Connect(128);
    CMemoryLoader loader;
    CTransfer* dialog = Begin(loader, 128, true);
    ASSERT_NE(dialog, nullptr);
    DRMBlob blob(0, 0);
    ASSERT_EQ(loader.ReadGlobalSettings(&blob, dialog), 0);
    // Both priority numbers are out of range and are replaced by defaults instead of being clamped
    // to the nearest limit: 0 becomes 25 and 11 becomes 5.
    SetBlobNumber(blob, g::kPriField2, 0);
    SetBlobNumber(blob, g::kPriField3, 11);
    SetBlobNumber(blob, g::kScoStep, 5000);
    SetBlobNumber(blob, g::kScoField11, 300);
    // One wrong character spoils the whole flag text. The x at the third place turns all sixteen
    // characters to 0, including the valid leading 1.
    WriteUnterminatedText(blob, g::kScoFlags, "10x0000000000000", '0');
    // Here the correction works character by character, unlike the SCO flags: 0, 1 and 2 are kept
    // and 3 to 9 each become 0, which gives 0120000000.
    WriteSlotText(blob, g::kQslStatus.At(2, 12), "0123456789");
    loader.m_writeOption = 255;
    Since();
    ASSERT_EQ(loader.WriteGlobalSettings(&blob, dialog), 0);
    EXPECT_EQ(BlobNumber(blob, g::kPriField2), 25u);
    EXPECT_EQ(BlobNumber(blob, g::kPriField3), 5u);
    EXPECT_EQ(BlobNumber(blob, g::kScoField12), 255u);
    EXPECT_EQ(ReadSlotText(blob, g::kScoFlags), "0000000000000000");
    EXPECT_EQ(ReadSlotText(blob, g::kQslStatus.At(2, 12)), "0120000000");
    // Setting returns the values without the command word, so sco[0] is the first value after SCO.
    // The size is asserted first because the checks index up to sco[11].
    const std::vector<std::string> sco = scanner_->Setting("SCO");
    ASSERT_GE(sco.size(), 12u);
    EXPECT_EQ(sco[0], "500");
    EXPECT_EQ(sco[6], "0000000000000000");
    // A remainder modulo 257 would turn 300 into 43, so this value tells the two results apart.
    EXPECT_EQ(sco[10], "300") << "the stored number, not one modulo 257";
    EXPECT_EQ(sco[11], "1");
    EXPECT_EQ(scanner_->Setting("PRI"), (std::vector<std::string>{"1", "25", "5"}));
    loader.EndProgramSession(dialog);
}

// The flag has two forms: 255 in the blob and 1 on the line to the scanner. The records are read
// while the option is still unset and written after it becomes 255, so the change must come from
// the write.
TEST_F(TtivTransferTest, TheWriteOptionSetsEachRecordsFlags) {
    Connect(104);
    // The last value is the flag, set to 0 here so that the 1 found after the write cannot be left
    // over from the start. The eighth value of SSP,1 below is prepared for the same reason.
    scanner_->SetSetting("WXS", {"10", "1", "0", "0"});
    scanner_->SetSetting("SSP,1", {"1", "2", "0", "5", "1", ".", ".", "0"});
    CMemoryLoader loader;
    CTransfer* dialog = Begin(loader, 104, true);
    ASSERT_NE(dialog, nullptr);
    DRMBlob weather(0, 0), service(0, 0), search(0, 0), toneOut(0, 0);
    ASSERT_EQ(loader.ReadWeatherSettings(&weather, dialog), 0);
    ASSERT_EQ(loader.ReadServiceSettings(&service, dialog), 0);
    ASSERT_EQ(loader.ReadSearchSettings(&search, dialog), 0);
    ASSERT_EQ(loader.ReadToneOutSettings(&toneOut, dialog), 0);
    EXPECT_EQ(BlobNumber(service, service_settings_layout::kRecord), 0u);
    loader.m_writeOption = 255;
    ASSERT_EQ(loader.WriteWeatherSettings(&weather, dialog), 0);
    ASSERT_EQ(loader.WriteServiceSettings(&service, dialog), 0);
    ASSERT_EQ(loader.WriteSearchSettings(&search, dialog), 0);
    ASSERT_EQ(loader.WriteToneOutSettings(&toneOut, dialog), 0);
    EXPECT_EQ(BlobNumber(weather, weather_settings_layout::kWxsField4), 255u);
    EXPECT_EQ(BlobNumber(service, service_settings_layout::kRecord), 255u);
    EXPECT_EQ(BlobNumber(search, search_settings_layout::kRecord.At(9, search_settings_layout::kStride)),
              255u);
    // Entry 9 is the last of the ten tone-out entries, TON,0 to TON,9, so this also shows that the
    // write's loop reaches the end.
    EXPECT_EQ(BlobNumber(toneOut, tone_out_settings_layout::kRecord.At(9, tone_out_settings_layout::kStride)),
              255u);
    EXPECT_EQ(scanner_->Setting("WXS")[3], "1");
    // The key contains the entry number, so the values are counted after it: index 7 is the eighth
    // value of SSP,1.
    EXPECT_EQ(scanner_->Setting("SSP,1")[7], "1");
    EXPECT_EQ(scanner_->Setting("CSP,9")[15], "1");
    EXPECT_EQ(scanner_->Setting("TON,9")[13], "1");
    loader.EndProgramSession(dialog);
}

TEST_F(TtivTransferTest, AWriteRefusesANodeItCannotUse) {
    Connect(104);
    CMemoryLoader loader;
    CTransfer* dialog = Begin(loader, 104, true);
    ASSERT_NE(dialog, nullptr);
    DRMBlob global(global_settings_layout::kKind, global_settings_layout::kSize, 0);
    SetBlobNumber(global, global_settings_layout::kRecordMarker, 1);
    // Kind and size are right and every byte is 0, so the missing record marker alone must cause
    // the refusal.
    DRMBlob marker(global_settings_layout::kKind, global_settings_layout::kSize, 0);
    DRMBlob shorter(global_settings_layout::kKind, global_settings_layout::kSize - 1, 0);
    DRMBlob empty(weather_settings_layout::kKind, 0, 0);
    // Has the size of a weather node but the kind of a search node, so for the weather write only
    // the kind is wrong.
    DRMBlob otherKind(search_settings_layout::kKind, weather_settings_layout::kSize, 0);
    Since();
    EXPECT_EQ(loader.WriteGlobalSettings(&marker, dialog), 1);
    EXPECT_EQ(loader.WriteGlobalSettings(&shorter, dialog), 1);
    EXPECT_EQ(loader.WriteGlobalSettings(nullptr, dialog), 1);
    EXPECT_EQ(loader.WriteWeatherSettings(&empty, dialog), 1);
    EXPECT_EQ(loader.WriteWeatherSettings(&otherKind, dialog), 1);
    EXPECT_EQ(loader.WriteToneOutSettings(&otherKind, dialog), 1);
    EXPECT_TRUE(Since().empty()) << "nothing is sent for a refused node";
    loader.EndProgramSession(dialog);
}

TEST_F(TtivTransferTest, AReplyThatDoesNotFitEndsTheReadWithoutABox) {
    namespace g = global_settings_layout;
    Connect(104);
    CMemoryLoader loader;
    CTransfer* dialog = Begin(loader, 104);
    ASSERT_NE(dialog, nullptr);
    DRMBlob blob(0, 0);
    ASSERT_EQ(loader.ReadGlobalSettings(&blob, dialog), 0);
    // Stores a level that none of the replies contains. If it is still 9 after a failed read, the
    // record was not touched.
    SetBlobNumber(blob, g::kKbpLevel, 9);
    SetBlobNumber(blob, g::kPriMode, 2);
    // In turn: another command's word, the right word without values, an error word, and a reply
    // that is accepted although its second value is not a number. The accepted one has to come
    // last, because it overwrites the 9 that the others are checked against.
    for (const char* reply : {"PRI,5", "KBP", "ERR", "KBP,-1,x"}) {
        SCOPED_TRACE(reply);
        scanner_->SetAnswer("KBP", reply);
        const int result = loader.ReadGlobalSettings(&blob, dialog);
        if (std::string(reply) == "KBP,-1,x") {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(BlobNumber(blob, g::kKbpLevel), 0u) << "-1 reads as 0";
        } else {
            EXPECT_EQ(result, 1);
            EXPECT_EQ(BlobNumber(blob, g::kKbpLevel), 9u) << "the record keeps what was set";
        }
    }
    scanner_->SetAnswer("KBP,5", "KBP,NG");
    Since();
    // The level has to be 5 for the write's line to match the refusal set up under KBP,5.
    SetBlobNumber(blob, g::kKbpLevel, 5);
    EXPECT_EQ(loader.WriteGlobalSettings(&blob, dialog), 1);
    // In the write order of a 104, OMS and PRI come after KBP; their absence shows that nothing
    // follows a refusal. The lines already sent are not taken back.
    EXPECT_EQ(Words(Since()).back(), "KBP") << "the write stops at the refused line";
    EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
    loader.EndProgramSession(dialog);
}

TEST_F(TtivTransferTest, WeatherAndSearchReadsNormaliseWhatTheScannerSends) {
    namespace w = weather_settings_layout;
    namespace s = service_settings_layout;
    namespace c = search_settings_layout;
    Connect(101);
    // The name is longer than the 16 characters kept, so it is cut to "A very long grou". Of the
    // eight codes only 654321 has six digits: 12345 is too short, 12a456 has a letter and the rest
    // are empty, and each of those is stored as six dashes.
    scanner_->SetSetting("SGP,2",
                         {"A very long group name", "12345", "654321", "12a456", "", "", "", "", ""});
    // Too short to be a service record, so service 2 is skipped and the read goes on instead of
    // failing.
    scanner_->SetAnswer("SSP,2", "SSP,2,1");
    scanner_->SetSetting("CSG", {"101"});
    CMemoryLoader loader;
    CTransfer* dialog = Begin(loader, 101);
    ASSERT_NE(dialog, nullptr);
    DRMBlob weather(0, 0), service(0, 0), search(0, 0);
    ASSERT_EQ(loader.ReadWeatherSettings(&weather, dialog), 0);
    EXPECT_EQ(BlobNumber(weather, w::kWxsField1), 255u); // "INF"
    EXPECT_EQ(ReadSlotText(weather, w::kSameGroupName.At(1, w::kGroupStride)), "A very long grou");
    EXPECT_EQ(ReadSlotText(weather, w::SameCode(1, 0)), "------");
    EXPECT_EQ(ReadSlotText(weather, w::SameCode(1, 1)), "654321");
    // A comma separates fields on the line and would shift the codes after the name. The write
    // puts a space in its place, so together with the space already there "North  East" has two.
    WriteSlotText(weather, w::kSameGroupName.At(0, w::kGroupStride), "North, East");
    Since();
    ASSERT_EQ(loader.WriteWeatherSettings(&weather, dialog), 0);
    const std::vector<std::string> sent = Since();
    EXPECT_EQ(sent[0], "WXS,INF,1,0") << "INF goes back as INF";
    // The 18 characters include the comma after the name, so the comparison also proves that the
    // name ends there.
    EXPECT_EQ(sent[1].substr(0, 18), "SGP,1,North  East,");
    EXPECT_EQ(sent[2], "SGP,2,A very long grou,------,654321,------,------,------,------,------,------");
    EXPECT_EQ(ReadSlotText(weather, w::kSameGroupName.At(0, w::kGroupStride)), "North  East");

    ASSERT_EQ(loader.ReadServiceSettings(&service, dialog), 0);
    EXPECT_EQ(BlobNumber(service, s::kType.At(0, s::kStride)), 1u);
    EXPECT_EQ(BlobNumber(service, s::kType.At(1, s::kStride)), 3u) << "entries fill from the front";
    // With service 2 left out, 1 and then 3 to 12 make eleven entries, so type 12 sits at index 10
    // and index 11 stays 0. An entry's index is therefore not its service number; the stored type
    // has to be used.
    EXPECT_EQ(BlobNumber(service, s::kType.At(10, s::kStride)), 12u);
    EXPECT_EQ(BlobNumber(service, s::kType.At(11, s::kStride)), 0u);
    ASSERT_EQ(loader.ReadSearchSettings(&search, dialog), 0);
    EXPECT_EQ(BlobNumber(search, c::kEnabled.At(0, c::kStride)), 255u);
    EXPECT_EQ(BlobNumber(search, c::kEnabled.At(1, c::kStride)), 0u);
    EXPECT_EQ(BlobNumber(search, c::kStep.At(0, c::kStride)), 0u); // "AUTO"
    loader.EndProgramSession(dialog);
}

TEST_F(TtivTransferTest, ServiceToneOutAndWeatherFollowTheReplyShapes) {
    namespace s = service_settings_layout;
    namespace t = tone_out_settings_layout;
    namespace w = weather_settings_layout;
    Connect(129);
    // The three replies have 15, 14 and 9 fields, counting the word TON. The read chooses the
    // layout by that count, so the same position can be stored from one reply and ignored in
    // another.
    scanner_->SetAnswer("TON,1", "TON,1,Pager,1550000,FM,1,INF,4,5,100,200,300,0,0,1");
    scanner_->SetAnswer("TON,2", "TON,2,Short,1550000,FM,1,2,4,5,100,200,300,0,0");
    scanner_->SetAnswer("TON,3", "TON,3,Odd,1550000,FM,1,2,4,5");
    CMemoryLoader loader;
    CTransfer* dialog = Begin(loader, 129, true);
    ASSERT_NE(dialog, nullptr);
    DRMBlob service(0, 0), toneOut(0, 0), weather(0, 0);
    ASSERT_EQ(loader.ReadServiceSettings(&service, dialog), 0);
    Since();
    ASSERT_EQ(loader.WriteServiceSettings(&service, dialog), 0);
    std::vector<std::string> services;
    // Cuts out the service number: it skips the four characters "SSP," and stops at the next
    // comma, so "SSP,11,..." gives "11".
    for (const std::string& line : Since())
        services.push_back(line.substr(4, line.find(',', 4) - 4));
    EXPECT_EQ(services,
              (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "9", "11", "12", "15"}));
    EXPECT_EQ(BlobNumber(service, s::kQuickKey.At(0, s::kStride)), 1u);

    ASSERT_EQ(loader.ReadToneOutSettings(&toneOut, dialog), 0);
    auto at = [](BlobField field, int entry) { return field.At(entry, t::kStride); };
    EXPECT_EQ(BlobNumber(toneOut, at(t::kRecord, 1)), 255u) << "15 fields carry the record flag";
    EXPECT_EQ(BlobNumber(toneOut, at(t::kToneB, 1)), 300u);
    // In the 15-field layout the 200 between the two tones is not stored, while the 14-field reply
    // below stores it in this same field.
    EXPECT_EQ(BlobNumber(toneOut, at(t::kToneField10, 1)), 0u);
    EXPECT_EQ(BlobNumber(toneOut, at(t::kDelay, 1)), 255u);
    EXPECT_EQ(BlobNumber(toneOut, at(t::kToneField10, 2)), 200u) << "14 fields carry the five tone numbers";
    EXPECT_EQ(ReadSlotText(toneOut, at(t::kName, 3)), "Odd");
    EXPECT_EQ(BlobNumber(toneOut, at(t::kToneA, 3)), 0u) << "a short reply fills the common fields only";
    SetBlobNumber(toneOut, at(t::kFrequency, 0), 99);
    Since();
    ASSERT_EQ(loader.WriteToneOutSettings(&toneOut, dialog), 0);
    const std::vector<std::string> tones = Since();
    ASSERT_EQ(tones.size(), 10u);
    EXPECT_EQ(tones[0].substr(0, 18), "TON,0,Tone 0,0,NFM");
    // The line follows the longer layout. The positions the read ignored, the 200 and the two
    // zeros before the flag, go back empty, and the delay stored as 255 goes back as INF.
    EXPECT_EQ(tones[1], "TON,1,Pager,1550000,FM,1,INF,4,5,100,,300,,,1,OFF,0,0,,");

    // Two values are too few and seven too many. The three-value reply further down is accepted,
    // with the absent fourth value stored as 0.
    for (const char* reply : {"WXS,1,1", "WXS,1,1,1,1,1,1,1"}) {
        SCOPED_TRACE(reply);
        scanner_->SetAnswer("WXS", reply);
        EXPECT_EQ(loader.ReadWeatherSettings(&weather, dialog), 1);
    }
    scanner_->SetAnswer("WXS", "WXS,3,1,1");
    ASSERT_EQ(loader.ReadWeatherSettings(&weather, dialog), 0);
    EXPECT_EQ(BlobNumber(weather, w::kWxsField4), 0u);
    EXPECT_EQ(BlobNumber(weather, w::kWxsField2), 255u);
    loader.EndProgramSession(dialog);
    EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
}

TEST_F(TtivTransferTest, ServiceAndToneOutTransfersDoNothingOnTheBc246t) {
    Connect(94);
    CMemoryLoader loader;
    CTransfer* dialog = Begin(loader, 94);
    ASSERT_NE(dialog, nullptr);
    Since();
    // Neither the kind nor the three bytes belong to a settings node. The writes still answer 0,
    // so the model is checked before the node, and the reads must leave the blob exactly as it
    // was.
    DRMBlob blob(7, 3, 0xAB);
    EXPECT_EQ(loader.ReadServiceSettings(&blob, dialog), 0);
    EXPECT_EQ(loader.WriteServiceSettings(&blob, dialog), 0);
    EXPECT_EQ(loader.ReadToneOutSettings(&blob, dialog), 0);
    EXPECT_EQ(loader.WriteToneOutSettings(&blob, dialog), 0);
    EXPECT_TRUE(Since().empty());
    EXPECT_EQ(blob.m_kind, 7u);
    EXPECT_EQ(blob.m_data, std::vector<uint8_t>(3, 0xAB));
    loader.EndProgramSession(dialog);
}

TEST_F(TtivTransferTest, LocationAlertsAreMappedReadAndWritten) {
    Connect(128);
    const int poi = scanner_->AddAlert(0, "Tower");
    // Two alerts share type and name on purpose. The index is keyed by "type:name", so three
    // alerts give two entries and the first Bend can be reached only by its scanner index.
    const int road1 = scanner_->AddAlert(1, "Bend");
    const int road2 = scanner_->AddAlert(1, "Bend");
    CMemoryLoader loader;
    CTransfer* dialog = Begin(loader, 128, true);
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(loader.ReadLocationAlertList(dialog), 0);
    EXPECT_EQ(loader.m_secondListRead, 255);
    EXPECT_EQ(loader.LocationAlertIndex("0:Tower"), DWORD(poi));
    EXPECT_EQ(loader.LocationAlertIndex("1:Bend"), DWORD(road2)) << "the later alert of a name wins";
    EXPECT_EQ(loader.m_secondIndex.size(), 2u);

    LocAlert alert;
    alert.m_scannerIndex = DWORD(road1);
    alert.SetAlphaTag("Dangerous, bend", 1);
    alert.m_alertType = 5; // DXING
    alert.m_alertFlag = 0xFF;
    // The unit is a full circle divided into 2^32 parts: 11930464 to a degree, 198841 to a minute
    // and 3314 to a second. 33 degrees 51 minutes, negative, is sent as 33510000S; 151 degrees 12
    // seconds is sent as 151001200E. The larger product is about 1.8 billion and still fits a
    // signed 32-bit integer.
    alert.m_latitude = -(11930464 * 33 + 198841 * 51);
    alert.m_longitude = 11930464 * 151 + 3314 * 12;
    alert.m_linValue11 = 300;
    alert.m_alertColor = 2;
    ASSERT_EQ(loader.WriteLocationAlert(&alert, dialog), 0);
    EXPECT_EQ(scanner_->Alert(road1),
              (std::vector<std::string>{"DXING", "Dangerous  bend", "1", "0", "0", "33510000S", "151001200E",
                                        "300", "0", "0", "RED", "0"}));
    // Only the scanner index and a marker colour are set, so the other values checked below have
    // to come from the scanner's reply.
    LocAlert back;
    back.m_scannerIndex = DWORD(road1);
    back.m_alertColor = 9;
    ASSERT_EQ(loader.ReadLocationAlert(&back, dialog), 0);
    // Type 5 was sent as DXING, and DXING reads back as 2. The type is the one value here that
    // does not return as it was written.
    EXPECT_EQ(back.m_alertType, 2);
    EXPECT_EQ(back.GetAlphaTag(), "Dangerous  bend");
    EXPECT_EQ(back.m_alertFlag, 0xFF);
    EXPECT_EQ(back.m_latitude, alert.m_latitude);
    EXPECT_EQ(back.m_longitude, alert.m_longitude);
    EXPECT_EQ(back.m_linValue11, 300);
    EXPECT_EQ(back.m_reverseIndex, 0u);
    EXPECT_EQ(back.m_forwardIndex, DWORD(road2));
    EXPECT_EQ(back.m_alertColor, 9) << "the read leaves the colour alone";

    // Fetches the links on their own and must agree with the full read: the first road alert
    // points forward to the second and has nothing before it.
    ASSERT_EQ(loader.ReadObjectLinks(&back, dialog), 0);
    EXPECT_EQ(back.m_forwardIndex, DWORD(road2));
    EXPECT_EQ(back.m_reverseIndex, 0u) << "\"-1\" reads as 0";
    EXPECT_EQ(loader.EndProgramSession(dialog), 0);
    EXPECT_TRUE(Boxes().empty()) << ::testing::PrintToString(Boxes());
}

TEST_F(TtivTransferTest, ALocationAlertChainThatLoopsEndsTheWalk) {
    Connect(104);
    const int first = scanner_->AddAlert(2, "Crossing A");
    const int second = scanner_->AddAlert(2, "Crossing B");
    // Closes the chain: A leads to B and B back to A, so no end marker is ever reached.
    scanner_->SetAlertForward(second, first);
    CMemoryLoader loader;
    CTransfer* dialog = Begin(loader, 104);
    ASSERT_NE(dialog, nullptr);
    Since();
    EXPECT_EQ(loader.ReadLocationAlertList(dialog), 1);
    // The flag becomes 255 only after a complete walk, so a list that was cut short is not taken
    // for a finished one.
    EXPECT_EQ(loader.m_secondListRead, 0);
    const std::vector<std::string> walk = Since();
    // The first alert is asked for once. The walk has to notice the repeated index before it sends
    // the query again, or it would never end.
    EXPECT_EQ(std::count(walk.begin(), walk.end(), "LIN," + std::to_string(first)), 1);
    loader.EndProgramSession(dialog);
}

TEST_F(TtivTransferTest, MemoryClearWaitsLongerAndMemoryStatusFollowsTheModel) {
    Connect(104);
    scanner_->AddAlert(0, "Gone");
    CMemoryLoader loader;
    CTransfer* dialog = Begin(loader, 104, true);
    ASSERT_NE(dialog, nullptr);
    // Differs from the standard 5000, so finding 4000 after the clear shows that the previous
    // value was put back and not a fixed one.
    loader.SetReplyTimeout(4000);
    Since();
    ASSERT_EQ(loader.ClearMemory(dialog), 0);
    // A successful clear is followed by three MDL queries, and the call returns only after them.
    EXPECT_EQ(Since(), (std::vector<std::string>{"CLR", "MDL", "MDL", "MDL"}));
    EXPECT_EQ(loader.m_replyTimeout, 4000u);
    EXPECT_EQ(scanner_->AlertCount(), 0);

    scanner_->SetAnswer("CLR", "CLR,NG");
    EXPECT_EQ(loader.ClearMemory(dialog), 1);
    EXPECT_EQ(Since(), std::vector<std::string>{"CLR"});
    // A refused clear sends no MDL and leaves its long time-out of 30000 in force for the queries
    // that follow. EndProgramSession brings it back to 5000, as the last check shows, so a caller
    // must not skip the end after a failure.
    EXPECT_EQ(loader.m_replyTimeout, 30000u) << "the session's end restores the standard time-out";

    Root profile;
    ASSERT_EQ(loader.ReadMemoryStatus(&profile, dialog), 0);
    EXPECT_EQ(profile.m_memoryStatus[4], 12u);
    EXPECT_EQ(profile.m_remainingBlocks, 480u);
    // One number is the form a 101 answers with. Here it makes the call fail, whereas the report
    // at the end of a session passes over such a mismatch.
    scanner_->SetAnswer("MEM", "MEM,42");
    EXPECT_EQ(loader.ReadMemoryStatus(&profile, dialog), 1) << "a 104 answers with five numbers";
    loader.EndProgramSession(dialog);
    EXPECT_EQ(loader.m_replyTimeout, 5000u);
}

} // namespace
