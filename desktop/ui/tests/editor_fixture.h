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

void RegisterEditorTemplate();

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
    QString family, firstFamily, programFamily = "Quorvane";
    int extraForms = 0;
    int fullFormPages = 1;  // editors the full form opens
    int lastExtra = -1;

    ~CTestRecord() override;
    // Stored data: the value and the flag (the table is not part of the snapshot).
    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t ReadData(CInStream& in) override;
    uint16_t WriteData(COutStream& out) const override;

    CDataContainer* Data() override;
    int GetSubsetId() const override;
    QString GetFilePath() const override;
    bool IsSample() const override;
    bool Edit(CContainer* c) override;
    bool EditDialog(CContainer* c) override;
    QString GetFamily() const override;
    QString GetFirstFamily() const override;
    void SetFamily(const QString& f) override;
    void SetFirstFamily(const QString& f) override;
    QString ProgramFamily() const override;
    int GetExtraFormCount() override;
    QString GetExtraFormName(int i) override;
    bool OpenExtraForm(CContainer* c, int i) override;
    bool Create() override;
    bool Reopen() override;
    SChangeNode Describe() override;
    void AddLogEntry(const QString& text) override;
};

class CTestGrid : public CMMGridSubEditor {
public:
    CTestGrid(CMMBaseView* view, std::vector<double>* rows);
    void SetupColumns() override;
    bool AppendRow() override;
    std::vector<double>* m_rows;
};

class CTestEditor : public CMMIEditor {
public:
    CTestEditor(CContainer* c, CTestRecord* r);
    CMMNumericEditField<double>* pressure;
    CMMCheckField* flag;
    CTestGrid* grid;
    CTestRecord* m_record2;
};
