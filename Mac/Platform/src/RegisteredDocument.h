// The one registry of the program's open documents, in the order they were
// opened. The framework's document class and every interface that something
// outside the user needs of a document (phone sync, scripting) derive
// virtually from RegisteredDocument, so a document class that implements
// several of them is registered once and each finds it through the same
// list. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

namespace MacFramework {

class RegisteredDocument {
public:
    RegisteredDocument(const RegisteredDocument&) = delete;
    RegisteredDocument& operator=(const RegisteredDocument&) = delete;

    // Every registered document in the order they were created.
    static const std::vector<RegisteredDocument*>& AllRegisteredDocuments();
    // Changes whenever a document opens or closes, so that a list kept from
    // the registry knows when to be taken again.
    static std::uint64_t GetGeneration();

    // The registered documents that implement the interface, in creation
    // order.
    template <class Interface>
    static std::vector<Interface*> AllOf() {
        std::vector<Interface*> found;
        for (RegisteredDocument* document : AllRegisteredDocuments()) {
            if (auto* match = dynamic_cast<Interface*>(document)) {
                found.push_back(match);
            }
        }
        return found;
    }

protected:
    // Enters the list.
    RegisteredDocument();
    // Leaves it.
    virtual ~RegisteredDocument();
};

} // namespace MacFramework
