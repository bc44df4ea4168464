// A WebDAV server for integration tests: Debian's Apache httpd with mod_dav,
// run as a child from a configuration written into a fresh folder. Two
// virtual hosts on two loopback ports play two hosts; both hold a WebDAV
// folder "dav" behind Basic authentication (user "merrow", password
// "secret"), and each logs method, path, status, user and the request's
// Content-Length to its own access log. "/moved/x" on the first host
// redirects to "/dav/x" there, "/away/x" and "/dav/away/x" to "/dav/x" on
// the second host;
// "/digest/x" there is "/dav/x" behind Digest authentication instead.
// Below "/dav/unlockable/" every LOCK is refused with 403, whether or not
// the folder exists, as some servers answer a lock into a missing folder.
// Without apache2 the server is not available and tests skip.
#pragma once

#include "Support/FreePort.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

class ApacheServer {
public:
    static constexpr const char* kUser = "merrow";
    static constexpr const char* kPassword = "secret";

    static std::filesystem::path Program() {
        for (const char* candidate : {"/usr/sbin/apache2", "/usr/local/sbin/apache2"}) {
            if (::access(candidate, X_OK) == 0) {
                return candidate;
            }
        }
        return {};
    }
    static bool IsAvailable() {
        return !Program().empty() && ::access("/usr/bin/htpasswd", X_OK) == 0 &&
               std::filesystem::exists(kModules + std::string("mod_dav_fs.so")) &&
               std::filesystem::exists(kModules + std::string("mod_auth_digest.so"));
    }

    // Writes the configuration into folder (which must exist) and starts the
    // server; Started() tells whether it answers.
    explicit ApacheServer(const std::filesystem::path& folder)
        : mFolder(folder) {
        std::filesystem::create_directories(mFolder / "dav");
        std::filesystem::create_directories(mFolder / "other");
        std::filesystem::create_directories(mFolder / "run");
        const std::string password = (mFolder / "htpasswd").string();
        std::string command = "/usr/bin/htpasswd -b -c '" + password + "' " + kUser + " " +
                              kPassword + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) {
            return;
        }
        // htdigest asks for the password on a terminal: the line is
        // "user:realm:MD5(user:realm:password)".
        std::ofstream(mFolder / "htdigest")
            << kUser << ":Merrow:9173c9b720538ef84f9481cb7caa39eb\n";
        const bool root = ::geteuid() == 0;
        if (root) {
            // The server's children run as nobody and must reach the folder.
            std::filesystem::permissions(mFolder, std::filesystem::perms::owner_all |
                                                      std::filesystem::perms::group_read |
                                                      std::filesystem::perms::group_exec |
                                                      std::filesystem::perms::others_read |
                                                      std::filesystem::perms::others_exec);
            if (const passwd* nobody = ::getpwnam("nobody")) {
                for (const char* name : {"dav", "other", "run"}) {
                    if (::chown((mFolder / name).c_str(), nobody->pw_uid, nobody->pw_gid) != 0) {
                        return;
                    }
                }
                ::chmod(password.c_str(), 0644);
                ::chmod((mFolder / "htdigest").c_str(), 0644);
            }
        }
        // The ports are free when chosen but another program may take one
        // before the server binds it; the server then ends at once, and is
        // started again on other ports.
        for (int attempt = 0; attempt < 5 && !mStarted; ++attempt) {
            if (!StartOnFreePorts()) {
                return;
            }
        }
    }
    ~ApacheServer() {
        if (mPid > 0) {
            ::kill(mPid, SIGTERM);
            int status = 0;
            ::waitpid(mPid, &status, 0);
        }
    }
    ApacheServer(const ApacheServer&) = delete;
    ApacheServer& operator=(const ApacheServer&) = delete;

    bool Started() const { return mStarted; }
    int Port() const { return mPort; }
    int OtherPort() const { return mOtherPort; }
    // A URL on the first (or the second) host.
    std::string URL(const std::string& path) const { return URLOn(mPort, path); }
    std::string OtherURL(const std::string& path) const { return URLOn(mOtherPort, path); }
    // The served folders.
    std::filesystem::path DAVFolder() const { return mFolder / "dav"; }
    // The access log's lines: "method path status user content-length".
    // Apache writes a request's line only after it has sent the answer, so
    // a client holding its answer may find the line not there yet: read
    // what a test expects with the waiting forms below.
    std::vector<std::string> AccessLog() const { return Lines(mFolder / "access.log"); }
    std::vector<std::string> OtherAccessLog() const { return Lines(mFolder / "other-access.log"); }
    // The log once done(lines) holds, read again every 10 ms for at most
    // 10 seconds; the lines last read when the wait runs out, for the
    // caller's checks to report.
    template <typename Done>
    std::vector<std::string> AccessLogOnce(Done done) const {
        return LinesOnce(mFolder / "access.log", done);
    }
    template <typename Done>
    std::vector<std::string> OtherAccessLogOnce(Done done) const {
        return LinesOnce(mFolder / "other-access.log", done);
    }
    std::string ErrorLog() const {
        std::ifstream in(mFolder / "error.log");
        return {std::istreambuf_iterator<char>(in), {}};
    }

private:
    static constexpr const char* kModules = "/usr/lib/apache2/modules/";

    // Chooses two free ports, writes the configuration and starts the
    // server; false when it could not be started at all, true when it
    // answers (mStarted) or ended at once, as when a port was taken.
    bool StartOnFreePorts() {
        mPort = TestSupport::FreePort();
        // Two draws may give one port: the two hosts must not share one, or
        // Apache refuses the configuration.
        mOtherPort = 0;
        for (int tries = 0; tries < 100 && (mOtherPort == 0 || mOtherPort == mPort); ++tries) {
            mOtherPort = TestSupport::FreePort();
        }
        WriteConfiguration();
        const std::string program = Program().string();
        const std::string configuration = (mFolder / "httpd.conf").string();
        std::vector<std::string> arguments = {program, "-f", configuration, "-DFOREGROUND"};
        std::vector<char*> argv;
        for (std::string& argument : arguments) {
            argv.push_back(argument.data());
        }
        argv.push_back(nullptr);
        if (::posix_spawn(&mPid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
            mPid = -1;
            return false;
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(mPid, &status, WNOHANG) == mPid) {
                mPid = -1;
                return true;
            }
            if (Answers(mPort) && Answers(mOtherPort)) {
                mStarted = true;
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    static std::string URLOn(int port, const std::string& path) {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }

    static bool Answers(int port) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        const bool connected =
            ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::close(fd);
        return connected;
    }

    static std::vector<std::string> Lines(const std::filesystem::path& path) {
        std::vector<std::string> lines;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    template <typename Done>
    static std::vector<std::string> LinesOnce(const std::filesystem::path& path, Done done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::vector<std::string> lines = Lines(path);
        while (!done(lines) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            lines = Lines(path);
        }
        return lines;
    }

    void WriteConfiguration() const {
        const std::string folder = mFolder.string();
        const std::string port = std::to_string(mPort);
        const std::string other = std::to_string(mOtherPort);
        std::ofstream out(mFolder / "httpd.conf");
        for (const char* module :
             {"mpm_event", "authz_core", "authn_core", "authn_file", "auth_basic", "auth_digest",
              "authz_user", "dav", "dav_fs", "alias"}) {
            out << "LoadModule " << module << "_module " << kModules << "mod_" << module << ".so\n";
        }
        if (::geteuid() == 0) {
            out << "User nobody\nGroup nogroup\n";
        }
        out << "ServerName 127.0.0.1\n"
            << "ServerRoot " << folder << "\n"
            << "DefaultRuntimeDir " << folder << "/run\n"
            << "PidFile " << folder << "/run/httpd.pid\n"
            << "Listen 127.0.0.1:" << port << "\nListen 127.0.0.1:" << other << "\n"
            << "StartServers 1\nServerLimit 1\nThreadsPerChild 8\nMaxRequestWorkers 8\n"
            << "ErrorLog " << folder << "/error.log\nLogLevel warn\n"
            << "LogFormat \"%m %U %>s %u %{Content-Length}i\" merrow\n"
            << "DavLockDB " << folder << "/run/DavLock\n";
        const auto host = [&](const std::string& hostPort, const std::string& root,
                              const std::string& log, bool redirects) {
            out << "<VirtualHost 127.0.0.1:" << hostPort << ">\n"
                << "  DocumentRoot " << folder << "/" << root << "\n"
                << "  Alias /dav " << folder << "/" << root << "\n"
                << "  CustomLog " << folder << "/" << log << " merrow\n";
            if (redirects) {
                out << "  Redirect 302 /moved http://127.0.0.1:" << port << "/dav\n"
                    << "  Redirect 302 /away http://127.0.0.1:" << other << "/dav\n"
                    << "  Redirect 302 /dav/away http://127.0.0.1:" << other << "/dav\n"
                    << "  Alias /digest " << folder << "/" << root << "\n"
                    << "  <Location /digest>\n"
                    << "    AuthType Digest\n    AuthName \"Merrow\"\n"
                    << "    AuthDigestProvider file\n"
                    << "    AuthUserFile " << folder << "/htdigest\n    Require valid-user\n"
                    << "  </Location>\n";
            }
            out << "  <Location /dav/unlockable>\n"
                << "    <Limit LOCK>\n      Require all denied\n    </Limit>\n"
                << "  </Location>\n";
            out << "  <Directory " << folder << "/" << root << ">\n"
                << "    Dav On\n    AuthType Basic\n    AuthName \"Merrow\"\n"
                << "    AuthUserFile " << folder << "/htpasswd\n    Require valid-user\n"
                << "  </Directory>\n</VirtualHost>\n";
        };
        host(port, "dav", "access.log", true);
        host(other, "other", "other-access.log", false);
    }

    std::filesystem::path mFolder;
    int mPort = 0;
    int mOtherPort = 0;
    pid_t mPid = -1;
    bool mStarted = false;
};
