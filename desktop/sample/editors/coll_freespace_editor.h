// The collected free space's editor: the free-space type of an analysed sample, the entered
// values, the non-ideality choice, and the gas-property table (".FPI") of the collected data,
// loaded and saved from here.
#pragma once

#include <QString>
#include <functional>

#include "desktop/sample/collected_data.h"
#include "desktop/ui/editor.h"

class CRecordRadio;
class CRecordCheck;

enum ECollFreespaceControls : unsigned {
    kFreespaceTemplate = 5455,
    kFreespaceTemplateOption = 5461,  // option 7182
    kFreespaceTemplateSingle = 5462,  // option 1031: the analysis free space alone
    kCtlFsType0 = 100,                // 100-107, one per type
    kCtlFsAmbient = 108,
    kCtlFsAmbientLabel = 109,
    kCtlFsAmbientUnits = 110,
    kCtlFsAnalysis = 111,
    kCtlFsAnalysisLabel = 112,
    kCtlFsAnalysisUnits = 113,
    kCtlFsMeasuredAnalysis = 115,
    kCtlFsMeasuredAmbient = 116,
    kCtlFsCalculated = 117,  // the free space calculated from the tube, whatever type is chosen
    kCtlFsNonIdeality = 118,
    kCtlFsNonIdealityLabel = 119,
    kCtlFsPortVolume = 137,
    kCtlFsFpiFile = 11940,
    kCtlFsLoadFpi = 11941,
    kCtlFsSaveFpi = 11942,
    kCtlFsCompressibility = 11943,
    kCtlFsFactor = 11944,
    kCtlFsCorrection = 11945,
    kCtlFsFpiLabel = 11946,
};

void RegisterCollFreespaceTemplates();
// The form of the collected free space by the family options.
uint16_t CollFreespaceTemplateId(const CSubsetOptions& options);

class CGasCollFreespaceEditor : public CMMIEditor {
public:
    CGasCollFreespaceEditor(CContainer* container, CGasAdsCollectedData& data, Hub* hub = nullptr,
                            const QString& filePath = {});
    ~CGasCollFreespaceEditor() override;

    // The file choices of the load and save buttons (empty: cancelled); a test replaces them.
    std::function<QString()> chooseFpiToLoad;
    std::function<QString()> chooseFpiToSave;
    // A form shown inside another window (the isotherm editor's) tells that window: of every
    // edit as it is made, and of every change stored into the collected data (a type, a value
    // left, a choice, a loaded file), after which the isotherm is computed anew.
    std::function<void()> onModified;
    std::function<void()> onChanged;

    void SetModified(bool on) override;

    // Loads a gas-property file into the collected data's table (only an acceptable file
    // replaces it); false when the file was refused.
    bool LoadFpi(const QString& path);
    // Writes the table; false, and nothing written, while the table holds no data or the
    // write failed (reported).
    bool SaveFpi(const QString& path);
    // The isotherm editor's restricted choice of types, kept while other types are tried.
    void EnableTypesForIsothermEditor();
    // A change of the sample's lock state enables the locked fields again: the type buttons
    // then follow the form's own rules again, not merely the lock.
    void OnRecordNotify(const SHubKey& key, CBaseRequest& request) override;
    void RefreshMeasuredTexts();
    void RefreshFpiFile();

private:
    int OnTypeChanged(zEvent*);
    int OnNonIdealityChoiceChanged(zEvent*);
    int OnCorrectionChanged(zEvent*);
    int OnLoadFpi(zEvent*);
    int OnSaveFpi(zEvent*);
    void UpdateEnables();
    void Changed();

    CGasAdsCollectedData& m_data;
    CGasCollFreespace& m_fs;
    bool m_single;
    bool m_bothMeasured;
    // The conditions chose the second measured form (known by the stored type once reopened).
    // Taken when the form is built: the measured button it names stays the one offered while
    // another type is tried, so that the run's measured free space can be chosen again.
    bool m_secondForm;
    // The types are those the isotherm editor offers (points entered by hand).
    bool m_isothermTypes = false;
    CRecordRadio* m_type = nullptr;
    CRecordRadio* m_nonIdealityChoice = nullptr;
};
