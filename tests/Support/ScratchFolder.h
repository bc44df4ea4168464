// A fresh folder under /tmp for one test, removed with everything in it when
// the test ends, with helpers to write and read files there; and a scope that
// sets an environment variable for one test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

class ScratchFolder : public testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/merrow-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        mFolder = std::filesystem::canonical(pattern);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::permissions(mFolder, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
        std::filesystem::remove_all(mFolder, ignored);
    }

    std::filesystem::path PathOf(const std::string& name) const { return mFolder / name; }

    std::filesystem::path Write(const std::string& name, const std::string& contents) {
        const std::filesystem::path path = PathOf(name);
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }
    static std::string Read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // The names in the folder, sorted, joined by blanks.
    std::string Listing(const std::filesystem::path& folder) const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        std::string text;
        for (const std::string& name : names) {
            text += (text.empty() ? "" : " ") + name;
        }
        return text;
    }
    std::string Listing() const { return Listing(mFolder); }

    std::filesystem::path mFolder;
};

// Sets (or, for null, unsets) an environment variable until the scope ends.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value)
        : mName(name) {
        if (const char* old = std::getenv(name)) {
            mOld = old;
        }
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnvironment() {
        if (mOld) {
            setenv(mName.c_str(), mOld->c_str(), 1);
        } else {
            unsetenv(mName.c_str());
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string mName;
    std::optional<std::string> mOld;
};

// A scratch folder that is also the temporary folder (TMPDIR) for one test,
// so what the code under test leaves there is seen and removed with it.
class ScratchTemporaryFolder : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        mTemporary.emplace("TMPDIR", mFolder.c_str());
    }
    void TearDown() override {
        mTemporary.reset();
        ScratchFolder::TearDown();
    }

private:
    std::optional<ScopedEnvironment> mTemporary;
};
