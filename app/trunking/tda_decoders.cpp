// What the analyzer's control words say: Motorola outbound words and EDACS words as rows of
// the message and ID lists, and as the decoded text of a log line.
#include "mfc/precompiled.h"

#include "trunking/tda_view.h"

#include "dravik/frequency_format.h"
#include "dravik/id_record.h"
#include "dravik/position_time_format.h"
#include "win/formatted_text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>

// Sorts a 10-bit command, 0 to 1023, into one of three classes. The channel ranges are 0 to 759,
// 815 to 831 and 961 to 1022; whatever neither test takes, such as 760, 776, 960 or 1023, falls
// through to Command. Both FormatRecord and MotorolaLogText switch on the result, so a range moved
// here changes the list and the log together.
MotorolaWordClass ClassifyMotorolaCommand(unsigned cmd) {
    if (cmd < 760 || (cmd >= 815 && cmd <= 831) || (cmd >= 961 && cmd <= 1022))
        return MotorolaWordClass::Channel;
    if (cmd >= 864 && cmd <= 916) return MotorolaWordClass::Site;
    return MotorolaWordClass::Command;
}

// Builds the ID that format_user prints. For every system type but 1 the address goes in whole;
// for type 1 it is cut into block, fleet and subfleet by the size code that the fleet map gives
// its block.
IdRecord MotorolaId(uint16_t address, bool group, BYTE systemType, const uint8_t fleetMap[8]) {
    IdRecord id{};
    id.value = address;
    // FormatRecord passes true for the words it lists as I-Call and false for talk groups, so the
    // flag is 1 for an I-Call.
    id.flags = group ? 1 : 0;
    id.valid = systemType;
    if (systemType == 1) {
        // Works on a copy cut to the low four bits of each entry, so that stray high bits in a
        // stored map cannot reach the size code lookup.
        uint8_t map[8];
        for (int i = 0; i < 8; ++i)
            map[i] = fleetMap[i] & 0x0F;
        // The top three bits pick one of eight blocks, so the index always fits the map: address
        // 0x5234 lies in block 2.
        int block = address >> 13;
        const int sizeCode = TypeISizeCodeOf(map, block);
        const SizeCodeShape& shape = TypeISizeCode(sizeCode);
        id.block = uint8_t(block);
        // A shift of 0 marks a shape without a fleet field; without this test the low bits of the
        // address would be taken for a fleet number.
        id.fleet = shape.fleetShift ? uint8_t((address >> shape.fleetShift) & shape.fleetMask) : 0;
        id.subfleet = uint8_t((address >> shape.subfleetShift) & shape.subfleetMask);
        id.size_code = uint8_t(sizeCode);
        // Filling the user bits with ones gives addresses that differ only in those bits the same
        // value.
        id.value = address | shape.userMask;
    }
    return id;
}

// ---- The list rendering ----

void CTDAView::FormatRecord(uint16_t address, uint16_t commandWord) {
    // The low ten bits are the command and bit 10 the group bit: 0x70B gives command 779 with
    // group bit 1. Bits 11 to 15 are dropped.
    const unsigned cmd = commandWord & 0x3FF;
    const unsigned g = (commandWord >> 10) & 1;
    const std::string cmdText = FormattedText("%03X", cmd), grpText = FormattedText("%01X", g),
                      idText = FormattedText("%04X", address);
    // Rows made through this helper share the word's command, group and address columns. The sort
    // text and the command together are the key in AddMessageRow, so a repeat of the same message
    // overwrites its row instead of adding one.
    const auto row = [&](const char* type, const std::string& info, const char* sort) {
        AddMessageRow(type, cmdText, grpText, idText, info, sort);
    };
    switch (ClassifyMotorolaCommand(cmd)) {
    case MotorolaWordClass::Channel: {
        // The frequency comes from the current band plan, so the same command reads differently
        // after SetBandPlan. No value means that no segment covers the number.
        const std::optional<uint32_t> hz = plan.Frequency(cmd);
        if (!hz) {
            // Leaves the switch but not the method: the word is still remembered at the end, so
            // the next one is not paired with an older word.
            row("Channel", "unknown format", "20");
            break;
        }
        row("Channel", format_freq_vhf(*hz), "20");
        // Group bit 0 names a talk group, group bit 1 with an address below 0x1000 an individual
        // call. With group bit 1 and a higher address only the channel row is written.
        if (g == 0 || address < 0x1000) {
            const char* type = g == 0 ? "Talk Group" : "I-Call";
            const IdRecord id = MotorolaId(address, g != 0, SystemType(), bank.m_fleetMap);
            // The leading blank does no harm in the ID list: AddIdRow reads the number with
            // strtol, which skips it.
            const std::string info = " " + format_user(id);
            row(type, info, "41");
            std::string date, time;
            // When the local time cannot be had, date and time stay empty and the ID row is still
            // written.
            if (const std::tm* local = SafeLocalTime(std::time(nullptr))) {
                char buffer[32];
                std::strftime(buffer, sizeof buffer, "%Y/%m/%d", local);
                date = buffer;
                std::strftime(buffer, sizeof buffer, "%H:%M:%S", local);
                time = buffer;
            }
            AddIdRow(info, grpText, type, date, time, "41");
        }
        break;
    }
    case MotorolaWordClass::Site:
        // The site number counts from the start of its range and is shown in hex: command 880
        // gives 16, shown as 0010.
        row("Site Number", FormattedText(" %04X", cmd - 864), "10");
        break;
    case MotorolaWordClass::Command: {
        bool done = false;
        // Command 776 opens a two-word message: its address is half of the content and the word
        // right after it says what the message is. The first word gets no row of its own here.
        if (previous_osw.command == 776) {
            done = true;
            if (cmd == 779) {
                if (m_systemId.m_hWnd) m_systemId.SetValue(previous_osw.address);
                row("System ID",
                    FormattedText(" %04X (%04X+%04X)", previous_osw.address, address & 0xFC00,
                                  address & 0x3FF),
                    "00");
                // A user band learns its base from the control channel's own number.
                if ((plan_kind == 5 || plan_kind == 6) && (address & 0xFC00) == 0x2800) {
                    // The low ten bits are the control channel's own channel number, and the radio
                    // is tuned to that channel, so number and frequency together fix the base of
                    // the segment.
                    const unsigned c = address & 0x3FF;
                    for (int i = 0; i < plan.segments; ++i) {
                        const std::size_t s = std::size_t(i);
                        if (plan.first[s] <= c && c < unsigned(plan.first[s]) + plan.count[s]) {
                            // Steps back from the tuned frequency to the segment's first channel.
                            // With first 380, step 25000, channel 400 and 406500000 Hz tuned, the
                            // base is 406500000 - 20 * 25000 = 406000000. Only the plan in use
                            // changes; the next SetBandPlan builds it again from the bank's base.
                            plan.base[s] = channel.frequency - (c - plan.first[s]) * plan.step[s];
                            ShowBandSegment();
                            break;
                        }
                    }
                }
            } else if (cmd == 784) {
                row("Affiliation", FormattedText(" %u in %u", previous_osw.address, address), "43");
            } else if (cmd == 802) {
                // The first word packs the year in bits 15 to 9, the month in bits 8 to 5 and the
                // day in bits 4 to 0; the second has the hour in bits 12 to 8 and the minute in
                // its low byte. The list puts the month first: 0x0AC7 gives 06/07/05, which the
                // log line writes as 07/06/05.
                row("Date/Time",
                    FormattedText(" %02u/%02u/%02u %02u:%02u", (previous_osw.address >> 5) & 0xFu,
                                  previous_osw.address & 0x1Fu, unsigned(previous_osw.address >> 9),
                                  (address >> 8) & 0x1Fu, address & 0xFFu),
                    "45");
            } else {
                // Any other second word is not a continuation, so it goes on to the single-word
                // tests below; an idle word after 776 still shows as idle.
                done = false;
            }
        }
        if (done) break;
        if (cmd == 760) {
            row("Idle Word", FormattedText(" %04X", address), "46");
        } else if (cmd == 800) {
            // Bits 15 to 10 give S and bits 9 to 7 give B. The low six bits are flags, and each
            // one set appends its label.
            std::string info = FormattedText(" S=%u B=%u", unsigned(address >> 10), (address >> 7) & 7u);
            static constexpr const char* kBits[] = {"Act", "12kb", "ana", "ast", "WAT", "VOC"};
            for (int bit = 0; bit < 6; ++bit)
                if (address & (1u << bit)) info += kBits[bit];
            row("Site Info", info, "48");
        } else if (cmd == 811) {
            row("Scan Marker", FormattedText(" %04X", address), "44");
            if (m_systemId.m_hWnd) m_systemId.SetValue(address);
        } else if (cmd == 960 && (address >> 13) == 1) {
            // With the top three bits equal to 001, bit 12 tells the type and bits 7 to 5 the CT
            // number: 0x3020 reads as Type II, CT=1.
            const bool typeTwo = address & 0x1000;
            row("Status", FormattedText(" Type %s CT=%u", typeTwo ? "II" : "I", (address >> 5) & 7u), "47");
            // The system says which type it is: the switch follows.
            const long position = m_systemSwitch.m_hWnd ? m_systemSwitch.GetPosition() : -1;
            // Acts only when the switch disagrees, because SetSystemType rebuilds the plan and
            // saves the settings, too much to do for each status word. The switch is moved without
            // its event, which would reset the analysis. With no switch the position is -1 and the
            // type is set each time.
            if (typeTwo && position != 1) {
                if (m_systemSwitch.m_hWnd) m_systemSwitch.SetPositionNoEvent(1);
                SetSystemType(2);
            } else if (!typeTwo && position != 0) {
                if (m_systemSwitch.m_hWnd) m_systemSwitch.SetPositionNoEvent(0);
                SetSystemType(1);
            }
        }
        break;
    }
    }
    // Reached by words of every class, so just the word directly before counts as the first half
    // of a pair.
    previous_osw = {address, uint16_t(cmd), uint8_t(g)};
}

// Lists two kinds of EDACS word, both under kind 7: channel updates (subkind 3) and the site word
// (subkind 7, extended 8 to 11). Other words get no row here, though EdacsLogText still describes
// them in the log.
void CTDAView::FormatEdacsWord(uint32_t w, int) {
    const unsigned kind = (w >> 25) & 7, subkind = (w >> 22) & 7, extended = (w >> 17) & 0x1F;
    if (kind != 7) return;
    if (subkind == 3) {
        const unsigned individual = (w >> 14) & 1;
        // An individual ID takes the low 11 bits, a group ID the low 13; masking both alike would
        // either cut a group or let higher bits into an individual ID.
        const unsigned id = individual ? w & 0x7FF : w & 0x1FFF;
        const unsigned lcn = (w >> 15) & 0x1F;
        const std::string cmd = FormattedText("%u", lcn), grp = FormattedText("%01X", individual),
                          idText = FormattedText("%04X", id);
        // The sort text is the channel number plus 19 in two digits, 19 to 50, so that comparing
        // it as text gives the order of the numbers: LCN 1 sorts as 20, LCN 12 as 31.
        AddMessageRow("Channel", cmd, grp, idText, FormattedText(" LCN %u", lcn),
                      FormattedText("%02u", lcn + 19));
        if (!individual) {
            IdRecord record{};
            // Starts from the bytes of the tuned channel's own ID, so that format_user sees
            // everything but the value as it is for this channel.
            std::memcpy(&record, &channel.id, sizeof record);
            record.value = id;
            AddMessageRow("Talk Group", cmd, grp, idText, " " + format_user(record), "40");
        }
    } else if (subkind == 7 && extended >= 8 && extended <= 11) {
        // The low two bits of the extended field are data here, the delay that the log line
        // prints, which is why four codes, 8 to 11, mean one message. Its channel number lies in
        // bits 16 to 12, not 19 to 15 as in a channel update.
        const unsigned lcn = (w >> 12) & 0x1F;
        // The site word names the channel it is sent on, so the row can show the tuned frequency;
        // its key is built as for a channel update and replaces that row when the number matches.
        AddMessageRow("Channel", FormattedText("%u", lcn), FormattedText("%01X", 1u),
                      FormattedText("%04X", 0u), format_freq_vhf(channel.frequency),
                      FormattedText("%02u", lcn + 19));
    }
}

// ---- The log rendering ----

std::string MotorolaLogText(MotorolaWord& previous, uint16_t address, uint16_t commandWord, uint32_t hz) {
    const unsigned cmd = commandWord & 0x3FF;
    const unsigned g = (commandWord >> 10) & 1;
    std::string text;
    switch (ClassifyMotorolaCommand(cmd)) {
    case MotorolaWordClass::Channel: {
        // Between 870 MHz and the 900 MHz outputs the channel step is not known, so both products
        // are printed: command 100 gives 1250000 or 2500000.
        if (hz > 869999999 && hz < 935012500) {
            // A 900 MHz input channel: the number reads in either raster.
            text = FormattedText(cmd < 380 ? "   Input freq: %04X %01X %03X %lu or %lu\n"
                                           : " Unknown freq: %04X %01X %03X %lu or %lu\n",
                                 address, g, cmd, (unsigned long)cmd * 12500, (unsigned long)cmd * 25000);
            break;
        }
        // Works from fixed bases, not from the view's band plan. Command 100 gives 936262500 on a
        // control channel at 935012500 Hz or above, otherwise 853512500. The last branch needs no
        // test, since the classifier lets only 961 to 1022 get that far.
        unsigned long frequency = 0;
        if (hz >= 935012500 && cmd < 479)
            frequency = 935012500ul + cmd * 12500ul;
        else if (cmd < 720)
            frequency = 851012500ul + cmd * 25000ul;
        else if (cmd < 760)
            frequency = 866000000ul + (cmd - 720) * 25000ul;
        else if (cmd >= 815 && cmd <= 831)
            frequency = 867000000ul + (cmd - 815) * 25000ul;
        else
            frequency = 867425000ul + (cmd - 961) * 25000ul;
        text = FormattedText("    Frequency: %lu - %04X %01X %03X\n", frequency, address, g, cmd);
        break;
    }
    case MotorolaWordClass::Site:
        text = FormattedText("      Site ID: %04X\n", cmd - 864);
        break;
    case MotorolaWordClass::Command:
        // The two-word tests come first, because a second word such as 779 has no meaning of its
        // own and would end as an unknown command. Unlike the list, the log also writes a line for
        // 776 itself and for commands it does not know.
        if (previous.command == 776 && cmd == 779)
            text = FormattedText("    System ID: %04X   Zone Info: %04X=(%04X+%04X) %X %03X\n",
                                 previous.address, address, address & 0xFC00, address & 0x3FF, g, cmd);
        else if (previous.command == 776 && cmd == 784)
            text = FormattedText("       Member: %04X - %04X\n", previous.address, address);
        else if (previous.command == 776 && cmd == 802)
            text = FormattedText("    Date/Time: %02u/%02u/%02u %02u:%02u\n", previous.address & 0x1Fu,
                                 (previous.address >> 5) & 0xFu, unsigned(previous.address >> 9),
                                 (address >> 8) & 0x1Fu, address & 0xFFu);
        else if (cmd == 760)
            text = FormattedText("    Idle word: %04X %X\n", address, g);
        else if (cmd == 776)
            text = FormattedText("     Dual OSW: %04X %X\n", address, g);
        else if (cmd == 811)
            text = FormattedText("  Scan marker: %04X %X\n", address, g);
        else if (cmd == 959 || cmd == 960)
            text = FormattedText("System status: %04X %X\n", address, g);
        else
            text = FormattedText("  Unknown cmd: %04X %01X %03X\n", address, g, cmd);
        break;
    }
    // Must follow the tests above, which need the old value. The caller owns this state, so the
    // log's pairing is separate from the view's.
    previous = {address, uint16_t(cmd), uint8_t(g)};
    return text;
}

std::string EdacsLogText(uint32_t w) {
    const unsigned kind = (w >> 25) & 7, subkind = (w >> 22) & 7, extended = (w >> 17) & 0x1F;
    std::string text = FormattedText("%07lX ", (unsigned long)w);
    // The null entries keep the index equal to the kind. Kinds 0 and 1, and subkind 3 in the next
    // table, have their own branches below, so a null is never appended.
    static constexpr const char* kKinds[] = {nullptr,
                                             nullptr,
                                             "Normal voice group channel assignment.",
                                             "Emergency voice group channel assignment.",
                                             "Reserved message.",
                                             "Data call channel assignment.",
                                             "Login acknowledge."};
    static constexpr const char* kSubkinds[] = {"Status request / message acknowledge.",
                                                "Special call channel assignment.",
                                                "Reserved message.",
                                                nullptr,
                                                "System assigned ID.",
                                                "Individual call channel assignment.",
                                                "Console unkey drop."};
    static constexpr const char* kExtended[] = {"Cancel dynamic regroup.",
                                                "Adjacent site control channel.",
                                                "Extended site operations.",
                                                "Intrasite channel / frequency notification.",
                                                "System dynamic regroup bitmap.",
                                                "Auxillary control channel assignment.",
                                                "Initiate test call.",
                                                "Unit enable / disable."};
    // Kinds 0 and 1 are one message: bit 25, the lowest bit of the kind, is also the high bit of
    // Type. Bit 17 decides whether the ID is a unit of 12 bits or a group of 11.
    if (kind <= 1) {
        const bool unit = (w >> 17) & 1;
        text += FormattedText("Channel assignment Type=%d Unit=%d %s Chan=%d ID=%d.", int((w >> 24) & 3),
                              int((w >> 18) & 0x3F), unit ? "unit" : "group", int((w >> 12) & 0x1F),
                              int(unit ? w & 0xFFF : w & 0x7FF));
    } else if (kind < 7) {
        text += kKinds[kind];
    } else if (subkind == 3) {
        static constexpr const char* kChannelKinds[] = {"msg tnk analog voice", "msg tnk digital voice",
                                                        "txm tnk analog voice", "txm tnk digital voice"};
        // Below the two bits of the voice kind come the channel in bits 19 to 15, unit or group in
        // bit 14, emergency in bit 13 and then the ID. FormatEdacsWord cuts the same word the same
        // way, so change both together.
        const bool unit = (w >> 14) & 1;
        text += FormattedText("Channel update %s Ch=%d Type=%s %s %d", kChannelKinds[(w >> 20) & 3],
                              int((w >> 15) & 0x1F), unit ? "unit" : "group",
                              (w >> 13) & 1 ? "EMERG" : "normal", int(unit ? w & 0x7FF : w & 0x1FFF));
    } else if (subkind < 7) {
        text += kSubkinds[subkind];
    } else if (extended < 8) {
        text += kExtended[extended];
    } else if (extended <= 11) {
        text += FormattedText("Site ID R=%d Pri=%d Delay=%d CH=%d SITE=%d.", 0, int((w >> 9) & 7),
                              int((w >> 17) & 3), int((w >> 12) & 0x1F), int(w & 0x1F));
    } else if (extended == 15) {
        text += "System all call.";
    } else if (extended == 16) {
        text += "Dynamic regroup.";
    } else {
        text += "Reserved message.";
    }
    // The newline ends the whole log line, as the caller puts its head in front and adds nothing
    // after.
    return text + "\n";
}
