// What the program tells a person about documents that another program may
// have open too: the question asked before a document opens whose file
// another program holds (or whose lock cannot be taken), and the notice at
// start when this copy of the program cannot take documents from the copies
// started after it.
#pragma once

#include <memory>

namespace VantPlatform {
class DocumentLock;
class FileSpecification;
} // namespace VantPlatform

namespace Vantrell::Merrow::Interface {

enum class DocumentAccess { kWritable, kReadOnly, kNotOpened };

// Takes the lock of a document about to be opened for writing, into lock:
// kWritable. When another program holds it, or its lock cannot be taken,
// the person is told so in an alert and chooses to open it read-only
// (kReadOnly) or not at all (kNotOpened: Cancel, Escape or the close key).
DocumentAccess HoldForOpening(const VantPlatform::FileSpecification& file,
                              std::shared_ptr<VantPlatform::DocumentLock>& lock);

// When the program does not listen for the documents of its later copies
// (something stands where it listens), says so in an alert, once, with
// what follows from it.
void TellWhenDocumentsAreNotHandedOver();

} // namespace Vantrell::Merrow::Interface
