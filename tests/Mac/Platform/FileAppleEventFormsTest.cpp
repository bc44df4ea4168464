// Files named by Apple-event descriptors: FileSpecification and URL made
// from each descriptor type that names a file, over real files, and the
// file-URL parameter reader.
#include "Platform/AEDescWrapper.h"
#include "Platform/AEParameterURL.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/FileSpecification.h"
#include "Platform/FileType.h"
#include "Platform/FileURLCoercions.h"
#include "Platform/String.h"
#include "Platform/URL.h"
#include "Support/ScratchFolder.h"

#include <CoreFoundation/CFURL.h>
#include <CoreServices/Files.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

using AppleEventWrappers::AEParameter;
using AppleEventWrappers::Desc;
using VantPlatform::FileSpecification;

// Gives the code of the ErrorCodeException that the action throws, or 0 if it throws nothing.
// Exceptions of other types pass through and fail the test.
std::int32_t CodeThrownBy(const std::function<void()>& action) {
    try {
        action();
    } catch (const ErrorCodeException& e) {
        return e.GetErrorCode();
    }
    return 0;
}

class FileAppleEventForms : public ScratchFolder {
protected:
    void SetUp() override {
        // GoogleTest calls just the most derived SetUp, so the base version has to be called by
        // hand, and before anything is written.
        ScratchFolder::SetUp();
        // The blank in the name has to be escaped in a URL, so the URL forms work only if they
        // decode it again.
        mFile = Write("a note.txt", "x");
    }

    // Builds a file-URL descriptor from the path alone. The item need not exist, and two tests
    // below rely on that to name missing files.
    Desc FileURLDesc(const std::filesystem::path& path) const {
        const std::string bytes = path.string();
        const MacFramework::URL url(CFURLCreateFromFileSystemRepresentation(
            nullptr, reinterpret_cast<const UInt8*>(bytes.data()),
            static_cast<CFIndex>(bytes.size()), false));
        AEDesc desc{typeNull, nullptr};
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be
        // used in a function that returns one.
        EXPECT_EQ(FURLCreateDescFromCFURL(url, &desc), noErr);
        Desc owned(&desc);
        // The raw descriptor is released before the wrapper is returned, so the wrapper must hold
        // data of its own.
        AEDisposeDesc(&desc);
        return owned;
    }
    // Unlike the URL form, an FSRef can be made only for an item that exists, so this one
    // describes mFile.
    Desc RefDesc() const {
        FSRef ref{};
        EXPECT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(mFile.c_str()), &ref, nullptr),
                  noErr);
        return Desc(ref);
    }

    std::filesystem::path mFile;
};

TEST_F(FileAppleEventForms, EachFileDescriptorNamesTheSameItem) {
    const FileSpecification expected(mFile);
    FSSpec spec{};
    expected.GetFSSpec(spec);
    // The handle belongs to the test and is disposed of after the loop.
    AliasHandle alias = expected.CreateAlias();
    struct Row {
        const char* mName;
        Desc mDesc;
        bool mURLToo; // the URL conversion takes no aliases
    };
    const Row rows[] = {
        {"fsrf", RefDesc(), true},
        {"furl (blank escaped)", FileURLDesc(mFile), true},
        {"fss ", Desc(typeFSS, &spec, sizeof spec), true},
        {"alis", Desc(reinterpret_cast<AliasRecord**>(alias)), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mName);
        EXPECT_EQ(FileSpecification(&row.mDesc), expected);
        // Starts as the folder, so the check below passes only if the assignment really replaces
        // the item.
        FileSpecification assigned(mFolder);
        assigned = &row.mDesc;
        EXPECT_EQ(assigned, expected);
        if (row.mURLToo) {
            EXPECT_EQ(MacFramework::URL(&row.mDesc).GetPath(), mFile);
        }
    }
    DisposeHandle(reinterpret_cast<Handle>(alias));
}

TEST_F(FileAppleEventForms, DescriptorsThatNameNoItemThrow) {
    const std::int32_t number = 7;
    const Desc integer(number);
    // Ten bytes labelled as an FSRef are fewer than an FSRef holds. The size has to be checked
    // before the bytes are used, which shows as errAECorruptData and not as a failed lookup.
    const char shortBytes[10] = {'/'};
    const Desc truncatedRef(typeFSRef, shortBytes, sizeof shortBytes);
    // Making this descriptor succeeds; the error comes only when a FileSpecification looks for the
    // item behind it.
    const Desc missing = FileURLDesc(PathOf("missing.txt"));
    struct Row {
        const char* mName;
        const Desc& mDesc;
        std::int32_t mCode;
    };
    const Row rows[] = {
        {"a number", integer, errAECoercionFail},
        {"a cut-off reference", truncatedRef, errAECorruptData},
        {"a URL of nothing", missing, kURLInvalidURLReferenceError},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mName);
        EXPECT_EQ(CodeThrownBy([&] { FileSpecification file(&row.mDesc); }), row.mCode);
    }
    // The URL conversion refuses a descriptor that names no file with the same code.
    EXPECT_EQ(CodeThrownBy([&] { MacFramework::URL url(&integer); }), errAECoercionFail);
}

// The same kind of descriptor that throws in the test above creates the file once a file type is
// passed along.
TEST_F(FileAppleEventForms, WithAFileTypeAMissingFileIsMade) {
    const Desc missing = FileURLDesc(PathOf("new.txt"));
    const FileSpecification made(&missing, VantPlatform::FileType::GenericXMLFile());
    EXPECT_TRUE(std::filesystem::is_regular_file(PathOf("new.txt")));
    EXPECT_EQ(made, FileSpecification(PathOf("new.txt")));
}

TEST_F(FileAppleEventForms, FileURLParameterFormsAndTheirDefaults) {
    AppleEvent event{typeNull, nullptr};
    // ASSERT leaves the test here on failure, as everything below needs a valid event.
    ASSERT_EQ(AECreateAppleEvent('core', 'open', nullptr, kAutoGenerateReturnID, kAnyTransactionID,
                                 &event),
              noErr);
    const Desc ref = RefDesc();
    const std::int32_t number = 7;
    AEPutParamDesc(&event, keyDirectObject, &ref);
    // A parameter that is present but holds a number, to be told apart from 'none', which is not
    // there at all.
    AEPutParamPtr(&event, 'numb', typeSInt32, &number, sizeof number);
    // The default is the folder and the real parameter is the file, so each result shows which of
    // the two was used.
    const MacFramework::URL fallback(("file://" + mFolder.string()).c_str());

    using Reader = AEParameter<MacFramework::URL, typeFileURL>;
    // The reader takes either a descriptor directly or an event with a keyword.
    EXPECT_EQ(Reader(&ref).Get().GetPath(), mFile);
    EXPECT_EQ(Reader(&event, keyDirectObject).Get().GetPath(), mFile);
    // Without a default both failures throw, each with its own code: not found for the missing
    // parameter, failed coercion for the number.
    EXPECT_EQ(CodeThrownBy([&] { Reader(&event, 'none'); }), errAEDescNotFound);
    EXPECT_EQ(CodeThrownBy([&] { Reader(&event, 'numb'); }), errAECoercionFail);
    // The tolerant form keeps its default when the parameter is missing and
    // when it names no file.
    EXPECT_EQ(Reader(&event, keyDirectObject, fallback).Get().GetPath(), mFile);
    EXPECT_EQ(Reader(&event, 'none', fallback).Get().GetPath(), mFolder);
    EXPECT_EQ(Reader(&event, 'numb', fallback).Get().GetPath(), mFolder);
    AEDisposeDesc(&event);
}

} // namespace
