// Finds the next occurrence of a text in the names and notes of the data
// set's tasks, appointments and places, from the selection on and wrapping
// around, and selects it. Finding changes only the selection, so it is not
// undoable.
#pragma once

#include "Engine/RefcountedReference.h"
#include "Engine/Selection.h"
#include "Engine/Time.h"
#include "Platform/String.h"

#include <exception>

class AppointmentRecord;
class Context;

class FindAction {
public:
    class NotFound : public std::exception {
    public:
        const char* what() const noexcept override { return "FindAction::NotFound"; }
    };

    // The flag is the caller's (find again or not); the search does not
    // consult it.
    FindAction(Context& context, const MacFramework::String& text, bool flag);

    void Do();
    // Selects the first match after the start; throws NotFound, leaving the
    // selection, when nothing matches.
    void Find(const Selection& start);
    const Selection& GetResult() const { return mResult; }
    const Selection& GetStart() const { return mStart; }
    bool GetFlag() const { return mFlag; }

    // A task's name (1) and notes (2), a place's name (1) and notes (2),
    // an appointment's notes (2); empty for anything else.
    MacFramework::String GetFieldText(const Selection& selection) const;
    void NextField(Selection& selection);
    void NextObject(Selection& selection);
    // The occurrence a match in the appointment selects: the next from now,
    // else the last before now.
    Time AppointmentTime(RefcountedReference<AppointmentRecord> appointment) const;

private:
    // The first top-level task, else the first place (notes); false when
    // the data set has neither.
    bool FirstObject(Selection& selection);
    bool SearchField(const Selection& field, std::int32_t from);

    Context& mContext;
    MacFramework::String mText;
    bool mFlag;
    Selection mStart;
    Selection mResult;
};
