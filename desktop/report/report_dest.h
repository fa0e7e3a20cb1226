// Where a finished report goes: the screen, the printer with a number of copies, or a file of a
// chosen format. The rules of its editor (extension follows the format, the name field's checks)
// live here so that the dialogs only show and forward.
#pragma once

#include <cstdint>

#include "desktop/records/data_container.h"
#include "desktop/records/file_spec.h"

class CReportDest : public CDataContainer {
public:
    enum EKind : uint16_t { kScreen = 0, kPrinter = 1, kFile = 2 };
    enum EFormat : uint16_t { kReportFile = 0, kSpreadsheet = 1, kXml = 2, kPdf = 3, kText = 4 };
    static constexpr uint8_t kVersion = 6;
    static constexpr uint16_t kMinCopies = 1;
    static constexpr uint16_t kMaxCopies = 10;
    // The field error the name field carries while the folder or name cannot be written.
    static constexpr int kNameError = 4;

    CReportDest() { SetDefaults(); }
    CReportDest(const CReportDest&) = default;
    CReportDest& operator=(const CReportDest&) = default;

    void CReportDestInit(uint16_t kind, const CFileSpec& file, bool reportSwitch, uint16_t copies,
                         uint16_t format, bool exportSwitch);

    void SetDefaults() override;
    uint8_t GetVersion() const override { return kVersion; }
    uint32_t GetDataSize() const override { return m_file.GetDataSize() + 13; }
    // A version byte of 0 reads as version 1; above 6, or a failed stream, gives the defaults.
    uint16_t Read(CInStream& in) override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    const CFileSpec& GetFile() const { return m_file; }
    void SetFile(const CFileSpec& f) { m_file = f; }
    void SetFilePath(const CStr& path) { m_file = CFileSpec(path); }

    // The editor's rules. The extension follows the format ("*.rep" ... "*.txt"); other values
    // leave it. Returns the name field's error (0 or kNameError) after taking the folder and
    // name texts into the file.
    void OnFormatChanged(uint16_t format);
    int OnFileNameChanged(const CStr& folderText, const CStr* nameText, bool blankName);
    static CStr ExtensionOfFormat(uint16_t format);

    uint16_t reportOutput = 0;
    uint16_t exportOutput = 0;
    uint16_t kind = kScreen;
    uint16_t copies = 1;
    uint16_t fileFormat = kReportFile;
    uint16_t exportVariant = 0;

private:
    CFileSpec m_file;
    uint8_t m_readVersion = kVersion;
};
