// The editors of the degas conditions: the grid of the degas table, the form of the degas
// conditions (its template follows the display mode), and the novice form's file choice.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "desktop/sample/degas_cond.h"
#include "desktop/ui/editor.h"
#include "desktop/ui/grid_field.h"
#include "desktop/ui/sub_editor.h"

class CFileSelectComboField;
class CMMComboBoxField;
class CRecordRadio;
class IFilePickSource;

enum EDegasCondControls : unsigned {
    kDegasTemplateMode2 = 5050,
    kDegasTemplateMode0 = 5051,
    kDegasTemplateMode1 = 5052,
    kDegasTemplateMode3 = 5053,
    kCtlDegasFile = 99,
    kCtlDegasGrid = 102,
    kCtlDegasPortControl = 155,
    kCtlEvacRampRate = 201,
    kCtlEvacTargetTemp = 204,
    kCtlEvacRate = 207,
    kCtlUnrestrictedEvac = 210,
    kCtlVacuumLevel = 213,
    kCtlEvacTime = 216,
    kCtlPrepRampRate = 219,
    kCtlSoakTemperature = 222,
    kCtlSoakTime = 225,
    kCtlHoldPressure = 228,
    kCtlBackfill = 230,
    kCtlBackfillType0 = 231,
    kCtlBackfillType1 = 232,
    kCtlPrepUnit = 233,
    kCtlPrepPort = 234,
    kCtlPrepUnitLabel = 235,
    kCtlPrepPortLabel = 236,
    kCtlDegasAppend = 2160,
    kCtlDegasInsert = 2162,
    kCtlDegasClear = 2163,
    kCtlDegasDelete = 2164,
};

void RegisterDegasCondTemplates();

// The prep units that can hand their degas conditions to the editor. The vacuum prep units are
// not part of this program yet: without a source the unit and port boxes stay disabled.
class IDegasPrepUnitSource {
public:
    virtual ~IDegasPrepUnitSource() = default;
    // The indexes of the units that hold degas conditions per port.
    virtual std::vector<int> Units() const = 0;
    // Copies the unit's conditions for a port (0-5) into `into`; false when it has none.
    virtual bool ConditionsFor(int unit, int port, CDegasCond& into) const = 0;
};
void SetDegasPrepUnitSource(std::shared_ptr<IDegasPrepUnitSource> source);

// The degas table in a grid: soak temperature, the ramp rate of the degas type, soak time. At
// least one and at most five steps.
class CDegasTableEditor : public CMMGridSubEditor {
public:
    CDegasTableEditor(CMMBaseView* view, unsigned gridId, CDegasTable& table);
    void SetupColumns() override;
    void Refresh() override;
    bool InsertRow(int row) override;
    bool AppendRow() override;
    bool DeleteRow(int row) override;
    void Clear() override;
    void OnCellChanged(int row, int col, const QString& text) override;

private:
    void LoadGrid();
    void FillRow(int row);
    CDegasTable& m_table;
};

class CDegasCondEditor : public CMMIEditor {
public:
    // The record's own form (by its display mode); `folders` are searched for "*.DEG" files.
    CDegasCondEditor(CContainer* container, CDegasCond& record, Hub* hub = nullptr,
                     const QString& filePath = {}, std::vector<QString> folders = {},
                     IFilePickSource* source = nullptr);
    ~CDegasCondEditor() override;

    // Copies a degas-condition file into the record; on failure the record stays as it was and
    // the file's error is shown.
    bool OnFileChosen(const QString& path);
    // Applies the selected prep unit's conditions of the selected port, or puts the record back
    // as it was before the first port when no port is selected.
    void OnUnitPortChanged();
    CDegasTableEditor* TableEditor() const { return m_table; }

private:
    int OnFileSelected(zEvent*);
    int OnVacuumLevelEntered(zEvent*);
    int OnBackfillClicked(zEvent*);
    int OnBoxChanged(zEvent*);
    void UpdateBackfillType();

    CDegasCond& m_record;
    QString m_name;
    DHLVacSet m_vacSet;
    CFileSelectComboField* m_file = nullptr;
    CDegasTableEditor* m_table = nullptr;
    CRecordRadio* m_backfillType = nullptr;
    CMMComboBoxField* m_unit = nullptr;
    CMMComboBoxField* m_port = nullptr;
    int m_appliedPort = 0;
};

// Opens the record's editor in its mode's form: false, and nothing built, when the form cannot
// be made.
bool OpenDegasCondEditor(CContainer* container, CDegasCond& record,
                         std::unique_ptr<CDegasCondEditor>& editor);

// The degas-condition file choice of the novice form: a file selector whose text is the
// description, and an optional label.
class CNoviceDegasCondEditor : public CSubEditor {
public:
    CNoviceDegasCondEditor(CMMBaseView* view, CDegasCond& record, unsigned selectorId,
                           unsigned labelId, std::vector<QString> folders = {},
                           IFilePickSource* source = nullptr);
    bool OnFileChosen(const QString& path);
    // Shows the record's description again after the record changed from outside the editor.
    void Reload();

private:
    int OnFileSelected(zEvent*);
    CDegasCond& m_record;
    QString m_name;
    CFileSelectComboField* m_file = nullptr;
};
// The view owns the sub-editor it returns.
CNoviceDegasCondEditor* CreateNoviceDegasCondEditor(CMMBaseView* view, CDegasCond& record,
                                                    unsigned selectorId, unsigned labelId);
