/*
 * Takes the shape out of a draw event and tests rectangles against it; a null shape stands for no
 * limit, so each test then answers true.
 */
#include "Interface/Drawing/RedrawRegion.h"

#include "Platform/ThrowIfError.h"

namespace MacFramework {

RedrawRegion::RedrawRegion(EventRef event) {
    OSStatus status = GetEventParameter(event, kEventParamShape, typeHIShapeRef, nullptr,
                                        sizeof(mRegion), nullptr, &mRegion);
    if (status == eventParameterNotFoundErr) {
        mRegion = nullptr;
        return;
    }
    ThrowIfError(status);
}

bool RedrawRegion::operator()(const CGRect& rect) const {
    return !mRegion || HIShapeIntersectsRect(mRegion, &rect);
}

} // namespace MacFramework
