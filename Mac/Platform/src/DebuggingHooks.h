// The services debugging code needs from its host, reached through one
// replaceable object, the current DebuggingHooks::Hooks: formatting into a
// buffer, reporting a failed assertion, showing an alert and stopping the
// program. The free functions forward to the current hooks. The library's
// MacHooks are current from load to unload; a host that needs other
// behaviour constructs its own hooks, current until they are destroyed.
#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <string>

namespace DebuggingHooks {

// Shown as a note, caution or stop alert; any other value as a plain alert.
enum AlertType : std::int32_t {
    kNoteAlert = 1,
    kCautionAlert = 2,
    kStopAlert = 3,
};

class Hooks {
public:
    // Becomes current; the hooks current before are remembered.
    Hooks();
    // Makes the remembered hooks current again: hooks end in the reverse
    // order of their construction.
    virtual ~Hooks();
    Hooks(const Hooks&) = delete;
    Hooks& operator=(const Hooks&) = delete;

    virtual int vsnprintf(char* buffer, std::uint32_t size, const char* format,
                          va_list arguments) = 0;
    virtual void AssertionFailed(const char* file, std::int32_t line) = 0;
    virtual void DisplayAlert(const char* title, const char* message, AlertType type) = 0;
    virtual void Abort(const char* file, std::int32_t line, const char* expression,
                       const char* message, std::int32_t code) = 0;

    Hooks* GetPreviousHooks() const { return mPreviousHooks; }

private:
    Hooks* mPreviousHooks;
};

class MacHooks : public Hooks {
public:
    // The C library's vsnprintf.
    int vsnprintf(char* buffer, std::uint32_t size, const char* format, va_list arguments) override;
    // Writes "Assertion failure, <file>, line <line>" to the log destinations
    // (type 1), after the thread's open debug blocks; the first failure of
    // the run is also shown in a caution alert. The program goes on.
    void AssertionFailed(const char* file, std::int32_t line) override;
    // Writes "<title>: <message>" to standard error, from any thread: a
    // program without windows has nowhere else to show it. The application
    // makes InterfaceHooks (Mac/Interface) current, which show standard alerts.
    void DisplayAlert(const char* title, const char* message, AlertType type) override;
    // The C library's abort().
    void Abort(const char* file, std::int32_t line, const char* expression, const char* message,
               std::int32_t code) override;
};

// An alert saved for the main thread to show, asked for on another thread.
struct SavedAlert {
    std::string mTitle;
    std::string mMessage;
    AlertType mType = kNoteAlert;
};

// Saves the alert (null texts as empty) for DisplaySavedAlert. Each request
// saves its own, so that requests made before the main thread shows any
// are all shown, in the order they were made, none in place of another.
void SaveAlert(const char* title, const char* message, AlertType type);
// Shows the oldest saved alert through the current hooks and forgets it;
// nothing when none is saved. A plain function, so that the hand-off to
// the main thread carries it in a delegate; any thread may save meanwhile.
void DisplaySavedAlert();

// The current hooks, or null.
extern std::atomic<Hooks*> gHooks;
extern MacHooks gMacDebuggingHooks;

// Forward to the current hooks; with none they do nothing (Abort aborts).
int vsnprintf(char* buffer, std::uint32_t size, const char* format, va_list arguments);
void AssertionFailed(const char* file, std::int32_t line);
void DisplayAlert(const char* title, const char* message, AlertType type);
[[noreturn]] void Abort(const char* file, std::int32_t line, const char* expression,
                        const char* message, std::int32_t code);

} // namespace DebuggingHooks
