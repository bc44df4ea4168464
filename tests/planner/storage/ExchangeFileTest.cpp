// The exchange file: its golden form, its schema checked by xmllint, the
// round trip over generated documents, reading errors that leave the data
// set as it was, the undoable insert and the conversion of own files.
#include "Engine/ByteIOStream.h"
#include "Engine/Context.h"
#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/InsertExchangeFileErrorHandler.h"
#include "Engine/PlaceRecord.h"
#include "Engine/VectorOutputStream.h"
#include "Engine/WishRecord.h"
#include "Engine/XMLOutputFlags.h"
#include "Platform/ActionQueue.h"
#include "Platform/EndRequest.h"
#include "STL/AppointmentRecord.h"
#include "Support/ScopedTimeZone.h"
#include "Support/ScratchFolder.h"
#include "Support/TestData.h"
#include "planner/support/OutlineFixture.h"
#include "planner/support/WishRecorder.h"
#include "storage/ConvertToMWE.h"
#include "storage/DesktopContext.h"
#include "storage/InsertExchangeFileAction.h"
#include "storage/SQLiteContext.h"

#include <CoreServices/FilesFaultInjection.h>
#include <MacErrors.h>
#include <VantXML/StringInputStream.h>
#include <VantXML/StringOutputStream.h>
#include <VantXML/XMLException.h>
#include <VantXML/XMLReader.h>
#include <VantXML/XMLWriter.h>

#include <gtest/gtest.h>

#include <random>
#include <sys/stat.h>
#include <unistd.h>

using MacFramework::String;

namespace {

const Time kNow = Date(2008, 1, 10, 12, 0);

std::string Export(Context& context, bool whole = true, std::uint32_t flags = 0) {
    VantXML::StringOutputStream output;
    {
        VantXML::XMLWriter writer(output, VantXML::TextEncoding::UTF8());
        context.WriteExchangeFile(writer, whole, flags);
    }
    return output.GetText();
}

std::string Bytes(DesktopContext& context) {
    VectorOutputStream stream;
    context.Write(stream);
    return std::string(stream.GetData().begin(), stream.GetData().end());
}

struct Handler : InsertExchangeFileErrorHandler {
    void XCalError(const String&, const String& element, const String& text,
                   const String& message) override {
        errors.push_back(element.to_utf8() + "=" + text.to_utf8());
        messages.push_back(message.to_utf8());
        if (throwAt != 0 && errors.size() == throwAt) {
            throw std::runtime_error("stopped");
        }
    }
    std::vector<std::string> errors;
    // What a person reads of each problem.
    std::vector<std::string> messages;
    std::size_t throwAt = 0;
};

void Import(Context& context, const std::string& text, std::vector<Place>& places,
            std::vector<Wish>& wishes, InsertExchangeFileErrorHandler& handler) {
    VantXML::StringInputStream input(text);
    VantXML::XMLReader reader(input, VantXML::TextEncoding::UTF8());
    reader.mSkipWhitespace = 1;
    context.InsertExchangeFile(reader, places, wishes, handler);
}

void Import(Context& context, const std::string& text) {
    std::vector<Place> places;
    std::vector<Wish> wishes;
    Handler handler;
    Import(context, text, places, wishes, handler);
}

std::string Document(const std::string& outline, const std::string& places = "") {
    return "<?xml version=\"1.0\"?><merrow-exchange "
           "xmlns=\"http://www.vantrell.com/ns/merrow-exchange/1\" "
           "xmlns:xcal=\"urn:ietf:params:xml:ns:xcal\"><outline>" +
           outline + "</outline>" + (places.empty() ? "" : "<places>" + places + "</places>") +
           "</merrow-exchange>";
}

// Well formed and valid against the format's schema, by libxml2.
void ExpectValid(const std::filesystem::path& folder, const std::string& text) {
    if (std::system("xmllint --version >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
    }
    const std::filesystem::path file = folder / "checked.mwe";
    std::ofstream(file, std::ios::binary) << text;
    const std::string command = "xmllint --noout --relaxng '" +
                                TestDataPath("exchange/merrow-exchange.rng").string() + "' '" +
                                file.string() + "' 2>" + (folder / "xmllint.txt").string();
    std::ifstream report(folder / "xmllint.txt");
    EXPECT_EQ(std::system(command.c_str()), 0)
        << std::string(std::istreambuf_iterator<char>(report), {});
}

Context::Appointment AddAppointment(Context& context, Wish wish, Time start, bool specific,
                                    Minutes duration) {
    wish->SetWishScheduleType(kScheduleByCalendar);
    auto appointment = context.CreateAppointment(wish->GetWishID(), start, specific, 0);
    appointment->SetDuration(duration);
    return appointment;
}

class ExchangeFile : public ScratchFolder {
protected:
    FixedClock mClock{kNow};
    DesktopContext mContext{false};
};

// A small document holding every part of the format.
void BuildSample(DesktopContext& context) {
    TestSupport::OutlineFixture outline(context, "Home1 Garden2 Weed3 Work1 Plan2 Errands1");
    Place office = context.CreatePlace(String::UTF8("Office"), 0);
    Place gym = context.CreatePlace(String::UTF8("Gym"), 0);
    Place cellar = context.CreatePlace(String::UTF8("Cellar"), 0);
    Hours hours;
    hours.SetAlwaysClosed();
    hours.SetRange(1, 5, 9 * 60, 17 * 60, true);
    hours.SetRange(3, 3, 12 * 60, 13 * 60, false);
    office->SetHours(hours);
    Hours late;
    late.SetAlwaysClosed();
    late.SetRange(0, 0, 20 * 60, 1440, true);
    gym->SetHours(late);
    gym->SetNotes(String::UTF8("Bring a towel & <shoes>"));
    gym->AddIncludedPlace(office->GetPlaceID());
    gym->SetLocation(52.5, 13.25);
    gym->SetRadius(120.0);
    Hours closed;
    closed.SetAlwaysClosed();
    cellar->SetHours(closed);

    Wish home = outline["Home"];
    home->SetWishImportance(0.5);
    home->SetWishIsStaged(true);
    home->SetWishPlaceID(office->GetPlaceID());
    home->SetWishScheduleType(kScheduleRoutinely);
    home->SetWishLeadTime(-15);
    home->SetWishPeriod(7 * 1440);
    Wish garden = outline["Garden"];
    garden->SetWishPlaceID(kPlaceAnywhere);
    garden->SetCreditIncrement(2.0);
    garden->SetWishIsDone(true);
    garden->SetWishLastDone(Date(2008, 1, 9, 18, 30));
    garden->SetNotes(String::UTF8("Roses\nand tulips \xF0\x9F\x8C\xB7"));
    Wish weed = outline["Weed"];
    weed->SetWishScheduleType(kScheduleByDueDate);
    weed->SetWishScheduledTime(Date(2008, 2, 1, 9, 0));
    weed->SetName(String::UTF8("Weed \x01 bed"));

    Wish work = outline["Work"];
    work->SetWishPlaceID(gym->GetPlaceID());
    auto allDay = AddAppointment(context, work, Date(2008, 1, 15, 0, 0), false, 60);
    (void)allDay;
    auto weekly = AddAppointment(context, work, Date(2008, 1, 14, 9, 30), true, 90);
    weekly->SetRecurrence(
        String::UTF8("FREQ=WEEKLY;UNTIL=20080331;INTERVAL=2;BYDAY=MO,WE;WKST=MO"));
    weekly->AddException(Date(2008, 1, 28, 0, 0));
    auto lastFriday = AddAppointment(context, work, Date(2008, 1, 25, 23, 0), true, 60);
    lastFriday->SetRecurrence(String::UTF8("FREQ=MONTHLY;BYDAY=-1FR"));
    auto byDate = AddAppointment(context, work, Date(2008, 1, 3, 8, 0), true, -15);
    byDate->SetRecurrence(String::UTF8("FREQ=MONTHLY;INTERVAL=3"));
    auto yearly = AddAppointment(context, work, Date(2008, 2, 29, 0, 0), false, 1440);
    yearly->SetRecurrence(String::UTF8("FREQ=YEARLY"));
    auto daily = AddAppointment(context, work, Date(2008, 1, 10, 7, 0), true, 0);
    daily->SetRecurrence(String::UTF8("FREQ=DAILY"));
    work->SetWishLastDone(Date(2008, 1, 9, 7, 0));
}

TEST_F(ExchangeFile, SampleMatchesTheGoldenFileAndTheSchema) {
    BuildSample(mContext);
    const std::string text = Export(mContext);
    const std::string path = TestDataPath("exchange/sample.mwe").string();
    if (std::getenv("MERROW_REGENERATE_GOLDEN") != nullptr) {
        std::ofstream(path, std::ios::binary) << text;
    }
    EXPECT_EQ(text, Read(path));
    ExpectValid(mFolder, text);
}

TEST_F(ExchangeFile, SelectionExportCarriesItsSectionAndItsPlacesOnly) {
    BuildSample(mContext);
    mContext.Select(mContext.FindWishByName("Garden"));
    const std::string text = Export(mContext, false);
    EXPECT_NE(text.find("Garden"), std::string::npos);
    EXPECT_EQ(text.find("Home"), std::string::npos);
    EXPECT_EQ(text.find("<places>"), std::string::npos) << "Garden's section uses no place";
    ExpectValid(mFolder, text);
}

TEST_F(ExchangeFile, PlacesWithoutTasksWriteAnEmptyOutline) {
    mContext.CreatePlace(String::UTF8("Lab"), 0);
    const std::string text = Export(mContext);
    EXPECT_NE(text.find("<outline/>"), std::string::npos);
    DesktopContext other(false);
    Import(other, text);
    EXPECT_TRUE(other.FindPlace(String::UTF8("lab")));
}

// Documents drawn at random; each run draws the same ones.
class DocumentGenerator {
public:
    explicit DocumentGenerator(unsigned seed)
        : mRandom(seed) {}

    void Fill(DesktopContext& context) {
        std::vector<Place> places;
        const int placeCount = Pick(0, 4);
        for (int i = 0; i < placeCount; ++i) {
            Place place = context.CreatePlace(String::UTF8("P" + std::to_string(i) + Text()), 0);
            if (Pick(0, 1)) {
                Hours hours;
                for (int j = 0; j < 6; ++j) {
                    hours.SetSlots(Pick(0, 6), Pick(0, 6), Pick(0, 47), Pick(0, 47), Pick(0, 1));
                }
                place->SetHours(hours);
            }
            if (Pick(0, 2) == 0) {
                place->SetNotes(String::UTF8(Text()));
            }
            if (Pick(0, 2) == 0) {
                place->SetLocation(Pick(-90, 90) / 4.0, Pick(-180, 180) / 8.0);
                place->SetRadius(Pick(1, 400));
            }
            for (const Place& other : places) {
                if (Pick(0, 2) == 0) {
                    place->AddIncludedPlace(other->GetPlaceID());
                }
            }
            places.push_back(place);
        }
        Wish previous;
        const int wishCount = Pick(0, 12);
        for (int i = 0; i < wishCount; ++i) {
            const int offset = previous ? Pick(-2, 1) : 0;
            Wish wish = context.CreateWish(String::UTF8(Text()), previous, offset);
            previous = wish;
            if (Pick(0, 2) == 0) {
                wish->SetWishImportance(Pick(0, 4) / 4.0);
            }
            if (Pick(0, 3) == 0) {
                wish->SetCreditIncrement(Pick(1, 8) / 2.0);
            }
            wish->SetWishIsStaged(Pick(0, 3) == 0);
            if (Pick(0, 3) == 0) {
                wish->SetWishIsDone(true);
            }
            if (Pick(0, 3) == 0) {
                wish->SetNotes(String::UTF8(Text()));
            }
            if (!places.empty() && Pick(0, 2) == 0) {
                wish->SetWishPlaceID(places[Pick(0, places.size() - 1)]->GetPlaceID());
            }
            if (Pick(0, 3) == 0) {
                wish->SetWishLastDone(kNow - Pick(1, 100000));
            }
            switch (Pick(0, 3)) {
            case 1:
                wish->SetWishScheduleType(kScheduleRoutinely);
                wish->SetWishLeadTime(Pick(-60, 3000));
                wish->SetWishPeriod(Pick(1, 50000));
                break;
            case 2:
                AddAppointments(context, wish);
                break;
            case 3:
                wish->SetWishScheduleType(kScheduleByDueDate);
                wish->SetWishScheduledTime(kNow + Pick(-100000, 100000));
                break;
            default:
                break;
            }
        }
    }

private:
    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(mRandom); }

    // Names and notes with markup characters, wide characters and a
    // character XML cannot carry.
    std::string Text() {
        static const char* const kPieces[] = {
            "a", "Bo", " ", "&", "<", ">", "\"", "'", "\xC3\xA9", "\xF0\x9F\x98\x80", "\n", "\x02"};
        std::string text = "t";
        const int count = Pick(0, 6);
        for (int i = 0; i < count; ++i) {
            text += kPieces[Pick(0, std::size(kPieces) - 1)];
        }
        return text;
    }

    void AddAppointments(DesktopContext& context, Wish wish) {
        static const char* const kRules[] = {"",
                                             "FREQ=DAILY",
                                             "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,FR;WKST=TU",
                                             "FREQ=MONTHLY;BYDAY=2TH",
                                             "FREQ=MONTHLY;BYDAY=-1SU;UNTIL=20090101",
                                             "FREQ=MONTHLY;INTERVAL=6",
                                             "FREQ=YEARLY;BYDAY=1MO",
                                             "FREQ=YEARLY;INTERVAL=2"};
        const int count = Pick(0, 3);
        for (int i = 0; i < count; ++i) {
            auto appointment = AddAppointment(context, wish, kNow + Pick(-50000, 50000) * 10,
                                              Pick(0, 1), Pick(0, 3000));
            appointment->SetRecurrence(String::UTF8(kRules[Pick(0, std::size(kRules) - 1)]));
            if (appointment->GetRepeatType() != kRepeatNone && Pick(0, 1)) {
                appointment->AddException(appointment->NextOccurrence(kNow, false));
            }
        }
        // A task read without its last-done time takes one from its
        // appointments; the format only carries it when it is set.
        if (!wish->GetLastDone().IsSet()) {
            wish->SetWishLastDone(kNow - 1440);
        }
    }

    std::mt19937 mRandom;
};

TEST_F(ExchangeFile, EveryWrittenFileReadsBackToTheSameBytes) {
    for (unsigned seed = 1; seed <= 500; ++seed) {
        std::string first;
        {
            DesktopContext original(false);
            DocumentGenerator(seed).Fill(original);
            first = Export(original);
        }
        DesktopContext copy(false);
        Import(copy, first);
        ASSERT_EQ(TestSupport::OutlineProblems(copy), "") << "seed " << seed;
        ASSERT_EQ(Export(copy), first) << "seed " << seed;
        if (seed % 50 == 0) {
            ExpectValid(mFolder, first);
        }
    }
}

TEST_F(ExchangeFile, ReaderCases) {
    TestSupport::OutlineFixture outline(mContext, "Existing1");
    Place office = mContext.CreatePlace(String::UTF8("Office"), 0);
    office->SetNotes(String::UTF8("kept"));
    const std::string file = Document(
        "<task done=\"1\" importance=\"nan\"><name>A</name><place name=\"OFFICE\"/>"
        "<byDueDate leadTime=\"-PT5M\"/><unknown><task/></unknown></task>"
        "<task done=\"false\" effort=\"1,5\" completed=\"2008-13-01T00:00:00\"/>"
        "<task><name>Deep</name><task><task><task><task><task><task><task><task><task>"
        "<name>L10</name></task></task></task></task></task></task></task></task></task></task>",
        "<place name=\"office\"><note>changed</note></place>"
        "<place name=\"New\"><includes place=\"Other\"/><open days=\"SU XX MO\" "
        "startTime=\"22:00:00\" endTime=\"00:00:00\"/><location latitude=\"1\"/></place>");
    std::vector<Place> places;
    std::vector<Wish> wishes;
    Handler handler;
    mContext.Select(outline["Existing"]);
    Import(mContext, file, places, wishes, handler);

    ASSERT_EQ(wishes.size(), 3u);
    EXPECT_TRUE(wishes[0]->IsDone());
    EXPECT_EQ(wishes[0]->GetImportance(), 1.0);
    EXPECT_EQ(wishes[0]->GetPlaceID(), office->GetPlaceID());
    EXPECT_EQ(wishes[0]->GetLeadTime(), -5);
    EXPECT_FALSE(wishes[1]->IsDone());
    EXPECT_EQ(wishes[1]->GetCreditIncrement(), 1.0);
    EXPECT_EQ(wishes[1]->GetLastDone(), Time());
    EXPECT_EQ(office->GetNotes().to_utf8(), "kept");
    EXPECT_EQ(TestSupport::DescribeExisting(mContext).substr(0, 20), "Existing A  Deep    ");
    EXPECT_EQ(TestSupport::OutlineProblems(mContext), "");
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0]->GetName().to_utf8(), "New");
    EXPECT_EQ(places[1]->GetName().to_utf8(), "Other");
    EXPECT_TRUE(places[0]->GetHours().IsOpenAt(0, 44));
    EXPECT_TRUE(places[0]->GetHours().IsOpenAt(0, 47));
    EXPECT_FALSE(places[0]->GetHours().IsOpenAt(1, 47)) << "days after an unknown code are ignored";
    EXPECT_FALSE(places[0]->HasLocation());

    Import(mContext, file);
    EXPECT_EQ(mContext.CountExistingPlaces(), 3) << "places are created once";
}

TEST_F(ExchangeFile, NamesAndNotesOfBlanksSurviveTheRoundTrip) {
    const char* const texts[] = {" ", "   ", "\t", " \n ", " padded "};
    for (const char* text : texts) {
        SCOPED_TRACE(std::string("[") + text + "]");
        DesktopContext source(false);
        Wish wish = source.CreateWish(String::UTF8(text), Wish(), 0);
        wish->SetNotes(String::UTF8(text));
        DesktopContext copy(false);
        std::vector<Place> places;
        std::vector<Wish> wishes;
        Handler handler;
        Import(copy, Export(source), places, wishes, handler);
        ASSERT_EQ(wishes.size(), 1u);
        EXPECT_EQ(wishes[0]->GetName().to_utf8(), text);
        EXPECT_EQ(wishes[0]->GetNotes().to_utf8(), text);
    }
}

// A document exports the same text whether or not it was saved and opened
// in between, though a saved document drops control characters.
TEST_F(ExchangeFile, ExportIsTheSameBeforeAndAfterASaveAndOpen) {
    const char* const texts[] = {"a\x02", "\x01b\x1F", "tab\tline\ncr\r", "\xC3\xA9\x7F"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        DesktopContext original(false);
        Wish wish = original.CreateWish(String::UTF8(text), Wish(), 0);
        wish->SetNotes(String::UTF8(text));
        Place place = original.CreatePlace(String::UTF8((std::string("P") + text).c_str()), 0);
        place->SetNotes(String::UTF8(text));
        wish->SetWishPlaceID(place->GetPlaceID());
        DesktopContext reopened(false);
        const std::string saved = Bytes(original);
        ByteInputStream input(reinterpret_cast<const unsigned char*>(saved.data()),
                              static_cast<std::uint32_t>(saved.size()));
        reopened.Read(input);
        EXPECT_EQ(Export(original), Export(reopened));
    }
}

TEST_F(ExchangeFile, DeepNestingBecomesSiblingsAtTheDeepestLevel) {
    std::string outline;
    constexpr int kDepth = 20000;
    for (int i = 0; i < kDepth; ++i) {
        outline += "<task>";
    }
    outline += "<name>x</name>";
    for (int i = 0; i < kDepth; ++i) {
        outline += "</task>";
    }
    Import(mContext, Document(outline));
    EXPECT_EQ(mContext.CountExistingWishes(), std::uint32_t(kDepth));
    EXPECT_EQ(TestSupport::OutlineProblems(mContext), "");

    // The check walks the long run of siblings in linear time, and still
    // finds a wrong link in its middle.
    Wish middle = mContext.FindFirstWish();
    for (int i = 0; i < kDepth / 2; ++i) {
        middle = middle->Next();
    }
    middle->StoreParentID(0);
    middle->StoreNextSectionID(0);
    EXPECT_EQ(TestSupport::OutlineProblems(mContext), ": parent link\n: next section link\n");
}

TEST_F(ExchangeFile, CompletedIsReadAndKeepsCalendarTasksFromComingDue) {
    Import(mContext, Document("<task completed=\"2007-12-01T10:00:00\"><name>Old</name></task>"
                              "<task><name>Cal</name><byCalendar leadTime=\"PT0M\"><xcal:vevent>"
                              "<xcal:dtstart>20080101T090000</xcal:dtstart><xcal:rrule>FREQ=DAILY"
                              "</xcal:rrule></xcal:vevent></byCalendar></task>"));
    EXPECT_EQ(mContext.FindWishByName("Old")->GetLastDone(), Time(Date(2007, 12, 1, 10, 0)));
    EXPECT_EQ(mContext.FindWishByName("Cal")->GetLastDone(), Time(Date(2008, 1, 10, 9, 0)));
}

// An end that does not scan is passed over; an event whose start does not
// is left out, and nothing after its start is reported.
TEST_F(ExchangeFile, BadXCalValuesGoToTheHandler) {
    std::vector<Place> places;
    std::vector<Wish> wishes;
    Handler handler;
    Import(mContext,
           Document("<task><name>T</name><byCalendar leadTime=\"PT1H\"><xcal:vevent>"
                    "<xcal:dtstart>20080102</xcal:dtstart><xcal:duration>PT1X</xcal:duration>"
                    "<xcal:dtend>junk</xcal:dtend><xcal:exdate>2008</xcal:exdate>"
                    "<dtstart>20080101</dtstart></xcal:vevent><xcal:vevent>"
                    "<xcal:dtstart>20081301</xcal:dtstart><xcal:duration>PT1X</xcal:duration>"
                    "</xcal:vevent></byCalendar></task>"),
           places, wishes, handler);
    EXPECT_EQ(handler.errors, (std::vector<std::string>{"xcal:duration=PT1X", "xcal:exdate=2008",
                                                        "xcal:dtstart=20081301"}));
    std::vector<Context::Appointment> appointments;
    mContext.ExistingAppointmentsForWish(wishes.at(0)->GetWishID(), appointments);
    ASSERT_EQ(appointments.size(), 1u);
    EXPECT_EQ(appointments[0]->GetStartTime(), Time(Date(2008, 1, 2, 0, 0)));
}

// Cut at every element boundary, or stopped by the handler at each of its
// calls: the data set is byte for byte as before and nothing is left.
TEST_F(ExchangeFile, FailedImportsLeaveTheDataSetAsItWas) {
    TestSupport::OutlineFixture outline(mContext, "Keep1 Child2");
    mContext.CreatePlace(String::UTF8("Office"), 0);
    mContext.Select(outline["Child"]);
    DesktopContext source(false);
    BuildSample(source);
    std::string file = Export(source);
    const std::string bad = "<xcal:duration>PT1X</xcal:duration>";
    file.insert(file.find("<xcal:rrule>"), bad + bad);
    const std::string before = Bytes(mContext);
    for (std::size_t cut = file.find('<', 1); cut != std::string::npos;
         cut = file.find('<', cut + 1)) {
        EXPECT_THROW(Import(mContext, file.substr(0, cut)), VantXML::XMLException) << cut;
        ASSERT_EQ(Bytes(mContext), before) << "cut at " << cut;
    }
    for (std::size_t n = 1; n <= 2; ++n) {
        std::vector<Place> places;
        std::vector<Wish> wishes;
        Handler handler;
        handler.throwAt = n;
        EXPECT_THROW(Import(mContext, file, places, wishes, handler), std::runtime_error);
        EXPECT_TRUE(places.empty() && wishes.empty());
        ASSERT_EQ(Bytes(mContext), before);
    }
    EXPECT_THROW(Import(mContext, Document("", "<place name=\"L\"><location latitude=\"x\" "
                                               "longitude=\"1\"/></place>")),
                 StorableObject::DataFormatError);
    EXPECT_THROW(Import(mContext, "<other/>"), VantXML::XMLException);
    EXPECT_EQ(Bytes(mContext), before);
}

TEST_F(ExchangeFile, ExportUnderFaultsLeavesTheOldFile) {
    BuildSample(mContext);
    const std::filesystem::path path = Write("Plan.mwe", "old contents");
    for (UInt32 n = 1;; ++n) {
        SystemFiles::FailNthFileChange(n, ioErr);
        try {
            mContext.WriteExchangeFile(path, true);
            SystemFiles::FailNthFileChange(0, noErr);
            break;
        } catch (...) {
            // The last steps may fail after the new file took the old one's
            // place: the file is then whole.
            const std::string now = Read(path);
            EXPECT_TRUE(now == "old contents" || now == Export(mContext)) << "fault " << n;
        }
        ASSERT_LT(n, 1000u);
    }
    EXPECT_EQ(Read(path), Export(mContext));
    for (const auto& entry : std::filesystem::directory_iterator(mFolder)) {
        EXPECT_EQ(entry.path().filename(), "Plan.mwe");
    }
}

class InsertAction : public ExchangeFile {
protected:
    void SetUp() override {
        ExchangeFile::SetUp();
        setenv("TMPDIR", mFolder.c_str(), 1);
    }
    // Counted in the private temporary folder below $TMPDIR too.
    std::size_t TemporaryFiles() const {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(mFolder)) {
            count += entry.path().filename().string().rfind("mwexml", 0) == 0;
        }
        return count;
    }
    Handler mHandler;
};

TEST_F(InsertAction, UndoRedoAndRollback) {
    TestSupport::OutlineFixture outline(mContext, "Keep1");
    mContext.Select(outline["Keep"]);
    DesktopContext source(false);
    BuildSample(source);
    const auto path = Write("In.mwe", Export(source));
    const std::string before = TestSupport::DescribeExisting(mContext);

    auto action = std::make_unique<InsertExchangeFileAction>(mContext, path, mHandler);
    auto* insert = action.get();
    mContext.Perform(std::move(action));
    ASSERT_EQ(insert->GetInsertedWishes().size(), 3u);
    EXPECT_EQ(insert->GetInsertedPlaces().size(), 3u);
    EXPECT_EQ(mContext.GetSelectedWish(), insert->GetInsertedWishes().front());
    EXPECT_EQ(TemporaryFiles(), 0u);

    mContext.GetActionQueue().Undo();
    EXPECT_EQ(TestSupport::DescribeExisting(mContext), before);
    EXPECT_EQ(mContext.CountExistingPlaces(), 0);
    EXPECT_EQ(mContext.GetSelectedWish(), outline["Keep"]);
    mContext.GetActionQueue().Redo();
    EXPECT_EQ(mContext.CountExistingPlaces(), 3);
    EXPECT_EQ(mContext.GetSelectedWish(), insert->GetInsertedWishes().front());
    EXPECT_EQ(Export(mContext).find("Keep"), Export(mContext).find("Keep"));
    mContext.GetActionQueue().Undo();
    mContext.Perform(
        std::make_unique<InsertExchangeFileAction>(mContext, PathOf("none.mwe"), mHandler));
    EXPECT_EQ(TestSupport::DescribeExisting(mContext), before);
    EXPECT_EQ(TestSupport::OutlineProblems(mContext), "");
}

// What the views hear of an import, its undo and its redo: one summary
// each, whatever the number of tasks (told of each one, a view of the
// outline would lay out all its rows again for each, and an import would
// take the square of its size); the selection then moves to the first task
// as before.
TEST_F(InsertAction, TheViewsHearEachStepOfAnImportOnce) {
    TestSupport::OutlineFixture outline(mContext, "Keep1");
    mContext.Select(outline["Keep"]);
    std::string tasks;
    for (int i = 0; i < 40; ++i) {
        tasks += "<task><name>T" + std::to_string(i) +
                 "</name><byCalendar><xcal:vevent><xcal:dtstart>20080115T0900" +
                 "00</xcal:dtstart><xcal:rrule>FREQ=DAILY</xcal:rrule></xcal:vevent>"
                 "</byCalendar></task>";
    }
    const auto path = Write("Many.mwe", Document(tasks));
    TestSupport::WishRecorder views(mContext.GetWishUIChannel());
    auto action = std::make_unique<InsertExchangeFileAction>(mContext, path, mHandler);
    auto* insert = action.get();
    mContext.Perform(std::move(action));
    ASSERT_EQ(insert->GetInsertedWishes().size(), 40u);
    EXPECT_EQ(views.Take(), "Changes");
    EXPECT_EQ(mContext.GetSelectedWish(), insert->GetInsertedWishes().front());
    for (const bool undo : {true, false}) {
        SCOPED_TRACE(undo ? "undo" : "redo");
        undo ? mContext.GetActionQueue().Undo() : mContext.GetActionQueue().Redo();
        EXPECT_EQ(views.Take(), "Changes");
        EXPECT_EQ(mContext.GetSelectedWish(),
                  undo ? outline["Keep"] : insert->GetInsertedWishes().front());
    }
}

TEST_F(InsertAction, FailedInsertLeavesNothingAndNoUndo) {
    TestSupport::OutlineFixture outline(mContext, "Keep1");
    const std::string before = Bytes(mContext);
    const auto path = Write("Bad.mwe", Document("<task><name>x</name></task>").substr(0, 150));
    EXPECT_THROW(
        mContext.Perform(std::make_unique<InsertExchangeFileAction>(mContext, path, mHandler)),
        VantXML::XMLException);
    EXPECT_EQ(Bytes(mContext), before);
    String name;
    EXPECT_FALSE(mContext.GetActionQueue().CurrentUndoActionName(name));
    EXPECT_EQ(TemporaryFiles(), 0u);
}

TEST_F(InsertAction, ConvertToMWE) {
    const auto exchange = Write("In.mwe", Document("<task><name>x</name></task>"));
    const auto copy = Vantrell::Merrow::ConvertToMWE(exchange);
    ASSERT_FALSE(copy.empty());
    EXPECT_NE(copy, exchange);
    struct stat status {};
    ASSERT_EQ(stat(copy.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    std::filesystem::remove(copy);
    EXPECT_TRUE(std::filesystem::exists(exchange));

    BuildSample(mContext);
    mContext.WriteMWDFile(PathOf("Plan.mwd"));
    const auto exported = Vantrell::Merrow::ConvertToMWE(PathOf("Plan.mwd"));
    ASSERT_FALSE(exported.empty());
    DesktopContext loaded(false);
    loaded.LoadMWDFile(PathOf("Plan.mwd"));
    // Written whole, with the values as the document holds them.
    EXPECT_EQ(Read(exported), Export(loaded, true,
                                     Vantrell::Merrow::kXMLOutputEventsOfEveryTask |
                                         Vantrell::Merrow::kXMLOutputTextAsHeld |
                                         Vantrell::Merrow::kXMLOutputValuesAsHeld));
    std::filesystem::remove(exported);
    // A document is read by what it holds, whatever its name.
    std::filesystem::copy_file(PathOf("Plan.mwd"), PathOf("Plan.mwsql"));
    {
        SQLiteContext file(PathOf("Data.mwd").c_str(), false);
        file.CopyFrom(loaded);
    }
    const std::string firstTask = loaded.FindFirstWish()->GetName().to_utf8();
    for (const char* name : {"Plan.mwsql", "Data.mwd"}) {
        SCOPED_TRACE(name);
        const auto misnamed = Vantrell::Merrow::ConvertToMWE(PathOf(name));
        ASSERT_FALSE(misnamed.empty());
        EXPECT_NE(Read(misnamed).find(firstTask), std::string::npos);
        std::filesystem::remove(misnamed);
    }

    ASSERT_EQ(mkfifo(PathOf("pipe.mwe").c_str(), 0600), 0);
    EXPECT_TRUE(Vantrell::Merrow::ConvertToMWE(PathOf("pipe.mwe")).empty());
    EXPECT_TRUE(Vantrell::Merrow::ConvertToMWE(Write("notes.txt", "hello")).empty());
    EXPECT_TRUE(Vantrell::Merrow::ConvertToMWE(Write("Broken.mwd", "garbage")).empty());
    EXPECT_EQ(TemporaryFiles(), 0u);
}

// A task not scheduled by calendar can hold events in a document (from a
// file another program wrote): opening shows them, and so must an import.
// The converted file carries them in the task, valid against the schema,
// and the import keeps the task's own schedule.
TEST_F(InsertAction, AConvertedDocumentCarriesTheEventsOfEveryTask) {
    TestSupport::OutlineFixture outline(mContext, "Plain1 Routine1");
    outline["Routine"]->SetWishScheduleType(kScheduleRoutinely);
    for (const char* name : {"Plain", "Routine"}) {
        auto event = mContext.CreateAppointment(outline[name]->GetWishID(),
                                                Date(2008, 1, 14, 9, 30), true, 0);
        event->SetDuration(45);
        event->SetRecurrence(String::UTF8("FREQ=WEEKLY;INTERVAL=1"));
    }
    mContext.WriteMWDFile(PathOf("Plan.mwd"));
    const auto converted = Vantrell::Merrow::ConvertToMWE(PathOf("Plan.mwd"));
    ASSERT_FALSE(converted.empty());
    ExpectValid(mFolder, Read(converted));
    std::filesystem::remove(converted);

    DesktopContext into(false);
    into.Perform(std::make_unique<InsertExchangeFileAction>(into, PathOf("Plan.mwd"), mHandler));
    for (const char* name : {"Plain", "Routine"}) {
        SCOPED_TRACE(name);
        const Wish wish = into.FindWishByName(name);
        ASSERT_TRUE(wish);
        EXPECT_EQ(wish->GetScheduleType(), outline[name]->GetScheduleType());
        std::vector<Context::Appointment> events;
        into.ExistingAppointmentsForWish(wish->GetWishID(), events);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0]->GetStartTime(), Time(Date(2008, 1, 14, 9, 30)));
        EXPECT_EQ(events[0]->GetDuration(), Minutes(45));
        EXPECT_EQ(events[0]->GetRepeatType(), kRepeatWeekly);
    }
}

// Undo deletes the imported tasks with their events; redo brings both back,
// each event as it was, again and again.
TEST_F(InsertAction, RedoBringsBackTheEventsUndoDeleted) {
    DesktopContext source(false);
    BuildSample(source);
    const auto path = Write("In.mwe", Export(source));
    mContext.Perform(std::make_unique<InsertExchangeFileAction>(mContext, path, mHandler));
    const std::string imported = Export(mContext);
    ASSERT_NE(imported.find("xcal:vevent"), std::string::npos);
    for (int round = 0; round < 2; ++round) {
        mContext.GetActionQueue().Undo();
        EXPECT_EQ(Export(mContext).find("xcal:vevent"), std::string::npos);
        mContext.GetActionQueue().Redo();
        EXPECT_EQ(Export(mContext), imported) << "round " << round;
    }
}

// The program asked to end while an import is undone or redone: at the
// request the document is whole, as the person last saw it (the import all
// there before an undo, all gone before a redo), since that is what the
// program saves aside before it ends. An end that returns (this test's)
// lets the step finish.
struct EndDuringImportSteps {
    static inline int sStepsBeforeRequest = -1;
    static inline Context* sContext = nullptr;
    static inline std::vector<std::string> sSeenAtEnd;
    static bool Requested() { return sStepsBeforeRequest >= 0 && sStepsBeforeRequest-- == 0; }
    static void End() { sSeenAtEnd.push_back(Export(*sContext)); }
};

TEST_F(InsertAction, AnEndAskedForDuringUndoOrRedoFindsTheDocumentWhole) {
    TestSupport::OutlineFixture outline(mContext, "Keep1");
    mContext.Select(outline["Keep"]);
    std::string tasks;
    for (int i = 0; i < 40; ++i) {
        tasks += "<task><name>T" + std::to_string(i) + "</name><place name=\"P" +
                 std::to_string(i % 3) +
                 "\"/><byCalendar><xcal:vevent><xcal:dtstart>20080115T090000</xcal:dtstart>"
                 "<xcal:rrule>FREQ=DAILY</xcal:rrule></xcal:vevent></byCalendar></task>";
    }
    const auto path = Write("Many.mwe", Document(tasks));
    const std::string before = Export(mContext);
    mContext.Perform(std::make_unique<InsertExchangeFileAction>(mContext, path, mHandler));
    const std::string imported = Export(mContext);

    EndDuringImportSteps::sContext = &mContext;
    VantPlatform::SetEndRequestHandling(&EndDuringImportSteps::Requested,
                                        &EndDuringImportSteps::End);
    // Among the tasks, and among the places after them.
    for (const int step : {1, 20, 41}) {
        SCOPED_TRACE(step);
        EndDuringImportSteps::sSeenAtEnd.clear();
        EndDuringImportSteps::sStepsBeforeRequest = step;
        mContext.GetActionQueue().Undo();
        EXPECT_EQ(EndDuringImportSteps::sSeenAtEnd, std::vector<std::string>{imported});
        EXPECT_EQ(Export(mContext), before);

        EndDuringImportSteps::sSeenAtEnd.clear();
        EndDuringImportSteps::sStepsBeforeRequest = step;
        mContext.GetActionQueue().Redo();
        EXPECT_EQ(EndDuringImportSteps::sSeenAtEnd, std::vector<std::string>{before});
        EXPECT_EQ(Export(mContext), imported);
    }
    VantPlatform::SetEndRequestHandling(nullptr, nullptr);
}

} // namespace

namespace {

// A series as exported, and the occurrences a standard iCalendar reader
// takes from the written text (worked out once with a standard reader, not
// by this program); this program's own occurrences must be the same.
struct StandardReaderRow {
    const char* name;
    Time start;
    bool specificTime;
    const char* rule;
    Time exception; // none when not set
    const char* rrule;
    const char* exdate;
    std::vector<Time> occurrences;
};

const std::vector<StandardReaderRow> kStandardReaderRows = {
    // Without WKST a standard reader starts weeks on Monday and goes one
    // week off; our own rule without it means Sunday.
    {"EveryOtherWeekFromAMonday",
     Date(2024, 1, 15, 9, 0),
     true,
     "FREQ=WEEKLY;INTERVAL=2;BYDAY=SU,MO",
     Time(),
     "FREQ=WEEKLY;INTERVAL=2;BYDAY=SU,MO;WKST=SU",
     nullptr,
     {Date(2024, 1, 15, 9, 0), Date(2024, 1, 28, 9, 0), Date(2024, 1, 29, 9, 0),
      Date(2024, 2, 11, 9, 0), Date(2024, 2, 12, 9, 0), Date(2024, 2, 25, 9, 0)}},
    // A midnight exception keeps the 09:00 occurrence for a standard
    // reader, and a date UNTIL drops the last day.
    {"TimedSeriesWithEndAndException",
     Date(2024, 1, 20, 9, 0),
     true,
     "FREQ=DAILY;UNTIL=20240124",
     Date(2024, 1, 22, 0, 0),
     "FREQ=DAILY;UNTIL=20240124T235959;INTERVAL=1;WKST=SU",
     "20240122T090000",
     {Date(2024, 1, 20, 9, 0), Date(2024, 1, 21, 9, 0), Date(2024, 1, 23, 9, 0),
      Date(2024, 1, 24, 9, 0)}},
    {"AllDaySeriesWithEndAndException",
     Date(2024, 1, 20, 0, 0),
     false,
     "FREQ=DAILY;UNTIL=20240123",
     Date(2024, 1, 22, 0, 0),
     "FREQ=DAILY;UNTIL=20240123;INTERVAL=1;WKST=SU",
     "20240122",
     {Date(2024, 1, 20, 0, 0), Date(2024, 1, 21, 0, 0), Date(2024, 1, 23, 0, 0)}},
};

std::string ElementText(const std::string& text, const std::string& element) {
    const std::string open = "<xcal:" + element + ">";
    const std::size_t at = text.find(open);
    if (at == std::string::npos) {
        return "(none)";
    }
    const std::size_t from = at + open.size();
    return text.substr(from, text.find('<', from) - from);
}

class StandardReader : public ExchangeFile,
                       public testing::WithParamInterface<StandardReaderRow> {};

} // namespace

TEST_P(StandardReader, ReadsTheOccurrencesThisProgramMeans) {
    const StandardReaderRow& row = GetParam();
    TestSupport::OutlineFixture outline(mContext, "Task1");
    auto series = AddAppointment(mContext, outline["Task"], row.start, row.specificTime, 60);
    series->SetRecurrence(String::UTF8(row.rule));
    if (row.exception.IsSet()) {
        series->AddException(row.exception);
    }
    const std::string text = Export(mContext);
    EXPECT_EQ(ElementText(text, "rrule"), row.rrule);
    EXPECT_EQ(ElementText(text, "exdate"), row.exdate ? row.exdate : "(none)");

    std::vector<Time> occurrences;
    for (Time at = series->NextOccurrence(Time(row.start.GetValue() - 1), false);
         at.IsSet() && !at.IsNever() && occurrences.size() < row.occurrences.size() + 1;
         at = series->NextOccurrence(at, false)) {
        occurrences.push_back(at);
    }
    // An endless series is compared as far as the table goes; one with an
    // end must end there.
    if (std::string(row.rule).find("UNTIL") == std::string::npos) {
        occurrences.resize(std::min(occurrences.size(), row.occurrences.size()));
    }
    EXPECT_EQ(occurrences, row.occurrences);

    // Read back, the written forms mean the same series.
    DesktopContext other(false);
    Import(other, text);
    EXPECT_EQ(Export(other), text);
}

INSTANTIATE_TEST_SUITE_P(Rules, StandardReader, testing::ValuesIn(kStandardReaderRows),
                         [](const testing::TestParamInfo<StandardReaderRow>& info) {
                             return info.param.name;
                         });

namespace {

// A rule another program wrote, imported: what the planner then writes for
// it, or the report it gives (the event then comes in once, unrepeated);
// and where given, its first occurrences as the standard reads the rule
// (worked out by hand from RFC 5545).
struct ForeignRuleRow {
    const char* name;
    const char* vevent;
    const char* rrule;  // after the import, "(none)" when refused
    const char* report; // the handler's element=text, or empty
    std::vector<Time> occurrences = {};
};

const Time kForeignStart = Date(2024, 1, 15, 9, 0);

const std::vector<ForeignRuleRow> kForeignRules = {
    // Another program's weeks begin on Monday unless it says otherwise.
    {"LowerCase", "<xcal:rrule>freq=daily;interval=2</xcal:rrule>", "FREQ=DAILY;INTERVAL=2;WKST=MO",
     ""},
    // Mondays 15, 22, 29 January, 5 and 12 February.
    {"CountBecomesTheLastDate", "<xcal:rrule>FREQ=WEEKLY;COUNT=5;BYDAY=MO</xcal:rrule>",
     "FREQ=WEEKLY;UNTIL=20240212T235959;INTERVAL=1;BYDAY=MO;WKST=MO", ""},
    {"SeveralMonthlyWeekdays", "<xcal:rrule>FREQ=MONTHLY;BYDAY=MO,WE</xcal:rrule>", "(none)",
     "xcal:rrule=FREQ=MONTHLY;BYDAY=MO,WE"},
    {"SecondToLastFriday", "<xcal:rrule>FREQ=MONTHLY;BYDAY=-2FR</xcal:rrule>", "(none)",
     "xcal:rrule=FREQ=MONTHLY;BYDAY=-2FR"},
    {"MonthDay", "<xcal:rrule>FREQ=MONTHLY;BYMONTHDAY=15,30</xcal:rrule>", "(none)",
     "xcal:rrule=FREQ=MONTHLY;BYMONTHDAY=15,30"},
    {"SetPosition", "<xcal:rrule>FREQ=MONTHLY;BYDAY=MO;BYSETPOS=1</xcal:rrule>", "(none)",
     "xcal:rrule=FREQ=MONTHLY;BYDAY=MO;BYSETPOS=1"},
    {"OtherMonth", "<xcal:rrule>FREQ=YEARLY;BYMONTH=3</xcal:rrule>", "(none)",
     "xcal:rrule=FREQ=YEARLY;BYMONTH=3"},
    {"Hourly", "<xcal:rrule>FREQ=HOURLY</xcal:rrule>", "(none)", "xcal:rrule=FREQ=HOURLY"},
    // More than one series: each of these is reported by itself.
    {"SecondRule", "<xcal:rrule>FREQ=DAILY</xcal:rrule><xcal:rrule>FREQ=WEEKLY</xcal:rrule>",
     "(none)", "xcal:rrule=FREQ=WEEKLY"},
    {"ExcludingRule",
     "<xcal:rrule>FREQ=DAILY</xcal:rrule><xcal:exrule>FREQ=WEEKLY;BYDAY=SU</xcal:exrule>", "(none)",
     "xcal:exrule=FREQ=WEEKLY;BYDAY=SU"},
    {"AddedDates", "<xcal:rrule>FREQ=DAILY</xcal:rrule><xcal:rdate>20240120T100000</xcal:rdate>",
     "(none)", "xcal:rdate=20240120T100000"},
    // COUNT and INTERVAL are positive: other values make no series, and
    // the event comes in once.
    {"CountZero",
     "<xcal:rrule>FREQ=DAILY;COUNT=0</xcal:rrule>",
     "(none)",
     "xcal:rrule=FREQ=DAILY;COUNT=0",
     {kForeignStart}},
    {"CountNegative",
     "<xcal:rrule>FREQ=DAILY;COUNT=-1</xcal:rrule>",
     "(none)",
     "xcal:rrule=FREQ=DAILY;COUNT=-1",
     {kForeignStart}},
    {"IntervalZero",
     "<xcal:rrule>FREQ=DAILY;INTERVAL=0</xcal:rrule>",
     "(none)",
     "xcal:rrule=FREQ=DAILY;INTERVAL=0",
     {kForeignStart}},
    {"IntervalNegative",
     "<xcal:rrule>FREQ=WEEKLY;INTERVAL=-2</xcal:rrule>",
     "(none)",
     "xcal:rrule=FREQ=WEEKLY;INTERVAL=-2",
     {kForeignStart}},
    // A yearly day of the month without a month is that day of every
    // month; COUNT counts those.
    {"YearlyMonthDay",
     "<xcal:rrule>FREQ=YEARLY;BYMONTHDAY=15</xcal:rrule>",
     "FREQ=MONTHLY;INTERVAL=1;WKST=MO",
     "",
     {Date(2024, 1, 15, 9, 0), Date(2024, 2, 15, 9, 0), Date(2024, 3, 15, 9, 0),
      Date(2024, 4, 15, 9, 0)}},
    {"YearlyMonthDayCounted",
     "<xcal:rrule>FREQ=YEARLY;BYMONTHDAY=15;COUNT=3</xcal:rrule>",
     "FREQ=MONTHLY;UNTIL=20240315T235959;INTERVAL=1;WKST=MO",
     "",
     {Date(2024, 1, 15, 9, 0), Date(2024, 2, 15, 9, 0), Date(2024, 3, 15, 9, 0)}},
    {"YearlyMonthDayEveryOtherYear",
     "<xcal:rrule>FREQ=YEARLY;INTERVAL=2;BYMONTHDAY=15</xcal:rrule>", "(none)",
     "xcal:rrule=FREQ=YEARLY;INTERVAL=2;BYMONTHDAY=15"},
    {"YearlyMonthDayOfItsMonth",
     "<xcal:rrule>FREQ=YEARLY;BYMONTH=1;BYMONTHDAY=15</xcal:rrule>",
     "FREQ=YEARLY;INTERVAL=1;WKST=MO",
     "",
     {Date(2024, 1, 15, 9, 0), Date(2025, 1, 15, 9, 0), Date(2026, 1, 15, 9, 0)}},
    // An end the planner cannot hold.
    {"EndPastItsYears",
     "<xcal:rrule>FREQ=DAILY;UNTIL=99991231</xcal:rrule>",
     "(none)",
     "xcal:rrule=FREQ=DAILY;UNTIL=99991231",
     {kForeignStart}},
};

class ForeignRule : public ExchangeFile, public testing::WithParamInterface<ForeignRuleRow> {};

std::string ExchangeWithEvents(const std::vector<std::string>& vevents) {
    std::string text = "<merrow-exchange xmlns=\"http://www.vantrell.com/ns/merrow-exchange/1\" "
                       "xmlns:xcal=\"urn:ietf:params:xml:ns:xcal\"><outline>";
    for (std::size_t i = 0; i < vevents.size(); ++i) {
        text += "<task><name>T" + std::to_string(i) +
                "</name><anywhere/><byCalendar><xcal:vevent>"
                "<xcal:dtstart>20240115T090000</xcal:dtstart>" +
                vevents[i] + "</xcal:vevent></byCalendar></task>";
    }
    return text + "</outline></merrow-exchange>";
}

} // namespace

TEST_P(ForeignRule, IsKeptExactlyOrReported) {
    const ForeignRuleRow& row = GetParam();
    std::vector<Place> places;
    std::vector<Wish> wishes;
    Handler handler;
    Import(mContext, ExchangeWithEvents({row.vevent}), places, wishes, handler);
    ASSERT_EQ(wishes.size(), 1u);
    EXPECT_EQ(ElementText(Export(mContext), "rrule"), row.rrule);
    EXPECT_EQ(handler.errors,
              *row.report ? std::vector<std::string>{row.report} : std::vector<std::string>{});
    EXPECT_EQ(mContext.CountExistingAppointments(), 1u);
    if (!row.occurrences.empty()) {
        std::vector<Context::Appointment> appointments;
        mContext.ExistingAppointmentsForWish(wishes[0]->GetWishID(), appointments);
        ASSERT_EQ(appointments.size(), 1u);
        const Context::Appointment& appointment = appointments[0];
        std::vector<Time> occurrences;
        for (Time at = appointment->NextOccurrence(Time(), false);
             at.IsSet() && !at.IsNever() && occurrences.size() <= row.occurrences.size();
             at = appointment->NextOccurrence(at, false)) {
            occurrences.push_back(at);
        }
        // An endless series is compared as far as the row goes.
        if (std::string(row.rrule).find("UNTIL") == std::string::npos &&
            std::string(row.rrule) != "(none)") {
            occurrences.resize(std::min(occurrences.size(), row.occurrences.size()));
        }
        EXPECT_EQ(occurrences, row.occurrences);
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, ForeignRule, testing::ValuesIn(kForeignRules),
                         [](const testing::TestParamInfo<ForeignRuleRow>& info) {
                             return info.param.name;
                         });

namespace {

// An event whose dates the planner can or cannot hold: its years are the
// date fields' 1601 to 5000, and the first minute of 1601 is its "unset". A
// date outside, or a duration that ends outside or before the start, is
// reported and not read, never taken for another; the values beside it are
// read. An event whose start is outside is left out.
enum class Problem { kDate, kDuration, kUnreadable, kNegative };

struct DateRangeRow {
    const char* name;
    const char* vevent;
    const char* report;  // the handler's element=text, or empty
    const char* dtstart; // as the planner then writes it
    const char* duration = "(none)";
    const char* exdate = "(none)"; // every one, separated by commas
    Problem problem = Problem::kDate;
    // Where given, every occurrence of the series.
    std::vector<Time> occurrences = {};
};

// No event: it is left out.
constexpr const char* kStartNotRead = "(none)";

const std::vector<DateRangeRow> kDateRanges = {
    {"LastDayOfTheLastYear", "<xcal:dtstart>50001231T235900</xcal:dtstart>", "", "50001231T235900"},
    {"SecondMinuteOfTheFirstYear", "<xcal:dtstart>16010101T000100</xcal:dtstart>", "",
     "16010101T000100"},
    {"FarFutureDate", "<xcal:dtstart>99991231</xcal:dtstart>", "xcal:dtstart=99991231",
     kStartNotRead},
    {"PastTheLastYear", "<xcal:dtstart>50010101T000000</xcal:dtstart>",
     "xcal:dtstart=50010101T000000", kStartNotRead},
    {"WhereNeverLies", "<xcal:dtstart>56840601T090000</xcal:dtstart>",
     "xcal:dtstart=56840601T090000", kStartNotRead},
    {"OnNever", "<xcal:dtstart>56840124T020700</xcal:dtstart>", "xcal:dtstart=56840124T020700",
     kStartNotRead},
    {"OnUnset", "<xcal:dtstart>16010101T000000</xcal:dtstart>", "xcal:dtstart=16010101T000000",
     kStartNotRead},
    {"FirstDayAllDay", "<xcal:dtstart>16010101</xcal:dtstart>", "xcal:dtstart=16010101",
     kStartNotRead},
    {"YearOne", "<xcal:dtstart>00010101T090000</xcal:dtstart>", "xcal:dtstart=00010101T090000",
     kStartNotRead},
    {"EndPastTheLastYear",
     "<xcal:dtstart>20240115T090000</xcal:dtstart><xcal:dtend>99991231T100000</xcal:dtend>",
     "xcal:dtend=99991231T100000", "20240115T090000"},
    // Each excluded date by itself: the good ones stay excluded.
    {"ExcludedPastTheLastYear",
     "<xcal:dtstart>20240115T090000</xcal:dtstart><xcal:rrule>FREQ=DAILY</xcal:rrule>"
     "<xcal:exdate>20240116T090000,99991231T090000</xcal:exdate>",
     "xcal:exdate=99991231T090000", "20240115T090000", "(none)", "20240116T090000"},
    {"ExcludedUnreadableBetweenGoodOnes",
     "<xcal:dtstart>20240115T090000</xcal:dtstart><xcal:rrule>FREQ=DAILY</xcal:rrule>"
     "<xcal:exdate>20240116T090000,2024-01-17,20240118T090000</xcal:exdate>",
     "xcal:exdate=2024-01-17", "20240115T090000", "(none)", "20240116T090000,20240118T090000",
     Problem::kUnreadable},
    // A duration ends within the calendar's last day; beyond, or beyond
    // what the minutes of a duration hold, it is reported.
    {"DurationToTheEndOfTheLastDay",
     "<xcal:dtstart>50001231</xcal:dtstart><xcal:duration>P1D</xcal:duration>", "", "50001231",
     "P1D"},
    {"DurationToTheLastMinute",
     "<xcal:dtstart>50001231T235900</xcal:dtstart><xcal:duration>PT1M</xcal:duration>", "",
     "50001231T235900", "PT1M"},
    {"DurationAMinutePastTheLastDay",
     "<xcal:dtstart>50001231T235900</xcal:dtstart><xcal:duration>PT2M</xcal:duration>",
     "xcal:duration=PT2M", "50001231T235900", "(none)", "(none)", Problem::kDuration},
    {"DurationOfManyDays",
     "<xcal:dtstart>20240115T090000</xcal:dtstart><xcal:duration>P99999999D</xcal:duration>",
     "xcal:duration=P99999999D", "20240115T090000", "(none)", "(none)", Problem::kDuration},
    {"DurationBeyondItsMinutes",
     "<xcal:dtstart>20240115T090000</xcal:dtstart>"
     "<xcal:duration>PT99999999999M</xcal:duration>",
     "xcal:duration=PT99999999999M", "20240115T090000", "(none)", "(none)", Problem::kDuration},
    {"DurationBackBeforeTheFirstDay",
     "<xcal:dtstart>20240115T090000</xcal:dtstart><xcal:duration>-P99999999D</xcal:duration>",
     "xcal:duration=-P99999999D", "20240115T090000", "(none)", "(none)", Problem::kNegative},
    // Checked once the start is known; an end read before it stays.
    {"DurationBeforeTheStart",
     "<xcal:duration>P99999999D</xcal:duration><xcal:dtstart>20240115T090000</xcal:dtstart>",
     "xcal:duration=P99999999D", "20240115T090000", "(none)", "(none)", Problem::kDuration},
    {"DurationAfterAnEnd",
     "<xcal:dtstart>20240115T090000</xcal:dtstart><xcal:dtend>20240115T100000</xcal:dtend>"
     "<xcal:duration>P99999999D</xcal:duration>",
     "xcal:duration=P99999999D", "20240115T090000", "PT1H", "(none)", Problem::kDuration},
    // A series ends with the calendar's last day.
    {"YearlyFromTheYearBeforeTheLast",
     "<xcal:dtstart>49990601T090000</xcal:dtstart><xcal:rrule>FREQ=YEARLY</xcal:rrule>",
     "",
     "49990601T090000",
     "(none)",
     "(none)",
     Problem::kDate,
     {Date(4999, 6, 1, 9, 0), Date(5000, 6, 1, 9, 0)}},
};

// The texts of every element of the name, separated by commas.
std::string ElementTexts(const std::string& text, const std::string& element) {
    const std::string open = "<xcal:" + element + ">";
    std::string texts;
    for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
        const std::size_t from = at + open.size();
        texts += (texts.empty() ? "" : ",") + text.substr(from, text.find('<', from) - from);
    }
    return texts.empty() ? "(none)" : texts;
}

const char* MessageOf(Problem problem) {
    switch (problem) {
    case Problem::kDate:
        return "The date is outside the range Merrow can hold, from 1 January 1601 00:01 to 31 "
               "December 5000.";
    case Problem::kDuration:
        return "The event would end outside the range Merrow can hold, from 1 January 1601 00:01 "
               "to the end of 31 December 5000, so its duration was not read.";
    case Problem::kUnreadable:
        return "The string does not represent a valid date or date and time.";
    case Problem::kNegative:
        return "The event would end before it starts, so its length was not read: the event "
               "keeps its start, without a length.";
    }
    return "";
}

class DateRange : public ExchangeFile, public testing::WithParamInterface<DateRangeRow> {};

} // namespace

TEST_P(DateRange, IsHeldOrReported) {
    const DateRangeRow& row = GetParam();
    std::vector<Place> places;
    std::vector<Wish> wishes;
    Handler handler;
    Import(mContext,
           Document(std::string("<task><name>T</name><byCalendar><xcal:vevent>") + row.vevent +
                    "</xcal:vevent></byCalendar></task>"),
           places, wishes, handler);
    ASSERT_EQ(wishes.size(), 1u);
    EXPECT_EQ(handler.errors,
              *row.report ? std::vector<std::string>{row.report} : std::vector<std::string>{});
    if (*row.report) {
        EXPECT_EQ(handler.messages, std::vector<std::string>{MessageOf(row.problem)});
    }
    const std::string text = Export(mContext);
    EXPECT_EQ(ElementText(text, "dtstart"), row.dtstart);
    EXPECT_EQ(ElementText(text, "duration"), row.duration);
    EXPECT_EQ(ElementTexts(text, "exdate"), row.exdate);
    if (!row.occurrences.empty()) {
        std::vector<Context::Appointment> appointments;
        mContext.ExistingAppointmentsForWish(wishes[0]->GetWishID(), appointments);
        ASSERT_EQ(appointments.size(), 1u);
        std::vector<Time> occurrences;
        for (Time at = appointments[0]->NextOccurrence(Time(), false);
             at.IsSet() && occurrences.size() <= row.occurrences.size();
             at = appointments[0]->NextOccurrence(at, false)) {
            occurrences.push_back(at);
        }
        EXPECT_EQ(occurrences, row.occurrences);
    }
}

INSTANTIATE_TEST_SUITE_P(Starts, DateRange, testing::ValuesIn(kDateRanges),
                         [](const testing::TestParamInfo<DateRangeRow>& info) {
                             return info.param.name;
                         });

// Line breaks of every kind in a note come back as they were written, here
// and for a reader nobody here wrote (libxml2's), which turns a carriage
// return written as it is into a line feed.
TEST_F(ExchangeFile, NotesKeepTheirLineBreaksThroughAFile) {
    TestSupport::OutlineFixture outline(mContext, "Task1");
    const std::string note = "one\rtwo\r\nthree\nfour\tfive";
    outline["Task"]->SetNotes(String::UTF8(note));
    const std::string text = Export(mContext);
    DesktopContext other(false);
    Import(other, text);
    const Wish read = other.FindFirstWish();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->GetNotes().to_utf8(), note);

    if (std::system("xmllint --version >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "xmllint (libxml2-utils) is not installed";
    }
    Write("notes.mwe", text);
    const std::string command = "xmllint --xpath 'string(//*[local-name()=\"note\"])' '" +
                                PathOf("notes.mwe").string() + "'";
    std::string seen;
    FILE* pipe = ::popen(command.c_str(), "r");
    char block[256];
    for (std::size_t count = 0; (count = std::fread(block, 1, sizeof block, pipe)) > 0;) {
        seen.append(block, count);
    }
    ::pclose(pipe);
    // xmllint ends what it prints with a line feed of its own.
    if (!seen.empty() && seen.back() == '\n') {
        seen.pop_back();
    }
    EXPECT_EQ(seen, note);
}

// One rule the planner cannot follow no longer refuses the whole file, and
// every occurrence an EXDATE list names is excluded.
TEST_F(ExchangeFile, AnUnsupportedRuleLeavesTheRestOfTheFile) {
    std::vector<Place> places;
    std::vector<Wish> wishes;
    Handler handler;
    Import(mContext,
           ExchangeWithEvents({"<xcal:rrule>FREQ=DAILY</xcal:rrule>",
                               "<xcal:rrule>FREQ=HOURLY</xcal:rrule>",
                               std::string("<xcal:rrule>FREQ=DAILY</xcal:rrule>") +
                                   "<xcal:exdate>20240116T090000,20240118T090000</xcal:exdate>",
                               "", "<xcal:rrule>FREQ=WEEKLY</xcal:rrule>"}),
           places, wishes, handler);
    EXPECT_EQ(wishes.size(), 5u);
    EXPECT_EQ(handler.errors, std::vector<std::string>{"xcal:rrule=FREQ=HOURLY"});
    // The sentence alone, without where in the program it was raised.
    EXPECT_EQ(handler.messages, std::vector<std::string>{"The recurrence rule does not have a "
                                                         "frequency which Merrow supports."});
    const std::string text = Export(mContext);
    EXPECT_NE(text.find("<xcal:exdate>20240116T090000</xcal:exdate>\n"
                        "          <xcal:exdate>20240118T090000</xcal:exdate>"),
              std::string::npos)
        << text;
}

// A task's many events bring its schedule up to date once, after the
// import, not once per event (each update walks all of the task's events,
// which made such a file take the square of its size); the task still ends
// with the right scheduled time, also when the user stops the import.
TEST_F(ExchangeFile, ManyEventsOnOneTaskUpdateItsScheduleOnce) {
    constexpr int kEvents = 200;
    std::string events;
    for (int i = 0; i < kEvents; ++i) {
        char start[32];
        std::snprintf(start, sizeof start, "2008%02d%02dT090000", 1 + i / 28 % 12, 1 + i % 28);
        events += std::string("<xcal:vevent><xcal:dtstart>") + start +
                  "</xcal:dtstart><xcal:duration>PT1H</xcal:duration></xcal:vevent>";
    }
    const std::string bad = "<xcal:vevent><xcal:duration>PT1X</xcal:duration></xcal:vevent>";
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped" : "whole");
        DesktopContext context(false);
        TestSupport::WishRecorder recorder(context.GetWishDataChannel());
        std::vector<Place> places;
        std::vector<Wish> wishes;
        struct Stopping : Handler {
            void XCalError(const String&, const String&, const String&, const String&) override {
                throw StopInsertingExchangeFile();
            }
        } stopping;
        Handler counting;
        Import(context,
               Document("<task completed=\"2008-01-01T00:00:00\"><name>Busy</name><byCalendar>" +
                        events + (stop ? bad : "") + "</byCalendar></task>"),
               places, wishes, stop ? static_cast<Handler&>(stopping) : counting);
        ASSERT_EQ(wishes.size(), 1u);
        std::size_t updates = 0;
        for (const std::string& heard : recorder.mHeard) {
            updates += heard == "Schedule" ? 1 : 0;
        }
        // A few (the schedule type, the time set), whatever the number of
        // events.
        EXPECT_LT(updates, 10u);
        // The event stopped at had no start yet and is not kept.
        EXPECT_EQ(context.CountExistingAppointments(), std::uint32_t(kEvents));
        // The first event after the last-done time.
        EXPECT_EQ(wishes[0]->GetScheduledTime(), Time(Date(2008, 1, 1, 9, 0)));
    }
}

// A name longer than a task keeps (a damaged or hostile file can hold
// megabytes) is cut, never inside a character; the first of a file is
// reported, the others cut without asking again, and the next file asks
// anew. The reader keeps no more of a name than that, and what follows
// comes in.
TEST_F(ExchangeFile, ALongNameIsCutAndReported) {
    struct Names : Handler {
        void NameCut(const String& name) override { cut.push_back(name.to_utf8()); }
        std::vector<std::string> cut;
    };
    const std::string emoji = "\xF0\x9F\x8C\xB7"; // two UTF-16 units
    const std::string straddling = std::string(kLongestImportedName - 1, 'a') + emoji;
    const std::string huge(4 << 20, 'b');
    const std::string fits(kLongestImportedName, 'c');
    std::vector<Place> places;
    std::vector<Wish> wishes;
    Names handler;
    Import(mContext,
           Document("<task><name>" + straddling + "</name></task><task><name>" + huge +
                    "<b>tail</b>more</name><note>kept</note></task><task><name>" + fits +
                    "</name></task>"),
           places, wishes, handler);
    ASSERT_EQ(wishes.size(), 3u);
    EXPECT_EQ(wishes[0]->GetName().to_utf8(), std::string(kLongestImportedName - 1, 'a'));
    EXPECT_EQ(wishes[1]->GetName().to_utf8(), std::string(kLongestImportedName, 'b'));
    EXPECT_EQ(wishes[1]->GetNotes().to_utf8(), "kept");
    EXPECT_EQ(wishes[2]->GetName().to_utf8(), fits);
    EXPECT_EQ(handler.cut, std::vector<std::string>{wishes[0]->GetName().to_utf8()});

    Import(mContext, Document("<task><name>" + huge + "</name></task>"), places, wishes, handler);
    ASSERT_EQ(wishes.size(), 4u);
    EXPECT_EQ(handler.cut, (std::vector<std::string>{wishes[0]->GetName().to_utf8(),
                                                     wishes[3]->GetName().to_utf8()}));
}

// A series whose start lies past its end never occurs: the writer leaves it
// out (others would take its start for an occurrence), and the reader
// reports it, from this program's files and from others', and takes the
// event once.
TEST_F(ExchangeFile, ASeriesThatEndsBeforeItStartsIsNeitherWrittenNorKept) {
    TestSupport::OutlineFixture outline(mContext, "Task1");
    auto kept = AddAppointment(mContext, outline["Task"], Date(2025, 5, 1, 9, 0), true, 60);
    // Set field by field, as the event sheet does: the week of the month
    // moves the start to the last Wednesday, the 28th, past the end.
    auto never = AddAppointment(mContext, outline["Task"], Date(2025, 5, 1, 9, 0), true, 60);
    never->SetRepeatType(kRepeatMonthlyByWeek);
    never->SetRepeatLastTime(Date(2025, 5, 14, 9, 0));
    never->SetRepeatDaysOfWeek(1 << 3);
    never->SetRepeatOccurrence(-1);
    ASSERT_EQ(never->GetStartTime(), Time(Date(2025, 5, 28, 9, 0)));
    ASSERT_EQ(never->NextOccurrence(Time(), false), Time());
    const std::string text = Export(mContext);
    EXPECT_EQ(text.find("20250528"), std::string::npos) << text;
    EXPECT_EQ(ElementText(text, "rrule"), "(none)");
    EXPECT_NE(text.find("<xcal:dtstart>20250501T090000</xcal:dtstart>"), std::string::npos);

    const std::string event =
        "<xcal:vevent><xcal:dtstart>20250501T090000</xcal:dtstart>"
        "<xcal:rrule>FREQ=MONTHLY;UNTIL=20250514T235959;INTERVAL=1;BYDAY=-1WE;WKST=SU</xcal:rrule>"
        "</xcal:vevent>";
    std::string own = text;
    own.insert(own.find("</byCalendar>"), event);
    const std::string foreign =
        Document("<task><name>T</name><byCalendar>" + event + "</byCalendar></task>");
    for (const std::string& file : {own, foreign}) {
        DesktopContext other(false);
        std::vector<Place> places;
        std::vector<Wish> wishes;
        Handler handler;
        Import(other, file, places, wishes, handler);
        ASSERT_EQ(handler.errors.size(), 1u) << file;
        EXPECT_EQ(handler.errors[0], "xcal:rrule=FREQ=MONTHLY;UNTIL=20250514T235959;INTERVAL=1;"
                                     "BYDAY=-1WE;WKST=SU");
        const std::string read = Export(other);
        EXPECT_EQ(ElementText(read, "rrule"), "(none)");
        EXPECT_EQ(read.find("20250528"), std::string::npos);
    }
}

// A value with elements inside (an added date given as a period, an unknown
// property, markup in a name) is read or passed over whole: the tasks after
// it come in as the file gives them.
TEST_F(ExchangeFile, NoElementTakesTheRestOfTheFileWithIt) {
    ScopedTimeZone zone("Europe/Berlin");
    auto periodEvent = [](const std::string& period) {
        return "<byCalendar><vevent xmlns=\"urn:ietf:params:xml:ns:icalendar-2.0\"><properties>"
               "<dtstart><date-time>2024-01-15T15:00:00</date-time></dtstart>"
               "<rdate><period><start>2024-01-16T15:00:00</start>" +
               period +
               "</period></rdate><geo><latitude>52.5</latitude><longitude>13.4</longitude></geo>"
               "</properties></vevent></byCalendar>";
    };
    std::vector<Place> places;
    std::vector<Wish> wishes;
    Handler handler;
    Import(mContext,
           Document("<task><name>Duration</name>" + periodEvent("<duration>PT2H</duration>") +
                    "</task><task><name>End</name>" +
                    periodEvent("<end>2024-01-16T17:00:00</end>") +
                    "</task><task><name>Plain <b>bold<i>er</i></b> name</name>"
                    "<byCalendar><xcal:vevent><xcal:dtstart>20240120T100000</xcal:dtstart>"
                    "<xcal:x-unknown><xcal:dtstart>20990101</xcal:dtstart></xcal:x-unknown>"
                    "</xcal:vevent></byCalendar><task><name>Child</name></task></task>"
                    "<task><name>Last</name></task>"),
           places, wishes, handler);
    EXPECT_EQ(TestSupport::DescribeOutline(mContext), "Duration1 End1 Plain  name1 Child2 Last1");
    ASSERT_EQ(wishes.size(), 4u);
    // The added dates are reported; each event comes in once at its start.
    EXPECT_EQ(handler.errors, (std::vector<std::string>{"rdate=20240116T150000/PT2H",
                                                        "rdate=20240116T150000/20240116T170000"}));
    const Time expected[] = {Date(2024, 1, 15, 15, 0), Date(2024, 1, 15, 15, 0),
                             Date(2024, 1, 20, 10, 0)};
    for (std::size_t i = 0; i < 3; ++i) {
        std::vector<Context::Appointment> appointments;
        mContext.ExistingAppointmentsForWish(wishes[i]->GetWishID(), appointments);
        ASSERT_EQ(appointments.size(), 1u) << i;
        EXPECT_EQ(appointments[0]->GetStartTime(), expected[i]) << i;
        EXPECT_EQ(appointments[0]->GetRepeatType(), kRepeatNone) << i;
    }
}

// Events in the namespace this program writes and in the standard xCal
// namespace (properties in a "properties" element, typed values, a rule as
// a "recur" element) come in as the same appointment; parameters and alarm
// components are passed over.
TEST_F(ExchangeFile, EventsOfEitherXCalNamespaceAreRead) {
    // The standard form's start is Berlin time.
    ScopedTimeZone zone("Europe/Berlin");
    const std::string own = "<task><name>Own</name><anywhere/><byCalendar><xcal:vevent>"
                            "<xcal:dtstart>20240115T090000</xcal:dtstart>"
                            "<xcal:duration>PT1H30M</xcal:duration>"
                            "<xcal:rrule>FREQ=WEEKLY;COUNT=4;BYDAY=MO,WE;WKST=SU</xcal:rrule>"
                            "<xcal:exdate>20240117T090000,20240122T090000</xcal:exdate>"
                            "<xcal:description>Notes</xcal:description>"
                            "</xcal:vevent></byCalendar></task>";
    const std::string standard =
        "<task><name>Standard</name><anywhere/><byCalendar>"
        "<vevent xmlns=\"urn:ietf:params:xml:ns:icalendar-2.0\"><properties>"
        "<dtstart><parameters><tzid><text>Europe/Berlin</text></tzid></parameters>"
        "<date-time>2024-01-15T09:00:00</date-time></dtstart>"
        "<duration><duration>PT1H30M</duration></duration>"
        "<rrule><recur><freq>WEEKLY</freq><count>4</count><byday>MO</byday>"
        "<byday>WE</byday><wkst>SU</wkst></recur></rrule>"
        "<exdate><date-time>2024-01-17T09:00:00</date-time>"
        "<date-time>2024-01-22T09:00:00</date-time></exdate>"
        "<description><text>Notes</text></description>"
        "</properties><components><valarm><properties><action><text>DISPLAY</text>"
        "</action></properties></valarm></components></vevent></byCalendar></task>";
    // The standard form with its rule parts in another order and an UNTIL
    // of its own.
    const std::string standardUntil =
        "<task><name>Until</name><anywhere/><byCalendar>"
        "<i:vevent xmlns:i=\"urn:ietf:params:xml:ns:icalendar-2.0\"><i:properties>"
        "<i:dtstart><i:date>2024-01-15</i:date></i:dtstart>"
        "<i:rrule><i:recur><i:until>2024-01-24</i:until><i:interval>2</i:interval>"
        "<i:freq>DAILY</i:freq></i:recur></i:rrule>"
        "</i:properties></i:vevent></byCalendar></task>";
    std::vector<Place> places;
    std::vector<Wish> wishes;
    Handler handler;
    Import(mContext, Document(own + standard + standardUntil), places, wishes, handler);
    EXPECT_EQ(handler.errors, std::vector<std::string>{});
    ASSERT_EQ(wishes.size(), 3u);
    auto appointmentsOf = [&](Wish wish) {
        std::vector<Context::Appointment> appointments;
        mContext.ExistingAppointmentsForWish(wish->GetWishID(), appointments);
        return appointments;
    };
    auto vevent = [&](Wish wish) {
        VantXML::StringOutputStream output;
        {
            VantXML::XMLWriter writer(output, VantXML::TextEncoding::UTF8());
            const auto appointments = appointmentsOf(wish);
            if (appointments.size() != 1) {
                return std::string("(") + std::to_string(appointments.size()) + ")";
            }
            appointments[0]->WriteXML(writer, 0);
        }
        // Without the writer's line breaks and indents.
        std::string text = output.GetText();
        std::erase_if(text, [](char c) { return c == '\n' || c == ' '; });
        return text;
    };
    const std::string expected =
        "<xcal:vevent><xcal:dtstart>20240115T090000</xcal:dtstart>"
        "<xcal:duration>PT1H30M</xcal:duration>"
        "<xcal:rrule>FREQ=WEEKLY;UNTIL=20240124T235959;INTERVAL=1;BYDAY=MO,WE;WKST=SU</xcal:rrule>"
        "<xcal:exdate>20240117T090000</xcal:exdate><xcal:exdate>20240122T090000</xcal:exdate>"
        "</xcal:vevent>";
    EXPECT_EQ(vevent(wishes[0]), expected);
    EXPECT_EQ(vevent(wishes[1]), expected);
    // Every other day up to the 24th ends on the 23rd.
    EXPECT_EQ(vevent(wishes[2]), "<xcal:vevent><xcal:dtstart>20240115</xcal:dtstart>"
                                 "<xcal:rrule>FREQ=DAILY;UNTIL=20240123;INTERVAL=2;WKST=MO"
                                 "</xcal:rrule></xcal:vevent>");
    for (const Wish& wish : wishes) {
        for (const auto& appointment : appointmentsOf(wish)) {
            EXPECT_EQ(appointment->GetNotes().to_utf8(),
                      wish->GetName().to_utf8() == "Until" ? "" : "Notes");
        }
    }
}
