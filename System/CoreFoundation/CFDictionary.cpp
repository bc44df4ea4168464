// CFDictionary and CFMutableDictionary over a vector of pairs in insertion
// order, found by the key callbacks' hash and equality.
#include "CFRuntime.h"
#include "CFStringObject.h"

#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFString.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {
// Backs the dictionary API with a linear list of hashed entries whose retaining, releasing,
// comparing, hashing and describing are done by callbacks the creator supplies. Public functions
// that take a dictionary pass it through From or FromMutable first, then work on its entry vector,
// where Find decides whether a key is present. Keys are unique, a rule that Add leaves to its
// callers. An entry holds what the retain callbacks returned until it is removed or replaced, and
// lookups hand out those stored pointers without retaining them, so they last only as long as the
// entry does.
const void* RetainValue(CFAllocatorRef, const void* value) {
    return CFRetain(value);
}
// The stored key is the copy, not the caller's string, so changing a mutable string after
// insertion cannot leave an entry whose key no longer matches its saved hash.
const void* CopyStringKey(CFAllocatorRef, const void* value) {
    return CFStringCreateCopy(nullptr, static_cast<CFStringRef>(value));
}
void ReleaseValue(CFAllocatorRef, const void* value) {
    CFRelease(value);
}
Boolean EqualValues(const void* value1, const void* value2) {
    return CFEqual(value1, value2);
}
CFHashCode HashValue(const void* value) {
    return CFHash(value);
}

// Without a describe callback the value may not be an object at all, so its pointer bits are
// printed as a decimal number: a key stored as (void*)7 reads "7".
std::u16string DescribeValue(CFDictionaryCopyDescriptionCallBack describe, const void* value) {
    if (!describe)
        return CFRuntime::FromUTF8(std::to_string(reinterpret_cast<std::uintptr_t>(value)));
    CFStringRef description = describe(value);
    // The text is copied out before the release, because the describe callback returns a string
    // that this function owns.
    std::u16string text = __CFString::From(description, "CFCopyDescription")->mUnits;
    CFRelease(description);
    return text;
}
} // namespace

const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks = {
    0, RetainValue, ReleaseValue, CFCopyDescription, EqualValues, HashValue};
const CFDictionaryKeyCallBacks kCFCopyStringDictionaryKeyCallBacks = {
    0, CopyStringKey, ReleaseValue, CFCopyDescription, EqualValues, HashValue};
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks = {0, RetainValue, ReleaseValue,
                                                                    CFCopyDescription, EqualValues};

// Mutability is enforced by FromMutable only. The methods here do not check it, which lets
// CFDictionaryCreate and CopyOf fill an immutable dictionary before handing it out.
struct __CFDictionary : CFRuntime::Object {
    struct Entry {
        CFHashCode hash;
        const void* key;
        const void* value;
    };

    // The callback tables are copied, so the caller's structs need not outlive the call. A null
    // table becomes one of null callbacks: pointers are then stored unretained and compared by
    // address.
    __CFDictionary(const CFDictionaryKeyCallBacks* keyCallBacks,
                   const CFDictionaryValueCallBacks* valueCallBacks, bool isMutable)
        : Object(CFRuntime::kDictionaryTypeID)
        , mKeyCallBacks(keyCallBacks ? *keyCallBacks : CFDictionaryKeyCallBacks{})
        , mValueCallBacks(valueCallBacks ? *valueCallBacks : CFDictionaryValueCallBacks{})
        , mMutable(isMutable) {}

    ~__CFDictionary() override { RemoveAll(); }

    CFHashCode HashKey(const void* key) const {
        return mKeyCallBacks.hash ? mKeyCallBacks.hash(key)
                                  : static_cast<CFHashCode>(reinterpret_cast<std::uintptr_t>(key));
    }

    // Identical pointers match without a callback. The equal callback runs only when both keys are
    // non-null, so a null key matches nothing but another null key.
    bool KeysEqual(const void* a, const void* b) const {
        return a == b || (mKeyCallBacks.equal && a && b && mKeyCallBacks.equal(a, b));
    }

    bool ValuesEqual(const void* a, const void* b) const {
        return a == b || (mValueCallBacks.equal && a && b && mValueCallBacks.equal(a, b));
    }

    // Scans from the oldest entry, so the cost grows with the count. The saved hash is tested
    // first, which spares the equal callback for most mismatches; equal keys must therefore hash
    // alike or the lookup misses them.
    const Entry* Find(const void* key) const {
        const CFHashCode hash = HashKey(key);
        for (const Entry& entry : mEntries)
            if (entry.hash == hash && KeysEqual(entry.key, key))
                return &entry;
        return nullptr;
    }
    // Shares the const search. Casting the result is sound because this overload is chosen only
    // for a non-const dictionary. The pointer goes stale once the vector grows or erases.
    Entry* Find(const void* key) {
        return const_cast<Entry*>(static_cast<const __CFDictionary*>(this)->Find(key));
    }

    const void* RetainKey(const void* key) const {
        return mKeyCallBacks.retain ? mKeyCallBacks.retain(nullptr, key) : key;
    }
    const void* RetainValue(const void* value) const {
        return mValueCallBacks.retain ? mValueCallBacks.retain(nullptr, value) : value;
    }
    void ReleaseKey(const void* key) const {
        if (mKeyCallBacks.release)
            mKeyCallBacks.release(nullptr, key);
    }
    void ReleaseValue(const void* value) const {
        if (mValueCallBacks.release)
            mValueCallBacks.release(nullptr, value);
    }

    // The key must not be present already, since nothing here looks for it. The hash is taken from
    // the caller's key, while the entry keeps whatever the retain callback returns, possibly a
    // copy that must hash the same.
    void Add(const void* key, const void* value) {
        mEntries.push_back(Entry{HashKey(key), RetainKey(key), RetainValue(value)});
    }

    // Retains the new value before releasing the old one, which may be the
    // same object.
    void Replace(Entry& entry, const void* value) {
        const void* old = entry.value;
        entry.value = RetainValue(value);
        ReleaseValue(old);
    }

    // An existing entry keeps its position and its original key object; only the value changes.
    // The new key is neither retained nor stored in that case.
    void Set(const void* key, const void* value) {
        if (Entry* entry = Find(key))
            Replace(*entry, value);
        else
            Add(key, value);
    }

    void Remove(const void* key) {
        for (auto it = mEntries.begin(); it != mEntries.end(); ++it) {
            if (it->hash == HashKey(key) && KeysEqual(it->key, key)) {
                // The entry is copied out and erased before the release callbacks run, so code
                // they trigger sees a dictionary that no longer has it. The iterator is invalid
                // after the erase, hence the immediate return.
                const Entry removed = *it;
                mEntries.erase(it);
                ReleaseKey(removed.key);
                ReleaseValue(removed.value);
                return;
            }
        }
    }

    void RemoveAll() {
        // Detach first: releasing a value may run code that looks at us.
        std::vector<Entry> entries;
        entries.swap(mEntries);
        for (const Entry& entry : entries) {
            ReleaseKey(entry.key);
            ReleaseValue(entry.value);
        }
    }

    // Insertion order does not matter. With equal counts and unique keys, finding each of this
    // dictionary's keys in the other is enough, and no reverse pass is needed. Keys are matched by
    // the other dictionary's callbacks, values by this one's.
    bool Equal(const Object& other) const override {
        const auto& dictionary = static_cast<const __CFDictionary&>(other);
        if (mEntries.size() != dictionary.mEntries.size())
            return false;
        for (const Entry& entry : mEntries) {
            const Entry* match = dictionary.Find(entry.key);
            if (!match || !ValuesEqual(entry.value, match->value))
                return false;
        }
        return true;
    }

    // Only the count is hashed, so two dictionaries with three pairs each both give 3. That keeps
    // equal dictionaries on equal hashes whatever their order, at the price of many collisions.
    CFHashCode Hash() const override { return static_cast<CFHashCode>(mEntries.size()); }

    // "{ key = value; }", one pair per line.
    std::u16string Description() const override {
        std::u16string text = u"{";
        for (const Entry& entry : mEntries) {
            text += u"\n    " + DescribeValue(mKeyCallBacks.copyDescription, entry.key) + u" = " +
                    DescribeValue(mValueCallBacks.copyDescription, entry.value) + u";";
        }
        return text + (mEntries.empty() ? u"}" : u"\n}");
    }

    const CFDictionaryKeyCallBacks mKeyCallBacks;
    const CFDictionaryValueCallBacks mValueCallBacks;
    const bool mMutable;
    // Kept in insertion order, which is also the order of descriptions,
    // CFDictionaryGetKeysAndValues and CFDictionaryApplyFunction.
    std::vector<Entry> mEntries;
};

namespace {
const __CFDictionary* From(CFDictionaryRef dictionary, const char* function) {
    return CFRuntime::Checked<const __CFDictionary>(dictionary, CFRuntime::kDictionaryTypeID,
                                                    function);
}

// Immutable and mutable dictionaries share one type ID, so the type check alone cannot tell them
// apart and the flag is tested as well.
__CFDictionary* FromMutable(CFMutableDictionaryRef dictionary, const char* function) {
    auto* object =
        CFRuntime::Checked<__CFDictionary>(dictionary, CFRuntime::kDictionaryTypeID, function);
    if (!object->mMutable)
        CFRuntime::Fatal(function, "the dictionary is not mutable");
    return object;
}

// The copy takes over the source's callbacks and retains each key and value through them, so the
// two dictionaries can be released independently. Add can skip the lookup because the source's
// keys are already unique.
__CFDictionary* CopyOf(const __CFDictionary* source, bool isMutable) {
    auto* copy = new __CFDictionary(&source->mKeyCallBacks, &source->mValueCallBacks, isMutable);
    copy->mEntries.reserve(source->mEntries.size());
    for (const auto& entry : source->mEntries)
        copy->Add(entry.key, entry.value);
    return copy;
}
} // namespace

CFTypeID CFDictionaryGetTypeID() {
    return CFRuntime::kDictionaryTypeID;
}

CFDictionaryRef CFDictionaryCreate(CFAllocatorRef, const void** keys, const void** values,
                                   CFIndex numValues, const CFDictionaryKeyCallBacks* keyCallBacks,
                                   const CFDictionaryValueCallBacks* valueCallBacks) {
    // Null arrays are accepted for a count of zero, which gives an empty dictionary.
    if (numValues < 0 || ((!keys || !values) && numValues > 0))
        return nullptr;
    auto* dictionary = new __CFDictionary(keyCallBacks, valueCallBacks, false);
    // Set rather than Add, so duplicates collapse: keys a, b, a with values 1, 2, 3 give two
    // entries, with a first and holding 3.
    for (CFIndex i = 0; i < numValues; ++i)
        dictionary->Set(keys[i], values[i]);
    return dictionary;
}

CFDictionaryRef CFDictionaryCreateCopy(CFAllocatorRef, CFDictionaryRef theDict) {
    return CopyOf(From(theDict, "CFDictionaryCreateCopy"), false);
}

// The capacity argument is ignored; it neither reserves space nor limits growth.
CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex,
                                                 const CFDictionaryKeyCallBacks* keyCallBacks,
                                                 const CFDictionaryValueCallBacks* valueCallBacks) {
    return new __CFDictionary(keyCallBacks, valueCallBacks, true);
}

CFMutableDictionaryRef CFDictionaryCreateMutableCopy(CFAllocatorRef, CFIndex,
                                                     CFDictionaryRef theDict) {
    return CopyOf(From(theDict, "CFDictionaryCreateMutableCopy"), true);
}

CFIndex CFDictionaryGetCount(CFDictionaryRef theDict) {
    return static_cast<CFIndex>(From(theDict, "CFDictionaryGetCount")->mEntries.size());
}

Boolean CFDictionaryContainsKey(CFDictionaryRef theDict, const void* key) {
    return From(theDict, "CFDictionaryContainsKey")->Find(key) != nullptr;
}

// Null means either an absent key or a stored null value; CFDictionaryGetValueIfPresent tells the
// two apart.
const void* CFDictionaryGetValue(CFDictionaryRef theDict, const void* key) {
    const auto* entry = From(theDict, "CFDictionaryGetValue")->Find(key);
    return entry ? entry->value : nullptr;
}

Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef theDict, const void* key,
                                      const void** value) {
    const auto* entry = From(theDict, "CFDictionaryGetValueIfPresent")->Find(key);
    // The output is left untouched when the key is absent, and a null output pointer turns the
    // call into a plain presence test.
    if (entry && value)
        *value = entry->value;
    return entry != nullptr;
}

// Either array may be null to skip it. One that is given must have room for CFDictionaryGetCount
// elements, and the same index in both belongs to the same pair.
void CFDictionaryGetKeysAndValues(CFDictionaryRef theDict, const void** keys, const void** values) {
    const __CFDictionary* dictionary = From(theDict, "CFDictionaryGetKeysAndValues");
    for (std::size_t i = 0; i < dictionary->mEntries.size(); ++i) {
        if (keys)
            keys[i] = dictionary->mEntries[i].key;
        if (values)
            values[i] = dictionary->mEntries[i].value;
    }
}

void CFDictionaryApplyFunction(CFDictionaryRef theDict, CFDictionaryApplierFunction applier,
                               void* context) {
    // A snapshot, so that the applier may not disturb the walk.
    const std::vector<__CFDictionary::Entry> entries =
        From(theDict, "CFDictionaryApplyFunction")->mEntries;
    for (const auto& entry : entries)
        applier(entry.key, entry.value, context);
}

// Does nothing when the key exists, whereas CFDictionarySetValue overwrites and
// CFDictionaryReplaceValue changes existing keys only.
void CFDictionaryAddValue(CFMutableDictionaryRef theDict, const void* key, const void* value) {
    __CFDictionary* dictionary = FromMutable(theDict, "CFDictionaryAddValue");
    if (!dictionary->Find(key))
        dictionary->Add(key, value);
}

void CFDictionarySetValue(CFMutableDictionaryRef theDict, const void* key, const void* value) {
    FromMutable(theDict, "CFDictionarySetValue")->Set(key, value);
}

void CFDictionaryReplaceValue(CFMutableDictionaryRef theDict, const void* key, const void* value) {
    __CFDictionary* dictionary = FromMutable(theDict, "CFDictionaryReplaceValue");
    if (auto* entry = dictionary->Find(key))
        dictionary->Replace(*entry, value);
}

void CFDictionaryRemoveValue(CFMutableDictionaryRef theDict, const void* key) {
    FromMutable(theDict, "CFDictionaryRemoveValue")->Remove(key);
}

void CFDictionaryRemoveAllValues(CFMutableDictionaryRef theDict) {
    FromMutable(theDict, "CFDictionaryRemoveAllValues")->RemoveAll();
}
