// What the report library lends the libraries below it at start: the sample's interactive
// editors and its import of older files, the new-method wizard's report selection, and the
// report options' compact editor on the simple sample forms.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "desktop/ui/sub_editor.h"

class CFileSelectComboField;
class CGasAdsSample;
class CMMIEditor;
class CReportOptionsBase;
class IFilePickSource;
struct SLegacyPartsInput;
struct SMethodReportPlan;
struct zEvent;
class CCoordSubset;
class CStr;

// Registers every hook below with the sample, the sample editors and the method wizard. Called
// once at start, after the report options part is registered.
void RegisterReportSampleHooks();

// The adsorptive, the analysis conditions and the report options of a sample take their share of
// an older file; then the collected data is given the conditions' settings.
void ImportLegacySampleParts(CGasAdsSample& sample, const SLegacyPartsInput& input, CStr& errors);

// The ".HIsh" file as the sample's import takes it: the isotherm, free spaces, Po and
// temperatures of the foreign data file; the adsorptive, the analysis conditions and the report
// options take their share through it. `valid` only when the file could be read.
class CForeignDataFile;
struct SForeignIsotherm;
std::unique_ptr<SForeignIsotherm> ForeignIsothermFrom(std::unique_ptr<CForeignDataFile> file);

// A new method's report options from the wizard's plan: reset, the summary selected with all its
// items off, the isotherm selected with its options reset, then (only when the summary exists)
// each chosen report that the options hold, reset, selected and shown in the summary. False when
// the part is not report options.
bool SetupMethodReportOptions(CCoordSubset& part, const SMethodReportPlan& plan);

// The compact editor of a sample's report options: one combo of the report-options files
// ("*.RPO"); choosing one reads it into the options.
class CNoviceReportsSubEditor : public CSubEditor {
public:
    CNoviceReportsSubEditor(CMMIEditor* view, CReportOptionsBase& options, unsigned controlId,
                            std::vector<QString> folders = {}, IFilePickSource* source = nullptr);
    // Reads the file into the options; on failure the file error is shown and the options stay
    // as they were.
    bool OnFileChosen(const QString& path);
    CFileSelectComboField* Combo() const { return m_combo; }

private:
    int OnFileSelected(zEvent*);
    CMMIEditor* m_owner;
    CReportOptionsBase& m_options;
    QString m_name;
    CFileSelectComboField* m_combo = nullptr;
};
// The view owns what it returns; the combo lists the folder of the report-options files.
CNoviceReportsSubEditor* CreateNoviceReportsSubEditor(unsigned controlId,
                                                      CReportOptionsBase& options,
                                                      CMMIEditor& view);
