#pragma once
// A small record with a value, a flag and a table, its editor (a numeric field, a check box and a
// grid with row buttons) and the grid sub-editor, shared by the editor, container and grid tests.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include "desktop/records/data_container.h"
#include "desktop/ui/button_fields.h"
#include "desktop/ui/container.h"
#include "desktop/ui/edit_field.h"
#include "desktop/ui/editor.h"
#include "desktop/ui/grid_field.h"
#include "platform/desktop/dialog_template.h"

enum {
    kEdTmpl = 9200,
    kEdPressure = 201,
    kEdFlag = 202,
    kEdGrid = 203,
    kEdInsert = 204,
    kEdDelete = 205,
    kEdAppend = 206,
    kEdClear = 207,
    kEdName = 208,
};

inline void RegisterEditorTemplate() {
    RegisterDialogTemplate({kEdTmpl,
                            0,
                            "Probe",
                            {{210, ECtlKind::Static, 0, "Pressure", 0, 0},
                             {kEdPressure, ECtlKind::Edit, 0, "", 0, 1},
                             {kEdFlag, ECtlKind::Check, 0, "Degas", 1, 0},
                             {kEdName, ECtlKind::Edit, 0, "", 1, 1},
                             {kEdGrid, ECtlKind::Grid, 0, "", 2, 0, 4},
                             {kEdInsert, ECtlKind::Button, 0, "Insert", 3, 0},
                             {kEdDelete, ECtlKind::Button, 0, "Delete", 3, 1},
                             {kEdAppend, ECtlKind::Button, 0, "Append", 3, 2},
                             {kEdClear, ECtlKind::Button, 0, "Clear", 3, 3}}});
}

class CTestRecord : public CDataContainer, public IContainerRecord {
public:
    double pressure = 100;
    int16_t flag = 0;
    std::vector<double> table{10, 20, 30};
    QString path;
    bool sample = false;
    bool createOk = true;
    int creates = 0;
    int reopens = 0;
    QStringList log;
    int* deleted = nullptr;
    ~CTestRecord() override {
        if (deleted) ++*deleted;
    }

    // Stored data: the value and the flag (the table is not part of the snapshot).
    void SetDefaults() override {
        pressure = 100;
        flag = 0;
    }
    uint32_t GetDataSize() const override { return 1 + 8 + 2; }
    uint16_t ReadData(CInStream& in) override { return in.Get(pressure) && in.Get(flag) ? 1 : 0; }
    uint16_t WriteData(COutStream& out) const override {
        out.Put(pressure);
        out.Put(flag);
        return 1;
    }

    CDataContainer* Data() override { return this; }
    int GetSubsetId() const override { return sample ? 300 : 302; }
    QString GetFilePath() const override { return path; }
    bool IsSample() const override { return sample; }
    bool Edit(CContainer* c) override;
    bool EditDialog(CContainer* c) override { return Edit(c); }
    QString family, firstFamily, programFamily = "Quorvane";
    QString GetFamily() const override { return family; }
    QString GetFirstFamily() const override { return firstFamily; }
    void SetFamily(const QString& f) override { family = f; }
    void SetFirstFamily(const QString& f) override { firstFamily = f; }
    QString ProgramFamily() const override { return programFamily; }
    int extraForms = 0;
    int lastExtra = -1;
    int GetExtraFormCount() override { return extraForms; }
    QString GetExtraFormName(int i) override { return QString("Extra %1").arg(i); }
    bool OpenExtraForm(CContainer* c, int i) override {
        lastExtra = i;
        return Edit(c);
    }
    bool Create() override {
        ++creates;
        if (!createOk) return false;
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return false;
        f.write("saved");
        return true;
    }
    bool Reopen() override {
        ++reopens;
        pressure = 100;
        return true;
    }
    SChangeNode Describe() override {
        SChangeNode root;
        root.caption = "Sample";
        root.members.push_back(
            {"Pressure", QString::number(pressure), QString::number(pressure), {}, {}});
        if (flag) root.members.push_back({"Degas", "on", "on", {}, {}});
        return root;
    }
    void AddLogEntry(const QString& text) override { log << text; }
};

class CTestGrid : public CMMGridSubEditor {
public:
    CTestGrid(CMMBaseView* view, std::vector<double>* rows)
        : CMMGridSubEditor(view, kEdGrid),
          m_rows(rows),
          m_fmt(CUnitsTypeList(), 0, 1000, 0, {8, 2, 0}) {}
    void SetupColumns() override {
        AddColumn("Pressure", 12, "Pressure from %min to %max");
        m_field->SetColumnInfo(
            1, std::make_unique<CMMBaseColumnInfo>(1, "Pressure", "Pressure from %min to %max",
                                                   std::make_unique<CUiFormatter>(m_fmt)));
        SetDataRowCount(static_cast<int>(m_rows->size()));
        for (size_t r = 0; r < m_rows->size(); ++r) {
            auto cell = std::make_unique<CMMNumericGridCell<double>>();
            cell->SetFormatter(m_field->GetColumnFormatter(1));
            cell->value = (*m_rows)[r];
            cell->RefreshText();
            m_field->ReplaceCell(static_cast<int>(r) + 1, 1, std::move(cell));
        }
    }
    bool AppendRow() override {
        if (!CMMGridSubEditor::AppendRow()) return false;
        auto cell = std::make_unique<CMMNumericGridCell<double>>();
        cell->SetFormatter(m_field->GetColumnFormatter(1));
        cell->RefreshText();
        m_field->ReplaceCell(DataRowCount(), 1, std::move(cell));
        return true;
    }
    std::vector<double>* m_rows;
    CUiFormatter m_fmt;
};

class CTestEditor : public CMMIEditor {
public:
    CTestEditor(CContainer* c, CTestRecord* r)
        : CMMIEditor(kEdTmpl, c, r, UiHub(), r->path), m_record2(r) {
        pressure =
            new CMMNumericEditField<double>(kEdPressure, &r->pressure, 0, 0, {10, 2, 0}, 0, 1000);
        AddField(pressure);
        flag = new CMMCheckField(kEdFlag, &r->flag);
        AddField(flag);
        grid = new CTestGrid(this, &r->table);
        RegisterLockField(pressure, 0x23);
        FinishConstruction();
        grid->SetRowButtons(new CMMButtonField(kEdInsert), new CMMButtonField(kEdDelete),
                            new CMMButtonField(kEdClear), new CMMButtonField(kEdAppend));
        PushSnapshot();
    }
    CMMNumericEditField<double>* pressure;
    CMMCheckField* flag;
    CTestGrid* grid;
    CTestRecord* m_record2;
};

inline bool CTestRecord::Edit(CContainer* c) {
    new CTestEditor(c, this);
    return true;
}
