// The signal calibration table: its file (read as the rig starts, written after a
// calibration), Fill's interpolation and extension, a set point, the reference level's limits,
// and the conversion through the radio object.
#include "ui_environment.h"

#include "dravik/scan_app.h"
#include "mfc/resources.h"
#include "shell/calibrate.h"
#include "shell/rig.h"
#include "shell/shell_module.h"
#include "testing/file_contents.h"
#include "testing/temporary_home.h"
#include "win/dialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

class CalibrateTest : public TemporaryHomeTest {
protected:
    std::string CalPath(const char* name) const {
        return CScanApp::GetScanApp()->MakeDocPath(std::string(name) + ".cal");
    }
    // The folder has to exist first, as a stream does not create one. The temporary stream closes
    // at the end of its statement, so the text is on disk before a rig is built.
    void WriteCal(const char* name, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(CalPath(name)).parent_path());
        std::ofstream(CalPath(name)) << text;
    }
    // Writes count lines of "index,-127" beginning at index start, with levelAt10 used for index
    // 10 alone. Lines(3) followed by Lines(253, -127, 4) gives 256 lines that skip index 3, so the
    // fourth line is the first wrong one.
    static std::string Lines(int count, int levelAt10 = -127, int start = 0) {
        std::ostringstream out;
        for (int i = start; i < start + count; ++i)
            out << i << "," << (i == 10 ? levelAt10 : -127) << "\n";
        return out.str();
    }
    DialogRecorder boxes_;
};

TEST_F(CalibrateTest, TheFileLoadsWhenWholeAndInOrderAndNamesTheFirstBadLineOtherwise) {
    struct Case {
        const char* what;
        std::string text;
        int badLine; // 0: loads
    };
    const Case cases[] = {
        {"256 lines", Lines(256), 0},
        {"white space after a line", Lines(256) + "  \n\n", 0},
        {"255 lines", Lines(255), 256},
        {"a level above 0", Lines(256, 5), 11},
        {"a level below -127", Lines(256, -128), 11},
        {"a 257th line", Lines(256) + "256,-50\n", 257},
        {"an index out of sequence", Lines(3) + Lines(253, -127, 4), 4},
        {"a line that is no numbers", Lines(2) + "two,-127\n" + Lines(253, -127, 3), 3},
        {"a number too large for any integer",
         Lines(10) + "10,-99999999999999999999999\n" + Lines(245, -127, 11), 11},
        {"an empty file", "", 1},
    };
    for (const Case& c : cases) {
        WriteCal("R8500", c.text);
        // Has to come before the rig is built, because the constructor is what reads the file and
        // reports a bad line.
        boxes_.Clear();
        Rig rig("R8500", 1, Radio::CreateRadio(1));
        // The flag is 255 when set, not 1.
        EXPECT_EQ(rig.calibrated, c.badLine ? 0 : 255) << c.what;
        EXPECT_EQ((rig.radio->capabilities & RADIO_CAP_CALIBRATION_TABLE) != 0, c.badLine == 0) << c.what;
        if (!c.badLine) {
            EXPECT_TRUE(boxes_.Boxes().empty()) << c.what;
            EXPECT_EQ(rig.radio->calibration, rig.calibration);
            continue;
        }
        const auto shown = boxes_.Boxes();
        ASSERT_EQ(shown.size(), 1u) << c.what;
        const auto& box = shown[0];
        EXPECT_EQ(box.caption, CalPath("R8500"));
        EXPECT_NE(box.text.find("Calibration data invalid or out of sequence on line " +
                                std::to_string(c.badLine) + "."),
                  std::string::npos)
            << c.what << ": " << box.text;
        EXPECT_NE(box.text.find("-6"), std::string::npos) << box.text;
        EXPECT_EQ(box.type & MB_ICONMASK, MB_ICONERROR);
    }
}

// A file of a gigabyte (sparse: nothing is written) is refused by its size, not read.
TEST_F(CalibrateTest, AFileFarLargerThanATableIsRefusedUnread) {
    WriteCal("R8500", Lines(256));
    // The first 256 lines remain a valid table. The message checked below speaks of the size
    // instead of a line number, which tells this refusal from a parsing error.
    std::filesystem::resize_file(CalPath("R8500"), std::uintmax_t(1) << 30);
    Rig rig("R8500", 1, Radio::CreateRadio(1));
    EXPECT_EQ(rig.calibrated, 0);
    EXPECT_EQ(rig.radio->capabilities & RADIO_CAP_CALIBRATION_TABLE, 0u);
    const auto shown = boxes_.Boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].caption, CalPath("R8500"));
    EXPECT_NE(shown[0].text.find("too large"), std::string::npos) << shown[0].text;
}

TEST_F(CalibrateTest, AMissingFileLeavesTheRadioUncalibratedSilentlyAndASelfCalibratingRadioNeedsNone) {
    Rig missing("R8500", 1, Radio::CreateRadio(1));
    EXPECT_EQ(missing.calibrated, 0);
    WriteCal("SELF", "garbage");
    Radio* self = Radio::CreateRadio(1);
    // Set before the rig takes the radio, since the rig decides about loading while it is
    // constructed. The garbage in the file would raise a message if it were read.
    self->capabilities |= RADIO_CAP_SELF_CALIBRATING;
    Rig selfRig("SELF", 2, self);
    EXPECT_EQ(selfRig.calibrated, 255);
    EXPECT_TRUE(boxes_.Boxes().empty()) << "its file is never read";
    EXPECT_TRUE(selfRig.SaveCalibration());
    EXPECT_EQ(FileContents(CalPath("SELF")), "garbage") << "never written for it";
}

TEST_F(CalibrateTest, ASavedTableLoadsAgainAndAFileThatCannotBeWrittenIsReported) {
    {
        Rig rig("R8500", 1, Radio::CreateRadio(1));
        // Whole-number division raises the level by 1 dB every two readings: reading 37 gives -127
        // + 18 = -109, and reading 255 gives -127 + 127 = 0, the highest level the file accepts.
        for (int i = 0; i < 256; ++i)
            rig.calibration[i] = int16_t(-127 + i / 2);
        EXPECT_TRUE(rig.SaveCalibration());
    }
    std::ifstream file(CalPath("R8500"));
    std::string line;
    // Thirty-eight reads leave the line for index 37 in the variable.
    for (int i = 0; i <= 37; ++i)
        std::getline(file, line);
    EXPECT_EQ(line, "37,-109");
    Rig again("R8500", 1, Radio::CreateRadio(1));
    EXPECT_EQ(again.calibrated, 255);
    EXPECT_EQ(again.calibration[255], -127 + 127);

    // A folder where the file belongs: the write fails and the operator hears of it.
    std::filesystem::create_directories(CalPath("BLOCKED"));
    Rig blocked("BLOCKED", 2, Radio::CreateRadio(1));
    // Drops whatever was reported while the rig was built, so the single box counted below belongs
    // to the failed save.
    boxes_.Clear();
    EXPECT_FALSE(blocked.SaveCalibration());
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].caption, CalPath("BLOCKED"));
    EXPECT_EQ(boxes_.Boxes()[0].type & MB_ICONMASK, MB_ICONERROR);
}

// Points (40, -110) and (100, -50) give a slope of 60 / 60, or 1 dB per reading. Reading 70
// becomes -110 + 30 = -80 and reading 30 becomes -120. Extended outwards, reading 20 would be -130
// and is held at -127, while 150 reaches 0 and later readings stay there. Afterwards every entry
// is marked as set.
TEST_F(CalibrateTest, FillDrawsLinesBetweenThePointsAndExtendsTheOuterSlopes) {
    CalibrationTable table;
    CalibrationFlags set{};
    table.fill(-127);
    SetCalibrationPoint(table, set, 40, -110);
    SetCalibrationPoint(table, set, 100, -50);
    FillCalibration(table, set);
    const std::pair<int, int> expected[] = {{0, -127},  {20, -127}, {30, -120}, {39, -111}, {40, -110},
                                            {41, -109}, {70, -80},  {99, -51},  {100, -50}, {101, -49},
                                            {149, -1},  {150, 0},   {255, 0}};
    for (const auto& [raw, level] : expected)
        EXPECT_EQ(table[raw], level) << "reading " << raw;
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(set[i], 255) << i;

    // Slopes that are not whole decibels truncate toward zero.
    table.fill(-127);
    // The flags are cleared too, as the first fill left them all set and each would count as a
    // given point.
    set.fill(0);
    SetCalibrationPoint(table, set, 0, -100);
    SetCalibrationPoint(table, set, 6, -96);
    FillCalibration(table, set);
    // The rise from the left point is what is truncated, 4 dB over 6 readings: reading 1 adds
    // 0.67, cut to 0, for -100; reading 2 adds 1.33, cut to 1, for -99; reading 4 adds 2.67, cut
    // to 2, for -98.
    const int16_t thirds[] = {-100, -100, -99, -98, -98, -97, -96};
    for (int i = 0; i <= 6; ++i)
        EXPECT_EQ(table[i], thirds[i]) << i;
}

TEST_F(CalibrateTest, FillLeavesTheEndsUnsetWithoutASlope) {
    struct Case {
        std::vector<std::pair<int, int>> points;
        int firstUnset; // an entry that stays unset
    };
    const Case cases[] = {
        {{{50, -80}}, 0},
        {{{50, -80}, {100, -80}}, 200}, // all at one level: no slope to extend
        {{{50, -80}, {51, -70}}, 10},   // neighbours: no pair handled
    };
    for (const Case& c : cases) {
        CalibrationTable table;
        table.fill(-127);
        CalibrationFlags set{};
        for (const auto& [raw, level] : c.points) {
            // Written directly instead of through SetCalibrationPoint, which would move the odd
            // reading 51 down to 50 and lose the pair of neighbours.
            table[raw] = int16_t(level);
            set[raw] = 255;
        }
        FillCalibration(table, set);
        EXPECT_EQ(set[c.firstUnset], 0) << c.points.size() << " points";
    }
}

TEST_F(CalibrateTest, ASetPointTakesTheEvenReadingAndTheNextAndTheReferenceStopsAtItsLimits) {
    CalibrationTable table;
    table.fill(-127);
    CalibrationFlags set{};
    // Reading 41 is rounded down to 40. Both entries get the level but only 40 is flagged, which
    // leaves 41 open for FillCalibration to overwrite: in the fill test above, 41 ends at -109
    // although the point at 40 wrote -110 there.
    EXPECT_EQ(SetCalibrationPoint(table, set, 41, -60), 40);
    EXPECT_EQ(table[40], -60);
    EXPECT_EQ(table[41], -60);
    EXPECT_EQ(set[40], 255);
    EXPECT_EQ(set[41], 0);

    struct Step {
        int level, delta, expected;
    };
    // The delta is subtracted, so -1 raises the level from -50 to -49. The result is held between
    // -127 and -10.
    for (const Step s : {Step{-50, -1, -49}, Step{-50, 1, -51}, Step{-10, -1, -10}, Step{-11, -1, -10},
                         Step{-127, 1, -127}, Step{-126, 1, -127}})
        EXPECT_EQ(StepReferenceLevel(s.level, s.delta), s.expected) << s.level << " " << s.delta;
}

TEST_F(CalibrateTest, ACalibratedRigHandsItsTableToTheRadioWhenAReadingIsConverted) {
    Rig rig("R8500", 1, Radio::CreateRadio(1));
    for (int i = 0; i < 256; ++i)
        rig.calibration[i] = int16_t(-127 + i / 2);
    EXPECT_NE(rig.CalibratedSignal(200, 0), -27) << "not calibrated yet: the radio's own range";
    // Set by hand in place of a loaded file. The table was already filled for the first conversion
    // but had no effect until this flag was up. Reading 200 then gives -127 + 100 = -27, and the
    // conversion also sets the capability bit checked last.
    rig.calibrated = 255;
    EXPECT_EQ(rig.CalibratedSignal(200, 0), -27);
    EXPECT_NE(rig.radio->capabilities & RADIO_CAP_CALIBRATION_TABLE, 0u);
}

TEST_F(CalibrateTest, ARadioThatCannotBeOpenedIsReportedAndLeftUncalibrated) {
    // The module's resources are selected before the calibration is run.
    AfxSetResourceModule(&VeltrimResources());
    Rig rig("NOSUCH", 1, Radio::CreateRadio(1));
    rig.RunCalibration();
    ASSERT_EQ(boxes_.Boxes().size(), 1u);
    EXPECT_EQ(boxes_.Boxes()[0].caption, "Calibration");
    // An rfind limited to position 0 tests for a prefix, so whatever follows "Device Open" in the
    // message is left free.
    EXPECT_EQ(boxes_.Boxes()[0].text.rfind("Device Open", 0), 0u) << boxes_.Boxes()[0].text;
    EXPECT_EQ(rig.calibrated, 0);
    EXPECT_FALSE(std::filesystem::exists(CalPath("NOSUCH")));
}

} // namespace
