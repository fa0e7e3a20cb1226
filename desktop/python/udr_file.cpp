/*
 * Ties a user report file to the report type that holds its record.
 */
#include "desktop/python/udr_file.h"

CUDRFile::CUDRFile(Hub* hub, const CFileSpec& fileSpec, int32_t mode)
    : CCoordSubset(hub, fileSpec, mode, false) {
    // The first report's script keeps its control values beside the file.
    m_type.SetStateFile(fileSpec);
    // The state file is named first, so that it is already known when Initialize runs.
    if (GetRootFile()) Initialize();
}

CUDRFile::~CUDRFile() = default;

uint16_t CUDRFile::ReadData(CInStream& in) {
    return m_type.Read(in);
}

uint16_t CUDRFile::WriteData(COutStream& out) const {
    return m_type.Write(out);
}

// Accepts a record that is itself a report type, too.
ZEveZad::CUDRType* UserReportTypeOf(CCoordSubset& record) {
    if (auto* file = dynamic_cast<CUDRFile*>(&record)) return &file->Type();
    return dynamic_cast<ZEveZad::CUDRType*>(&record);
}
