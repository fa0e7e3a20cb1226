// State 1 of the service-test wizards: the operator chooses the service-test file to run (service
// tests) or a diagnostic template from which a new file is made (user diagnostics), and the state
// checks that its script can be sent before the wizard moves on to the run.
#pragma once

#include <cstdint>
#include <memory>

#include "desktop/control/wizard.h"
#include "desktop/records/file_spec.h"
#include "desktop/scripts/service/service_samples.h"

class CInstConfigBase;
class CServiceTestWizard;

class CServiceTestSelectSamplesState : public CWizzardState {
public:
    static constexpr unsigned kMsgYes = 2168;
    static constexpr unsigned kMsgTooLarge = 2385;
    static constexpr unsigned kMsgTooManyTables = 2390;
    static constexpr unsigned kMsgNoSteps = 2640;
    static constexpr uint32_t kScriptCapacity = 1024000;
    static constexpr size_t kOperatorLimit = 41;

    CServiceTestSelectSamplesState(CServiceTestWizard* wizard,
                                   std::shared_ptr<CServiceTestSamplesData> samples,
                                   std::shared_ptr<CInstConfigBase> config);

    void Enter() override;
    void OnButton1() override;
    void OnButton3() override;
    int32_t GetStateKind() const { return 0; }

    // The template picker's choice (user diagnostics): shows the template's information and
    // names the file to make.
    void ChooseTemplate(const CFileSpec& file);
    // Whether the next button may be pressed: a template is chosen (user diagnostics), or port 0
    // holds a sample.
    bool CanGoOn() const;
    void RefreshButtons();
    // The view's commit: the operator's text becomes the sample's second description.
    void TakeViewData();
    bool HasSteps() const;
    std::shared_ptr<CServiceTestDocument> OpenRunSample();
    CFileSpec MakeRunFileName(CServiceTestDocument& templ);

    bool IsTemplateForm() const;
    const CFileSpec& GetTemplate() const { return m_Template; }
    const CFileSpec& GetRunFile() const { return m_RunFile; }
    // What the template shows: its comment, count and whether its yes/no setting is set (text
    // 2168, else a blank).
    const CStr& GetComment() const { return m_Comment; }
    int32_t GetCount() const { return m_iCount; }
    const CStr& GetYesText() const { return m_YesText; }
    CServiceTestSamplesData& Samples() { return *m_pSamples; }
    CServiceTestWizard* Wizard() const { return m_pOwner; }

    // The operator's text, shared by every selection of the program.
    static CStr& OperatorText();

private:
    CServiceTestWizard* m_pOwner;
    std::shared_ptr<CServiceTestSamplesData> m_pSamples;
    std::shared_ptr<CInstConfigBase> m_pConfig;
    CFileSpec m_Template;
    CFileSpec m_RunFile;
    uint16_t m_uiSequence = 0;
    CStr m_Comment;
    int32_t m_iCount = 0;
    CStr m_YesText;
};
