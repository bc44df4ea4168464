// Owners of HIShapes: Shape holds an immutable shape, MutableShape a mutable
// one. Each releases its reference when destroyed.
#pragma once

#include <Carbon/HIShape.h>

namespace Vantrell {

class MutableShape;

class Shape {
public:
    // An empty shape.
    Shape();
    // Shares the shape, with a reference of its own.
    Shape(const Shape& other);
    // An immutable copy of the mutable shape.
    Shape(const MutableShape& other);
    Shape(const CGRect& rect);
    Shape(RgnHandle region);
    // Takes over the caller's reference.
    Shape(HIShapeRef shape);
    ~Shape();
    Shape& operator=(const Shape& other);

    // A Shape that adds a reference of its own.
    static Shape Retain(HIShapeRef shape);
    // A Shape that takes over the caller's reference.
    static Shape AlreadyRetained(HIShapeRef shape);

    HIShapeRef Get() const { return mShape; }
    operator HIShapeRef() const { return mShape; }

private:
    HIShapeRef mShape;
};

class MutableShape {
public:
    MutableShape();
    // Takes over the caller's reference.
    MutableShape(HIMutableShapeRef shape);
    // A mutable copy.
    MutableShape(const Shape& shape);
    ~MutableShape();
    MutableShape(const MutableShape&) = delete;
    MutableShape& operator=(const MutableShape&) = delete;

    static MutableShape Retain(HIMutableShapeRef shape);
    static MutableShape AlreadyRetained(HIMutableShapeRef shape);

    // Becomes the rectangle.
    MutableShape& operator=(const CGRect& rect);
    // Adds the rectangle.
    MutableShape& operator+=(const CGRect& rect);
    void OffsetBy(float dx, float dy);

    HIMutableShapeRef Get() const { return mShape; }
    operator HIMutableShapeRef() const { return mShape; }

private:
    HIMutableShapeRef mShape;
};

} // namespace Vantrell
