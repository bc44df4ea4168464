// HotSyncBridge: serves the HotSync user library to the process that started
// it, over its standard input and output (the pipe protocol of
// Vantrell/HotSync/Wire.h). It reads no options and logs nothing.
#include "Helpers/HotSyncBridge/LibraryProxy.h"

#include <csignal>

int main() {
    // A client that has gone makes the next write fail, which ends the loop,
    // rather than ending the program with a signal.
    std::signal(SIGPIPE, SIG_IGN);
    Vantrell::HotSync::LibraryProxy proxy;
    proxy.Run();
    return 0;
}
