// The Drag Manager's reference to a drag under way; the drag calls come with
// drag and drop.
#pragma once

typedef struct OpaqueDragRef* DragRef;
