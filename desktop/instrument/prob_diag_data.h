// The user's details for a problem-diagnostic archive of one instrument, kept in a small record
// file so that they are filled in the next time: five texts (the second may hold line breaks).
#pragma once

#include <array>
#include <functional>
#include <string>

#include "desktop/core/str.h"
#include "desktop/records/hub.h"

class CInstrumentSystemBase;
class CInstLog;

class CProblemDiagnosticData : public CFileMMI {
public:
    static constexpr uint16_t kSubsetId = 1617;
    static constexpr unsigned kMsgCannotOpen = 1420;
    static constexpr int kTexts = 5;

    explicit CProblemDiagnosticData(std::string file);
    uint16_t GetSubsetId() const override { return kSubsetId; }
    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    // Reads the record from its file; false (defaults, note 1420 posted once) when it cannot.
    bool Open();
    bool Save();
    const std::string& GetFile() const { return m_File; }

    std::array<CStr, kTexts> texts;

    // The archive dialog (the service-test library registers it): true for OK.
    using Dialog = std::function<bool(CProblemDiagnosticData&, CInstrumentSystemBase&)>;
    static void SetDialog(Dialog dialog);
    bool RunDialog(CInstrumentSystemBase& system);

private:
    std::string m_File;
};
