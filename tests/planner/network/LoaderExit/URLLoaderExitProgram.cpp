// A program that ends while the loads it started still report: the URL
// loader's thread posts their failures to the event loop, and the program
// returns from main without running the loop. Ending must leave the loop's
// state to the last: the thread sanitizer (tools/check-threads) reports a
// race when the loop's state goes first, and the program then ends with
// its error status.
#include <Foundation/NSURLConnection.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

class Ignoring final : public NSURLConnectionDelegate {
public:
    virtual ~Ignoring() = default;
};

// Made after the loader, so that the connections go before it.
struct Connections {
    std::vector<std::unique_ptr<NSURLConnection>> mAll;
};

} // namespace

int main(int argc, char* argv[]) {
    // A port nothing listens on: each load fails at once.
    const std::string url = argc > 1 ? argv[1] : "http://127.0.0.1:1/";
    static Ignoring delegate;
    const NSMutableURLRequest request(url, NSURLRequestUseProtocolCachePolicy, 5);
    auto first = std::make_unique<NSURLConnection>(request, delegate);
    static Connections connections;
    connections.mAll.push_back(std::move(first));
    for (int i = 0; i < 7; ++i) {
        connections.mAll.push_back(std::make_unique<NSURLConnection>(request, delegate));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return 0;
}
