// The one Qt application object of a process that has no other.
#include <Carbon/GuiApplication.h>
#include <Carbon/HITheme.h>

#include <QGuiApplication>

void Carbon::EnsureGuiApplication() {
    // Theme drawing in the core (window titles, menus) measures and draws
    // its text here.
    SetThemeTextEngine(ThemeTextEngine{HIThemeGetTextDimensions, HIThemeDrawTextBox});
    if (QGuiApplication::instance()) {
        return;
    }
    static int argc = 1;
    static char name[] = "merrow";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* application = new QGuiApplication(argc, argv);
    (void)application;
}
