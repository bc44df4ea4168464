// The windowing system's application object, which fonts and text need.
#pragma once

namespace Carbon {

// Creates the Qt application object unless one exists; it lives until the
// process ends.
void EnsureGuiApplication();
// Whether the process has the Qt application object.
bool HasGuiApplication();
// Whether the application object can be made: a platform is named
// (QT_QPA_PLATFORM) or a display is there. Without one, making it would end
// the process.
bool CanMakeGuiApplication();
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
// of its own. Null stops it.
void SetDisplayLostHandler(void (*handler)());

} // namespace Carbon
