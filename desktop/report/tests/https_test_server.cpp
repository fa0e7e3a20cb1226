/*
 * Runs a loopback HTTPS endpoint on a background thread that takes one connection at a time, reads
 * one request from it, records it and answers with what the handler returns. The constructor sets
 * up the TLS context and the listening socket, then starts the thread; Run accepts connections and
 * passes each to Serve, which pulls decrypted bytes through ReadSome. The destructor raises the
 * stop flag that both waiting loops check, and joins the thread before releasing what it uses. The
 * request list is shared between threads under m_lock.
 */
#include "desktop/report/tests/https_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include "qvx_source_dir.h"

namespace {

std::string DataFile(const char* name) {
    return std::string(QVX_SOURCE_DIR) + "/desktop/report/tests/data/" + name;
}

// Reads until the stop flag or the connection ends; false on either.
bool ReadSome(SSL* ssl, int fd, std::string& into, const std::atomic<bool>& stop) {
    char buf[4096];
    for (;;) {
        // Bytes already decrypted inside the SSL object no longer show on the socket, so a poll
        // could wait for data that has already arrived.
        if (SSL_pending(ssl) == 0) {
            pollfd p{fd, POLLIN, 0};
            int r = ::poll(&p, 1, 20);
            if (stop) return false;
            if (r <= 0) continue;
        }
        int n = SSL_read(ssl, buf, sizeof buf);
        if (n > 0) {
            into.append(buf, static_cast<size_t>(n));
            return true;
        }
        int err = SSL_get_error(ssl, n);
        // These two codes ask for the call to be repeated; any other, including a close by the
        // peer, ends the read.
        if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) return false;
    }
}

}  // namespace

std::string CHttpsTestServer::CertFile() {
    return DataFile("test_server_cert.pem");
}

CHttpsTestServer::CHttpsTestServer(Handler handler) : m_handler(std::move(handler)) {
    // A client that drops the connection mid-handshake must not take the test process down.
    std::signal(SIGPIPE, SIG_IGN);
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    SSL_CTX_use_certificate_file(ctx, DataFile("test_server_cert.pem").c_str(), SSL_FILETYPE_PEM);
    SSL_CTX_use_PrivateKey_file(ctx, DataFile("test_server_key.pem").c_str(), SSL_FILETYPE_PEM);
    m_ctx = ctx;
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname below reads back which one, for
    // BaseUrl.
    a.sin_port = 0;
    ::bind(m_listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(m_listen, 8);
    socklen_t len = sizeof a;
    ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&a), &len);
    m_port = ntohs(a.sin_port);
    // Started last, because Run uses the listening socket and the context at once.
    m_thread = std::thread([this] { Run(); });
}

CHttpsTestServer::~CHttpsTestServer() {
    m_stop = true;
    // The thread may still be using the socket and the context, so it must end before either is
    // released.
    m_thread.join();
    ::close(m_listen);
    SSL_CTX_free(static_cast<SSL_CTX*>(m_ctx));
}

std::vector<SHttpRequest> CHttpsTestServer::Requests() {
    std::lock_guard<std::mutex> g(m_lock);
    return m_requests;
}

void CHttpsTestServer::Run() {
    while (!m_stop) {
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        int fd = ::accept(m_listen, nullptr, nullptr);
        if (fd < 0) continue;
        Serve(fd);
        ::close(fd);
    }
}

void CHttpsTestServer::Serve(int fd) {
    SSL* ssl = SSL_new(static_cast<SSL_CTX*>(m_ctx));
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) <= 0) {
        SSL_free(ssl);
        return;
    }
    std::string in;
    size_t headerEnd;
    // The header block may arrive in pieces. Whatever was read past the blank line is the start of
    // the body and is kept for it below.
    while ((headerEnd = in.find("\r\n\r\n")) == std::string::npos)
        if (!ReadSome(ssl, fd, in, m_stop)) {
            SSL_free(ssl);
            return;
        }
    SHttpRequest req;
    req.headers = in.substr(0, headerEnd);
    // For "POST /a HTTP/1.1" the spaces are at 4 and 7, so the path is the 7 - 4 - 1 = 2
    // characters from 5.
    size_t sp1 = req.headers.find(' '), sp2 = req.headers.find(' ', sp1 + 1);
    req.method = req.headers.substr(0, sp1);
    req.path = req.headers.substr(sp1 + 1, sp2 - sp1 - 1);
    size_t length = 0;
    std::string lower = req.headers;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // 15 is the length of "content-length:". Without that header the length stays 0 and no further
    // body is awaited.
    if (size_t at = lower.find("content-length:"); at != std::string::npos)
        length = std::strtoul(lower.c_str() + at + 15, nullptr, 10);
    if (lower.find("expect: 100-continue") != std::string::npos) {
        const char* cont = "HTTP/1.1 100 Continue\r\n\r\n";
        SSL_write(ssl, cont, static_cast<int>(std::strlen(cont)));
    }
    req.body = in.substr(headerEnd + 4);
    while (req.body.size() < length)
        if (!ReadSome(ssl, fd, req.body, m_stop)) break;
    {
        // Recorded before the handler runs, so a request whose reply is held back still shows in
        // Requests().
        std::lock_guard<std::mutex> g(m_lock);
        m_requests.push_back(req);
    }
    bool hold = false;
    std::string body = m_handler(req, hold);
    if (hold) {
        std::string ignored;
        while (ReadSome(ssl, fd, ignored, m_stop)) {
        }
    } else {
        std::string reply =
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
            std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        SSL_write(ssl, reply.data(), static_cast<int>(reply.size()));
        SSL_shutdown(ssl);
    }
    SSL_free(ssl);
}
