// MacFramework::OpeningNotice: a small floating window that says, from the
// moment a page is asked for, that the web browser is opening it; the
// browser may take some seconds to start and show it. It closes when the
// launcher has handed the page over (WatchForLinksWithoutLauncher), when an
// alert says the page could not be opened, by its close box, or at the
// latest after kShownFor seconds (a launcher may wait for the browser it
// started to end). One shows at a time.
#pragma once

#include "Interface/Events/Timer.h"
#include "Interface/Windows/Window.h"

#include <memory>

namespace MacFramework {

class StaticText;
class VerticalLayout;

class OpeningNotice : public Window {
public:
    // How long the notice stays at most, in seconds.
    static constexpr double kShownFor = 30.0;

    // Shows the notice under the title, with the message and the detail
    // below it, without taking the keyboard from the window in front; a
    // notice already shown goes first.
    static void Show(const String& title, const String& message, const String& detail);
    // Closes the notice shown, if any.
    static void Dismiss();
    // The notice showing, or null.
    static OpeningNotice* GetCurrent() { return sCurrent; }
    String GetMessage() const;

    void Close() override;

protected:
    ~OpeningNotice() override;

private:
    OpeningNotice(const String& title, const String& message, const String& detail);
    void TimeUp();

    static OpeningNotice* sCurrent;

    std::unique_ptr<VerticalLayout> mLayout;
    std::unique_ptr<StaticText> mMessage;
    std::unique_ptr<StaticText> mDetail;
    Timer mTimer;
};

} // namespace MacFramework
