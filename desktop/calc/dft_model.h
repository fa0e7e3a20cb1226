// DFT kernels: tables of model isotherms (quantity adsorbed per unit area for each relative
// pressure and pore width) read from ".DF2" / ".DF3" model files, prepared for one isotherm, and
// optionally joined two into a dual model.
#pragma once

#include <cstdint>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "desktop/calc/num_matrix.h"
#include "desktop/core/ascii_text.h"

namespace qvx {

struct SDFTModelHeader {
    int category = 0;                                // 0 porosity, 1 surface energy
    int modelType = 0;                               // 0 DFT, 1 classical
    int geometry = 0;                                // 0 slit, 1 cylinder
    std::string gas, identifier, type, description;  // UTF-8
    double bathTemperatureK = 0;
    std::string path;
    bool readOk = false;

    // Same kind and same gas (without regard to case).
    bool operator==(const SDFTModelHeader& other) const;
    // Same category, model type and geometry.
    bool SameKind(const SDFTModelHeader& other) const;
    bool MatchesGas(const std::string& name) const;
    // Strictly within 2 K.
    bool MatchesTemperature(double temperatureK) const;
    void Clear();
    // <dftModelSpec> with the caller's type text, the three select lists, the texts and the bath
    // temperature.
    void WriteXml(pugi::xml_node parent, const std::string& typeText) const;
    void Set(int category, int modelType, int geometry, double bathTemperatureK,
             const std::string& gas, const std::string& identifier);
};

class CDFTModelBase {
public:
    virtual ~CDFTModelBase() = default;
    virtual bool IsDual() const = 0;
    virtual int GetCategory() const = 0;
    virtual int GetGeometry(size_t widthIndex) const = 0;
    virtual bool IsValid() const = 0;

    std::vector<double> m_pressures;  // relative pressure
    std::vector<double> m_isotherm;   // the sample's quantity at the model pressures
    std::vector<double> m_widths;     // angstrom
    CNumMatrix<double> m_kernel;      // pressures x widths
    size_t m_firstPressure = 0, m_lastPressure = 0, m_usedPressureCount = 0;
    std::vector<uint8_t> m_pressureUsed;
    long m_firstWidth = 0, m_lastWidth = 0;
    size_t m_usedWidthCount = 0;
    std::vector<uint8_t> m_widthUsed;
    size_t m_rowsFromFirst = 0;

protected:
    void MarkUsedWidths();
};

class CDFTDualModel;

class CDFTModel : public CDFTModelBase {
public:
    enum EStatus { eReady = 0, eUnreadable = 1, eDoesNotFit = 2 };

    CDFTModel() = default;
    explicit CDFTModel(const std::string& path);

    // Reads a model from the bytes of a file; status 1 on any failure.
    bool ReadFromBytes(const std::vector<uint8_t>& bytes);
    // The version byte and the header only.
    static SDFTModelHeader ReadHeader(const std::string& path);
    // The file form (version 2: texts as tagged strings), for tools and tests.
    static std::vector<uint8_t> WriteBytes(const SDFTModelHeader& header, double threshold,
                                           const std::vector<double>& pressures,
                                           const std::vector<double>& widths,
                                           const CNumMatrix<double>& kernel, uint8_t version = 2);

    // Fits the model to an isotherm (x ascending); returns the status (0 or 2).
    int Prepare(const std::vector<double>& x, const std::vector<double>& y);
    // The pore density (mol/cm3) of kernel(row, column); 0 for a surface-energy model or an index
    // out of range. See m_threshold.
    double KernelPerPoreVolume(size_t row, size_t column) const;
    // Takes over a joined model's tables (not the header, status or threshold).
    void CopyFrom(const CDFTDualModel& joined);

    bool IsDual() const override { return false; }
    int GetCategory() const override { return m_header.category; }
    int GetGeometry(size_t) const override { return m_header.geometry; }
    bool IsValid() const override { return m_status == eReady; }

    int m_status = eUnreadable;
    // Kernel threshold, from the file: a pore density in mol/cm3, the amount adsorbed per unit
    // pore volume at which a pore of a width counts as filled. It is compared with
    // KernelPerPoreVolume: the kernel's quantity per unit area (cm3 STP/m2) over 22414 cm3/mol,
    // per cm2, divided by the pore's volume per unit wall area (width / 2 for a slit, width / 4 for
    // a cylinder, width in cm). Widths already filled at the first used pressure, and those not
    // yet filled at the last, lie outside the range the isotherm can tell apart.
    double m_threshold = 0;
    SDFTModelHeader m_header;
};

class CDFTDualModel : public CDFTModelBase {
public:
    enum EStatus { eReady = 0, eMissingModel = 1, eGridsDisagree = 2 };

    CDFTDualModel(const CDFTModel* first, const CDFTModel* second);

    bool IsDual() const override { return true; }
    int GetCategory() const override { return 0; }
    int GetGeometry(size_t) const override { return m_firstGeometry; }
    bool IsValid() const override { return m_status == eReady; }

    int m_firstGeometry = 0;
    int m_status = eMissingModel;
    double m_widthTolerance = 0.3;  // angstrom
};

}  // namespace qvx
