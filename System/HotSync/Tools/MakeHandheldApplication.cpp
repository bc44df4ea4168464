// Writes the stand-in of the handheld application that travels with the
// program (Merrow.prc): a resource database of creator 'Dara' and type
// 'appl', version 31, holding its name and version as resources, so that an
// installation can be followed onto the handheld and read back.
#include "Container/PalmDatabaseFile.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.prc\n", argv[0]);
        return 2;
    }
    HotSyncContainer::PalmDatabase database;
    database.mName = "Merrow";
    database.mAttributes = HotSyncContainer::kResourceDatabase;
    database.mVersion = 31;
    database.mType = 0x6170706C;                                                   // 'appl'
    database.mCreator = 0x44617261;                                                // 'Dara'
    database.mResources.push_back({0x7441494E, 1000, std::string("Merrow\0", 7)}); // 'tAIN'
    database.mResources.push_back({0x74766572, 1000, std::string("31\0", 3)});     // 'tver'
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out << HotSyncContainer::WritePalmDatabase(database);
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
