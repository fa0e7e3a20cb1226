#include "desktop/prep/editors/tests/hlv_editors_test_util.h"

#include "desktop/core/base_units.h"
#include "desktop/core/str.h"
#include "desktop/core/units.h"
#include "desktop/prep/editors/hlv_step_editors.h"

// The font library keeps a cache for the life of the process; it is not ours to free. One
// definition serves the whole test program.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n";
}

void HLVEditorsTest::SetUp() {
    HLVEditorsTestApp();
    RegisterHLVStepEditors();
    // Warnings reach the scripted sink through an open application log.
    StringTable::EnsureLoaded();
    m_OldProgram = GetProgramFilePath();
    CLogger::Instance().Shutdown();
    SetProgramFilePath(CStr::FromQString(m_Dir.filePath("6573")));
    sink = std::make_shared<CScriptedMessageSink>();
    SetMessageSink(sink);
    CLogMessage::OpenLog();
    // The tests type temperatures in degrees Celsius, the unit the steps keep them in.
    m_OldTemperatureUnit = CBaseUnits::Instance().GetSelectedUnit(AbsTemp_T::Instance());
    CBaseUnits::Instance().SetUnit(AbsTemp_T::Instance(), kHLVCelsius);
}

void HLVEditorsTest::TearDown() {
    CBaseUnits::Instance().SetUnit(AbsTemp_T::Instance(), m_OldTemperatureUnit);
    CLogger::Instance().Shutdown();
    SetMessageSink(nullptr);
    SetProgramFilePath(m_OldProgram);
}

std::vector<std::string> HLVEditorsTest::Warnings() const {
    std::vector<std::string> texts;
    for (const auto& asked : sink->m_asked) texts.push_back(asked.text.ToUtf8());
    return texts;
}

std::string HLVEditorsTest::Text(unsigned id) {
    return CStr::CStrFromResource(id).ToUtf8();
}
