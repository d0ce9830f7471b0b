// Radio and tone-reader descriptions made per type: the words the program tests and what a
// model offers.
#include "dravik/radio.h"

#include "dravik/device_descriptor.h"
#include "dravik/id_format.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(Radio, TheWordsOfEachTypeComeFromItsDeviceAndModelRows) {
    struct Case {
        int type;
        BYTE describedType;
        DWORD capabilities;
        DWORD flags;
    };
    // The two constants differ by RADIO_CAP_SPAN_SWEEP alone, so a row built on kTuning also
    // checks that its type offers no span sweep.
    constexpr DWORD kSweeping = RADIO_CAP_REMOTE_CONTROL | RADIO_CAP_SPAN_SWEEP | RADIO_CAP_MEASUREMENT;
    constexpr DWORD kTuning = RADIO_CAP_REMOTE_CONTROL | RADIO_CAP_MEASUREMENT;
    const Case cases[] = {
        // The simulated receivers feed their recorders directly (digital audio).
        {1, 1, kSweeping | RADIO_CAP_VHF_UHF | RADIO_CAP_NAMES_IN_INFO,
         RADIO_FLAG_DIRECT_AUDIO}, // simulated VHF/UHF
        {2, 2, kSweeping | RADIO_CAP_HF | RADIO_CAP_NAMES_IN_INFO, RADIO_FLAG_DIRECT_AUDIO}, // simulated HF
        {14, 14, kSweeping | RADIO_CAP_HF | RADIO_CAP_VHF_UHF | RADIO_CAP_BANK_LETTERS, 0},  // AR-3000: both
        {257, 1, kSweeping | RADIO_CAP_VHF_UHF | RADIO_CAP_NAMES_IN_INFO,
         RADIO_FLAG_DIRECT_AUDIO},                                       // only the low 8 bits count
        {17, 17, kTuning | RADIO_CAP_VHF_UHF, RADIO_FLAG_BROWSE_ONLY_2}, // a trunk tracker: browsed, no spans
        {101, 101, kTuning | RADIO_CAP_VHF_UHF, RADIO_FLAG_DMA_PROFILES}, // a DMA scanner
        {12, 12, 0, 0},                                                   // a tone decoder board
        {24, 24, 0, 0},                                                   // a GPS receiver
        {125, 125, kTuning | RADIO_CAP_HF | RADIO_CAP_VHF_UHF, RADIO_FLAG_DIRECT_AUDIO}, // digital audio
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        std::unique_ptr<Radio> radio(Radio::CreateRadio(c.type));
        ASSERT_NE(radio, nullptr);
        // The radio reports the type it was resolved to, not the one asked for: 257 & 0xFF is 1,
        // so the 257 row expects type 1 and the same words as row 1.
        EXPECT_EQ(radio->type, c.describedType);
        EXPECT_EQ(radio->capabilities, c.capabilities);
        EXPECT_EQ(radio->flags, c.flags);
        EXPECT_EQ(radio->systemTypes, Device(c.describedType).SystemTypes());
        EXPECT_EQ(radio->modelName, Device(c.describedType).DisplayName());
        EXPECT_EQ(radio->inUse, 0);
    }
    // Numbers that describe no radio give null instead of an empty Radio. 256 belongs here because
    // its low 8 bits are 0, which makes it the same request as type 0.
    for (int type : {0, 140, 200, 256})
        EXPECT_EQ(Radio::CreateRadio(type), nullptr) << type;
}

TEST(Radio, AModelRowGivesBandsModesStepsMemoriesAndControls) {
    std::unique_ptr<Radio> radio(Radio::CreateRadio(18));
    const RadioModelInfo* model = FindRadioModel(18);
    ASSERT_NE(radio, nullptr);
    ASSERT_NE(model, nullptr);
    // Comparing the data pointers, not the contents, proves that the radio refers to the model
    // table's own band storage and holds no copy of it.
    EXPECT_EQ(radio->bands.data(), model->bands.data());
    EXPECT_EQ(radio->bands.size(), model->bands.size());
    EXPECT_EQ(radio->modes.size(), model->modes.size());
    EXPECT_EQ(radio->steps.size(), model->steps.size());
    EXPECT_EQ(radio->memoryChannels, model->memoryChannels);
    EXPECT_EQ(radio->controls, model->controls);

    std::unique_ptr<Radio> bare(Radio::CreateRadio(96)); // a receiver without a model row
    EXPECT_TRUE(bare->bands.empty());
    EXPECT_EQ(bare->memoryChannels, 0);
}

TEST(Decoder, OnlyToneReadersAndDevicesBesideARadioAreDecoders) {
    struct Case {
        int type;
        bool decoder;
    };
    // Both outcomes are listed, including 0 and a simulated receiver (1). 268 is 256 + 12, so it
    // must resolve to the same tone decoder board as 12.
    for (const Case c : {Case{12, true}, Case{72, true}, Case{268, true}, Case{136, true}, Case{74, true},
                         Case{1, false}, Case{24, false}, Case{0, false}, Case{9, false}}) {
        std::unique_ptr<Decoder> decoder(Decoder::CreateDecoder(c.type));
        EXPECT_EQ(decoder != nullptr, c.decoder) << c.type;
        if (decoder) {
            EXPECT_EQ(decoder->type, c.type & 0xFF);
            EXPECT_EQ(decoder->systemTypes, Device(c.type & 0xFF).SystemTypes());
        }
    }
}

TEST(IdFormat, EachStyleIsSetAndReadBackAndAskingChangesNothing) {
    // Passing 255 reads the style, while another value sets it and returns the one before. Setting
    // 3 therefore returns the original, asking twice returns 3 both times, and putting the
    // original back returns 3 once more.
    for (auto style : {&format_motorola_style, &format_edacs_style}) {
        const int original = style(255);
        EXPECT_EQ(style(3), original);
        EXPECT_EQ(style(255), 3);
        EXPECT_EQ(style(255), 3);
        EXPECT_EQ(style(original), 3);
        EXPECT_EQ(style(255), original);
    }
    // The two are apart.
    format_motorola_style(1);
    // Set after the Motorola style and to a different number, so storage shared by the two
    // functions would make the next check read 2 instead of 1.
    format_edacs_style(2);
    EXPECT_EQ(format_motorola_style(255), 1);
    EXPECT_EQ(format_edacs_style(255), 2);
    // The styles outlive the test, so both are left at 0 and not at the values used here.
    format_motorola_style(0);
    format_edacs_style(0);
}

} // namespace
