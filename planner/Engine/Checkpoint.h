// A restoring checkpoint of a whole data set, so that a synchronisation or a
// copy either completes or leaves the data set as it was. Unlike the
// transactions that outline moves open, it spans any number of changes.
#pragma once

namespace Vantrell::Merrow {

class Checkpoint {
public:
    Checkpoint() = default;
    Checkpoint(const Checkpoint&) = delete;
    Checkpoint& operator=(const Checkpoint&) = delete;
    // Neither commits nor rolls back: the owner does one of them first.
    virtual ~Checkpoint() = default;

    // Keeps every change made since the checkpoint was taken.
    virtual void Commit() = 0;
    // Puts the data set back as it was when the checkpoint was taken: the
    // same records, in place, with their old content, in the same indexes.
    virtual void Rollback() noexcept = 0;
};

} // namespace Vantrell::Merrow
