// The windowing system's application object, which fonts and text need.
#pragma once

#include <string>

namespace Carbon {

// Creates the Qt application object unless one exists; it lives until the
// process ends.
void EnsureGuiApplication();
// Whether the process has the Qt application object.
bool HasGuiApplication();
// Whether the application object can be made: it exists, or the platform
// named (QT_QPA_PLATFORM) needs no display, or the display it needs answers.
// Without one, making it would end the process.
bool CanMakeGuiApplication();
// Why the application object cannot be made, as a sentence without its
// full stop ("No display is set", "The display :1 cannot be reached");
// empty when it can. One answer decides: a program that must say why calls
// this once, rather than asking CanMakeGuiApplication first (the display
// may answer one call and not the other). A display that turns the
// connection away is asked again for a second and a half; one that
// answered stays answered, its connection held until the application
// object has its own.
std::string GuiApplicationProblem();
// The same, without asking whether the application object exists.
std::string DisplayProblem();
// Lets go of the connection that answered (EnsureGuiApplication does, once
// the application object has its own).
void ReleaseDisplayProbe();
// Makes Qt Multimedia the sound engine unless another is installed; done by
// EnsureGuiApplication.
void InstallQtSoundEngine();
// Edit text and text views edit through Qt's text document, and the
// clipboard is the windowing system's (EnsureGuiApplication does this too).
// Needs the application object.
void InstallQtTextEditing();
// The web view's pages are read and drawn by Qt's text document (done by
// EnsureGuiApplication). Needs the application object.
void InstallQtHTMLPages();
// Files' content types come from the shared MIME database (Launch
// Services' provider); done by EnsureGuiApplication.
void InstallQtContentTypes();
// Icon files are read through Qt's image plugins (Icon Services' reader);
// done by EnsureGuiApplication.
void InstallQtIconReader();
// Calls the handler (once, on the thread that drew) when the connection to
// the display breaks, just before the windowing library ends the process
// with exit(1): the program can still save its work and end with a status
// of its own. The screen is taken off the event loop first (its hooks
// removed), so that nothing the handler does waits on the windowing
// library, which would end the process then. Null stops it.
void SetDisplayLostHandler(void (*handler)());

} // namespace Carbon
