// The service-test sample file as the service-test wizards use it, and the opener that the
// program registers so that the wizards open real service-test files.
#pragma once

#include <functional>
#include <memory>

#include "desktop/scripts/service/service_document.h"

class CScrSample;

// Writes a script's byte code into a buffer of a capacity for a boot-block version. The byte code
// lives with the step kinds; the program registers the writer. Without one a script is sent with
// no records.
using ScriptByteCodeWriter =
    std::function<SScrWrittenScript(CScrAnlScript& script, uint32_t capacity, const CStr& boot)>;
void SetScriptByteCodeWriter(ScriptByteCodeWriter writer);

class CScrSampleDocument : public CServiceTestDocument {
public:
    explicit CScrSampleDocument(std::shared_ptr<CScrSample> sample);
    ~CScrSampleDocument() override;

    CFileSpec GetFileSpec() const override;
    CScrAnlScript* GetScript() override;
    SScrWrittenScript WriteScript(uint32_t capacity, const CStr& bootVersion) override;
    void SetStartTime(const CDateTime& time) override;
    void SetEndTime(const CDateTime& time) override;
    void SetIdentification(const CStr& text) override;
    void AddBlock(const CScrRecBlock& block) override;
    void ResetCollectedData() override;
    void InsertShowIfAnswers(const std::map<uint32_t, uint16_t>& answers) override;
    void AddLogEntry(const CDateTime& time, const CStr& text) override;
    std::shared_ptr<IScrPortSample> GetPortLog() override;
    uint16_t GetSampleState() const override;
    void SetSampleState(uint16_t state) override;
    bool Save() override;
    bool SaveAs(const CFileSpec& file) override;
    bool ImportFrom(const CFileSpec& templ) override;
    CStr GetDescription2() const override;
    void SetDescription2(const CStr& text) override;
    void SetDescription3(const CStr& text) override;
    CStr GetComment() const override;
    int32_t GetCount() const override;
    bool GetYesNo() const override;
    CFileSpec MakeDefaultFileSpec(uint16_t& sequence, const CStr& serial,
                                  const CStr& folder) override;

    CScrSample& Sample() { return *m_pSample; }

private:
    std::shared_ptr<CScrSample> m_pSample;
    std::shared_ptr<IScrPortSample> m_pPortLog;
};

// Registers the opener of service-test files on the program's file manager.
void RegisterScrSampleDocuments();
