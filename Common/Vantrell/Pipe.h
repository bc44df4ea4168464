// Vantrell::Pipe: an anonymous pipe to connect a child process's standard
// input or output.
#pragma once

namespace Vantrell {

// Both ends are closed when any program is started, so a child holds only
// the ends it is given as its standard input and output. Making a pipe sets
// this process to ignore SIGPIPE (unless a handler is installed), so that a
// write to a reader that has gone fails with EPIPE instead of ending the
// program.
class Pipe {
public:
    // Throws Vantrell::Exception with errno when no pipe can be made.
    Pipe();
    ~Pipe();
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    // Closes the read end (where data comes out), when open.
    void CloseOutput();
    // Closes the write end (where data goes in), when open.
    void CloseInput();
    // Closes the write end, then the read end.
    void Close();

    // The descriptors; -1 once closed.
    int GetReadEnd() const { return mReadEnd; }
    int GetWriteEnd() const { return mWriteEnd; }

private:
    int mReadEnd = -1;
    int mWriteEnd = -1;
};

} // namespace Vantrell
