// One pass over an object's fields that either stores them into bytes or loads them back,
// so each kind names its fields once, in one function, and both directions agree. Numbers are
// little-endian; a text or a variable byte run is a 32-bit length and its bytes.
//
// Loading never reads past the end: the first field that does not fit marks the stream
// failed, and it and every later field load as zero (texts and runs as empty).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

class FieldStream {
public:
    // A storing stream appending to `out`.
    explicit FieldStream(std::string* out) : out_(out) {}
    // A loading stream over `size` bytes written at stream version `version`.
    FieldStream(const uint8_t* data, size_t size, uint16_t version)
        : in_(data), left_(size), version_(version) {}

    bool IsStoring() const { return out_ != nullptr; }
    uint16_t Version() const { return version_; }
    bool Failed() const { return failed_; }

    void u8(uint8_t& v) { Number(v); }
    void u16(uint16_t& v) { Number(v); }
    void i16(int16_t& v) { Number(v); }
    void u32(uint32_t& v) { Number(v); }
    void i32(int32_t& v) { Number(v); }
    void u64(uint64_t& v) { Number(v); }
    void i64(int64_t& v) { Number(v); }
    template <typename T, size_t N> void array(T (&values)[N]) {
        for (T& v : values)
            Number(v);
    }

    // A fixed-size byte image (a record whose layout is fixed byte for byte).
    void bytes(void* data, size_t size) {
        if (out_) {
            out_->append(static_cast<const char*>(data), size);
        } else if (Take(size)) {
            std::memcpy(data, in_, size);
            Advance(size);
        } else {
            std::memset(data, 0, size);
        }
    }

    void text(std::string& v) {
        uint32_t size = uint32_t(v.size());
        Number(size);
        if (out_) {
            out_->append(v);
        } else if (Take(size)) {
            v.assign(reinterpret_cast<const char*>(in_), size);
            Advance(size);
        } else {
            v.clear();
        }
    }

    void run(std::vector<uint8_t>& v) {
        uint32_t size = uint32_t(v.size());
        Number(size);
        if (out_) {
            out_->append(reinterpret_cast<const char*>(v.data()), v.size());
        } else if (Take(size)) {
            v.assign(in_, in_ + size);
            Advance(size);
        } else {
            v.clear();
        }
    }

private:
    template <typename T> void Number(T& v) {
        using U = std::make_unsigned_t<T>;
        if (out_) {
            U u = U(v);
            for (size_t i = 0; i < sizeof(T); ++i)
                out_->push_back(char(uint8_t(u >> (8 * i))));
            return;
        }
        if (!Take(sizeof(T))) {
            v = 0;
            return;
        }
        U u = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            u = U(u | (U(in_[i]) << (8 * i)));
        v = T(u);
        Advance(sizeof(T));
    }
    bool Take(size_t size) {
        if (failed_ || size > left_) {
            failed_ = true;
            return false;
        }
        return true;
    }
    void Advance(size_t size) {
        in_ += size;
        left_ -= size;
    }

    std::string* out_ = nullptr;
    const uint8_t* in_ = nullptr;
    size_t left_ = 0;
    uint16_t version_ = 0;
    bool failed_ = false;
};
