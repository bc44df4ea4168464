// Walks completions in the order of their modification stamps. It holds no
// references of its own, so the index it walks must not change while it is
// in use.
#pragma once

class CompletionRecord;

class CompletionsByModStampEnumerator {
public:
    virtual ~CompletionsByModStampEnumerator() = default;

    virtual bool IsValid() const = 0;
    virtual void Next() = 0;
    virtual CompletionRecord* GetCompletion() const = 0;
};
