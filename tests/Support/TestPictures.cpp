// The one place that decides where the tests' pictures go.
#include "Support/TestPictures.h"

#include <cstdlib>

namespace TestPictures {

bool Asked() {
    const char* folder = std::getenv("MERROW_PICTURES");
    return folder != nullptr && *folder != '\0';
}

std::filesystem::path Folder() {
    // Asked has ruled out null here, which a path cannot be built from.
    const std::filesystem::path folder = Asked()
                                             ? std::filesystem::path(std::getenv("MERROW_PICTURES"))
                                             : std::filesystem::path(MERROW_TEST_PICTURES_DEFAULT);
    // Does nothing when the folder exists and throws when it cannot be made.
    std::filesystem::create_directories(folder);
    return folder;
}

// Also creates the folder, so a caller can write the picture at once.
std::filesystem::path PathOf(const std::string& name) {
    return Folder() / name;
}

} // namespace TestPictures
