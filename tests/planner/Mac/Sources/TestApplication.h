// The application object of the scripting tests: it resolves documents and
// windows by their unique IDs, as the application does.
#pragma once

#include "Interface/AppleEvents/AECoordinator.h"
#include "Interface/Documents/Document.h"
#include "Interface/Windows/Window.h"

#include <CoreServices/AEDataModel.h>

#include <cstdint>

// Turns an object specifier's unique ID into a live document or window, leaving other element
// classes to the base lookup.
class TestApplication : public AppleEventWrappers::AECoordinator {
public:
    std::uint32_t GetAppleEventObjectClass() const override { return 'capp'; }
    Object* FindElementByID(std::uint32_t elementClass, const AEDesc* id) override {
        if (elementClass != 'docu' && elementClass != 'cwin') {
            return Object::FindElementByID(elementClass, id);
        }
        // Stays 0 when the coercion fails, so the lookup then runs with ID 0.
        std::int32_t number = 0;
        AEDesc coerced{typeNull, nullptr};
        if (AECoerceDesc(id, typeSInt32, &coerced) == noErr) {
            AEGetDescData(&coerced, &number, sizeof number);
            AEDisposeDesc(&coerced);
        }
        // Restores the unsigned ID bit for bit: -1 becomes 4294967295.
        const auto unique = static_cast<std::uint32_t>(number);
        // The cast gives both branches one type, since the conditional can't combine two unrelated
        // class pointers.
        return elementClass == 'docu'
                   ? static_cast<Object*>(
                         MacFramework::Document::GetDocumentByApplescriptID(unique))
                   : MacFramework::Window::FindByApplescriptID(unique);
    }
};
