// The Notification Manager's requests shown as the windowing system's
// attention mark on the program's windows.
#include <Carbon/DesktopIntegration.h>
#include <Carbon/Notification.h>

#include <QGuiApplication>
#include <QWindow>

namespace {

class QtAttentionRequester : public Carbon::AttentionRequester {
public:
    void RequestAttention() override {
        // Marked until the window is activated, which also withdraws the
        // request in the toolbox.
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (window->isVisible()) {
                window->alert(0);
            }
        }
    }
    // The mark ends by itself once the window is active; Qt offers no way
    // to take it back before.
    void WithdrawAttention() override {}
};

} // namespace

void Carbon::InstallQtAttentionRequester() {
    static QtAttentionRequester requester;
    if (!Carbon::GetAttentionRequester()) {
        Carbon::SetAttentionRequester(&requester);
    }
}
