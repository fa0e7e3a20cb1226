/*
 * Stores an x/y point as a fixed 18-byte record and supplies the gas names that samples of the
 * oldest layouts look up by index. A gas-data reader loads a set number of bytes, decodes two
 * UTF-16 fields at their start and puts the names, cut to size, into one entry of the caller's
 * table. A missing or short file ends in the default names, and ReadFile gives the caller no other
 * sign of it.
 */
#include "desktop/sample/mm_point.h"

#include <fstream>

uint16_t CMMPoint::ReadData(CInStream& in) {
    in.Skip(2);  // the point's own version word; its value does not matter
    in.Get(m_x);
    in.Get(m_y);
    return in.Ok() ? 1 : 0;
}

uint16_t CMMPoint::WriteData(COutStream& out) const {
    // The word that ReadData skips; with the two doubles it makes the 18 bytes GetDataSize
    // reports.
    out.PutU16(2);
    out.PutF64(m_x);
    out.PutF64(m_y);
    return 1;
}

CLegacyGasNames::CLegacyGasNames() {
    // The position in a table is the index, and the two tables order their gases differently:
    // Nitrogen is 0 here and 3 in the second. "Other" stands in the entries that the ReadFile
    // methods overwrite.
    m_first = {{{CStr(u"Nitrogen"), CStr(u"N2")},
                {CStr(u"Other"), CStr(u"OTH")},
                {CStr(u"Argon"), CStr(u"Ar")},
                {CStr(u"Oxygen"), CStr(u"O2")},
                {CStr(u"Krypton"), CStr(u"Kr")}}};
    m_second = {{{CStr(u"Other"), CStr(u"OTH")},
                 {CStr(u"Argon"), CStr(u"Ar")},
                 {CStr(u"Carbon Dioxide"), CStr(u"CO2")},
                 {CStr(u"Nitrogen"), CStr(u"N2")}}};
}

std::vector<uint8_t> ReadFileBytes(const std::string& path, size_t limit) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::vector<uint8_t> bytes(limit);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(limit));
    // Cut to what was really read: ReadBytes recognises a short file by this size.
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

namespace {

// A UTF-16 text field: up to the first NUL, at most `chars` characters, the field consumed.
CStr ReadUtf16Field(CInStream& in, size_t chars) {
    std::u16string text;
    bool ended = false;
    // Reading goes on past the NUL so that the next field starts where it should: a 16-character
    // name takes 32 bytes however short its text is.
    for (size_t i = 0; i < chars; ++i) {
        uint16_t c = in.GetU16();
        if (c == 0) ended = true;
        if (!ended) text.push_back(static_cast<char16_t>(c));
    }
    return CStr(text.c_str());
}

// Names are kept within their table fields: 40 and 5 characters.
void StoreName(SLegacyGasName& entry, const CStr& longName, const CStr& shortName) {
    entry.longName = longName.Left(40);
    entry.shortName = shortName.Left(5);
}

}  // namespace

void GasDataRecord::SetDefaults() {
    m_gasName = CStr(u"OTHER");
    m_shortName = CStr(u"OTH");
}

bool GasDataRecord::ReadBytes(const std::vector<uint8_t>& bytes) {
    // The full file size is required although only the first 40 bytes are decoded; the names stay
    // untouched on refusal.
    if (bytes.size() < kFileSize) return false;
    CInStream in(bytes.data(), kFileSize);
    m_gasName = ReadUtf16Field(in, 16);
    m_shortName = ReadUtf16Field(in, 4);
    return in.Ok();
}

GasDataRecord& GasDataRecord::ReadFile(const std::string& path, CLegacyGasNames& names) {
    if (!ReadBytes(ReadFileBytes(path, kFileSize))) SetDefaults();
    StoreName(names.m_first[1], m_gasName, m_shortName);
    return *this;
}

void GasDataRecordM::SetDefaults() {
    m_gasName = CStr(u"OTHER");
    m_shortName = CStr(u"OTH");
}

bool GasDataRecordM::ReadBytes(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < kFileSize) return false;
    CInStream in(bytes.data(), kFileSize);
    m_gasName = ReadUtf16Field(in, 16);
    m_shortName = ReadUtf16Field(in, 4);
    return in.Ok();
}

GasDataRecordM& GasDataRecordM::ReadFile(const std::string& path, CLegacyGasNames& names) {
    SetDefaults();
    if (!ReadBytes(ReadFileBytes(path, kFileSize))) SetDefaults();
    StoreName(names.m_second[0], m_gasName, m_shortName);
    return *this;
}
