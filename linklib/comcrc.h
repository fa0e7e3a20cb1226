// CRC-16 of the link: polynomial 0x1021, most significant bit first, no reflection, no final
// exclusive-or (the CRC-16/XMODEM parameters). Also used for the controller's application image.
#pragma once

class CCommCRC {
public:
    CCommCRC() = default;
    // Continues `crc` over `size` bytes of `data`.
    unsigned short operator()(const char* data, unsigned int size, unsigned short crc) const;
};
