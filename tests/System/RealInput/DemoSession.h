// The drawing demo run as a person meets it: started with --commands on the
// virtual screen this test runs under, driven with xdotool, and asked over
// its standard input for its state and the compositor's snapshots.
#pragma once

#include <QImage>
#include <QRect>

#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace RealInput {

// What the demo says of itself (see the demo's PrintState).
struct DemoState {
    struct Window {
        QRect structure;
        QRect collapseBox;
        QRect growBox;
        bool front = false;
        bool collapsed = false;
        // Minimised, as the windowing system last said.
        bool minimised = false;
    };
    std::map<std::string, Window> windows;
    std::map<std::string, QRect> menuTitles;
    QRect list;
    int listOrigin = 0;
    int listEnd = 0;
    QPoint divider;
    bool highlighted = false;
};

class DemoSession {
public:
    // Starts the demo ($MERROW_UI_DEMO) and waits until its windows show.
    DemoSession();
    ~DemoSession();
    DemoSession(const DemoSession&) = delete;
    DemoSession& operator=(const DemoSession&) = delete;

    // Sends one command; its answer's lines before the closing "ok". Throws
    // on "error", on the demo's end and when no answer comes in time.
    std::vector<std::string> Send(const std::string& command);
    DemoState State();
    // The compositor's picture of the window ("drawing" or "layout").
    QImage Snapshot(const std::string& window);

    // Runs xdotool with the arguments; throws when it fails.
    static void Xdotool(const std::vector<std::string>& arguments);
    // What the screen shows in the rectangle.
    static QImage GrabScreen(const QRect& area);
    // The sampled pixels (every seventh, each way) that differ by more than
    // 2 in some channel; -1 when the sizes differ.
    static int DifferingPixels(const QImage& a, const QImage& b);
    // Writes the image into $MERROW_REAL_INPUT_OUTPUT (when set) for a
    // person to look at.
    static void Keep(const QImage& image, const std::string& name);

    // Polls (bounded, 20 seconds) until the screen shows the window as the
    // compositor draws it; the last grab and snapshot are kept under the
    // name. False when it never did.
    bool ScreenShows(const std::string& window, const std::string& name);
    // Polls the state (bounded, 20 seconds) until the predicate holds.
    template <typename Predicate>
    bool WaitForState(Predicate holds) {
        for (int attempt = 0; attempt < 400; ++attempt) {
            if (holds(State())) {
                return true;
            }
            Pause();
        }
        return false;
    }

    // Plays the window manager's part in minimising: sets the ICCCM state
    // (WM_STATE) of the top-level window with the title to iconic or normal,
    // as a window manager does when it minimises or restores it. Throws when
    // there is no such window.
    static void SetWindowManagerState(const std::string& title, bool iconic);

    // A short wait between two looks at a state that is still changing.
    static void Pause();

private:
    std::string ReadLine();

    pid_t mPid = -1;
    int mIn = -1;
    int mOut = -1;
    std::string mBuffer;
    std::string mFolder;
};

} // namespace RealInput
