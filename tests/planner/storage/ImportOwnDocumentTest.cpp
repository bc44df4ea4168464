// File > Import of a document of ours, SQLite or desktop: it brings the texts
// opening the document brings (control characters, NUL included, and a name
// of any length, which an exchange file from elsewhere cannot give), and a
// place whose location is no place on earth comes in, without the location.
#include "Engine/AppointmentEnumerator.h"
#include "Engine/Context.h"
#include "Engine/InsertExchangeFileErrorHandler.h"
#include "Engine/PlaceEnumerator.h"
#include "Engine/PlaceRecord.h"
#include "Engine/WishRecord.h"
#include "Platform/String.h"
#include "SQLiteDocumentFixture.h"
#include "planner/support/OutlineFixture.h"
#include "storage/DesktopContext.h"
#include "storage/InsertExchangeFileAction.h"
#include "storage/SQLiteContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Notes what the import says it cut, left out or could not read.
class NotingHandler : public InsertExchangeFileErrorHandler {
public:
    void XCalError(const MacFramework::String& wish, const MacFramework::String&,
                   const MacFramework::String&, const MacFramework::String& message) override {
        mSaid.push_back(wish.to_utf8() + ": " + message.to_utf8());
    }
    void NameCut(const MacFramework::String&) override { mSaid.emplace_back("a name cut"); }
    std::vector<std::string> mSaid;
};

MacFramework::String Units(const std::u16string& text) {
    return MacFramework::String(std::basic_string<UniChar>(text.begin(), text.end()));
}

// Every unit of the text, a control character as its number, a long text
// by its length and its last units.
std::string Shown(const MacFramework::String& text) {
    const std::basic_string<UniChar> units(text);
    std::string shown;
    if (units.size() > 40) {
        shown = "(" + std::to_string(units.size()) + " units) ";
    }
    for (std::size_t i = units.size() > 40 ? units.size() - 8 : 0; i < units.size(); ++i) {
        shown += units[i] >= 0x20 && units[i] < 0x7F ? std::string(1, static_cast<char>(units[i]))
                                                     : "<" + std::to_string(units[i]) + ">";
    }
    return shown;
}

// The tasks' names and notes, and the places' names and notes, sorted.
std::string Texts(Context& context) {
    std::vector<std::string> texts;
    for (Wish w = context.FindFirstWish(); w; w = w->Next()) {
        texts.push_back("task " + Shown(w->GetName()) + " / " + Shown(w->GetNotes()));
    }
    for (auto all = context.AllPlaces(); all->IsValid(); all->Next()) {
        texts.push_back("place " + Shown(all->GetPlace()->GetName()) + " / " +
                        Shown(all->GetPlace()->GetNotes()));
    }
    std::sort(texts.begin(), texts.end());
    std::string joined;
    for (const std::string& text : texts) {
        joined += text + "\n";
    }
    return joined;
}

class ImportOwnDocument : public SQLiteDocumentFixture {
protected:
    void SetUp() override {
        SQLiteDocumentFixture::SetUp();
        setenv("TMPDIR", mFolder.c_str(), 1);
    }

    // Tasks and places whose texts hold control characters, NUL among them,
    // a name of 20,000 characters, and a place at latitude minus infinity.
    static void Fill(Context& document) {
        const TestSupport::OutlineFixture outline(document, "Control1 Long2 Plain1");
        outline["Control"]->SetName(Units(std::u16string(u"Con\0trol\x01\x1F", 10)));
        outline["Control"]->SetNotes(Units(u"a\x02note"));
        outline["Long"]->SetName(
            MacFramework::String::UTF8(std::string(20000, 'x') + "the end of a long name"));
        const Place place = document.CreatePlace(Units(u"Pla\x03\x7F"), 0);
        place->SetNotes(Units(u"\x04"));
        place->SetLocation(-std::numeric_limits<double>::infinity(), 3.0);
        outline["Plain"]->SetWishPlaceID(place->GetPlaceID());
    }

    // The document as opening it shows it.
    static std::string Opened(const std::filesystem::path& path) {
        if (path.extension() == ".mwd") {
            DesktopContext opened(false);
            opened.LoadMWDFile(path);
            return Texts(opened);
        }
        SQLiteContext opened(path.c_str(), false);
        return Texts(opened);
    }
};

TEST_F(ImportOwnDocument, ItsTextsComeInAsOpeningShowsThem) {
    // The SQLite document keeps its control characters; the desktop
    // document's reading leaves them out.
    const struct {
        const char* mName;
        const char* mOpened;
    } cases[] = {
        {"Own.mwsql", "task Con<0>trol<1><31> / a<2>note\n"},
        {"Own.mwd", "task Control / anote\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mName);
        const std::filesystem::path path = PathOf(c.mName);
        if (path.extension() == ".mwd") {
            DesktopContext document(false);
            Fill(document);
            document.WriteMWDFile(path);
        } else {
            SQLiteContext document(path.c_str(), false);
            Fill(document);
        }
        const std::string opened = Opened(path);
        EXPECT_NE(opened.find(c.mOpened), std::string::npos) << opened;

        DesktopContext document(false);
        NotingHandler handler;
        document.Perform(std::make_unique<InsertExchangeFileAction>(document, path, handler));
        EXPECT_EQ(Texts(document), opened);
        EXPECT_EQ(handler.mSaid, std::vector<std::string>{});
        // The place came in, without the location no place on earth has.
        const Place place = document.FindPlaceByAlphabeticIndex(0);
        ASSERT_TRUE(place);
        EXPECT_FALSE(place->HasLocation());
    }
}

// The limits of an exchange file from elsewhere stay: its long name is cut,
// and said, and a control character cannot be written in it.
TEST_F(ImportOwnDocument, AnExchangeFileStillHasItsLimits) {
    DesktopContext source(false);
    Fill(source);
    source.WriteExchangeFile(PathOf("Own.mwe"), true);
    DesktopContext document(false);
    NotingHandler handler;
    document.Perform(
        std::make_unique<InsertExchangeFileAction>(document, PathOf("Own.mwe"), handler));
    const std::string texts = Texts(document);
    EXPECT_NE(texts.find("task (10000 units) xxxxxxxx"), std::string::npos) << texts;
    EXPECT_NE(texts.find("task Control / anote"), std::string::npos) << texts;
    EXPECT_EQ(handler.mSaid, std::vector<std::string>{"a name cut"});
}

} // namespace
