/*
 * Runs the count that decides when a shared object dies: RemoveReference reaching zero goes
 * through the virtual AllReferencesRemoved to the delete, while RemoveReferenceWithoutDestruction
 * may reach zero and leave the object standing.
 */
#include "Engine/RefcountedObject.h"

#include <cassert>

RefcountedObject::~RefcountedObject() {
    assert(mReferenceCount == 0 && "a record was destroyed while handles still held it");
}

void RefcountedObject::RemoveReference() {
    assert(mReferenceCount > 0 && "a record lost a reference it never had");
    if (--mReferenceCount > 0) {
        return;
    }
    AllReferencesRemoved();
}

void RefcountedObject::RemoveReferenceWithoutDestruction() {
    assert(mReferenceCount > 0 && "a record lost a reference it never had");
    --mReferenceCount;
}

void RefcountedObject::AllReferencesRemoved() {
    delete this;
}
