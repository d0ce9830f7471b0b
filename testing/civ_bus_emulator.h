// One CI-V line on a pseudo-terminal carrying several Icom stations, each answering frames
// addressed to it, as the driver meets them.
//
// Frames are FE FE <to> <from> <command> [data] FD. Every byte the PC sends comes back first
// (the bus is one wire), then the addressed station answers from its own address to E0:
//   03 / 04             frequency (five BCD bytes) / mode bytes of the VFO
//   05 / 06             set the frequency / mode: FB
//   00 / 01             transceive frequency / mode from the PC: tuned, no answer
//   07, 08, 09, 0B      VFO mode, select a memory, store the VFO in it, clear it: FB
//   11, 12, 14, 16, 18  attenuator, antenna, levels, switches, power: FB (a bare 11, 12 or
//                       16 xx reads the setting back, as the R75 does)
//   15 01 / 15 02       squelch (00 closed, 01 open) / signal (three digits) of the tuned
//                       frequency; the R7100 family answers them without the sub-command
//   19 00               identification: the station's identity byte (its address, 0x4A for the
//                       R8500, or what SetIdentity gave)
//   1A 00 / 1A 01       memory content write (FB) / read (the content, or FA when empty)
//   1A 02 / 1A 03       bank name write (FB) / read
//   E2 / E3             clone out (the R10 sends its image as E4 blocks and E5) / clone in
//                       (it takes E4 blocks until E5, then answers E6)
// Anything else is refused (FA). Each station keeps its own VFO, memories and log of tunes;
// the first station's are the base's (Vfo(), Memory(), Tunes()).
#pragma once

#include "testing/radio_emulator.h"

#include <array>
#include <map>
#include <string>
#include <vector>

class CivBusEmulator : public RadioEmulator {
public:
    // A line with one station of radio `type` at `address` (0: the model's own).
    explicit CivBusEmulator(std::uint8_t type, std::uint8_t address = 0);
    ~CivBusEmulator() override;

    static std::uint8_t DefaultAddress(std::uint8_t type);

    // Another station on the same line.
    void AddStation(std::uint8_t type, std::uint8_t address = 0);
    Channel StationVfo(std::uint8_t address);
    std::vector<std::uint32_t> StationTunes(std::uint8_t address);

    // The byte a station answers the identification with (another model's, say).
    void SetIdentity(std::uint8_t address, std::uint8_t identity);
    // Every frame is refused (FA).
    void SetRefuseAll(bool refuse);
    // Another station, unknown to the PC, talks on the line every few milliseconds.
    void SetChatter(bool chatter);

    // The first station's settings as the PC last set them: (command, sub-command) -> value.
    int Setting(std::uint8_t command, int sub);
    std::string BankName(int bank);
    // The R10's memory image; the n-th block it sends gets a wrong checksum (-1: none).
    std::vector<std::uint8_t> CloneImage();
    void SetCloneImage(const std::vector<std::uint8_t>& image);
    void SetBadChecksumBlock(int block);
    // Frames of the clone-in transfer the station took, and whether it saw its end.
    bool CloneInDone();

    // R9500 station (type 116): the 1B tone body last set (hex), a memory block (52 bytes, hex;
    // empty when none), whether its own scan runs, and the frequencies its scan stops on (it
    // reports each in [memory 1200, memory 1201] as a frequency frame every 100 ms; with none
    // there it stays silent).
    std::string R9500Tone(std::uint8_t address);
    std::string R9500Block(std::uint8_t address, int number);
    bool R9500Scanning(std::uint8_t address);
    void SetR9500ScanStops(std::uint8_t address, const std::vector<std::uint32_t>& stops);

    // Decoder board stations (types 12, 13, 39, 40; address 0xA0 by default): the board id
    // ('0', '2', '4', '6') they identify as; the code they decode while the first station (the
    // receiver) is tuned to `frequency` with a signal there (kind 4 CTCSS, 5 DCS in the board's
    // mode 0, 3 LTR in mode 5, 2 Motorola in mode 7; `value` as the driver's code value); DTMF
    // digits they report, one per question, while the receiver is there. An id '6' board
    // scrambles its trunk IDs with the key agreed by its last mode command.
    void SetBoardId(std::uint8_t address, char id);
    void SetBoardCode(std::uint8_t address, std::uint32_t frequency, int kind, std::uint32_t value);
    void SetBoardDtmf(std::uint8_t address, std::uint32_t frequency, const std::string& digits);
    int BoardMode(std::uint8_t address);
    bool BoardRemote(std::uint8_t address);
    // The device behind a board's pass-through port: every line ('\n') it gets through 7F A2
    // and A4 frames is answered with `answer`, which the board hands back in 7F A3 answers a
    // few bytes at a time, the last ending with the marker byte of the PC's last A4 frame (an
    // id '6' board also reports in its status that bytes wait). All bytes it got, in order.
    void SetBoardPassAnswer(std::uint8_t address, const std::string& answer);
    std::string BoardPassBytes(std::uint8_t address);

    // OptoScan and OptoCom stations (types 4, 19, 20, 41; address 0x80 by default): the
    // firmware they report; their switches 03 and 0A and remote control as last set; an OptoCom
    // memory as the hex of its 7F 1A data (empty when none).
    void SetOptoFirmware(std::uint8_t address, std::uint8_t major, std::uint8_t minor);
    bool OptoSwitch(std::uint8_t address, std::uint8_t on_command);
    std::string OptoMemory(std::uint8_t address, int channel);
    // An OptoCom's raw control-channel stream (bytes made by optoscan_stream_encoder.h). The
    // board sends it instead of frames while DTR is set; a pseudo-terminal carries no DTR, so
    // here the trunk-kind command (7F 1C) that the driver sends just before raising DTR starts
    // it, and the next frame addressed to the board (the driver's 7F 05 after lowering DTR)
    // ends it. It repeats at the line's speed (9600 baud unless SetWireBaud said otherwise);
    // how often it went out whole.
    void SetOptoStream(std::uint8_t address, std::vector<std::uint8_t> bytes);
    int OptoStreamRepeats(std::uint8_t address);
    bool OptoStreaming(std::uint8_t address);

    // The frames received, as hex text ("FEFE4AE00503FD"), echoes excluded.
    std::vector<std::string> Frames();

protected:
    bool TakeCommand(std::string& input, std::string* command) override;
    std::string Answer(const std::string& command) override;
    // Every frame comes back as the bus echoes it: FE FE, the frame, FD.
    std::size_t EchoBytes(const std::string& command) const override { return command.size() + 3; }
    std::string Unsolicited(std::uint64_t quiet_ms) override;
    int UnsolicitedDueMs() override;

private:
    struct Station {
        std::uint8_t type = 0;
        std::uint8_t address = 0;
        std::uint8_t identity = 0;
        Channel own_vfo;
        std::map<int, Channel> own_memories;
        std::vector<std::uint32_t> own_tunes;
        Channel* vfo = nullptr;
        std::map<int, Channel>* memories = nullptr;
        std::uint8_t filter = 0x01;
        int selected = -1;
        bool edited = false;                 // tuned since the memory was selected
        std::map<int, std::string> contents; // 1A 00 content bytes by memory number
        std::map<int, std::string> banks;
        std::map<int, int> settings; // (command << 8 | sub) -> value
        // R9500
        std::string tone;
        bool scanning = false;
        std::uint64_t last_scan_frame = 0;
        std::size_t scan_next = 0;
        std::vector<std::uint32_t> scan_stops;
        // Decoder boards
        char board_id = '2';
        int board_mode = 0;
        bool remote = false;
        std::map<std::uint32_t, std::pair<int, std::uint32_t>> codes;
        std::map<std::uint32_t, std::string> dtmf;
        std::uint32_t key = 0;
        std::uint8_t key_position = 0;
        std::uint8_t sequence = 0;
        std::string pass_in;        // bytes the device behind the board got
        std::string pass_out;       // its answer bytes not yet handed back
        std::string pass_answer;    // what it answers each line with
        std::size_t pass_lines = 0; // lines of pass_in already answered
        char pass_marker = 0;
        // OptoScan boards
        std::uint8_t firmware[2] = {21, 17};
        std::map<int, bool> opto_switches; // on command (0x03, 0x0A, 0x0C, 0x0F) -> on
        bool standalone = false;
        std::string stream;
        bool streaming = false;
        std::size_t stream_at = 0;
        int stream_repeats = 0;
    };

    Station* Find(std::uint8_t address);
    std::string Frame(const Station& station, const std::string& body) const;
    std::string Reply(Station& station, const std::string& frame);
    std::string ModeBytes(const Station& station) const;
    void SetMode(Station& station, const std::string& bytes);
    void SetFrequency(Station& station, std::uint32_t hz, bool log);
    std::string CloneBlock(int block) const;
    // The R9500's own commands; false: the common handling answers.
    bool R9500Reply(Station& station, const std::string& frame, std::string* reply);
    std::string R9500Scan(Station& station);
    std::string BoardReply(Station& station, const std::string& frame);
    std::string BoardPassReply(Station& station, std::uint8_t sub, const std::string& data);
    std::string OptoReply(Station& station, const std::string& frame);
    std::string OptoStream(Station& station);
    // The code the board decodes now (kind 0: none).
    std::pair<int, std::uint32_t> BoardCode(const Station& station) const;

    std::vector<Station> stations_;
    bool refuse_all_ = false;
    bool chatter_ = false;
    std::uint64_t last_chatter_ = 0;
    std::vector<std::string> frames_;
    std::vector<std::uint8_t> image_;
    int bad_block_ = -1;
    int clone_out_next_ = -1; // the next block the R10 sends, -1 none
    bool clone_in_done_ = false;
};
