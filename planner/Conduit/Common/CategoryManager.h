// Vantrell::HotSync::CategoryManager: the categories of another
// application's handheld database, kept in the category part that opens its
// application info block (a renamed mask, 16 names of 16 bytes, 16 IDs, the
// last ID given). The rest of the block belongs to the application and goes
// back unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class PalmDBHandle;

namespace Vantrell::HotSync {

class CategoryManager {
public:
    static constexpr std::size_t kCategoryPartSize = 276;
    static constexpr unsigned short kCategoryCount = 16;
    // The longest name a slot holds, in bytes.
    static constexpr std::size_t kMaxNameBytes = 15;
    // CategoryIndexForName's answer when no slot can be had.
    static constexpr unsigned short kNoCategory = 255;

    CategoryManager();
    // The category pointer points into this object's block.
    CategoryManager(const CategoryManager&) = delete;
    CategoryManager& operator=(const CategoryManager&) = delete;

    // Reads the application info block. A Sync Manager failure throws
    // SyncErrorCodeException, as does (0x4012) a block too short to hold the
    // categories.
    void ReadCategoriesFromPalm(PalmDBHandle& database);
    // When read and changed, writes the whole block back; a failure throws
    // SyncErrorCodeException.
    void WriteCategoriesToPalm(PalmDBHandle& database);

    // The slot's name, empty when not read. A slot above 15 throws
    // StorableObject::DataFormatError.
    std::string CategoryGetName(unsigned short index) const;
    // An empty name frees the slot; a free slot gets a new category ID. The
    // name is cut to 15 bytes before a character that would cross them. The
    // slot's renamed bit is set (cleared when freed). Nothing when not read;
    // a slot above 15 throws StorableObject::DataFormatError.
    void CategorySetName(unsigned short index, std::string name);
    // The slot of the name (cut as CategorySetName cuts it): the first slot
    // of that name, else the first free slot, else the first of slots 1 to
    // 15 that holds no records, named for it; kNoCategory when none can be
    // had or when not read.
    unsigned short CategoryIndexForName(PalmDBHandle& database, std::string name);

    bool IsChanged() const { return mChanged; }
    const std::vector<std::uint8_t>& GetBlock() const { return mBlock; }

private:
    // A category ID that no slot has, after the last one given; recorded as
    // the last one given.
    std::uint8_t NewCategoryID();
    void SetRenamed(unsigned short index, bool renamed);
    void StoreName(unsigned short index, const std::string& name);

    std::vector<std::uint8_t> mBlock;
    bool mChanged = false;
    std::uint8_t* mCategories = nullptr;
};

} // namespace Vantrell::HotSync
