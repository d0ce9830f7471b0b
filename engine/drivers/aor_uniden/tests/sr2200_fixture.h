// A device of the SR-2200 command set on a port slot whose rings the test plays, on virtual
// time, with an optional scripted radio that answers each command line.
#pragma once

#include "drivers/aor_uniden/arone.h"
#include "drivers/aor_uniden/sr2200.h"

#include "core/trace.h"
#include "testing/driver_ring_fixture.h"
#include "testing/file_contents.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <unistd.h>

// The trace lines written while it lives. The file is the process's own: the test programs of
// this folder run side by side and share the temporary folder.
class TraceCapture {
public:
    TraceCapture() : path_(::testing::TempDir() + "command_set_trace_" + std::to_string(getpid()) + ".txt") {
        std::remove(path_.c_str());
        trace_control(TRACE_OPEN, path_.c_str());
    }
    ~TraceCapture() {
        trace_close();
        std::remove(path_.c_str());
    }
    std::string Text() const { return FileContents(path_); }

private:
    std::string path_;
};

using command_set_tune = int (*)(device* dev, scan_engine* engine, scan_vfo_record* record);

// One setting a tune test changes, and the command that change must send.
struct TuneChange {
    const char* what;
    std::function<void(scan_vfo_record&)> change;
    std::string sent;
};

template <BYTE kType, DriverEntry kEntry> class CommandSetDevice : public DriverRingTest {
protected:
    CommandSetDevice() : DriverRingTest(kType, kEntry) {}

    // The command set's tests give a tuning record's step and channel, never its attenuation.
    static scan_vfo_record Vfo(DWORD frequency, BYTE modulation = MOD_FM, DWORD step = 0, WORD channel = 0) {
        return ::Vfo(frequency, modulation, 0, step, channel);
    }

    // Parses `line` as a reply line of the device's model.
    void Parse(const std::string& line) {
        std::memset(dev_.line_buffers, 0, AOR_RECEIVE_LINE_SIZE);
        std::memcpy(dev_.line_buffers, line.data(), line.size());
        if (kType == ARONE_TYPE)
            arone_parse_reply(&dev_);
        else
            sr2200_parse_reply(&dev_);
    }

    // With a radio set, every command line sent is logged and, when the radio has an answer,
    // answered `reply_delay_` ms later.
    void AfterEachMillisecond() override { Answer(); }

    void Answer() {
        if (!radio_) return;
        pending_ += Sent();
        for (std::size_t end; (end = pending_.find("\r\n")) != std::string::npos;) {
            const std::string command = pending_.substr(0, end);
            pending_.erase(0, end + 2);
            commands_.push_back(command);
            const std::string answer = radio_(command);
            if (answer != "-") due_.push_back({clock_.Tick() + reply_delay_, answer + "\r\n"});
        }
        while (!due_.empty() && int(clock_.Tick() - due_.front().first) >= 0) {
            const std::string answer = due_.front().second;
            due_.erase(due_.begin());
            Reply(answer);
        }
    }

    // A radio that answers like the real one: settings are echoed, queries answered.
    std::string Cooperative(const std::string& command) const {
        static const std::map<std::string, std::string> queries = {
            {"LA", "LA0"},   {"LD", "LD0"},   {"LV", "LV10"},    {"SO", "SO0"},    {"PO", "PO0"},
            {"DD", "DD1.5"}, {"SP", "SP0.5"}, {"LM", "NSQ0"},    {"SF", "SF0"},    {"ID", "ID00"},
            {"SW", "SW05"},  {"LT", "LT05"},  {"LW", "LW05"},    {"LB", "LB-130"}, {"AG", "AG015"},
            {"RQ", "RQ010"}, {"AC", "AC1"},   {"RG", "RG000"},   {"MG", "MG000"},  {"HP", "HPF "},
            {"LP", "LPF "},  {"EN", "EN5"},   {"BF", "BF+0000"}, {"DB", "DB010"},
        };
        if (command.empty()) return "";
        if (command[0] == '\x01') return "ID00";
        if (command == "VJ") return "RF0145000000";
        if (command == "RX") return status_;
        if (command == "EX" || command == "QP") return "-";
        const auto query = queries.find(command);
        return query != queries.end() ? query->second : command;
    }

    // Applies each change to `record` in turn: the tune sends that one command and then finds
    // the radio in line, with the record as the current VFO.
    void ExpectOneCommandPerChange(scan_vfo_record& record, command_set_tune tune,
                                   const std::vector<TuneChange>& changes) {
        for (const TuneChange& c : changes) {
            SCOPED_TRACE(c.what);
            c.change(record);
            Sent();
            EXPECT_EQ(tune(&dev_, nullptr, &record), -1);
            EXPECT_EQ(Sent(), c.sent);
            EXPECT_EQ(tune(&dev_, nullptr, &record), 0) << "one difference, one command";
            EXPECT_EQ(std::memcmp(&dev_.current_vfo, &record, sizeof record), 0);
        }
    }

    // Tunes until the radio is in line; answers what went out.
    std::string TuneUntilInLine(scan_vfo_record& record, command_set_tune tune) {
        std::string sent;
        for (int calls = 0; tune(&dev_, nullptr, &record) != 0 && calls < 20; ++calls)
            sent += Sent();
        return sent;
    }

    // Opens the device against the cooperative radio; the commands of the open are cleared.
    void Open() {
        radio_ = [this](const std::string& command) { return Cooperative(command); };
        ASSERT_EQ(Op(DRV_OPEN), SCAN_OK);
        ASSERT_TRUE(RunUntilIdle());
        ASSERT_EQ(value_of(dev_.last_message), DWORD(WM_SCAN_DEVICE_DONE));
        dev_.last_message = 0;
        commands_.clear();
    }

    std::function<std::string(const std::string&)> radio_; // "-": no answer
    std::string status_ = "RF0145000000 ST012500 AU0 MD0 AT3 AM2 AC1";
    DWORD reply_delay_ = 0;
    std::string pending_;
    std::vector<std::pair<DWORD, std::string>> due_;
    std::vector<std::string> commands_;
};
