// Typed access to a settings file in the Windows profile format ("[section]" lines and
// "key=value" lines). Section and key names are matched without regard to case, so "Private" and
// "private" are one section. Nothing is cached: every read sees the file as it is on disk, every
// write goes to the file at once (through a temporary file and a rename, so a failed write never
// leaves half a file). What is written reads back as written: a value that reading would trim or
// unquote is stored in double quotes, and a name or value that no line can hold (a line break, a
// key that reading takes for a section or a comment) is refused. A write leaves the bytes of
// every other line of the file as they were. Something at the path that cannot be read (a folder,
// a file the user may not read, a read error) reads as a missing file, every value its default,
// and is never written over: each write to it fails.
#pragma once

#include <cstdint>
#include <vector>

#include "desktop/core/str.h"

class CProfileFile {
public:
    // The two sections the program addresses by index.
    enum ESection { kPublic = 0, kPrivate = 1 };
    static CStr SectionName(int index);

    explicit CProfileFile(const CStr& path);
    virtual ~CProfileFile() = default;

    const CStr& GetPath() const { return m_path; }
    // Whether the file existed when this object was made.
    bool Existed() const { return m_existed; }
    bool Exists() const;
    // Whether something is at the path that cannot be read as a file.
    bool IsUnreadable() const;

    // The value as a decimal integer (the number its text begins with, 0 when it begins with none);
    // the default when the key is absent or empty.
    void ReadInt(const CStr& section, const CStr& key, int32_t& out, int32_t def) const;
    void ReadIntIn(int index, const CStr& key, int32_t& out, int32_t def) const {
        ReadInt(SectionName(index), key, out, def);
    }
    // The value cut to size - 1 characters; the default when the key is absent.
    void ReadString(const CStr& section, const CStr& key, CStr& out, int size,
                    const CStr& def) const;
    void ReadStringIn(int index, const CStr& key, CStr& out, int size, const CStr& def) const {
        ReadString(SectionName(index), key, out, size, def);
    }
    // A number with a point as decimal separator whatever the user's locale; the default when the
    // value is empty or absent; 0 when the text does not begin with a number.
    void ReadDouble(const CStr& section, const CStr& key, double& out, double def) const;

    // False, and the file unchanged, when the names or the value cannot be stored as given.
    bool WriteString(const CStr& section, const CStr& key, const CStr& value);
    bool WriteInt(const CStr& section, const CStr& key, int32_t value);
    bool WriteStringIn(int index, const CStr& key, const CStr& value) {
        return WriteString(SectionName(index), key, value);
    }
    bool WriteIntIn(int index, const CStr& key, int32_t value) {
        return WriteInt(SectionName(index), key, value);
    }
    // Removes every key of the section; the section header stays (and is made when missing).
    bool ClearSection(const CStr& section);
    // Exchanges the contents of two sections.
    bool SwapSections(const CStr& a, const CStr& b);

    // Whole-section access: the section's entry lines ("key=value"), at most 32,767 characters
    // counted as the profile functions count them; writing replaces the section's content.
    std::vector<CStr> ReadSection(const CStr& section) const;
    bool WriteSection(const CStr& section, const std::vector<CStr>& entries);

private:
    CStr m_path;
    bool m_existed = false;
};
