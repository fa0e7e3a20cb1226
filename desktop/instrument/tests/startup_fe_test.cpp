// The start-up exchange against a controller end that answers on channel 0 over an in-process
// link.
#include "desktop/instrument/startup_fe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "desktop/core/profile.h"
#include "desktop/core/str.h"
#include "desktop/instrument/inst_config.h"
#include "desktop/instrument/inst_init_base.h"
#include "linklib/comcrc.h"
#include "linklib/comlocal.h"
#include "test_support.h"

using namespace instrtest;

namespace {

// Stands in for the owner of the start-up and only records what it is told, so a test can compare
// whole lists: an extra message or a second end shows as well as a missing one.
struct StartupOwner : CCommInstInitBase {
    std::vector<unsigned> messages;
    std::vector<unsigned> statuses;
    std::vector<int> done;  // 1 ok, 0 failed
    std::vector<unsigned> asked;
    bool answerYes = false;
    // When false, AskYesNo still records the question but returns false, whatever answerYes holds.
    bool canAsk = true;
    std::string boot, app;
    std::string GetInstName() const override { return "Unit 1"; }
    void OnStartupDone(bool ok) override { done.push_back(ok ? 1 : 0); }
    void Abort() override {}
    void ShowMessage(unsigned id) override { messages.push_back(id); }
    void SetProgressStatus(unsigned id) override { statuses.push_back(id); }
    void SetProgressVersions(const std::string& b, const std::string& a) override {
        boot = b;
        app = a;
    }
    bool AskYesNo(unsigned id) override {
        asked.push_back(id);
        return canAsk && answerYes;
    }
};

// Runs over the whole image from a start value of 0. The controller's answer has to carry this
// same value for the start-up to find a matching image.
uint16_t Crc(const Bytes& b) {
    return CCommCRC()(b.data(), static_cast<unsigned>(b.size()), 0);
}

class StartupTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared, not in the order written here: dir has to
    // exist before profile takes a path inside it, and profile before config refers to it.
    StartupTest()
        : profile(CStr::FromUtf8(dir.File("6573.ini"))), config(1, profile, dir.Path(), "6573") {
        image = MakeImage("App 1.0");
        dir.Write("Hardware/6573.BIN", image);
        // By default the controller reports the checksum of the very file on disk, so a test that
        // changes nothing runs the matching path.
        answers.crc = Crc(image);
        CCommPhysicalLocal::Join(desktopPhys, controllerPhys);
        controllerCh = std::make_unique<RecordingChannel>(&controllerLink, 0);
        answers.Attach(*controllerCh);
    }
    // Gives the exchange at most 50 rounds of 100 ms, 5000 ms of link time, and stops as soon as
    // the owner hears an end. A start-up that never ends therefore leaves done empty instead of
    // hanging the test.
    void Pump() {
        for (int i = 0; i < 50; ++i) {
            CCommPhysicalLocal::Pump(desktopPhys, controllerPhys);
            clock.Advance(100);
            if (!owner.done.empty()) break;
        }
        // The loop leaves right after the end is reported, so messages sent in that last step may
        // still be under way; this moves them to the controller before the test looks.
        CCommPhysicalLocal::Pump(desktopPhys, controllerPhys);
    }
    void Run() {
        startup.Start(false);
        Pump();
    }

    LinkClock clock;
    TempDir dir;
    CProfileFile profile;
    CInstConfigBase config;
    Bytes image;
    CCommPhysicalLocal desktopPhys, controllerPhys;
    CCommDataLink desktopLink{&desktopPhys}, controllerLink{&controllerPhys};
    std::unique_ptr<RecordingChannel> controllerCh;
    StartupAnswers answers;
    StartupOwner owner;
    CInstInitStartup startup{&desktopLink, &owner, &config};
};

}  // namespace

TEST_F(StartupTest, MatchingImageRunsToTheSessionId) {
    startup.SetSessionId(0x01020304);
    Run();
    EXPECT_EQ(owner.done, std::vector<int>{1});
    EXPECT_TRUE(owner.messages.empty());
    EXPECT_EQ(answers.ids, (std::vector<unsigned char>{4, 11, 17}));
    ASSERT_FALSE(controllerCh->received.empty());
    // The id travels low byte first in four bytes: 0x01020304 arrives as 4, 3, 2, 1.
    EXPECT_EQ(controllerCh->received.back().second, (Bytes{4, 3, 2, 1}));
    EXPECT_EQ(owner.boot, "BootBlock 3.10");
    EXPECT_EQ(owner.app, "App 1.0");
    EXPECT_EQ(config.GetAppVersion(), "App 1.0");
    // The setting holds the id as decimal text, here 16909060.
    EXPECT_EQ(config.ReadSetting("SessionID", ""), std::to_string(0x01020304));
    EXPECT_TRUE(config.SessionChanged());
}

TEST_F(StartupTest, InitStateRules) {
    answers.initState = 2;
    Run();
    EXPECT_EQ(owner.done, std::vector<int>{0});
    EXPECT_EQ(owner.messages, std::vector<unsigned>{2362});
}

TEST_F(StartupTest, InitStateZeroQueriesAgain) {
    answers.initState = 0;
    int queries = 0;
    // Keeps the normal handler, since the wrapper set next takes its place and still needs it to
    // give the real answer.
    auto base = controllerCh->onMessage;
    controllerCh->onMessage = [&](unsigned char id, const Bytes& body) {
        // The state changes before the normal handler runs, so the third query is itself answered
        // with 1. Queries one and two get 0, and each of them has to lead to another query.
        if (id == 4 && ++queries == 3) answers.initState = 1;
        base(id, body);
    };
    Run();
    EXPECT_EQ(queries, 3);
    EXPECT_EQ(owner.done, std::vector<int>{1});
}

TEST_F(StartupTest, DifferentImageAcceptedUpdateIsRefusedByTheController) {
    // Flipping the lowest bit gives a checksum that is sure to differ from the image's, whatever
    // the image holds.
    answers.crc = static_cast<uint16_t>(Crc(image) ^ 1);
    owner.answerYes = true;
    Run();
    EXPECT_EQ(owner.asked, std::vector<unsigned>{2361});
    EXPECT_EQ(owner.done, std::vector<int>{0});
    EXPECT_EQ(owner.messages, std::vector<unsigned>{2350});
    // Reset, then the offer of the image with its size.
    ASSERT_GE(answers.ids.size(), 3u);
    EXPECT_EQ(answers.ids[1], 0);
    EXPECT_EQ(answers.ids.back(), 6);
    const Bytes& offer = controllerCh->received.back().second;
    ASSERT_EQ(offer.size(), 5u);
    EXPECT_EQ(offer[0], 1);
    // Bytes 1 and 2 of the offer are the low half of the size, low byte first. They go through
    // unsigned char because a plain char of 0x80 or more can be negative and would spoil the upper
    // bits of the sum.
    EXPECT_EQ(static_cast<unsigned char>(offer[1]) | (static_cast<unsigned char>(offer[2]) << 8),
              static_cast<int>(image.size()));
}

TEST_F(StartupTest, AnUpdateQuestionThatCannotBeShownIsNo) {
    answers.crc = static_cast<uint16_t>(Crc(image) ^ 1);
    owner.answerYes = true;
    owner.canAsk = false;
    Run();
    EXPECT_EQ(owner.done, std::vector<int>{0});
    EXPECT_EQ(answers.ids, std::vector<unsigned char>{4}) << "no reset may be sent";
}

TEST_F(StartupTest, OnlyTheBootBlockRunningOffersTheImageAtOnce) {
    // With no application running there is nothing to compare and nothing to leave: the offer (6)
    // follows the query (4) with no question and no reset (0) between them.
    answers.applicationFlag = 0;
    answers.crc = 0;  // not looked at
    Run();
    EXPECT_TRUE(owner.asked.empty());
    EXPECT_EQ(answers.ids, (std::vector<unsigned char>{4, 6}));
    EXPECT_EQ(owner.messages, std::vector<unsigned>{2350});
}

TEST_F(StartupTest, AnImageWithABadVersionOffsetFailsCleanly) {
    // The four values lie below 0x3E00000, ten bytes short of 0x3E00000 + 600, far beyond that,
    // and at the top of 32 bits, where careless adding would wrap round.
    for (uint32_t at : {0u, 0x3E00000u + 590u, 0x3E00000u + 100000u, 0xFFFFFFFFu}) {
        dir.Write("Hardware/6573.BIN", MakeImage("x", 600, at));
        owner.done.clear();
        owner.messages.clear();
        // Nothing is pumped here, so the failure has to come from Start itself, before any answer
        // of the controller. The same start-up object must also be able to start again after each
        // failure.
        startup.Start(false);
        EXPECT_EQ(owner.done, std::vector<int>{0}) << at;
        EXPECT_EQ(owner.messages, std::vector<unsigned>{2351}) << at;
    }
    std::string version;
    dir.Write("v.bin", MakeImage("Version 7", 600, 0x3E00100));
    ASSERT_TRUE(CInstInitStartup::ReadImageVersion(dir.File("v.bin"), version));
    EXPECT_EQ(version, "Version 7");
}

TEST_F(StartupTest, OlderBootBlocksCheckTheV2Image) {
    const std::string base = dir.File("Hardware/6573.BIN");
    const std::string v2 = dir.File("Hardware/6573-v2.BIN");
    // The number decides, not the spelling: 2.99 and a lower-case 2.00 take the v2 name, while
    // 3.00 is the first to take the plain one.
    EXPECT_EQ(startup.GetAppImage("BootBlock 2.99"), v2);
    EXPECT_EQ(startup.GetAppImage("bootblock 2.00"), v2);
    EXPECT_EQ(startup.GetAppImage("BootBlock 3.00"), base);
    EXPECT_EQ(startup.GetAppImage("BootBlock 3.10"), base);
    // An image set in the configuration wins over the version rule, even for a boot block as old
    // as 1.00.
    config.SetAppImageSpec(dir.File("Hardware/other.BIN"));
    EXPECT_EQ(startup.GetAppImage("BootBlock 1.00"), dir.File("Hardware/other.BIN"));
}

TEST_F(StartupTest, BlockRequestsOutsideTheFileEndTheDownload) {
    answers.applicationFlag = 0;
    answers.answer = true;
    // The controller asks for blocks instead of refusing.
    struct Req {
        uint32_t offset, size;
        bool ok;
    };
    // The second request ends at 600, still inside the image; the third ends at 606, past it. In
    // the last, 0xFFFFFFF0 + 32 wraps to 16 in 32 bits, so a check of the plain 32-bit sum would
    // let it through.
    const Req reqs[] = {{0, 16, true}, {584, 16, true}, {590, 16, false}, {0xFFFFFFF0u, 32, false}};
    for (const Req& r : reqs) {
        owner.done.clear();
        owner.messages.clear();
        controllerCh->received.clear();
        // Replaces the normal handler for each request. It holds r by reference, which is good for
        // as long as this pass of the loop runs.
        controllerCh->onMessage = [&](unsigned char id, const Bytes&) {
            if (id == 4) controllerCh->Queue(14, answers.QueryBlock());
            if (id == 6) {
                // The request is the offset in bytes 0 to 3 and the size in bytes 4 to 7, both low
                // byte first: 584 (0x248) goes out as 0x48, 2, 0, 0.
                Bytes req(8);
                for (int i = 0; i < 4; ++i) {
                    req[static_cast<size_t>(i)] = static_cast<char>((r.offset >> (8 * i)) & 0xFF);
                    req[static_cast<size_t>(4 + i)] = static_cast<char>((r.size >> (8 * i)) & 0xFF);
                }
                controllerCh->Queue(7, req);
            }
            if (id == 8) controllerCh->Queue(9, Bytes(1, 0) /* ok, one byte zero-extended */);
        };
        // Each request starts on a link that has been reset, so nothing of the previous download
        // carries over.
        desktopLink.Reset(true);
        Run();
        if (r.ok) {
            // The controller asks for one block and no more, so a good request is judged by the
            // block sent (8), not by the end of the download. The check on the iterator must stop
            // the test before it is read.
            auto it = std::find_if(controllerCh->received.begin(), controllerCh->received.end(),
                                   [](const auto& m) { return m.first == 8; });
            ASSERT_NE(it, controllerCh->received.end()) << r.offset;
            EXPECT_EQ(it->second,
                      Bytes(image.begin() + r.offset, image.begin() + r.offset + r.size));
        } else {
            EXPECT_EQ(owner.done, std::vector<int>{0}) << r.offset;
            EXPECT_EQ(owner.messages, std::vector<unsigned>{2354}) << r.offset;
            for (const auto& m : controllerCh->received) EXPECT_NE(m.first, 8);
        }
    }
}

TEST_F(StartupTest, RepliesOfTheWrongSizeAreIgnored) {
    controllerCh->onMessage = [&](unsigned char id, const Bytes&) {
        if (id == 4) {
            Bytes shortBlock = answers.QueryBlock();
            // One byte too few is enough for the whole reply to be dropped: no version is shown
            // and no failure is reported, though Run lets the full 5000 ms pass.
            shortBlock.pop_back();
            controllerCh->Queue(14, shortBlock);
        }
    };
    Run();
    EXPECT_TRUE(owner.done.empty());
    EXPECT_TRUE(owner.app.empty());
}

TEST_F(StartupTest, IpDataIsSentOnlyForStrictAddresses) {
    // With no handler the query that goes out when the link comes up stays unanswered, so the
    // start-up sends nothing further that would be counted below.
    controllerCh->onMessage = nullptr;
    desktopLink.Init();
    CCommPhysicalLocal::Pump(desktopPhys, controllerPhys);
    controllerCh->received.clear();  // the query that the link's coming up sent
    EXPECT_TRUE(startup.SendIPData("192.168.1.77", "255.255.255.0"));
    EXPECT_FALSE(startup.SendIPData("192.168.1", "255.255.255.0"));
    EXPECT_FALSE(startup.SendIPData("192.168.1.77", "255.255.256.0"));
    CCommPhysicalLocal::Pump(desktopPhys, controllerPhys);
    // Three calls, one message: an address with three parts or a mask part of 256 is turned down
    // before anything is sent.
    ASSERT_EQ(controllerCh->received.size(), 1u);
    EXPECT_EQ(controllerCh->received[0].first, 10);
    EXPECT_EQ(
        controllerCh->received[0].second,
        (Bytes{static_cast<char>(0xC0), static_cast<char>(0xA8), 1, 0x4D, static_cast<char>(0xFF),
               static_cast<char>(0xFF), static_cast<char>(0xFF), 0}));
}

TEST(BoardInventory, RecordsReadTheirFieldsAndTheTextFormsFollowTheLayout) {
    std::array<unsigned char, 128> backplane{};
    std::array<unsigned char, 15 * 128> slotRecords{};
    // Copies the text without a closing zero. Bytes not written stay zero from the arrays'
    // initialisation, and a field that is filled completely runs straight into the next.
    const auto put = [](unsigned char* r, size_t at, const std::string& text) {
        std::memcpy(r + at, text.data(), text.size());
    };
    backplane[0] = 3;
    put(backplane.data(), 1, "121526");
    put(backplane.data(), 7, "200-1234-567890X");  // 16 characters: the field keeps 15
    // Has to follow the part number: that field covers bytes 7 to 21, so its sixteenth character
    // landed on byte 22 and is overwritten here.
    put(backplane.data(), 22, "B");
    put(backplane.data(), 24, "6573");
    put(backplane.data(), 28, "0777");
    put(backplane.data(), 32, "backplane info");
    unsigned char* slot1 = slotRecords.data();
    slot1[0] = 1;
    put(slot1, 1, "010203");
    put(slot1, 7, "P\x01Q");  // a control character inside the part number
    put(slot1, 22, "A1");
    // The base address is stored low byte first, so 78 56 34 12 reads as 0x12345678.
    slot1[24] = 0x78;
    slot1[25] = 0x56;
    slot1[26] = 0x34;
    slot1[27] = 0x12;
    slot1[28] = 0x0A;
    put(slot1, 29, "slot info");

    const auto b = CInstInitStartup::ParseBoardRecord(backplane.data(), false);
    EXPECT_EQ(b.part, "200-1234-567890");
    EXPECT_EQ(b.serial, "0777");
    EXPECT_EQ(b.model, "6573");
    // The flag picks the slot layout: from byte 24 on, a slot has a base address, a block size and
    // its text at 29, where the backplane has model, serial number and its text at 32.
    const auto s = CInstInitStartup::ParseBoardRecord(slot1, true);
    EXPECT_EQ(s.baseAddress, 0x12345678u);
    EXPECT_EQ(s.blockSize, 0x0A);
    EXPECT_EQ(s.appInfo, "slot info");

    const std::string verbose =
        CInstInitStartup::FormatBoardInventory(backplane.data(), slotRecords.data(), true);
    const std::string head =
        "\nBackplane\n   Version:  3\n   Date:     121526\n   Part #:   200-1234-567890\n"
        "   Revision: B\n   Model #:  6573\n   Serial #: 0777\n   App info: backplane info\n"
        "\nSlot 1\n   Version:    1\n   Date:       010203\n   Part #:     P\x01Q\n"
        "   Revision:   A1\n   Base Addr:  0x12345678\n   Block Size: 0x0A\n"
        "   App info:   slot info\n\nSlot 2\n";
    EXPECT_EQ(verbose.substr(0, head.size()), head);
    EXPECT_NE(verbose.find("\nSlot 15\n"), std::string::npos);

    const std::string quoted =
        CInstInitStartup::FormatBoardInventory(backplane.data(), slotRecords.data(), false);
    // The control character makes the quoted form leave the part number of slot 1 empty, while the
    // verbose form above passes it on unchanged.
    const std::string lines =
        "\"Backplane\",\"PN\",\"200-1234-567890\",\"REV\",\"B\",\"DateCode\",\"121526\"\n"
        "\"Slot1\",\"PN\",\"\",\"REV\",\"A1\",\"DateCode\",\"010203\"\n"
        "\"Slot2\",\"PN\",\"\",\"REV\",\"\",\"DateCode\",\"\"\n";
    EXPECT_EQ(quoted.substr(0, lines.size()), lines);
    // One line for the backplane and one for each of the 15 slots, the empty ones included.
    EXPECT_EQ(std::count(quoted.begin(), quoted.end(), '\n'), 16);
}
