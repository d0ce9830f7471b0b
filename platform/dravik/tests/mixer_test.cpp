// The sound devices read from ALSA's process files, and the lookup of a line by name.
#include "dravik/mixer.h"

#include "testing/temporary_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Gives the mixer a folder of written files in place of the machine's own, so the results don't
// depend on its sound cards.
class MixerTest : public TemporaryHomeTest {
protected:
    void SetUp() override {
        folder_ = home_.Root() + "/asound";
        std::filesystem::create_directories(folder_);
    }
    // The folder is static in CMixer and outlives the test, so it must not keep pointing at this
    // temporary one.
    void TearDown() override { CMixer::SetSoundFolder(""); }
    // Two cards as ALSA lists them: a built-in one with playback only on its second device,
    // and a receiver's USB codec (its long name with a double blank) that captures.
    void WriteTwoCards() {
        // The unnamed streams close at the end of their statements, so both files are complete
        // before the mixer is pointed at them.
        std::ofstream(folder_ + "/cards")
            << " 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n"
               "                      HDA Intel PCH at 0xf7f10000 irq 32\n"
               " 1 [CODEC          ]: USB-Audio - USB AUDIO  CODEC\n"
               "                      Burr-Brown from TI USB AUDIO  CODEC at usb\n";
        std::ofstream(folder_ + "/pcm") << "00-00: ALC892 Analog : ALC892 Analog : playback 1 : capture 1\n"
                                           "00-01: ALC892 Digital : ALC892 Digital : playback 1\n"
                                           "01-00: USB Audio : USB Audio : playback 1 : capture 1\n"
                                           "garbage line\n";
        CMixer::SetSoundFolder(folder_);
    }
    std::string folder_;
};

TEST_F(MixerTest, DevicesAreListedWithTheirCardsAndDirections) {
    WriteTwoCards();
    // Three devices from four lines, since the line that doesn't parse is skipped. A line number
    // is the card shifted left by 24 plus the device: 00-01 gives 1 and 01-00 gives 1 << 24.
    ASSERT_EQ(CMixer::BuildAudioDeviceList(1), 3);
    const auto devices = CMixer::AudioDevices();
    EXPECT_EQ(devices[1].cardName, "HDA Intel PCH");
    EXPECT_EQ(devices[1].name, "ALC892 Digital");
    EXPECT_TRUE(devices[1].playback);
    EXPECT_FALSE(devices[1].capture);
    EXPECT_EQ(devices[1].Line(), 1);
    EXPECT_EQ(devices[2].cardName, "USB AUDIO  CODEC");
    EXPECT_EQ(devices[2].Line(), 1 << 24);
}

// Either the card's name or the device's name can match. The single blanks of "USB AUDIO CODEC"
// find the double blank in the card's name, but a longer name such as "USB Audio Filter" doesn't
// match its beginning. ALC892 Digital only plays, so asking for it as a microphone gives -1.
TEST_F(MixerTest, ALineIsFoundByNameWhateverItsCaseAndBlanksAndOnlyInItsDirection) {
    WriteTwoCards();
    struct Case {
        DWORD sourceType;
        const char* name;
        int line;
    };
    for (const Case c :
         {Case{MIXER_SOURCE_MICROPHONE, "USB AUDIO CODEC", 1 << 24},
          Case{MIXER_SOURCE_LINE, "usb audio", 1 << 24}, Case{MIXER_SOURCE_MICROPHONE, "ALC892 Digital", -1},
          Case{0x0004, "ALC892 Digital", 1}, Case{MIXER_SOURCE_MICROPHONE, "USB Audio Filter", -1},
          Case{MIXER_SOURCE_MICROPHONE, "", -1}, Case{MIXER_SOURCE_MICROPHONE, nullptr, -1}})
        EXPECT_EQ(CMixer::LocateLine(0, c.sourceType, c.name), c.line) << (c.name ? c.name : "(null)");
}

TEST_F(MixerTest, WithoutASoundCardThereAreNoDevicesAndNoLines) {
    CMixer::SetSoundFolder(folder_ + "/missing");
    EXPECT_EQ(CMixer::BuildAudioDeviceList(1), 0);
    EXPECT_TRUE(CMixer::AudioDevices().empty());
    EXPECT_EQ(CMixer::LocateLine(0, MIXER_SOURCE_MICROPHONE, "USB AUDIO CODEC"), -1);
}

} // namespace

namespace {

class MixerListTest : public MixerTest {};

// Two of the three devices capture and three play; the default output is an extra entry after
// them, which makes four.
TEST_F(MixerListTest, SettingsListsNameLinesByCardAndDeviceAndOutputsEndWithTheDefault) {
    WriteTwoCards();
    std::vector<MixerListEntry> inputs, outputs;
    CMixer::EnumerateInputs(inputs, "Veltrim.ini");
    CMixer::EnumerateOutputs(outputs, "Veltrim.ini");
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_EQ(inputs[0].text, "HDA Intel PCH: ALC892 Analog");
    EXPECT_EQ(inputs[0].data, 0);
    EXPECT_EQ(inputs[1].text, "USB AUDIO  CODEC: USB Audio");
    EXPECT_EQ(inputs[1].data, 1 << 24);
    ASSERT_EQ(outputs.size(), 4u);
    EXPECT_EQ(outputs[1].data, 1) << "the built-in card's second device plays";
    EXPECT_EQ(outputs.back().text, "Default Output");
    EXPECT_EQ(outputs.back().data, AUDIO_LINE_DEFAULT_OUTPUT);

    // The counts cover real devices, so the default output is not among the three. The mixer list
    // has one entry per card, not per device, hence two.
    EXPECT_EQ(CMixer::m_wave_in_count, 2);
    EXPECT_EQ(CMixer::m_wave_out_count, 3);
    ASSERT_EQ(CMixer::m_mix_list.size(), 2u);
    EXPECT_EQ(CMixer::m_mix_list[0].mixerId, 0);
    EXPECT_EQ(CMixer::m_mix_list[0].flags, 1) << "the first card that plays is the default output's";
    EXPECT_EQ(CMixer::m_mix_list[1].name, "USB AUDIO  CODEC");
    EXPECT_EQ(CMixer::m_mix_list[1].flags, 0);
}

// An input maps to an output on its own card. Codes that stand for no device, and a card that
// isn't there such as 5, fall back to the default output.
TEST_F(MixerListTest, InputsMapToTheirCardsOutputAndCodesSummarizeByName) {
    WriteTwoCards();
    struct Case {
        int input, output;
    };
    for (const Case c :
         {Case{0, 0}, Case{1 << 24, 1 << 24}, Case{AUDIO_LINE_DIRECT_DIGITAL, AUDIO_LINE_DEFAULT_OUTPUT},
          Case{AUDIO_LINE_NONE, AUDIO_LINE_DEFAULT_OUTPUT}, Case{(5 << 24), AUDIO_LINE_DEFAULT_OUTPUT}})
        EXPECT_EQ(CMixer::MapInputToOutput(c.input), c.output) << c.input;

    struct Summary {
        int code;
        const char* input;
        const char* monitor;
    };
    for (const Summary s :
         {Summary{-1, "None", "None"}, Summary{-2, "Network", "Network"},
          Summary{-3, "Matrix Switch", "Matrix Switch"}, Summary{-4, "Default Output", "Default Output"},
          Summary{-5, "Direct Digital Audio", "Direct Digital Audio"}, Summary{-6, "Automatic", "Automatic"},
          Summary{1 << 24, "USB AUDIO  CODEC: USB Audio", "USB AUDIO  CODEC: USB Audio"},
          Summary{1, "(unavailable)", "HDA Intel PCH: ALC892 Digital"}}) {
        EXPECT_EQ(CMixer::SummarizeInput(s.code, ""), s.input) << s.code;
        EXPECT_EQ(CMixer::SummarizeMonitor(s.code, ""), s.monitor) << s.code;
    }
}

// The second argument claims with 1 and releases with 0, and the result is the number of claims
// left. An extra release stays at 0, so the next claim would count from 1 again. The counts are
// static, which is why the test ends with none held.
TEST(MixerSources, ClaimsAreCounted) {
    const int line = (3 << 24) | 1;
    EXPECT_EQ(CMixer::SetSourceInUse(line, 1), 1);
    EXPECT_EQ(CMixer::SetSourceInUse(line, 1), 2);
    EXPECT_EQ(CMixer::SetSourceInUse(line, 0), 1);
    EXPECT_EQ(CMixer::SetSourceInUse(line, 0), 0);
    EXPECT_EQ(CMixer::SetSourceInUse(line, 0), 0) << "never below none";
    EXPECT_EQ(CMixer::SourceInUse(line), 0);
}

} // namespace
