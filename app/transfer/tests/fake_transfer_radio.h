// A radio on the transfer's command channel without a rig: each raw command is answered from
// a script, on the virtual clock. A command keeps the driver busy for a few status reads (each
// read moves the clock on), then leaves the reply in the device copy as a driver would.
#pragma once

#include "transfer/Load.h"

#include "engine/device_fields.h"
#include "testing/virtual_clock_fixture.h"

#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class FakeTransferRadio {
public:
    struct Answer {
        std::string reply;       // the reply line without its CR
        bool replied = true;     // the driver took a reply line
        int busyReads = 1;       // status reads before the driver is idle again
        WORD refuse = 0;         // non-zero: the raw command is refused with this status
        bool silent = false;     // the driver never returns to idle (the wait times out)
        int engineBusyReads = 0; // status reads first answered as a busy engine's, nothing copied
    };

    FakeTransferRadio(CMemoryLoader& loader, ScopedVirtualClock& clock) : clock_(clock) {
        loader.m_link.rawCommand = [this](const char* text) { return RawCommand(text); };
        loader.m_link.deviceStatus = [this](device* copy) { return DeviceStatus(copy); };
        loader.m_link.pause = [this](DWORD ms) { clock_.Advance(ms); };
    }

    // Answers for the commands to come, in order; once used up, `answer` decides.
    std::deque<Answer> script;
    // Decides the answer of a command the script does not cover: by default an echo.
    std::function<Answer(const std::string& command)> answer = [](const std::string& command) {
        Answer a;
        a.reply = command.substr(0, command.find('\r'));
        return a;
    };
    // Fills the driver's parsed fields of a finished command (its text and reply given).
    std::function<void(device& record, const std::string& command, const std::string& reply)> fill;
    // Runs on every status read (a test presses Stop or posts a quit from here).
    std::function<void()> onStatusRead;
    DWORD msPerRead = 100;

    std::vector<std::string> sent;

private:
    WORD RawCommand(const char* text) {
        Answer a;
        if (!script.empty()) {
            a = script.front();
            script.pop_front();
        } else {
            a = answer(text);
        }
        if (a.refuse != 0) return a.refuse;
        sent.emplace_back(text);
        command_ = text;
        current_ = a;
        reads_ = 0;
        engineBusyAnswered_ = 0;
        std::memset(&record_, 0, sizeof record_);
        reinterpret_cast<BYTE*>(&record_)[DEVICE_FIELD_DRIVER_STATE] = 200;
        std::strncpy(reinterpret_cast<char*>(&record_) + DEVICE_FIELD_COMMAND_TEXT, text,
                     DEVICE_FIELD_COMMAND_TEXT_SIZE - 1);
        return 0;
    }

    WORD DeviceStatus(device* copy) {
        clock_.Advance(msPerRead);
        if (onStatusRead) onStatusRead();
        if (engineBusyAnswered_ < current_.engineBusyReads) {
            ++engineBusyAnswered_;
            return WORD(SCAN_E_NOT_IDLE);
        }
        if (!current_.silent && ++reads_ >= current_.busyReads) {
            BYTE* bytes = reinterpret_cast<BYTE*>(&record_);
            bytes[DEVICE_FIELD_DRIVER_STATE] = 0;
            bytes[DEVICE_FIELD_REPLY_RECEIVED] = current_.replied ? 255 : 0;
            std::strncpy(reinterpret_cast<char*>(bytes) + DEVICE_FIELD_REPLY_TEXT, current_.reply.c_str(),
                         DEVICE_FIELD_REPLY_TEXT_SIZE - 1);
            if (fill && reads_ == current_.busyReads) fill(record_, command_, current_.reply);
        }
        std::memcpy(copy, &record_, sizeof record_);
        return 0;
    }

    ScopedVirtualClock& clock_;
    Answer current_;
    std::string command_;
    int reads_ = 0;
    int engineBusyAnswered_ = 0;
    device record_{};
};
