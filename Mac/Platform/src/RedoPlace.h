// An action whose redo belongs to one place (a field open on one record):
// the action queue offers its redo only while that place is there again.
#pragma once

class RedoPlace {
public:
    RedoPlace() = default;
    RedoPlace(const RedoPlace&) = delete;
    RedoPlace& operator=(const RedoPlace&) = delete;
    virtual ~RedoPlace() = default;

    // Whether Redo would act where the action was undone.
    virtual bool CanRedoHere() const = 0;
};
