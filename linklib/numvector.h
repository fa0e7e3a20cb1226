// Growable numeric vector of the calculations and the interpolation: a count, a capacity and an
// owned array. Both programs keep their numeric tables in it, and stored files carry its stream
// form: u32 count, then the values little-endian (f64 for double, i16 for short).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <istream>
#include <ostream>
#include <type_traits>
#include <utility>
#include <vector>

#include "linklib/bytestream.h"

template <typename T>
class CNumVector {
    static_assert(std::is_arithmetic_v<T>);

public:
    // Largest count a stream may announce; anything above is taken as damage.
    static constexpr uint32_t kMaxStreamCount = 10'000'000;

    CNumVector() = default;
    explicit CNumVector(unsigned int n) { SetDim(n); }
    CNumVector(unsigned int n, const T* values) {
        SetDim(n);
        if (n) std::copy(values, values + n, m_data);
    }
    CNumVector(std::initializer_list<T> values) {
        SetDim(static_cast<unsigned int>(values.size()));
        std::copy(values.begin(), values.end(), m_data);
    }
    // A copy holds exactly the other's values, with no spare room.
    CNumVector(const CNumVector& other) : CNumVector(other.m_count, other.m_data) {}
    CNumVector(CNumVector&& other) noexcept
        : m_count(std::exchange(other.m_count, 0)),
          m_capacity(std::exchange(other.m_capacity, 0)),
          m_data(std::exchange(other.m_data, nullptr)) {}
    ~CNumVector() { Free(); }

    CNumVector& operator=(const CNumVector& other) {
        if (this != &other) {
            SetDim(other.m_count, false);
            if (m_count) std::copy(other.m_data, other.m_data + m_count, m_data);
        }
        return *this;
    }
    CNumVector& operator=(CNumVector&& other) noexcept {
        if (this != &other) {
            Free();
            m_count = std::exchange(other.m_count, 0);
            m_capacity = std::exchange(other.m_capacity, 0);
            m_data = std::exchange(other.m_data, nullptr);
        }
        return *this;
    }

    // Gives the vector n values. Without keep, the storage is replaced by exactly n values when it
    // is too small (and the values are then zero); otherwise only the count changes. With keep,
    // growing keeps the old values in front (new ones are zero when the storage had to grow) and
    // shrinking only lowers the count. A count of 0 always frees the storage.
    void SetDim(unsigned int n, bool keep = false) {
        if (n == 0) {
            Free();
            return;
        }
        if (n <= m_capacity) {
            m_count = n;
            return;
        }
        T* fresh = new T[n]();
        if (keep && m_count) std::copy(m_data, m_data + m_count, fresh);
        delete[] m_data;
        m_data = fresh;
        m_capacity = n;
        m_count = n;
    }

    unsigned int GetDim() const { return m_count; }
    unsigned int GetCapacity() const { return m_capacity; }
    bool IsEmpty() const { return m_count == 0; }
    T* GetData() { return m_data; }
    const T* GetData() const { return m_data; }

    // Unchecked, like a plain array: i must be below GetDim().
    T& operator[](unsigned int i) { return m_data[i]; }
    const T& operator[](unsigned int i) const { return m_data[i]; }

    T* begin() { return m_data; }
    T* end() { return m_data + m_count; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_count; }

    // Size of the stream form in bytes.
    size_t GetStreamSize() const { return 4 + size_t(m_count) * sizeof(T); }

    // The same form into and out of the byte stream helpers, for records read from memory.
    void Write(qvx::CByteWriter& w) const {
        w.PutU32(m_count);
        for (unsigned int i = 0; i < m_count; ++i) w.Put(m_data[i]);
    }
    // Fails (reader failed, vector empty) on a count above kMaxStreamCount or beyond the data.
    bool Read(qvx::CByteReader& r) {
        uint32_t count = 0;
        if (!r.Get(count) || count > kMaxStreamCount || !r.Has(size_t(count) * sizeof(T))) {
            if (r.Ok()) r.Skip(r.Remaining() + 1);  // latch the reader into its failed state
            SetDim(0);
            return false;
        }
        SetDim(count);
        for (uint32_t i = 0; i < count; ++i) r.Get(m_data[i]);
        return true;
    }

    void Write(std::ostream& os) const {
        qvx::CByteWriter w(GetStreamSize());
        Write(w);
        os.write(reinterpret_cast<const char*>(w.Bytes().data()),
                 static_cast<std::streamsize>(w.Size()));
    }

    // Reads the stream form. A count above kMaxStreamCount or a stream that ends early sets the
    // stream's fail state and leaves the vector empty, so that no half-read table is used or
    // written back. Values are read in slices, so a damaged count on a short stream cannot make
    // it allocate the whole announced size.
    bool Read(std::istream& is) {
        uint8_t head[4];
        if (!is.read(reinterpret_cast<char*>(head), 4)) {
            SetDim(0);
            return false;
        }
        const uint32_t count = qvx::CByteReader::Decode<uint32_t>(head);
        if (count > kMaxStreamCount) {
            is.setstate(std::ios::failbit);
            SetDim(0);
            return false;
        }
        constexpr uint32_t kSlice = 8192;
        std::vector<T> values;
        values.reserve(std::min(count, kSlice));
        std::vector<uint8_t> raw;
        for (uint32_t done = 0; done < count;) {
            const uint32_t take = std::min(kSlice, count - done);
            raw.resize(size_t(take) * sizeof(T));
            if (!is.read(reinterpret_cast<char*>(raw.data()),
                         static_cast<std::streamsize>(raw.size()))) {
                SetDim(0);
                return false;
            }
            for (uint32_t i = 0; i < take; ++i)
                values.push_back(qvx::CByteReader::Decode<T>(raw.data() + size_t(i) * sizeof(T)));
            done += take;
        }
        SetDim(count);
        if (count) std::copy(values.begin(), values.end(), m_data);
        return true;
    }

private:
    void Free() {
        delete[] m_data;
        m_data = nullptr;
        m_count = 0;
        m_capacity = 0;
    }

    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
    T* m_data = nullptr;
};
