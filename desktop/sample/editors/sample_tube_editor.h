// The sample-tube editor: the tube-file choice and the tube record's fields, whose set follows
// the tube type (geometry, or the blank tube's free spaces).
#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "desktop/sample/sample_tube.h"
#include "desktop/ui/editor.h"
#include "desktop/ui/sub_editor.h"

class CFileSelectComboField;
class IFilePickSource;

enum ESampleTubeControls : unsigned {
    kTubeGeometryTemplate = 5240,
    kTubeEnteredTemplate = 5320,
    kTubeBlankTemplate = 5322,
    kTubeBlankOlderTemplate = 5323,
    kCtlTubeStem0 = 102,  // 102-104
    kCtlTubeVolume = 105,
    kCtlTubeAuxiliary = 106,
    kCtlTubeExclude = 107,
    kCtlTubeAmbient = 110,
    kCtlTubeAnalysis = 111,
    kCtlTubeNonIdeality = 112,
    kCtlTubeSeal0 = 113,  // 113-115
    kCtlTubeImport = 116,
    kCtlTubeAmbientUnits = 117,
    kCtlTubeAnalysisUnits = 118,
    kCtlTubeNonIdealityLabel = 119,
    kCtlTubeFile = 10001,
};

void RegisterSampleTubeTemplates();

// Where the editor takes the blank free space of an analysed sample from (the import button):
// the chosen sample file, then its free spaces and factor; false when nothing was imported.
struct SBlankFreeSpace {
    double ambient = 0, analysis = 0, nonIdeality = 0;
};

// Reads the blank free space of an analysed sample file (opened shared, read only); false when
// the file cannot be opened or holds no free space.
bool ReadSampleBlankFreeSpace(const QString& sampleFile, SBlankFreeSpace& blank);

class CSampleTubeDataEditor : public CSubEditor {
public:
    CSampleTubeDataEditor(CMMBaseView* view, CSampleTubeData& data, const CSubsetOptions& options);
    // Takes the blank free space of a sample file into the record.
    bool ImportBlankFreeSpace(const QString& sampleFile);

    std::function<QString()> chooseSampleFile;
    std::function<bool(const QString&, SBlankFreeSpace&)> readBlankFreeSpace =
        ReadSampleBlankFreeSpace;

private:
    int OnImportClicked(zEvent*);
    CSampleTubeData& m_data;
};

// Opens a tube file into the tube and names the tube after the file; on failure the tube stays
// as it was and the file error is shown.
bool TakeSampleTubeFile(CSampleTube& tube, const QString& path);

class CSampleTubeEditor : public CMMIEditor {
public:
    CSampleTubeEditor(CContainer* container, CSampleTube& tube, Hub* hub = nullptr,
                      const QString& filePath = {}, const QString& tubeFolder = {},
                      IFilePickSource* source = nullptr);
    ~CSampleTubeEditor() override;
    // Opens a tube file into the tube; on failure the tube stays as it was and the file error
    // is shown.
    bool OnTubeFileChosen(const QString& path);
    CSampleTubeDataEditor* DataEditor() const { return m_dataEditor; }

private:
    int OnTubeFileSelected(zEvent*);
    CSampleTube& m_tube;
    QString m_tubeName;
    CFileSelectComboField* m_combo = nullptr;
    CSampleTubeDataEditor* m_dataEditor = nullptr;
};

// The compact form of the tube: only the choice of a tube file, on a combo of the view.
class CNoviceSampleTubeEditor : public CSubEditor {
public:
    CNoviceSampleTubeEditor(CMMBaseView* view, CSampleTube& tube, unsigned controlId,
                            std::vector<QString> folders = {}, IFilePickSource* source = nullptr);
    // Takes the file into the tube; the owning view is refreshed and marked modified on
    // success.
    bool OnTubeFileChosen(const QString& path);
    // Puts a name into the combo.
    void SetFileName(const QString& text);

private:
    int OnTubeFileSelected(zEvent*);
    CSampleTube& m_tube;
    QString m_name;
    CFileSelectComboField* m_combo = nullptr;
};
// The view owns the sub-editor it returns.
CNoviceSampleTubeEditor* CreateNoviceSampleTubeEditor(CMMBaseView* view, CSampleTube& tube,
                                                      unsigned controlId);
