/*
 * Keeps five texts in a record file of their own and lets a registered dialog edit them. Open and
 * Save pass this object to the record-file functions. GetDataSize, ReadData and WriteData go
 * through the texts in array order, so the three must change together.
 */
#include "desktop/instrument/prob_diag_data.h"

#include "desktop/core/log.h"
#include "desktop/instrument/record_file.h"

namespace {
CProblemDiagnosticData::Dialog& DialogSlot() {
    static CProblemDiagnosticData::Dialog dialog;
    return dialog;
}
}  // namespace

CProblemDiagnosticData::CProblemDiagnosticData(std::string file)
    : CFileMMI(nullptr), m_File(std::move(file)) {
    SetDefaults();
}

void CProblemDiagnosticData::SetDefaults() {
    for (CStr& t : texts) t = CStr();
}

uint32_t CProblemDiagnosticData::GetDataSize() const {
    uint32_t size = 1;
    for (const CStr& t : texts) size += t.GetStreamSize();
    return size;
}

uint16_t CProblemDiagnosticData::ReadData(CInStream& in) {
    // A failed read can leave the first texts already replaced; LoadRecordFile then puts the
    // defaults back.
    for (CStr& t : texts)
        if (!t.Read(in)) return 0;
    return 1;
}

uint16_t CProblemDiagnosticData::WriteData(COutStream& out) const {
    for (const CStr& t : texts) t.Write(out);
    return 1;
}

bool CProblemDiagnosticData::Open() {
    if (LoadRecordFile(m_File, *this)) return true;
    CLogMessage().PostNoteOnce(CStr(LoadFormat(kMsgCannotOpen) % CStr::FromUtf8(m_File)));
    return false;
}

bool CProblemDiagnosticData::Save() {
    return SaveRecordFile(m_File, *this);
}

void CProblemDiagnosticData::SetDialog(Dialog dialog) {
    DialogSlot() = std::move(dialog);
}

bool CProblemDiagnosticData::RunDialog(CInstrumentSystemBase& system) {
    // Without a registered dialog the result is false, the same as for a dialog that was not
    // confirmed.
    return DialogSlot() && DialogSlot()(*this, system);
}
