// The SQLite data set's cache of live records by key (record ID, owning
// partner). The data set's own rows, nearly all of them, sit in an open
// hash table: a walk of the whole outline, and a merge, look each task up
// several times, and in a large document a lookup that chases nodes costs
// a cache miss per node. The partners' annotations stay ordered, so that
// those of one record are found as a range.
#pragma once

#include "Engine/IDHashMap.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

template <typename Record>
class SQLiteRecordMap {
public:
    using Key = std::pair<std::uint64_t, std::uint64_t>;

    // The record held under the key, or null.
    Record* Find(const Key& key) const {
        if (key.second == 0) {
            if (key.first == 0) {
                return mZero;
            }
            Record* const* found = mOwn.Find(key.first);
            return found == nullptr ? nullptr : *found;
        }
        const auto found = mAnnotations.find(key);
        return found == mAnnotations.end() ? nullptr : found->second;
    }

    // Room for this many of the data set's own records without rehashing.
    void Reserve(std::size_t count) { mOwn.Reserve(count); }

    // The key's slot; a new one holds null until it is set. Valid until the
    // next slot is made.
    Record*& operator[](const Key& key) {
        if (key.second != 0) {
            return mAnnotations[key];
        }
        return key.first == 0 ? mZero : mOwn[key.first];
    }

    // Removes the key only while it holds this record: a newer record may
    // have taken the key over.
    bool Erase(const Key& key, const Record* record) {
        if (key.second == 0) {
            if (Find(key) != record) {
                return false;
            }
            if (key.first == 0) {
                mZero = nullptr;
            } else {
                mOwn.Erase(key.first);
            }
            return true;
        }
        const auto found = mAnnotations.find(key);
        if (found == mAnnotations.end() || found->second != record) {
            return false;
        }
        mAnnotations.erase(found);
        return true;
    }

    // The partners' records of one ID, in partner order.
    std::vector<Record*> AnnotationsOf(std::uint64_t id) const {
        std::vector<Record*> records;
        for (auto it = mAnnotations.lower_bound({id, 1});
             it != mAnnotations.end() && it->first.first == id; ++it) {
            records.push_back(it->second);
        }
        return records;
    }

    // Calls visit(key, record) for every held record; visit must not change
    // the map.
    template <typename Visit>
    void ForEach(Visit visit) const {
        if (mZero != nullptr) {
            visit(Key{0, 0}, mZero);
        }
        mOwn.ForEach([&](std::uint64_t id, Record* record) {
            if (record != nullptr) {
                visit(Key{id, 0}, record);
            }
        });
        for (const auto& [key, record] : mAnnotations) {
            visit(key, record);
        }
    }

private:
    IDHashMap<Record*> mOwn;
    // A row with ID 0 (a damaged file's), which the table never holds.
    Record* mZero = nullptr;
    std::map<Key, Record*> mAnnotations;
};
