// HIShape owners.
#include "Interface/Drawing/Shape.h"

namespace Vantrell {

Shape::Shape()
    : mShape(HIShapeCreateEmpty()) {}

// Sharing is enough because the shape is immutable: neither owner can change it under the other.
Shape::Shape(const Shape& other)
    : mShape(HIShapeRetain(other.mShape)) {}

// A real copy is needed here, since the mutable shape may change later; a null one gives a null
// Shape.
Shape::Shape(const MutableShape& other)
    : mShape(other.Get() ? HIShapeCreateCopy(other.Get()) : nullptr) {}

Shape::Shape(const CGRect& rect)
    : mShape(HIShapeCreateWithRect(&rect)) {}

Shape::Shape(RgnHandle region)
    : mShape(region ? HIShapeCreateWithQDRgn(region) : nullptr) {}

Shape::Shape(HIShapeRef shape)
    : mShape(shape) {}

Shape::~Shape() {
    HIShapeRelease(mShape);
}

// The new shape is retained before the old one is released, so assigning a Shape to itself cannot
// free the shape in between.
Shape& Shape::operator=(const Shape& other) {
    HIShapeRef old = mShape;
    mShape = HIShapeRetain(other.mShape);
    HIShapeRelease(old);
    return *this;
}

// The constructor takes over a reference without adding one, so the extra retain leaves the
// caller's own reference untouched.
Shape Shape::Retain(HIShapeRef shape) {
    return Shape(HIShapeRetain(shape));
}

Shape Shape::AlreadyRetained(HIShapeRef shape) {
    return Shape(shape);
}

MutableShape::MutableShape()
    : mShape(HIShapeCreateMutable()) {}

MutableShape::MutableShape(HIMutableShapeRef shape)
    : mShape(shape) {}

MutableShape::MutableShape(const Shape& shape)
    : mShape(shape.Get() ? HIShapeCreateMutableCopy(shape.Get()) : nullptr) {}

MutableShape::~MutableShape() {
    HIShapeRelease(mShape);
}

// The copy constructor is deleted, so the returned object has to be built directly in the caller's
// place.
MutableShape MutableShape::Retain(HIMutableShapeRef shape) {
    HIShapeRetain(shape);
    return MutableShape(shape);
}

MutableShape MutableShape::AlreadyRetained(HIMutableShapeRef shape) {
    return MutableShape(shape);
}

// Emptying first makes the union below yield the rectangle alone, and keeps the same underlying
// shape object.
MutableShape& MutableShape::operator=(const CGRect& rect) {
    if (mShape) {
        HIShapeSetEmpty(mShape);
    }
    return *this += rect;
}

MutableShape& MutableShape::operator+=(const CGRect& rect) {
    Shape piece(rect); // released on every way out
    if (mShape && piece.Get()) {
        // The held shape is both an operand and the destination, so the union happens in place.
        HIShapeUnion(mShape, piece, mShape);
    }
    return *this;
}

void MutableShape::OffsetBy(float dx, float dy) {
    if (mShape) {
        HIShapeOffset(mShape, dx, dy);
    }
}

} // namespace Vantrell
