// Little-endian, bounded reading and writing of binary images: link records, stored files and
// anything else whose bytes are fixed. Every binary format of both programs goes through these two
// classes, never through casting structs, so that the layout is the same on every compiler and a
// short or damaged input is caught before anything is copied.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace qvx {

// Appends little-endian values to a growing buffer (or writes over a fixed span with PutAt).
class CByteWriter {
public:
    CByteWriter() = default;
    explicit CByteWriter(size_t reserve) { m_buf.reserve(reserve); }

    template <typename T>
    void Put(T value) {
        static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>);
        size_t at = m_buf.size();
        m_buf.resize(at + sizeof(T));
        Encode(value, m_buf.data() + at);
    }
    void PutU8(uint8_t v) { Put(v); }
    void PutU16(uint16_t v) { Put(v); }
    void PutU32(uint32_t v) { Put(v); }
    void PutI16(int16_t v) { Put(v); }
    void PutI32(int32_t v) { Put(v); }
    void PutF32(float v) { Put(v); }
    void PutF64(double v) { Put(v); }
    void PutBytes(const void* data, size_t size) {
        const auto* p = static_cast<const uint8_t*>(data);
        m_buf.insert(m_buf.end(), p, p + size);
    }
    // A fixed-width text field: the text's bytes, cut or padded with zeros to `width`.
    void PutFixedText(const std::string& text, size_t width) {
        size_t n = text.size() < width ? text.size() : width;
        PutBytes(text.data(), n);
        PutZeros(width - n);
    }
    void PutZeros(size_t count) { m_buf.insert(m_buf.end(), count, 0); }

    // Overwrites an already written value, for sizes and counts known only at the end.
    // Returns false (and writes nothing) when the value would not lie inside what is written.
    template <typename T>
    bool PutAt(size_t offset, T value) {
        if (offset > m_buf.size() || m_buf.size() - offset < sizeof(T)) return false;
        Encode(value, m_buf.data() + offset);
        return true;
    }

    size_t Size() const { return m_buf.size(); }
    const std::vector<uint8_t>& Bytes() const { return m_buf; }
    std::vector<uint8_t> Take() { return std::move(m_buf); }

    template <typename T>
    static void Encode(T value, uint8_t* out) {
        if constexpr (std::is_enum_v<T>) {
            Encode(static_cast<std::underlying_type_t<T>>(value), out);
        } else if constexpr (std::is_floating_point_v<T>) {
            using U = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
            U bits;
            std::memcpy(&bits, &value, sizeof bits);
            Encode(bits, out);
        } else {
            using U = std::make_unsigned_t<T>;
            U u = static_cast<U>(value);
            for (size_t i = 0; i < sizeof(T); ++i) out[i] = static_cast<uint8_t>(u >> (8 * i));
        }
    }

private:
    std::vector<uint8_t> m_buf;
};

// Reads little-endian values from a span it does not own. A read past the end fails, leaves the
// output untouched and latches the reader into the failed state, so a parser can read a whole
// record and check Ok() once at the end.
class CByteReader {
public:
    CByteReader(const void* data, size_t size)
        : m_p(static_cast<const uint8_t*>(data)), m_size(size) {}
    explicit CByteReader(const std::vector<uint8_t>& v) : CByteReader(v.data(), v.size()) {}

    template <typename T>
    bool Get(T& out) {
        static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>);
        if (!Need(sizeof(T))) return false;
        out = Decode<T>(m_p + m_pos);
        m_pos += sizeof(T);
        return true;
    }
    template <typename T>
    T Get() {
        T v{};
        Get(v);
        return v;
    }
    uint8_t GetU8() { return Get<uint8_t>(); }
    uint16_t GetU16() { return Get<uint16_t>(); }
    uint32_t GetU32() { return Get<uint32_t>(); }
    int16_t GetI16() { return Get<int16_t>(); }
    int32_t GetI32() { return Get<int32_t>(); }
    float GetF32() { return Get<float>(); }
    double GetF64() { return Get<double>(); }

    bool GetBytes(void* out, size_t size) {
        if (!Need(size)) return false;
        if (size) std::memcpy(out, m_p + m_pos, size);
        m_pos += size;
        return true;
    }
    bool GetBytes(std::vector<uint8_t>& out, size_t size) {
        if (!Need(size)) return false;
        out.assign(m_p + m_pos, m_p + m_pos + size);
        m_pos += size;
        return true;
    }
    // A fixed-width text field: up to the first zero byte, the whole width consumed.
    bool GetFixedText(std::string& out, size_t width) {
        if (!Need(width)) return false;
        if (width == 0) {  // a reader over no buffer at all has no pointer to look at
            out.clear();
            return true;
        }
        const char* s = reinterpret_cast<const char*>(m_p + m_pos);
        out.assign(s, strnlen(s, width));
        m_pos += width;
        return true;
    }
    bool Skip(size_t count) {
        if (!Need(count)) return false;
        m_pos += count;
        return true;
    }
    bool Seek(size_t pos) {
        if (pos > m_size) return Fail();
        m_pos = pos;
        return true;
    }

    // True when `count` more bytes are there; a count taken from the data itself is checked here
    // before anything is allocated for it.
    bool Has(size_t count) const { return !m_failed && m_size - m_pos >= count; }
    bool Ok() const { return !m_failed; }
    bool AtEnd() const { return m_pos == m_size; }
    size_t Pos() const { return m_pos; }
    size_t Remaining() const { return m_size - m_pos; }
    size_t Size() const { return m_size; }
    const uint8_t* Current() const { return m_p + m_pos; }

    template <typename T>
    static T Decode(const uint8_t* in) {
        if constexpr (std::is_enum_v<T>) {
            return static_cast<T>(Decode<std::underlying_type_t<T>>(in));
        } else if constexpr (std::is_floating_point_v<T>) {
            using U = std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>;
            U bits = Decode<U>(in);
            T v;
            std::memcpy(&v, &bits, sizeof v);
            return v;
        } else {
            using U = std::make_unsigned_t<T>;
            U u = 0;
            for (size_t i = 0; i < sizeof(T); ++i)
                u |= static_cast<U>(static_cast<U>(in[i]) << (8 * i));
            return static_cast<T>(u);
        }
    }

private:
    bool Need(size_t count) {
        if (Has(count)) return true;
        return Fail();
    }
    bool Fail() {
        m_failed = true;
        return false;
    }

    const uint8_t* m_p;
    size_t m_size;
    size_t m_pos = 0;
    bool m_failed = false;
};

}  // namespace qvx
