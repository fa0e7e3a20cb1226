// Intel HEX records, as the module's boot loader receives them: a record is ':' followed by
// the byte count, a 16-bit address, the type, the data and a checksum that makes the sum of all
// its bytes zero (mod 256).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvx::sim {

enum class EHexRecord { Incomplete, Data, EndOfFile, Other, Bad };

// Incremental reader of one record's text after its ':' (hex digits only).
class CHexRecordReader {
public:
    void Reset() { m_text.clear(); }
    // Adds one character. Returns Incomplete until the record is whole, then its kind, or Bad
    // for a non-hex character or a wrong checksum.
    EHexRecord Add(char c);
    uint16_t Address() const { return m_address; }
    const std::vector<uint8_t>& Data() const { return m_data; }

private:
    std::string m_text;
    uint16_t m_address = 0;
    std::vector<uint8_t> m_data;
};

// Builds an image text of data records (16 bytes each) and the end record, "\r\n" after each
// record; used to make firmware images for tests and for the simulator's own use.
std::string MakeIntelHex(const std::vector<uint8_t>& bytes, uint16_t startAddress);

}  // namespace qvx::sim
