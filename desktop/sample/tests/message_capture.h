// Captures what the application log shows the user: a scripted sink behind an open log in a
// scratch folder, for the life of a test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "desktop/core/app_paths.h"
#include "desktop/core/log.h"
#include "desktop/records/tests/test_support.h"

namespace stest {

struct CMessageCapture {
    std::shared_ptr<CScriptedMessageSink> sink = std::make_shared<CScriptedMessageSink>();
    rtest::CScratchDir dir;
    CStr oldProgram;
    CMessageCapture() {
        StringTable::EnsureLoaded();  // from the program folder, before the log moves it
        oldProgram = GetProgramFilePath();
        CLogger::Instance().Shutdown();
        SetProgramFilePath(CStr::FromUtf8(dir.File("6573")));
        SetMessageSink(sink);
        EXPECT_TRUE(CLogMessage::OpenLog());
    }
    ~CMessageCapture() {
        CLogger::Instance().Shutdown();
        SetMessageSink(nullptr);
        SetProgramFilePath(oldProgram);
    }
    size_t Count() const { return sink->m_asked.size(); }
    void Clear() { sink->m_asked.clear(); }
};

}  // namespace stest
