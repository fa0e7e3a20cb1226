// A small HTTPS server on 127.0.0.1 for the results-service tests: one thread, one connection at
// a time, a certificate of its own (tests/data), canned replies chosen by a handler.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct SHttpRequest {
    std::string method;
    std::string path;
    std::string headers;
    std::string body;
};

class CHttpsTestServer {
public:
    // The handler gives the reply body (JSON, status 200); `hold` set keeps the reply back until
    // the server stops (a peer that never answers).
    using Handler = std::function<std::string(const SHttpRequest&, bool& hold)>;

    explicit CHttpsTestServer(Handler handler);
    ~CHttpsTestServer();
    CHttpsTestServer(const CHttpsTestServer&) = delete;
    CHttpsTestServer& operator=(const CHttpsTestServer&) = delete;

    std::string BaseUrl() const { return "https://127.0.0.1:" + std::to_string(m_port); }
    static std::string CertFile();
    std::vector<SHttpRequest> Requests();

private:
    void Run();
    void Serve(int fd);

    Handler m_handler;
    int m_listen = -1;
    int m_port = 0;
    void* m_ctx = nullptr;
    std::atomic<bool> m_stop{false};
    std::mutex m_lock;
    std::vector<SHttpRequest> m_requests;
    std::thread m_thread;
};
