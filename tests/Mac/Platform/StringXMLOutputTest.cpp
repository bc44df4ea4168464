// Strings written by the XML writer, as attributes and as elements.
#include "Platform/StringXMLOutput.h"
#include "Platform/String.h"

#include <VantXML/StringOutputStream.h>
#include <VantXML/XMLWriter.h>

#include <gtest/gtest.h>

// Writes an element with one attribute and two children into a string stream and compares the
// whole text: markup characters are escaped, other characters stay as UTF-8 bytes.
TEST(StringXMLOutput, StringsAreWrittenAsEscapedUTF8) {
    VantXML::StringOutputStream output;
    {
        // No call ends the task element; its end tag is there once the writer's scope closes, so
        // the text is read after that.
        VantXML::XMLWriter writer(output, VantXML::TextEncoding::UTF8());
        writer.StartElement("task");
        writer.WriteAttribute("name", MacFramework::String::UTF8("Caf\xC3\xA9 & \xF0\x9F\x98\x80"));
        writer.WriteElement("note", MacFramework::String::UTF8("<b>"));
        writer.WriteElement("plain", std::string("x"));
    }
    EXPECT_EQ(output.GetText(), "\n<task name=\"Caf\xC3\xA9 &amp; \xF0\x9F\x98\x80\">\n"
                                "  <note>&lt;b&gt;</note>\n  <plain>x</plain>\n</task>\n");
}
