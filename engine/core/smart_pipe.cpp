// CSmartPipe: the byte ring behind an engine's event stream.
#include "engine/smart_pipe.h"

#include "engine/event_handles.h"
#include "win/sync.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

// Runs shorter than this are copied byte by byte; a call to memcpy costs more than it saves.
constexpr DWORD kBulkRun = 9;

// Rounds up to a whole number of units, staying within 32 bits (a unit size of 0 has no units).
std::uint64_t round_up_to_unit(std::uint64_t value, DWORD unit) {
    if (unit == 0) return value;
    std::uint64_t rounded = (value + unit - 1) / unit * unit;
    if (rounded > 0xFFFFFFFFull) rounded = 0xFFFFFFFFull / unit * unit;
    return rounded;
}

} // namespace

CSmartPipe::CSmartPipe(DWORD unitSize, DWORD limit, DWORD growthStep, int unitMode)
    : data_event_handle_(EVENT_HANDLE_NONE), limit_(limit), unit_size_(unitSize), growth_step_(growthStep),
      unit_mode_(unitMode != 0) {
    if (unit_mode_) limit_ = DWORD(round_up_to_unit(limit_, unit_size_));
    try {
        data_event_ = new Event(false, false);
    } catch (...) {
        data_event_ = nullptr;
    }
    if (data_event_ != nullptr) {
        data_event_handle_ = event_handle_register(data_event_);
        // An event nobody can name is of no use: the pipe then works without one.
        if (data_event_handle_ == EVENT_HANDLE_NONE) {
            delete data_event_;
            data_event_ = nullptr;
        }
    }
}

CSmartPipe::~CSmartPipe() {
    if (data_event_ != nullptr) {
        event_handle_release(data_event_handle_);
        delete data_event_;
    }
    delete[] buffer_;
}

DWORD CSmartPipe::Fill(const void* header, DWORD headerLength, const void* data, DWORD dataLength) {
    if (unit_mode_ && unit_size_ != 0 && headerLength % unit_size_ != 0) return 0;
    if ((headerLength != 0) != (header != nullptr)) return 0;
    if (dataLength != 0 && data == nullptr) return 0;
    std::uint64_t total = std::uint64_t(headerLength) + dataLength;
    if (total == 0) return 0;

    std::lock_guard<std::mutex> hold(lock_);
    DWORD held = count_.load(std::memory_order_relaxed);
    if (held == 0) write_position_ = read_position_ = 0;
    if (size_.load(std::memory_order_relaxed) - held < total) {
        // Expand is told the whole capacity the write needs, held bytes included, so that a
        // pipe with data in it can still grow to take the write.
        Expand(DWORD(std::min<std::uint64_t>(held + total, 0xFFFFFFFFull)));
        if (size_.load(std::memory_order_relaxed) - held < total) return 0;
    }
    append(static_cast<const unsigned char*>(header), headerLength);
    append(static_cast<const unsigned char*>(data), dataLength);

    held = count_.load(std::memory_order_relaxed);
    if (held > high_water_mark_) high_water_mark_ = held;
    if (data_event_ != nullptr) data_event_->Set();
    return DWORD(total);
}

void CSmartPipe::append(const unsigned char* source, DWORD length) {
    const DWORD size = size_.load(std::memory_order_relaxed);
    while (length > 0) {
        DWORD copied;
        if (length < kBulkRun) {
            buffer_[write_position_] = *source;
            copied = 1;
        } else {
            copied = MoveIn(source, length);
            if (copied == 0) return; // Fill checked the room; nothing more fits
        }
        source += copied;
        length -= copied;
        write_position_ += copied;
        if (write_position_ == size) write_position_ = 0;
        count_.fetch_add(copied, std::memory_order_relaxed);
    }
}

DWORD CSmartPipe::Drain(void* destination, DWORD length) {
    if (destination == nullptr) return 0;
    auto* out = static_cast<unsigned char*>(destination);
    std::lock_guard<std::mutex> hold(lock_);
    const DWORD size = size_.load(std::memory_order_relaxed);
    DWORD remaining = std::min(length, count_.load(std::memory_order_relaxed));
    DWORD drained = 0;
    while (remaining > 0) {
        DWORD copied;
        if (remaining < kBulkRun) {
            *out = buffer_[read_position_];
            copied = 1;
        } else {
            copied = MoveOut(out, remaining);
            if (copied == 0) break;
        }
        out += copied;
        remaining -= copied;
        drained += copied;
        read_position_ += copied;
        if (read_position_ == size) read_position_ = 0;
        count_.fetch_sub(copied, std::memory_order_relaxed);
    }
    return drained;
}

DWORD CSmartPipe::Peek(void* destination, DWORD length) {
    if (destination == nullptr) return 0;
    std::lock_guard<std::mutex> hold(lock_);
    DWORD position = read_position_;
    return copy_out(position, count_.load(std::memory_order_relaxed),
                    static_cast<unsigned char*>(destination), length);
}

DWORD CSmartPipe::copy_out(DWORD& position, DWORD held, unsigned char* destination, DWORD length) {
    const DWORD size = size_.load(std::memory_order_relaxed);
    DWORD remaining = std::min(length, held);
    DWORD copied_total = 0;
    while (remaining > 0) {
        DWORD copied;
        if (remaining < kBulkRun) {
            *destination = buffer_[position];
            copied = 1;
        } else {
            copied = std::min(remaining, contiguous_filled(position, held));
            if (copied == 0) break;
            std::memcpy(destination, buffer_ + position, copied);
        }
        destination += copied;
        remaining -= copied;
        held -= copied;
        copied_total += copied;
        position += copied;
        if (position == size) position = 0;
    }
    return copied_total;
}

DWORD CSmartPipe::Count() {
    return count_.load(std::memory_order_relaxed);
}

DWORD CSmartPipe::Avail() {
    return size_.load(std::memory_order_relaxed) - count_.load(std::memory_order_relaxed);
}

DWORD CSmartPipe::GetEventHandle() {
    return data_event_ != nullptr ? data_event_handle_ : EVENT_HANDLE_NONE;
}

void CSmartPipe::Expand(DWORD needed) {
    const DWORD size = size_.load(std::memory_order_relaxed);
    const DWORD held = count_.load(std::memory_order_relaxed);
    std::uint64_t step = std::min<std::uint64_t>(std::uint64_t(unit_size_) * growth_step_, 0xFFFFFFFFull);
    std::uint64_t new_size = size + step * 2;
    if (new_size < needed) new_size = needed;
    if (unit_mode_) new_size = round_up_to_unit(new_size, unit_size_);
    if (new_size > limit_) new_size = limit_;
    if (new_size <= size) return;

    auto* grown = new (std::nothrow) unsigned char[new_size];
    if (grown == nullptr) return; // the write that needed the room is refused
    // The held bytes move to the start of the new ring, oldest first.
    DWORD first = std::min(held, size - read_position_);
    if (first > 0) std::memcpy(grown, buffer_ + read_position_, first);
    if (held > first) std::memcpy(grown + first, buffer_, held - first);
    delete[] buffer_;
    buffer_ = grown;
    read_position_ = 0;
    write_position_ = held;
    size_.store(DWORD(new_size), std::memory_order_relaxed);
}

DWORD CSmartPipe::MoveIn(const void* source, DWORD length) {
    const DWORD size = size_.load(std::memory_order_relaxed);
    const DWORD held = count_.load(std::memory_order_relaxed);
    if (buffer_ == nullptr || held >= size) return 0;
    DWORD run = write_position_ < read_position_ ? read_position_ - write_position_ : size - write_position_;
    DWORD copied = std::min(run, length);
    std::memcpy(buffer_ + write_position_, source, copied);
    return copied;
}

DWORD CSmartPipe::MoveOut(void* destination, DWORD length) {
    DWORD copied =
        std::min(length, contiguous_filled(read_position_, count_.load(std::memory_order_relaxed)));
    if (copied > 0) std::memcpy(destination, buffer_ + read_position_, copied);
    return copied;
}

// The held bytes that lie in one piece from `position`: up to the write position, or to the
// end of the buffer when the ring wraps (or is full).
DWORD CSmartPipe::contiguous_filled(DWORD position, DWORD held) const {
    if (held == 0 || buffer_ == nullptr) return 0;
    const DWORD size = size_.load(std::memory_order_relaxed);
    DWORD run = position < write_position_ ? write_position_ - position : size - position;
    return std::min(run, held);
}
