#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdlib.h>
#include <system_error>

// Configuration and data folders of the test program's own, so that what
// the application preferences write (recent files among them) when the
// process ends stays out of the user's. Removed after every object that
// could write there is gone. Including this header registers it once per
// test program.
class ProcessFolders : public testing::Environment {
public:
    void SetUp() override {
        char pattern[] = "/tmp/merrow-process-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        sFolder = pattern;
        setenv("XDG_CONFIG_HOME", (sFolder / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (sFolder / "data").c_str(), 1);
        // The log of a helper program a test starts.
        setenv("XDG_STATE_HOME", (sFolder / "state").c_str(), 1);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(sFolder, ignored);
        });
    }

private:
    static inline std::filesystem::path sFolder;
};

[[maybe_unused]] inline testing::Environment* const sProcessFolders =
    testing::AddGlobalTestEnvironment(new ProcessFolders);
