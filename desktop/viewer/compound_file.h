// The compound-file container of the binary Office formats (the one that holds a workbook's
// "Workbook" stream): a file of 512-byte sectors with its own allocation table and directory.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

// Sector numbers with a meaning of their own in the allocation tables and the directory.
inline constexpr uint32_t kCompoundFreeSector = 0xFFFFFFFF;
inline constexpr uint32_t kCompoundEndOfChain = 0xFFFFFFFE;
inline constexpr uint32_t kCompoundFatSector = 0xFFFFFFFD;
inline constexpr uint32_t kCompoundDifatSector = 0xFFFFFFFC;
inline constexpr uint32_t kCompoundNoEntry = 0xFFFFFFFF;

inline constexpr size_t kCompoundSectorSize = 512;
// Streams shorter than this belong in the container's mini stream, which this writer does not
// write: a shorter stream is padded with zeros up to it.
inline constexpr size_t kCompoundMiniStreamCutoff = 4096;
inline constexpr size_t kCompoundMaxNameLength = 31;

// A whole compound file holding one stream named `streamName` (at most 31 characters) below its
// root. Empty when the name is too long or the stream too large for the container's 32-bit sizes.
std::vector<uint8_t> CompoundFileWithStream(std::u16string_view streamName,
                                            std::vector<uint8_t> stream);
