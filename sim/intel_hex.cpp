/*
 * Reads and writes Intel HEX text. The reader gathers one record's digits and judges it once the
 * byte count in its first two digits says it is whole; its address and data then stay until the
 * next whole record replaces them. The caller strips the ':' and line ends that the writer puts
 * in.
 */
#include "sim/intel_hex.h"

#include <algorithm>
#include <cstdio>

namespace qvx::sim {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Both digits must already be present and checked, as a bad one would count as -1. Add ensures
// this by storing hex digits only.
int ByteAt(const std::string& text, size_t index) {
    return HexValue(text[2 * index]) * 16 + HexValue(text[2 * index + 1]);
}

}  // namespace

EHexRecord CHexRecordReader::Add(char c) {
    if (HexValue(c) < 0) {
        m_text.clear();
        return EHexRecord::Bad;
    }
    m_text.push_back(c);
    if (m_text.size() < 2) return EHexRecord::Incomplete;
    size_t count = static_cast<size_t>(ByteAt(m_text, 0));
    // Count, address, type, data and checksum: the end record 00000001FF has count 0, so 5 bytes
    // or 10 digits.
    size_t bytes = 1 + 2 + 1 + count + 1;
    if (m_text.size() < 2 * bytes) return EHexRecord::Incomplete;
    unsigned sum = 0;
    for (size_t i = 0; i < bytes; ++i) sum += static_cast<unsigned>(ByteAt(m_text, i));
    int type = ByteAt(m_text, 3);
    m_address = static_cast<uint16_t>(ByteAt(m_text, 1) * 256 + ByteAt(m_text, 2));
    m_data.clear();
    for (size_t i = 0; i < count; ++i)
        m_data.push_back(static_cast<uint8_t>(ByteAt(m_text, 4 + i)));
    // Emptied before the verdict, so the next record starts afresh even after a wrong checksum.
    m_text.clear();
    if ((sum & 0xFF) != 0) return EHexRecord::Bad;
    if (type == 0) return EHexRecord::Data;
    if (type == 1) return EHexRecord::EndOfFile;
    return EHexRecord::Other;
}

std::string MakeIntelHex(const std::vector<uint8_t>& bytes, uint16_t startAddress) {
    std::string out;
    char buf[16];
    for (size_t pos = 0; pos < bytes.size(); pos += 16) {
        size_t n = std::min<size_t>(16, bytes.size() - pos);
        unsigned address = (startAddress + pos) & 0xFFFF;
        unsigned sum = static_cast<unsigned>(n) + (address >> 8) + (address & 0xFF);
        std::snprintf(buf, sizeof buf, ":%02X%04X00", static_cast<unsigned>(n), address);
        out += buf;
        for (size_t i = 0; i < n; ++i) {
            std::snprintf(buf, sizeof buf, "%02X", bytes[pos + i]);
            out += buf;
            sum += bytes[pos + i];
        }
        // The outer mask turns 0x100 into 00 when the sum is already a multiple of 256.
        std::snprintf(buf, sizeof buf, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
        out += buf;
    }
    out += ":00000001FF\r\n";
    return out;
}

}  // namespace qvx::sim
