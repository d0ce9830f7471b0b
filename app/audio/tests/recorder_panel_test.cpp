// What both recorder windows show for the recorder's state: the status lamp, the file status,
// the segment's message text and its trunking ID.
#include "audio/recorder_panel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace recorder_panel;

// Copies the value's raw bytes, so the offset needs no alignment. Callers name T because it fixes
// how many bytes are written: a DWORD at 4 fills bytes 4 to 7.
template <typename T> void Put(dal& record, std::size_t offset, T value) {
    std::memcpy(record.bytes + offset, &value, sizeof value);
}

// Writes the terminating zero too and checks no bounds, so a text must end before the next field
// used. "SIMVHF-1" at 33 takes nine bytes, up to 41, clear of the text at 53.
void PutText(dal& record, std::size_t offset, const char* text) {
    std::strcpy(reinterpret_cast<char*>(record.bytes + offset), text);
}

// The hold flag decides the caption in state 0 alone: 1 gives REC, 0 gives MON. State 4 is shown
// as MON even with the flag set.
TEST(RecorderPanelTest, StatusLampFollowsTheState) {
    const Colour red{255, 0, 0}, white{255, 255, 255}, yellow{255, 255, 0}, black{0, 0, 0};
    const struct {
        BYTE state, hold;
        bool known;
        const char* caption;
        Colour lamp, text;
    } cases[] = {
        {0, 1, true, "REC", red, white},           {0, 0, true, "MON", yellow, black},
        {1, 0, true, "PAU", {0, 255, 0}, black},   {2, 0, true, "SAD", {0, 255, 128}, black},
        {3, 0, true, "DSP", {0, 255, 255}, black}, {4, 1, true, "MON", yellow, black},
        {5, 0, true, "REC", red, white},           {6, 0, false, "", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.state));
        const Lamp lamp = StatusLamp(c.state, c.hold);
        EXPECT_EQ(lamp.known, c.known);
        // For a state without a lamp only the known flag is promised, so its caption and colours
        // are not compared.
        if (!c.known) continue;
        EXPECT_EQ(lamp.caption, c.caption);
        EXPECT_EQ(lamp.lamp, c.lamp);
        EXPECT_EQ(lamp.text, c.text);
    }
}

TEST(RecorderPanelTest, FileStatusTexts) {
    const struct {
        int value;
        bool setsLabel;
        const char* label;
        const char* messageStart;
    } cases[] = {
        {0, true, "", "Please select a recording file\r\n"},
        {1, true, "SIMVHF-1_AUDIO", ""},
        {2, true, "*** NEW FILE PENDING ***", "A new recording file will be\r\n"},
        {3, false, "", "WARNING: the audio compression\r\n"},
    };
    // Value 1 labels the file by its bare name, without folder or extension. Value 3 warns but
    // leaves the label as it stands, so its label is not compared.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const FileStatus status = FileStatusFor(c.value, "/data/docs/SIMVHF-1_AUDIO.QWQ");
        EXPECT_EQ(status.setsLabel, c.setsLabel);
        if (c.setsLabel) {
            EXPECT_EQ(status.label, c.label);
        }
        // rfind with position 0 can match only at the start, which makes this a prefix test. The
        // empty prefix of value 1 accepts any message.
        EXPECT_EQ(status.message.rfind(c.messageStart, 0), 0u) << status.message;
    }
}

TEST(RecorderPanelTest, MessageTextComposesTheSegment) {
    dal record{};
    // The frequency is in Hz: 155475000 reads as 155.4750 in MHz. Further down, 7100000 with the
    // third argument false reads as 7100.000 in kHz.
    Put<DWORD>(record, 4, 155475000);
    PutText(record, 53, "County Fire");
    PutText(record, 153, "Dispatch");
    PutText(record, 33, "SIMVHF-1");
    EXPECT_EQ(MessageText(&record, "Hit", true, false),
              "County Fire\r\nDispatch\r\n155.4750\r\nHit - SIMVHF-1");
    EXPECT_EQ(MessageText(&record, nullptr, true, false), "County Fire\r\nDispatch\r\n155.4750\r\nSIMVHF-1");
    // The disk space warning takes the place of the whole text, segment included.
    EXPECT_EQ(MessageText(&record, nullptr, true, true),
              "RECORDING STOPPED\r\nFREE DISK SPACE BELOW\r\nMINIMUM.");
    Put<DWORD>(record, 4, 7100000);
    EXPECT_EQ(MessageText(&record, nullptr, false, false), "County Fire\r\nDispatch\r\n7100.000\r\nSIMVHF-1");
    Put<DWORD>(record, 4, 0);
    EXPECT_EQ(MessageText(&record, "Hit", true, false), "") << "frequency 0 clears the text";
    EXPECT_EQ(MessageText(nullptr, "Hit", true, false), "");
}

TEST(RecorderPanelTest, IdPresentationByType) {
    struct Case {
        const char* name;
        BYTE type;
        DWORD id;
        BYTE block, fleet, subfleet, size;
        int motorola, edacs;
        const char* caption;
        const char* text;
        double number;
        int decimals;
    };
    // Some rows worked out: LTR packs 1, 5 and 17 at bits 13, 8 and 0, printed as 1, 05 and 017.
    // PL counts tenths, so 1000 is 100.0. DPL prints the low nine bits in octal, 0x1FF giving 777.
    // EDACS style 2 splits into 9, 12 and 5, shown as 9.125. PPT puts the bits above 16 before the
    // dash, 0x2FFFF giving 2, and the whole id after it.
    const Case cases[] = {
        {"Type II", 2, 4660, 0, 0, 0, 0, 0, 0, "Type II", "4660", 4660, 0},
        {"Type II style 2", 2, 4660, 0, 0, 0, 0, 2, 0, "Type II", "800291", 800291, 0},
        {"Type I size 0 is Type II", 1, 77, 0, 0, 0, 0, 0, 0, "Type II", "77", 77, 0},
        {"Type I size 1", 1, 0, 5, 130, 6, 1, 0, 0, "Type I", "5002.2", 5002.2, 1},
        {"Type I size 4", 1, 0, 3, 9, 20, 4, 0, 0, "Type I", "300.04", 300.04, 2},
        {"Type I size 14", 1, 0, 7, 9, 18, 14, 0, 0, "Type I", "000.02", 0.02, 2},
        {"Type I size 16", 1, 0, 7, 9, 18, 16, 0, 0, "ID Code", "", 0, 0},
        {"LTR", 3, (1u << 13) | (5u << 8) | 17u, 0, 0, 0, 0, 0, 0, "LTR", "105017", 105017, 0},
        {"PL", 4, 1000, 0, 0, 0, 0, 0, 0, "PL", "100.0", 100.0, 1},
        {"DPL", 5, 0x1FF | 0x200, 0, 0, 0, 0, 0, 0, "DPL", "777", 777, 0},
        {"EDACS", 6, 1234, 0, 0, 0, 0, 0, 0, "EDACS", "1234", 1234, 0},
        {"EDACS style 2", 8, (9u << 7) | (12u << 3) | 5u, 0, 0, 0, 0, 0, 2, "EDACS", "9.125", 9.125, 3},
        {"PPT", 11, 0x2FFFF, 0, 0, 0, 0, 0, 0, "PPT", "2-196607", 2, 0},
        {"unknown", 9, 55, 0, 0, 0, 0, 0, 0, "ID Code", "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A zeroed record for each case keeps one row's bytes out of the next.
        dal record{};
        Put<DWORD>(record, 16, c.id);
        record.bytes[22] = c.block;
        record.bytes[23] = c.fleet;
        record.bytes[24] = c.subfleet;
        record.bytes[25] = c.size;
        record.bytes[26] = c.type;
        const IdView view = PresentId(record, c.motorola, c.edacs);
        EXPECT_EQ(view.caption, c.caption);
        // The text and the number are checked apart because they can differ: PPT shows "2-196607"
        // but its number is 2, and size 14 shows "000.02" for 0.02.
        EXPECT_EQ(view.text, c.text);
        EXPECT_DOUBLE_EQ(view.number, c.number);
        EXPECT_EQ(view.decimals, c.decimals);
    }
}

} // namespace
