// The sample information: what the user fills in about a sample (prompted descriptions, comment,
// mass and density, whether the data are entered by hand, the method it was made from) and,
// for a gas-adsorption sample, the three user parameters.
#pragma once

#include <array>
#include <cstdint>
#include <pugixml.hpp>

#include "desktop/records/coord_subset.h"
#include "desktop/sample/sample_links.h"
#include "desktop/sample/sample_mass.h"
#include "desktop/sample/user_parameter.h"

class CSampleLog;

class CSampleInformationBase : public CCoordSubset {
public:
    static constexpr int kDescriptionCount = 4;
    static constexpr int kCommentLimit = 512;

    explicit CSampleInformationBase(CCoordSubset* parent) : CCoordSubset(parent) {}
    CSampleInformationBase(Hub* hub, SOnHub on) : CCoordSubset(hub, on) {}

    void SetDefaults() override;
    uint8_t GetVersion() const override { return 19; }
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    CStr GetDescription() const override { return GetDescription(1); }
    void SetDescription(const CStr& text) override { SetDescription(1, text); }

    CStr GetDescription(int n) const;
    void SetDescription(int n, const CStr& text);
    CStr GetPrompt(int n) const;
    void SetPrompt(int n, const CStr& text);
    uint16_t IsPromptUnused(int n) const;
    void SetPromptUnused(int n, uint16_t unused);
    void ReplaceInDescription(int n, const CStr& text);
    double GetMass() const { return Mass.SampleMass; }

    // The report table's rows (label text id or label text, value), in order.
    struct SRow {
        unsigned labelId;
        CStr label;
        CStr value;
    };
    std::vector<SRow> DescribeAsTable(const CStr& family, const CStr& originFamily) const;

    uint16_t ReservedWord = 0;
    uint16_t EnteredData = 0;
    std::array<uint16_t, 3> PromptUnused{0, 0, 1};  // prompts 2, 3 and 4
    std::array<CStr, kDescriptionCount> Descriptions;
    std::array<CStr, kDescriptionCount> Prompts;
    CStr Comment;
    CStr ReservedText;
    CStr MethodText;
    CSampleMass Mass;

protected:
    // The base fields of both records; `b` gets nothing here (the extended record reads it).
    uint16_t ReadBase(CInStream& in);
    void WriteBase(COutStream& out) const;
    uint32_t BaseSize() const;
};

class CGasAdsSmpInfo : public CSampleInformationBase, public ISampleInformationLink {
public:
    static constexpr uint16_t kSubsetId = 301;
    explicit CGasAdsSmpInfo(CCoordSubset* parent);
    // A free record (tests and the editors' copies).
    CGasAdsSmpInfo();
    uint16_t GetSubsetId() const override { return kSubsetId; }

    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    // ISampleInformationLink
    double GetSampleMassG() const override { return Mass.SampleMass; }
    double GetSampleDensityGPerCm3() const override { return Mass.Density; }
    bool IsEnteredData() const override { return EnteredData != 0; }

    // The "sampleInformation" children; the blank free spaces come from the sample's tube.
    void WriteXmlPart(pugi::xml_node info, double blankAmbient, double blankAnalysis) const;

    void SetSampleLog(CSampleLog* log) { m_log = log; }
    CSampleLog* GetSampleLog() const { return m_log; }

    CUserParameterList UserParameters;

private:
    CSampleLog* m_log = nullptr;
};
