// The windowing system's application object, which fonts and text need.
#pragma once

namespace Carbon {

// Creates the Qt application object unless one exists; it lives until the
// process ends.
void EnsureGuiApplication();
// Makes Qt Multimedia the sound engine unless another is installed; done by
// EnsureGuiApplication.
void InstallQtSoundEngine();
// Edit text and text views edit through Qt's text document, and the
// clipboard is the windowing system's (EnsureGuiApplication does this too).
// Needs the application object.
void InstallQtTextEditing();

} // namespace Carbon
