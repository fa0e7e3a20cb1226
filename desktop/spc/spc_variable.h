// Process-control variables: one number that can be taken from every sample file (a sample
// property, a condition, a collected quantity or a report result), named by a type code with two
// parameters; the owning table of variables; the value formats of the variable types.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "desktop/core/formatted_value.h"
#include "desktop/core/str.h"
#include "desktop/records/data_container.h"

// Formatters of the process-control variable types without a value class of their own.
const TFormatter<double>& SPCDefaultFormat();
const TFormatter<double>& SPCAreaFormat();
const TFormatter<double>& SPCUserParameterFormat();
const TFormatter<double>& SPCConstantFormat();
const TFormatter<double>& SPCCorrelationFormat();
const TFormatter<double>& SPCVolumeFormat();

// Value classes defined with the process control: the control chart's sigma count and generic
// numbers.
QVX_DECLARE_VALUE_CLASS(DNSigma, double)
QVX_DECLARE_VALUE_CLASS(DGeneric, double)

// Type codes of the gas-adsorption variables.
enum ESPCVariableCode : int16_t {
    kSPCNoVariable = 0,
    kSPCFirstCode = 100,
    kSPCSampleMass = 100,
    kSPCColdFreeSpace = 101,
    kSPCEquilibrationInterval = 102,
    kSPCEvacuationRate = 103,
    kSPCEvacuationRateMin = 104,
    kSPCAnalysisTemperature = 105,
    kSPCPo = 106,
    kSPCColdFreeSpace2 = 134,
    kSPCWarmFreeSpace = 135,
    kSPCUserParameter1 = 143,
    kSPCUserParameter3 = 145,
    kSPCLastCode = 156,
};

// Text ids of the variable texts.
enum ESPCTextId : unsigned {
    kTextNoVariable = 2101,
    kTextColumnBase = 7530,
    kTextNameBase = 7573,
    kTextCurveBase = 7616,
    kTextAxisBase = 7659,
    kTextBjhAdsorptionCaption = 7824,
    kTextBjhDesorptionCaption = 7825,
    kTextDhAdsorptionCaption = 7826,
    kTextDhDesorptionCaption = 7827,
    kTextListTitle = 7828,
};

// The model option that renames the two free spaces.
constexpr int32_t kOptionFreeSpaceTexts = 7180;

// The four texts of a variable.
enum class ESPCTextKind { Column = 0, Name = 1, Curve = 2, Axis = 3 };

class CBaseSPCVariable : public CBaseDataContainer, public NMeta::IsDataContainer {
public:
    static constexpr uint32_t kStoredSize = 18;

    CBaseSPCVariable() = default;
    CBaseSPCVariable(int16_t code, double p1, double p2) : type(code), param1(p1), param2(p2) {}
    CBaseSPCVariable(const CBaseSPCVariable&) = default;
    CBaseSPCVariable& operator=(const CBaseSPCVariable&) = default;

    void SetDefaults() override;
    uint32_t GetDataSize() const override { return kStoredSize; }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    virtual std::unique_ptr<CBaseSPCVariable> Clone() const;
    virtual TFormattedNumeric<double> GetValueType() const;
    virtual bool IsKnownType(int16_t code) const;
    // -1 with the flags when the variable decides itself which parameters count; 0 when the
    // caller takes the flags from the per-type table.
    virtual int GetParameterUse(uint16_t& flags) const;
    virtual CStr GetColumnTitleText() const { return CStr(); }
    virtual CStr GetNameText() const { return CStr(); }
    virtual CStr GetCurveTitleText() const { return CStr(); }
    virtual CStr GetAxisTitleText() const { return CStr(); }

    // The texts, with text 2101 for the no-variable entry.
    void GetColumnTitle(CStr& out) const;
    void GetName(CStr& out) const;
    void GetCurveTitle(CStr& out) const;
    void GetAxisTitle(CStr& out) const;

    bool Matches(const CBaseSPCVariable& other) const;
    void MakeValue(TFormattedNumeric<double>& out, double value) const;

    int16_t type = 0;
    double param1 = 0;
    double param2 = 0;
};

class CGasLibSPCVariable : public CBaseSPCVariable {
public:
    using CBaseSPCVariable::CBaseSPCVariable;

    std::unique_ptr<CBaseSPCVariable> Clone() const override;
    TFormattedNumeric<double> GetValueType() const override;
    bool IsKnownType(int16_t code) const override;
    int GetParameterUse(uint16_t& flags) const override;
    CStr GetColumnTitleText() const override { return Text(ESPCTextKind::Column); }
    CStr GetNameText() const override { return Text(ESPCTextKind::Name); }
    CStr GetCurveTitleText() const override { return Text(ESPCTextKind::Curve); }
    CStr GetAxisTitleText() const override { return Text(ESPCTextKind::Axis); }

    // The text id of a code and kind (after the free-space renaming); 0 for codes 143 to 145,
    // whose texts are the user parameters' prompts, and for unknown codes.
    static unsigned TextId(int16_t code, ESPCTextKind kind);
    // The formatter of the code's value type.
    static const TFormatter<double>& ValueFormatter(int16_t code);

private:
    CStr Text(ESPCTextKind kind) const;
};

// The prompt of user parameter n (0 to 2) of the default sample, and whether it is switched off.
// The process control asks the default document of the file subsystem; tests may replace it.
struct SSPCUserParameter {
    CStr prompt;
    bool off = true;
};
SSPCUserParameter GetSPCUserParameter(int n);

// A growable table of owned (or borrowed) record pointers; a slot may be empty.
// Stored form after the version byte: u16 count, then per slot u16 1 (empty) or u16 0 and the
// element's bytes.
template <typename T>
class TDynamicPtrTable : public CDataContainer, public NMeta::IsIterable {
public:
    explicit TDynamicPtrTable(int16_t owns = 1) : m_owns(owns) {}
    TDynamicPtrTable(const TDynamicPtrTable&) = delete;
    ~TDynamicPtrTable() override { Clear(); }

    // An owning table keeps its contents; a borrowing one takes the other's pointers.
    TDynamicPtrTable& operator=(const TDynamicPtrTable& other) {
        if (this != &other && !m_owns) m_items = other.m_items;
        return *this;
    }

    virtual T* CreateElement() const = 0;

    size_t GetCount() const { return m_items.size(); }
    T* GetAt(size_t i) const { return i < m_items.size() ? m_items[i] : nullptr; }
    bool OwnsElements() const { return m_owns != 0; }
    void SetAt(size_t i, T* p) {
        if (i >= m_items.size()) return;
        if (m_owns && m_items[i] != p) delete m_items[i];
        m_items[i] = p;
    }
    void Append(T* p) { m_items.push_back(p); }
    void RemoveAt(size_t i) {
        if (i >= m_items.size()) return;
        if (m_owns) delete m_items[i];
        m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(i));
    }
    void Clear() { Resize(0); }
    void Resize(size_t n) {
        while (m_items.size() > n) {
            if (m_owns) delete m_items.back();
            m_items.pop_back();
        }
        m_items.resize(n, nullptr);
    }

    void SetDefaults() override {
        for (T* item : m_items)
            if (item) item->SetDefaults();
    }
    uint8_t GetVersion() const override { return 1; }
    bool IsEditable() const override { return true; }
    uint32_t GetDataSize() const override {
        uint32_t size = 3;
        for (const T* item : m_items) size += 2 + (item ? item->GetDataSize() : 0);
        return size;
    }
    uint16_t ReadData(CInStream& in) override {
        // A borrowing table has no right to make or drop elements.
        if (!m_owns) return 0;
        uint16_t count = 0;
        if (!in.Get(count)) return 0;
        // Every slot takes at least its flag word: a count beyond what is left is damage.
        if (!in.Has(static_cast<size_t>(count) * 2)) return 0;
        Resize(count);
        for (size_t i = 0; i < count; ++i) {
            uint16_t empty = 0;
            if (!in.Get(empty)) return 0;
            if (empty != 0) {
                SetAt(i, nullptr);
                continue;
            }
            if (!m_items[i]) m_items[i] = CreateElement();
            if (!m_items[i]->Read(in)) return 0;
        }
        return in.Ok() ? 1 : 0;
    }
    uint16_t WriteData(COutStream& out) const override {
        out.PutU16(static_cast<uint16_t>(m_items.size()));
        for (const T* item : m_items) {
            out.PutU16(item ? 0 : 1);
            if (item && !item->Write(out)) return 0;
        }
        return 1;
    }

protected:
    std::vector<T*> m_items;
    int16_t m_owns;
};

class CSPCVarTable : public TDynamicPtrTable<CBaseSPCVariable> {
public:
    explicit CSPCVarTable(int16_t owns = 1) : TDynamicPtrTable(owns) {}
    // Same flag and size; an owning copy makes plain variables of the elements' fields.
    CSPCVarTable(const CSPCVarTable& other);
    CSPCVarTable& operator=(const CSPCVarTable& other) {
        TDynamicPtrTable::operator=(other);
        return *this;
    }
    CBaseSPCVariable* CreateElement() const override { return new CBaseSPCVariable(); }
    virtual std::unique_ptr<CSPCVarTable> Clone() const;
};

class CGasLibSPCVarTable : public CSPCVarTable {
public:
    CGasLibSPCVarTable() : CSPCVarTable(1) {}
    CBaseSPCVariable* CreateElement() const override { return new CGasLibSPCVariable(); }
    // A new owning table with a clone of every element, in order.
    std::unique_ptr<CSPCVarTable> Clone() const override;
};
