/*
 * Exercises the hub through which members attached to the same file consult each other. Attach
 * turns a number and a path into a key and puts the wanted access mode to members already there; a
 * refusal yields an empty key. Request returns the members' combined answer while Notify only
 * informs, and both leave out the sender. Members are built with a pointer to the hub, so each
 * test declares the hub first and lets it outlive them.
 */
#include "desktop/records/hub.h"

#include <gtest/gtest.h>

#include "test_support.h"

using namespace rtest;

namespace {

// A member that behaves like a document on its file key: accepts shared reading, refuses a
// second exclusive editor while it holds mode 4, and records what reached it.
class CEditorLike : public CBaseMMI {
public:
    explicit CEditorLike(Hub* hub) : CBaseMMI(hub) {}
    void OnHubNotify(const SHubKey&, CBaseRequest& request) override {
        notified.push_back(request.m_kind);
    }
    int32_t OnHubRequest(const SHubKey& key, CBaseRequest& request) override {
        ++asked;
        // Kind 0 is the question put when another member wants to attach, with the wanted mode in
        // m_parameter. The answer depends on the mode this member holds at that moment, so a later
        // SetMode can open the file to a second editor.
        if (request.m_kind == 0) {
            if (request.m_parameter == kAccessSharedRead) return kHubAccept;
            if (request.m_parameter == kAccessExclusive)
                return m_hub->GetMode(this, key) == kAccessExclusive ? kHubRefuse : kHubAccept;
            return kHubNotConcerned;
        }
        // The tag tells which class the request really is, so it has to be checked before the
        // static_cast. The reply travels back inside the request, in m_value.
        if (request.m_tag == CodeRequest::kTag) {
            auto& code = static_cast<CodeRequest&>(request);
            if (code.GetCode() == 4) {
                code.m_value = lockState;
                return kHubAccept;
            }
        }
        return answer;
    }
    std::vector<int32_t> notified;
    int asked = 0;
    int32_t answer = kHubNotConcerned;
    int32_t lockState = 0;
};

const CStr kPath = CStr(u"/tmp/qvx-hub-test/a.smp");

TEST(Hub, ExclusiveEditorRefusesASecondAndAcceptsReaders) {
    Hub hub;
    CEditorLike doc(&hub), other(&hub);
    SHubKey key = hub.Attach(&doc, 0, kPath, kAccessExclusive);
    ASSERT_FALSE(key.IsEmpty());
    EXPECT_TRUE(hub.Attach(&other, 0, kPath, kAccessExclusive).IsEmpty());
    EXPECT_FALSE(hub.IsAttached(&other, key)) << "a refused attach changes nothing";
    EXPECT_EQ(hub.Attach(&other, 0, kPath, kAccessSharedRead), key);

    hub.SetMode(&doc, key, kAccessDocument);
    CEditorLike third(&hub);
    EXPECT_FALSE(hub.Attach(&third, 0, kPath, kAccessExclusive).IsEmpty())
        << "a document in mode 1 lets an editor in";
}

TEST(Hub, RefusalStopsTheWalkAndAcceptWinsOverNotConcerned) {
    Hub hub;
    CEditorLike sender(&hub), a(&hub), b(&hub), c(&hub);
    SHubKey key = hub.Attach(&sender, 300, kPath, kAccessDocument);
    hub.Attach(&a, 300, kPath, kAccessDocument);
    hub.Attach(&b, 300, kPath, kAccessDocument);
    hub.Attach(&c, 300, kPath, kAccessDocument);
    // Attaching can itself put questions to the members already present, so the counters start
    // afresh here.
    sender.asked = a.asked = b.asked = c.asked = 0;
    CBaseRequest req(7, 1, 0);
    // Now a is not concerned, b accepts and c is not concerned: the accept must survive c's later
    // answer.
    b.answer = kHubAccept;
    EXPECT_EQ(hub.Request(&sender, key, req), kHubAccept);
    EXPECT_EQ(sender.asked, 0) << "the sender is never asked";
    b.answer = kHubRefuse;
    c.asked = 0;
    EXPECT_EQ(hub.Request(&sender, key, req), kHubRefuse);
    EXPECT_EQ(c.asked, 0) << "members after a refusal are not asked";
}

TEST(Hub, CodeRequestCarriesTheAnswerBack) {
    Hub hub;
    CEditorLike editor(&hub), record(&hub);
    SHubKey key = hub.Attach(&editor, 0, kPath, kAccessDocument);
    hub.Attach(&record, 0, kPath, kAccessDocument);
    record.lockState = 0x23;
    CodeRequest lock(0, 4);
    EXPECT_EQ(lock.m_tag, 4);
    EXPECT_EQ(hub.Request(&editor, key, lock), kHubAccept);
    EXPECT_EQ(lock.m_value, 0x23);

    CodeRequest state(0, 10);
    state.m_value = 8;
    EXPECT_TRUE(hub.Notify(&editor, key, state));
    EXPECT_EQ(record.notified, std::vector<int32_t>{10});
    EXPECT_TRUE(editor.notified.empty()) << "the sender is not notified";

    int32_t values[3] = {1, 2, 3};
    CodeRequest small(2, 5);
    // Three values are offered to a request made for two, so 1 and 2 are kept and 3 is dropped.
    small.Set(4, 3, values);
    EXPECT_EQ(small.m_count, 2) << "no more values than the capacity";
    EXPECT_EQ(small.m_values[1], 2);
}

TEST(Hub, SilentMembersAndMembersWithoutEntries) {
    Hub hub;
    CEditorLike a(&hub), silent(&hub), stranger(&hub);
    SHubKey key = hub.Attach(&a, 0, kPath, kAccessDocument);
    hub.Attach(&silent, 0, kPath, kAccessSilent);
    silent.asked = 0;
    CBaseRequest req(7, 1, 0);
    EXPECT_TRUE(hub.Notify(&a, key, req));
    // The only other member is silent, so nobody is left to answer.
    EXPECT_EQ(hub.Ask(&a, key, req), kHubNotConcerned);
    EXPECT_TRUE(silent.notified.empty());
    EXPECT_EQ(silent.asked, 0);
    // A sender needs an entry for the key: without one its request is refused and its notice
    // reaches nobody.
    EXPECT_EQ(hub.Request(&stranger, key, req), kHubRefuse);
    EXPECT_FALSE(hub.Notify(&stranger, key, req));
    EXPECT_TRUE(a.notified.empty());
}

TEST(Hub, ReattachChangesTheModeAndDestructionDetaches) {
    Hub hub;
    SHubKey key;
    {
        CEditorLike a(&hub);
        key = hub.Attach(&a, 0, kPath, kAccessDocument);
        hub.Attach(&a, 0, kPath, kAccessExclusive);
        // The second attach updates the entry in place instead of adding another for the same
        // member.
        EXPECT_EQ(hub.GetEntries().size(), 1u);
        EXPECT_EQ(hub.GetMode(&a, key), kAccessExclusive);
        EXPECT_TRUE(hub.Attach(&a, 0, kPath, kAccessNone).IsEmpty());
    }
    // An entry that stayed would leave the hub pointing at a destroyed object.
    EXPECT_TRUE(hub.GetEntries().empty());
    EXPECT_TRUE(hub.FindKey(0, kPath).IsEmpty());
}

TEST(Hub, KeysUseOneNormalisedPath) {
    CScratchDir dir;
    std::filesystem::create_directory(dir.File("sub"));
    std::filesystem::create_directory_symlink(dir.File("sub"), dir.File("link"));
    Hub hub;
    CEditorLike a(&hub), b(&hub);
    // The test never creates x.smp, so a key must not need the file itself. The folder does exist,
    // which lets the link be resolved to it.
    SHubKey key = hub.Attach(&a, 0, S(dir.File("sub/x.smp")), kAccessExclusive);
    EXPECT_TRUE(hub.Attach(&b, 0, S(dir.File("sub/../sub/./x.smp")), kAccessExclusive).IsEmpty());
    EXPECT_TRUE(hub.Attach(&b, 0, S(dir.File("link/x.smp")), kAccessExclusive).IsEmpty())
        << "a symbolic link to the folder names the same file";
    EXPECT_EQ(hub.FindKey(0, S(dir.File("link/x.smp"))), key);
    EXPECT_FALSE(hub.Attach(&b, 0, S(dir.File("sub/X.smp")), kAccessExclusive).IsEmpty())
        << "paths differing in case are different files";
}

}  // namespace
