// Vantrell::Merrow::AETask, a task of an open document as a script sees it:
// an object of class 'Task' made for one request over the task's record.
// Every change goes through an undoable action of the task's data set.
#pragma once

#include "Engine/Wish.h"
#include "Interface/AppleEvents/AEObject.h"

#include <cstdint>
#include <vector>

class WishRecord;

namespace Vantrell::Merrow {

class AETask : public AppleEventWrappers::LightweightObject {
public:
    // A null record throws -1728.
    explicit AETask(WishRecord* record);
    ~AETask() override;

    const Wish& GetWish() const { return mWish; }

    // The task by ID inside the specifier of its document.
    void CreateObjectSpecifier(AEDesc* specifier) const override;
    std::uint32_t GetAppleEventObjectClass() const override;
    Object* GetObjectProperty(std::uint32_t code) override;
    void GetProperty(std::uint32_t code, AppleEventWrappers::Stream& stream,
                     std::uint32_t requestedType) override;
    // 'pnam' and 'Note'.
    bool GetTextProperty(std::uint32_t code, MacFramework::String& text) override;
    void GetProperties(AppleEventWrappers::Stream& stream) override;
    void SetProperty(std::uint32_t code, const AEDesc* value) override;
    // 'SubT' (direct children) and 'Task' (every descendant), existing
    // ones, in outline order.
    Object* FindElementByName(std::uint32_t elementClass,
                              const MacFramework::String& name) override;
    Object* FindElementByIndex(std::uint32_t elementClass, std::int32_t index) override;
    std::int32_t CountElements(std::uint32_t elementClass) override;
    // 'core'/'move', 'core'/'delo' and the application's 'Comp'.
    OSErr HandleAppleEventAsDirectObject(std::uint32_t eventClass, std::uint32_t eventID,
                                         const AEDesc* event, AEDesc* reply) override;
    // 'Plac', the task's place (a pseudo-place for 0 and 1).
    // 'Appt' elements: the task's existing events, counted and found by
    // index. A new 'Appt' starts at the properties' 'SDat' (else now) and is
    // all-day when their 'AllD' is true. A new task goes before, after,
    // first or last inside this one.
    Object* CreateElement(std::uint32_t elementClass, std::uint32_t position,
                          AEDesc* properties) override;

private:
    // The element walk's next record after the current one.
    Wish Step(std::uint32_t elementClass, const Wish& current) const;
    // Where a task goes for an insertion position relative to this task.
    void PlaceFor(std::uint32_t position, Wish& predecessor, std::int32_t& level) const;
    void Move(const AEDesc* event, AEDesc* reply);
    Object* CreateEvent(AEDesc* properties);
    // The existing elements of the class ('SubT' or 'Task'), in outline
    // order, walked once and kept: a whose-clause counts the elements and
    // then asks for each by position, and neither walks the outline again.
    // The object lives for one request, during which the outline does not
    // change.
    const std::vector<Wish>& Elements(std::uint32_t elementClass);

    Wish mWish;
    std::uint32_t mElementsClass = 0;
    std::vector<Wish> mElements;
};

} // namespace Vantrell::Merrow
