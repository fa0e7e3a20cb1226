// The controller's narrow-character string: a shared, reference-counted buffer with copy-on-write.
// A buffer block is a 32-bit share count followed by capacity + 1 characters.
#pragma once

#include <cstdint>

// Without a block, m_pText is null and length and capacity are 0. A string set from "" does have a
// block, so test emptiness with IsEmpty, not by the pointer. The count is a plain integer, so
// strings that share a block must not be copied or released on different threads at once.
class CStr {
public:
    // Equals the -1 of Find once that is converted to uint32_t.
    static constexpr uint32_t NPOS = 0xFFFFFFFFu;

    CStr() = default;
    CStr(const char* text);  // NOLINT: converts like a text
    CStr(const CStr& other);
    CStr& operator=(const CStr& other) {
        SetString(other);
        return *this;
    }
    CStr& operator=(const char* text) {
        SetString(text);
        return *this;
    }
    virtual ~CStr();

    void SetString(const char* text);
    void SetString(const CStr& other);
    void Clear();
    void Erase();
    // Never null; the pointer holds only until the string is next changed or destroyed.
    const char* GetStringPtr() const { return m_pText ? m_pText : ""; }
    const char* GetAsciiPtr() const { return GetStringPtr(); }
    // Unshares first, so writes do not reach other holders. Writing through the pointer does not
    // update Length(), and there is room for Capacity() characters plus the terminator.
    char* GetUnsafeStringPtr();
    // Guarantees capacity only; call it before filling the string, as growing discards the text.
    void SetSize(unsigned size);
    void Append(char c);
    // Takes [begin, end); a null `end` means up to the terminator, and an empty or reversed range
    // adds nothing.
    void Append(const char* begin, const char* end = nullptr);
    void Append(const CStr& other);
    bool IsEmpty() const { return m_ulLength == 0; }
    // True for an empty string as well.
    bool IsBlank() const;
    void ConvertToLower();
    int Find(char c, unsigned start) const;
    // The buffer must hold Length() + 1 bytes, as the terminator is copied too.
    void CopyToBuf(void* buffer) const;
    uint32_t Length() const { return m_ulLength; }
    uint32_t Capacity() const { return m_ulCapacity; }
    uint32_t ShareCount() const;

private:
    static char* Allocate(uint32_t capacity);
    // Steps back 4 bytes from the characters, so it may be given only a non-null pointer that came
    // from Allocate.
    static uint32_t& Count(char* text);
    void Release();
    void MakeUnshared();

    char* m_pText = nullptr;
    uint32_t m_ulLength = 0;
    uint32_t m_ulCapacity = 0;
};

// Byte order as in strcmp, with a null `b` read as "".
int Compare(const CStr& a, const char* b);
inline bool operator==(const CStr& a, const CStr& b) {
    return Compare(a, b.GetStringPtr()) == 0;
}
inline bool operator!=(const CStr& a, const CStr& b) {
    return Compare(a, b.GetStringPtr()) != 0;
}
inline bool operator<(const CStr& a, const CStr& b) {
    return Compare(a, b.GetStringPtr()) < 0;
}
inline bool operator<=(const CStr& a, const CStr& b) {
    return Compare(a, b.GetStringPtr()) <= 0;
}
inline bool operator>(const CStr& a, const CStr& b) {
    return Compare(a, b.GetStringPtr()) > 0;
}
inline bool operator>=(const CStr& a, const CStr& b) {
    return Compare(a, b.GetStringPtr()) >= 0;
}
inline bool operator==(const CStr& a, const char* b) {
    return Compare(a, b) == 0;
}
inline bool operator!=(const CStr& a, const char* b) {
    return Compare(a, b) != 0;
}
inline bool operator<(const CStr& a, const char* b) {
    return Compare(a, b) < 0;
}
inline bool operator<=(const CStr& a, const char* b) {
    return Compare(a, b) <= 0;
}
inline bool operator>(const CStr& a, const char* b) {
    return Compare(a, b) > 0;
}
inline bool operator>=(const CStr& a, const char* b) {
    return Compare(a, b) >= 0;
}
inline bool operator==(const char* a, const CStr& b) {
    return Compare(b, a) == 0;
}
inline bool operator!=(const char* a, const CStr& b) {
    return Compare(b, a) != 0;
}
// The operands are swapped for Compare, so the sign is reversed too: "a" < "b" holds because
// Compare("b", "a") is positive.
inline bool operator<(const char* a, const CStr& b) {
    return Compare(b, a) > 0;
}
inline bool operator<=(const char* a, const CStr& b) {
    return Compare(b, a) >= 0;
}
inline bool operator>(const char* a, const CStr& b) {
    return Compare(b, a) < 0;
}
inline bool operator>=(const char* a, const CStr& b) {
    return Compare(b, a) <= 0;
}
CStr operator+(const CStr& a, const CStr& b);
CStr operator+(const char* a, const CStr& b);
CStr operator+(const CStr& a, const char* b);
