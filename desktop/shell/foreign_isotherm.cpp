/*
 * Turns the result of reading a foreign data file into the isotherm object the sample's import
 * works with. A registered callback reads the file and passes the new object to the import as its
 * owner. The gas values kept at construction are used later, when ImportPart meets an adsorptive
 * part.
 */
#include "desktop/shell/foreign_isotherm.h"

#include "desktop/gas/adsorptive_import.h"
#include "desktop/records/file_spec.h"

CShellForeignIsotherm::CShellForeignIsotherm(const CForeignDataFile& file)
    : m_gasName(file.m_gasName),
      m_molarMass(file.m_molarMass),
      m_psatComputed(file.m_saturationComputed) {
    valid = file.IsValid();
    // After a failed read only the gas values, the flag and the message are set; callers must test
    // valid before using the measured data.
    if (!valid) {
        errorText = file.GetErrorText();
        return;
    }
    pressures = file.m_pressures;
    quantities = file.m_quantities;
    // The companion's helium steps: the first is the ambient free space, the second the
    // analysis free space.
    ambientFreeSpace = file.m_freeSpace1;
    analysisFreeSpace = file.m_freeSpace2;
    saturationPressure = file.m_saturationPressure;
    sampleTemperature = file.m_meanSampleTemperature;
    manifoldTemperature = file.m_meanManifoldTemperature;
}

void CShellForeignIsotherm::ImportPart(CCoordSubset& part, CStr& errors) {
    if (auto* adsorptive = dynamic_cast<qvx::CAdsorptiveDataSubset*>(&part)) {
        qvx::ImportAdsorptiveFromForeignFile(errors, {m_gasName, m_molarMass, m_psatComputed},
                                             *adsorptive);
    }
}

void RegisterForeignIsothermFiles(bool on) {
    if (!on) {
        RegisterForeignIsothermReader(nullptr);
        return;
    }
    RegisterForeignIsothermReader([](const CFileSpec& file) -> std::unique_ptr<SForeignIsotherm> {
        // The reader object ends with this call, so the isotherm must hold its own values and no
        // references into it.
        const CForeignDataFile data(file.GetFullPath().ToUtf8());
        return std::make_unique<CShellForeignIsotherm>(data);
    });
}
