// Small helpers shared by the fuzz targets: taking typed values and pieces off the input, a
// scratch folder for readers that only read paths, and a check that stops the run with a message
// where a reader breaks a promise it makes (a round trip, a file left unchanged).
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace qvxfuzz {

// The input as a stream: values are taken from the front; what runs out reads as zeros.
class CInput {
public:
    CInput(const uint8_t* data, size_t size) : m_p(data), m_size(data ? size : 0) {}

    size_t Left() const { return m_size - m_pos; }
    bool Empty() const { return m_pos >= m_size; }
    uint8_t U8() { return m_pos < m_size ? m_p[m_pos++] : 0; }
    uint16_t U16() { return static_cast<uint16_t>(U8() | U8() << 8); }
    uint32_t U32() { return static_cast<uint32_t>(U16()) | static_cast<uint32_t>(U16()) << 16; }
    double F64() {
        uint64_t bits = static_cast<uint64_t>(U32()) | static_cast<uint64_t>(U32()) << 32;
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    std::vector<uint8_t> Bytes(size_t n) {
        n = std::min(n, Left());
        std::vector<uint8_t> v(m_p + m_pos, m_p + m_pos + n);
        m_pos += n;
        return v;
    }
    std::vector<uint8_t> Rest() { return Bytes(Left()); }
    // A piece with a u16 length in front (cut to what is left).
    std::vector<uint8_t> Piece() { return Bytes(U16()); }
    std::string Text(size_t n) {
        auto b = Bytes(n);
        return std::string(b.begin(), b.end());
    }
    std::string RestText() { return Text(Left()); }
    // Everything up to the next `separator` (which is consumed), or the rest.
    std::string UpTo(char separator) {
        size_t start = m_pos;
        while (m_pos < m_size && m_p[m_pos] != static_cast<uint8_t>(separator)) ++m_pos;
        std::string s(reinterpret_cast<const char*>(m_p) + start, m_pos - start);
        if (m_pos < m_size) ++m_pos;
        return s;
    }

private:
    const uint8_t* m_p;
    size_t m_size;
    size_t m_pos = 0;
};

// Stops the run: a promise of the reader was broken for this input.
[[noreturn]] inline void Fail(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::fflush(stderr);
    std::abort();
}
inline void Check(bool condition, const char* what) {
    if (!condition) Fail(what);
}

// One scratch folder per process, removed at exit.
class CScratch {
public:
    static CScratch& Get() {
        static CScratch scratch;
        return scratch;
    }
    const std::string& Dir() const { return m_dir; }
    std::string File(const std::string& name) const { return m_dir + "/" + name; }

private:
    CScratch() {
        char templ[] = "/tmp/qvx-fuzz-XXXXXX";
        const char* p = mkdtemp(templ);
        if (!p) Fail("no scratch folder");
        m_dir = p;
    }
    ~CScratch() {
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }
    std::string m_dir;
};

inline void WriteFile(const std::string& path, const void* data, size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}
inline void WriteFile(const std::string& path, const std::string& text) {
    WriteFile(path, text.data(), text.size());
}
inline std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
}

}  // namespace qvxfuzz
