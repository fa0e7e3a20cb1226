// The thickness curves the analyst chooses for the t-plot, BJH, Dollimore-Heal and MP
// calculations, as saved records: one record per kind of curve, each a thickness function with a
// versioned stored form, a formula text and its rows in the option reports.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "desktop/calc/thickness_function.h"
#include "desktop/core/str.h"
#include "desktop/records/data_container.h"

class COptionTableBuilder;
class CMMPoint;

enum EThicknessEquationText : unsigned {
    kTxtEquationFormula = 3450,
    kTxtEquationType = 3465,
    kTxtEquationConstants = 3475,
    kTxtEquationPressure = 3514,
    kTxtEquationRelative = 3543,
    kTxtUserDefinedName = 3615,
    kTxtHarkinsFormula = 5040,
    kTxtHalseyFormula = 5041,
    kTxtCarbonFormula = 5047,
    kTxtBroekhoffFormula = 5048,
    kTxtUserDefinedFormula = 5049,
    kTxtKrukFormula = 5050,
    kTxtUserDefinedRendering = 5051,
    kTxtHarkinsHeading = 6390,
    kTxtHalseyHeading = 6391,
    kTxtCarbonHeading = 6392,
    kTxtBroekhoffHeading = 6393,
    kTxtUserDefinedHeading = 6394,
    kTxtKrukHeading = 6395,
    kTxtConstantA = 6400,
    kTxtConstantB = 6401,
    kTxtExponent = 6402,
    kTxtFactor = 6403,
    kTxtSquareTerm = 6404,
    kTxtLinearTerm = 6405,
    kTxtConstantTerm = 6406,
    kTxtHalseyName = 8770,
    kTxtHarkinsName = 8771,
    kTxtCarbonName = 8772,
    kTxtBroekhoffName = 8773,
    kTxtKrukName = 8774,
    kTxtTableThickness = 8782,
};

class Equation : public CDataContainer, public qvx::CThicknessFunction {
public:
    Equation(const Equation&) = default;
    Equation& operator=(const Equation&) = default;
    ~Equation() override;

    // The constants go back to the defaults of the type; the formula text stays.
    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;
    uint8_t GetVersion() const override { return 4; }
    uint16_t CanReadVersion(uint8_t /*version*/) const override { return 0; }

    virtual CStr GetFormulaText() const { return m_formulaText; }
    const CStr& FormulaText() const { return m_formulaText; }
    void SetFormulaText(const CStr& text) { m_formulaText = text; }
    // The equation's heading row and one row per constant.
    virtual void AddParameterRows(COptionTableBuilder& table) const = 0;
    // Forces the type code of the class.
    virtual void SetEquationType() = 0;

protected:
    // The thickness function of the type with its defaults and an empty table; the formula text
    // from the resource (none for 0).
    Equation(int type, unsigned formulaTextId);

    CStr m_formulaText;
};

class HalseyEquation : public Equation {
public:
    HalseyEquation();
    void AddParameterRows(COptionTableBuilder& table) const override;
    void SetEquationType() override { m_type = eHalsey; }
};

class HarkinsEquation : public Equation {
public:
    HarkinsEquation();
    void AddParameterRows(COptionTableBuilder& table) const override;
    void SetEquationType() override { m_type = eHarkinsJura; }
};

class CCarbonEquation : public Equation {
public:
    CCarbonEquation();
    void AddParameterRows(COptionTableBuilder& table) const override;
    void SetEquationType() override { m_type = eCarbonBlack; }
};

class BroekhoffDeBoerEquation : public Equation {
public:
    BroekhoffDeBoerEquation();
    void AddParameterRows(COptionTableBuilder& table) const override;
    void SetEquationType() override { m_type = eBroekhoffDeBoer; }
};

class KrukJaroniecSayariEquation : public Equation {
public:
    KrukJaroniecSayariEquation();
    void AddParameterRows(COptionTableBuilder& table) const override;
    void SetEquationType() override { m_type = eKrukJaroniecSayari; }
};

// The analyst's own reference table of (relative pressure, thickness) points, interpolated.
// Stored without constants or type.
class UserDefinedEquation : public Equation {
public:
    UserDefinedEquation();
    // Formula text 5049, then one point (0, 0) after the points already there.
    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;
    void AddParameterRows(COptionTableBuilder& table) const override;
    void SetEquationType() override { m_type = eReference; }

    // Table editing of the t-curve editors. An index outside the table does nothing; each
    // change rebuilds the interpolation.
    void AppendPoint(double p, double t);
    // Inserts before the point at `index` (which must exist).
    void InsertPoint(double p, double t, int index);
    void DeletePoint(int index);
    void SetPointPressure(double p, int index);
    void SetPointThickness(double t, int index);
    void ClearPoints();
    // Appends every point (x the relative pressure, y the thickness).
    void GetPoints(std::vector<CMMPoint>& points) const;
    size_t GetPointCount() const;

private:
    bool IsPointIndex(int index) const;
};

// The formula with the current constants, in the selected relative-pressure unit; ends with a
// NUL character and leaves the last precision set on the stream.
std::wostream& operator<<(std::wostream& out, const HalseyEquation& e);
std::wostream& operator<<(std::wostream& out, const HarkinsEquation& e);
std::wostream& operator<<(std::wostream& out, const CCarbonEquation& e);
std::wostream& operator<<(std::wostream& out, const BroekhoffDeBoerEquation& e);
std::wostream& operator<<(std::wostream& out, const KrukJaroniecSayariEquation& e);
std::wostream& operator<<(std::wostream& out, const UserDefinedEquation& e);

// The code of a chosen equation in a report type's own record: a stored code outside 0-5 leaves
// `type` as it was.
bool ReadThicknessEquationType(CInStream& in, uint16_t& type);
bool ReadThicknessEquationType(CInStream& in, int& type);
void WriteThicknessEquationType(COutStream& out, int type);

// The reflected descriptions of the equation records; called once at start-up.
void RegisterThicknessEquationDescriptions();
