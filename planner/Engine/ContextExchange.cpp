// The exchange file of a data set: writing the outline and the places, and
// inserting a file's tasks and places.
#include "Engine/Context.h"

#include "Engine/ExchangeNamespaces.h"
#include "Engine/ExchangeReading.h"
#include "Engine/InsertExchangeFileErrorHandler.h"
#include "Engine/OutlineWalk.h"
#include "Engine/PlaceNameLessThan.h"
#include "Engine/PlaceRecord.h"
#include "Engine/Transaction.h"
#include "Engine/WishRecord.h"
#include "Engine/XMLOutputFlags.h"
#include "Platform/FileSpecification.h"
#include "Platform/FileType.h"
#include "Platform/SaveFileSafely.h"

#include <VantXML/FileOutputStream.h>
#include <VantXML/XMLReader.h>
#include <VantXML/XMLWriter.h>

#include <algorithm>
#include <string>

using namespace Vantrell::Merrow;

namespace {

// Passes on what the reader cannot take, each cut name but the first of the
// file excepted: asked about once, the person's answer holds for the rest,
// where a file of thousands of long names would ask thousands of times.
class FirstNameCutOnly : public InsertExchangeFileErrorHandler {
public:
    // Keeps a reference only, so the wrapped handler must outlive this object.
    explicit FirstNameCutOnly(InsertExchangeFileErrorHandler& handler)
        : mHandler(handler) {}
    void XCalError(const MacFramework::String& wishName, const MacFramework::String& elementName,
                   const MacFramework::String& text, const MacFramework::String& message) override {
        mHandler.XCalError(wishName, elementName, text, message);
    }
    void EventLeftOut(const MacFramework::String& wishName, const MacFramework::String& elementName,
                      const MacFramework::String& text,
                      const MacFramework::String& message) override {
        mHandler.EventLeftOut(wishName, elementName, text, message);
    }
    void ValueRounded(const MacFramework::String& wishName, const MacFramework::String& elementName,
                      const MacFramework::String& text,
                      const MacFramework::String& message) override {
        mHandler.ValueRounded(wishName, elementName, text, message);
    }
    void PlacesJoined(const MacFramework::String& placeName) override {
        mHandler.PlacesJoined(placeName);
    }
    void NameCut(const MacFramework::String& name) override {
        // The flag belongs to the object, and InsertExchangeFile makes a new one on each call, so
        // the next file asks again.
        if (!mNameCut) {
            mNameCut = true;
            mHandler.NameCut(name);
        }
    }
    void TasksMovedUp(std::uint32_t count) override { mHandler.TasksMovedUp(count); }
    void ReadingEnded() override { mHandler.ReadingEnded(); }
    void ReadingFile(std::uint64_t bytes) override { mHandler.ReadingFile(bytes); }
    void TaskRead(std::uint64_t bytesTaken) override { mHandler.TaskRead(bytesTaken); }

private:
    InsertExchangeFileErrorHandler& mHandler;
    bool mNameCut = false;
};

// Gathers the writer's many small writes into large ones for the file.
class BufferedFileOutput : public VantXML::OutputStream {
public:
    explicit BufferedFileOutput(VantXML::OutputStream& file)
        : mFile(file) {
        // Reserved once: WriteData never lets the buffer grow beyond kSize, so appending does not
        // allocate again.
        mBuffer.reserve(kSize);
    }
    void WriteData(const char* data, std::uint32_t length) override {
        // What is held goes out first, which keeps the bytes in order. With 65,000 bytes held,
        // 1,000 more would make 66,000, above the 65,536 of kSize: the 65,000 are written and the
        // 1,000 buffered. A block of kSize or more skips the buffer and goes straight to the file.
        if (mBuffer.size() + length > kSize) {
            Flush();
        }
        if (length >= kSize) {
            mFile.WriteData(data, length);
        } else {
            mBuffer.append(data, length);
        }
    }
    // Throws what the file throws; call before declaring the save done.
    void Flush() {
        // There is no flush on destruction, so bytes still held when the object goes away do not
        // reach the file.
        if (!mBuffer.empty()) {
            mFile.WriteData(mBuffer.data(), static_cast<std::uint32_t>(mBuffer.size()));
            mBuffer.clear();
        }
    }

private:
    static constexpr std::size_t kSize = 1 << 16;
    VantXML::OutputStream& mFile;
    std::string mBuffer;
};

} // namespace

void Context::WriteExchangeFile(const std::filesystem::path& path, bool wholeDocument) {
    VantPlatform::SaveFileSafely save(VantPlatform::FileSpecification(path.parent_path()),
                                      MacFramework::String::UTF8(path.filename().string()),
                                      VantPlatform::FileType::MerrowExchangeFile());
    {
        // The inner block ends the life of writer, buffer and file, in that order, before the save
        // is declared successful. An exception on the way skips SaveWasSuccessful.
        VantXML::FileOutputStream file(&save.GetNewFile().GetFSRef());
        BufferedFileOutput stream(file);
        VantXML::XMLWriter writer(stream, VantXML::TextEncoding::UTF8());
        WriteExchangeFile(writer, wholeDocument);
        writer.EndDocument();
        // Must follow the last call on the writer, whose final output may still sit in the buffer.
        stream.Flush();
    }
    save.SaveWasSuccessful();
}

void Context::WriteExchangeFile(VantXML::XMLWriter& writer, bool wholeDocument,
                                std::uint32_t flags) {
    writer.StartDocument("1.0", "UTF-8", "yes");
    writer.StartElement(nullptr, "merrow-exchange", kExchangeNamespace);
    writer.StartAttribute("xmlns", kXCalPrefix, nullptr);
    writer << kXCalNamespace;
    writer.EndAttribute();
    writer.WriteAttribute("prodid", kExchangeProductID);
    writer.StartElement("outline");
    std::vector<Place> places;
    const Wish selected = GetSelectedWish();
    // Without a selection the whole document is written, even when wholeDocument is false.
    if (!wholeDocument && selected) {
        selected->WriteXML(writer, kXMLOutputHead | flags);
        // The selected task was written by the one WriteXML call above; this walk writes nothing.
        // It only gathers the places used from the selected task up to the next section, or up to
        // the end of the outline when no section follows.
        const Wish end = selected->NextExistingSection();
        for (OutlineWalk wish(selected); wish && *wish != end; wish.MoveTo(wish->NextExisting())) {
            // Only IDs above kPlaceAnyOpen are looked up as places. Each place is listed once,
            // however many tasks use it.
            if (wish->GetPlaceID() > kPlaceAnyOpen) {
                Place place = FindPlace(wish->GetPlaceID());
                if (place && std::find(places.begin(), places.end(), place) == places.end()) {
                    places.push_back(place);
                }
            }
        }
        // Sorted by name, as the other branch gets its places by their alphabetic index.
        std::stable_sort(places.begin(), places.end(), PlaceNameLessThan());
    } else {
        for (OutlineWalk wish(FindFirstExistingWish()); wish;
             wish.MoveTo(wish->NextExistingSection())) {
            wish->WriteXML(writer, kXMLOutputHead | flags);
        }
        const std::uint16_t count = CountExistingPlaces();
        for (std::uint16_t i = 0; i < count; ++i) {
            places.push_back(FindPlaceByAlphabeticIndex(i));
        }
    }
    writer.EndElement();
    // A file without places has no such element at all, rather than an empty one.
    if (!places.empty()) {
        writer.StartElement("places");
        for (const Place& place : places) {
            place->WriteXML(writer, flags, places);
        }
        writer.EndElement();
    }
    writer.EndElement();
    writer.EndDocument();
}

void Context::InsertExchangeFile(VantXML::XMLReader& reader, std::vector<Place>& places,
                                 std::vector<Wish>& wishes,
                                 InsertExchangeFileErrorHandler& fileHandler) {
    // The form for ordinary callers, with kLongestImportedName as the limit for names.
    InsertExchangeFile(reader, places, wishes, fileHandler, kLongestImportedName);
}

void Context::InsertExchangeFile(VantXML::XMLReader& reader, std::vector<Place>& places,
                                 std::vector<Wish>& wishes,
                                 InsertExchangeFileErrorHandler& fileHandler,
                                 std::size_t longestName) {
    FirstNameCutOnly handler(fileHandler);
    // The caller's vectors may already hold entries. These marks separate them from what this
    // import adds, and only the latter is destroyed on failure.
    const std::size_t firstPlace = places.size();
    const std::size_t firstWish = wishes.size();
    // One transaction for the whole import: a database store would otherwise
    // commit each of the many writes a task takes on its own.
    const std::unique_ptr<Vantrell::Merrow::Transaction> transaction = NewTransaction();
    // Both batches hold back announcements until the tasks are complete. They are declared after
    // the transaction, so they also end before it.
    ToplevelColorBatch colors(*this);
    WishScheduleBatch schedules(*this);
    try {
        reader.MoveToContent();
        // Must be asked before ReadStartElement moves the reader past the root; the same goes for
        // the prodid attribute below.
        const bool emptyRoot = reader.IsStartElement() && reader.IsEmptyElement();
        const bool ownFile = VantXML::XMLReader::Equals(
            reader.GetAttribute("prodid", kExchangeNamespace), kExchangeProductID);
        std::uint32_t movedUp = 0;
        reader.ReadStartElement("merrow-exchange", kExchangeNamespace);
        // Ends at the first node that is not an element, normally the end tag of the root. An
        // empty root has no content or end tag, so both this loop and ReadEndElement are left out
        // for it.
        while (!emptyRoot && reader.MoveToContent() == VantXML::XMLReader::kNodeElement) {
            const bool isPlaces = IsElement(reader, kExchangeNamespace, "places");
            const bool isOutline = IsElement(reader, kExchangeNamespace, "outline");
            // The order of the tests matters: for an unknown element IsNotEmptyElementRead is not
            // called, so Skip still finds the reader at its start and passes over it whole.
            if (!(isPlaces || isOutline) || !reader.IsNotEmptyElementRead()) {
                if (!(isPlaces || isOutline)) {
                    reader.Skip();
                }
                continue;
            }
            if (isPlaces) {
                while (reader.MoveToSubElement()) {
                    if (!IsElement(reader, kExchangeNamespace, "place")) {
                        reader.Skip();
                        continue;
                    }
                    const MacFramework::String name =
                        ToString(reader.GetAttribute("name", kExchangeNamespace));
                    // Places are matched by name, so importing a file does not create a second
                    // place beside one of the same name.
                    Place place = FindPlace(name);
                    if (!place) {
                        place = CreatePlace(name, 0);
                        places.push_back(place);
                    }
                    // Only a place added by this import takes its details from the file. One that
                    // the data set had before keeps its own, and its element is skipped.
                    if (std::find(places.begin() + firstPlace, places.end(), place) !=
                        places.end()) {
                        place->ReadXML(reader, places, ownFile);
                    } else {
                        reader.Skip();
                    }
                }
            } else {
                // The first task is created with the selected task as its predecessor and each
                // further one with the task before it. With A selected, a file holding X and Y
                // gives A, X, Y.
                Wish previous = GetSelectedWish();
                while (reader.MoveToSubElement()) {
                    if (!IsElement(reader, kExchangeNamespace, "task")) {
                        reader.Skip();
                        continue;
                    }
                    Wish wish = CreateWish(MacFramework::String(), previous, 0);
                    // Noted before it is read: if ReadXML throws, the cleanup below must find the
                    // half-read task too.
                    wishes.push_back(wish);
                    movedUp += wish->ReadXML(reader, places, handler, ownFile, longestName);
                    previous = wish;
                }
            }
        }
        if (!emptyRoot) {
            reader.ReadEndElement();
        }
        // Whatever follows the root must still be well formed.
        while (reader.Read()) {
        }
        // Reported once with the total for the file, and only after everything has been read.
        if (movedUp > 0) {
            handler.TasksMovedUp(movedUp);
        }
        handler.ReadingEnded();
    } catch (const StopInsertingExchangeFile&) {
        // The user stopped the import: what it inserted so far stays.
        schedules.Finish();
        colors.Finish();
        transaction->Commit();
        return;
    } catch (...) {
        // Nothing of a failed import stays: the caller cannot undo an
        // action whose Do failed.
        for (std::size_t i = wishes.size(); i-- > firstWish;) {
            wishes[i]->Destroy();
        }
        for (std::size_t i = places.size(); i-- > firstPlace;) {
            places[i]->Destroy();
        }
        // The caller gets its vectors back with just the entries it passed in. The batches are not
        // finished on this path, so the pending schedule changes are dropped by the destructor.
        wishes.resize(firstWish);
        places.resize(firstPlace);
        throw;
    }
    // Only now do listeners hear of the new schedules, once for each task, when all tasks and
    // places have been read.
    schedules.Finish();
    colors.Finish();
    transaction->Commit();
}
