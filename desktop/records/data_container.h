// Records: everything the desktop program saves can reset itself, write itself into a byte
// stream and read itself back. Versioned records carry one version byte in front of their data
// and a stack of undo snapshots. Stored tables are growable arrays built on them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "linklib/bytestream.h"

// Record streams are bounded little-endian byte streams.
using CInStream = qvx::CByteReader;
using COutStream = qvx::CByteWriter;

// Tag byte that marks the newer form of a record or field whose layout changed after files
// had been written.
constexpr uint8_t kRecordTag = 0xE0;

namespace NMeta {
// Marks the types the reflection treats as records (containers of members).
struct IsDataContainer {};
// Marks the stored tables (containers of elements).
struct IsIterable {};
}  // namespace NMeta

// The base kind: no data of its own, no version byte.
class CBaseDataContainer {
public:
    virtual ~CBaseDataContainer() = default;
    virtual void SetDefaults() = 0;
    // Calls ReadData; a zero result resets the record to its defaults.
    virtual uint16_t Read(CInStream& in);
    virtual uint16_t Write(COutStream& out) const;
    // The exact number of bytes Write puts into a stream.
    virtual uint32_t GetDataSize() const = 0;
    virtual uint16_t ReadData(CInStream& in) = 0;
    virtual uint16_t WriteData(COutStream& out) const = 0;

protected:
    CBaseDataContainer() = default;
    CBaseDataContainer(const CBaseDataContainer&) = default;
    CBaseDataContainer& operator=(const CBaseDataContainer&) = default;
};

// The versioned kind: one version byte, then the record's data.
class CDataContainer : public CBaseDataContainer, public NMeta::IsDataContainer {
public:
    CDataContainer() = default;
    // A copy has no snapshots of its own; snapshots are never copied.
    CDataContainer(const CDataContainer& other);
    CDataContainer& operator=(const CDataContainer& other);
    ~CDataContainer() override;

    uint16_t Read(CInStream& in) override;
    uint16_t Write(COutStream& out) const override;
    // Counts the version byte.
    uint32_t GetDataSize() const override = 0;

    virtual uint8_t GetVersion() const { return 1; }
    virtual uint16_t CanReadVersion(uint8_t /*version*/) const { return 0; }

    virtual void PushSnapshot();
    virtual void RestoreSnapshot();
    virtual bool HasSnapshot() const { return !m_snapshots.empty(); }
    virtual void ClearSnapshots();
    virtual void PopSnapshot();
    virtual bool IsEditable() const { return true; }

    // Report hooks of the report subsystems; the records of the store keep the defaults.
    virtual void* AddReportSection(void*, void*, void*, void* item) { return item; }
    virtual void* AddScrReportSection(void*, void*, void* item) { return item; }
    virtual void OutputReport(void*) {}

    // The version byte last read or written.
    uint8_t GetVersionByte() const { return m_version; }
    size_t GetSnapshotCount() const { return m_snapshots.size(); }

protected:
    // Write stores the version it writes; the byte is bookkeeping, not part of the value.
    mutable uint8_t m_version = 0;

private:
    std::vector<std::vector<uint8_t>> m_snapshots;
};

// Plain fixed-size element transfer for the raw stored table.
template <typename T, typename Enable = void>
struct TPlainElement;

template <typename T>
struct TPlainElement<T, std::enable_if_t<std::is_arithmetic_v<T>>> {
    static constexpr uint32_t kSize = sizeof(T);
    static void Put(COutStream& out, const T& v) { out.Put(v); }
    static bool Get(CInStream& in, T& v) { return in.Get(v); }
};

// The array and its default element. Access out of range gives the default element.
template <typename T, int N>
class TDynamicTableBase : public NMeta::IsIterable {
public:
    TDynamicTableBase() = default;
    explicit TDynamicTableBase(const T& def) : m_default(def) {}

    size_t GetCount() const { return m_items.size(); }
    const T& operator[](uint16_t i) const { return i < m_items.size() ? m_items[i] : m_default; }
    T& At(uint16_t i) { return i < m_items.size() ? m_items[i] : m_default; }
    const T& GetDefault() const { return m_default; }
    T& GetDefault() { return m_default; }

    size_t Resize(size_t n) {
        if (n < m_items.size()) {
            m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(n), m_items.end());
        } else {
            while (m_items.size() < n) m_items.push_back(m_default);
        }
        return m_items.size();
    }
    bool Erase(size_t i) {
        if (i >= m_items.size()) return false;
        m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(i));
        return true;
    }
    void Clear() { m_items.clear(); }
    void Append(const T& v) { m_items.push_back(v); }
    void CopyItems(const TDynamicTableBase& other) { m_items = other.m_items; }

    std::vector<T>& Items() { return m_items; }
    const std::vector<T>& Items() const { return m_items; }

protected:
    std::vector<T> m_items;
    T m_default{};
};

// A versioned record holding a table of plain fixed-size elements.
// Stream form after the version byte: u16 count, the default element, the elements.
template <typename T, int N>
class TDynamicTable : public CDataContainer, public TDynamicTableBase<T, N> {
public:
    using Base = TDynamicTableBase<T, N>;
    TDynamicTable() = default;
    explicit TDynamicTable(const T& def) : Base(def) {}

    void SetDefaults() override {
        for (auto& item : this->m_items) item = this->m_default;
    }
    uint32_t GetDataSize() const override {
        return static_cast<uint32_t>((this->m_items.size() + 1) * TPlainElement<T>::kSize + 3);
    }
    uint16_t ReadData(CInStream& in) override {
        uint16_t count = 0;
        if (!in.Get(count)) return 0;
        T def{};
        if (!TPlainElement<T>::Get(in, def)) return 0;
        // The count comes from the file: check that the elements are there before growing.
        if (!in.Has(static_cast<size_t>(count) * TPlainElement<T>::kSize)) return 0;
        this->m_default = def;
        this->Resize(count);
        for (auto& item : this->m_items)
            if (!TPlainElement<T>::Get(in, item)) return 0;
        return in.Ok() ? 1 : 0;
    }
    uint16_t WriteData(COutStream& out) const override {
        out.PutU16(static_cast<uint16_t>(this->m_items.size()));
        TPlainElement<T>::Put(out, this->m_default);
        for (const auto& item : this->m_items) TPlainElement<T>::Put(out, item);
        return 1;
    }
};

// A versioned record holding a table of records.
// Stream form after the version byte: u16 count, u16 0, the default element, the elements.
template <typename T, int N, int B>
class TDynamicTableDC : public CDataContainer, public TDynamicTableBase<T, N> {
public:
    using Base = TDynamicTableBase<T, N>;
    TDynamicTableDC() = default;
    explicit TDynamicTableDC(const T& def) : Base(def) {}

    void SetDefaults() override {
        for (auto& item : this->m_items) item.SetDefaults();
    }
    uint32_t GetDataSize() const override {
        uint32_t size = 5 + this->m_default.GetDataSize();
        for (const auto& item : this->m_items) size += item.GetDataSize();
        return size;
    }
    uint16_t ReadData(CInStream& in) override {
        uint16_t count = 0, unused = 0;
        if (!in.Get(count) || !in.Get(unused)) return 0;
        if (!this->m_default.Read(in)) return 0;
        // Every element takes at least one byte: a count beyond what is left is damage.
        if (!in.Has(count)) return 0;
        this->Resize(count);
        for (auto& item : this->m_items)
            if (!item.Read(in)) return 0;
        return in.Ok() ? 1 : 0;
    }
    uint16_t WriteData(COutStream& out) const override {
        out.PutU16(static_cast<uint16_t>(this->m_items.size()));
        out.PutU16(0);
        if (!this->m_default.Write(out)) return 0;
        for (const auto& item : this->m_items)
            if (!item.Write(out)) return 0;
        return 1;
    }
};
