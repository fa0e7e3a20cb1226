// Packet compression of the link: a byte predictor with an 8-bit hash and a 256-byte table. Each
// byte is predicted from the hash of the bytes before it; a group of up to eight bytes is a flag
// byte (bit i set: byte i was predicted and is not stored) followed by the bytes that were not.
// A packet may go through up to 15 passes; the pass count travels in front of the data.
#pragma once

// Data bytes of one work buffer: the most one pass can produce from the largest payload
// (1,029 bytes plus one flag byte per eight).
inline constexpr unsigned short kCompressWorkSize = 1158;
inline constexpr unsigned char kMaxCompressPasses = 15;

// One pass. `dst` must hold size + ceil(size / 8) bytes. Returns the output size.
unsigned short s_Compress(const unsigned char* src, unsigned short size, unsigned char* dst,
                          unsigned char* table);

// One inverse pass into at most `capacity` bytes of `dst`. Returns false, with *outSize left
// unspecified, when the data would need more than that (a damaged or hostile packet).
bool s_Uncompress(const unsigned char* src, unsigned short size, unsigned char* dst,
                  unsigned short capacity, unsigned char* table, unsigned short* outSize);

// Repeated passes, alternating between the two buffers (each of kCompressWorkSize bytes): a pass
// whose input is bufferA writes into bufferB, otherwise into bufferA. Stops when a pass does not
// shorten its input, or after 15 kept passes. Sets the number of passes kept, where the kept data
// is and its size; returns the output size of the last pass attempted.
unsigned short s_CompressRep(unsigned char* src, unsigned short size, unsigned char* bufferA,
                             unsigned char* bufferB, unsigned char* table, unsigned char* passes,
                             unsigned char** result, unsigned short* resultSize);

// Undoes `passes` passes, alternating between the two buffers as above (the first pass, reading
// `src`, writes into bufferA unless `src` is bufferA). With 0 passes the result is `src` itself.
// Returns false when a pass would overrun a buffer or `passes` is above 15.
bool s_UncompressRep(unsigned char* src, unsigned short size, unsigned char* bufferA,
                     unsigned char* bufferB, unsigned char* table, unsigned char passes,
                     unsigned char** result, unsigned short* resultSize);
