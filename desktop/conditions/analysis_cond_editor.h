// The editors of the analysis conditions: the full editor with the analysis mode, the two
// switches and one button per parameter group, each group edited on a page of its own in a child
// container; the equilibration page with its interval grid; and the novice sub-editor that lets
// a sample pick an analysis-condition file.
#pragma once

#include "desktop/conditions/cond_forms.h"

#include <QString>
#include <functional>
#include <vector>

#include "desktop/conditions/analysis_cond.h"
#include "desktop/conditions/po_t_editor.h"
#include "desktop/core/base_units.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/editor.h"
#include "desktop/ui/file_pick_combo.h"
#include "desktop/ui/grid_field.h"
#include "desktop/ui/sub_editor.h"

struct zEvent;
class CContainer;
namespace qvx {
class CLocalAdsorptiveCombo;
class CGasAdsAdsorptiveData;
class CAdsorptiveDataSubset;
}  // namespace qvx

enum EAnalysisCondControls : unsigned {
    kCondEditorTemplate = CondForm(5180),
    kCtlReportOnly = 11500,
    kCtlConditionsFile = 11502,
    kCtlModeTargets = 11503,
    kCtlModeDosing = 11504,
    kCtlTableButton = 11505,
    kCtlPressureOptButton = 11506,
    kCtlDosingButton = 11507,
    kCtlPrepButton = 11510,
    kCtlFreeSpaceButton = 11511,
    kCtlPoTButton = 11512,
    kCtlEquilButton = 11513,
    kCtlBackfillButton = 11514,
    kCtlAbsoluteSwitch = 11515,
    kCtlAdsorptiveCombo = 130,
    kCtlAdsorptiveEditorButton = 12672,

    kEquilTemplate = CondForm(5214),        // interval grid and high-pressure delay
    kEquilMethodTemplate = CondForm(5280),  // method choice, one interval and the scan time
    kCtlEquilInterval = 11601,
    kCtlEquilIntervalUnit = 11603,
    kCtlEquilTime = 11604,
    kCtlEquilTimeUnit = 11605,
    kCtlEquilTimeLabel = 11606,
    kCtlMethodEquilibrate = 11607,
    kCtlMethodScan = 11608,
    kCtlEquilGrid = 11700,
    kCtlGridAppend = 2160,
    kCtlGridInsert = 2162,
    kCtlGridClear = 2163,
    kCtlGridDelete = 2164,

    kBackfillTemplate = CondForm(5215),
    kBackfillTableTemplate = CondForm(5580),
    kCtlBackfillSwitch = 11704,
    kCtlTerminalBackfill = 11705,
    kCtlTerminalText = 11707,
    kCtlBackfillGasNames = 11706,
    kCtlTerminalAdsorptive = 12661,
};

// Registers the forms of the conditions' editors (once is enough; again is harmless).
void RegisterAnalysisCondTemplates();
// Whether one of the program's option flags is set (as registered with the compact editor).
bool IsConditionsOptionKeySet(int n);

// The editor of one adsorptive part of the conditions, opened by a conditions form in a child of
// its container. While that editor is open the form's combo of the same adsorptive is disabled,
// so that a file chosen there cannot overwrite what is being edited; when the editor closes the
// combo lists the adsorptive files afresh (the editor may have saved one).
class CAdsorptiveEditorLink {
public:
    CAdsorptiveEditorLink() = default;
    CAdsorptiveEditorLink(const CAdsorptiveEditorLink&) = delete;
    CAdsorptiveEditorLink& operator=(const CAdsorptiveEditorLink&) = delete;
    ~CAdsorptiveEditorLink();

    // Shows the part's editor when a child already holds it; otherwise opens a child for it,
    // titled with the text, and registers that window with the main frame. `onClosed` runs when
    // the editor closes. False when no editor could be made.
    bool Open(CContainer* container, Editor& owner, qvx::CAdsorptiveDataSubset& part, int titleText,
              CMMField* combo, std::function<void()> onClosed);
    Editor* GetEditor() const { return m_editor; }

private:
    int OnEditorClosing(zEvent*);

    Editor* m_editor = nullptr;
    CContainer* m_page = nullptr;
    std::function<void()> m_onClosed;
};

// The interval table of the equilibration: one to ten rows of pressure and interval. The
// pressures rise and then fall, and no two neighbours are equal.
class CEquilIntTableEditor : public CMMGridSubEditor {
public:
    // `highAbsolute`: the family's absolute pressures reach the high absolute-pressure range.
    CEquilIntTableEditor(CMMBaseView* view, unsigned id, CGasAdsAnalysisEquil& record,
                         bool absolute, bool highAbsolute = false);

    void SetupColumns() override;
    void Refresh() override { Load(); }
    void Load();
    bool ValidateCellText(int row, int col, const QString& text) override;
    void OnCellChanged(int row, int col, const QString& text) override;
    bool InsertRow(int row) override;
    bool DeleteRow(int row) override;
    void Clear() override;
    bool AppendRow() override;
    void SetAbsolute(bool on);

private:
    void FillRow(int row);
    bool ParsePressure(const QString& text, double& stored) const;
    // Shows and reads the pressures: relative, or absolute in the analyst's pressure unit (the
    // stored value times 1000 is in the base unit).
    const TFormatter<double>& PressureFormatter() const;

    CGasAdsAnalysisEquil& m_equil;
    bool m_absolute;
    bool m_highAbsolute;
};

class CGasAdsAnalysisEquilEditor : public CMMIEditor {
public:
    CGasAdsAnalysisEquilEditor(unsigned templateId, CContainer* container,
                               CGasAdsAnalysisEquil& record, Hub* hub, const QString& filePath,
                               bool absolute, bool option7178 = false, bool highAbsolute = false);
    ~CGasAdsAnalysisEquilEditor() override;

    void SetAbsolutePressure(bool on);
    CEquilIntTableEditor* Grid() const { return m_grid; }

private:
    CGasAdsAnalysisEquil& m_equil;
    CEquilIntTableEditor* m_grid = nullptr;
    bool m_absolute;
};

// The backfill page: the two switches and the terminal backfill adsorptive.
class CGasAdsAnalysisBackfEditor : public CMMIEditor {
public:
    CGasAdsAnalysisBackfEditor(unsigned templateId, CContainer* container,
                               CGasAdsAnalysisBackf& record, qvx::CGasAdsAdsorptiveData& terminal,
                               Hub* hub, const QString& filePath, bool option7178 = false);
    ~CGasAdsAnalysisBackfEditor() override;

    int OnSwitchCleared(zEvent*);
    int OnTerminalClicked(zEvent*);
    // The gas-name list (a form without the adsorptive selector): helium, the stored gas and the
    // name of every adsorptive file, each once; a choice stores its name.
    void FillGasList();
    int OnGasSelected(zEvent*);
    // Undo puts back the terminal backfill adsorptive too.
    void Revert() override;
    CMMComboBoxField* GasList() const { return m_gasList; }

private:
    void UpdateAdsorptiveSelector();

    CGasAdsAnalysisBackf& m_backfill;
    qvx::CLocalAdsorptiveCombo* m_selector = nullptr;
    CMMComboBoxField* m_gasList = nullptr;
};

// The full editor of the analysis conditions.
class CGasAdsAnalysisCondEditor : public CMMIEditor, public CBaseUnitsNotify {
public:
    CGasAdsAnalysisCondEditor(unsigned templateId, CContainer* container, CGasAdsAnalysisCond& cond,
                              Hub* hub, const QString& filePath);

    // The page operations; each shows the page when it is open already. False when no page
    // could be opened (no container, or the form is missing).
    bool OpenPreparationPage();
    bool OpenPressureOptionsPage();
    bool OpenPressureTablePage();
    bool OpenDosingPage();
    bool OpenFreeSpacePage();
    bool OpenEquilibrationPage();
    bool OpenBackfillPage();
    bool OpenPoAndTemperaturePage();
    // The open page of a form, or null.
    Editor* FindPage(unsigned templateId) const;
    // The form of the Po and temperature page for the conditions' family.
    unsigned PoAndTemperatureTemplate() const;

    // Opens the analysis adsorptive's own editor beside the conditions.
    bool OpenAdsorptiveEditor();
    Editor* AdsorptiveEditor() const { return m_adsorptiveEditor.GetEditor(); }

    int OnModeChanged(zEvent*);
    int OnAbsolutePressureChanged(zEvent*);
    int OnConditionsFileChosen(zEvent*);
    // The sample's new state: pages of what it locks close, the fields lock, and data entered
    // by hand take entered free space and Po.
    void OnRecordNotify(const SHubKey& key, CBaseRequest& request) override;
    // The Po button names the user's Po unit while the editor is open.
    void OnUnitChanged(CUnitsType type, int16_t code) override;
    void OnUnitsChanged() override;

    CMMRadioField* ModeField() const { return m_mode; }
    CFileSelectComboField* FileCombo() const { return m_file; }
    qvx::CLocalAdsorptiveCombo* AdsorptiveCombo() const { return m_adsorptive; }

private:
    bool OpenPage(unsigned templateId, const std::function<void(CContainer*)>& make);
    unsigned DosingTemplate() const;
    void ClosePage(CContainer* page, bool revert);
    // The sample's state as its file answers it, or -1 when nobody answers.
    int32_t AskSampleState();
    // Keeps the controls of the choices the family does not offer out of sight.
    void HideControlsNotOffered();

    CGasAdsAnalysisCond& m_cond;
    CMMRadioField* m_mode = nullptr;
    CMMCheckField* m_absolute = nullptr;
    CFileSelectComboField* m_file = nullptr;
    qvx::CLocalAdsorptiveCombo* m_adsorptive = nullptr;
    QString m_fileName;
    uint16_t m_shownMode = 0;
    bool m_adsorptiveEnabled = false;
    // Whether the family offers the analysis mode, and the controls of the choices it does not.
    bool m_modeShown = true;
    std::vector<unsigned> m_hiddenControls;
    CAdsorptiveEditorLink m_adsorptiveEditor;
};

// The analysis-condition file chooser that the simple sample editor embeds.
class CAnlCondNoviceSubEditor : public CSubEditor {
public:
    CAnlCondNoviceSubEditor(CGasAdsAnalysisCond& cond, CMMIEditor* owner, unsigned controlId);
    int OnConditionsFileChosen(zEvent*);
    CFileSelectComboField* Combo() const { return m_file; }

private:
    CGasAdsAnalysisCond& m_cond;
    CMMIEditor* m_owner;
    CFileSelectComboField* m_file = nullptr;
    QString m_fileName;
};

// The pages of a conditions editor open as children of its container, one per form; the full
// and the compact editor of the conditions share them.
namespace NCondPages {
// The path of a record's file, empty for a record not in a file of its own.
QString FilePathOf(const CCoordSubset& record);
// The folders the conditions' file pickers browse.
std::vector<QString> ConditionFolders();
// The open page of a form, or null.
Editor* Find(CContainer* container, unsigned templateId);
// Shows the page of a form when open, else makes it (a missing form is said, not opened).
bool Open(CContainer* container, Editor& owner, unsigned templateId,
          const std::function<void(CContainer*)>& make);
bool Preparation(CContainer* container, Editor& owner, CGasAdsAnalysisCond& cond);
bool FreeSpace(CContainer* container, Editor& owner, CGasAdsAnalysisCond& cond);
bool Equilibration(CContainer* container, Editor& owner, CGasAdsAnalysisCond& cond,
                   unsigned templateId);
bool Backfill(CContainer* container, Editor& owner, CGasAdsAnalysisCond& cond, unsigned templateId);
}  // namespace NCondPages

CAnlCondNoviceSubEditor* CreateAnlCondNoviceSubEditor(CGasAdsAnalysisCond& cond, CMMIEditor* owner,
                                                      unsigned controlId);

// The caption of the Po and temperature button with the Po unit of the user's units, and
// whether a unit change concerns it.
void ShowPoButtonCaption(const CMMBaseView& view);
bool ConcernsPoButton(const CUnitsType& type);

// Loads an analysis-condition file into the record; when the file cannot be read the record is
// left as it was (the store shows the file's error).
bool LoadConditionsFile(CGasAdsAnalysisCond& cond, const QString& path);
