// Recording files: the layout, the chain walk, its checks against damaged and lying files,
// the in-place rewrite, and moving the play position.
#include "dravik/audio_file.h"

#include "testing/file_contents.h"
#include "testing/temporary_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::string_literals;

namespace {

// Fields not set here stay zero. Kind 2 is what the layout test reads back from the file.
dal Record(DWORD frequency, const std::string& text1) {
    dal record{};
    SetField(record, dal_field::Kind, 2);
    SetField(record, dal_field::Frequency, frequency);
    SetText(record.bytes, dal_field::Text1, text1);
    return record;
}

// The stream is a temporary, so it is flushed and closed at the end of the statement and the file
// can be opened on the next line.
void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Puts the value together byte by byte, whatever the host's byte order. The cast to BYTE keeps a
// char of 0x80 or more from being sign-extended into the higher bytes. The offset is not checked,
// so four bytes must lie there.
DWORD Le32(const std::string& bytes, std::size_t offset) {
    DWORD value = 0;
    for (int i = 0; i < 4; ++i)
        value |= DWORD(BYTE(bytes[offset + i])) << (8 * i);
    return value;
}

// The counterpart of Le32, used to damage a file image at a known offset before WriteAll puts it
// on disk. It overwrites in place and does not lengthen the string.
void PutLe32(std::string& bytes, std::size_t offset, DWORD value) {
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char(BYTE(value >> (8 * i)));
}

class AudioFileTest : public TemporaryHomeTest {
protected:
    // Three segments of 100, 0 and 301 bytes at 8000 bytes per second.
    std::string WriteGolden() {
        // The positions used throughout follow from these lengths. The first header is at 50,
        // after 32 bytes of file header and 18 of format; each segment header takes 249 bytes. So
        // the second is at 50 + 249 + 100 = 399, the third at 399 + 249 + 0 = 648, and the file
        // ends at 648 + 249 + 301 = 1198.
        const std::string path = home_.DataPath("golden.qwq");
        CAudioFile file;
        EXPECT_EQ(file.Open(path, PcmFormat(8000, 8)), AUDIO_FILE_OK);
        const std::vector<BYTE> audio(301, 0x55);
        const DWORD lengths[] = {100, 0, 301};
        DWORD number = 1;
        for (DWORD length : lengths) {
            EXPECT_EQ(
                file.SegmentStart(Record(146520000 + number, "Segment " + std::to_string(number)), number),
                AUDIO_FILE_OK);
            // Appending zero bytes has to succeed as well: the second segment is a header with no
            // audio behind it.
            EXPECT_EQ(file.SegmentAppend(audio.data(), length), AUDIO_FILE_OK);
            file.SegmentEnd();
            ++number;
        }
        // The CAudioFile is destroyed on return, so callers read a file that no writer holds open.
        return path;
    }
    // Follows the chain with the free function on a descriptor of its own, apart from the index
    // that CAudioFile builds on opening. The end is the limit the walk may not pass, usually the
    // file's size.
    std::vector<DWORD> Walk(const std::string& path, DWORD end) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        std::vector<DWORD> positions;
        WalkSegmentChain(fd, AUDIO_FILE_HEADER_BYTES + WAVE_FORMAT_BYTES, end,
                         [&](DWORD position, const wlseg&) {
                             positions.push_back(position);
                             // True asks for the next segment.
                             return true;
                         });
        ::close(fd);
        return positions;
    }
};

TEST_F(AudioFileTest, AWrittenFileCarriesEveryFieldAtItsOffset) {
    const std::string bytes = FileContents(WriteGolden());
    EXPECT_EQ(Le32(bytes, 0), AUDIO_FILE_MAGIC);
    EXPECT_EQ(Le32(bytes, 4), AUDIO_FILE_VERSION);
    EXPECT_EQ(Le32(bytes, 8), bytes.size()) << "the data end";
    // The word at 12 counts from the end of the 32-byte file header: 18 for the format block, and
    // 18 + 32 = 50.
    const DWORD first = Le32(bytes, 12) + 32;
    EXPECT_EQ(first, 50u) << "directly after the wave format block";
    EXPECT_EQ(Le32(bytes, 32 + 8), 8000u) << "nAvgBytesPerSec";
    EXPECT_EQ(Le32(bytes, first + 0), first) << "SelfOffset";
    EXPECT_EQ(Le32(bytes, first + 8), 100u) << "AudioBytes";
    EXPECT_EQ(Le32(bytes, first + 26), 1u) << "Number";
    EXPECT_EQ(Le32(bytes, first + 30), 2u) << "Kind";
    EXPECT_EQ(Le32(bytes, first + 34), 146520001u) << "Frequency";
    // The s suffix keeps the NUL in the literal, so ten bytes are compared: nine characters and
    // the terminator.
    EXPECT_EQ(bytes.substr(first + 83, 10), "Segment 1\0"s.substr(0, 10));
    EXPECT_GE(BYTE(bytes[first + 233]), 1) << "Check lies in 1..9 for the catalog's look-ahead";
    EXPECT_LE(BYTE(bytes[first + 233]), 9);
    const DWORD second = first + 249 + 100;
    EXPECT_EQ(Le32(bytes, second), second);
    EXPECT_EQ(Le32(bytes, second + 249), second + 249) << "AudioBytes 0: the next header follows directly";
}

TEST_F(AudioFileTest, TextsLongerThanTheirFieldEndWithANulInsideIt) {
    // Text1 holds 50 bytes. Of the 80 characters 49 are kept, and the byte at index 49 is the NUL.
    dal record{};
    SetText(record.bytes, dal_field::Text1, std::string(80, 'x'));
    EXPECT_EQ(record.bytes[dal_field::Text1.offset + 49], 0);
    EXPECT_EQ(GetText(record.bytes, dal_field::Text1), std::string(49, 'x'));
    EXPECT_EQ(record.bytes[dal_field::Text2.offset], 0) << "nothing runs into the next field";

    // A caller's record without a NUL still gets one in the file.
    std::memset(record.bytes + dal_field::Radio.offset, 'R', 20);
    CAudioFile file;
    ASSERT_EQ(file.Open(home_.DataPath("texts.qwq"), PcmFormat(8000, 8)), AUDIO_FILE_OK);
    // SegmentStart copies the record's texts into the segment header. The 20 bytes of 'R' leave no
    // room for a terminator, so the last one gives way and 19 remain.
    ASSERT_EQ(file.SegmentStart(record, 1), AUDIO_FILE_OK);
    EXPECT_EQ(GetText(file.CurrentHeader().bytes, wlseg_field::Radio), std::string(19, 'R'));
}

TEST_F(AudioFileTest, SegmentLengthsAndInfoTexts) {
    struct Case {
        DWORD bytes, rate, seconds;
    };
    // Seconds are rounded up: 8001 bytes at 8000 take 2. A rate of 0, which a damaged format block
    // could hold, counts as 1 instead of dividing by zero, so 7 bytes give 7.
    for (const Case c : {Case{0, 8000, 0}, Case{8000, 8000, 1}, Case{8001, 8000, 2}, Case{7, 0, 7}})
        EXPECT_EQ(SegmentSeconds(c.bytes, c.rate), c.seconds) << c.bytes << " at " << c.rate;

    // Outer spaces are trimmed, and the empty Text2 is left out together with its separator.
    wlseg header{};
    SetText(header.bytes, wlseg_field::Text1, "  County Fire ");
    SetText(header.bytes, wlseg_field::Text3, "Dispatch");
    EXPECT_EQ(SegmentInfoText(header), "County Fire, Dispatch");
}

TEST_F(AudioFileTest, TheChainWalkListsEverySegmentAndAnEmptyFileNone) {
    const std::string path = WriteGolden();
    const auto positions = Walk(path, DWORD(FileContents(path).size()));
    EXPECT_EQ(positions, (std::vector<DWORD>{50, 50 + 249 + 100, 50 + 2 * 249 + 100}));

    CAudioFile empty;
    ASSERT_EQ(empty.Open(home_.DataPath("empty.qwq"), PcmFormat(8000, 8)), AUDIO_FILE_OK);
    empty.Close();
    CAudioFile reopened;
    // Asks for a format of 32000 bytes per second, so the 8000 found below can only come from the
    // file.
    ASSERT_EQ(reopened.Open(home_.DataPath("empty.qwq"), PcmFormat(16000, 16)), AUDIO_FILE_OK);
    EXPECT_EQ(reopened.SegmentCount(), 0u);
    EXPECT_EQ(reopened.Format().nAvgBytesPerSec, 8000u) << "an existing file keeps its own format";
}

TEST_F(AudioFileTest, AFileCutAtAnyLengthOpensWithTheWholeSegmentsBeforeTheCut) {
    const std::string golden = FileContents(WriteGolden());
    // Where each segment ends: 399, 648 and 1198. A segment counts as whole once the cut lies at
    // or after its end.
    const std::vector<std::size_t> ends = {50 + 249 + 100, 50 + 249 + 100 + 249, golden.size()};
    const std::string path = home_.DataPath("cut.qwq");
    for (std::size_t length = 0; length < golden.size(); ++length) {
        SCOPED_TRACE("cut at " + std::to_string(length));
        WriteAll(path, golden.substr(0, length));
        CAudioFile file;
        const int status = file.Open(path, PcmFormat(8000, 8), true);
        EXPECT_EQ(FileContents(path).size(), length) << "a file opened to play is left as it is";
        if (length < 50) { // not even the header and format
            EXPECT_NE(status, AUDIO_FILE_OK);
            continue;
        }
        ASSERT_EQ(status, AUDIO_FILE_OK);
        // A cut at 700, for example, lies inside the third header. Two ends are at or below it, so
        // two segments are listed and the data end is 648.
        const std::size_t whole = std::size_t(
            std::count_if(ends.begin(), ends.end(), [&](std::size_t end) { return end <= length; }));
        EXPECT_EQ(file.SegmentCount(), whole);
        EXPECT_EQ(file.DataEnd(), whole ? ends[whole - 1] : 50u);
        // Dropped bytes are measured from the data end in the file header, which still says 1198,
        // and not from the shortened size. The cut at 700 gives 1198 - 648 = 550.
        EXPECT_EQ(file.DroppedOnOpen(), golden.size() - file.DataEnd());
        // The catalog walks to the file's size.
        for (DWORD position : Walk(path, DWORD(length)))
            EXPECT_LE(position + 249, length);
    }
}

// The write observer is a plain function with no argument for a destination, so the test points
// this at its own vector before installing it and removes the observer before the vector goes.
std::vector<std::string>* recorded_states = nullptr;

void RecordState(int fd, bool synced) {
    // A sync changes no bytes, so only writes add a state.
    if (synced) return;
    struct stat info {};
    ::fstat(fd, &info);
    // Copies the whole file as it stands after this write. pread takes its own offset, so the
    // writer's file position is not disturbed.
    std::string bytes(std::size_t(info.st_size), '\0');
    if (::pread(fd, bytes.data(), bytes.size(), 0) == ssize_t(bytes.size()))
        recorded_states->push_back(bytes);
}

TEST_F(AudioFileTest, ACrashAfterAnyWriteOfASegmentLeavesEveryWholeSegmentPlayableAndTheFileAppendable) {
    const std::string path = WriteGolden();
    const std::string golden = FileContents(path);
    std::vector<std::string> states;
    recorded_states = &states;
    // Installed after the golden file is written, so the states begin with the fourth segment's
    // first write.
    CAudioFile::SetWriteObserver(RecordState);
    // 277 is the 200 and 77 bytes appended below. The pattern i * 7 repeats only after 256 bytes,
    // so audio read from a wrong offset would not match.
    std::vector<BYTE> audio(277);
    for (std::size_t i = 0; i < audio.size(); ++i)
        audio[i] = BYTE(i * 7);
    {
        CAudioFile file;
        ASSERT_EQ(file.Open(path, PcmFormat(8000, 8)), AUDIO_FILE_OK);
        ASSERT_EQ(file.SegmentStart(Record(146520004, "Segment 4"), 4), AUDIO_FILE_OK);
        ASSERT_EQ(file.SegmentAppend(audio.data(), 200), AUDIO_FILE_OK);
        ASSERT_EQ(file.SegmentAppend(audio.data() + 200, 77), AUDIO_FILE_OK);
        file.SegmentEnd();
    }
    CAudioFile::SetWriteObserver(nullptr);
    ASSERT_GE(states.size(), 8u) << "header, data end; audio, count, data end, twice";

    const std::string crashed = home_.DataPath("crashed.qwq");
    for (std::size_t k = 0; k < states.size(); ++k) {
        SCOPED_TRACE("stopped after write " + std::to_string(k + 1));
        WriteAll(crashed, states[k]);
        CAudioFile file;
        ASSERT_EQ(file.Open(crashed, PcmFormat(8000, 8), true), AUDIO_FILE_OK);
        // The fourth segment is listed only once its header is written and the data end has moved
        // past it. After the first write there is a header but still the old data end, so three is
        // right as well.
        ASSERT_GE(file.SegmentCount(), 3u);
        ASSERT_LE(file.SegmentCount(), 4u);
        // Every whole segment plays its own audio.
        const DWORD expected[] = {100, 0, 301};
        for (int n = 0; n < 3; ++n) {
            // Seeks by the position the index reports; the lengths read must be those of the
            // golden segments, whatever state the fourth was left in.
            ASSERT_EQ(file.SeekSegment(file.SegmentPositions()[std::size_t(n)]), AUDIO_FILE_OK);
            BYTE buffer[512];
            EXPECT_EQ(file.ReadAudio(buffer, sizeof buffer), expected[n]);
        }
        if (file.SegmentCount() == 4) {
            ASSERT_EQ(file.SeekSegment(file.SegmentPositions()[3]), AUDIO_FILE_OK);
            BYTE buffer[512];
            const DWORD got = file.ReadAudio(buffer, sizeof buffer);
            // The count may lag behind the audio by one append but has no value in between:
            // nothing, the first 200 bytes, or both appends.
            EXPECT_TRUE(got == 0 || got == 200 || got == 277) << got;
            EXPECT_TRUE(std::equal(buffer, buffer + got, audio.begin()));
        } else {
            EXPECT_EQ(file.DataEnd(), golden.size());
        }
        // The header of this very state gives the data end to measure from, since it moves from
        // write to write.
        EXPECT_EQ(file.DroppedOnOpen(), Le32(states[k], 8) - file.DataEnd());
        file.Close();

        // Recording goes on after the whole segments, and the result is whole again.
        const std::size_t segments = file.SegmentCount();
        ASSERT_EQ(file.Open(crashed, PcmFormat(8000, 8)), AUDIO_FILE_OK);
        // The count to compare with is taken from the opening for recording, the one the new
        // segment is added to.
        const std::size_t before = file.SegmentCount();
        ASSERT_EQ(file.SegmentStart(Record(146520005, "Segment 5"), 5), AUDIO_FILE_OK);
        ASSERT_EQ(file.SegmentAppend(audio.data(), 10), AUDIO_FILE_OK);
        file.SegmentEnd();
        file.Close();
        ASSERT_EQ(file.Open(crashed, PcmFormat(8000, 8), true), AUDIO_FILE_OK);
        EXPECT_EQ(file.SegmentCount(), before + 1);
        // Nothing dropped means that the data end and the chain agree again and no remains of the
        // interrupted segment are left between them.
        EXPECT_EQ(file.DroppedOnOpen(), 0u);
        (void)segments;
    }
}

TEST_F(AudioFileTest, APowerCutThatKeptTheDataEndButNotTheLastCountKeepsWhatTheCountTookIn) {
    const std::string path = WriteGolden();
    // The old end of the file, 1198, is where the fourth header will be written.
    const DWORD fourth = DWORD(FileContents(path).size());
    std::vector<BYTE> audio(600, 0x33);
    {
        CAudioFile file;
        ASSERT_EQ(file.Open(path, PcmFormat(8000, 8)), AUDIO_FILE_OK);
        ASSERT_EQ(file.SegmentStart(Record(146520004, "Segment 4"), 4), AUDIO_FILE_OK);
        ASSERT_EQ(file.SegmentAppend(audio.data(), 200), AUDIO_FILE_OK);
        // 400 bytes, so that with the count left at 200 the uncounted rest is still longer than a
        // 249-byte header.
        ASSERT_EQ(file.SegmentAppend(audio.data() + 200, 400), AUDIO_FILE_OK);
        file.SegmentEnd();
    }
    const std::string whole = FileContents(path);
    // The count of each append lost, in turn, with the data end of the last one kept: more
    // audio past the count than a segment header's length.
    for (DWORD lostCount : {0u, 200u}) {
        SCOPED_TRACE("count left at " + std::to_string(lostCount));
        // Each turn starts from the undamaged image, because the recording at the end of the turn
        // changes the file.
        std::string bytes = whole;
        PutLe32(bytes, fourth + 8, lostCount);
        WriteAll(path, bytes);
        // The complete file is 1198 + 249 + 600 = 2047 bytes long. A count of 0 keeps 1447 of them
        // and drops 600; a count of 200 keeps 1647 and drops 400.
        const DWORD kept = fourth + WLSEG_BYTES + lostCount;
        {
            CAudioFile file;
            ASSERT_EQ(file.Open(path, PcmFormat(8000, 8), true), AUDIO_FILE_OK);
            ASSERT_EQ(file.SegmentCount(), 4u);
            EXPECT_EQ(file.DataEnd(), kept);
            EXPECT_EQ(file.DroppedOnOpen(), DWORD(whole.size()) - kept);
            ASSERT_EQ(file.SeekSegment(fourth), AUDIO_FILE_OK);
            BYTE buffer[1024];
            // The buffer would hold the uncounted audio too, so the result shows that reading
            // stops at the count.
            EXPECT_EQ(file.ReadAudio(buffer, sizeof buffer), lostCount);
        }
        // Recording goes on where the whole segments end.
        CAudioFile file;
        // Opened for recording, the file takes the fifth header at the kept end, over the
        // uncounted audio. Left after that audio, the header would not be found by the chain.
        ASSERT_EQ(file.Open(path, PcmFormat(8000, 8)), AUDIO_FILE_OK);
        ASSERT_EQ(file.SegmentStart(Record(146520005, "Segment 5"), 5), AUDIO_FILE_OK);
        ASSERT_EQ(file.SegmentAppend(audio.data(), 10), AUDIO_FILE_OK);
        file.SegmentEnd();
        file.Close();
        ASSERT_EQ(file.Open(path, PcmFormat(8000, 8), true), AUDIO_FILE_OK);
        EXPECT_EQ(file.SegmentCount(), 5u);
        EXPECT_EQ(file.DroppedOnOpen(), 0u);
    }
}

// What a sync made durable stays; of the writes since, a power cut may keep the last data end
// and lose every count. A long segment written in blocks of any size must still open then.
struct DurableCount {
    // File offset of the watched segment's four-byte AudioBytes.
    DWORD countAt;
    DWORD synced = 0;             // the count as the last sync left it
    std::vector<DWORD> lostCount; // per state: the count a power cut right after it may leave
};
DurableCount* durable_count = nullptr;

// Called after each write and each sync. A sync makes the count now in the file the durable one; a
// write stores the file's state together with the last durable count. Both lists grow in step, so
// index k means the same moment in each.
void RecordDurableCount(int fd, bool synced) {
    BYTE count[4];
    // While the file is still too short to hold the count there is nothing to watch, and neither
    // list grows.
    if (::pread(fd, count, 4, off_t(durable_count->countAt)) != 4) return;
    if (synced) {
        durable_count->synced = GetField(count, {0, 4});
        return;
    }
    RecordState(fd, false);
    durable_count->lostCount.push_back(durable_count->synced);
}

TEST_F(AudioFileTest, ALongSegmentCutByAPowerFailureAtAnyWriteStillOpens) {
    const std::string path = WriteGolden();
    const std::string golden = FileContents(path);
    const DWORD fourth = DWORD(golden.size());
    // More than twice what may stay unsynced, so the writer has to sync on the way, even when the
    // whole audio comes in a single append.
    const std::vector<BYTE> audio(2 * AUDIO_FILE_MAX_UNSYNCED_BYTES + 5, 0x44);
    // Blocks of a little over half the limit do not end on it: two of them pass it by 34 bytes.
    // The other size hands over the audio in one call, so the limit has to be kept inside
    // SegmentAppend too.
    for (DWORD each : {AUDIO_FILE_MAX_UNSYNCED_BYTES / 2 + 17, DWORD(audio.size())}) {
        SCOPED_TRACE("appended " + std::to_string(each) + " bytes at a time");
        WriteAll(path, golden);
        std::vector<std::string> states;
        recorded_states = &states;
        // The durable count starts at 0, the value a new header carries before any audio.
        DurableCount watch{fourth + wlseg_field::AudioBytes.offset, 0, {}};
        durable_count = &watch;
        CAudioFile::SetWriteObserver(RecordDurableCount);
        {
            CAudioFile file;
            ASSERT_EQ(file.Open(path, PcmFormat(8000, 8)), AUDIO_FILE_OK);
            ASSERT_EQ(file.SegmentStart(Record(146520004, "Segment 4"), 4), AUDIO_FILE_OK);
            // The last block is shortened to what remains, since the audio is not a multiple of
            // the block size.
            for (DWORD done = 0; done < audio.size(); done += each)
                ASSERT_EQ(file.SegmentAppend(audio.data() + done,
                                             std::min<DWORD>(each, DWORD(audio.size()) - done)),
                          AUDIO_FILE_OK);
        }
        // Taken out before states and watch end with this turn, as both globals point at them. It
        // comes after the file is destroyed, so writes made on closing would be recorded as well.
        CAudioFile::SetWriteObserver(nullptr);
        const std::string crashed = home_.DataPath("long.qwq");
        for (std::size_t k = 1; k < states.size(); ++k) { // from the fourth segment's data end on
            SCOPED_TRACE("power cut after write " + std::to_string(k + 1));
            std::string bytes = states[k];
            // Combines the worst of both: the newest audio and data end with the count of the last
            // sync. The gap between them has to stay within what Open accepts.
            PutLe32(bytes, watch.countAt, watch.lostCount[k]);
            WriteAll(crashed, bytes);
            CAudioFile file;
            ASSERT_EQ(file.Open(crashed, PcmFormat(8000, 8), true), AUDIO_FILE_OK);
            EXPECT_EQ(file.SegmentCount(), 4u);
            EXPECT_EQ(file.DataEnd(), fourth + WLSEG_BYTES + watch.lostCount[k]);
        }
    }
}

// The last count lags with audio behind it, and the data end lies further on in a sparse file
// (zeros cost no disk): past what an interrupted recording can leave, the gap is not searched
// for headers but the file refused at once, even near the 4 GiB end of 32-bit positions.
TEST_F(AudioFileTest, ADataEndFurtherPastTheLastCountThanARecordingLeavesIsRefused) {
    const std::string golden = FileContents(WriteGolden());
    const DWORD third = 50 + 2 * 249 + 100;
    // 648 + 249 + 1 = 898, the data end expected when the file is accepted.
    const DWORD counted = third + 249 + 1; // the third segment's count keeps 1 of its 301 bytes
    struct Case {
        const char* what;
        std::uint64_t dataEnd;
        int status;
    };
    const Case cases[] = {
        {"the most a recording leaves unsynced", counted + AUDIO_FILE_MAX_UNSYNCED_BYTES, AUDIO_FILE_OK},
        {"a byte more", counted + AUDIO_FILE_MAX_UNSYNCED_BYTES + 1, AUDIO_FILE_E_DATA_END},
        {"a megabyte short of 4 GiB", 0xFFF00000u, AUDIO_FILE_E_DATA_END},
        {"where a 32-bit search by 64 KiB wraps", 0xFFFF0100u, AUDIO_FILE_E_DATA_END},
        {"the last position", 0xFFFFFFFFu, AUDIO_FILE_E_DATA_END},
    };
    const std::string path = home_.DataPath("far.qwq");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = golden;
        // Both words are changed: the count is lowered to 1 and the data end moved out, which
        // leaves the gap between 898 and the claimed end.
        PutLe32(bytes, third + 8, 1);
        PutLe32(bytes, 8, DWORD(c.dataEnd));
        WriteAll(path, bytes);
        // Lengthens the file to the claimed data end, so the outcome depends on the gap and not on
        // a file shorter than its header says.
        ASSERT_EQ(::truncate(path.c_str(), off_t(c.dataEnd)), 0);
        // Read-only comes first, so that opening meets the file as built; the opening for
        // recording may change one it accepts.
        for (bool readOnly : {true, false}) {
            CAudioFile file;
            EXPECT_EQ(file.Open(path, PcmFormat(8000, 8), readOnly), c.status) << "read-only " << readOnly;
            if (c.status == AUDIO_FILE_OK) {
                EXPECT_EQ(file.DataEnd(), counted);
                EXPECT_EQ(file.SegmentCount(), 3u);
            }
        }
        if (c.status != AUDIO_FILE_OK) {
            // Reads only the first 12 bytes, which include the data end at 8, because the file may
            // be almost 4 GiB long.
            std::string head(12, '\0');
            std::ifstream(path, std::ios::binary).read(head.data(), 12);
            EXPECT_EQ(Le32(head, 8), DWORD(c.dataEnd)) << "a refused file is not touched";
            EXPECT_FALSE(AudioFileRefusal(c.status).empty());
        }
    }
}

TEST_F(AudioFileTest, ADeviceOrAFifoIsNeverOpened) {
    const std::string fifo = home_.DataPath("recording.fifo");
    // Nobody holds the other end, and an ordinary blocking open of a FIFO waits for a peer. An
    // Open that did so would hang here instead of returning a status.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& path : {std::string("/dev/zero"), fifo}) {
        for (bool readOnly : {true, false}) {
            SCOPED_TRACE(path + (readOnly ? " to play" : " to record"));
            CAudioFile file;
            EXPECT_EQ(file.Open(path, PcmFormat(8000, 8), readOnly), AUDIO_FILE_E_OPEN);
        }
    }
}

// A link put under a recording's name by whoever may write the folder is never recorded
// through: the recording it leads to keeps every byte, and nothing is made where a link to
// nothing leads. Playing follows links, and so does recording through the user's own link in
// the user's own folder.
TEST_F(AudioFileTest, ARecordingIsNeverWrittenThroughALink) {
    const std::string mine = home_.DataPath("mine.wav");
    {
        // The block closes the file, so the bytes compared later are those of a finished
        // recording.
        CAudioFile file;
        ASSERT_EQ(file.Open(mine, PcmFormat(8000, 8), false), AUDIO_FILE_OK);
    }
    const std::string before = FileContents(mine);
    const std::string missing = home_.DataPath("missing.wav");
    const std::string shared = home_.DataPath("shared");
    ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
    // The mode given to mkdir is reduced by the umask; chmod sets it exactly and so makes the
    // folder one that others may write.
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
    for (const std::string& target : {mine, missing}) {
        SCOPED_TRACE(target);
        const std::string link = shared + "/link.wav";
        // Removes the link from the previous turn and not the file it points to. In the first turn
        // there is nothing to remove, which is no error.
        std::filesystem::remove(link);
        ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
        CAudioFile file;
        EXPECT_EQ(file.Open(link, PcmFormat(8000, 8), false), AUDIO_FILE_E_OPEN);
        // The refusal leaves the link in place: it is neither followed nor replaced by a new file.
        EXPECT_TRUE(std::filesystem::is_symlink(link));
    }
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_TRUE(FileContents(mine) == before);
    const std::string link = home_.DataPath("link.wav");
    std::filesystem::remove(link);
    ASSERT_EQ(::symlink(mine.c_str(), link.c_str()), 0);
    {
        CAudioFile player;
        EXPECT_EQ(player.Open(link, PcmFormat(8000, 8), true), AUDIO_FILE_OK)
            << "played through the user's link";
    }
    CAudioFile recorder;
    EXPECT_EQ(recorder.Open(link, PcmFormat(8000, 8), false), AUDIO_FILE_OK)
        << "recorded through the user's own link in the user's own folder";
    // Recording went to the file behind the link and did not put a regular file in its place.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
}

// A link at a folder's name on the way, in a folder others may change, leading to a folder of
// the user's: no recording is made there, and an existing one is opened neither for writing nor
// for playing (where it leads is someone else's choice).
TEST_F(AudioFileTest, ARecordingIsNeverWrittenThroughALinkAtAFolderOnTheWay) {
    const std::string shared = home_.DataPath("shared");
    const std::string mine = home_.DataPath("mine");
    for (const std::string& folder : {shared, mine})
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
    {
        CAudioFile file;
        ASSERT_EQ(file.Open(mine + "/kept.wav", PcmFormat(8000, 8), false), AUDIO_FILE_OK);
    }
    const std::string before = FileContents(mine + "/kept.wav");
    const std::string sub = shared + "/sub";
    ASSERT_EQ(::symlink(mine.c_str(), sub.c_str()), 0);
    // Run as root, the link would belong to root. lchown gives the link itself, not the folder
    // behind it, to another user, which needs root's rights; other users keep their own link in
    // the shared folder.
    if (::geteuid() == 0) {
        ASSERT_EQ(::lchown(sub.c_str(), 4242, 4242), 0);
    }
    // One name exists behind the link and one does not, so both opening and creating are covered.
    for (const char* name : {"kept.wav", "new.wav"}) {
        SCOPED_TRACE(name);
        CAudioFile file;
        EXPECT_EQ(file.Open(sub + "/" + name, PcmFormat(8000, 8), false), AUDIO_FILE_E_OPEN);
    }
    EXPECT_FALSE(std::filesystem::exists(mine + "/new.wav")) << "nothing is made where the link leads";
    EXPECT_TRUE(FileContents(mine + "/kept.wav") == before);
    CAudioFile player;
    EXPECT_EQ(player.Open(sub + "/kept.wav", PcmFormat(8000, 8), true), AUDIO_FILE_E_OPEN)
        << "nor is it played through the link";
    // The same recording opens by its direct path, so the refusal before was due to the link and
    // not to the file.
    EXPECT_EQ(player.Open(mine + "/kept.wav", PcmFormat(8000, 8), true), AUDIO_FILE_OK);
}

TEST_F(AudioFileTest, DamagedAndLyingFilesAreRefused) {
    const std::string golden = FileContents(WriteGolden());
    const DWORD second = 50 + 249 + 100;
    // Each case overwrites one little-endian word of the golden file and names the status that
    // Open must give.
    struct Case {
        const char* what;
        std::size_t offset;
        DWORD value;
        int status;
    };
    const Case cases[] = {
        {"bad magic", 0, 535354, AUDIO_FILE_E_NOT_QWQ},
        {"version 2", 4, 2, AUDIO_FILE_E_NOT_QWQ},
        {"chain base before the format", 12, 0, AUDIO_FILE_E_CHAIN},
        {"wrong SelfOffset", second, second + 1, AUDIO_FILE_E_CHAIN},
        {"AudioBytes past the end", second + 8, 0x7FFFFFFF, AUDIO_FILE_E_CHAIN},
        // Segments follow the one whose count is short: damage, not a cut recording.
        {"a short count with segments after it", 50 + 8, 40, AUDIO_FILE_E_CHAIN},
        // 32-bit arithmetic would come back to this very header and walk it for ever.
        {"wrapping AudioBytes", second + 8, DWORD(0x100000000ull - 249), AUDIO_FILE_E_CHAIN},
    };
    const std::string path = home_.DataPath("damaged.qwq");
    for (const Case& c : cases) {
        std::string bytes = golden;
        PutLe32(bytes, c.offset, c.value);
        WriteAll(path, bytes);
        CAudioFile file;
        // Opened for recording, where Open could cut or extend the file; the comparison below
        // shows that a refusal comes before any write.
        EXPECT_EQ(file.Open(path, PcmFormat(8000, 8)), c.status) << c.what;
        EXPECT_EQ(FileContents(path), bytes) << c.what << ": never appended to";
    }

    // A wrong SelfOffset ends the index at the previous segment even though later data is good.
    std::string bytes = golden;
    PutLe32(bytes, second, second + 1);
    WriteAll(path, bytes);
    EXPECT_EQ(Walk(path, DWORD(bytes.size())), std::vector<DWORD>{50});
    // Puts the right SelfOffset back, so the count is the only fault left. 399 + 249 + (2^32 -
    // 249) is 399 again in 32 bits, and the walk ends without listing that header.
    PutLe32(bytes, second, second);
    PutLe32(bytes, second + 8, DWORD(0x100000000ull - 249));
    WriteAll(path, bytes);
    EXPECT_EQ(Walk(path, DWORD(bytes.size())), std::vector<DWORD>{50}) << "the walk ends instead of looping";
}

TEST_F(AudioFileTest, ARewriteInPlaceChecksThePositionAndKeepsTheHandlesOffset) {
    const std::string path = WriteGolden();
    const std::string before = FileContents(path);
    const DWORD dataEnd = DWORD(before.size());
    const int fd = ::open(path.c_str(), O_RDWR);
    ASSERT_GE(fd, 0);
    ::lseek(fd, 77, SEEK_SET);
    // 0 lies before the first segment, 51 is one byte into a header, so the SelfOffset read there
    // does not match, and the last lies past the data end.
    for (DWORD bad : {0u, 51u, dataEnd + 1})
        EXPECT_NE(RewriteSegmentField(fd, path, bad, dataEnd, wlseg_field::Invert, 1500), AUDIO_FILE_OK)
            << bad;
    EXPECT_EQ(FileContents(path), before) << "a refused rewrite changes nothing";
    ASSERT_EQ(RewriteSegmentField(fd, path, 50, dataEnd, wlseg_field::Invert, 1500), AUDIO_FILE_OK);
    // A seek by 0 from the current position only reports it. A recorder sharing this handle relies
    // on its offset, so the rewrite must leave it alone.
    EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 77) << "the handle is where it was";
    ::close(fd);
    const std::string after = FileContents(path);
    // Invert takes two bytes, low byte first: 1500 is 220 + 5 * 256, so 220 is at 238 and 5 at
    // 239.
    EXPECT_EQ(BYTE(after[50 + 238]) | BYTE(after[50 + 239]) << 8, 1500);
    EXPECT_EQ(after.substr(0, 50 + 238), before.substr(0, 50 + 238)) << "only the one field changed";
    EXPECT_EQ(after.substr(50 + 240), before.substr(50 + 240));
}

TEST_F(AudioFileTest, AHeaderWrittenBackKeepsTheWritersLength) {
    const std::string path = WriteGolden();
    CAudioFile file;
    ASSERT_EQ(file.Open(path, PcmFormat(8000, 8)), AUDIO_FILE_OK);
    wlseg header;
    ASSERT_TRUE(file.ReadHeader(50, &header));
    SetField(header, wlseg_field::Flags, 1);
    SetField(header, wlseg_field::AudioBytes, 5); // a stale or hostile copy
    // The copy says where it belongs through its SelfOffset. Its AudioBytes must not reach the
    // file: with 5 the next header would be sought at 50 + 249 + 5 = 304 instead of 399, and the
    // chain would break there.
    ASSERT_EQ(file.SegmentHeaderWrite(&header, 2), AUDIO_FILE_OK);
    ASSERT_TRUE(file.ReadHeader(50, &header));
    EXPECT_EQ(GetField(header, wlseg_field::Flags), 1u);
    EXPECT_EQ(GetField(header, wlseg_field::AudioBytes), 100u);
    SetField(header, wlseg_field::SelfOffset, 51);
    // 51 is not where a segment starts, so the write is refused.
    EXPECT_NE(file.SegmentHeaderWrite(&header, 2), AUDIO_FILE_OK);
}

TEST_F(AudioFileTest, AppendingContinuesTheChainAndNumbersAfterTheLast) {
    const std::string path = WriteGolden();
    CAudioFile file;
    ASSERT_EQ(file.Open(path, PcmFormat(8000, 8)), AUDIO_FILE_OK);
    EXPECT_EQ(file.LastNumber(), 3u);
    const BYTE audio[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // LastNumber comes from the last segment in the file, which lets numbering go on after a
    // reopen.
    ASSERT_EQ(file.SegmentStart(Record(1, "four"), file.LastNumber() + 1), AUDIO_FILE_OK);
    ASSERT_EQ(file.SegmentAppend(audio, 10), AUDIO_FILE_OK);
    // Closed without SegmentEnd: the segment must still be complete, with the data end in the file
    // header past its audio.
    file.Close();
    const std::string bytes = FileContents(path);
    EXPECT_EQ(Walk(path, Le32(bytes, 8)).size(), 4u);
    EXPECT_EQ(bytes.substr(bytes.size() - 10), std::string(reinterpret_cast<const char*>(audio), 10));
}

TEST_F(AudioFileTest, PlayingStepsThroughSegmentsAndReadsExactlyTheirAudio) {
    const std::string path = WriteGolden();
    CAudioFile file;
    ASSERT_EQ(file.Open(path, PcmFormat(8000, 8), true), AUDIO_FILE_OK);
    EXPECT_EQ(file.PlayingSegment(), 50u);
    EXPECT_FALSE(file.HasPreviousSegment());
    BYTE buffer[9000];
    // The buffer is far larger than the segment, yet reading stops at the segment's 100 bytes and
    // does not run on into the next header. After that it returns 0 until the position is moved.
    EXPECT_EQ(file.ReadAudio(buffer, sizeof buffer), 100u);
    EXPECT_EQ(file.ReadAudio(buffer, sizeof buffer), 0u);
    ASSERT_EQ(file.NextSegment(), AUDIO_FILE_OK);
    EXPECT_EQ(file.PlayRemaining(), 0u);
    ASSERT_EQ(file.NextSegment(), AUDIO_FILE_OK);
    EXPECT_EQ(file.ReadAudio(buffer, sizeof buffer), 301u);
    // A failed step leaves the position on the third segment, which is why the step back below
    // arrives at number 2.
    EXPECT_NE(file.NextSegment(), AUDIO_FILE_OK);
    ASSERT_EQ(file.PreviousSegment(), AUDIO_FILE_OK);
    EXPECT_EQ(GetField(file.PlayingHeader(), wlseg_field::Number), 2u);
    EXPECT_EQ(file.SegmentStart(Record(1, "x"), 9), AUDIO_FILE_E_READ_ONLY);
}

} // namespace
