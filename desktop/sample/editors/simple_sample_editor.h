// The simple form of a sample, a method and the default sample: one view that shows every part
// at once through the parts' compact editors, with the method field, the sample log button and
// the button that copies the set-up of another sample file. The compact editors of parts that
// other libraries build (analysis conditions, adsorptive, report options) come in through
// `RegisterSimplePartEditor`.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "desktop/records/hub.h"
#include "desktop/sample/sample.h"
#include "desktop/ui/editor.h"

class CMethodCombo;
class CSmpInfoNoviceSubEditor;
class CSubEditor;
class IFilePickSource;

enum ESimpleSampleControls : unsigned {
    kSimpleSampleTemplate = 5431,
    kSimpleMethodTemplate = 5541,
    kSimpleDefSampleTemplate = 5366,
    kCtlSimpleMethod = 1169,
    kCtlSimpleTubeGroup = 10000,
    kCtlSimpleTube = 10001,
    kCtlSimpleDegasGroup = 10002,
    kCtlSimpleDegas = 10003,
    kCtlSimpleConditions = 10005,
    kCtlSimpleAdsorptive = 10007,
    kCtlSimpleReports = 10009,
};

// Subset option of the file's model under which a sample has a tube.
constexpr int32_t kOptSampleTube = 1036;
// Lock masks: the method field in states 1, 2, 4 and 32, the copy button in 1, 2 and 4.
constexpr unsigned short kLockMethodField = 39;
constexpr unsigned short kLockCopyButton = 7;

// Makes the compact editor of a part on a control of the simple form, or null when the sample
// has no such part. The view owns what it returns.
using SimplePartEditorFactory =
    std::function<CSubEditor*(CMMIEditor& view, CGasAdsSample& sample, unsigned controlId)>;
// The compact editors of the analysis conditions (10005), the adsorptive (10007) and the report
// options (10009) are registered by their libraries at start-up; a control without a registered
// editor is hidden with its caption.
void RegisterSimplePartEditor(unsigned controlId, SimplePartEditorFactory factory);
void ClearSimplePartEditors();

// The forms of the three views (once).
void RegisterSimpleSampleTemplates();

// What the views need of the program around them.
struct SSimpleSampleContext {
    Hub* hub = nullptr;
    // The user setting "ShowDegasConditions" of the file subsystem.
    bool showDegasConditions = false;
    // The method field: the folders of the method files, the default method's file and the
    // family of the sample's file.
    std::vector<QString> methodFolders;
    QString defaultMethodPath;
    QString family;
    std::vector<QString> tubeFolders;
    std::vector<QString> degasFolders;
    IFilePickSource* source = nullptr;
    // A source the windows share for as long as any of them is open (`source` points at it).
    std::shared_ptr<IFilePickSource> sharedSource;
    // The file selector of the copy button: a sample file, or empty when cancelled.
    std::function<QString(QWidget*)> chooseSampleFile;
    // The log entry dialog: the typed text, or empty when cancelled.
    std::function<QString(QWidget*)> askLogText;
};

class CGasAdsSimpleSampleEditor : public CMMIEditor {
public:
    CGasAdsSimpleSampleEditor(unsigned templateId, CContainer* container, CGasAdsSample& sample,
                              SSimpleSampleContext context = {});
    ~CGasAdsSimpleSampleEditor() override;

    void OnRecordNotify(const SHubKey& key, CBaseRequest& request) override;
    // The method field yielded a file: the sample takes the method.
    bool OnMethodChanged(const QString& methodPath);
    // Button 500: the set-up of another sample file.
    bool OnCopySample(const QString& samplePath);
    int OnSampleLog(zEvent*);
    // The posted notice that the analysis conditions changed: the fields are read again.
    void OnConditionsChanged(const CGasAdsSimpleSampleEditor* target);

    uint16_t CachedState() const { return m_state; }
    CMethodCombo* MethodField() const { return m_method; }

protected:
    // Builds the common fields only: the derived view adds its own, then calls `Finish`.
    CGasAdsSimpleSampleEditor(unsigned templateId, CContainer* container, CGasAdsSample& sample,
                              SSimpleSampleContext context, bool);
    // Attaches the fields, locks them by the sample's state and watches the conditions.
    void Finish();
    // After a method or another sample's set-up was taken: its method name and the fields shown.
    void ShowNewSetUp();
    // Where the set-up just taken replaced values the analyst had typed over the earlier one
    // (`setUp`, as typed: `typed`), asks whether to keep them and puts them back if so.
    void OfferTypedValues(const CGasAdsSample::SSetUpValues& setUp,
                          const CGasAdsSample::SSetUpValues& typed, const QString& sourceName);

    CGasAdsSample& m_sample;
    SSimpleSampleContext m_context;

private:
    int OnMethodSelected(zEvent*);
    int OnCopyClicked(zEvent*);
    void AddPartEditor(unsigned controlId, unsigned captionId);
    void RefreshContainer();

    CSmpInfoNoviceSubEditor* m_info = nullptr;
    CMethodCombo* m_method = nullptr;
    QString m_methodName;
    uint16_t m_state = 0;
    SHubKey m_conditionsKey;
};

// A method's simple form: the sample-ID settings with the method's own folder and sequence.
class CGasAdsSimpleMethodEditor : public CGasAdsSimpleSampleEditor {
public:
    CGasAdsSimpleMethodEditor(unsigned templateId, CContainer* container, CGasAdsSample& sample,
                              SSimpleSampleContext context = {});
};

// The default sample's simple form: the next sample ID and the file name template.
class CGasAdsSimpleDefSampleEditor : public CGasAdsSimpleSampleEditor {
public:
    CGasAdsSimpleDefSampleEditor(unsigned templateId, CContainer* container, CGasAdsSample& sample,
                                 SSimpleSampleContext context = {});
};

// The simple form of the document's kind in a container (the sample's, the method's or the
// default sample's); the container owns the view. False when the sample is not complete.
bool EditSampleSimple(CGasAdsSample& sample, CContainer* container,
                      SSimpleSampleContext context = {});
