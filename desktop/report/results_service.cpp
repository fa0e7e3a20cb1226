/*
 * Signs a user in to a web service and uploads one sample's results as XML, with libcurl doing the
 * transfers and JsonCpp reading the replies. CWebRequest wraps one transfer: headers and fields
 * are added first, then Start hands them to libcurl and Poll moves the transfer on, or Perform
 * does both and blocks. CWebAccount signs in through Perform and keeps the session token, which
 * StartUpload copies into a CUploadResults. That object is a state machine: repeated Tick calls
 * post the file, then query the sample by the id from the first reply, reaching the sample and the
 * user through hooks.
 */
#include "desktop/report/results_service.h"

#include <curl/curl.h>
#include <json/reader.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>

#include "desktop/sample/sample.h"

const char* const kDefaultServiceUrl = "https://results.quorvane.com";

namespace {

// Replies larger than this are not results of one sample.
constexpr size_t kMaxReplyBytes = 8u * 1024 * 1024;
constexpr long kConnectTimeoutMs = 15000;

// libcurl's global set-up must come before its other calls; the once flag lets every entry point
// ask for it without counting who was first.
void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// libcurl's write callback, run once per received chunk with the request's m_body as user pointer.
// A body of exactly 8388608 bytes is still accepted; with one byte more the return value differs
// from the chunk size, libcurl ends with a write error and Succeeded stays false.
size_t AppendBody(char* data, size_t size, size_t count, void* user) {
    auto* body = static_cast<std::string*>(user);
    size_t n = size * count;
    if (body->size() + n > kMaxReplyBytes) return 0;  // aborts the transfer
    body->append(data, n);
    return n;
}

// A header value must stay one header line.
bool IsHeaderSafe(const std::string& s) {
    for (char c : s)
        if (c == '\r' || c == '\n' || c == '\0') return false;
    return true;
}

// A missing key and a value of another type both give the default. It also works on a null value,
// so callers may pass a reply that was never parsed.
std::string JsonString(const Json::Value& v, const char* key, const char* def) {
    const Json::Value& m = v[key];
    return m.isString() ? m.asString() : std::string(def);
}

bool JsonBool(const Json::Value& v, const char* key) {
    const Json::Value& m = v[key];
    return m.isBool() && m.asBool();
}

}  // namespace

// Owns the libcurl handles of one request. The order of release matters: the easy handle leaves
// the multi handle before either is cleaned up, and the header list and the form go last because
// the easy handle refers to them without owning them.
struct CWebRequest::SHandles {
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    curl_slist* headers = nullptr;
    curl_mime* mime = nullptr;
    bool added = false;
    ~SHandles() {
        if (multi && easy && added) curl_multi_remove_handle(multi, easy);
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
        if (headers) curl_slist_free_all(headers);
        if (mime) curl_mime_free(mime);
    }
};

std::string GetServiceBaseUrl(const CProfileFile* ini) {
    CStr url;
    if (ini) ini->ReadStringIn(CProfileFile::kPrivate, CStr(u"LumenoURL"), url, 512, CStr());
    // Trimming comes before the test, so a key of spaces counts as blank and falls back to the
    // built-in address, as a null profile does.
    url.Trim();
    return url.IsEmpty() ? std::string(kDefaultServiceUrl) : url.ToUtf8();
}

// The URL is a plain concatenation. The paths used here start with a slash, so the base address
// should not end with one.
CWebRequest::CWebRequest(const SWebServiceConfig& config, const std::string& path, bool post)
    : m_h(std::make_unique<SHandles>()),
      m_config(config),
      m_url(config.baseUrl + path),
      m_post(post) {}

CWebRequest::~CWebRequest() = default;

// Appends one name=value pair to the form body. The value is percent-encoded, so "a b&c" becomes
// "a%20b%26c" and cannot split the pair; the name goes in as it is and must need no encoding.
void CWebRequest::AddFormField(const std::string& name, const std::string& value) {
    GlobalInit();
    char* escaped = curl_easy_escape(nullptr, value.c_str(), static_cast<int>(value.size()));
    if (!m_form.empty()) m_form += '&';
    m_form += name + "=" + (escaped ? escaped : "");
    curl_free(escaped);
}

// Sets up the transfer and queues it without sending anything yet; the network work happens in
// Poll. A request can be started once. When a header or a handle fails, the request is marked done
// with its initial code of -1, so Poll reports the end and Succeeded is false.
bool CWebRequest::Start() {
    GlobalInit();
    if (m_started) return false;
    m_started = true;
    for (const std::string& h : m_headers) {
        if (!IsHeaderSafe(h)) {
            m_done = true;
            return false;
        }
    }
    m_h->easy = curl_easy_init();
    m_h->multi = curl_multi_init();
    if (!m_h->easy || !m_h->multi) {
        m_done = true;
        return false;
    }
    CURL* e = m_h->easy;
    curl_easy_setopt(e, CURLOPT_URL, m_url.c_str());
    // Results and passwords go over HTTPS only, to a peer whose certificate and name check out,
    // and never follow a redirect elsewhere.
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
    if (!m_config.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, m_config.caFile.c_str());
    // Keeps libcurl from using signals for its timeouts, which would disturb a program with
    // several threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(m_config.requestTimeoutMs));
    // Connecting may take 15 s at most, or less when the whole request has less: a limit of 60000
    // ms gives 15000, a limit of 5000 gives 5000.
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS,
                     std::min<long>(kConnectTimeoutMs, m_config.requestTimeoutMs));
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, AppendBody);
    // libcurl keeps this pointer for the whole transfer, so the request object must stay where it
    // is until the transfer ends.
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &m_body);
    for (const std::string& h : m_headers)
        m_h->headers = curl_slist_append(m_h->headers, h.c_str());
    if (m_h->headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, m_h->headers);
    // Multipart fields take precedence: when there are some, the form text and the post flag are
    // not looked at, and the request is a POST.
    if (!m_mime.empty()) {
        m_h->mime = curl_mime_init(e);
        for (const SField& f : m_mime) {
            curl_mimepart* part = curl_mime_addpart(m_h->mime);
            curl_mime_name(part, f.name.c_str());
            if (f.isFile)
                curl_mime_filedata(part, f.value.c_str());
            else
                curl_mime_data(part, f.value.c_str(), f.value.size());
        }
        curl_easy_setopt(e, CURLOPT_MIMEPOST, m_h->mime);
    } else if (m_post) {
        // libcurl takes its own copy of the form text here and switches the request to POST.
        curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, m_form.c_str());
    } else {
        curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    }
    if (curl_multi_add_handle(m_h->multi, e) != CURLM_OK) {
        m_done = true;
        return false;
    }
    m_h->added = true;
    return true;
}

// Does the work that is ready now and, if the transfer is still running, waits up to waitMs for
// activity and goes on once more. With the default of 0 it does not wait for the network, which
// suits a timer on the UI thread.
bool CWebRequest::Poll(int waitMs) {
    if (m_done) return true;
    if (!m_started || !m_h->added) return m_done;
    int running = 0;
    curl_multi_perform(m_h->multi, &running);
    if (running && waitMs > 0) {
        curl_multi_poll(m_h->multi, nullptr, 0, waitMs, nullptr);
        curl_multi_perform(m_h->multi, &running);
    }
    int left = 0;
    // The multi handle carries one transfer, so a finished message is about this request. The HTTP
    // status stays 0 when no response arrived.
    while (CURLMsg* msg = curl_multi_info_read(m_h->multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        m_curlCode = static_cast<int>(msg->data.result);
        curl_easy_getinfo(m_h->easy, CURLINFO_RESPONSE_CODE, &m_httpStatus);
        m_done = true;
    }
    return m_done;
}

bool CWebRequest::Perform() {
    if (!Start()) return false;
    // Bounded: libcurl ends the transfer at the request's time limit.
    while (!Poll(100)) {
    }
    return Succeeded();
}

// Ends a running request at once. Clearing the added flag keeps the destructor from removing the
// handle a second time, and the error code makes Succeeded false.
void CWebRequest::Cancel() {
    if (m_done) return;
    if (m_h->added) {
        curl_multi_remove_handle(m_h->multi, m_h->easy);
        m_h->added = false;
    }
    m_curlCode = CURLE_ABORTED_BY_CALLBACK;
    m_done = true;
}

bool ParseJsonReply(const std::string& body, Json::Value& out) {
    Json::CharReaderBuilder builder;
    builder["allowComments"] = true;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    Json::Value v;
    if (body.empty() || !reader->parse(body.data(), body.data() + body.size(), &v, &errors))
        return false;
    // Callers look up members by name, which JsonCpp allows on objects but not on arrays or plain
    // values.
    if (!v.isObject()) return false;
    out = v;
    return true;
}

// "2024-03-05T10:20:30" gives tm_year 124, tm_mon 2 and tm_mday 5, because struct tm counts years
// from 1900 and months from 0. Text after the seconds, such as a fraction or a zone, is not read.
CDateTime ParseServiceDateTime(const std::string& text) {
    int f[6] = {0, 0, 0, 0, 0, 0};
    std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d", &f[0], &f[1], &f[2], &f[3], &f[4], &f[5]);
    std::tm tm{};
    tm.tm_year = f[0] - 1900;
    tm.tm_mon = f[1] - 1;
    tm.tm_mday = f[2];
    tm.tm_hour = f[3];
    tm.tm_min = f[4];
    tm.tm_sec = f[5];
    // A negative value means that it is not known whether daylight saving time applies.
    tm.tm_isdst = -1;
    CDateTime d;
    d.SetTm(tm);
    return d;
}

// ---- CWebAccount

bool CWebAccount::UserAuthenticate(const CStr& userName, const CStr& password, const CStr& serial,
                                   const std::string& apiToken) {
    // The old session is dropped before the request, so a failed sign-in leaves the account signed
    // out. The call blocks until the reply or the request's time limit.
    m_userName = userName;
    m_userId = -1;
    m_session.clear();
    CWebRequest request(m_config, "/api/v1/Instrument/UserAuthenticate", true);
    request.AddFormField("Username", userName.ToUtf8());
    request.AddFormField("Password", password.ToUtf8());
    request.AddFormField("InstrumentSerial", serial.ToUtf8());
    request.AddHeader("Content-Type: application/x-www-form-urlencoded");
    request.AddHeader("X-API-Token: " + apiToken);
    Json::Value reply;
    if (!request.Perform() || !ParseJsonReply(request.GetBody(), reply)) return false;
    if (!JsonBool(reply, "IsAuthenticated") || !JsonBool(reply, "Success")) return false;
    const Json::Value& id = reply["UserId"];
    const std::string session = JsonString(reply, "SessionToken", "");
    // The token later becomes part of a header, so one with a line break is refused here instead
    // of failing in Start at each upload.
    if (!id.isInt() || session.empty() || !IsHeaderSafe(session)) return false;
    m_userId = id.asInt();
    m_session = session;
    return true;
}

void CWebAccount::SignOut() {
    m_userId = -1;
    m_session.clear();
}

std::unique_ptr<CUploadResults> CWebAccount::StartUpload(const std::string& apiToken,
                                                         SUploadHooks hooks) {
    // The XML hook is required because SendSampleUpload calls it unchecked; the other hooks are
    // tested before use and may be empty. The upload gets its own copy of the session, so a later
    // SignOut does not affect it.
    if (!HasSession() || !hooks.writeSampleXml) return nullptr;
    return std::make_unique<CUploadResults>(m_config, apiToken, m_session, m_userId,
                                            std::move(hooks));
}

// ---- CUploadResults

CUploadResults::CUploadResults(SWebServiceConfig config, std::string apiToken, std::string session,
                               int32_t userId, CWebAccount::SUploadHooks hooks)
    : m_config(std::move(config)),
      m_apiToken(std::move(apiToken)),
      m_session(std::move(session)),
      m_userId(userId),
      m_hooks(std::move(hooks)) {
    // The exchange limit counts from construction, not from the first Tick.
    m_stopwatch.Reset();
}

// The request goes first because it may still be reading the temporary file.
CUploadResults::~CUploadResults() {
    m_request.reset();
    if (!m_xmlPath.empty()) std::remove(m_xmlPath.c_str());
}

std::unique_ptr<CWebRequest> CUploadResults::NewRequest(const std::string& path, bool post) const {
    auto r = std::make_unique<CWebRequest>(m_config, path, post);
    r->AddHeader("X-API-Token: " + m_apiToken);
    r->AddHeader("Authorization: Bearer " + m_session);
    return r;
}

void CUploadResults::Warn(const std::string& responseMessage) const {
    if (!m_hooks.warn) return;
    CWideFormat f = LoadFormat(kMsgUploadFailed);
    f % CStr::FromUtf8(responseMessage).ToWide();
    m_hooks.warn(CStr(f));
}

void CUploadResults::Cancel() {
    if (m_request) m_request->Cancel();
    m_state = kFinished;
}

// Makes one step per call, normally kUploadDue, kUploading, kQueryDue, kQuerying, kFinished. The
// time limit is tested first, so an overdue exchange is cancelled instead of taking another step.
bool CUploadResults::Tick() {
    if (m_state != kFinished && m_stopwatch.Elapsed().Msec() >= kExchangeLimitMs) Cancel();
    switch (m_state) {
        case kUploadDue:
            SendSampleUpload();
            break;
        case kUploading:
            if (m_request->Poll()) OnUploadEnded();
            break;
        case kQueryDue:
            SendGetSample();
            break;
        case kQuerying:
            if (m_request->Poll()) OnQueryEnded();
            break;
        default:
            m_state = kFinished;
    }
    return m_state != kFinished;
}

void CUploadResults::SendSampleUpload() {
    // The XML goes to a private temporary file, never beside the sample where another file of
    // that name may be; a write that fails ends the upload before anything is sent.
    char tmpl[] = "/tmp/qvx-upload-XXXXXX";
    int fd = mkstemp(tmpl);
    if (fd < 0) {
        Warn("<None>");
        m_state = kFinished;
        return;
    }
    close(fd);
    // Stored before the XML is written, so the destructor also removes the file after a failed
    // write.
    m_xmlPath = tmpl;
    if (!m_hooks.writeSampleXml(m_xmlPath)) {
        if (m_hooks.warn) m_hooks.warn(CStr::CStrFromResource(kMsgSampleXmlFailed));
        m_state = kFinished;
        return;
    }
    // No content type is set here: libcurl adds the multipart one itself, with the boundary it has
    // chosen.
    m_request = NewRequest("/api/v1/Instrument/SampleUpload", true);
    m_request->AddMimeField({"UserId", std::to_string(m_userId), false});
    m_request->AddMimeField({"FileComment", "Results", false});
    m_request->AddMimeField({"SampleXml", m_xmlPath, true});
    m_state = m_request->Start() ? kUploading : kFinished;
}

void CUploadResults::SendGetSample() {
    m_request = NewRequest("/api/v1/Instrument/getsample/" + std::to_string(m_sampleId), false);
    m_state = m_request->Start() ? kQuerying : kFinished;
}

// Reached however the request ended. If it failed or the status was not 2xx, the body is not
// parsed and the warning shows "<None>".
void CUploadResults::OnUploadEnded() {
    Json::Value reply;
    if (m_request->Succeeded() && ParseJsonReply(m_request->GetBody(), reply) &&
        JsonBool(reply, "Success")) {
        const Json::Value& id = reply["SampleId"];
        m_sampleId = id.isIntegral() ? static_cast<uint64_t>(id.asInt64()) : 0;
        const Json::Value& page = reply["ResultsPage"];
        // A missing or null page leaves the address empty, and OnQueryEnded then opens nothing.
        if (!page.isNull()) m_resultsPage = page.isString() ? page.asString() : "<None>";
        m_state = kQueryDue;
        return;
    }
    Warn(JsonString(reply, "ResponseMessage", "<None>"));
    m_state = kFinished;
}

void CUploadResults::OnQueryEnded() {
    Json::Value reply;
    if (m_request->Succeeded() && ParseJsonReply(m_request->GetBody(), reply) &&
        JsonBool(reply, "Success")) {
        const Json::Value& payload = reply["Payload"];
        std::string modified = payload.isObject() ? JsonString(payload, "ModifiedDate", "") : "";
        if (m_hooks.storeUploadInfo)
            m_hooks.storeUploadInfo(m_sampleId, ParseServiceDateTime(modified));
    } else {
        Warn(JsonString(reply, "ResponseMessage", "<None>"));
    }
    // The page is opened even when the query failed, since the upload itself had succeeded by
    // then.
    if (!m_resultsPage.empty() && m_hooks.openPage && !m_hooks.openPage(m_resultsPage) &&
        m_hooks.warn)
        m_hooks.warn(CStr::CStrFromResource(kMsgPageFailed));
    m_state = kFinished;
}

// The hooks hold the sample by reference, so it must outlive the upload that uses them.
CWebAccount::SUploadHooks MakeSampleUploadHooks(CGasAdsSample& sample,
                                                std::function<void(const CStr&)> warn,
                                                std::function<bool(const std::string&)> openPage) {
    CWebAccount::SUploadHooks hooks;
    hooks.writeSampleXml = [&sample](const std::string& path) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (!out || !sample.WriteXml(out)) return false;
        // Flushing before the result is tested brings out errors, such as a full disk, that
        // buffered output would hide until the file closes.
        out.flush();
        return static_cast<bool>(out);
    };
    hooks.storeUploadInfo = [&sample](uint64_t sampleId, const CDateTime& modified) {
        CGasAdsCollectedData* cd = sample.GetCollectedData();
        if (!cd) return;
        cd->m_resultsSampleId = static_cast<int64_t>(sampleId);
        cd->m_resultsModified = modified;
        // The sample is saved into its own file, as a save would.
        sample.Create(CFileSpec());
    };
    hooks.warn = std::move(warn);
    hooks.openPage = std::move(openPage);
    return hooks;
}
