// The SQLite data set's cache of live records by key (record ID, owning
// partner). The data set's own rows, nearly all of them, sit in a hash
// table: a walk of the whole outline looks each task up several times, and
// a tree of a large document costs a cache miss per level. The partners'
// annotations stay ordered, so that those of one record are found as a
// range.
#pragma once

#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

template <typename Record>
class SQLiteRecordMap {
public:
    using Key = std::pair<std::uint64_t, std::uint64_t>;

    // The record held under the key, or null.
    Record* Find(const Key& key) const {
        if (key.second == 0) {
            const auto found = mOwn.find(key.first);
            return found == mOwn.end() ? nullptr : found->second;
        }
        const auto found = mAnnotations.find(key);
        return found == mAnnotations.end() ? nullptr : found->second;
    }

    // Room for this many of the data set's own records without rehashing.
    void Reserve(std::size_t count) { mOwn.reserve(count); }

    // The key's slot; a new one holds null until it is set.
    Record*& operator[](const Key& key) {
        return key.second == 0 ? mOwn[key.first] : mAnnotations[key];
    }

    // Removes the key only while it holds this record: a newer record may
    // have taken the key over.
    bool Erase(const Key& key, const Record* record) {
        if (key.second == 0) {
            const auto found = mOwn.find(key.first);
            if (found == mOwn.end() || found->second != record) {
                return false;
            }
            mOwn.erase(found);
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
        for (const auto& [id, record] : mOwn) {
            visit(Key{id, 0}, record);
        }
        for (const auto& [key, record] : mAnnotations) {
            visit(key, record);
        }
    }

private:
    std::unordered_map<std::uint64_t, Record*> mOwn;
    std::map<Key, Record*> mAnnotations;
};
