// CSmartPipe: a thread-safe byte ring that grows on demand up to a limit, optionally in whole
// units, and sets an auto-reset data event whenever bytes arrive. One producer and one
// consumer on different threads may use it at once; a consumer waits on the data event and
// drains until Count() is 0 before waiting again.
#pragma once

#include "engine/engine_api.h"
#include "win/types.h"

#include <atomic>
#include <mutex>

class Event;

class ENGINE_API CSmartPipe {
public:
    // In unit mode a limit that is not a whole number of units is rounded up to one.
    CSmartPipe(DWORD unitSize, DWORD limit, DWORD growthStep, int unitMode);
    CSmartPipe(const CSmartPipe&) = delete;
    CSmartPipe& operator=(const CSmartPipe&) = delete;

    // Appends the header, then the data, as one write; the bytes appended, or 0 when the
    // write was refused whole (malformed header, or no room even after growing to the limit).
    virtual DWORD Fill(const void* header, DWORD headerLength, const void* data, DWORD dataLength);
    // Removes up to `length` of the oldest bytes; the bytes copied.
    virtual DWORD Drain(void* destination, DWORD length);
    // Copies up to `length` of the oldest bytes without removing them.
    virtual DWORD Peek(void* destination, DWORD length);
    // Bytes held, and free room without growing. Read without the lock: may be stale.
    virtual DWORD Count();
    virtual DWORD Avail();
    // The data event's handle (engine/event_handles.h), EVENT_HANDLE_NONE without one.
    virtual DWORD GetEventHandle();

    virtual ~CSmartPipe();

protected:
    // Called by Fill under the lock: grows the ring towards `needed` bytes of capacity.
    virtual void Expand(DWORD needed);
    // Copy into, or out of, the one contiguous run at the write (read) position; no position
    // moves. Answer the bytes copied.
    virtual DWORD MoveIn(const void* source, DWORD length);
    virtual DWORD MoveOut(void* destination, DWORD length);

    std::mutex lock_;
    Event* data_event_ = nullptr;
    DWORD data_event_handle_;
    unsigned char* buffer_ = nullptr;
    std::atomic<DWORD> size_{0};
    std::atomic<DWORD> count_{0};
    DWORD limit_;
    DWORD unit_size_;
    DWORD write_position_ = 0;
    DWORD read_position_ = 0;
    DWORD growth_step_;
    DWORD high_water_mark_ = 0;
    bool unit_mode_;

private:
    DWORD contiguous_filled(DWORD position, DWORD held) const;
    void append(const unsigned char* source, DWORD length);
    DWORD copy_out(DWORD& position, DWORD held, unsigned char* destination, DWORD length);
};
