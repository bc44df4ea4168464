// The installed fonts as numbered families and faces, read once from Qt's
// font database.
#pragma once

#include <Carbon/Fonts.h>

#include <QFont>
#include <QString>

#include <vector>

namespace Carbon::Qt {

struct FontFace {
    ATSUFontID id;
    std::size_t family; // index into the families
    QString style;
    bool bold;
    bool italic;
};

struct FontFamilyEntry {
    QString name;
    std::vector<ATSUFontID> faces;
};

struct FontDatabase {
    std::vector<FontFamilyEntry> families;
    std::vector<FontFace> faces; // face id − 1
    // Changes whenever the installed fonts were read again.
    UInt32 generation = 0;
};

const FontDatabase& Fonts();
const FontFace* FindFace(ATSUFontID id);
const FontFamilyEntry* FindFamily(ATSFontFamilyRef family);
// The face's font at a pixel size, with synthetic bold and italic on top
// of what the face carries.
QFont FaceFont(const FontFace& face, double pixelSize, bool bold, bool italic);
// The plain face of the application font.
ATSUFontID ApplicationFontID();

} // namespace Carbon::Qt
