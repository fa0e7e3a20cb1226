/*
 * Holds one report destination and turns it into stream data and back, and keeps its file name in
 * step with the chosen format. Read checks the version byte and leaves the fields to ReadData,
 * which follows the layout of that version. The two editor rules change m_file directly, and a
 * stream that cannot be read ends in SetDefaults.
 */
#include "desktop/report/report_dest.h"

void CReportDest::SetDefaults() {
    kind = kScreen;
    reportOutput = 0;
    exportOutput = 0;
    copies = 1;
    fileFormat = kReportFile;
    exportVariant = 0;
    m_file = CFileSpec();
    m_file.SetFileName(CStr(u"*.RPT"));
}

void CReportDest::CReportDestInit(uint16_t k, const CFileSpec& file, bool reportSwitch, uint16_t n,
                                  uint16_t format, bool exportSwitch) {
    kind = k;
    m_file = file;
    // An empty stem would leave no name at all, so the wildcard name takes its place.
    if (m_file.GetStem().IsEmpty()) m_file.SetFileName(CStr(u"*.rep"));
    reportOutput = reportSwitch ? 1 : 0;
    copies = n;
    fileFormat = format;
    exportOutput = exportSwitch ? 1 : 0;
    exportVariant = 0;
}

uint16_t CReportDest::Read(CInStream& in) {
    uint8_t version = 0;
    if (!in.Get(version) || version > kVersion) {
        SetDefaults();
        return 0;
    }
    m_readVersion = version == 0 ? 1 : version;
    if (ReadData(in) == 0 || !in.Ok()) {
        SetDefaults();
        return 0;
    }
    return 1;
}

uint16_t CReportDest::ReadData(CInStream& in) {
    const uint8_t v = m_readVersion;
    if (v >= 2) {
        reportOutput = in.GetU16();
    } else {
        // Version 1 holds a single byte here, which must still be consumed so that kind is read
        // from the right position.
        in.GetU8();
        reportOutput = 0;
    }
    kind = in.GetU16();
    copies = v >= 2 ? in.GetU16() : 1;
    if (!in.Ok() || m_file.Read(in) == 0) return 0;
    // Only version 3 carries this extra string; it is read to move past it and then discarded.
    if (v == 3) {
        CStr dropped;
        if (!dropped.Read(in)) return 0;
    }
    if (v >= 5) {
        exportOutput = in.GetU16();
        fileFormat = in.GetU16();
    }
    if (v >= 6) exportVariant = in.GetU16();
    return in.Ok() ? 1 : 0;
}

// The order must match what ReadData expects for the current version, field by field.
uint16_t CReportDest::WriteData(COutStream& out) const {
    out.PutU16(reportOutput);
    out.PutU16(kind);
    out.PutU16(copies);
    m_file.Write(out);
    out.PutU16(exportOutput);
    out.PutU16(fileFormat);
    out.PutU16(exportVariant);
    return 1;
}

CStr CReportDest::ExtensionOfFormat(uint16_t format) {
    static const char16_t* const kExt[] = {u"*.rep", u"*.xls", u"*.xml", u"*.pdf", u"*.txt"};
    return format < 5 ? CStr(kExt[format]) : CStr();
}

void CReportDest::OnFormatChanged(uint16_t format) {
    fileFormat = format;
    CStr ext = ExtensionOfFormat(format);
    // The leading star is cut off, so "*.pdf" gives ".pdf".
    if (!ext.IsEmpty()) m_file.SetExtension(ext.Mid(1, ext.GetLength() - 1));
}

int CReportDest::OnFileNameChanged(const CStr& folderText, const CStr* nameText, bool blankName) {
    if (kind != kFile) return 0;
    CFileSpec copy = m_file;
    copy.SetDirectory(folderText);
    if (nameText) {
        CStr name = *nameText;
        // A typed name that repeats the extension loses it: the format gives the extension.
        const CStr& ext = m_file.GetExtension();
        if (!ext.IsEmpty() && name.GetLength() >= ext.GetLength() &&
            name.Right(ext.GetLength()).CompareNoCase(ext) == 0)
            name = name.Left(name.GetLength() - ext.GetLength());
        copy.SetStem(name);
    }
    int error = 0;
    if (!copy.DirectoryExists()) error = kNameError;
    if (nameText && !blankName && copy.HasWildcards()) error = kNameError;
    // The search starts at index 1, so a star in first place is not found by it.
    if (folderText.FindChar(u'*', 1) >= 0) error = kNameError;
    // The texts are taken even with an error, so m_file follows what is typed.
    m_file = copy;
    return error;
}
