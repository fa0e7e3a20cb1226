// The editors of the sample information: the sample's form (descriptions under the method's
// prompts, mass and density, entered-data switch, user parameters, comment, log entry) and the
// method's form (prompts and default descriptions, the sample-ID settings, the user parameters'
// prompts), with the mass fields shared by both.
#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "desktop/records/hub.h"
#include "desktop/sample/editors/record_fields.h"
#include "desktop/sample/sample_id_control.h"
#include "desktop/sample/sample_information.h"
#include "desktop/ui/editor.h"
#include "desktop/ui/sub_editor.h"

enum ESmpInfoControls : unsigned {
    kSmpInfoTemplate = 5364,
    kDefSmpInfoTemplate = 5363,
    kLogEntryTemplate = 1109,
    kCtlPrompt1 = 1000,
    kCtlDescription1 = 1012,
    kCtlPrompt2 = 1031,
    kCtlDescription2 = 1043,
    kCtlPrompt3 = 1056,
    kCtlDescription3 = 1066,
    kCtlPrompt4 = 1224,
    kCtlDescription4 = 1222,
    kCtlComment = 1117,
    kCtlUnused2 = 1166,
    kCtlUnused3 = 1167,
    kCtlUnused4 = 1168,
    kCtlMeasuredData = 1074,
    kCtlEnteredData = 1075,
    kCtlCopySetup = 500,
    kCtlLogEntry = 501,
    kCtlSampleMass = 241,
    kCtlDensity = 1126,
    kCtlEmptyTube = 244,
    kCtlTubePlusSample = 247,
    kCtlMassDisplay = 250,
    kCtlMassEntered = 251,
    kCtlMassWeighed = 252,
    kCtlIdSequence = 1164,
    kCtlNameTemplate = 1165,
    kCtlOwnIdSettings = 2400,
    kCtlIdFolder = 2401,
    kCtlOwnSequence = 2403,
    kCtlUserPrompt = 2184,  // 2184-2186
    kCtlUserValue = 2187,   // 2187-2189
    kCtlUserUnused = 2190,  // 2190-2192
    kCtlUserCaption = 2193,
    kCtlLogText = 1017,
};

// Registers the forms of this file (once).
void RegisterSmpInfoTemplates();

// The mass fields: entry mode, the three masses kept consistent while the user types, the mass
// display and the density.
// The controls of the mass fields; a field is added only when its control is on the form (0: no
// control).
struct SMassControlIds {
    unsigned sampleMass = kCtlSampleMass;
    unsigned density = kCtlDensity;
    unsigned emptyTube = kCtlEmptyTube;
    unsigned tubePlusSample = kCtlTubePlusSample;
    unsigned display = kCtlMassDisplay;
    unsigned firstRadio = kCtlMassEntered;
};

class CWeighingField;

class CMassFieldsSubEditor : public CSubEditor {
public:
    CMassFieldsSubEditor(CMMBaseView* view, CSampleMass& mass, SMassControlIds ids = {});
    void Refresh() override;
    // The entry mode chooses which masses can be typed (without its radio pair on the form).
    void EnableByMode(bool enable = true);

private:
    int OnSampleMassChanged(zEvent*);
    int OnWeighingChanged(zEvent*);
    int OnModeChanged(zEvent*);
    int OnDensityChanged(zEvent*);
    CSampleMass& m_mass;
    SMassControlIds m_ids;
    double m_shownMass = 0;
    CMMField* m_display = nullptr;
    CWeighingField* m_empty = nullptr;
    CWeighingField* m_full = nullptr;
};

// The user parameters' fields: the method's full form (unused switch, prompt, value) when the
// form has 2190, else the sample's short form (prompt shown, value).
void AddUserParameterFields(CMMBaseView& view, CUserParameterList& list);
void ShowUserParameters(CMMBaseView& view, const CUserParameterList& list);

// What the editors ask of the document around them.
struct SSmpInfoEditorContext {
    Hub* hub = nullptr;
    QString filePath;
    SHubKey fileKey;           // the sample file's key: state questions go there
    bool optionFlag8 = false;  // the entered-data switch is then fixed
    // The log entry dialog: the typed text, or empty when cancelled.
    std::function<QString(QWidget*)> askLogText;
    // The file selector of button 500: a sample or method file, or empty when cancelled.
    std::function<QString(QWidget*)> chooseSetupFile;
};

class CGasAdsSmpInfoEditor : public CMMIEditor {
public:
    CGasAdsSmpInfoEditor(CContainer* container, CGasAdsSmpInfo& info,
                         SSmpInfoEditorContext context = {});
    int OnEnteredDataChanged(zEvent*);
    int OnLogEntry(zEvent*);
    int OnCopySetupClicked(zEvent*);
    // Button 500: the sample takes the set-up of the file; its file error is shown when it
    // cannot, and nothing changes.
    bool OnCopySetup(const QString& path);
    // Shows the prompts in the labels and hides the descriptions of unused prompts.
    void ShowPrompts();

private:
    uint16_t QueryState();
    CGasAdsSmpInfo& m_info;
    SSmpInfoEditorContext m_context;
    CRecordRadio* m_entered = nullptr;
    uint16_t m_enteredShown = 0;
};

// The compact form of the sample information (the simple sample form): descriptions 1 and 2
// under their prompts (labels 1000 and 1031) and the sample mass.
class CSmpInfoNoviceSubEditor : public CSubEditor {
public:
    CSmpInfoNoviceSubEditor(CMMBaseView* view, CGasAdsSmpInfo& info);
    // Shows the prompts in their labels and hides the second description while its prompt is
    // unused.
    void Refresh() override;

private:
    CGasAdsSmpInfo& m_info;
};

// The sample-ID settings: the next ID (1164) and the file name template (1165); with the own
// settings, also the switch 2400 that enables the folder 2401 and the own-sequence switch 2403,
// which enables the next ID.
class CSampleIdSubEditor : public CSubEditor {
public:
    CSampleIdSubEditor(CMMBaseView* view, NewSampleIDControl& generator, bool withOwnSettings);
    void Refresh() override;

private:
    NewSampleIDControl& m_generator;
    CMMField* m_sequence = nullptr;
    bool m_followsOwnSequence = false;
};

class CGasAdsDefSmpInfoEditor : public CMMIEditor {
public:
    CGasAdsDefSmpInfoEditor(CContainer* container, CGasAdsSmpInfo& info,
                            NewSampleIDControl& generator, SSmpInfoEditorContext context = {});

private:
    CGasAdsSmpInfo& m_info;
    NewSampleIDControl& m_generator;
    SSmpInfoEditorContext m_context;
    CSampleIdSubEditor* m_idFields = nullptr;
};

// The sample log's entry dialog: one text field; the typed text, or empty when cancelled.
// `script` (tests) fills the field and presses OK instead of waiting for the user.
QString AskSampleLogEntry(QWidget* parent,
                          const std::function<void(class CMMFormDialog&)>& script = {});
