// The options form of the alpha-S report: the standard isotherm as a table of alpha-s against
// relative pressure (edited in a grid, read from and saved to an ".ALS" file), the standard's
// surface area, the alpha-s fitting range, the outputs and the graph's axes.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "desktop/reporttypes/surface_area/alpha_s_report.h"
#include "desktop/ui/editor.h"
#include "desktop/ui/grid_field.h"

class CMMStaticField;

enum EAlphaSEditorIds : unsigned {
    kCtlAlsGrid = 100,
    kCtlAlsLow = 101,
    kCtlAlsHigh = 102,
    kCtlAlsRead = 103,
    kCtlAlsSave = 104,
    kCtlAlsName = 105,
    kCtlAlsAreaLabel = 106,
    kCtlAlsArea = 107,
    kCtlAlsAreaUnits = 108,
    kCtlAlsAppend = 2160,
    kCtlAlsInsert = 2162,
    kCtlAlsClear = 2163,
    kCtlAlsDelete = 2164,
    kCtlAlsPressures = 11020,
    kCtlAlsTable = 11016,
    kCtlAlsGraph = 11014,
    kCtlAlsOverlay = 11046,
    kCtlAlsXAuto = 11032,
    kCtlAlsYAuto = 11033,
    kCtlAlsXMin = 11034,
    kCtlAlsXMax = 11035,
    kCtlAlsYMin = 11036,
    kCtlAlsYMax = 11037,
    kCtlAlsXMinLabel = 11057,
    kCtlAlsXMaxLabel = 11051,
    kCtlAlsYMinLabel = 11060,
    kCtlAlsYUnits = 11052,

    kTxtAlsCannotOpen = 5593,
    kTxtAlsAreaRefused = 5594,
    kTxtAlsRejected = 5595,
    kTxtAlsPressureTitle = 6351,
    kTxtAlsPressurePrompt = 7312,
    kTxtAlsAlphaTitle = 7294,
    kTxtAlsAlphaPrompt = 7313,
    kTxtAlsOpenTitle = 7295,
    kTxtAlsSaveTitle = 7300,
};

// The ".ALS" standard table: an optional "Area=" line, then one point a line.
struct SAlphaSFile {
    double area = 0;
    std::vector<CMMPoint> points;
    // Reading stopped because a line before the first point held none, or the table was full.
    bool rejected = false;
};
constexpr size_t kAlphaSMaxPoints = 10000;
SAlphaSFile ParseAlphaSTable(const std::string& bytes);
std::string FormatAlphaSTable(double area, const std::vector<CMMPoint>& points);

void RegisterAlphaSEditorTemplates();

class CAlphaSEditor;

// The grid of the standard table: one row per point; the table lives in the report's options.
class CAlphaSTable : public CMMGridSubEditor {
public:
    CAlphaSTable(CAlphaSEditor& editor, unsigned id);

    void SetupColumns() override;
    void LoadRows();
    bool ValidateCellText(int row, int col, const QString& text) override;
    void OnCellChanged(int row, int col, const QString& text) override;
    bool InsertRow(int row) override;
    bool DeleteRow(int row) override;
    void Clear() override;
    bool AppendRow() override;

private:
    std::vector<CMMPoint>& Table() const;
    void Changed();
    CAlphaSEditor& m_editor;
};

class CAlphaSEditor : public CMMIEditor {
public:
    CAlphaSEditor(unsigned templateId, CContainer* container, CAlphaSReportType& type,
                  Hub* hub = nullptr, const QString& filePath = {});
    ~CAlphaSEditor() override;

    void Revert() override;
    CAlphaSReportType& ReportType() const { return m_type; }
    CAlphaSTable* Grid() const { return m_grid; }
    // Reads the standard table from a file; false (with the warning) when it cannot be opened.
    bool ReadTable(const QString& path);
    bool SaveTable(const QString& path);

    // The file dialog (replaced in tests): start folder, save mode; the chosen path or empty.
    static std::function<QString(const QString&, bool)>& Chooser();

private:
    int OnChanged(zEvent*);
    int OnRead(zEvent*);
    int OnSave(zEvent*);
    int OnPressures(zEvent*);
    void ShowName();

    CAlphaSReportType& m_type;
    CAlphaSTable* m_grid = nullptr;
};
