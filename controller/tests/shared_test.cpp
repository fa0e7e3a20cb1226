// The module block as main constructs it in a fresh (zeroed) segment.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <vector>

#include "controller/analysis_info.h"
#include "linklib/bytestream.h"

namespace {

// Decodes through CByteReader instead of casting the pointer, so the offset need not be aligned
// for a float.
float F32At(const uint8_t* record, size_t offset) {
    qvx::CByteReader r(record + offset, 4);
    return r.GetF32();
}

TEST(ModuleBlock, FreshBlockAndClearedOperationState) {
    // The vector owns the bytes and placement new only builds the object in them, so the
    // destructor has to be called by hand before the vector goes.
    std::vector<uint8_t> segment(sizeof(STaskUIShared), 0);
    auto* shared = new (segment.data()) STaskUIShared();
    EXPECT_EQ(shared->sInfo.ulCurrentOperation, 3400u);
    EXPECT_EQ(shared->sScreen.szTopLine[0], 0);
    EXPECT_EQ(std::string(shared->sScreen.aacLines[2], 20), std::string(20, ' '));
    EXPECT_EQ(shared->cModuleSemaphore.GetValue(), 1);

    uint8_t* state = shared->sInfo.abOperationState;
    // A non-zero fill tells the bytes that ClearOperationState writes from those it skips: 8 turns
    // to 0 while 7 keeps 0xAB.
    std::memset(state, 0xAB, SSharedAnalysisInfo::kOperationStateSize);
    shared->sInfo.ulCurrentOperation = 3404;
    shared->sInfo.ClearOperationState();
    EXPECT_EQ(shared->sInfo.ulCurrentOperation, 3404u);
    EXPECT_EQ(F32At(state, 76), 760.0f);
    EXPECT_EQ(F32At(state, 92), 760.0f);
    EXPECT_EQ(F32At(state, 80), 0.001f);
    for (size_t i : {0, 7, 96, 99}) EXPECT_EQ(state[i], 0xAB) << i;  // left alone
    for (size_t i : {8, 75, 84, 91}) EXPECT_EQ(state[i], 0) << i;
    shared->~STaskUIShared();
}

}  // namespace

#include "controller/debug.h"
#include "linklib/qvx_assert.h"

namespace {

// An exit status keeps only its low eight bits, so -1 is seen as 255. EXPECT_EXIT runs the block
// in a child process, so the handler installed there does not stay in this one.
TEST(DebugHandlerDeathTest, FailedCheckEndsTheProcessWithStatusMinusOne) {
    EXPECT_EXIT(
        {
            CDebugHandler::InstallAsAssertHandler();
            QvxAssertFailed(10, "io_serial", 51);
        },
        ::testing::ExitedWithCode(255), "");
    CDebugHandler base;
    base.AssertFailed(10, "x", 1);  // the base does nothing
    EXPECT_EQ(CDebugHandler::Get(), CDebugHandler::Get());
}

}  // namespace
