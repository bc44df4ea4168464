// The streaming OmniFocus conversion writes the very bytes from-omnifocus.xsl
// writes through libxslt: on small databases that each hold the shapes
// where the two could part (ranks, links, notes, dates, locations,
// escaping, refusals, the shapes left to the stylesheet), and on large
// generated databases in both namespaces.
#include "storage/OmniFocusConverter.h"
#include "Support/ScratchFolder.h"
#include "storage/ConvertToMWE.h"
#include "storage/PrivateTemporaryFile.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>

#include <unistd.h>

namespace {

using Vantrell::Merrow::ConvertOmniFocusContents;
using Vantrell::Merrow::OmniFocusConverter;
using Vantrell::Merrow::Transform;
using Outcome = OmniFocusConverter::Outcome;

// What the streaming pass made of a file, and what the import and the
// stylesheet alone give for it ("" for the empty path).
struct Conversion {
    Outcome outcome;
    std::string imported;
    std::string transformed;
};

// Runs one contents file through the streaming pass, the import and the bare stylesheet, and
// collects the results as strings so that they can be compared after their files are gone.
class StreamingOmniFocusImport : public ScratchTemporaryFolder {
protected:
    // The outcome comes from a streaming pass run only for its verdict, since the import returns a
    // path and does not tell which route it took. The two texts then come from the import and from
    // the stylesheet by itself.
    Conversion BothWays(const std::filesystem::path& contents) {
        Outcome outcome;
        {
            // Never kept, so this pass's output goes when the block ends, before the other two
            // conversions start. Were it to stay behind, Leftovers would list it.
            Vantrell::Merrow::PrivateTemporaryFile streamed("streamed");
            outcome = OmniFocusConverter::Convert(contents, streamed);
        }
        // A braced list is evaluated from left to right, so the import's file is read and removed
        // before the stylesheet writes its own.
        return {outcome, Take(ConvertOmniFocusContents(contents)),
                Take(Transform(contents, "from-omnifocus.xsl"))};
    }

    // Reads a result file and deletes it. An empty path, which a failed conversion returns,
    // becomes an empty string, and the checks below read an empty string as "did not convert".
    static std::string Take(const std::filesystem::path& result) {
        if (result.empty()) {
            return {};
        }
        std::string text = Read(result);
        // Without this each successful conversion would leave its result in the folder, and the
        // Leftovers checks could not tell it from a temporary file that was forgotten.
        std::filesystem::remove(result);
        return text;
    }

    // What the conversions leave in the private temporary folder.
    std::string Leftovers() const {
        // The conversions' private folder carries the user's ID in its name. When no conversion
        // has made it yet, that counts as nothing left over.
        const std::filesystem::path folder = mFolder / ("merrow-" + std::to_string(getuid()));
        return std::filesystem::exists(folder) ? Listing(folder) : std::string();
    }
};

// Wraps the items in a root whose default namespace ends in `space`, "v1" or "v2", so items
// without an xmlns of their own belong to that version. The doctype goes between the XML
// declaration and the root, the one place XML allows it.
std::string Database(const std::string& space, const std::string& items,
                     const std::string& doctype = {}) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + doctype +
           "<omnifocus xmlns=\"http://www.omnigroup.com/namespace/OmniFocus/" + space + "\">\n" +
           items + "</omnifocus>\n";
}

// Each case a database of its own, read in either namespace.
const struct {
    const char* name;
    const char* items;
    // What the streaming pass alone must answer, apart from whether the import succeeds in the
    // end.
    Outcome outcome;
    // Whether the import yields any text. It is not implied by the outcome: the cycle and the
    // mixed namespaces both need the stylesheet, but only the second converts.
    bool converts;
} kCases[] = {
    {"empty database", "", Outcome::Converted, true},
    {"ranks: missing, blank, words, exponents and ties keep document order",
     "<task id='p'><project/><name>P</name></task>"
     "<task id='a'><task idref='p'/><name>a</name><rank>3</rank></task>"
     "<task id='b'><task idref='p'/><name>b</name></task>"
     "<task id='c'><task idref='p'/><name>c</name><rank> 2 </rank></task>"
     "<task id='d'><task idref='p'/><name>d</name><rank>x</rank><rank>1</rank></task>"
     "<task id='e'><task idref='p'/><name>e</name><rank>-1.5</rank></task>"
     "<task id='f'><task idref='p'/><name>f</name><rank>3</rank></task>"
     "<task id='g'><task idref='p'/><name>g</name><rank>1e2</rank></task>"
     "<task id='h'><task idref='p'/><name>h</name><rank>-0</rank></task>"
     "<task id='i'><task idref='p'/><name>i</name><rank>0</rank></task>",
     Outcome::Converted, true},
    {"folders, projects and the inbox",
     "<folder id='f1'><name>Top</name><rank>2</rank><note>folder note</note></folder>"
     "<folder id='f2'><folder idref='f1'/><name>Inner</name><rank>1</rank></folder>"
     "<folder id='f3'><folder idref='gone'/><folder idref='f2'/><name>Both</name></folder>"
     "<folder id='f4'><folder idref='gone'/><name>Orphan folder</name><rank>9</rank></folder>"
     "<task id='p1'><project><folder idref='f2'/></project><name>In inner</name></task>"
     "<task id='p2'><project><folder idref='gone'/></project><name>Loose</name>"
     "<rank>1</rank></task>"
     "<task id='p3'><project><folder idref='f1'/><folder idref='f2'/></project>"
     "<name>Twice</name></task>"
     "<task id='p4'><project/><task idref='t1'/><name>Project under a task</name></task>"
     "<task id='t1'><task idref='p1'/><name>Under p1</name></task>"
     "<task id='t2'><task idref='t1'/><task idref='p3'/><name>Two parents</name></task>"
     "<task id='t3'><task idref='t1'/><task idref='t1'/><name>Named twice</name></task>"
     "<task id='t4'><task idref='gone'/><name>Lost parent</name><rank>2</rank></task>"
     "<task><name>No identity</name><rank>1</rank></task>"
     "<task id='t5'><name>Outer</name><task id='t6'><name>Nested element</name></task></task>"
     "<task id='t7'><task idref='t6'/><name>Parent is no item</name></task>"
     "<other><task id='t8'><name>Not an item</name></task></other>",
     Outcome::Converted, true},
    {"deleted, dropped and done",
     "<folder id='f1' op='delete'><name>Deleted folder</name></folder>"
     "<task id='p1'><project><folder idref='f1'/></project><name>In deleted</name></task>"
     "<task id='p2'><project><status>dropped</status></project><name>Dropped</name></task>"
     "<task id='t1'><task idref='p2'/><name>In dropped</name></task>"
     "<task id='p3'><project><status>done</status><status>dropped</status></project>"
     "<project><status>active</status></project><name>Done</name></task>"
     "<task id='t2' op='delete'><name>Deleted</name></task>"
     "<task id='t3'><task idref='t2'/><name>Parent deleted</name></task>"
     "<task id='t4' op='update'><completed> \n </completed><name>Blank completion</name></task>"
     "<task id='t5'><completed/><completed>2008-01-05T10:00:00Z</completed><name>Done</name>"
     "</task>"
     "<task id='t6'><order>parallel</order><order>sequential</order><name>In order</name></task>"
     "<task id='t7'><order> sequential</order><name>Not in order</name></task>"
     "<context id='c1' op='delete'><name>Deleted place</name></context>"
     "<task id='t8'><context idref='c1'/><name>Deleted place only</name></task>",
     Outcome::Converted, true},
    {"places: names, nesting, duplicates and locations",
     "<context id='c1'><name>Home &amp; \"garden\" &lt;1&gt;\t\r\nline</name><rank>2</rank>"
     "<location latitude=' 52.50 ' longitude='-13.4' radius='1e3'/></context>"
     "<context id='c2'><context idref='c1'/><context idref='c3'/><name>Room</name>"
     "<location latitude='1'/><location longitude='2' radius='x'/></context>"
     "<context id='c3'><rank>1</rank><location latitude='NaN' longitude='1'/></context>"
     "<context id='c4'><context idref='c1'/><rank>1</rank><name/>"
     "<location latitude='10000000000' longitude='0.000001'/></context>"
     "<context id='c5'><name>First of two</name></context>"
     "<context id='c5'><name>Second of two</name></context>"
     "<task id='t1'><context idref='c3'/><name>No name</name></task>"
     "<task id='t2'><context idref='c3'/><context idref='c5'/><name>Named one</name></task>"
     "<task id='t3'><context idref='gone'/><context idref='c1'/><name>At home</name></task>",
     Outcome::Converted, true},
    {"names and notes",
     "<task id='t1'><name>caf\xc3\xa9 \xf0\x9f\x98\x80 ]]&gt; &amp; &#13; \t<!-- c --> x"
     "<![CDATA[<raw>]]><?pi x?></name><name>second</name>"
     "<note><text><p><run><lit> one </lit></run><run><lit>two</lit></run></p>"
     "<p>  plain   paragraph  </p><p/><p><lit>outer<p><lit>inner</lit></p></lit></p></text></note>"
     "<note>   </note><note>no   paragraphs\n here</note><note><p/>text outside</note></task>"
     "<task id='t2'><name/></task>"
     "<task id='t3'><name> </name><note><p><run><lit/></run></p>x</note></task>",
     Outcome::Converted, true},
    {"due dates and lead times",
     "<task id='t1'><name>1</name><due>2008-02-10T17:30:00.000Z</due>"
     "<start>2008-02-09T09:00:00.000Z</start></task>"
     "<task id='t2'><name>2</name><due> 2008-02-10T17:30:00+02:00 </due>"
     "<start>2008-02-09</start></task>"
     "<task id='t3'><name>3</name><due>2008-02-10T17:30:00</due>"
     "<start>2008-02-10T17:00:00Z</start></task>"
     "<task id='t4'><name>4</name><due>2008-02-10T17:30:00.5Z</due>"
     "<start>2008-02-10T17:29:00.75Z</start></task>"
     "<task id='t5'><name>5</name><due>2008-02-30T17:30:00Z</due></task>"
     "<task id='t6'><name>6</name><due>1969-12-31T23:00:00Z</due></task>"
     "<task id='t7'><name>7</name><due>2008-02-10</due></task>"
     "<task id='t8'><name>8</name><due>10000-02-10T17:30:00Z</due></task>"
     "<task id='t9'><name>9</name><due>2008-02-10T24:00:00Z</due></task>"
     "<task id='t10'><name>10</name><due>2008-02-10T17:30:00Z</due>"
     "<start>2008-02-11T09:00:00Z</start></task>"
     "<task id='t11'><name>11</name><due>2008-02-10T17:30:00-11:30</due>"
     "<start>garbage</start></task>"
     "<task id='t12'><name>12</name><due/><due>2008-02-10T17:30:00Z</due></task>"
     "<task id='t13'><name>13</name><due>2008-12-31T23:59:59+14:00</due></task>"
     "<task id='t14'><name>14</name><due>2000-02-29T12:00:00.000-00:00</due>"
     "<start>2000-02-28T12:00:00.000</start></task>"
     "<task id='t15'><name>15</name><due>2008-02-10T17:30:00z</due></task>"
     "<task id='t16'><name>16</name><due>1970-01-01T05:00:00+06:00</due></task>",
     Outcome::Converted, true},
    {"a project dropped alone leaves an empty outline",
     "<task id='p'><project><status>dropped</status></project><name>P</name></task>",
     Outcome::Converted, true},
    {"a reachable cycle fails in the stylesheet",
     "<task id='p'><project/><name>P</name></task>"
     "<task id='a'><task idref='p'/><task idref='b'/><name>A</name></task>"
     "<task id='b'><task idref='a'/><name>B</name></task>",
     Outcome::NeedsStylesheet, false},
    {"items of both namespaces",
     "<task xmlns='http://www.omnigroup.com/namespace/OmniFocus/v1' id='a'><name>One</name>"
     "</task><task xmlns='http://www.omnigroup.com/namespace/OmniFocus/v2' id='b'>"
     "<name>Two</name></task>",
     Outcome::NeedsStylesheet, true},
};

// A database the streaming pass converts gives the stylesheet's bytes; one
// it leaves to the stylesheet gives what the stylesheet makes of it.
void ExpectAlike(const Conversion& conversion, Outcome outcome, bool converts) {
    // Pins down which route was taken. If the streaming pass began to leave a case to the
    // stylesheet, the texts would still match and only this line would notice.
    EXPECT_EQ(conversion.outcome, outcome);
    // Compared inside EXPECT_TRUE, so that a failure prints both texts in full, one after the
    // other, instead of a quoted and escaped string.
    EXPECT_TRUE(conversion.imported == conversion.transformed) << conversion.imported << "\n--\n"
                                                               << conversion.transformed;
    // Two failed conversions give two empty strings, which the line above takes as equal, so
    // success or failure has to be checked separately.
    EXPECT_EQ(!conversion.imported.empty(), converts) << conversion.imported;
}

TEST_F(StreamingOmniFocusImport, WritesTheStylesheetsBytes) {
    // The same items go under both roots, and the expected outcome and text rules are the same for
    // each version.
    for (const char* space : {"v1", "v2"}) {
        for (const auto& c : kCases) {
            SCOPED_TRACE(std::string(space) + ": " + c.name);
            std::string items = c.items;
            // The cases are written with single quotes to spare the escapes in C++ strings. Every
            // apostrophe becomes a double quote, also in text, so no case can hold a real
            // apostrophe.
            for (char& quote : items) {
                quote = quote == '\'' ? '"' : quote;
            }
            ExpectAlike(BothWays(Write("contents.xml", Database(space, items))), c.outcome,
                        c.converts);
        }
    }
    // Checked once after all cases, so it covers the failed and deferred conversions as well as
    // those that wrote a file.
    EXPECT_EQ(Leftovers(), "");
}

// Due dates in UTC after 2038, where EXSLT's date:add of a duration lost a
// minute or the whole date, come out as they were given, both ways.
TEST_F(StreamingOmniFocusImport, LateDueDatesKeepTheirMinute) {
    // `written` is the due date in UTC without a fraction of a second: 23:59 at +02:00 becomes
    // 21:59Z, and 09:00:00.000Z loses its .000.
    const struct {
        const char* due;
        const char* written;
    } dates[] = {
        {"2041-04-21T00:00:00Z", "2041-04-21T00:00:00Z"},
        {"2100-06-30T23:59:00Z", "2100-06-30T23:59:00Z"},
        {"4518-01-15T09:00:00.000Z", "4518-01-15T09:00:00Z"},
        {"2100-06-30T23:59:00+02:00", "2100-06-30T21:59:00Z"},
        // Outside the fast path's years, through the stylesheet's arithmetic.
        {"9999-12-31T23:59:00Z", "9999-12-31T23:59:00Z"},
        {"1969-12-31T23:59:00Z", "1969-12-31T23:59:00Z"},
    };
    for (const auto& date : dates) {
        SCOPED_TRACE(date.due);
        const Conversion conversion = BothWays(
            Write("contents.xml", Database("v2", std::string("<task id=\"a\"><name>A</name><due>") +
                                                     date.due + "</due></task>")));
        // Holds for the last two dates as well: a year outside the fast path does not send the
        // file to the stylesheet.
        EXPECT_EQ(conversion.outcome, Outcome::Converted);
        // The search takes in the attribute's name and both quotes, so a date with a fraction, an
        // offset or other text after it does not match.
        EXPECT_NE(conversion.transformed.find(std::string("dueDate=\"") + date.written + "\""),
                  std::string::npos)
            << conversion.transformed;
        // The stylesheet's text has just been checked for the right date; equality carries that
        // over to the import, and a fault shared by both would still be caught above.
        EXPECT_EQ(conversion.imported, conversion.transformed);
    }
}

// Both refuse what is no database or no safe XML; an outline nested beyond
// the streaming pass's depth is the stylesheet's to write.
TEST_F(StreamingOmniFocusImport, RefusesAndDefersAlike) {
    // The project at the top of a chain in which each task names the one before it as its parent.
    std::string chain = "<task id='t0'><project/><name>P</name></task>";
    // Adds t1 to t399, so together with t0 the outline is 400 levels deep. The elements themselves
    // lie side by side in the file; only the links make the depth.
    for (int i = 1; i < 400; ++i) {
        chain += "<task id='t" + std::to_string(i) + "'><task idref='t" + std::to_string(i - 1) +
                 "'/><name>T" + std::to_string(i) + "</name></task>";
    }
    const struct {
        const char* name;
        // A std::string, unlike in kCases, because the chain and the wrapped databases are built
        // at run time. An empty text stands for a file that does not exist.
        std::string text;
        Outcome outcome;
        bool converts;
    } cases[] = {
        {"no namespace", "<omnifocus><task id='a'><project/><name>A</name></task></omnifocus>",
         Outcome::Failed, false},
        {"other root",
         "<plan xmlns='http://www.omnigroup.com/namespace/OmniFocus/v1'><task id='a'><project/>"
         "<name>A</name></task></plan>",
         Outcome::Failed, false},
        {"not well-formed", Database("v1", "<task id='a'><name>A</task>"), Outcome::Failed, false},
        {"declared entity",
         Database("v1", "<task><name>&e;</name></task>", "<!DOCTYPE omnifocus [<!ENTITY e 'x'>]>"),
         Outcome::Failed, false},
        {"undeclared entity", Database("v1", "<task><name>&e;</name></task>"), Outcome::Failed,
         false},
        {"defaulted attributes are not read",
         Database("v1", "<task id='a'><name>Kept</name></task>",
                  "<!DOCTYPE omnifocus [<!ATTLIST task op CDATA 'delete'>]>"),
         Outcome::Converted, true},
        {"deep chain", Database("v2", chain), Outcome::NeedsStylesheet, true},
        {"another encoding",
         "<?xml version='1.0' encoding='ISO-8859-1'?><omnifocus "
         "xmlns='http://www.omnigroup.com/namespace/OmniFocus/v1'><context id='c'><name>Caf\xe9"
         "</name></context><task id='a'><context idref='c'/><name>\xe0 faire</name></task>"
         "</omnifocus>",
         Outcome::Converted, true},
        {"missing file", "", Outcome::Failed, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = c.text;
        // Here the replacement also reaches the XML declaration, the namespace and the doctype's
        // declarations, where either kind of quote is valid.
        for (char& quote : text) {
            quote = quote == '\'' ? '"' : quote;
        }
        // Nothing is written for the empty text, so the path leads to no file. Writing an empty
        // file instead would test a parse error and not a failure to open.
        const std::filesystem::path path =
            text.empty() ? PathOf("missing.xml") : Write("contents.xml", text);
        ExpectAlike(BothWays(path), c.outcome, c.converts);
    }
    // The refusals matter most here: a conversion that stops midway must still remove what it had
    // begun to write.
    EXPECT_EQ(Leftovers(), "");
}

// A database of every feature at random, in the format's shapes and some
// that no program writes.
std::string Generated(const std::string& space, int tasks, unsigned seed) {
    // The standard fixes the sequence of mt19937, so a seed gives the same database on every
    // platform. All choices draw from this one sequence: adding or removing a single pick changes
    // everything generated after it.
    std::mt19937 random(seed);
    // Gives 0 to n - 1, and n must be above zero. A plain remainder is used because the results of
    // the standard distributions differ between libraries, which would undo the fixed seed.
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // One rank in ten is odd: empty, padded with blanks, not a number, negative, a fraction or an
    // exponent. The others are 0 to 499, so thousands of tasks are bound to repeat some, and
    // document order must settle ties between siblings.
    auto rank = [&] {
        static const char* const kOdd[] = {"", " 7 ", "x", "-3", "2.5", "1e1"};
        return pick(10) == 0 ? std::string(kOdd[pick(6)]) : std::to_string(pick(500));
    };
    // Makes dates that are valid in every month: days run from 10 to 28, hours from 10 to 23,
    // minutes and seconds from 10 to 59. Starting at 10 also keeps them at two digits, so only the
    // month needs padding.
    auto date = [&] {
        std::ostringstream text;
        // One year in twenty falls between 1960 and 1979, on both sides of 1970; the others run
        // from 2000 to 2029.
        const int year = pick(20) == 0 ? 1960 + pick(20) : 2000 + pick(30);
        const int month = pick(12) + 1;
        text << year << "-" << (month < 10 ? "0" : "") << month << "-" << 10 + pick(19) << "T"
             << 10 + pick(14) << ":" << 10 + pick(50) << ":" << 10 + pick(50);
        static const char* const kEnds[] = {".000Z", "Z", "", "+05:30", "-08:00", ".250Z", ".000"};
        // Mixes UTC, two offsets and no zone at all, with and without fractions, so a due date and
        // its start often differ in form.
        text << kEnds[pick(7)];
        // One in forty is cut to the date alone. Years have four digits, so the first ten
        // characters are exactly the year, month and day, as in 2008-02-10.
        return pick(40) == 0 ? text.str().substr(0, 10) : text.str();
    };
    std::ostringstream out;
    for (int c = 0; c < 12; ++c) {
        out << "<context id=\"c" << c << "\">";
        // c0 to c3 stay at the top and each later place goes under one of them, so places nest two
        // deep and cannot form a ring.
        if (c >= 4) {
            out << "<context idref=\"c" << pick(4) << "\"/>";
        }
        // About one place in six has no name at all, which is a different shape from an empty name
        // element.
        if (pick(6) != 0) {
            out << "<name>Context " << c << (pick(4) == 0 ? " &amp; &lt;more&gt;" : "")
                << "</name>";
        }
        out << "<rank>" << rank() << "</rank>";
        if (pick(2) == 0) {
            // The fraction is not padded, so 45 and 7 give 45.7 and not 45.07. Half of the
            // locations go without a radius.
            out << "<location latitude=\"" << pick(90) << "." << pick(100) << "\" longitude=\"-"
                << pick(180) << "\"" << (pick(2) == 0 ? " radius=\"250\"" : "") << "/>";
        }
        out << "</context>\n";
    }
    for (int f = 0; f < 15; ++f) {
        out << "<folder id=\"f" << f << "\"" << (pick(15) == 0 ? " op=\"delete\"" : "") << ">";
        // The first five folders are at the top. A later one goes under any folder before it, so
        // the nesting can grow deep but never turns back on itself; the parent may be a deleted
        // folder.
        if (f >= 5) {
            out << "<folder idref=\"f" << pick(f) << "\"/>";
        }
        out << "<name>Folder " << f << "</name><rank>" << rank() << "</rank></folder>\n";
    }
    // The number of the latest project. The tasks after it hang below it until the next project
    // starts.
    int project = -1;
    for (int t = 0; t < tasks; ++t) {
        out << "<task id=\"t" << t << "\"" << (pick(60) == 0 ? " op=\"delete\"" : "") << ">";
        // Every fortieth task is a project, so 4000 tasks make 100 projects with 39 tasks after
        // each.
        if (t % 40 == 0 || project < 0) {
            static const char* const kStatus[] = {"active", "done", "dropped", "inactive"};
            project = t;
            // The folders are f0 to f14, but the pick reaches f16, so some projects name a folder
            // that does not exist. The status is active unless a one in eight chance draws from
            // all four.
            out << "<project><folder idref=\"f" << pick(17) << "\"/><status>"
                << kStatus[pick(8) == 0 ? pick(4) : 0] << "</status></project>";
        } else if (pick(30) != 0) {
            // One task in four goes under an earlier task of the same project, the others under
            // the project itself. With project 40 and t 45 the pick is 41 to 44; for t 41 there is
            // no such task, and the guard also keeps pick from being given zero. Parents come
            // earlier in the file, so there is no ring, and a project is at most 40 levels deep,
            // far from the 400 that are left to the stylesheet. One task in thirty skips this
            // branch and has no parent or project.
            const int parent =
                pick(4) == 0 && t > project + 1 ? project + 1 + pick(t - project - 1) : project;
            // One in fifty names the ID tasks + 1, which no task has, since the last is tasks - 1.
            out << "<task idref=\"t" << (pick(50) == 0 ? tasks + 1 : parent) << "\"/>";
        }
        // Two tasks in three have a place. The pick reaches c13 while the places end at c11, so a
        // few references lead nowhere.
        if (pick(3) != 0) {
            out << "<context idref=\"c" << pick(14) << "\"/>";
        }
        // Some names hold a two-byte UTF-8 letter, a tab and double quotes, so encoding and
        // escaping are tried throughout a large file.
        out << "<name>Task " << t << (pick(20) == 0 ? " caf\xc3\xa9\t\"quoted\"" : "") << "</name>";
        // A note has one paragraph, sometimes of two runs that must be joined, and sometimes a
        // second paragraph with repeated blanks.
        if (pick(3) == 0) {
            out << "<note><text><p><run><lit>Note " << t << "</lit></run>"
                << (pick(3) == 0 ? "<run><lit> &amp; more</lit></run>" : "") << "</p>"
                << (pick(4) == 0 ? "<p>  second   line </p>" : "") << "</text></note>";
        }
        out << "<rank>" << rank() << "</rank>";
        if (pick(3) == 0) {
            out << "<due>" << date() << "</due>";
            // The start is drawn without regard to the due date, so it may come after it or be
            // years earlier.
            if (pick(2) == 0) {
                out << "<start>" << date() << "</start>";
            }
        }
        if (pick(7) == 0) {
            out << "<completed>2008-01-05T10:00:00.000Z</completed>";
        }
        if (pick(9) == 0) {
            out << "<order>sequential</order>";
        }
        out << "</task>\n";
    }
    // The generated items do not depend on `space`, so one seed gives both versions the same
    // database apart from the namespace.
    return Database(space, out.str());
}

TEST_F(StreamingOmniFocusImport, GeneratedDatabasesConvertAlike) {
    for (const char* space : {"v1", "v2"}) {
        for (unsigned seed : {1u, 2u}) {
            SCOPED_TRACE(std::string(space) + " " + std::to_string(seed));
            // 4000 tasks make a file far larger than the hand-written cases, with their shapes
            // mixed together.
            const Conversion conversion =
                BothWays(Write("contents.xml", Generated(space, 4000, seed)));
            // None of the random shapes, the dangling links and odd dates included, may push the
            // file off the streaming route.
            EXPECT_EQ(conversion.outcome, Outcome::Converted);
            // Stops the test here, as two empty texts would pass the comparison below.
            ASSERT_FALSE(conversion.imported.empty());
            // The texts are too long to print, so a failure gives only this message; the trace
            // names the version and the seed that bring the same database back.
            EXPECT_TRUE(conversion.imported == conversion.transformed) << "the conversions differ";
        }
    }
}

} // namespace
