// The Icom R10 (radio type 37): its whole memory is one clone image that the driver reads from
// and writes to the radio around these procedures; here the image is decoded into the group,
// or patched with the group's banks and channels and handed back.
#include "mfc/precompiled.h"

#include "transfer/Load.h"

#include "shell/rig.h"

#include "dravik/group_objects.h"
#include "dravik/radio.h"
#include "dravik/scan_app.h"
#include "engine/device_fields.h"
#include "win/dialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace r10_image {

inline constexpr std::size_t kSize = 16384;
inline constexpr int kChannels = 1000;
inline constexpr int kBanks = 18;
// Banks below this hold 50 channels; the last two hold 100 each.
inline constexpr int kSmallBanks = 16;
// Each channel has 4 bytes here, so 1000 channels take 4000 and end before the names at 4096. The
// names take 8 bytes each and end at 12096, before the bank names.
inline constexpr std::size_t kFrequencyAt = 0;
inline constexpr std::size_t kNameAt = 4096;
inline constexpr std::size_t kNameWidth = 8;
inline constexpr std::size_t kBankNameAt = 13312;
inline constexpr std::size_t kBankNameStride = 16;
inline constexpr std::size_t kBankNameWidth = 10;
inline constexpr std::size_t kFlagsAt = 13824;
// One flag byte per channel holds the mode in its low four bits and the attenuator, skip and empty
// marks above them.
inline constexpr BYTE kModeMask = 0x0F;
inline constexpr BYTE kAttenuatorBit = 0x20;
inline constexpr BYTE kSkipBit = 0x40;
inline constexpr BYTE kEmptyBit = 0x80;
// The flags end at 14824 of 16384 bytes, and the 18 bank names end at 13600, before the flags at
// 13824. A changed offset or count that breaks this stops the build.
static_assert(kFlagsAt + kChannels <= kSize);
static_assert(kBankNameAt + kBankNameStride * kBanks <= kFlagsAt);

// The radio's mode values, in order; anything else is written as the first.
inline constexpr BYTE kModes[] = {MOD_FM, MOD_FM_W, MOD_AM, MOD_LSB, MOD_USB, MOD_CW};

} // namespace r10_image

namespace {

namespace image = r10_image;

// A download lets search ranges through as well, so that each still takes up a slot in its bank.
bool IsChannelKind(uint32_t kind, bool download) {
    return kind == OBJECT_TYPE_CHAN_ALT || kind == OBJECT_TYPE_CHAN ||
           (download && kind == OBJECT_TYPE_RANGE);
}

// Outside what the radio tunes, or inside a band its restriction byte blocks. Eight BCD digits
// of 10 Hz end below 1 GHz: a higher frequency would lose its first digit and land on another
// one, so it is not written either.
bool Blocked(DWORD f, BYTE restriction) {
    // The limits are written one below the first blocked value: 824000000 is blocked, and
    // 849001000 is the first frequency open again.
    if (restriction == 0 && ((f > 823999999 && f < 849001000) || (f > 868999999 && f < 894001000)))
        return true;
    if (restriction == 2 && f > 87499999 && f < 108000000) return true;
    return f < 500000 || f > 999999999;
}

std::string R10InfoText(const scan_vfo_record& record) {
    // The field may be full to its last byte with no terminator, so the length is bounded by its
    // size.
    return std::string(record.info_text, strnlen(record.info_text, sizeof record.info_text));
}

void Show(CTransfer* dialog, int bank, int channel, const std::string& text, const std::string& frequency) {
    if (dialog == nullptr) return;
    dialog->SetItem(IDC_TRANSFER_BANK, std::to_string(bank));
    dialog->SetItem(IDC_TRANSFER_CHANNEL, std::to_string(channel));
    dialog->SetItem(IDC_TRANSFER_STATUS, text);
    dialog->SetItem(IDC_TRANSFER_FREQUENCY, frequency);
}

} // namespace

// Writes one channel to three places in the image: frequency, name and flags. It may also fill the
// channel's own info text.
void CMemoryLoader::EncodeR10Channel(BYTE* data, Chan* channel, int index, BYTE restriction) {
    const std::size_t c = std::size_t(index % image::kChannels);
    scan_vfo_record& parm = channel->parm;
    DWORD f = parm.frequency;
    // A frequency the radio refuses goes as 0 and the channel as empty: a used channel at 0 Hz
    // is nothing the radio could tune.
    if (Blocked(f, restriction)) f = 0;
    DWORD units = f / 10; // the 1 Hz digit is dropped, not rounded
    // Digits come off the low end, so the bytes are filled from last to first. 145500000 Hz is
    // 14550000 units and is stored as the hex bytes 14 55 00 00.
    for (int i = 3; i >= 0; --i) {
        const BYTE low = BYTE(units % 10);
        units /= 10;
        const BYTE high = BYTE(units % 10);
        units /= 10;
        data[image::kFrequencyAt + 4 * c + std::size_t(i)] = BYTE(high << 4 | low);
    }
    // An empty info text is filled from the channel's name, padded with spaces and cut at eight
    // characters. This changes the record in the group too, so a later download finds the text
    // already there.
    if (R10InfoText(parm).empty()) {
        std::memset(parm.info_text, ' ', sizeof parm.info_text);
        std::memcpy(parm.info_text, channel->m_name.data(),
                    std::min(channel->m_name.size(), image::kNameWidth));
    }
    std::memcpy(data + image::kNameAt + image::kNameWidth * c, parm.info_text, image::kNameWidth);
    BYTE flags = 0;
    // The mode is assigned and not merged, so this has to come before the other bits are added. A
    // modulation outside the table leaves 0, which is FM.
    for (BYTE mode = 0; mode < BYTE(std::size(image::kModes)); ++mode)
        if (image::kModes[mode] == parm.modulation) flags = mode;
    if (parm.attenuation != 0) flags |= image::kAttenuatorBit;
    if (channel->m_lockout != 0) flags |= image::kSkipBit;
    // Covers refused frequencies and channels that were already at 0, since 0 is below the lower
    // limit in Blocked.
    if (f == 0) flags |= image::kEmptyBit;
    data[image::kFlagsAt + c] = flags;
}

void CMemoryLoader::DecodeR10Channel(const BYTE* data, Chan* channel, int index) {
    const std::size_t c = std::size_t(index % image::kChannels);
    scan_vfo_record& parm = channel->parm;
    DWORD units = 0;
    for (int i = 0; i < 4; ++i) {
        const BYTE byte = data[image::kFrequencyAt + 4 * c + std::size_t(i)];
        // Each byte adds two decimal digits: hex 14 55 00 00 builds 14, 1455, 145500 and 14550000,
        // and times ten that is 145500000 Hz.
        units = units * 100 + DWORD(byte >> 4) * 10 + DWORD(byte & 0x0F);
    }
    parm.frequency = units * 10;
    std::memset(parm.info_text, 0, sizeof parm.info_text);
    std::memcpy(parm.info_text, data + image::kNameAt + image::kNameWidth * c, image::kNameWidth);
    channel->m_name = R10InfoText(parm);
    const BYTE flags = data[image::kFlagsAt + c];
    const BYTE mode = flags & image::kModeMask;
    // The mask allows values up to 15 but the table has six, so 6 and above are read as FM.
    parm.modulation = mode < std::size(image::kModes) ? image::kModes[mode] : BYTE(MOD_FM);
    parm.attenuation = (flags & image::kAttenuatorBit) != 0 ? 255 : 0;
    channel->m_lockout = (flags & image::kSkipBit) != 0 ? 255 : 0;
    // Tested last, so that it throws away whatever was decoded into the record from an empty slot.
    if ((flags & image::kEmptyBit) != 0) {
        parm = scan_vfo_record{};
        channel->m_lockout = 0;
    }
    // Set after the reset above, which would otherwise wipe it.
    parm.channel_number = WORD(c);
}

void CMemoryLoader::EncodeR10BankName(BYTE* data, Bank* bank, int index) {
    char text[12];
    std::memset(text, ' ', sizeof text);
    const std::size_t length = std::min(bank->m_name.size(), std::size_t(11));
    std::memcpy(text, bank->m_name.data(), length);
    // Zeros replace the spaces after the name, so a three-letter name goes out as three letters
    // and seven zeros. Only ten bytes are copied, and the other six of each 16-byte entry stay as
    // the radio had them.
    std::memset(text + length, 0, sizeof text - length);
    std::memcpy(data + image::kBankNameAt + image::kBankNameStride * std::size_t(index % image::kBanks), text,
                image::kBankNameWidth);
}

void CMemoryLoader::DecodeR10BankName(const BYTE* data, Bank* bank, int index) {
    const char* text = reinterpret_cast<const char*>(data) + image::kBankNameAt +
                       image::kBankNameStride * std::size_t(index % image::kBanks);
    // A name of ten characters has no terminator in the image, so the length is capped at the
    // field's width.
    bank->m_name.assign(text, strnlen(text, image::kBankNameWidth));
}

void CMemoryLoader::UploadR10Image(Group* group, TransferPosition* position, CTransfer* dialog) {
    if (group == nullptr || position == nullptr || m_rig == nullptr || m_radio == nullptr) return;
    std::vector<BYTE> data(image::kSize);
    // The image is read in full before the group is touched, so a refused read leaves the group as
    // it was.
    const uint32_t status = m_rig->CloneImageRead(data.data());
    if (status != 0) {
        ReportRefused("Read Image", __LINE__, WORD(status));
        return;
    }
    m_radio->NormalizeGroup(group);
    group->m_flags |= 1;
    const int bankCount = std::min<int>(m_radio->banks, image::kBanks);
    int b = 0;
    // Runs on across banks and is not reset, so a channel's slot is the number of channels decoded
    // before it. Objects passed over do not use up a slot.
    int index = 0;
    for (Object* object : group->Banks()) {
        if (b >= bankCount) break;
        auto* bank = dynamic_cast<Bank*>(object);
        if (bank == nullptr) continue;
        bank->m_bankNumber = uint16_t(b);
        DecodeR10BankName(data.data(), bank, b);
        if (b == 16) bank->m_name += " - AMWS";
        if (b == 17) bank->m_name += " - Skip";
        for (Object* child : bank->Channels()) {
            auto* channel = dynamic_cast<Chan*>(child);
            if (channel == nullptr || !IsChannelKind(child->Type(), false) || index >= image::kChannels)
                continue;
            DecodeR10Channel(data.data(), channel, index);
            ++position->storedCount;
            Show(dialog, b, index, R10InfoText(channel->parm),
                 m_radio->FormatFreq(channel->parm.frequency, m_hfInMHz));
            ++index;
        }
        ++b;
    }
}

void CMemoryLoader::DownloadR10Image(Group* group, TransferPosition* position, CTransfer* dialog) {
    if (group == nullptr || position == nullptr || m_rig == nullptr || m_radio == nullptr) return;
    std::vector<BYTE> data(image::kSize);
    // The radio's current image is the base for the patch: slots and bytes that the group does not
    // cover go back as they were read.
    uint32_t status = m_rig->CloneImageRead(data.data());
    if (status != 0) {
        ReportRefused("Read Image", __LINE__, WORD(status));
        return;
    }
    // The status supplies the band restriction byte that Blocked needs, so it has to be read
    // before any channel is encoded.
    status = m_rig->DeviceStatus(&m_device);
    if (status != 0) {
        ReportRefused("Status", __LINE__, WORD(status));
        return;
    }
    const BYTE restriction = reinterpret_cast<const BYTE*>(&m_device)[ICOM_R10_FIELD_BAND_RESTRICTION];
    int b = 0;
    for (Object* object : group->Banks()) {
        if (b >= image::kBanks) break;
        auto* bank = dynamic_cast<Bank*>(object);
        if (bank == nullptr) continue;
        EncodeR10BankName(data.data(), bank, b);
        const int room = b < image::kSmallBanks ? 50 : 100;
        // Bank 3 starts at slot 150, bank 16 at 800 and bank 17 at 900. The start depends only on
        // the bank's place, so a short bank does not shift the ones after it.
        const int first = b < image::kSmallBanks ? 50 * b : 100 * b - 800;
        int j = 0;
        for (Object* child : bank->Channels()) {
            if (j >= room) break;
            if (!IsChannelKind(child->Type(), true)) continue;
            // A search range has no channel of its own to give; its slot keeps the radio's.
            if (auto* channel = dynamic_cast<Chan*>(child)) {
                EncodeR10Channel(data.data(), channel, first + j, restriction);
                ++position->storedCount;
                Show(dialog, b, j, channel->m_name, m_radio->FormatFreq(channel->parm.frequency, m_hfInMHz));
            }
            ++j;
        }
        ++b;
    }
    // The radio is written once, after all banks are patched, so an earlier return leaves its
    // memory unchanged.
    status = m_rig->CloneImageWrite(data.data());
    if (status != 0) ReportRefused("Write Image", __LINE__, WORD(status));
}
