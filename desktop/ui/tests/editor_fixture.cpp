/*
 * Gives the editor, container and grid tests one small record and the editor that shows it. A
 * CTestRecord acts as both the data container and the record a container opens: its Edit builds a
 * CTestEditor whose fields point straight into the record's pressure and flag, and whose grid
 * fills its cells from the record's table. The editor is laid out on kEdTmpl, which
 * RegisterEditorTemplate supplies. Counters and switches in the record let a test count calls or
 * make Create fail.
 */
#include "editor_fixture.h"

void RegisterEditorTemplate() {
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

CTestRecord::~CTestRecord() {
    // A test sets the pointer to count destructions; it is null by default and then nothing is
    // counted.
    if (deleted) ++*deleted;
}

void CTestRecord::SetDefaults() {
    pressure = 100;
    flag = 0;
}
uint32_t CTestRecord::GetDataSize() const {
    // 8 bytes for the double and 2 for the int16_t, plus 1, make 11. The table is not counted, as
    // WriteData leaves it out.
    return 1 + 8 + 2;
}
uint16_t CTestRecord::ReadData(CInStream& in) {
    // Reads in the order WriteData puts, pressure before flag. If the pressure cannot be read the
    // flag is not tried and the answer is 0.
    return in.Get(pressure) && in.Get(flag) ? 1 : 0;
}
uint16_t CTestRecord::WriteData(COutStream& out) const {
    out.Put(pressure);
    out.Put(flag);
    return 1;
}
CDataContainer* CTestRecord::Data() {
    return this;
}
int CTestRecord::GetSubsetId() const {
    return sample ? 300 : 302;
}
QString CTestRecord::GetFilePath() const {
    return path;
}
bool CTestRecord::IsSample() const {
    return sample;
}
bool CTestRecord::Edit(CContainer* c) {
    new CTestEditor(c, this);
    return true;
}
bool CTestRecord::EditDialog(CContainer* c) {
    // With fullFormPages at 0 no editor is opened and the answer is still true.
    for (int i = 0; i < fullFormPages; ++i) Edit(c);
    return true;
}
QString CTestRecord::GetFamily() const {
    return family;
}
QString CTestRecord::GetFirstFamily() const {
    return firstFamily;
}
void CTestRecord::SetFamily(const QString& f) {
    family = f;
}
void CTestRecord::SetFirstFamily(const QString& f) {
    firstFamily = f;
}
QString CTestRecord::ProgramFamily() const {
    return programFamily;
}
int CTestRecord::GetExtraFormCount() {
    return extraForms;
}
QString CTestRecord::GetExtraFormName(int i) {
    return QString("Extra %1").arg(i);
}
bool CTestRecord::OpenExtraForm(CContainer* c, int i) {
    lastExtra = i;
    return Edit(c);
}
bool CTestRecord::Create() {
    // Counted before anything can fail, so refused attempts show up in the count too.
    ++creates;
    if (!createOk) return false;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write("saved");
    return true;
}
bool CTestRecord::Reopen() {
    ++reopens;
    // Puts back the default pressure but leaves the flag as it is.
    pressure = 100;
    return true;
}
SChangeNode CTestRecord::Describe() {
    SChangeNode root;
    root.caption = "Sample";
    root.members.push_back(
        {"Pressure", QString::number(pressure), QString::number(pressure), {}, {}});
    // The flag is listed just when set: two members with it, one without.
    if (flag) root.members.push_back({"Degas", "on", "on", {}, {}});
    return root;
}
void CTestRecord::AddLogEntry(const QString& text) {
    log << text;
}

CTestGrid::CTestGrid(CMMBaseView* view, std::vector<double>* rows)
    : CMMGridSubEditor(view, kEdGrid), m_rows(rows) {}

void CTestGrid::SetupColumns() {
    AddColumn("Pressure", 12, "Pressure from %min to %max");
    m_field->SetColumnInfo(1, std::make_unique<CMMColumnInfo<double>>(
                                  1, "Pressure", "Pressure from %min to %max",
                                  std::make_unique<TFormatter<double>>(
                                      0, 1000, 0, FixedFormat(8, 2), FixedFormat(8, 2))));
    SetDataRowCount(static_cast<int>(m_rows->size()));
    // Grid rows for data start at 1, so the default table puts 10, 20 and 30 in rows 1, 2 and 3.
    // The cells get copies of the numbers.
    for (size_t r = 0; r < m_rows->size(); ++r) {
        auto cell = std::make_unique<CMMNumericGridCell<double>>();
        cell->SetFormatter(m_field->GetColumnFormatter(1));
        cell->value = (*m_rows)[r];
        cell->RefreshText();
        m_field->ReplaceCell(static_cast<int>(r) + 1, 1, std::move(cell));
    }
}

bool CTestGrid::AppendRow() {
    // The base class adds the row first, so DataRowCount() below already names the new one. The
    // vector behind m_rows is not extended.
    if (!CMMGridSubEditor::AppendRow()) return false;
    auto cell = std::make_unique<CMMNumericGridCell<double>>();
    cell->SetFormatter(m_field->GetColumnFormatter(1));
    cell->RefreshText();
    m_field->ReplaceCell(DataRowCount(), 1, std::move(cell));
    return true;
}

CTestEditor::CTestEditor(CContainer* c, CTestRecord* r)
    : CMMIEditor(kEdTmpl, c, r, UiHub(), r->path), m_record2(r) {
    pressure =
        new CMMNumericEditField<double>(kEdPressure, &r->pressure, 0, 0, {10, 2, 0}, 0, 1000);
    AddField(pressure);
    flag = new CMMCheckField(kEdFlag, &r->flag);
    AddField(flag);
    grid = new CTestGrid(this, &r->table);
    RegisterLockField(pressure, 0x23);
    FinishConstruction();
    // The order here is insert, delete, clear, append, while the form shows Append before Clear.
    grid->SetRowButtons(new CMMButtonField(kEdInsert), new CMMButtonField(kEdDelete),
                        new CMMButtonField(kEdClear), new CMMButtonField(kEdAppend));
    PushSnapshot();
}
