#pragma once
// `kadrelle serve`: a local web page where the pointer is the tool. An HTTP
// server (cpp-httplib) sends the page, which the program carries, and hands
// the page's requests to the live session (app/serve_session.h).
#include <chrono>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "app/serve_session.h"

namespace kadrelle {

// A file of the page, from app/web/, carried in the program.
struct WebFile {
    std::string_view name;
    std::string_view bytes;
};

// Generated at build time by app/web/embed.cmake.
std::span<const WebFile> WebFiles();
// The tool cursor's file, resources/kadrelle.cur.
std::string_view ToolCursorFile();

// A cursor resource of the plug-in as an SVG picture of its pixels; empty
// when the plug-in has no such cursor.
std::string CursorSvg(std::int32_t id);

// What one request may take of the server. Its line and headers at most
// kMaxRequestHead bytes, its body at most kMaxRequestBody bytes
// (app/serve_session.h) and kMaxBodyFraming more for a chunked body's
// framing, all as they come over the connection; the server reads no
// further. A body whose Content-Length says it is larger is answered 413
// and read only to be dropped (nothing of it is kept), up to
// kMaxDroppedBody bytes. The whole request must arrive within the deadline
// from its first byte. A request over a limit is answered 431, 413 or 408
// and its connection closed.
constexpr std::size_t kMaxRequestHead = 64 * 1024;
constexpr std::size_t kMaxBodyFraming = 64 * 1024;
constexpr std::size_t kMaxDroppedBody = 16 * 1024 * 1024;
constexpr std::chrono::milliseconds kRequestDeadline{10000};
// Requests answered at once; more wait for a worker.
constexpr std::size_t kServerWorkers = 32;

// The Content-Security-Policy of every reply: script only from the page's
// own files (no inline script, no event-handler attributes), nothing
// fetched from elsewhere, no framing.
extern const char* const kContentSecurityPolicy;

struct ServerLimits {
    std::chrono::milliseconds requestDeadline = kRequestDeadline;
};

// Whether an address (as --host takes it) is this machine's loopback.
bool IsLoopbackAddress(const std::string& address);
// The warning that serving on the address exposes the painting, or empty
// for a loopback address.
std::string ExposureWarning(const std::string& address, int port);

// The HTTP server in front of a session. It answers only requests whose
// Host is the bound address, localhost, 127.0.0.1 or [::1] with the bound
// port (anything else gets 403: a page of another site that resolves its
// name to this machine cannot talk to it), and of those only pages of its
// own origin may use the API.
class WebServer {
public:
    explicit WebServer(ServeSession& session, ServerLimits limits = {});
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // Bind to the address and port (0: any free port) and return the port;
    // throws std::runtime_error when that cannot be done.
    int Bind(const std::string& address, int port);
    // Answer requests until Stop(); safe to call Stop() from another thread
    // at any time, also before Listen() begins.
    void Listen();
    void Stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

struct ServeOptions {
    std::string address = "127.0.0.1";
    int port = 8080;
    // How long a stroke waits for its page's next event.
    std::chrono::milliseconds strokeTimeout = kStrokeTimeout;
};

// Serve the session until SIGINT or SIGTERM, telling the address on out
// and, for an address that is not loopback, warning on err.
// Throws InputError when the session cannot be replayed and
// std::runtime_error when the server cannot start.
void Serve(Session session, const ServeOptions& options, std::ostream& out, std::ostream& err);

}  // namespace kadrelle
