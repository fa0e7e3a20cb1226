// A user report file (".PYRPT"): its one record holds the options of a user-defined report type,
// the five report slots and the scripts they run. The scripts declare the reports the file shows
// and the settings of their pages' header, whose values the first report's script keeps in a
// state file beside it ("<name>.pyrpt", read back as data).
#pragma once

#include <cstdint>

#include "desktop/python/udr_type.h"
#include "desktop/records/coord_subset.h"

class CUDRFile : public CCoordSubset {
public:
    static constexpr uint16_t kSubsetId = ZEveZad::CUDRType::kSubsetId;

    CUDRFile(Hub* hub, const CFileSpec& fileSpec, int32_t mode);
    ~CUDRFile() override;
    CUDRFile(const CUDRFile&) = delete;
    CUDRFile& operator=(const CUDRFile&) = delete;

    ZEveZad::CUDRType& Type() { return m_type; }
    const ZEveZad::CUDRType& Type() const { return m_type; }
    // The sample whose data the file's reports are run on, as the window names it; empty for
    // none. It is the window's choice for as long as the file is open, not part of the record,
    // whose stored form is the report type's own.
    const CStr& GetSampleFile() const { return m_sampleFile; }
    void SetSampleFile(const CStr& path) { m_sampleFile = path; }

    uint16_t GetSubsetId() const override { return kSubsetId; }
    void SetDefaults() override { m_type.SetDefaults(); }
    // The record is the report type's own record, byte for byte as a sample holds it: a new file
    // takes its first values from the default document, which is a sample.
    uint32_t GetDataSize() const override { return m_type.GetDataSize(); }
    uint16_t Read(CInStream& in) override { return m_type.Read(in); }
    uint16_t Write(COutStream& out) const override { return m_type.Write(out); }
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

private:
    ZEveZad::CUDRType m_type;
    CStr m_sampleFile;
};

// The report type of a user report file's record; null for any other record.
ZEveZad::CUDRType* UserReportTypeOf(CCoordSubset& record);
