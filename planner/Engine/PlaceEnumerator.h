// Walks a set of places that a data set or database hands out. It holds no
// references of its own, so the index it walks must not change while it is
// in use.
#pragma once

class PlaceRecord;

class PlaceEnumerator {
public:
    virtual ~PlaceEnumerator() = default;

    virtual bool IsValid() const = 0;
    virtual void Next() = 0;
    virtual PlaceRecord* GetPlace() const = 0;
};
