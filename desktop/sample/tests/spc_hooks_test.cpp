// The maker of process-control records: success with the record, or state 2 code 1 and no record
// when the file does not open as such data or no maker is registered.
#include "desktop/sample/spc_hooks.h"

#include <gtest/gtest.h>

namespace {

// Reads no file: IsOpen just returns the constructor's flag, so a test row picks the outcome
// itself.
class CFakeSpcData : public ISampleSpcData {
public:
    explicit CFakeSpcData(bool open) : m_open(open) {}
    bool IsOpen() const override { return m_open; }

private:
    bool m_open;
};

}  // namespace

TEST(SpcHooks, MakeDataGivesTheRecordOrState2Code1) {
    struct SCase {
        const char* name;
        bool registered;
        bool opens;
        int state;
        int code;
    } cases[] = {
        {"a record that opens", true, true, 5, 0},
        {"a file that does not open", true, false, 2, 1},
        {"nothing registered", false, false, 2, 1},
    };
    const CFileSpec file(CStr(u"/data/a.smp"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CStr asked;
        if (c.registered)
            RegisterSampleSpcDataFactory([&](const CFileSpec& f) {
                // Captures asked and c by reference, both local to this pass of the loop, so the
                // factory must be replaced or cleared before it could be called later.
                asked = f.GetFullPath();
                return std::make_unique<CFakeSpcData>(c.opens);
            });
        else
            RegisterSampleSpcDataFactory(nullptr);
        // Starts non-null so that the two failing rows show MakeData emptying the caller's
        // pointer, not merely leaving it unset.
        std::unique_ptr<ISampleSpcData> record = std::make_unique<CFakeSpcData>(true);
        const SFileResult result = CGasLibMakeSPCData().MakeData(file, record);
        EXPECT_EQ(result.GetState(), c.state);
        EXPECT_EQ(result.GetCode(), c.code);
        EXPECT_EQ(record != nullptr, c.state == 5) << "a record only on success";
        if (c.registered) {
            EXPECT_EQ(asked.ToUtf8(), "/data/a.smp");
        }
    }
    // The last row already leaves nothing registered; clearing again keeps a factory with dangling
    // references from outliving the test if rows are reordered.
    RegisterSampleSpcDataFactory(nullptr);
}
