// The editors of the thickness curves a report's options keep: one small form per published
// equation for its three constants, and the editor of the user's reference table, which also
// loads and saves reference tables as ".THK" text files. Each is opened by the options editor
// that owns the equation and tells it of every change.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "desktop/core/base_units.h"
#include "desktop/ui/editor.h"
#include "desktop/ui/grid_field.h"

class Equation;
class UserDefinedEquation;
class CMMStaticField;
class CMMTextEditField;

enum EThicknessCurveEditorId : unsigned {
    kTmplHalsey = 5153,
    kTmplHarkins = 5154,
    kTmplKrukJaroniecSayari = 5155,
    kTmplCarbon = 5156,
    kTmplTCurveFile = 5274,
    kTmplBroekhoff = 5275,
    kTxtHalseyFormulaLine = 6410,
    kTxtHarkinsFormulaLine = 6411,
    kTxtCarbonFormulaLine = 6412,
    kTxtCarbonFormulaSquare = 6413,
    kTxtBroekhoffFormulaLine = 6414,
    kTxtTCurveThicknessTitle = 5592,
    kTxtTCurveCannotOpen = 5593,
    kTxtTCurveOpenTitle = 5596,
    kTxtTCurveSaveTitle = 5597,
    kTxtTCurveThicknessPrompt = 5603,
    kTxtTCurvePressureTitle = 6351,
    kTxtTCurvePressurePrompt = 7312,
};

// The form of one equation's constants. The owner is told of every change (a null owner is
// the editor itself: nobody to tell).
class EquationEditor : public CMMIEditor, public CBaseUnitsNotify {
public:
    EquationEditor(unsigned templateId, Equation& record, CContainer* container, Hub* hub,
                   const QString& filePath, CMMIEditor* owner);
    ~EquationEditor() override;

    void Revert() override;
    virtual void UpdateFormulaText() = 0;
    void OnUnitChanged(CUnitsType type, int16_t code) override;
    void NotifyOwner();

    Equation& Record() const { return m_equation; }
    // The field of a constant's control, for the owner and for checks.
    CMMField* ParamField(unsigned controlId) const;

protected:
    struct SParamField {
        unsigned id;
        double* value;
        int width;
        int decimals;
        double min;
        double max;
    };
    // Makes the three fields, writes the formula texts, attaches and locks the form.
    void Build(std::initializer_list<SParamField> fields);
    // The formula text of a static control: the format with the relative-pressure unit label.
    void SetFormula(unsigned controlId, unsigned formatId);

    Equation& m_equation;
    CMMIEditor* m_owner;
    std::vector<std::pair<unsigned, CMMField*>> m_params;
    std::vector<std::pair<unsigned, CMMStaticField*>> m_formulas;

private:
    int OnParamCommitted(zEvent*);
};

class HalseyEditor : public EquationEditor {
public:
    HalseyEditor(Equation& record, CContainer* container, Hub* hub, const QString& filePath,
                 CMMIEditor* owner);
    void UpdateFormulaText() override;
};

class HarkinsEditor : public EquationEditor {
public:
    HarkinsEditor(Equation& record, CContainer* container, Hub* hub, const QString& filePath,
                  CMMIEditor* owner);
    void UpdateFormulaText() override;
};

class KrukJaroniecSayariEditor : public EquationEditor {
public:
    KrukJaroniecSayariEditor(Equation& record, CContainer* container, Hub* hub,
                             const QString& filePath, CMMIEditor* owner);
    void UpdateFormulaText() override;
};

class CarbonEditor : public EquationEditor {
public:
    CarbonEditor(Equation& record, CContainer* container, Hub* hub, const QString& filePath,
                 CMMIEditor* owner);
    void UpdateFormulaText() override;
};

class BroekhoffEditor : public EquationEditor {
public:
    BroekhoffEditor(Equation& record, CContainer* container, Hub* hub, const QString& filePath,
                    CMMIEditor* owner);
    void UpdateFormulaText() override;
};

class CTCurveFileEditor;

// The grid of the user's reference table: one row per point; the table lives in the record.
class CTCurveTable : public CMMGridSubEditor {
public:
    CTCurveTable(CTCurveFileEditor& editor, unsigned id);

    void SetupColumns() override;
    void Reset() { LoadRows(); }
    bool ValidateCellText(int row, int col, const QString& text) override;
    void OnCellChanged(int row, int col, const QString& text) override;
    bool InsertRow(int row) override;
    bool DeleteRow(int row) override;
    void Clear() override;
    bool AppendRow() override;

    void LoadRows();
    // The file commands of the form's two buttons.
    int LoadFromFile(zEvent* = nullptr);
    int SaveToFile(zEvent* = nullptr);
    bool LoadFromPath(const QString& path);
    void MarkModified();

    // The file dialog (replaced in tests): start folder, save mode; the chosen path or empty.
    static std::function<QString(const QString&, bool)>& Chooser();

private:
    UserDefinedEquation& Table() const;
    CTCurveFileEditor& m_editor;
};

class CTCurveFileEditor : public CMMIEditor {
public:
    enum : unsigned {
        kGrid = 100,
        kLoad = 101,
        kSave = 102,
        kText = 103,
        kTextLabel = 104,
        kAppend = 2160,
        kInsert = 2162,
        kClear = 2163,
        kDelete = 2164,
    };
    static constexpr int kMaxTextLength = 200;

    CTCurveFileEditor(UserDefinedEquation& record, CContainer* container, const QString& name,
                      Hub* hub, const QString& filePath, CMMIEditor* owner);
    ~CTCurveFileEditor() override;

    void Revert() override;
    void SetTableText(const QString& text);
    void NotifyOwner();

    UserDefinedEquation& Record() const { return m_record; }
    CTCurveTable* Grid() const { return m_grid; }
    const QString& Name() const { return m_name; }

private:
    UserDefinedEquation& m_record;
    QString m_name;
    QString m_text;
    CTCurveTable* m_grid = nullptr;
    CMMTextEditField* m_textField = nullptr;
    CMMIEditor* m_owner;
};

// The ".THK" reference table: one line per point, relative pressure, a tab, thickness.
struct SThicknessPoint {
    double pressure;
    double thickness;
};
// The accepted points of a file's bytes, in the stored units the file is written in: the pressure
// strictly between 0 and 1, the thickness strictly between 0 and the largest thickness.
std::vector<SThicknessPoint> ParseThicknessTable(const std::string& bytes);
std::string FormatThicknessTable(const UserDefinedEquation& record);

// Opens the editor of the chosen equation type (0-5) of the owner's options in the owner's
// container, or shows the one already open. `equations` holds the six records in type order.
// Answers the editor, or null when it could not be opened.
CMMIEditor* OpenThicknessEquationEditor(CMMIEditor& owner, int type,
                                        const std::vector<Equation*>& equations,
                                        const QString& name);

// The form templates of the editors; registered once at start-up.
void RegisterThicknessCurveTemplates();
