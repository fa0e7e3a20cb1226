// The results web service: authenticating a user and uploading a finished sample's results,
// through libcurl in this process over HTTPS with the certificate checked. No command line is
// ever built. The password is used once to obtain a session token and is not kept; every request
// has a time limit and can be cancelled; nothing is uploaded without a session; replies are UTF-8.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <json/value.h>

#include "desktop/core/datetime.h"
#include "desktop/core/profile.h"
#include "linklib/tmtimer.h"

// Where the service is and how its peer is checked.
struct SWebServiceConfig {
    std::string baseUrl;
    // Extra certificate authorities to trust (tests trust their own server); empty: the system's.
    std::string caFile;
    uint32_t requestTimeoutMs = 60000;
};

// The "LumenoURL" key of section "private", trimmed; the built-in address when it is blank.
std::string GetServiceBaseUrl(const CProfileFile* ini);
extern const char* const kDefaultServiceUrl;

// One HTTP request on its own libcurl handles, run step by step (Poll) or to its end (Perform).
class CWebRequest {
public:
    struct SField {
        std::string name;
        std::string value;
        bool isFile = false;  // value is the path of a file to send
    };

    CWebRequest(const SWebServiceConfig& config, const std::string& path, bool post);
    ~CWebRequest();
    CWebRequest(const CWebRequest&) = delete;
    CWebRequest& operator=(const CWebRequest&) = delete;

    void AddHeader(const std::string& header) { m_headers.push_back(header); }
    // URL-encoded form fields (authentication) or multipart fields (upload).
    void AddFormField(const std::string& name, const std::string& value);
    void AddMimeField(const SField& field) { m_mime.push_back(field); }

    bool Start();
    // True once the request has ended (done, failed, timed out or cancelled).
    bool Poll(int waitMs = 0);
    bool Perform();
    void Cancel();

    bool Succeeded() const { return m_done && m_curlCode == 0 && m_httpStatus / 100 == 2; }
    long GetHttpStatus() const { return m_httpStatus; }
    int GetCurlCode() const { return m_curlCode; }
    const std::string& GetBody() const { return m_body; }
    const std::string& GetUrl() const { return m_url; }

private:
    struct SHandles;
    std::unique_ptr<SHandles> m_h;
    SWebServiceConfig m_config;
    std::string m_url;
    bool m_post;
    std::vector<std::string> m_headers;
    std::string m_form;
    std::vector<SField> m_mime;
    std::string m_body;
    bool m_started = false;
    bool m_done = false;
    int m_curlCode = -1;
    long m_httpStatus = 0;
};

// Parses a reply as JSON (comments allowed); false when it is not a JSON object.
bool ParseJsonReply(const std::string& body, Json::Value& out);
// "%d-%d-%dT%d:%d:%d" as local calendar time; fields the text lacks count as zero.
CDateTime ParseServiceDateTime(const std::string& text);

class CUploadResults;

// The program's one account on the service.
class CWebAccount {
public:
    explicit CWebAccount(SWebServiceConfig config) : m_config(std::move(config)) {}

    // Sends the password once; keeps the user name, the user id and the session token of the
    // reply. False (user id -1, no session) when the service refuses or cannot be reached.
    bool UserAuthenticate(const CStr& userName, const CStr& password, const CStr& serial,
                          const std::string& apiToken);
    int32_t GetUserId() const { return m_userId; }
    const CStr& GetUserName() const { return m_userName; }
    bool HasSession() const { return m_userId != -1 && !m_session.empty(); }
    void SignOut();

    struct SUploadHooks {
        // Writes the sample's XML into the given file; false when it could not.
        std::function<bool(const std::string& path)> writeSampleXml;
        // Stores the service's sample id and its modification date with the sample and saves it.
        std::function<void(uint64_t sampleId, const CDateTime& modified)> storeUploadInfo;
        std::function<void(const CStr& message)> warn;
        // Opens the results page; false when it could not.
        std::function<bool(const std::string& url)> openPage;
    };
    // Null (nothing sent) without a session: results are never uploaded anonymously.
    std::unique_ptr<CUploadResults> StartUpload(const std::string& apiToken, SUploadHooks hooks);

private:
    SWebServiceConfig m_config;
    CStr m_userName;
    int32_t m_userId = -1;
    std::string m_session;
};

class CGasAdsSample;
// The hooks of one sample's upload: its XML export, and the service's sample id and date stored
// in its collected data and saved into its own file. The warning and the page go through the
// given functions (the program's message sink and the desktop's handler).
CWebAccount::SUploadHooks MakeSampleUploadHooks(CGasAdsSample& sample,
                                                std::function<void(const CStr&)> warn,
                                                std::function<bool(const std::string&)> openPage);

// One upload of one sample: upload, then the sample query; driven by Tick on the UI thread's
// timer. The whole exchange is limited to 60 s of the program's clock.
class CUploadResults {
public:
    enum EState { kUploadDue = 0, kUploading = 1, kQueryDue = 2, kQuerying = 3, kFinished = 4 };
    static constexpr uint32_t kExchangeLimitMs = 60000;

    CUploadResults(SWebServiceConfig config, std::string apiToken, std::string session,
                   int32_t userId, CWebAccount::SUploadHooks hooks);
    ~CUploadResults();
    CUploadResults(const CUploadResults&) = delete;
    CUploadResults& operator=(const CUploadResults&) = delete;

    // One step; false once the upload has finished.
    bool Tick();
    void Cancel();
    EState GetState() const { return m_state; }
    uint64_t GetSampleId() const { return m_sampleId; }
    const std::string& GetResultsPage() const { return m_resultsPage; }

private:
    std::unique_ptr<CWebRequest> NewRequest(const std::string& path, bool post) const;
    void SendSampleUpload();
    void SendGetSample();
    void OnUploadEnded();
    void OnQueryEnded();
    void Warn(const std::string& responseMessage) const;

    SWebServiceConfig m_config;
    std::string m_apiToken;
    std::string m_session;
    int32_t m_userId;
    CWebAccount::SUploadHooks m_hooks;
    EState m_state = kUploadDue;
    uint64_t m_sampleId = 0;
    std::string m_resultsPage;
    std::string m_xmlPath;  // temporary file, removed with the upload
    CTimeTimer m_stopwatch;
    std::unique_ptr<CWebRequest> m_request;
};

enum EResultsServiceMessage : unsigned {
    kMsgUploadFailed = 3155,
    kMsgPageFailed = 3156,
    kMsgSampleXmlFailed = 2203,
};
