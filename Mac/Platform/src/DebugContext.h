// The name of one debug block and, through its parent, of the blocks around
// it. Contexts are reference-counted so that the chain of names outlives the
// blocks themselves: an exception keeps the context of the place it was made.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace Vantrell::Debugging {

class DebugContext {
public:
    // Copies the title; the count starts at 0 and one reference is taken on
    // the parent, if any.
    DebugContext(DebugContext* parent, const char* title);
    explicit DebugContext(DebugContext* parent);
    DebugContext(const DebugContext&) = delete;
    DebugContext& operator=(const DebugContext&) = delete;

    void AddReference();
    // At a count of 0 the context frees itself and releases its parent.
    void RemoveReference();

    void SetTitle(const char* title);
    const std::string& GetTitle() const { return mTitle; }
    DebugContext* GetParent() const { return mParent; }
    std::uint32_t GetReferenceCount() const { return mReferenceCount.load(); }

    // The titles from the outermost context to this one, joined by " > ".
    std::string GetContextMessage() const;

private:
    ~DebugContext();

    DebugContext* mParent;
    std::string mTitle;
    // Atomic although a chain normally stays on one thread: an exception that
    // holds a context may be rethrown and destroyed on another.
    std::atomic<std::uint32_t> mReferenceCount;
};

} // namespace Vantrell::Debugging
