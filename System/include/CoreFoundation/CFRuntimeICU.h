// ICU for the stand-ins, opened the first time a call needs it: a converter
// of a legacy encoding, a comparison or a case fold beyond ASCII, a locale,
// a collator, or a number or date format. (Time zones come from the system's
// tz database, not from ICU's copy of it.) A program that needs
// none of them (opening a document and listing what to do next, say) then
// neither maps nor relocates ICU's libraries and data at start.
//
// The calls are ICU's own C functions, resolved by their versioned names in
// the ICU the headers describe; call them as CFRuntime::ICU().ucnv_open(...).
// When ICU cannot be opened the program stops with a message that names the
// library, as the loader would have stopped it at start.
#pragma once

#include <unicode/ucal.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucnv_err.h>
#include <unicode/ucol.h>
#include <unicode/udat.h>
#include <unicode/uloc.h>
#include <unicode/unum.h>
#include <unicode/ustring.h>

// Every ICU function the stand-ins call.
#define CFRUNTIME_ICU_CALLS(X)                                                                     \
    X(u_foldCase)                                                                                  \
    X(u_strCaseCompare)                                                                            \
    X(u_strFromUTF8)                                                                               \
    X(u_strFromUTF8WithSub)                                                                        \
    X(ucnv_open)                                                                                   \
    X(ucnv_close)                                                                                  \
    X(ucnv_clone)                                                                                  \
    X(ucnv_reset)                                                                                  \
    X(ucnv_resetFromUnicode)                                                                       \
    X(ucnv_getName)                                                                                \
    X(ucnv_getType)                                                                                \
    X(ucnv_setToUCallBack)                                                                         \
    X(ucnv_setFromUCallBack)                                                                       \
    X(ucnv_setSubstString)                                                                         \
    X(ucnv_toUnicode)                                                                              \
    X(ucnv_fromUnicode)                                                                            \
    X(ucnv_cbToUWriteUChars)                                                                       \
    X(UCNV_TO_U_CALLBACK_STOP)                                                                     \
    X(UCNV_FROM_U_CALLBACK_STOP)                                                                   \
    X(UCNV_FROM_U_CALLBACK_SUBSTITUTE)                                                             \
    X(uloc_getDefault)                                                                             \
    X(uloc_setDefault)                                                                             \
    X(uloc_canonicalize)                                                                           \
    X(uloc_getLanguage)                                                                            \
    X(ucol_open)                                                                                   \
    X(ucol_close)                                                                                  \
    X(ucol_setAttribute)                                                                           \
    X(ucol_strcoll)                                                                                \
    X(unum_open)                                                                                   \
    X(unum_close)                                                                                  \
    X(unum_clone)                                                                                  \
    X(unum_toPattern)                                                                              \
    X(unum_applyPattern)                                                                           \
    X(unum_formatDouble)                                                                           \
    X(unum_formatInt64)                                                                            \
    X(unum_setAttribute)                                                                           \
    X(unum_parseInt64)                                                                             \
    X(unum_parseDouble)                                                                            \
    X(ucal_open)                                                                                   \
    X(ucal_close)                                                                                  \
    X(ucal_getTimeZoneID)                                                                          \
    X(ucal_setMillis)                                                                              \
    X(ucal_get)                                                                                    \
    X(udat_open)                                                                                   \
    X(udat_close)                                                                                  \
    X(udat_toPattern)                                                                              \
    X(udat_applyPattern)                                                                           \
    X(udat_format)                                                                                 \
    X(udat_getCalendar)                                                                            \
    X(udat_setCalendar)                                                                            \
    X(ucal_clone)                                                                                  \
    X(ucal_setTimeZone)

namespace CFRuntime {

// ICU's names carry its version (ucnv_open is ucnv_open_72): the members
// take the same names, so that a call reads as the plain ICU call.
struct ICUCalls {
// The argument is a name, which parentheses would turn into an expression.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define CFRUNTIME_ICU_MEMBER(name) decltype(&::name) name = nullptr;
    CFRUNTIME_ICU_CALLS(CFRUNTIME_ICU_MEMBER)
#undef CFRUNTIME_ICU_MEMBER
};

// The calls, ICU opened at the first use in the process.
const ICUCalls& ICU();

// Whether ICU is open in this process (for tests of what a path loads).
bool IsICUOpen();

} // namespace CFRuntime
