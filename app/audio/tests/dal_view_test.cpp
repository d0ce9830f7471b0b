// The "Audio Index" grid on a real recording file: one row per segment with its columns, the
// right click's frequency in Hz, invert edits written into the file (and refused when out of
// range), rows that come later or are given up, and headers numbered past the file.
#include "../../shell/tests/ui_environment.h"

#include "audio/dal_view.h"

#include "dravik/scan_app.h"
#include "shell/audio_rec.h"
#include "testing/temporary_home.h"
#include "testing/ui/host_frame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

dal Record(DWORD hz, const char* text) {
    dal record{};
    std::memcpy(record.bytes + 4, &hz, 4);
    std::strcpy(reinterpret_cast<char*>(record.bytes + 53), text);
    return record;
}

class DalViewTest : public TemporaryHomeTest {
protected:
    void SetUp() override {
        TemporaryHomeTest::SetUp();
        CAudioFile& file = *rec.File();
        ASSERT_EQ(file.Open(CScanApp::GetScanApp()->MakeDocPath("index.qwq"), PcmFormat(8000, 8)),
                  AUDIO_FILE_OK);
        const std::vector<BYTE> audio(8000 * 2, 0x55); // two seconds
        const DWORD frequencies[] = {155475000, 30000000, 30000001};
        DWORD number = 1;
        for (DWORD hz : frequencies) {
            ASSERT_EQ(file.SegmentStart(Record(hz, number == 1 ? "County Fire" : ""), number), AUDIO_FILE_OK);
            ASSERT_EQ(file.SegmentAppend(audio.data(), DWORD(audio.size())), AUDIO_FILE_OK);
            file.SegmentEnd();
            ++number;
        }
        ASSERT_TRUE(frame.Open(800, 400));
        view = new CDALView;
        ASSERT_TRUE(
            view->Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 780, 380), &frame, 1, nullptr));
        view->Bind(&rec, nullptr);
    }
    void TearDown() override {
        if (frame.m_hWnd) frame.DestroyWindow();
        TemporaryHomeTest::TearDown();
    }
    WORD InvertOnDisk(long row) {
        wlseg header{};
        const DWORD position = DWORD(std::strtoul(view->m_grid.QuickGetText(9, row), nullptr, 10));
        EXPECT_TRUE(rec.File()->ReadHeader(position, &header));
        return WORD(GetField(header, wlseg_field::Invert));
    }
    CAudioRec rec{"I_AudioRecorder", "I"};
    HostFrame frame;
    CDALView* view = nullptr;
};

TEST_F(DalViewTest, OneRowPerSegmentWithItsColumns) {
    CDALGrid& grid = view->m_grid;
    ASSERT_EQ(grid.GetNumberRows(), 3);
    EXPECT_EQ(std::string(grid.QuickGetText(-1, 0)), "1");
    EXPECT_EQ(std::string(grid.QuickGetText(0, 0)), ">>>");
    EXPECT_EQ(std::string(grid.QuickGetText(1, 0)), "155.4750");
    EXPECT_EQ(std::string(grid.QuickGetText(1, 1)), "30.000000") << "30 MHz exactly is HF";
    EXPECT_EQ(std::string(grid.QuickGetText(1, 2)), "30.0000");
    EXPECT_EQ(std::string(grid.QuickGetText(3, 0)), "Auto");
    EXPECT_EQ(std::string(grid.QuickGetText(7, 0)), "0:02");
    EXPECT_EQ(std::string(grid.QuickGetText(8, 0)), "County Fire");
    EXPECT_EQ(grid.RowFrequency(1), 30000000u) << "a right click tunes the segment's own Hz";
}

TEST_F(DalViewTest, InvertEditsAreWrittenAndOutOfRangeValuesRefused) {
    CDALGrid& grid = view->m_grid;
    const struct {
        const char* typed;
        bool accepted;
        WORD onDisk;
    } cases[] = {
        {"None", true, 0xFFFF}, {"1500", true, 1500}, {"70000", false, 1500},
        {"0", false, 1500},     {"abc", false, 1500}, {"Auto", true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        WORD value = 0;
        const BOOL parsed = CDALGrid::ParseInvert(c.typed, &value);
        EXPECT_EQ(parsed != FALSE, c.accepted);
        if (parsed) EXPECT_TRUE(grid.SetSegmentInvert(1, value));
        EXPECT_EQ(InvertOnDisk(1), c.onDisk);
    }
    EXPECT_FALSE(grid.SetSegmentInvert(7, 100)) << "no such row";
    EXPECT_EQ(grid.GetNumberRows(), 3);
}

TEST_F(DalViewTest, LaterRowsDiscardedRowsAndImpossibleNumbers) {
    CDALGrid& grid = view->m_grid;
    wlseg header{};
    ASSERT_TRUE(rec.File()->ReadHeader(rec.File()->SegmentPositions()[0], &header));
    SetField(header, wlseg_field::Number, 5);
    grid.AddSegmentRow(&header);
    EXPECT_EQ(grid.GetNumberRows(), 5);
    EXPECT_EQ(std::string(grid.QuickGetText(1, 3)), "") << "row 4 waits for its header";
    SetField(header, wlseg_field::Discarded, 1);
    grid.AddSegmentRow(&header);
    EXPECT_EQ(grid.GetNumberRows(), 4) << "the last row given up goes";
    SetField(header, wlseg_field::Number, 2);
    grid.AddSegmentRow(&header);
    EXPECT_EQ(std::string(grid.QuickGetText(1, 1)), "") << "an earlier one is blanked";
    EXPECT_EQ(std::string(grid.QuickGetText(0, 1)), ">>>");
    SetField(header, wlseg_field::Discarded, 0);
    SetField(header, wlseg_field::Number, 0x7FFFFFFF);
    grid.AddSegmentRow(&header);
    EXPECT_EQ(grid.GetNumberRows(), 4) << "a number the file cannot hold adds nothing";
}

} // namespace
