// One offscreen QGuiApplication for the tests, with fontconfig limited to
// links to the DejaVu fonts, unhinted, so metrics are the same everywhere.
#pragma once

#include <QGuiApplication>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// The first call writes a font folder and configuration named after the process, points the
// environment at them and creates the application; later calls do nothing, as a static's
// initializer runs once. The environment has to be set before the application is constructed,
// since that is when the platform is chosen. A platform already set by the caller is kept, while
// the font configuration is replaced.
inline void EnsureGuiApplication() {
    static QGuiApplication* application = [] {
        namespace fs = std::filesystem;
        fs::path folder =
            fs::temp_directory_path() / ("merrow-fonts-" + std::to_string(::getpid()));
        fs::create_directories(folder / "fonts");
        for (const char* name :
             {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf",
              "DejaVuSansMono-Bold.ttf", "DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf"}) {
            fs::path link = folder / "fonts" / name;
            std::error_code ignored;
            // A link left by an earlier process with the same number would make create_symlink
            // fail.
            fs::remove(link, ignored);
            fs::create_symlink(fs::path("/usr/share/fonts/truetype/dejavu") / name, link, ignored);
        }
        std::ofstream conf(folder / "fonts.conf");
        conf
            << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
            << "  <dir>" << (folder / "fonts").string() << "</dir>\n"
            << "  <cachedir>" << (folder / "cache").string() << "</cachedir>\n"
            << "  <match target=\"font\"><edit name=\"hinting\" mode=\"assign\"><bool>false</bool>"
            << "</edit></match>\n</fontconfig>\n";
        // Closing flushes the text to disk before fontconfig reads it.
        conf.close();
        ::setenv("FONTCONFIG_FILE", (folder / "fonts.conf").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // QGuiApplication keeps references to these, so they must live as long as it does.
        static int argc = 1;
        static char name[] = "tests";
        static char* argv[] = {name, nullptr};
        return new QGuiApplication(argc, argv);
    }();
    (void)application;
}
