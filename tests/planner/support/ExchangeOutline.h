// Tasks written as an exchange file's outline, read into a data set as an
// import reads them, for tests that send events through the exchange form.
#pragma once

#include "Engine/Context.h"
#include "Engine/InsertExchangeFileErrorHandler.h"
#include "Engine/Place.h"
#include "Engine/Wish.h"

#include <VantXML/StringInputStream.h>
#include <VantXML/XMLReader.h>

#include <string>
#include <vector>

namespace TestSupport {

// `tasks`: the outline's task elements. Returns the tasks inserted.
inline std::vector<Wish> InsertExchangeOutline(Context& context, const std::string& tasks,
                                               InsertExchangeFileErrorHandler& handler) {
    VantXML::StringInputStream input(
        "<merrow-exchange xmlns=\"http://www.vantrell.com/ns/merrow-exchange/1\" "
        "xmlns:xcal=\"urn:ietf:params:xml:ns:xcal\"><outline>" +
        tasks + "</outline></merrow-exchange>");
    VantXML::XMLReader reader(input, VantXML::TextEncoding::UTF8());
    reader.mSkipWhitespace = 1;
    std::vector<Place> places;
    std::vector<Wish> wishes;
    context.InsertExchangeFile(reader, places, wishes, handler);
    return wishes;
}

} // namespace TestSupport
