// What a bus back end implements. Internal to the bus layer.
#pragma once

#include "gpib/gpib.h"

#include <memory>

namespace gpib {

// The outcome of one call, kept per thread by the dispatcher.
struct CallStatus {
    int sta = 0;
    int err = 0;
    long cntl = 0;

    void Fail(int error, int extraBits = 0) {
        sta |= ERR | extraBits;
        err = error;
    }
};

class BusBackend {
public:
    virtual ~BusBackend() = default;

    virtual int Find(const char* boardName, CallStatus& status) = 0;
    virtual void InterfaceClear(int ud, CallStatus& status) = 0;
    virtual void RemoteEnable(int ud, int enable, CallStatus& status) = 0;
    virtual void SetTimeout(int ud, int timeoutCode, CallStatus& status) = 0;
    virtual void Configure(int ud, int option, int value, CallStatus& status) = 0;
    virtual int OpenDevice(int boardIndex, int primary, int secondary, int timeoutCode, int eoi, int eosMode,
                           CallStatus& status) = 0;
    virtual void Online(int ud, int online, CallStatus& status) = 0;
    virtual void DeviceClear(int ud, CallStatus& status) = 0;
    virtual void SerialPoll(int ud, char* statusByte, CallStatus& status) = 0;
    virtual void Send(int boardIndex, Addr4882_t address, const void* data, long count, int endMode,
                      CallStatus& status) = 0;
    virtual void Receive(int boardIndex, Addr4882_t address, void* buffer, long count, int termination,
                         CallStatus& status) = 0;

    // For notifications: the device's present status word, without side effects on the device
    // (no serial poll); and its time-out in milliseconds. -1 status: no such descriptor.
    virtual int DeviceStatus(int ud) = 0;
    virtual unsigned DeviceTimeoutMilliseconds(int ud) = 0;
};

// The back ends. LoadLinuxGpib answers nullptr when libgpib does not load or lacks a call.
std::unique_ptr<BusBackend> LoadLinuxGpib();
bool LinuxGpibLoads();
BusBackend& SimulatedBackend();

namespace detail {
// True once the calling thread's cancel flag is set.
bool CancelRequested();
// Marks an event for a descriptor's notification (the bits join its status at the next check)
// and wakes the notifier. Safe from any thread, without the caller holding back-end locks.
void LatchNotification(int ud, int bits);
// Wakes the notifier to re-check every armed descriptor.
void WakeNotifier();
} // namespace detail

} // namespace gpib
