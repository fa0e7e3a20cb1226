// The ".HIsh" files of an instrument of another kind, as the sample's import reads them: the
// report library's reader of the file and its helium companion, and the adsorptive's import from
// what it read.
#pragma once

#include <memory>

#include "desktop/report/foreign_data_file.h"
#include "desktop/sample/legacy_record.h"

class CShellForeignIsotherm : public SForeignIsotherm {
public:
    // Takes over what the reader read; `valid` follows the reader's status, `errorText` its
    // message.
    explicit CShellForeignIsotherm(const CForeignDataFile& file);
    // The analysis adsorptive takes the file's gas; the other parts import nothing of their own.
    void ImportPart(CCoordSubset& part, CStr& errors) override;

private:
    CStr m_gasName;
    double m_molarMass = 0;
    bool m_psatComputed = false;
};

// Registers the reader with the sample's import (false: removes it).
void RegisterForeignIsothermFiles(bool on);
