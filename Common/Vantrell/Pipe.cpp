#include "Vantrell/Pipe.h"

#include "Vantrell/Exception.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace Vantrell {

namespace {

// A child that ends while this process still writes to it must not end this
// process too; the write fails with EPIPE instead. A handler someone else
// installed is left alone.
void IgnoreBrokenPipes() {
    static std::once_flag sOnce;
    std::call_once(sOnce, [] {
        struct sigaction current {};
        if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            sigemptyset(&ignore.sa_mask);
            ::sigaction(SIGPIPE, &ignore, nullptr);
        }
    });
}

void CloseEnd(int& end) {
    if (end != -1) {
        ::close(end);
        end = -1;
    }
}

} // namespace

Pipe::Pipe() {
    IgnoreBrokenPipes();
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        throw Exception(errno);
    }
    mReadEnd = ends[0];
    mWriteEnd = ends[1];
}

Pipe::~Pipe() {
    Close();
}

void Pipe::CloseOutput() {
    CloseEnd(mReadEnd);
}

void Pipe::CloseInput() {
    CloseEnd(mWriteEnd);
}

void Pipe::Close() {
    CloseInput();
    CloseOutput();
}

} // namespace Vantrell
