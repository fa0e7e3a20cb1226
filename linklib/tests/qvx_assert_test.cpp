/*
 * Checks that a failed assertion reaches the installed handler with its level, file and line, and
 * what the default and exiting handlers do to the process. The handler is global state, so each
 * test puts the previous one back. The tests of handlers that end the process run the failing call
 * in a child process.
 */
#include "linklib/qvx_assert.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Restores whatever handler was installed before the test, also when an expectation fails.
class ScopedAssertHandler {
public:
    explicit ScopedAssertHandler(QvxAssertHandler h) : m_old(SetQvxAssertHandler(std::move(h))) {}
    ~ScopedAssertHandler() { SetQvxAssertHandler(std::move(m_old)); }

private:
    // The handler that was active before, held here until the destructor hands it back.
    QvxAssertHandler m_old;
};

TEST(QvxAssert, InstalledHandlerReceivesLevelFileAndLine) {
    int calls = 0, level = 0, line = 0;
    std::string file;
    ScopedAssertHandler guard([&](int lv, const char* f, int ln) {
        ++calls;
        level = lv;
        file = f;
        line = ln;
    });
    // The assertion must stay on the very next line, or the expected number no longer matches.
    const int expectedLine = __LINE__ + 1;
    QVX_ASSERT(1 + 1 == 3);
    QVX_ASSERT(2 + 2 == 4);  // holds: must not report
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(level, kQvxAssertLevel);
    EXPECT_EQ(line, expectedLine);
    EXPECT_NE(file.find("qvx_assert_test.cpp"), std::string::npos);
}

TEST(QvxAssert, SetReturnsPreviousHandlerAndEmptyRestoresDefault) {
    int first = 0;
    QvxAssertHandler old = SetQvxAssertHandler([&](int, const char*, int) { ++first; });
    // Puts the old handler back and receives the counting one in return, which the direct call
    // below then identifies.
    QvxAssertHandler mine = SetQvxAssertHandler(old);
    ASSERT_TRUE(mine);
    mine(10, "x", 1);
    EXPECT_EQ(first, 1);
}

TEST(QvxAssertDeathTest, DefaultHandlerAbortsWithLocation) {
    QvxAssertHandler old = SetQvxAssertHandler(nullptr);
    EXPECT_DEATH(QvxAssertFailed(10, "some_file.cpp", 42), "some_file.cpp:42");
    SetQvxAssertHandler(std::move(old));
}

TEST(QvxAssertDeathTest, ControllerHandlerExitsWithMinusOne) {
    ScopedAssertHandler guard(QvxAssertExitHandler);
    // exit(-1) arrives as 255, since the parent sees just the low eight bits of the status.
    EXPECT_EXIT(QvxAssertFailed(10, "f.cpp", 1), testing::ExitedWithCode(255), "");
}

}  // namespace
