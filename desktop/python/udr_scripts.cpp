/*
 * Keeps a list of scripts found by identifier and moves it to and from a stream. Add draws
 * identifiers from a counter that is stored with the list, so the numbering goes on after a
 * reload, and Remove does not set it back. Identifier 0 stands for no script in Add, Remove and
 * the getters of name and text. ReadData, WriteData and GetDataSize describe one layout and must
 * be changed together.
 */
#include "desktop/python/udr_scripts.h"

#include <algorithm>
#include <array>

void CUDRScripts::SetDefaults() {
    m_nextId = 1;
    m_scripts.clear();
}

uint32_t CUDRScripts::GetDataSize() const {
    uint32_t size = 9;
    for (const auto& s : m_scripts) size += 8 + s.name.GetStreamSize() + s.text.GetStreamSize();
    return size;
}

uint16_t CUDRScripts::ReadData(CInStream& in) {
    SetDefaults();
    uint32_t count = 0, next = 0;
    if (!in.Get(count) || !in.Get(next)) return 0;
    // Each entry takes at least its identifier and two empty texts: a count the remaining bytes
    // cannot hold is damage, not a list.
    if (count > in.Remaining() / 6) return 0;
    std::vector<SScript> scripts(count);
    for (auto& s : scripts) {
        in.Get(s.id);
        if (!s.name.Read(in) || !s.text.Read(in)) return 0;
        s.kind = 1;
        // Data of version 1 carry no kind, so it stays 1; reading one there would eat into the
        // next script's bytes.
        if (m_version >= 2) in.Get(s.kind);
        if (!in.Ok()) return 0;
    }
    // The members are replaced only once every entry has been read; an earlier return leaves the
    // list empty and the counter at 1, as SetDefaults set them.
    m_nextId = next;
    m_scripts = std::move(scripts);
    return in.Ok() ? 1 : 0;
}

uint16_t CUDRScripts::WriteData(COutStream& out) const {
    out.PutU32(static_cast<uint32_t>(m_scripts.size()));
    out.PutU32(m_nextId);
    for (const auto& s : m_scripts) {
        out.PutU32(s.id);
        s.name.Write(out);
        s.text.Write(out);
        out.PutU32(s.kind);
    }
    return 1;
}

uint32_t CUDRScripts::Add(const CStr& name, const CStr& text) {
    if (m_scripts.size() >= m_max) return 0;
    SScript s;
    s.id = m_nextId++;
    s.name = name;
    s.text = text;
    m_scripts.push_back(std::move(s));
    return m_scripts.back().id;
}

bool CUDRScripts::Remove(uint32_t id) {
    if (id == 0) return false;
    const size_t before = m_scripts.size();
    m_scripts.erase(std::remove_if(m_scripts.begin(), m_scripts.end(),
                                   [id](const SScript& s) { return s.id == id; }),
                    m_scripts.end());
    return m_scripts.size() < before;
}

// The pointer leads into the vector: Add, Remove, SetDefaults or ReadData can leave it dangling,
// so hold on to the identifier instead.
CUDRScripts::SScript* CUDRScripts::Find(uint32_t id) {
    for (auto& s : m_scripts)
        if (s.id == id) return &s;
    return nullptr;
}

const CUDRScripts::SScript* CUDRScripts::Find(uint32_t id) const {
    for (const auto& s : m_scripts)
        if (s.id == id) return &s;
    return nullptr;
}

CStr CUDRScripts::GetName(uint32_t id) const {
    const SScript* s = id ? Find(id) : nullptr;
    return s ? s->name : CStr();
}

CStr CUDRScripts::GetText(uint32_t id) const {
    const SScript* s = id ? Find(id) : nullptr;
    return s ? s->text : CStr();
}

bool CUDRScripts::TextMentionsKey(uint32_t id, const CStr& key) const {
    const SScript* s = Find(id);
    if (!s) return false;
    const CStr mark = CStr::CStrFromResource(kMsgUDRKeyMark);
    return s->text.Find(mark + key + mark) >= 0;
}

// The sum covers the bytes that CStr::Write produces, so a change of that format alters it even
// for an unchanged text.
uint16_t CUDRScripts::TextCrc(const CStr& text) {
    COutStream out(text.GetStreamSize());
    text.Write(out);
    static const auto table = [] {
        std::array<uint16_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            // For i = 1 the value 0x0100 reaches 0x8000 after seven shifts; the eighth drops the
            // top bit and applies the XOR, giving t[1] = 0x1021.
            uint16_t crc = static_cast<uint16_t>(i << 8);
            for (int b = 0; b < 8; ++b)
                crc = static_cast<uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
            t[i] = crc;
        }
        return t;
    }();
    uint16_t crc = 0;
    for (uint8_t byte : out.Bytes())
        crc = static_cast<uint16_t>((crc << 8) ^ table[((crc >> 8) ^ byte) & 0xFF]);
    return crc;
}

CStr CUDRScripts::DescribeEntry(size_t position, const SScript& script) {
    CWideFormat f = MakeFormat(u"[%d] %s (%X)");
    f % static_cast<int>(position) % script.name.ToWide() % TextCrc(script.text);
    return CStr(f);
}
