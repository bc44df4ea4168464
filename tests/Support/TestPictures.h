// Where tests put the pictures they take for a person to look at: the folder
// MERROW_PICTURES names, else the build tree's test-pictures folder, never
// the folder the tests run from.
#pragma once

#include <filesystem>
#include <string>

namespace TestPictures {

// The folder, made when it is missing.
std::filesystem::path Folder();

// A picture's path in that folder.
std::filesystem::path PathOf(const std::string& name);

// Whether a person asked for pictures by naming a folder: the programs that
// only take pictures, and check nothing else, run only then.
bool Asked();

} // namespace TestPictures
