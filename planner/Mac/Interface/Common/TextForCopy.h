// The text a field shows, stored into its record for a copy of the document
// (the auto-save) while the person is still typing it: quietly, without a
// notice or an undo step, so that the field keeps its text, its caret and
// its typing. The record takes the data set's current modification stamp
// with it, so that a sync from the copy sees the change.
#pragma once

#include "Platform/String.h"

#include <cstdint>
#include <functional>

namespace Vantrell::Merrow::Interface {

// Get and Store are the record's getter and raw store of the text. Returns
// what puts the text and the stamp back; empty when the record holds the
// text already.
template <auto Get, auto Store, typename Reference>
std::function<void()> StoreTextForCopy(const Reference& record, const MacFramework::String& text,
                                       std::uint32_t stamp) {
    auto* raw = record.Get();
    const MacFramework::String old = (raw->*Get)();
    if (text == old) {
        return {};
    }
    const std::uint32_t oldStamp = raw->GetModificationStamp();
    (raw->*Store)(text);
    raw->StoreModificationStamp(stamp);
    return [record, old, oldStamp] {
        auto* restored = record.Get();
        (restored->*Store)(old);
        restored->StoreModificationStamp(oldStamp);
    };
}

} // namespace Vantrell::Merrow::Interface
