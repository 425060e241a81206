#include "app/serve.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <stdexcept>
#include <thread>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "host/resources.h"

namespace kadrelle {
namespace {

// resources/kadrelle.rc: 16001 CURSOR "kadrelle.cur".
constexpr std::int32_t kToolCursorId = 16001;

// A connection kept open by a page holds a worker while it waits for the
// next request, at most this long.
constexpr time_t kKeepAliveSeconds = 1;
// How long a reply may take to go out, and how often a waiting worker
// looks whether the server stops.
constexpr int kWriteTimeoutMs = 5000;
constexpr int kStopCheckMs = 100;

const char* ContentType(std::string_view name)
{
    struct Type {
        const char* ending;
        const char* type;
    };
    static constexpr Type kTypes[] = {
        {".html", "text/html; charset=utf-8"},
        {".js", "text/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
    };
    for (const Type& type : kTypes) {
        if (name.ends_with(type.ending)) return type.type;
    }
    return "application/octet-stream";
}

const WebFile* FindWebFile(std::string_view name)
{
    for (const WebFile& file : WebFiles()) {
        if (file.name == name) return &file;
    }
    return nullptr;
}

// ---- The cursor: a Windows .cur file of one 1-bit image ----------------------

std::uint32_t Little(std::string_view bytes, std::size_t at, std::size_t size)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

struct CursorImage {
    int width = 0;
    int height = 0;
    // Per pixel, top row first: -1 transparent, else 0xRRGGBB.
    std::vector<std::int32_t> pixels;
};

// The cursor's first image: its AND mask leaves a pixel transparent, its
// XOR mask picks the colour from the palette (a pixel that would invert the
// screen is drawn black).
CursorImage DecodeCursor(std::string_view file)
{
    CursorImage image;
    if (file.size() < 22 || Little(file, 2, 2) != 2 || Little(file, 4, 2) == 0) return image;
    const std::size_t at = Little(file, 18, 4);
    if (at + 40 > file.size() || Little(file, at, 4) < 40) return image;
    const int width = static_cast<int>(Little(file, at + 4, 4));
    const int height = static_cast<int>(Little(file, at + 8, 4)) / 2;
    if (Little(file, at + 14, 2) != 1 || width <= 0 || height <= 0 || width > 256 || height > 256) return image;
    const std::size_t palette = at + Little(file, at, 4);
    const std::size_t stride = static_cast<std::size_t>((width + 31) / 32) * 4;
    const std::size_t xorMask = palette + 2 * 4;
    const std::size_t andMask = xorMask + stride * static_cast<std::size_t>(height);
    if (andMask + stride * static_cast<std::size_t>(height) > file.size()) return image;
    const auto colour = [&](std::uint32_t index) {
        const std::size_t entry = palette + 4 * index;  // blue, green, red
        return static_cast<std::int32_t>(Little(file, entry, 1) | Little(file, entry + 1, 1) << 8 |
                                         Little(file, entry + 2, 1) << 16);
    };
    const auto bit = [&](std::size_t mask, int x, int row) {
        const std::size_t byte = mask + stride * static_cast<std::size_t>(row) + static_cast<std::size_t>(x / 8);
        return (Little(file, byte, 1) >> (7 - x % 8)) & 1u;
    };
    image.width = width;
    image.height = height;
    for (int y = 0; y < height; ++y) {
        const int row = height - 1 - y;  // bottom-up
        for (int x = 0; x < width; ++x) {
            const std::uint32_t andBit = bit(andMask, x, row);
            const std::uint32_t xorBit = bit(xorMask, x, row);
            image.pixels.push_back(andBit == 0 ? colour(xorBit) : xorBit == 0 ? -1 : 0);
        }
    }
    return image;
}

// ---- HTTP ------------------------------------------------------------------------------

void SetReply(httplib::Response& response, const ApiReply& reply)
{
    response.status = reply.status;
    response.set_header("Cache-Control", "no-store");
    if (!reply.fileName.empty())
        response.set_header("Content-Disposition", "attachment; filename=\"" + reply.fileName + "\"");
    response.set_content(reply.body, reply.contentType.c_str());
}

ApiRequest RequestOf(const httplib::Request& request)
{
    ApiRequest api{request.method, request.path, {}, request.body};
    for (const auto& [key, value] : request.params) api.query.emplace(key, value);
    return api;
}

std::string JsonText(const nlohmann::json& j)
{
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string UrlHost(const std::string& address)
{
    return address.find(':') != std::string::npos ? "[" + address + "]" : address;
}

std::string Lower(std::string text)
{
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A reply written by the connection itself, for a request it stops
// reading: the status line, the headers every reply has, the message (as
// JSON for a request of the API).
std::string RefusalText(int status, const char* reason, const std::string& message, bool api)
{
    const std::string body = api ? JsonText({{"error", message}}) : message + "\n";
    return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Type: " +
           (api ? "application/json" : "text/plain; charset=utf-8") +
           "\r\nContent-Security-Policy: " + kContentSecurityPolicy +
           "\r\nX-Content-Type-Options: nosniff\r\nCache-Control: no-store\r\nConnection: close\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A connection's requests as the HTTP library reads them, held to the
// limits of a request: the bytes of its line and headers, of its body, and
// the time it may take to arrive. Past a limit the connection answers the
// request itself, reads nothing more and drops what the library writes
// after.
class LimitedStream final : public httplib::Stream {
public:
    LimitedStream(socket_t socket, const std::atomic<socket_t>& listening, std::chrono::milliseconds deadline)
        : socket_(socket), listening_(listening), deadline_(deadline)
    {
    }

    // Wait up to `idle` for the next request's first byte; false when none
    // comes, the client closed the connection or the server stops.
    bool AwaitRequest(std::chrono::milliseconds idle)
    {
        if (begin_ < end_) return true;
        return Wait(POLLIN, std::chrono::steady_clock::now() + idle) > 0;
    }

    // A new request begins: its limits start over.
    void BeginRequest()
    {
        due_ = std::chrono::steady_clock::now() + deadline_;
        head_ = 0;
        body_ = 0;
        bodyLimit_ = kMaxRequestBody + kMaxBodyFraming;
        line_.clear();
        inHead_ = true;
        lineStart_ = false;
        sawReturn_ = false;
    }

    // A body whose length is given as more than the limit is read only to
    // be dropped, so that the client gets the answer: the limit of what is
    // read becomes kMaxDroppedBody.
    void DropsBody() { bodyLimit_ = kMaxDroppedBody; }

    // The connection answered a request over a limit: it ends.
    bool Answered() const { return answered_; }

    bool is_readable() const override { return !answered_ && !failed_; }
    bool is_writable() const override { return !answered_; }

    ssize_t read(char* ptr, size_t size) override
    {
        if (answered_ || failed_) return -1;
        if (begin_ == end_) {
            const int ready = Wait(POLLIN, due_);
            if (ready == 0) {
                Refuse(408, "Request Timeout",
                       "the request did not arrive within " + std::to_string(deadline_.count()) + " ms");
                return -1;
            }
            if (ready < 0) return Fail();
            const ssize_t got = ::recv(socket_, buffer_, sizeof buffer_, 0);
            if (got <= 0) return got == 0 ? 0 : Fail();
            begin_ = 0;
            end_ = static_cast<std::size_t>(got);
        }
        // Hand out bytes while the limits hold; the end of the headers
        // ends a read, so that the body's limit counts from there.
        std::size_t given = 0;
        while (given < size && begin_ < end_) {
            const char c = buffer_[begin_];
            if (inHead_) {
                if (line_.size() < kLineKept && (line_.empty() || line_.back() != '\n')) line_ += c;
                if (++head_ > kMaxRequestHead) return OverLimit(given, 431, "Request Header Fields Too Large",
                                                                "the request line and headers are larger than " +
                                                                    std::to_string(kMaxRequestHead) + " bytes");
                // A line of only CR LF ends the headers.
                const bool ends = lineStart_ && sawReturn_ && c == '\n';
                sawReturn_ = c == '\r' && (lineStart_ || sawReturn_);
                if (c == '\n') lineStart_ = true;
                else if (c != '\r') lineStart_ = false;
                if (c != '\r' && c != '\n') sawReturn_ = false;
                ptr[given++] = c;
                ++begin_;
                if (ends) {
                    inHead_ = false;
                    break;
                }
            } else {
                if (++body_ > bodyLimit_)
                    return OverLimit(given, 413, "Payload Too Large",
                                     "the request is larger than " + std::to_string(kMaxRequestBody) + " bytes");
                ptr[given++] = c;
                ++begin_;
            }
        }
        return static_cast<ssize_t>(given);
    }

    ssize_t write(const char* ptr, size_t size) override
    {
        if (answered_) return static_cast<ssize_t>(size);  // the request was answered already
        return Send(ptr, size);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override
    {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getpeername(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0) Name(address, length, ip, port);
    }

    void get_local_ip_and_port(std::string& ip, int& port) const override
    {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) == 0) Name(address, length, ip, port);
    }

    socket_t socket() const override { return socket_; }

private:
    static void Name(const sockaddr_storage& address, socklen_t length, std::string& ip, int& port)
    {
        char host[NI_MAXHOST];
        char service[NI_MAXSERV];
        if (::getnameinfo(reinterpret_cast<const sockaddr*>(&address), length, host, sizeof host, service,
                          sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
            return;
        ip = host;
        port = std::atoi(service);
    }

    // Wait for the socket until `until`, looking now and then whether the
    // server stops: 1 ready, 0 the time is up, -1 an error or the server
    // stops.
    int Wait(short events, std::chrono::steady_clock::time_point until) const
    {
        for (;;) {
            if (listening_ == INVALID_SOCKET) return -1;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
            if (left <= 0) return 0;
            pollfd watched{socket_, events, 0};
            const int ready = ::poll(&watched, 1, static_cast<int>(std::min<long long>(left, kStopCheckMs)));
            if (ready > 0) return 1;
            if (ready < 0 && errno != EINTR) return -1;
        }
    }

    ssize_t Send(const char* ptr, size_t size)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWriteTimeoutMs);
        if (Wait(POLLOUT, until) <= 0) return -1;
        return ::send(socket_, ptr, size, MSG_NOSIGNAL);
    }

    ssize_t Fail()
    {
        failed_ = true;
        return -1;
    }

    // Bytes handed out already go first; the next read answers.
    ssize_t OverLimit(std::size_t given, int status, const char* reason, const std::string& message)
    {
        if (given > 0) {
            // Counted again when it is read next.
            if (inHead_) --head_;
            else --body_;
            return static_cast<ssize_t>(given);
        }
        Refuse(status, reason, message);
        return -1;
    }

    void Refuse(int status, const char* reason, const std::string& message)
    {
        // The request line begins with the method and a space.
        const std::size_t space = line_.find(' ');
        const bool api = space != std::string::npos && line_.compare(space + 1, 5, "/api/") == 0;
        const std::string reply = RefusalText(status, reason, message, api);
        for (std::size_t sent = 0; sent < reply.size();) {
            const ssize_t n = Send(reply.data() + sent, reply.size() - sent);
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        answered_ = true;
    }

    socket_t socket_;
    const std::atomic<socket_t>& listening_;
    std::chrono::milliseconds deadline_;
    std::chrono::steady_clock::time_point due_{};
    char buffer_[4096];
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::size_t head_ = 0;
    std::size_t body_ = 0;
    std::size_t bodyLimit_ = kMaxRequestBody + kMaxBodyFraming;
    // The start of the request line.
    static constexpr std::size_t kLineKept = 32;
    std::string line_;
    bool inHead_ = true;
    bool lineStart_ = false;
    bool sawReturn_ = false;
    bool answered_ = false;
    bool failed_ = false;
};

// Replies that carry the document, and the page's files, are gzipped for a
// client that takes it; the replies of painting, small and many, are sent
// as they are. A client on this machine gets the document as it is too:
// over loopback, compressing megabytes of painting costs more than sending
// them. Nothing is sent brotli-compressed.
bool GzipPays(const httplib::Request& request)
{
    if (!request.path.starts_with("/api/")) return true;
    if (IsLoopbackAddress(request.remote_addr)) return false;
    return request.path == "/api/state" || request.path == "/api/save" || request.path == "/api/undo" ||
           request.path == "/api/redo" || request.path == "/api/clear" || request.path == "/api/document";
}

// A request body in an encoding (gzip, ...) would be unpacked past its
// limit: only bodies as they are are taken.
bool EncodedBody(const httplib::Request& request)
{
    const std::string encoding = Lower(request.get_header_value("Content-Encoding"));
    return !encoding.empty() && encoding != "identity";
}

}  // namespace

const char* const kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; script-src-attr 'none'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob:; font-src 'self' data:; connect-src 'self'; object-src 'none'; "
    "base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

bool IsLoopbackAddress(const std::string& address)
{
    if (Lower(address) == "localhost") return true;
    in_addr v4{};
    if (::inet_pton(AF_INET, address.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (::inet_pton(AF_INET6, address.c_str(), &v6) == 1) {
        if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
        return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
    }
    return false;
}

std::string ExposureWarning(const std::string& address, int port)
{
    if (IsLoopbackAddress(address)) return "";
    return "kadrelle serve: warning: " + UrlHost(address) +
           " is not a loopback address: anyone who can reach port " + std::to_string(port) +
           " can paint and read the document";
}

std::string CursorSvg(std::int32_t id)
{
    const auto& cursors = host::PluginResourceData().cursors;
    const bool known = std::any_of(cursors.begin(), cursors.end(), [id](const host::CursorResource& c) { return c.id == id; });
    if (!known || id != kToolCursorId) return "";
    const CursorImage image = DecodeCursor(ToolCursorFile());
    if (image.pixels.empty()) return "";
    const std::string w = std::to_string(image.width);
    const std::string h = std::to_string(image.height);
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h + "\" viewBox=\"0 0 " +
                      w + " " + h + "\" shape-rendering=\"crispEdges\">\n";
    // One rectangle per run of a colour along a row.
    for (int y = 0; y < image.height; ++y) {
        const std::int32_t* row = image.pixels.data() + static_cast<std::ptrdiff_t>(y) * image.width;
        for (int x = 0; x < image.width;) {
            int end = x + 1;
            while (end < image.width && row[end] == row[x]) ++end;
            if (row[x] >= 0) {
                char fill[16];
                std::snprintf(fill, sizeof fill, "#%06x", static_cast<unsigned>(row[x]));
                svg += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" +
                       std::to_string(end - x) + "\" height=\"1\" fill=\"" + fill + "\"/>\n";
            }
            x = end;
        }
    }
    return svg + "</svg>\n";
}

namespace {

// The library's server with every connection read through a LimitedStream.
class LimitedServer final : public httplib::Server {
public:
    ServerLimits limits;
    // The names the server answers to, "host:port", in lower case.
    std::vector<std::string> hosts;

    bool HostAllowed(const httplib::Request& request) const
    {
        const std::string host = Lower(request.get_header_value("Host"));
        return std::find(hosts.begin(), hosts.end(), host) != hosts.end();
    }

private:
    bool process_and_close_socket(socket_t socket) override
    {
        const int yes = 1;
        ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        LimitedStream stream(socket, svr_sock_, limits.requestDeadline);
        bool ok = false;
        for (std::size_t left = keep_alive_max_count_; left > 0; --left) {
            if (!stream.AwaitRequest(std::chrono::seconds(keep_alive_timeout_sec_))) break;
            stream.BeginRequest();
            bool closed = false;
            bool refused = false;
            ok = process_request(stream, left == 1, closed, [&](httplib::Request& request) {
                // A request answered without reading its body ends the
                // connection, which would read the body as the next one.
                refused = !HostAllowed(request) || EncodedBody(request);
                if (Lower(request.get_header_value("Transfer-Encoding")) != "chunked" && request.has_header("Content-Length") &&
                    request.get_header_value<std::uint64_t>("Content-Length") > kMaxRequestBody)
                    stream.DropsBody();
                if (refused) {
                    request.headers.erase("Connection");
                    request.headers.emplace("Connection", "close");
                }
                const bool gzip = GzipPays(request) && Lower(request.get_header_value("Accept-Encoding")).find("gzip") !=
                                                           std::string::npos;
                request.headers.erase("Accept-Encoding");
                if (gzip) request.headers.emplace("Accept-Encoding", "gzip");
            });
            if (!ok || closed || refused || stream.Answered()) break;
        }
        ::shutdown(socket, SHUT_RDWR);
        ::close(socket);
        return ok;
    }
};

}  // namespace

struct WebServer::Impl {
    LimitedServer server;
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> listening{false};
};

WebServer::WebServer(ServeSession& session, ServerLimits limits) : impl_(std::make_unique<Impl>())
{
    LimitedServer& server = impl_->server;
    server.limits = limits;
    server.new_task_queue = [] { return new httplib::ThreadPool(kServerWorkers); };
    server.set_keep_alive_timeout(kKeepAliveSeconds);
    server.set_payload_max_length(kMaxRequestBody);
    server.set_tcp_nodelay(true);
    server.set_default_headers({{"Content-Security-Policy", kContentSecurityPolicy},
                                {"X-Content-Type-Options", "nosniff"},
                                {"Referrer-Policy", "no-referrer"}});
    server.set_pre_routing_handler([&server](const httplib::Request& request, httplib::Response& response) {
        if (!server.HostAllowed(request)) {
            response.status = 403;
            response.set_content("this server answers only to its own address (the request's Host is \"" +
                                     request.get_header_value("Host") + "\")\n",
                                 "text/plain; charset=utf-8");
            return httplib::Server::HandlerResponse::Handled;
        }
        if (EncodedBody(request)) {
            response.status = 415;
            response.set_content(JsonText({{"error", "request bodies are taken only as they are, not encoded"}}),
                                 "application/json");
            return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // The library's default also shares the port (SO_REUSEPORT): a second
    // server on the same port must fail, not take half the requests.
    server.set_socket_options([](socket_t socket) {
        const int yes = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });

    const auto api = [&session](const httplib::Request& request, httplib::Response& response) {
        // A browser lets any site's page post here: only this server's own
        // pages are answered.
        const std::string origin = request.get_header_value("Origin");
        if (!origin.empty() && origin != "http://" + request.get_header_value("Host")) {
            SetReply(response, ApiReply{403, JsonText({{"error", "requests from another site's pages are refused"}}),
                                        "application/json", ""});
            return;
        }
        SetReply(response, session.Handle(RequestOf(request)));
    };
    server.Get(R"(/api/.*)", api);
    server.Post(R"(/api/.*)", api);
    server.Get(R"(/cursor/(\d{1,9})\.svg)", [](const httplib::Request& request, httplib::Response& response) {
        const std::string svg = CursorSvg(std::stoi(request.matches[1]));
        if (svg.empty()) {
            response.status = 404;
            return;
        }
        response.set_content(svg, "image/svg+xml");
    });
    server.Get(R"(/([a-z0-9.-]*))", [](const httplib::Request& request, httplib::Response& response) {
        const std::string name = request.matches[1].length() == 0 ? "index.html" : std::string(request.matches[1]);
        const WebFile* file = FindWebFile(name);
        if (file == nullptr) {
            response.status = 404;
            return;
        }
        response.set_content(std::string(file->bytes), ContentType(name));
    });
    // Errors the server answers itself (a body too large, no such page)
    // get a message too.
    server.set_error_handler([](const httplib::Request& request, httplib::Response& response) {
        if (!response.body.empty()) return;
        std::string message = "the server cannot answer this request";
        if (response.status == 404) message = "no such page: " + request.path;
        if (response.status == 413)
            message = "the request is larger than " + std::to_string(kMaxRequestBody) + " bytes";
        if (response.status == 400) message = "a malformed HTTP request";
        if (request.path.starts_with("/api/")) {
            SetReply(response, ApiReply{response.status, JsonText({{"error", message}}), "application/json", ""});
        } else {
            SetReply(response, ApiReply{response.status, message + "\n", "text/plain; charset=utf-8", ""});
        }
    });
    server.set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
        SetReply(response, ApiReply{500, JsonText({{"error", "the server failed"}}), "application/json", ""});
    });
}

WebServer::~WebServer() { Stop(); }

int WebServer::Bind(const std::string& address, int port)
{
    int bound = -1;
    if (port == 0) {
        bound = impl_->server.bind_to_any_port(address);
    } else if (impl_->server.bind_to_port(address, port)) {
        bound = port;
    }
    if (bound <= 0)
        throw std::runtime_error("cannot listen on " + UrlHost(address) + ":" + std::to_string(port) +
                                 " (is the port in use, or the address not this machine's?)");
    // Names of this machine only: a name of another site is refused even
    // when it leads here.
    std::vector<std::string>& hosts = impl_->server.hosts;
    hosts.clear();
    for (const std::string& name : {UrlHost(address), std::string("localhost"), std::string("127.0.0.1"), std::string("[::1]")})
        hosts.push_back(Lower(name) + ":" + std::to_string(bound));
    return bound;
}

void WebServer::Listen()
{
    impl_->listening = true;
    if (!impl_->stopRequested) impl_->server.listen_after_bind();
    impl_->listening = false;
}

void WebServer::Stop()
{
    impl_->stopRequested = true;
    // Between binding and listening the server cannot be stopped yet: wait
    // until it runs.
    while (impl_->listening && !impl_->server.is_running()) std::this_thread::yield();
    impl_->server.stop();
}

void Serve(Session session, const ServeOptions& options, std::ostream& out, std::ostream& err)
{
    // Ctrl-C and SIGTERM end the server; every thread started from here on
    // leaves them to the one that waits for them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGUSR1);  // the server ended otherwise: the waiter goes
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &signals, &previous);
    struct Restore {
        sigset_t mask;
        ~Restore() { pthread_sigmask(SIG_SETMASK, &mask, nullptr); }
    } restore{previous};

    const std::string what = session.document ? session.document->string() : "the built-in demo document";
    ServeSession live(std::move(session), options.strokeTimeout);
    WebServer server(live);
    const int port = server.Bind(options.address, options.port);
    out << "kadrelle serve: painting " << what << " at http://" << UrlHost(options.address) << ":" << port
        << "/ (Ctrl-C stops it)" << std::endl;
    const std::string warning = ExposureWarning(options.address, port);
    if (!warning.empty()) err << warning << std::endl;

    std::atomic<bool> signalled{false};
    std::thread waiter([&] {
        int signal = 0;
        sigwait(&signals, &signal);
        if (signal == SIGUSR1) return;
        signalled = true;
        server.Stop();
    });
    server.Listen();
    if (!signalled) pthread_kill(waiter.native_handle(), SIGUSR1);
    waiter.join();
    live.Stop();
    out << "kadrelle serve: stopped" << std::endl;
}

}  // namespace kadrelle
