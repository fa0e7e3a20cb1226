// The results web service against a local HTTPS server: authentication and its session, the
// upload and sample query, a peer that never answers, bad replies and the checks on the peer.
#include <gtest/gtest.h>

#include <fstream>

#include "desktop/records/file_manager.h"
#include "desktop/records/tests/test_support.h"
#include "desktop/report/results_service.h"
#include "desktop/report/tests/https_test_server.h"
#include "desktop/sample/sample.h"

namespace {

// The test server's own certificate is given as the authority, since no system authority vouches
// for it. Tests that need a failing connection change the returned copy.
SWebServiceConfig Config(const CHttpsTestServer& server) {
    SWebServiceConfig c;
    c.baseUrl = server.BaseUrl();
    c.caFile = CHttpsTestServer::CertFile();
    c.requestTimeoutMs = 10000;
    return c;
}

const char* kAuthOk =
    R"({"IsAuthenticated": true, "Success": true, "UserId": 42, "SessionToken": "s-123"})";

// Plays the part of the sample during an upload and remembers what it was told. The hooks capture
// this object, so it must outlive the upload that uses them.
struct SUploadRecorder {
    std::vector<std::u16string> warnings;
    std::vector<std::string> pages;
    uint64_t storedId = 0;
    CDateTime storedDate;
    bool writeOk = true;
    bool pageOk = true;
    CWebAccount::SUploadHooks Hooks() {
        CWebAccount::SUploadHooks h;
        h.writeSampleXml = [this](const std::string& path) {
            if (!writeOk) return false;
            // The temporary stream is closed at the end of this statement, so the file is complete
            // before the hook reports success. The two escaped bytes are the micro sign in UTF-8.
            std::ofstream(path) << "<sample>\xc2\xb5</sample>";
            return true;
        };
        h.storeUploadInfo = [this](uint64_t id, const CDateTime& d) {
            storedId = id;
            storedDate = d;
        };
        h.warn = [this](const CStr& m) { warnings.push_back(m.Text()); };
        h.openPage = [this](const std::string& url) {
            pages.push_back(url);
            return pageOk;
        };
        return h;
    }
};

// Tick returns false once there is nothing left to do. The upper limit keeps a stuck upload from
// hanging the test run; callers see such a case in the state or the results they check afterwards.
void RunToEnd(CUploadResults& up) {
    for (int i = 0; i < 100000 && up.Tick(); ++i) {
    }
}

TEST(ResultsService, LoginKeepsASessionButNotThePassword) {
    CHttpsTestServer server([](const SHttpRequest&, bool&) { return std::string(kAuthOk); });
    CWebAccount account(Config(server));
    ASSERT_TRUE(account.UserAuthenticate(CStr(u"ann \"a\""), CStr(u"p&ss=w\u00f6rd"), CStr(u"SN1"),
                                         "api-token"));
    EXPECT_EQ(account.GetUserId(), 42);
    EXPECT_TRUE(account.HasSession());
    auto reqs = server.Requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].method, "POST");
    EXPECT_EQ(reqs[0].path, "/api/v1/Instrument/UserAuthenticate");
    // Form-encoded: the quote, the ampersand and the UTF-8 letter cannot break the fields.
    EXPECT_EQ(reqs[0].body,
              "Username=ann%20%22a%22&Password=p%26ss%3Dw%C3%B6rd&InstrumentSerial=SN1");
    EXPECT_NE(reqs[0].headers.find("X-API-Token: api-token"), std::string::npos);
}

TEST(ResultsService, RefusedOrBadRepliesGiveNoSession) {
    // In order: login refused, no session token, no JSON at all, JSON that is not an object, and a
    // user id given as text instead of a number.
    const char* replies[] = {
        R"({"IsAuthenticated": false, "Success": true, "UserId": 42, "SessionToken": "s"})",
        R"({"IsAuthenticated": true, "Success": true, "UserId": 42})",
        R"(not json)",
        R"([1, 2])",
        R"({"IsAuthenticated": true, "Success": true, "UserId": "42", "SessionToken": "s"})",
    };
    for (const char* reply : replies) {
        CHttpsTestServer server([&](const SHttpRequest&, bool&) { return std::string(reply); });
        CWebAccount account(Config(server));
        EXPECT_FALSE(account.UserAuthenticate(CStr(u"u"), CStr(u"p"), CStr(u"s"), "t")) << reply;
        // -1 stands for no user. Even the replies that do carry the id 42 must not leave it
        // behind.
        EXPECT_EQ(account.GetUserId(), -1);
        EXPECT_FALSE(account.HasSession());
        SUploadRecorder rec;
        EXPECT_EQ(account.StartUpload("t", rec.Hooks()), nullptr) << "uploads need a session";
    }
}

TEST(ResultsService, AnUntrustedCertificateIsRefused) {
    CHttpsTestServer server([](const SHttpRequest&, bool&) { return std::string(kAuthOk); });
    SWebServiceConfig c = Config(server);
    c.caFile.clear();  // the system's authorities do not know the test server's certificate
    CWebAccount account(c);
    EXPECT_FALSE(account.UserAuthenticate(CStr(u"u"), CStr(u"p"), CStr(u"s"), "t"));
    // Plain HTTP is not spoken at all.
    SWebServiceConfig plain = Config(server);
    plain.baseUrl = "http://127.0.0.1:1";
    CWebAccount account2(plain);
    EXPECT_FALSE(account2.UserAuthenticate(CStr(u"u"), CStr(u"p"), CStr(u"s"), "t"));
}

TEST(ResultsService, UploadThenQueryStoresTheSampleIdAndOpensThePage) {
    // Declared ahead of the server because its handler writes into this string by reference.
    std::string uploadedXml;
    CHttpsTestServer server([&](const SHttpRequest& r, bool&) -> std::string {
        if (r.path == "/api/v1/Instrument/UserAuthenticate") return kAuthOk;
        if (r.path == "/api/v1/Instrument/SampleUpload") {
            uploadedXml = r.body;
            // 5,000,000,000 does not fit into 32 bits; cut down it would be 705,032,704. The query
            // address and the stored id would both expose that.
            return R"({"Success": true, "SampleId": 5000000000, "ResultsPage": "https://p/1"})";
        }
        if (r.path == "/api/v1/Instrument/getsample/5000000000")
            return R"({"Success": true, "Payload": {"ModifiedDate": "2024-05-01T10:20:30"}})";
        return "{}";
    });
    CWebAccount account(Config(server));
    ASSERT_TRUE(account.UserAuthenticate(CStr(u"u"), CStr(u"p"), CStr(u"s"), "tok"));
    SUploadRecorder rec;
    auto up = account.StartUpload("tok", rec.Hooks());
    ASSERT_TRUE(up);
    RunToEnd(*up);
    EXPECT_EQ(up->GetState(), CUploadResults::kFinished);
    EXPECT_TRUE(rec.warnings.empty());
    EXPECT_EQ(rec.storedId, 5000000000u);
    std::tm tm = rec.storedDate.GetTm();
    // The fields of std::tm count years from 1900 and months from 0, so 2024 is 124 and May is 4.
    EXPECT_EQ(tm.tm_year, 124);
    EXPECT_EQ(tm.tm_mon, 4);
    EXPECT_EQ(tm.tm_mday, 1);
    EXPECT_EQ(tm.tm_hour, 10);
    EXPECT_EQ(tm.tm_sec, 30);
    EXPECT_EQ(rec.pages, std::vector<std::string>{"https://p/1"});
    auto reqs = server.Requests();
    // Login, upload and query, in this order. The indices used below rely on it.
    ASSERT_EQ(reqs.size(), 3u);
    EXPECT_NE(reqs[1].headers.find("Authorization: Bearer s-123"), std::string::npos);
    // In a multipart body an empty line separates a field's header from its value, hence the two
    // line ends before the 42.
    EXPECT_NE(uploadedXml.find("name=\"UserId\"\r\n\r\n42"), std::string::npos);
    EXPECT_NE(uploadedXml.find("<sample>\xc2\xb5</sample>"), std::string::npos);
    EXPECT_EQ(reqs[2].method, "GET");
}

TEST(ResultsService, FailedUploadWarnsOnceAndSendsNoQuery) {
    CHttpsTestServer server([](const SHttpRequest& r, bool&) -> std::string {
        if (r.path == "/api/v1/Instrument/UserAuthenticate") return kAuthOk;
        return R"({"Success": false, "ResponseMessage": "Quota \u00fcberschritten"})";
    });
    CWebAccount account(Config(server));
    ASSERT_TRUE(account.UserAuthenticate(CStr(u"u"), CStr(u"p"), CStr(u"s"), "tok"));
    // The text must be in the table before the upload fails, since the warning is built from it
    // with the service's message in place of %s.
    StringTable::Set(kMsgUploadFailed, CStr(u"Upload failed: %s"));
    SUploadRecorder rec;
    auto up = account.StartUpload("tok", rec.Hooks());
    RunToEnd(*up);
    ASSERT_EQ(rec.warnings.size(), 1u);
    EXPECT_EQ(rec.warnings[0], u"Upload failed: Quota \u00fcberschritten");  // decoded as UTF-8
    // The login and the refused upload; a third request would be the query that must not follow.
    EXPECT_EQ(server.Requests().size(), 2u);
    EXPECT_TRUE(rec.pages.empty());
}

TEST(ResultsService, AFailedXmlWriteSendsNothing) {
    CHttpsTestServer server([](const SHttpRequest&, bool&) { return std::string(kAuthOk); });
    CWebAccount account(Config(server));
    ASSERT_TRUE(account.UserAuthenticate(CStr(u"u"), CStr(u"p"), CStr(u"s"), "tok"));
    SUploadRecorder rec;
    rec.writeOk = false;
    auto up = account.StartUpload("tok", rec.Hooks());
    // The very first step writes the XML, so a failure there ends the upload at once, with a
    // warning and without contacting the server.
    EXPECT_FALSE(up->Tick());
    EXPECT_EQ(rec.warnings.size(), 1u);
    EXPECT_EQ(server.Requests().size(), 1u);  // the login only
}

TEST(ResultsService, AnExchangeThatOutlivesItsLimitIsCancelled) {
    CHttpsTestServer server([](const SHttpRequest& r, bool& hold) -> std::string {
        if (r.path == "/api/v1/Instrument/UserAuthenticate") return kAuthOk;
        hold = true;  // never answers the upload
        return "";
    });
    CWebAccount account(Config(server));
    ASSERT_TRUE(account.UserAuthenticate(CStr(u"u"), CStr(u"p"), CStr(u"s"), "tok"));
    // The manual clock takes over after the login and before the upload starts, so the start of
    // the exchange and its age are measured on the same clock.
    CTimeManualClock clock(1000);
    CTimeScopedClock scoped(clock);
    SUploadRecorder rec;
    auto up = account.StartUpload("tok", rec.Hooks());
    // Let the upload reach the server.
    for (int i = 0; i < 20000 && server.Requests().size() < 2; ++i) up->Tick();
    // If the loop ran out before the request arrived, this stops the test here rather than letting
    // the time-out check pass for another reason.
    ASSERT_EQ(up->GetState(), CUploadResults::kUploading);
    // Moves the clock by exactly the limit, which must already count as expired; nobody has to
    // wait in real time.
    clock.Advance(CUploadResults::kExchangeLimitMs);
    EXPECT_FALSE(up->Tick());
    EXPECT_EQ(up->GetState(), CUploadResults::kFinished);
    EXPECT_TRUE(rec.warnings.empty());  // a time-out ends the exchange silently
}

TEST(ResultsService, BaseAddressAndDates) {
    rtest::CScratchDir dir;
    CProfileFile ini(rtest::S(dir.File("6573.ini")));
    // The profile has no entry yet, so the built-in address is used. Once one is written, it wins,
    // with the spaces around it removed.
    EXPECT_EQ(GetServiceBaseUrl(&ini), kDefaultServiceUrl);
    ini.WriteStringIn(CProfileFile::kPrivate, CStr(u"LumenoURL"), CStr(u"  https://x.test  "));
    EXPECT_EQ(GetServiceBaseUrl(&ini), "https://x.test");
    std::tm tm = ParseServiceDateTime("2024-05-01").GetTm();
    EXPECT_EQ(tm.tm_mday, 1);
    // A date without a time of day is accepted and means midnight.
    EXPECT_EQ(tm.tm_hour, 0);
}

// A sample's own hooks: its XML export, and the service's id kept with the sample and saved.
TEST(ResultsService, SampleHooksWriteTheXmlAndKeepTheServicesId) {
    rtest::CScratchDir dir;
    rtest::CRecordingSink sink;
    CFileManager manager{rtest::S("6573")};
    const CFileSpec fileSpec(rtest::S(dir.File("up.smp")));
    {
        CGasAdsSample sample(&manager, fileSpec, kAccessExclusive);
        ASSERT_NE(sample.Create(CFileSpec()), 0);
        std::vector<CStr> warnings;
        auto hooks = MakeSampleUploadHooks(
            sample, [&](const CStr& w) { warnings.push_back(w); },
            [](const std::string&) { return true; });
        const std::string xml = dir.File("up.xml");
        ASSERT_TRUE(hooks.writeSampleXml(xml));
        std::ifstream in(xml);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Searching backwards from position 0 can only match at the very start, so this tests that
        // the file begins with the XML declaration.
        EXPECT_EQ(text.rfind("<?xml", 0), 0u);
        // The directory does not exist, and the hook must report that as false so that the upload
        // stops before sending.
        EXPECT_FALSE(hooks.writeSampleXml(dir.File("no/such/dir/up.xml")));
        CDateTime modified;
        // These seconds are 2024-05-01 10:20:30 in UTC.
        modified.SetTime(1714558830);
        hooks.storeUploadInfo(5000000000u, modified);
        hooks.warn(CStr(u"w"));
        EXPECT_EQ(warnings.size(), 1u);
    }
    // The block above has ended, so the sample that held the file exclusively is gone before it is
    // opened again. The test never saves by itself: finding the id here shows that storing it, or
    // closing the sample, wrote it to the file.
    CGasAdsSample back(&manager, fileSpec, kAccessSharedRead);
    ASSERT_TRUE(back.IsOpen());
    EXPECT_EQ(back.GetCollectedData()->m_resultsSampleId, 5000000000);
    CDateTime expected;
    expected.SetTime(1714558830);
    EXPECT_TRUE(back.GetCollectedData()->m_resultsModified.IsEqual(expected));
}

}  // namespace
