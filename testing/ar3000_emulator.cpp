// The AR-3000 and AR-3000A emulator.
#include "testing/ar3000_emulator.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace {

// The type value that switches on CR-ended commands and the prompt after replies. Every other
// value takes the AR-3000 branches.
constexpr int kAr3000A = 15;
// In hertz. Status divides it by ten, so an empty memory reads Y 203600000.
constexpr std::uint32_t kEmptyMemory = 2036000000u;

// The engine's modulation codes of the modes the radio has.
enum : std::uint8_t { kFm = 0, kAm = 1, kFmWide = 2, kUsb = 3, kLsb = 4, kCw = 5 };

// Pairs a protocol letter with an engine mode code, or with the lowest level that earns a signal
// letter.
struct Letter {
    char letter;
    std::uint8_t value;
};

// The mode letters the radio is sent, and those it reports.
constexpr Letter kCommandModes[] = {{'N', kFm},  {'A', kAm},  {'W', kFmWide},
                                    {'U', kUsb}, {'L', kLsb}, {'C', kCw}};
// The two alphabets differ: AM is sent as A but reported as S, so a reply letter must not be
// looked up in kCommandModes.
constexpr Letter kReplyModes[] = {{'Q', kFm},  {'R', kFmWide}, {'S', kAm},
                                  {'T', kLsb}, {'U', kUsb},    {'V', kCw}};
// The signal letters and the level each stands for.
constexpr Letter kSignalLetters[] = {{'A', 2},   {'B', 20},  {'C', 28},  {'D', 32}, {'E', 36}, {'F', 40},
                                     {'G', 44},  {'H', 48},  {'I', 54},  {'J', 60}, {'K', 80}, {'L', 100},
                                     {'M', 120}, {'N', 140}, {'O', 160}, {'P', 180}};

// Keeps the letter of the last threshold reached, so kSignalLetters must stay in ascending order.
// Level 50 passes H (48) but not I (54) and gives H; levels 0 and 1 reach no entry and give %.
char SignalLetter(std::uint8_t level) {
    char letter = '%';
    for (const Letter& entry : kSignalLetters)
        if (level >= entry.value) letter = entry.letter;
    return letter;
}

char ReplyMode(std::uint8_t mode) {
    for (const Letter& entry : kReplyModes)
        if (entry.value == mode) return entry.letter;
    return 'Q';
}

bool Digit(char c) {
    return c >= '0' && c <= '9';
}

// Text made up of blanks comes back empty, so callers test for empty before they index the first
// character.
std::string WithoutLeadingBlanks(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first);
}

} // namespace

// type_ is set before Start because the started thread depends on it to split commands and end
// replies.
Ar3000Emulator::Ar3000Emulator(int type) : type_(type) {
    Start();
}

// Stops the thread while the members and overrides it uses still exist; in the base destructor
// they would already be gone.
Ar3000Emulator::~Ar3000Emulator() {
    Stop();
}

// Answer changes bank_, so the lock is held until the value has been copied out.
int Ar3000Emulator::Bank() {
    const auto hold = LockState();
    return bank_;
}

std::string Ar3000Emulator::ReplyEnd() const {
    return type_ == kAr3000A ? "\r\n>" : "\n";
}

std::string Ar3000Emulator::Reply(const std::string& body) const {
    return body + ReplyEnd();
}

bool Ar3000Emulator::TakeCommand(std::string& input, std::string* command) {
    if (type_ == kAr3000A) return TakeLine(input, '\r', command);
    return TakeAr3000Command(input, command);
}

// The AR-3000's commands have no terminator: their shape says where each ends.
bool Ar3000Emulator::TakeAr3000Command(std::string& input, std::string* command) {
    // One letter, a blank, ten characters of frequency, a blank and the mode letter. A store puts
    // two digits, M and a blank in front, 18 in all: "12M T 0145.50000 N".
    constexpr std::size_t kTuneLength = 14; // "T 0145.50000 N"
    while (!input.empty()) {
        const char first = input[0];
        // Zero stands for a start that matches no command.
        std::size_t length = 0;
        if (first == 'T' || first == 'R') {
            length = kTuneLength;
        } else if (first == 'Z' || first == 'X') {
            length = 1;
        } else if (Digit(first)) {
            // The third character tells a recall (Z) from a store (M), so a shorter input has to
            // wait for more.
            if (input.size() < 3) return false;
            if (input[2] == 'Z')
                length = 3;
            else if (input[2] == 'M')
                length = 4 + kTuneLength;
        }
        // Dropping one character at a time finds the next command start again: "?Z" loses the
        // question mark and yields Z.
        if (length == 0) { // noise
            input.erase(0, 1);
            continue;
        }
        // An unfinished command stays in the buffer, to be completed by a later read.
        if (input.size() < length) return false;
        *command = input.substr(0, length);
        input.erase(0, length);
        return true;
    }
    return false;
}

// Writes to the channel only once the whole text has been accepted, so a failed parse leaves the
// caller's record as it was.
bool Ar3000Emulator::ParseTune(const std::string& text, Channel* channel) const {
    const std::string tune = WithoutLeadingBlanks(text);
    // [RT] blank dddd.ddddd [blank] letter
    if (tune.size() < 13 || (tune[0] != 'R' && tune[0] != 'T') || tune[1] != ' ' || tune[6] != '.')
        return false;
    for (int i : {2, 3, 4, 5, 7, 8, 9, 10, 11})
        if (!Digit(tune[std::size_t(i)])) return false;
    // Base 10 is explicit because of the leading zeros: "0145" must give 145, not an octal number.
    const std::uint32_t whole = std::uint32_t(std::strtoul(tune.substr(2, 4).c_str(), nullptr, 10));
    // Five decimals of a megahertz count tens of hertz. For "0145.50000" whole is 145 and tens is
    // 50000, which makes 145000000 + 500000 = 145500000 Hz.
    const std::uint32_t tens = std::uint32_t(std::strtoul(tune.substr(7, 5).c_str(), nullptr, 10));
    const std::string rest = WithoutLeadingBlanks(tune.substr(12));
    if (rest.empty()) return false;
    std::uint8_t mode = kFm;
    // A separate flag is needed because kFm is 0 and so cannot also mean that no letter matched.
    bool known = false;
    for (const Letter& entry : kCommandModes)
        if (entry.letter == rest[0]) {
            mode = entry.value;
            known = true;
        }
    if (!known) return false;
    channel->frequency = whole * 1000000u + tens * 10u;
    channel->mode = mode;
    // R tunes with the attenuator on, T with it off.
    channel->attenuator = tune[0] == 'R';
    return true;
}

// Memory 12 at 145.5 MHz FM, without attenuator and with the squelch closed, gives "#12 Y
// 014550000 Q X Z 0000500 %". The signal letter belongs to the frequency of the channel passed in,
// not to the VFO's.
std::string Ar3000Emulator::Status(const Channel& channel, int memory) const {
    char text[80];
    std::snprintf(text, sizeof text, "#%02d Y %09u %c %c Z 0000500 %c", memory % 100, channel.frequency / 10,
                  ReplyMode(channel.mode), channel.attenuator ? 'W' : 'X',
                  SignalLetter(LevelAt(channel.frequency)));
    return text;
}

// Applies the command to the bank, memory or VFO first and then picks the reply, so a status shows
// the state after the command.
std::string Ar3000Emulator::Answer(const std::string& received) {
    const std::string command = WithoutLeadingBlanks(received);
    if (command.empty()) return type_ == kAr3000A ? Reply("") : std::string();
    const bool a = type_ == kAr3000A;
    Channel channel;
    // TakeAr3000Command discards Y as noise, so this query is reached on the AR-3000A alone.
    if (command == "Y") return Reply(std::string(1, SignalLetter(LevelAt(vfo_.frequency))));
    if (command.size() == 2 && Digit(command[0]) && command[1] == 'X') {
        bank_ = command[0] - '0';
    } else if (command.size() == 3 && Digit(command[0]) && Digit(command[1]) && command[2] == 'Z') {
        memory_ = (command[0] - '0') * 10 + (command[1] - '0');
        // Bank and memory share one key: bank 3, memory 12 is 312.
        const auto found = memories_.find(bank_ * 100 + memory_);
        // The empty record goes into the reply but is not tuned, while memory_ already holds the
        // new number.
        if (found == memories_.end()) {
            Channel empty;
            empty.frequency = kEmptyMemory;
            return Reply(Status(empty, memory_));
        }
        Tune(found->second);
    } else if (command.size() > 3 && Digit(command[0]) && Digit(command[1]) && command[2] == 'M') {
        // A malformed store changes neither memory_ nor the stored channels, and a valid one
        // leaves the VFO alone.
        if (ParseTune(command.substr(3), &channel)) {
            memory_ = (command[0] - '0') * 10 + (command[1] - '0');
            memories_[bank_ * 100 + memory_] = channel;
        }
    } else if (ParseTune(command, &channel)) {
        Tune(channel);
    }
    heard_command_ = true;
    // The AR-3000A prompts after every command; both report their status after a status
    // request, a recall and (the AR-3000) a tune, where the driver raises RTS for the report.
    const bool status = command == "Z" || (command.size() == 3 && command[2] == 'Z');
    // Looks at the first letter alone, so an AR-3000 tune that failed to parse still gets a
    // status, with the VFO as it was.
    const bool tune = command[0] == 'T' || command[0] == 'R';
    if (status || (!a && tune)) return Reply(Status(vfo_, memory_));
    return a ? Reply("") : std::string();
}

// While the line stays quiet, reports fall due at 100, 200, 300 ms and so on. The quiet time
// starting over shows as a value below the last report's, which resets the schedule.
std::string Ar3000Emulator::Unsolicited(std::uint64_t quiet_ms) {
    if (type_ == kAr3000A || heard_command_) return {};
    if (quiet_ms < last_report_quiet_) last_report_quiet_ = 0; // a command came
    if (quiet_ms < last_report_quiet_ + kReportIntervalMs) return {};
    // Stores the actual quiet time, so a report made late at 130 ms puts the next one at 230 ms.
    last_report_quiet_ = quiet_ms;
    return Reply(Status(vfo_, memory_));
}
