/*
 * Strings holding the same text share one heap block, and the text is copied only when a holder is
 * about to change it. Copying a CStr just raises the block's count. New text is written in place
 * when the count is 1 and the capacity suffices, otherwise into a new block that is filled before
 * the old one is released. Release frees a block with its last holder. If an allocation fails, the
 * setters and appends return with the old text kept.
 */
#include "controller/cstr.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

// Block layout: [u32 share count][capacity + 1 characters]; the string points at the characters.
char* CStr::Allocate(uint32_t capacity) {
    // The 5 extra bytes are the 4-byte count and the terminator: a capacity of 10 takes 15 bytes.
    char* block = static_cast<char*>(std::malloc(static_cast<size_t>(capacity) + 5));
    if (block == nullptr) return nullptr;
    uint32_t one = 1;
    std::memcpy(block, &one, 4);
    block[4] = 0;
    return block + 4;
}

uint32_t& CStr::Count(char* text) {
    return *reinterpret_cast<uint32_t*>(text - 4);
}

uint32_t CStr::ShareCount() const {
    return m_pText ? Count(m_pText) : 0;
}

void CStr::Release() {
    if (m_pText == nullptr) return;
    if (--Count(m_pText) == 0) std::free(m_pText - 4);
    m_pText = nullptr;
}

CStr::CStr(const char* text) {
    SetString(text);
}

CStr::CStr(const CStr& other) {
    SetString(other);
}

CStr::~CStr() {
    Release();
}

void CStr::SetString(const char* text) {
    if (text == nullptr) text = "";
    uint32_t len = static_cast<uint32_t>(std::strlen(text));
    if (m_pText && Count(m_pText) == 1 && m_ulCapacity >= len) {
        // The text may be a tail of this same block, so the ranges can overlap; memcpy would not
        // allow that. The capacity stays as it was.
        std::memmove(m_pText, text, len + 1);
        m_ulLength = len;
        return;
    }
    // The text may live in the block being let go of: copy it first.
    char* fresh = Allocate(len);
    if (fresh == nullptr) return;
    std::memcpy(fresh, text, len + 1);
    Release();
    m_pText = fresh;
    m_ulLength = len;
    m_ulCapacity = len;
}

void CStr::SetString(const CStr& other) {
    // Covers self-assignment, two strings already on one block, and two strings without any block.
    if (&other == this || other.m_pText == m_pText) return;
    if (other.m_pText) ++Count(other.m_pText);
    Release();
    m_pText = other.m_pText;
    m_ulLength = other.m_ulLength;
    m_ulCapacity = other.m_ulCapacity;
}

void CStr::Clear() {
    Release();
    m_ulLength = 0;
    m_ulCapacity = 0;
}

void CStr::Erase() {
    if (m_pText == nullptr) return;
    // Other holders still need these characters, so the block is let go of instead of being cut
    // short; a sole holder keeps its capacity for reuse.
    if (Count(m_pText) > 1) {
        Clear();
        return;
    }
    m_pText[0] = 0;
    m_ulLength = 0;
}

void CStr::MakeUnshared() {
    if (m_pText == nullptr || Count(m_pText) == 1) return;
    // Sized by capacity, not length, because m_ulCapacity is left unchanged and later in-place
    // writes rely on it.
    char* copy = Allocate(m_ulCapacity);
    if (copy == nullptr) return;
    std::memcpy(copy, m_pText, m_ulLength + 1);
    Release();
    m_pText = copy;
}

char* CStr::GetUnsafeStringPtr() {
    static char empty[1] = {0};
    if (m_pText == nullptr) {
        empty[0] = 0;
        return empty;
    }
    MakeUnshared();
    return m_pText;
}

void CStr::SetSize(unsigned size) {
    // Enough room means the present text stays; otherwise it is dropped and the string becomes
    // empty.
    if (m_pText != nullptr && m_ulCapacity >= size) return;
    char* fresh = Allocate(size);
    if (fresh == nullptr) return;
    Release();
    m_pText = fresh;
    m_ulLength = 0;
    m_ulCapacity = size;
}

void CStr::Append(char c) {
    char two[2] = {c, 0};
    if (c == 0) return;
    Append(two, two + 1);
}

void CStr::Append(const char* begin, const char* end) {
    if (begin == nullptr) return;
    if (end == nullptr) end = begin + std::strlen(begin);
    if (end <= begin) return;
    uint32_t add = static_cast<uint32_t>(end - begin);
    uint32_t total = m_ulLength + add;
    if (m_pText && Count(m_pText) == 1 && m_ulCapacity >= total) {
        // Copies without a terminator, since the source may be part of a longer text; the next
        // line ends the string.
        std::memmove(m_pText + m_ulLength, begin, add);
        m_pText[total] = 0;
        m_ulLength = total;
        return;
    }
    // Ten spare characters let the next short appends work in place: "abc" plus "def" gives length
    // 6, capacity 16.
    char* fresh = Allocate(total + 10);
    if (fresh == nullptr) return;
    if (m_pText) std::memcpy(fresh, m_pText, m_ulLength);
    std::memcpy(fresh + m_ulLength, begin, add);
    fresh[total] = 0;
    Release();
    m_pText = fresh;
    m_ulLength = total;
    m_ulCapacity = total + 10;
}

void CStr::Append(const CStr& other) {
    if (other.IsEmpty()) return;
    // Appending a string to itself: keep the other text alive while the block changes.
    CStr keep(other);
    // In a self-append `keep` makes the count 2, which forces the new-block path: "ab" becomes
    // "abab" with capacity 14.
    Append(keep.GetStringPtr(), keep.GetStringPtr() + keep.Length());
}

bool CStr::IsBlank() const {
    for (uint32_t i = 0; i < m_ulLength; ++i) {
        if (!std::isspace(static_cast<unsigned char>(m_pText[i]))) return false;
    }
    return true;
}

void CStr::ConvertToLower() {
    if (m_pText == nullptr) return;
    MakeUnshared();
    for (uint32_t i = 0; i < m_ulLength; ++i) {
        m_pText[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(m_pText[i])));
    }
}

int CStr::Find(char c, unsigned start) const {
    if (start >= m_ulLength) return -1;
    for (uint32_t i = start; i < m_ulLength; ++i) {
        if (m_pText[i] == c) return static_cast<int>(i);
    }
    return -1;
}

void CStr::CopyToBuf(void* buffer) const {
    if (buffer == nullptr) return;
    std::memcpy(buffer, GetStringPtr(), m_ulLength + 1);
}

int Compare(const CStr& a, const char* b) {
    return std::strcmp(a.GetStringPtr(), b ? b : "");
}

CStr operator+(const CStr& a, const CStr& b) {
    // Built from the characters, not from `a` itself, so the result starts with a block of its
    // own.
    CStr r(a.GetStringPtr());
    r.Append(b);
    return r;
}
CStr operator+(const char* a, const CStr& b) {
    CStr r(a);
    r.Append(b);
    return r;
}
CStr operator+(const CStr& a, const char* b) {
    CStr r(a.GetStringPtr());
    r.Append(b);
    return r;
}
