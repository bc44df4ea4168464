// Fuzz bodies for the exchange file reader and the xCal value texts. A
// failure aborts, so libFuzzer and the corpus replay both see it.
#include "planner/storage/ExchangeFuzzTargets.h"

#include "Engine/InsertExchangeFileErrorHandler.h"
#include "Engine/PlaceRecord.h"
#include "Engine/StorableObject.h"
#include "Engine/WishRecord.h"
#include "Engine/xCalRecur.h"
#include "Platform/ErrorCodeException.h"
#include "planner/support/OutlineFixture.h"
#include "storage/DesktopContext.h"

#include <VantXML/StringInputStream.h>
#include <VantXML/XMLException.h>
#include <VantXML/XMLReader.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Reports about xCal values are dropped here, so a bad value in the input is left to the reader to
// deal with and does not count as a failure.
struct CountingHandler : InsertExchangeFileErrorHandler {
    void XCalError(const MacFramework::String&, const MacFramework::String&,
                   const MacFramework::String&, const MacFramework::String&) override {}
};

// Aborts rather than throwing, so the handlers in the import body cannot swallow a broken check.
void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "exchange fuzz: %s\n", what);
        std::abort();
    }
}

} // namespace

void ExerciseExchangeImport(const std::uint8_t* data, std::size_t size) {
    DesktopContext context(false);
    std::vector<Place> places;
    std::vector<Wish> wishes;
    CountingHandler handler;
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Arbitrary bytes are mostly no valid file, so these three exceptions are expected outcomes.
    // Another type escapes and ends the process.
    try {
        VantXML::StringInputStream input(text);
        VantXML::XMLReader reader(input, VantXML::TextEncoding::UTF8());
        reader.mSkipWhitespace = 1;
        context.InsertExchangeFile(reader, places, wishes, handler);
    } catch (const VantXML::XMLException&) {
    } catch (const ErrorCodeException&) {
    } catch (const StorableObject::DataFormatError&) {
    }
    Require(TestSupport::OutlineProblems(context).empty(), "outline broken after import");
    // This bites when no task was handed back: the data set must then hold none either.
    Require(!wishes.empty() || context.CountExistingWishes() == 0, "failed import left tasks");
}

void ExerciseXCalTexts(const std::uint8_t* data, std::size_t size) {
    xCal::Text text;
    // Two bytes make one character, low byte first: 0x41 0x00 gives 0x0041. An odd last byte is
    // ignored, and testing i + 1 keeps size 0 from wrapping around.
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        text.push_back(static_cast<unsigned short>(data[i] | (data[i + 1] << 8)));
    }
    xCal::Recur recur;
    // The formatted texts are compared with each other and not with the input, which may spell the
    // same rule differently.
    if (recur.Parse(text) && recur.frequency <= xCal::Recur::kYearly) {
        xCal::Recur again;
        Require(again.Parse(recur.Format()), "formatted rule does not parse");
        Require(again.Format() == recur.Format(), "rule changed by a round trip");
    }
    xCal::Duration duration;
    if (xCal::ScanDuration(text, duration)) {
        xCal::Duration again;
        // The duration is rebuilt from its total alone, so how the input divided it into units
        // plays no part.
        Require(xCal::ScanDuration(xCal::FormatDuration(xCal::Duration(duration.total)), again),
                "formatted duration does not scan");
        Require(again.total == duration.total, "duration changed by a round trip");
    }
    xCal::Date date;
    xCal::Time time;
    if (xCal::ScanDateOptionalTime(text, date, time)) {
        xCal::Date date2;
        xCal::Time time2;
        Require(
            xCal::ScanDateOptionalTime(xCal::FormatDateOptionalTime(date, time), date2, time2) &&
                date2 == date && time2 == time,
            "date changed by a round trip");
    }
}
