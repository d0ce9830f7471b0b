// The WJ-860x and KZ-7398 command encoders: the model table, tuning records into commands,
// the rotating status query and the control commands.
#include "drivers/professional/wj860x.h"

#include "drivers/professional/scpi_helpers.h"

#include <cstdio>
#include <cstring>

namespace {

// clang-format off
constexpr wj860x_model wj860x_commands_models[] = {
    {KZ7391_TYPE, {"KZ7391"}, 20000000, 3000000000u, true, true, true, false, false, true,
     {"REF0", "REF1", "REF3"}, "VOL10;SA01;SAO?;VOL?"},
    {WJ8604_TYPE, {"8604", "8607", "8609", "860X"}, 20000000, 3000000000u, false, true, false, false, false, true,
     {nullptr, nullptr, nullptr}, "SA01;SAO?"},
    {KZ7393_TYPE, {"KZ7393"}, 500000, 3000000000u, true, false, true, true, true, false,
     {"REF0", "REF2", nullptr}, "VOL10;VOL?"},
    {WJ8654_TYPE, {"8654"}, 500000, 2400000000u, true, true, false, false, false, true,
     {nullptr, nullptr, nullptr}, "VOL10;SA01;SAO?;VOL?"},
    {KZ7398_TYPE, {"KZ7398"}, 20000000, 3000000000u, true, false, false, true, true, false,
     {"REF0", "REF2", nullptr}, "VOL10;VOL?"},
};
// clang-format on

// modulation -> "DET" digit (FM's 2 for every mode the receiver lacks).
constexpr char detection_digits[16] = {'2', '1', '2', '5', '6', '3', '2', '2',
                                       '4', '0', '7', '2', '2', '2', '8', '9'};

bool wj860x_commands_differs(const scan_vfo_record& a, const scan_vfo_record& b, std::size_t at, int width) {
    return std::memcmp(reinterpret_cast<const BYTE*>(&a) + at, reinterpret_cast<const BYTE*>(&b) + at,
                       std::size_t(width)) != 0;
}

BYTE wj860x_commands_byte_at(const scan_vfo_record& r, std::size_t at) {
    return reinterpret_cast<const BYTE*>(&r)[at];
}

int agc_code(const wj860x_model& model, BYTE mode) {
    if (model.own_agc) return mode == 0 ? 1 : mode == 1 ? 2 : 0;
    return mode == 0 ? 1 : 0;
}

void wj860x_commands_send_text(device* dev, const char* text) {
    scpi_cmd_begin(dev, text);
    scpi_cmd_send(dev);
}

} // namespace

const wj860x_model& wj860x_model_of(const device* dev) {
    for (const wj860x_model& model : wj860x_commands_models)
        if (model.type == dev->Type) return model;
    return wj860x_commands_models[2];
}

void wj_send_squelch(device* dev, int value) {
    scpi_cmd_int(dev, "COR", value);
    scpi_cmd_begin(dev, "SQL?");
}

void wj860x_send_volume(device* dev, int value) {
    if (!wj860x_model_of(dev).volume) return;
    scpi_cmd_int(dev, "VOL", value > 30 ? 30 : value);
}

WORD wj860x_check_frequency(device* dev, scan_engine*, DWORD* frequency) {
    if (frequency == nullptr) return 1;
    const wj860x_model& model = wj860x_model_of(dev);
    if (*frequency >= model.lowest_hz && *frequency <= model.highest_hz) return 0;
    *frequency = 400000000;
    return 1;
}

WORD wj860x_apply_vfo(device* dev, scan_vfo_record* record) {
    scan_vfo_record& r = *record;
    scan_vfo_record& c = dev->current_vfo;
    wj_area& wj = wj_fields(dev);
    const wj860x_model& model = wj860x_model_of(dev);
    r.flags = WORD(r.flags & ~1u);

    if (r.flags & 0x400) {
        wj.squelch_level = r.squelch_level;
        r.flags = WORD(r.flags & ~0x400u);
    }
    if (!(r.flags & 0x100)) r.squelch_level = wj.squelch_level;
    if (r.squelch_level != c.squelch_level) wj_send_squelch(dev, r.squelch_level);

    if (r.flags & 0x800) {
        wj.volume_level = r.volume;
        r.flags = WORD(r.flags & ~0x800u);
    }
    if (!(r.flags & 0x200)) r.volume = wj.volume_level;
    if (r.volume != c.volume) {
        wj860x_send_volume(dev, r.volume);
        wj.volume_dirty = 0;
    }

    if (wj860x_commands_differs(r, c, WJ_VFO_AFC, 1))
        scpi_cmd_int(dev, "AFC", wj860x_commands_byte_at(r, WJ_VFO_AFC));
    if (model.sao_video && wj860x_commands_differs(r, c, at_video, 1)) {
        scpi_cmd_int(dev, "VBM", wj860x_commands_byte_at(r, at_video) & 0x0F);
        scpi_cmd_int(dev, "VBS", (wj860x_commands_byte_at(r, at_video) >> 4) + 1);
    }
    if (r.agc != c.agc) scpi_cmd_int(dev, "AGC", agc_code(model, r.agc));
    if (wj860x_commands_differs(r, c, WJ_VFO_RF_GAIN, 1))
        scpi_cmd_int(dev, "ATN", wj860x_commands_byte_at(r, WJ_VFO_RF_GAIN));
    if (r.modulation == MOD_CW && wj860x_commands_differs(r, c, WJ_VFO_BFO_HZ, 2))
        scpi_cmd_seconds(dev, "BFO", wj_vfo_get(r, WJ_VFO_BFO_HZ, 2, true));
    if (r.modulation != c.modulation) {
        const char det[] = {'D', 'E', 'T', r.modulation < 16 ? detection_digits[r.modulation] : '2', 0};
        scpi_cmd_begin(dev, det);
    }
    if (r.bandwidth >= wj_device_byte(dev, WJ_BANDWIDTH_COUNT_AT)) r.bandwidth = 0;
    if (r.bandwidth != c.bandwidth) scpi_cmd_int(dev, "BWS", r.bandwidth + 1);
    const DWORD lowest = wj_device_word(dev, WJ_FREQ_MIN_AT);
    const DWORD highest = wj_device_word(dev, WJ_FREQ_MAX_AT);
    if (highest != 0 && r.frequency > highest) r.frequency = highest;
    if (r.frequency < lowest) r.frequency = lowest;
    if (r.frequency != c.frequency) scpi_cmd_mhz(dev, "FRQ", r.frequency);
    if (model.sao_video && wj860x_commands_differs(r, c, at_sao, 2))
        scpi_cmd_int(dev, "SAO", (wj_vfo_get(r, at_sao, 2) & 1) ? 0 : 1);
    if (model.filters) {
        if (wj860x_commands_differs(r, c, at_filter, 1)) {
            scpi_cmd_int(dev, "FLT", wj860x_commands_byte_at(r, at_filter) >> 6);
            scpi_cmd_int(dev, "ANL", wj860x_commands_byte_at(r, at_filter) & 0x3F);
        }
        if (wj860x_commands_differs(r, c, at_demod, 1)) {
            scpi_cmd_int(dev, "RFS", wj860x_commands_byte_at(r, at_demod) >> 6);
            scpi_cmd_int(dev, "DEC", wj860x_commands_byte_at(r, at_demod) & 0x3F);
        }
        if (wj860x_commands_differs(r, c, at_bdr, 2))
            scpi_cmd_mhz(dev, "BDR", DWORD(wj_vfo_get(r, at_bdr, 2)));
        if (wj860x_commands_differs(r, c, at_fsm, 4)) {
            char fsm[48];
            std::snprintf(fsm, sizeof fsm, "FSM%u,%u,%u,%u",
                          unsigned(wj860x_commands_byte_at(r, at_fsm) + 2u),
                          unsigned(wj860x_commands_byte_at(r, at_fsm + 1)),
                          unsigned(wj860x_commands_byte_at(r, at_fsm + 2)),
                          unsigned(wj860x_commands_byte_at(r, at_fsm + 3)));
            scpi_cmd_begin(dev, fsm);
        }
    }
    if (dev->transmit_index != 0) scpi_cmd_begin(dev, "SGV?");
    const WORD length = dev->transmit_index;
    wj.command_size_mark = BYTE(length + 1 > 255 ? 255 : length + 1);
    scpi_cmd_send(dev);
    std::memcpy(&c, &r, sizeof r);
    return 0;
}

BYTE wj860x_status_query(device* dev, BYTE phase) {
    const wj860x_model& model = wj860x_model_of(dev);
    const BYTE type = dev->Type;
    switch (phase) {
    case 0:
    case 2:
    case 4:
        scpi_cmd_begin(dev, "SGV?");
        return BYTE(phase + 1);
    case 1:
        scpi_cmd_begin(dev, "FRQ?;DET?;AFC?;AGC?");
        if (model.ref_sql_status) scpi_cmd_begin(dev, "REF?;SQL?");
        return 2;
    case 3:
        scpi_cmd_begin(dev, "ATN?;BFO?;BWA?;COR?");
        if (type == KZ7393_TYPE) scpi_cmd_begin(dev, "ANL?;BDR?;RFS?");
        return 4;
    case 5:
        scpi_cmd_begin(dev, "BWC?");
        if (model.ref_sql_status) scpi_cmd_begin(dev, "SQL?");
        if (model.filters) scpi_cmd_begin(dev, "FLT?;FSM?;DEC?");
        if (model.volume) scpi_cmd_begin(dev, "VOL?");
        if (model.sao_video) scpi_cmd_begin(dev, "SAO?;VBS?;VBM?");
        return 0;
    case 255:
        scpi_cmd_begin(dev, "FRQ?;DET?;AFC?;AGC?");
        scpi_cmd_begin(dev, "ATN?;BFO?;BWS?;COR?");
        if (model.ref_sql_status) scpi_cmd_begin(dev, "REF?;SQL?");
        if (model.filters) scpi_cmd_begin(dev, "ANL?;BDR?;FLT?;FSM?;DEC?;RFS?");
        if (model.volume) scpi_cmd_begin(dev, "VOL?");
        if (model.sao_video) scpi_cmd_begin(dev, "SAO?;VBS?;VBM?");
        return 255;
    default:
        return phase;
    }
}

WORD wj860x_control(device* dev, scan_engine*, DWORD value) {
    const wj860x_model& model = wj860x_model_of(dev);
    const char* command = nullptr;
    switch (value) {
    case 9:
        command = "CTL2";
        break;
    case 10:
        command = "CTL1";
        break;
    case 11:
    case 12:
    case 13:
        command = model.reference[value - 11];
        break;
    case 20:
        command = model.attenuator_cmds ? "ATD" : nullptr;
        break;
    case 21:
        command = model.attenuator_cmds ? "LDG" : nullptr;
        break;
    default:
        wj_remote_switch(dev, value);
        break;
    }
    if (command != nullptr) wj860x_commands_send_text(dev, command);
    return 0;
}

bool wj_remote_switch(device* dev, DWORD value) {
    if (value != 22 && value != 28) return false;
    wj_remote_enabled(dev) = value == 28 ? 255 : 0;
    if (value == 28)
        dev->Flags &= ~DWORD(0x800);
    else
        dev->Flags |= 0x800;
    return true;
}
