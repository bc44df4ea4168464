// The installed fonts, numbered in the order Qt lists them: family numbers
// and references are the family's index + 1, font IDs the face's index + 1.
#include "FontDatabase.h"
#include "RasterBackEnd.h"

#include <Carbon/FontNameTable.h>
#include <Carbon/Menus.h>
#include <CoreFoundation/CFString.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QRawFont>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace Carbon::Qt {

namespace {

// Reads Qt's families and faces into one numbered table and answers Font Manager, ATS and ATSUI
// calls from it. Fonts() fills the table on first use once an application object exists; FindFace
// and FindFamily turn a number into its entry, or null when it is out of range. Numbers start at
// 1, which leaves 0 to mean none. Font names come from the face's own 'name' table, fetched again
// for each call. Iterators remember the table's generation and refuse to go on if it differs.
FontDatabase Read() {
    FontDatabase database;
    if (!QGuiApplication::instance()) {
        return database;
    }
    for (const QString& name : QFontDatabase::families()) {
        // Generic names ("Sans Serif") are aliases of real families.
        if (QFontDatabase::isPrivateFamily(name) || QFontInfo(QFont(name)).family() != name) {
            continue;
        }
        FontFamilyEntry family{name, {}};
        for (const QString& style : QFontDatabase::styles(name)) {
            // With three faces already stored, the next one gets ID 4 and lands at index 3.
            // Lookups by id - 1 depend on faces being appended in this order and never removed.
            auto id = static_cast<ATSUFontID>(database.faces.size() + 1);
            // The family's index is noted before the family is stored; it is right because the
            // family goes in next, at the end.
            database.faces.push_back({id, database.families.size(), style,
                                      QFontDatabase::bold(name, style),
                                      QFontDatabase::italic(name, style)});
            family.faces.push_back(id);
        }
        // A family without styles is left out. It added no faces, so no face points at a missing
        // family, and code may call faces.front() on any stored family.
        if (!family.faces.empty()) {
            database.families.push_back(std::move(family));
        }
    }
    // Marks the table as read. The early return above leaves 0, which makes Fonts() try again on
    // its next call.
    database.generation = 1;
    return database;
}

// The face of the family with exactly these styles, or null.
const FontFace* ExactFace(const FontFamilyEntry& family, bool bold, bool italic) {
    // Where several faces share the same bold and italic flags, the first in Qt's order wins.
    for (ATSUFontID id : family.faces) {
        const FontFace& face = Fonts().faces[id - 1];
        if (face.bold == bold && face.italic == italic) {
            return &face;
        }
    }
    return nullptr;
}

// The size of 12 is arbitrary, as the 'name' table is the same at every size. The result is empty
// when the raw font is invalid or has no such table.
QByteArray NameTable(const FontFace& face) {
    QRawFont raw = QRawFont::fromFont(FaceFont(face, 12, false, false));
    return raw.isValid() ? raw.fontTable("name") : QByteArray();
}

} // namespace

// Once read, the table is not written again, so callers may keep using the reference and pointers
// into it after the lock is released.
const FontDatabase& Fonts() {
    // Read once the application object exists; until then there are none.
    static std::mutex mutex;
    static FontDatabase database;
    std::lock_guard lock(mutex);
    if (database.generation == 0) {
        // Runs with the mutex held. The mutex is not recursive, so Read must not call Fonts() or
        // anything that does, such as FindFace.
        database = Read();
    }
    return database;
}

const FontFace* FindFace(ATSUFontID id) {
    const FontDatabase& fonts = Fonts();
    return id >= 1 && id <= fonts.faces.size() ? &fonts.faces[id - 1] : nullptr;
}

const FontFamilyEntry* FindFamily(ATSFontFamilyRef family) {
    const FontDatabase& fonts = Fonts();
    // A negative SInt16 family cast to the unsigned reference becomes a huge number and fails the
    // upper check, so callers need not test the sign.
    return family >= 1 && family <= fonts.families.size() ? &fonts.families[family - 1] : nullptr;
}

QFont FaceFont(const FontFace& face, double pixelSize, bool bold, bool italic) {
    // Qt finds the face by weight and slant, synthesizing what it lacks.
    return MakeFont(Fonts().families[face.family].name.toStdString(), pixelSize, face.bold || bold,
                    face.italic || italic);
}

// Prefers the upright regular face and otherwise takes the family's first. The result is
// kATSUInvalidFontID only when no family is installed, since GetAppFont falls back on the first
// one.
ATSUFontID ApplicationFontID() {
    const FontFamilyEntry* family = FindFamily(static_cast<ATSFontFamilyRef>(GetAppFont()));
    if (!family) {
        return kATSUInvalidFontID;
    }
    const FontFace* plain = ExactFace(*family, false, false);
    return plain ? plain->id : family->faces.front();
}

} // namespace Carbon::Qt

using namespace Carbon::Qt;

// Looks a family up by its Pascal string name, ignoring case. An unknown or null name is not an
// error: the result is 0.
void GetFNum(ConstStr255Param name, SInt16* familyID) {
    if (!familyID) {
        return;
    }
    *familyID = 0;
    if (!name) {
        return;
    }
    // The first byte is the length and the text follows without a terminator, so both must be
    // passed on.
    QString wanted = QString::fromLatin1(reinterpret_cast<const char*>(name + 1), name[0]);
    const FontDatabase& fonts = Fonts();
    for (std::size_t i = 0; i < fonts.families.size(); ++i) {
        if (fonts.families[i].name.compare(wanted, ::Qt::CaseInsensitive) == 0) {
            *familyID = static_cast<SInt16>(i + 1);
            return;
        }
    }
}

SInt16 GetAppFont() {
    // 0x0B is the length of "DejaVu Sans", 11 characters. The literal is split because a hex
    // escape takes in every hex digit that follows, and "De" would become part of it.
    unsigned char name[] = "\x0B"
                           "DejaVu Sans";
    SInt16 family = 0;
    GetFNum(name, &family);
    // Any installed family is better than none; 0 is left only for an empty table.
    if (family == 0 && !Fonts().families.empty()) {
        family = 1;
    }
    return family;
}

// Succeeds only on an exact match: style 3 needs a face that is both bold and italic.
// FMGetFontFromFontFamilyInstance, by contrast, settles for a near one.
OSStatus ATSUFONDtoFontID(SInt16 fontFamily, UInt8 style, ATSUFontID* outFontID) {
    const FontFamilyEntry* family = FindFamily(static_cast<ATSFontFamilyRef>(fontFamily));
    if (!family || !outFontID) {
        // A bad family is reported ahead of a null result pointer.
        return family ? paramErr : kATSUInvalidFontErr;
    }
    // Underline is drawn, never a face; condensed and extended faces are
    // not told apart here, so they are always synthesized.
    const FontFace* face =
        (style & 0x60) ? nullptr : ExactFace(*family, (style & 1) != 0, (style & 2) != 0);
    if (!face) {
        return kATSUNoCorrespondingFontErr;
    }
    *outFontID = face->id;
    return noErr;
}

// Finds the closest face and reports through outIntrinsic which styles it really has, so that the
// caller can tell what remains to be synthesized.
OSStatus FMGetFontFromFontFamilyInstance(FMFontFamily fontFamily, FMFontStyle style,
                                         FMFont* outFont, FMFontStyle* outIntrinsic) {
    const FontFamilyEntry* family = FindFamily(static_cast<ATSFontFamilyRef>(fontFamily));
    if (!family) {
        return kFMInvalidFontFamilyErr;
    }
    bool bold = style & 1;
    bool italic = style & 2;
    const FontFace* face = ExactFace(*family, bold, italic);
    // Gives up italic first, then bold, then both; once a face is found the remaining rounds do
    // nothing. Asked for style 3 in a family with only regular and bold, it takes the bold face
    // and reports 1, leaving italic to add.
    for (auto [b, i] :
         {std::pair{bold, false}, std::pair{false, italic}, std::pair{false, false}}) {
        if (!face) {
            face = ExactFace(*family, b, i);
        }
    }
    // Reached when, for example, a plain face is asked of a family that has only an italic one.
    if (!face) {
        face = FindFace(family->faces.front());
    }
    if (outFont) {
        *outFont = face->id;
    }
    if (outIntrinsic) {
        *outIntrinsic = static_cast<FMFontStyle>((face->bold ? 1 : 0) | (face->italic ? 2 : 0));
    }
    return noErr;
}

// Both kinds of reference share one numbering here, so the conversion is only a range check, with
// 0 for an unknown font.
ATSFontRef FMGetATSFontRefFromFont(FMFont font) {
    return FindFace(font) ? font : 0;
}

OSStatus FMGetFontFamilyInstanceFromFont(FMFont font, FMFontFamily* outFamily,
                                         FMFontStyle* outStyle) {
    const FontFace* face = FindFace(font);
    if (!face) {
        return kFMInvalidFontErr;
    }
    // The face holds a zero-based index, while family numbers start at 1. Either output may be
    // null.
    if (outFamily) {
        *outFamily = static_cast<FMFontFamily>(face->family + 1);
    }
    if (outStyle) {
        *outStyle = static_cast<FMFontStyle>((face->bold ? 1 : 0) | (face->italic ? 2 : 0));
    }
    return noErr;
}

OSStatus ATSFontGetHorizontalMetrics(ATSFontRef font, ATSOptionFlags, ATSFontMetrics* outMetrics) {
    const FontFace* face = FindFace(font);
    if (!face || !outMetrics) {
        return face ? paramErr : kATSInvalidFontAccess;
    }
    // Measured at 1000 pixels, then given per pixel (per point at 72 dpi).
    constexpr double kSize = 1000;
    QFontMetricsF metrics(FaceFont(*face, kSize, false, false));
    ATSFontMetrics m{};
    m.ascent = static_cast<Float32>(metrics.ascent() / kSize);
    // Qt gives the descent as a positive distance below the baseline and ATS as a negative one:
    // 236 measured at 1000 pixels becomes -0.236.
    m.descent = static_cast<Float32>(-metrics.descent() / kSize);
    m.leading = static_cast<Float32>(metrics.leading() / kSize);
    m.avgAdvanceWidth = static_cast<Float32>(metrics.averageCharWidth() / kSize);
    m.maxAdvanceWidth = static_cast<Float32>(metrics.maxWidth() / kSize);
    m.capHeight = static_cast<Float32>(metrics.capHeight() / kSize);
    m.xHeight = static_cast<Float32>(metrics.xHeight() / kSize);
    // Negated like the descent, since Qt's underline position also counts downwards.
    m.underlinePosition = static_cast<Float32>(-metrics.underlinePos() / kSize);
    m.underlineThickness = static_cast<Float32>(metrics.lineWidth() / kSize);
    *outMetrics = m;
    return noErr;
}

// A name that is not found gives 0, as GetFNum leaves it, which FindFamily then rejects.
ATSFontFamilyRef ATSFontFamilyFindFromQuickDrawName(ConstStr255Param name) {
    SInt16 family = 0;
    GetFNum(name, &family);
    return static_cast<ATSFontFamilyRef>(family);
}

FMFontFamily FMGetFontFamilyFromATSFontFamilyRef(ATSFontFamilyRef family) {
    return FindFamily(family) ? static_cast<FMFontFamily>(family) : 0;
}

ATSFontFamilyRef FMGetATSFontFamilyRefFromFontFamily(FMFontFamily family) {
    return FindFamily(static_cast<ATSFontFamilyRef>(family)) ? static_cast<ATSFontFamilyRef>(family)
                                                             : 0;
}

namespace {

// Copies a record's text out; Unicode names in the machine's byte order.
OSStatus CopyNameOut(const Carbon::FontNameTable::Record& record, ByteCount maxLength,
                     char* outName, ByteCount* outActualLength) {
    // Names of every platform but Macintosh are treated as big-endian UTF-16; Macintosh names are
    // copied byte for byte.
    bool unicode = record.platform != Carbon::FontNameTable::kMacintoshPlatform;
    // Drops a stray last byte, so that a Unicode record of 7 bytes counts as 6.
    std::size_t length = unicode ? record.length & ~std::size_t{1} : record.length;
    // The full length is reported even if the buffer is null or too short, so a caller can ask for
    // the size first. No terminator is written or counted.
    if (outActualLength) {
        *outActualLength = static_cast<ByteCount>(length);
    }
    if (outName) {
        std::size_t n = std::min<std::size_t>(length, maxLength);
        if (unicode) {
            // Keeps a short buffer from ending in half a character unit: room for 5 bytes takes 4.
            n &= ~std::size_t{1};
            for (std::size_t i = 0; i < n; i += 2) {
                // The bytes 0x00 0x41 become the unit 0x0041, whatever the machine's byte order.
                UniChar unit = static_cast<UniChar>(record.bytes[i] << 8 | record.bytes[i + 1]);
                // memcpy, because the caller's char buffer need not be aligned for a UniChar.
                std::memcpy(outName + i, &unit, 2);
            }
        } else {
            std::memcpy(outName, record.bytes, n);
        }
    }
    return noErr;
}

} // namespace

OSStatus ATSUFindFontName(ATSUFontID font, FontNameCode code, FontPlatformCode platform,
                          FontScriptCode script, FontLanguageCode language, ByteCount maxLength,
                          char* outName, ByteCount* outActualLength, ItemCount* outIndex) {
    const FontFace* face = FindFace(font);
    if (!face) {
        return kATSUInvalidFontErr;
    }
    // The bytes and the table are locals that live until the name has been copied, since the
    // record points into the table's list.
    QByteArray bytes = NameTable(*face);
    Carbon::FontNameTable table(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                static_cast<std::size_t>(bytes.size()));
    const Carbon::FontNameTable::Record* record = table.Find(code, platform, script, language);
    // Many fonts carry their Unicode names only under the Windows platform. A request for Unicode
    // with no particular script is therefore tried again there, first with encoding 1 (the basic
    // plane), then with 10 (full Unicode).
    if (!record && platform == kFontUnicodePlatform &&
        (script == 0 || script == kFontNoScriptCode)) {
        for (std::uint32_t encoding : {1u, 10u}) {
            if (!record) {
                record =
                    table.Find(code, Carbon::FontNameTable::kWindowsPlatform, encoding, language);
            }
        }
    }
    if (!record) {
        return kATSUNotSetErr;
    }
    // The record's zero-based place in the table, in the same numbering that ATSUGetIndFontName
    // takes.
    if (outIndex) {
        *outIndex = static_cast<ItemCount>(record - table.Records().data());
    }
    return CopyNameOut(*record, maxLength, outName, outActualLength);
}

OSStatus ATSUGetIndFontName(ATSUFontID font, ItemCount index, ByteCount maxLength, char* outName,
                            ByteCount* outActualLength, FontNameCode* outCode,
                            FontPlatformCode* outPlatform, FontScriptCode* outScript,
                            FontLanguageCode* outLanguage) {
    const FontFace* face = FindFace(font);
    if (!face) {
        return kATSUInvalidFontErr;
    }
    QByteArray bytes = NameTable(*face);
    Carbon::FontNameTable table(reinterpret_cast<const unsigned char*>(bytes.constData()),
                                static_cast<std::size_t>(bytes.size()));
    // Indexes run from 0 to the count less one, so a caller can step upwards until it gets
    // kATSUNotSetErr.
    if (index >= table.Records().size()) {
        return kATSUNotSetErr;
    }
    const Carbon::FontNameTable::Record& record = table.Records()[index];
    if (outCode) {
        *outCode = record.code;
    }
    if (outPlatform) {
        *outPlatform = record.platform;
    }
    if (outScript) {
        *outScript = record.script;
    }
    if (outLanguage) {
        *outLanguage = record.language;
    }
    return CopyNameOut(record, maxLength, outName, outActualLength);
}

// Holds a copy of the IDs to hand out, which lets one iterator serve both the whole list and a
// single family. The next field is the index of the ID to return next.
struct ATSFontIterator_ {
    std::vector<ATSFontRef> fonts;
    std::size_t next = 0;
    UInt32 generation;
};

// Needs no list, because family references are simply the numbers from 1 to count.
struct ATSFontFamilyIterator_ {
    std::size_t count;
    std::size_t next = 0;
    UInt32 generation;
};

OSStatus ATSFontIteratorCreate(ATSFontContext, const ATSFontFilter* filter, void*, ATSOptionFlags,
                               ATSFontIterator* outIterator) {
    if (!outIterator) {
        return paramErr;
    }
    const FontDatabase& fonts = Fonts();
    auto iterator = new ATSFontIterator_{{}, 0, fonts.generation};
    // Only the family selector narrows the list; any other filter is ignored and gives every face.
    if (filter && filter->filterSelector == kATSFontFilterSelectorFontFamily) {
        const FontFamilyEntry* family = FindFamily(filter->fontFamilyFilter);
        if (!family) {
            // The iterator is not yet in the caller's hands, so it has to be freed here.
            delete iterator;
            return kATSInvalidFontFamilyAccess;
        }
        iterator->fonts.assign(family->faces.begin(), family->faces.end());
    } else {
        for (const FontFace& face : fonts.faces) {
            iterator->fonts.push_back(face.id);
        }
    }
    *outIterator = iterator;
    return noErr;
}

OSStatus ATSFontIteratorNext(ATSFontIterator iterator, ATSFontRef* outFont) {
    if (!iterator || !outFont) {
        return paramErr;
    }
    // Tested before the end of the list, so an outdated iterator reports the change and not a
    // normal completion.
    if (iterator->generation != Fonts().generation) {
        return kATSIterationScopeModified;
    }
    if (iterator->next >= iterator->fonts.size()) {
        return kATSIterationCompleted;
    }
    *outFont = iterator->fonts[iterator->next++];
    return noErr;
}

// Clears the caller's pointer as well as freeing the iterator, so that a second release deletes
// null, which does nothing.
OSStatus ATSFontIteratorRelease(ATSFontIterator* iterator) {
    if (iterator) {
        delete *iterator;
        *iterator = nullptr;
    }
    return noErr;
}

OSStatus ATSFontFamilyIteratorCreate(ATSFontContext, const ATSFontFilter*, void*, ATSOptionFlags,
                                     ATSFontFamilyIterator* outIterator) {
    if (!outIterator) {
        return paramErr;
    }
    const FontDatabase& fonts = Fonts();
    *outIterator = new ATSFontFamilyIterator_{fonts.families.size(), 0, fonts.generation};
    return noErr;
}

OSStatus ATSFontFamilyIteratorNext(ATSFontFamilyIterator iterator, ATSFontFamilyRef* outFamily) {
    if (!iterator || !outFamily) {
        return paramErr;
    }
    if (iterator->generation != Fonts().generation) {
        return kATSIterationScopeModified;
    }
    // The reference is the counter after it has been raised: with a count of 3 the calls give 1, 2
    // and 3, and the fourth ends here.
    if (iterator->next >= iterator->count) {
        return kATSIterationCompleted;
    }
    *outFamily = static_cast<ATSFontFamilyRef>(++iterator->next);
    return noErr;
}

OSStatus ATSFontFamilyIteratorRelease(ATSFontFamilyIterator* iterator) {
    if (iterator) {
        delete *iterator;
        *iterator = nullptr;
    }
    return noErr;
}

// The caller owns the new string and must release it. Its length is in UTF-16 units, which is what
// QString::size() counts.
OSStatus ATSFontFamilyGetName(ATSFontFamilyRef familyRef, ATSOptionFlags, CFStringRef* outName) {
    const FontFamilyEntry* family = FindFamily(familyRef);
    if (!family || !outName) {
        return family ? paramErr : kATSInvalidFontFamilyAccess;
    }
    *outName = CFStringCreateWithCharacters(
        nullptr, reinterpret_cast<const UniChar*>(family->name.utf16()), family->name.size());
    return noErr;
}

TextEncoding ATSFontFamilyGetEncoding(ATSFontFamilyRef family) {
    return FindFamily(family) ? 0x100 : 0xFFFFFFFF;
}

OSStatus GetFontFamilyFromMenuSelection(MenuRef menu, UInt16 item, FMFontFamily* outFamily,
                                        FMFontStyle* outStyle) {
    CFStringRef text = nullptr;
    OSStatus status = CopyMenuItemTextAsCFString(menu, item, &text);
    if (status != noErr) {
        return status;
    }
    CFIndex length = CFStringGetLength(text);
    std::vector<UniChar> units(static_cast<std::size_t>(length));
    CFStringGetCharacters(text, CFRangeMake(0, length), units.data());
    // The characters are already copied into units, so the string can go before the search.
    CFRelease(text);
    QString name = QString::fromUtf16(reinterpret_cast<const char16_t*>(units.data()), length);
    const FontDatabase& fonts = Fonts();
    for (std::size_t i = 0; i < fonts.families.size(); ++i) {
        // The item's text must equal the family name exactly, case included, unlike in GetFNum.
        if (fonts.families[i].name == name) {
            if (outFamily) {
                *outFamily = static_cast<FMFontFamily>(i + 1);
            }
            // A matching item names a family and no style, so the style is always plain.
            if (outStyle) {
                *outStyle = 0;
            }
            return noErr;
        }
    }
    return menuItemNotFoundErr;
}

namespace {

// Presents the same table to the core as plain strings, so that the core needs no Qt types.
class InstalledFonts : public Carbon::FontListProvider {
public:
    std::vector<Carbon::FontFamily> GetFontFamilies() const override {
        std::vector<Carbon::FontFamily> families;
        const FontDatabase& fonts = Fonts();
        for (const FontFamilyEntry& entry : fonts.families) {
            Carbon::FontFamily family{entry.name.toStdString(), {}};
            for (ATSUFontID id : entry.faces) {
                // Faces are given by style name, in the order of the family's IDs.
                family.faces.push_back(fonts.faces[id - 1].style.toStdString());
            }
            families.push_back(std::move(family));
        }
        return families;
    }
    // Lets a holder of the list see that it has gone stale by comparing numbers.
    UInt32 GetGeneration() const override { return Fonts().generation; }
};

} // namespace

const Carbon::FontListProvider& Carbon::InstalledFontList() {
    // Made on first use and kept for the rest of the run, so callers may hold on to the reference.
    static const InstalledFonts fonts;
    return fonts;
}
