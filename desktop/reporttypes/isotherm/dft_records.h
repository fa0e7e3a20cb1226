// The stored pieces of a DFT report's options: the smoothing choice, the identity of a kernel
// model, the fixed range of a result graph's axis and the columns of the pore result table.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "desktop/calc/dft_model.h"
#include "desktop/core/formatted_value.h"
#include "desktop/core/str.h"
#include "desktop/records/data_container.h"

namespace dft {
CStr Utf8(const std::string& s);
// A text of the language table used as a format with text arguments.
CStr FormatText(unsigned id, const std::vector<CStr>& args);
CStr Number(const char16_t* format, double v);
}  // namespace dft

// The smoothing of a DFT fit: fourteen fixed values and one the analyst types in (entry 14),
// the index of the value in use, and the yes/no option that reaches the fit.
class CDFTRegularization : public CDataContainer {
public:
    static constexpr size_t kCount = 15;
    static constexpr uint16_t kUserIndex = 14;
    static constexpr double kMaxValue = 10.0;
    // A smoothing value: no unit, 0 to 10, five decimals.
    QVX_DECLARE_VALUE_CLASS(DRegParam, double)

    CDFTRegularization() {
        RegisterDescription();
        SetDefaults();
    }
    // The record's reflected description (its chosen index, its fifteen values, its flag),
    // registered once.
    static void RegisterDescription();
    // The text of a chosen index: its number, the analyst's entry's name, or none.
    static CStr GetIndexText(int index);
    // The record whose chosen value is the given one: the fixed entry that shows the same at five
    // decimals, else the user entry set to the value's magnitude.
    explicit CDFTRegularization(double value);

    void SetDefaults() override;
    uint8_t GetVersion() const override { return 3; }
    uint32_t GetDataSize() const override { return 125; }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    double GetValue(size_t index) const { return index < kCount ? values[index] : 0; }
    double GetSelectedValue() const { return GetValue(chosen); }
    uint16_t GetSelectedIndex() const { return chosen; }
    // "Smoothing ..." with the value in use; empty for a chosen index out of range.
    CStr GetSelectedText() const;
    // The edit form of a smoothing value (five decimals, fixed).
    static CStr EditText(double value);

    uint16_t flag = 1;
    uint16_t chosen = 0;
    std::array<double, kCount> values{};
};

// The identity of a DFT kernel model as report options store it. A list entry's file path is
// copied with it but never stored.
class CDFTModelSpec : public qvx::SDFTModelHeader, public CDataContainer {
public:
    CDFTModelSpec() {
        RegisterDescription();
        SetDefaults();
    }
    // The record's reflected description (kind, texts, temperature), registered once.
    static void RegisterDescription();
    // The texts of the three kinds' values; another value has the text of none.
    static CStr GetCategoryText(int category);
    static CStr GetMethodText(int modelType);
    static CStr GetGeometryText(int geometry);
    CDFTModelSpec(const CDFTModelSpec& other) = default;
    CDFTModelSpec& operator=(const CDFTModelSpec& other);
    // Takes over the identity, path and valid flag of another (not its kind).
    void Assign(const qvx::SDFTModelHeader& other);

    void SetDefaults() override;
    uint8_t GetVersion() const override { return 2; }
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    // "Porosity" or "Surface energy".
    CStr GetCategoryText() const;
    // "DFT" or "Classical"; "Slit" or "Cylinder".
    CStr GetTypeText() const;
    CStr GetGeometryText() const;

    int kind = 0;  // 1 a ".DF2" file, 2 a ".DF3" file; set by the model list
};

// The range setting of one result-graph axis: automatic or a fixed minimum and maximum (the
// bytes of the viewer's axis options, version 2).
class CDFTAxisRange : public CDataContainer {
public:
    CDFTAxisRange() {
        RegisterDescription();
        SetDefaults();
    }
    // The record's reflected description (automatic, minimum, maximum, scale), registered once.
    static void RegisterDescription();
    void SetDefaults() override;
    uint8_t GetVersion() const override { return 2; }
    uint32_t GetDataSize() const override { return 21; }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    int16_t automatic = 1;
    double minimum = 0;
    double maximum = 1;
    int16_t scaleKind = 0;
};

// The six column choices of the pore result table (0 no column).
class CPoreColumns : public CDataContainer {
public:
    enum EPoreCols : uint16_t {
        kNone = 0,
        kWidth = 1,
        kIncVolume = 2,
        kCumVolume = 3,
        kVolumePerWidth = 4,
        kVolumePerLogWidth = 5,
        kIncArea = 6,
        kCumArea = 7,
        kAreaPerWidth = 8,
        kAreaPerLogWidth = 9,
    };
    static constexpr uint16_t kLastColumn = 9;

    CPoreColumns() {
        RegisterDescription();
        SetDefaults();
    }
    // The record's reflected description: its six columns by name, registered once.
    static void RegisterDescription();
    void SetDefaults() override { columns = {1, 3, 2, 7, 6, 0}; }
    uint32_t GetDataSize() const override { return 13; }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    void SetColumn(int index, int value);
    uint16_t GetColumn(int index) const;
    // The names the column chooser lists, in value order.
    static std::vector<CStr> GetColumnNames();

    std::array<uint16_t, 6> columns{};
};
