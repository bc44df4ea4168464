// The process-wide list of log destinations. A destination receives whole
// lines, each tagged with a message type, and puts them somewhere; it indents
// by the debug blocks it has written and, when asked for the context, first
// writes the blocks that are still open.
#pragma once

#include "Platform/DebugBlock.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace Vantrell::Debugging {

// A set of message-type bits; a destination's mask selects what it receives.
using DebugMessageTypes = std::uint8_t;
enum : DebugMessageTypes {
    kAssertionMessages = 1,
    kConduitMessages = 2,
    kConduitErrorMessages = 8,
    kHotSyncErrorMessages = 32,
    kBlockOpenMessages = 64,
    kBlockCloseMessages = 128,
    kAllMessages = 255,
};

class DebugDestination {
public:
    // How one thread's blocks look from one destination.
    struct ThreadData {
        // One entry per open block, above a bottom entry that is never popped.
        std::vector<DebugBlock::Action> mActions{DebugBlock::kActionNormal};
        DebugBlock* mCurrentBlock = nullptr;
        // How many of the thread's open block levels this destination wrote.
        std::int32_t mWrittenLevel = 0;

        DebugBlock::Action CurrentAction() const { return mActions.back(); }
        std::int32_t CurrentBlockLevel() const {
            return static_cast<std::int32_t>(mActions.size()) - 1;
        }
    };

    // A destination with a mask of 0 is never listed and receives nothing;
    // any other goes in front of the list when its own constructor calls
    // List, once it is whole.
    explicit DebugDestination(DebugMessageTypes mask);
    // Destinations leave the list in the reverse order of their construction.
    virtual ~DebugDestination();
    DebugDestination(const DebugDestination&) = delete;
    DebugDestination& operator=(const DebugDestination&) = delete;

    // Writes the text to every listed destination whose mask shares a bit
    // with the type.
    static void Write(DebugMessageTypes type, const std::string& text);
    static void OpenBlock(std::uint32_t category, DebugBlock* block);
    static void CloseBlock(DebugBlock* block);
    static void WriteContext();
    static void Trace(const std::string& text);
    static bool IsTracing() { return false; }
    static DebugDestination* GetFirstDebugDestination() { return sFirstDebugDestination.load(); }

    DebugBlock::Action GetAction(std::uint32_t category);
    // Action 0 removes the category's entry.
    void SetAction(std::uint32_t category, DebugBlock::Action action);
    // Replaces the calling thread's current action and returns the old one.
    DebugBlock::Action SetCurrentAction(DebugBlock::Action action);
    bool IsBlockWritten(std::int32_t level);
    ThreadData& GetThreadState();

    DebugDestination* GetNext() const { return mNext; }
    DebugMessageTypes GetMask() const { return mMask; }
    std::int32_t GetIndent();

protected:
    // Puts one finished, indented line somewhere; the line has no terminator.
    // Called with the destination's mutex held, so lines never interleave.
    virtual void WriteLine(DebugMessageTypes type, const std::string& line) = 0;
    std::recursive_mutex& GetMutex() { return mMutex; }
    // Puts the destination in front of the list: the last thing its own
    // constructor does, so that no thread writes to it before it is whole.
    void List();
    // Takes the destination off the list, waiting for any line another
    // thread is writing: a destination's own destructor calls it first, so
    // that no thread writes to it once its members start to go. The base
    // destructor calls it too; a second call does nothing.
    void Unlist();

private:
    void WriteIndentedLine(DebugMessageTypes type, const std::string& text);
    void OpenBlockInternal(std::uint32_t category, DebugBlock* block);
    void CloseBlockInternal(DebugBlock* block);
    void WriteContextInternal();
    void WriteOpenBlockAtLevel(DebugBlock* block, std::int32_t level);
    void TraceInternal(const std::string& text);

    static std::atomic<DebugDestination*> sFirstDebugDestination;

    // Guards the action map, the indentation and every line written.
    std::recursive_mutex mMutex;
    std::map<std::uint32_t, DebugBlock::Action> mActionMap;
    // Names this destination's per-thread data; unlike an address it is
    // never reused by a later destination.
    std::uint64_t mSerialNumber;
    DebugDestination* mNext = nullptr;
    bool mListed = false;
    DebugMessageTypes mMask;
    // Written open block levels, shared by all threads.
    std::int32_t mIndent = 0;
};

} // namespace Vantrell::Debugging
