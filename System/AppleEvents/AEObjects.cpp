// Object support: resolving object specifiers through the program's
// accessors, with tests and whose-clauses evaluated here.
#include <CoreServices/AEObjects.h>

#include "AEStorage.h"

#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace {

// The refcon is passed to the accessor unchanged on each call.
struct AccessorEntry {
    OSLAccessorUPP accessor = nullptr;
    SRefCon refcon = nullptr;
};

using AccessorTable = std::map<std::pair<DescType, DescType>, AccessorEntry>;

// A null member means that callback is not installed. Without count, tests and whose-clauses
// answer errAEEventNotHandled, and without compare so does a comparison; without dispose,
// AEDisposeToken falls back to AEDisposeDesc.
struct Callbacks {
    OSLCompareUPP compare = nullptr;
    OSLCountUPP count = nullptr;
    OSLDisposeTokenUPP dispose = nullptr;
};

// Guards both tables and sCallbacks. It is held only for lookups and updates and is released
// before an accessor or callback runs. This mutex is not recursive, and AEDisposeToken, AEResolve
// and the install calls all lock it, so calling client code or disposing a token under it would
// deadlock.
std::mutex sObjectMutex;
AccessorTable sApplicationAccessors;
AccessorTable sSystemAccessors;
Callbacks sCallbacks;

// The caller must hold sObjectMutex for as long as it uses the returned reference.
AccessorTable& TableFor(Boolean isSysHandler) {
    return isSysHandler ? sSystemAccessors : sApplicationAccessors;
}

// Returns a copy, so the caller can invoke the callbacks after the lock is gone.
Callbacks CurrentCallbacks() {
    const std::lock_guard lock(sObjectMutex);
    return sCallbacks;
}

// Searches from the most specific key to the least, and for each key the application table before
// the system one. A system entry for the exact pair therefore beats an application entry that has
// a wildcard. An exact class with any container also beats any class with an exact container. The
// entry is returned by value, so it stays usable if the accessor is removed meanwhile.
std::optional<AccessorEntry> FindAccessor(DescType desiredClass, DescType containerType) {
    const std::lock_guard lock(sObjectMutex);
    const std::pair<DescType, DescType> keys[] = {{desiredClass, containerType},
                                                  {desiredClass, typeWildCard},
                                                  {typeWildCard, containerType},
                                                  {typeWildCard, typeWildCard}};
    for (const auto& key : keys) {
        for (const AccessorTable* table : {&sApplicationAccessors, &sSystemAccessors}) {
            if (auto it = table->find(key); it != table->end()) {
                return it->second;
            }
        }
    }
    return std::nullopt;
}

// A descriptor disposed at the end of its scope (a plain descriptor).
class ScopedDesc {
public:
    ScopedDesc() = default;
    ScopedDesc(const ScopedDesc&) = delete;
    ScopedDesc& operator=(const ScopedDesc&) = delete;
    // Moving is what lets compiled steps and tests grow in vectors and be returned by value. The
    // source is set to null so that the storage is freed once.
    ScopedDesc(ScopedDesc&& other) noexcept
        : mDesc(other.mDesc) {
        other.mDesc = {typeNull, nullptr};
    }
    ScopedDesc& operator=(ScopedDesc&&) = delete;
    ~ScopedDesc() { AEDisposeDesc(&mDesc); }
    const AEDesc& operator*() const { return mDesc; }
    AEDesc* Get() { return &mDesc; }

private:
    AEDesc mDesc{typeNull, nullptr};
};

// A token that is disposed through the disposal callback unless it is
// borrowed (the candidate being examined) or taken.
class Token {
public:
    Token() = default;
    Token(const Token&) = delete;
    Token& operator=(const Token&) = delete;
    ~Token() { Reset(); }

    // Copies only the descriptor itself, so the data is still shared with desc, which must outlive
    // this use of the token.
    void Borrow(const AEDesc& desc) {
        Reset();
        mDesc = desc;
        mOwned = false;
    }
    // Gives a null descriptor for a callee to fill and marks it owned beforehand. If the callee
    // fails without writing anything, the later disposal sees a null descriptor, which
    // AEDisposeToken ignores.
    AEDesc* Out() {
        Reset();
        mOwned = true;
        return &mDesc;
    }
    const AEDesc& Get() const { return mDesc; }
    // Passes the duty to dispose to the caller. Taking a borrowed token would hand out data that
    // someone else still owns; AEResolve can meet this only with the null root, which has no data.
    AEDesc Take() {
        const AEDesc desc = mDesc;
        mDesc = {typeNull, nullptr};
        mOwned = false;
        return desc;
    }
    void Reset() {
        if (mOwned) {
            AEDisposeToken(&mDesc);
        }
        mDesc = {typeNull, nullptr};
        mOwned = false;
    }

private:
    AEDesc mDesc{typeNull, nullptr};
    bool mOwned = false;
};

// The tokens found for a test, disposed together unless handed on.
class TokenList {
public:
    TokenList() = default;
    TokenList(const TokenList&) = delete;
    TokenList& operator=(const TokenList&) = delete;
    ~TokenList() {
        for (AEDesc& token : mTokens) {
            AEDisposeToken(&token);
        }
    }
    // Takes over the token; the caller must have given up its own claim, as Matches does with
    // Take.
    void Add(AEDesc token) { mTokens.push_back(token); }
    std::size_t size() const { return mTokens.size(); }
    // The index must be below size(). Erasing the entry keeps the destructor from disposing the
    // token that was handed out.
    AEDesc Take(std::size_t index) {
        const AEDesc token = mTokens[index];
        mTokens.erase(mTokens.begin() + static_cast<std::ptrdiff_t>(index));
        return token;
    }
    // A 'list' token of them all; the list takes them over.
    OSErr TakeAll(AEDesc* list) {
        OSErr status = AECreateList(nullptr, 0, false, list);
        for (std::size_t i = 0; status == noErr && i < mTokens.size(); ++i) {
            // Index 0 appends, so the list keeps the order in which the elements were found.
            status = AEPutDesc(list, 0, &mTokens[i]);
        }
        if (status != noErr) {
            // Only the partial list is freed here. The tokens stay in mTokens, and the destructor
            // disposes them through the callback.
            AEDisposeDesc(list);
            return status;
        }
        // The list holds copies of the tokens' data: free the originals'
        // storage without the disposal callback, so their references pass
        // to the list.
        for (AEDesc& token : mTokens) {
            AEDisposeDesc(&token);
        }
        mTokens.clear();
        return noErr;
    }

private:
    std::vector<AEDesc> mTokens;
};

// An operand of a comparison, read once for a whole whose-clause: a value
// as it stands, or a specifier resolved against each candidate. A specifier
// that is a plain chain of key forms from the examined object is also kept
// taken apart, innermost step first, so that each candidate costs only the
// accessor calls; any other (a test, a whose-clause or a root inside the
// operand) is resolved in full each time.
struct CompiledOperand {
    struct Step {
        DescType desiredClass = 0;
        DescType form = 0;
        ScopedDesc keyData;
    };

    // The operand as read from the test. It serves as the value itself when relative is false, and
    // is resolved in full when relative is true but chained is false.
    ScopedDesc desc;
    bool relative = false;
    // Set only together with relative. Chained with no steps means that the operand is the
    // examined object itself.
    bool chained = false;
    std::vector<Step> steps;
};

// A 'cmpd' or 'logi' test read once for a whole whose-clause. A part that
// cannot be read keeps the status its evaluation answers, so that a fault
// shows only when a candidate reaches that part, as when the test is read
// per candidate.
struct CompiledTest {
    OSErr status = noErr;
    bool logical = false;
    DescType op = 0;
    // Filled only for a comparison, while terms is filled only for a logical test.
    CompiledOperand operands[2];
    std::vector<CompiledTest> terms;
};

// Resolves one specifier by recursion: the container first, down to the root or the examined
// object, then the element within it. For word 3 of paragraph 2 of document 1, the document is
// found in the null root, the paragraph in the document's token and the word in the paragraph's
// token. Tests run through Matches and Evaluate, which may come back to Resolve for an operand.
// The examined object is kept in members, so one instance must not be shared between threads.
class Resolver {
public:
    explicit Resolver(Callbacks callbacks)
        : mCallbacks(callbacks) {}

    // Resolves spec into token; its class goes to tokenClass.
    OSErr Resolve(const AEDesc& spec, Token& token, DescType& tokenClass) {
        // A null specifier is the root of every absolute chain. Accessors for top-level classes
        // are therefore looked up with typeNull as the container type.
        if (spec.descriptorType == typeNull) {
            token.Borrow({typeNull, nullptr});
            tokenClass = typeNull;
            return noErr;
        }
        // Has a meaning only while Operand is resolving an operand in full; anywhere else
        // mExamined is null. The token is borrowed because the candidate belongs to the loop in
        // Matches.
        if (spec.descriptorType == typeObjectBeingExamined) {
            if (mExamined == nullptr) {
                return errAENoSuchObject;
            }
            token.Borrow(*mExamined);
            tokenClass = mExaminedClass;
            return noErr;
        }
        if (spec.descriptorType != typeObjectSpecifier || !AECheckIsRecord(&spec)) {
            return errAENotAnObjSpec;
        }
        DescType desiredClass = 0;
        DescType form = 0;
        ScopedDesc keyData;
        ScopedDesc container;
        OSErr status = ReadSpecifier(spec, desiredClass, form, keyData, container);
        if (status != noErr) {
            return status;
        }
        // A position or ordinal over a test of the same class is a
        // whose-clause: the position counts among the matches.
        if (form == formAbsolutePosition && (*container).descriptorType == typeObjectSpecifier) {
            DescType innerClass = 0;
            DescType innerForm = 0;
            ScopedDesc test;
            ScopedDesc innerContainer;
            status = ReadSpecifier(*container, innerClass, innerForm, test, innerContainer);
            if (status != noErr) {
                return status;
            }
            // With a different class, as in word 1 of the paragraphs that pass a test, the code
            // falls through and the container is resolved to its list of matches.
            if (innerForm == formTest && innerClass == desiredClass) {
                Token containerToken;
                DescType containerClass = 0;
                status = Resolve(*innerContainer, containerToken, containerClass);
                if (status == noErr) {
                    status = Whose(desiredClass, containerToken.Get(), containerClass, *keyData,
                                   *test, token);
                }
                tokenClass = desiredClass;
                return status;
            }
        }
        // Lives until this call returns, so the container's token stays valid while the accessor
        // or the test uses it, and is then disposed through the callback unless it was borrowed.
        Token containerToken;
        DescType containerClass = 0;
        status = Resolve(*container, containerToken, containerClass);
        if (status != noErr) {
            return status;
        }
        tokenClass = desiredClass;
        switch (form) {
        case formTest: {
            // The result is a list even for a single match, and an empty list when nothing
            // matches.
            TokenList matches;
            status = Matches(desiredClass, containerToken.Get(), containerClass, *keyData, matches);
            return status != noErr ? status : matches.TakeAll(token.Out());
        }
        case formWhose: {
            ScopedDesc index;
            ScopedDesc test;
            status = AEGetKeyDesc(&*keyData, keyAEIndex, typeWildCard, index.Get());
            if (status == noErr) {
                status = AEGetKeyDesc(&*keyData, keyAETest, typeWildCard, test.Get());
            }
            if (status != noErr) {
                return status;
            }
            return Whose(desiredClass, containerToken.Get(), containerClass, *index, *test, token);
        }
        // Other key forms go to the accessor uninterpreted, including a position or ordinal that
        // is not over a test of the same class.
        default:
            return Access(desiredClass, containerToken.Get(), containerClass, form, *keyData,
                          token.Out());
        }
    }

private:
    static OSErr ReadSpecifier(const AEDesc& spec, DescType& desiredClass, DescType& form,
                               ScopedDesc& keyData, ScopedDesc& container) {
        OSErr status = AEGetKeyPtr(&spec, keyAEDesiredClass, typeType, nullptr, &desiredClass,
                                   sizeof desiredClass, nullptr);
        if (status == noErr) {
            status = AEGetKeyPtr(&spec, keyAEKeyForm, typeEnumerated, nullptr, &form, sizeof form,
                                 nullptr);
        }
        if (status == noErr) {
            status = AEGetKeyDesc(&spec, keyAEKeyData, typeWildCard, keyData.Get());
        }
        if (status != noErr) {
            return status;
        }
        status = AEGetKeyDesc(&spec, keyAEContainer, typeWildCard, container.Get());
        // A specifier without a container counts as one in the root: container keeps its null
        // descriptor, which Resolve accepts and Chain rejects.
        return status == errAEDescNotFound ? static_cast<OSErr>(noErr) : status;
    }

    // The lookup uses the type of the container's token, not its class; the class is only passed
    // on to the accessor. The result is owned by the caller, here through Token::Out.
    static OSErr Access(DescType desiredClass, const AEDesc& container, DescType containerClass,
                        DescType form, const AEDesc& keyData, AEDesc* result) {
        const auto entry = FindAccessor(desiredClass, container.descriptorType);
        if (!entry) {
            return errAEAccessorNotFound;
        }
        AEInitializeDesc(result);
        return entry->accessor(desiredClass, &container, containerClass, form, &keyData, result,
                               entry->refcon);
    }

    // Every element of the class in the container that passes the test.
    OSErr Matches(DescType desiredClass, const AEDesc& container, DescType containerClass,
                  const AEDesc& test, TokenList& matches) {
        if (mCallbacks.count == nullptr) {
            return errAEEventNotHandled;
        }
        SInt32 count = 0;
        OSErr status = mCallbacks.count(desiredClass, containerClass, &container, &count);
        // An empty container is a success with no matches. The test is not even read then, so a
        // malformed one goes unreported.
        if (status != noErr || count < 1) {
            return status;
        }
        // Compiled once before the loop, so the test's records are not read again for each
        // candidate.
        const CompiledTest compiled = Compile(test);
        // One position descriptor whose number changes in place: the
        // accessor reads it during the call and keeps no reference to it.
        SInt32 first = 1;
        ScopedDesc position;
        status = AECreateDesc(typeSInt32, &first, sizeof first, position.Get());
        if (status != noErr) {
            return status;
        }
        std::vector<std::uint8_t>& number = position.Get()->dataHandle->bytes;
        for (SInt32 i = 1; i <= count; ++i) {
            // Overwrites the four bytes the descriptor was created with. The vector keeps its
            // size, so the reference taken above stays valid through the loop.
            std::memcpy(number.data(), &i, sizeof i);
            // Declared inside the loop so that a candidate that fails the test is disposed before
            // the next one is fetched.
            Token candidate;
            status = Access(desiredClass, container, containerClass, formAbsolutePosition,
                            *position, candidate.Out());
            // One element that cannot be fetched or tested fails the whole clause. The matches
            // found so far are disposed with the caller's TokenList.
            if (status != noErr) {
                return status;
            }
            bool passes = false;
            status = Evaluate(compiled, candidate.Get(), desiredClass, passes);
            if (status != noErr) {
                return status;
            }
            if (passes) {
                // Take comes first so that the candidate's destructor leaves the token to the
                // list.
                matches.Add(candidate.Take());
            }
        }
        return noErr;
    }

    // One of the matches, chosen by a position or an ordinal.
    OSErr Whose(DescType desiredClass, const AEDesc& container, DescType containerClass,
                const AEDesc& index, const AEDesc& test, Token& token) {
        TokenList matches;
        OSErr status = Matches(desiredClass, container, containerClass, test, matches);
        if (status != noErr) {
            return status;
        }
        // Signed 64-bit arithmetic lets count - 1 reach -1 and count + position go far below zero
        // without wrapping; the range check below then catches both.
        const auto count = static_cast<SInt64>(matches.size());
        SInt64 chosen = -1;
        if (index.descriptorType == typeAbsoluteOrdinal) {
            DescType ordinal = 0;
            AEGetDescData(&index, &ordinal, sizeof ordinal);
            switch (ordinal) {
            case kAEAll:
                return matches.TakeAll(token.Out());
            case kAEFirst:
                chosen = 0;
                break;
            case kAELast:
                chosen = count - 1;
                break;
            case kAEMiddle:
                // Zero-based: 5 matches give index 2, the third, and 4 matches also give index 2,
                // the third. With no matches the index is 0, which the range check rejects.
                chosen = count / 2;
                break;
            default:
                return errAEEventNotHandled;
            }
        } else {
            SInt32 position = 0;
            ScopedDesc asLong;
            // Accepts any index type that coerces to a 32-bit integer. One that does not is
            // answered as unhandled instead of with the coercion's own error.
            status = AECoerceDesc(&index, typeSInt32, asLong.Get());
            if (status != noErr) {
                return errAEEventNotHandled;
            }
            AEGetDescData(&*asLong, &position, sizeof position);
            // Positive positions count from the front and negative ones from the back. With 5
            // matches, 2 chooses index 1, -1 chooses index 4 and -5 index 0, while -6 gives -1 and
            // fails. Position 0 leaves chosen at -1 and fails as well.
            if (position > 0) {
                chosen = position - 1;
            } else if (position < 0) {
                chosen = count + position;
            }
        }
        // Past this check the chosen token leaves the list, and the destructor of matches disposes
        // the others.
        if (chosen < 0 || chosen >= count) {
            return errAENoSuchObject;
        }
        *token.Out() = matches.Take(static_cast<std::size_t>(chosen));
        return noErr;
    }

    // Reads a 'cmpd' or 'logi' test and its operands.
    static CompiledTest Compile(const AEDesc& test) {
        CompiledTest compiled;
        if (test.descriptorType == typeCompDescriptor && AECheckIsRecord(&test)) {
            OSErr status = AEGetKeyPtr(&test, keyAECompOperator, typeEnumerated, nullptr,
                                       &compiled.op, sizeof compiled.op, nullptr);
            if (status == noErr) {
                status = AEGetKeyDesc(&test, keyAEObject1, typeWildCard,
                                      compiled.operands[0].desc.Get());
            }
            if (status == noErr) {
                status = AEGetKeyDesc(&test, keyAEObject2, typeWildCard,
                                      compiled.operands[1].desc.Get());
            }
            if (status != noErr) {
                // Whatever went wrong while reading the operator or the operands is reported as
                // one error, a bad test key.
                compiled.status = errAEBadTestKey;
                return compiled;
            }
            for (CompiledOperand& operand : compiled.operands) {
                const DescType type = (*operand.desc).descriptorType;
                operand.relative = type == typeObjectSpecifier || type == typeObjectBeingExamined;
                // Chain runs only for relative operands. When it returns false, steps is still
                // empty and Operand resolves desc in full.
                operand.chained = operand.relative && Chain(*operand.desc, operand.steps);
            }
            return compiled;
        }
        if (test.descriptorType == typeLogicalDescriptor && AECheckIsRecord(&test)) {
            compiled.logical = true;
            ScopedDesc terms;
            OSErr status = AEGetKeyPtr(&test, keyAELogicalOperator, typeEnumerated, nullptr,
                                       &compiled.op, sizeof compiled.op, nullptr);
            if (status == noErr) {
                status = AEGetKeyDesc(&test, keyAELogicalTerms, typeAEList, terms.Get());
            }
            SInt32 count = 0;
            if (status == noErr) {
                status = AECountItems(&*terms, &count);
            }
            if (status != noErr) {
                compiled.status = errAEBadTestKey;
            } else if (compiled.op != kAEAND && compiled.op != kAEOR && compiled.op != kAENOT) {
                // NOT needs exactly one term, AND and OR at least one. So NOT with two terms or
                // AND with none is a bad key, while OR with one term is accepted.
                compiled.status = errAENoSuchLogical;
            } else if ((compiled.op == kAENOT && count != 1) || count < 1) {
                compiled.status = errAEBadTestKey;
            }
            // Skipped once the node has a fault, since Evaluate then returns the status before
            // looking at the terms.
            for (SInt32 i = 1; compiled.status == noErr && i <= count; ++i) {
                ScopedDesc term;
                status = AEGetNthDesc(&*terms, i, typeWildCard, nullptr, term.Get());
                if (status == noErr) {
                    compiled.terms.push_back(Compile(*term));
                } else {
                    // An unreadable term still takes its place in the order. In an OR whose first
                    // term is true, Evaluate stops before reaching it and the test passes.
                    compiled.terms.emplace_back().status = status;
                }
            }
            return compiled;
        }
        compiled.status = errAEBadTestKey;
        return compiled;
    }

    // Takes a specifier apart into steps from the examined object; false
    // for anything that is not such a plain chain.
    static bool Chain(const AEDesc& spec, std::vector<CompiledOperand::Step>& steps) {
        if (spec.descriptorType == typeObjectBeingExamined) {
            return true;
        }
        if (spec.descriptorType != typeObjectSpecifier || !AECheckIsRecord(&spec)) {
            return false;
        }
        CompiledOperand::Step step;
        ScopedDesc container;
        if (ReadSpecifier(spec, step.desiredClass, step.form, step.keyData, container) != noErr ||
            step.form == formTest || step.form == formWhose || !Chain(*container, steps)) {
            return false;
        }
        steps.push_back(std::move(step));
        return true;
    }

    // Evaluates the test with candidate as the examined object.
    OSErr Evaluate(const CompiledTest& test, const AEDesc& candidate, DescType candidateClass,
                   bool& passes) {
        // On an error passes is left as it was, so callers must look at the status first.
        if (test.status != noErr) {
            return test.status;
        }
        if (test.logical) {
            // AND stops at the first false term, OR at the first true one.
            const bool stopAt = test.op == kAEOR;
            // The value that holds if no term stops the loop: true for AND, false for OR. For AND
            // with terms true and false, value starts true and the second term equals stopAt,
            // giving false.
            bool value = !stopAt;
            for (const CompiledTest& term : test.terms) {
                bool termValue = false;
                const OSErr status = Evaluate(term, candidate, candidateClass, termValue);
                if (status != noErr) {
                    return status;
                }
                if (test.op == kAENOT) {
                    value = !termValue;
                    break;
                }
                if (termValue == stopAt) {
                    value = stopAt;
                    break;
                }
            }
            passes = value;
            return noErr;
        }
        // Checked only when a comparison is reached, so a logical test can be decided earlier by a
        // term's stored fault.
        if (mCallbacks.compare == nullptr) {
            return errAEEventNotHandled;
        }
        // Both values live until the comparison is done. On return, tokens that were resolved are
        // disposed, while borrowed literals and candidates are left alone.
        Token value1;
        Token value2;
        OSErr status = Operand(test.operands[0], candidate, candidateClass, value1);
        if (status == noErr) {
            status = Operand(test.operands[1], candidate, candidateClass, value2);
        }
        if (status != noErr) {
            return status;
        }
        Boolean result = false;
        status = mCallbacks.compare(test.op, &value1.Get(), &value2.Get(), &result);
        passes = result != 0;
        return status;
    }

    // An operand of a comparison: the examined object, an object relative to
    // it (resolved), or a value as it stands.
    OSErr Operand(const CompiledOperand& operand, const AEDesc& candidate, DescType candidateClass,
                  Token& value) {
        if (!operand.relative) {
            // The descriptor belongs to the compiled test and is used again for the next
            // candidate, so it must not be disposed here.
            value.Borrow(*operand.desc);
            return noErr;
        }
        if (operand.chained) {
            return Follow(operand.steps, candidate, candidateClass, value);
        }
        // The operand may contain a whose-clause of its own, whose candidates replace the examined
        // object while they are tested. Saving and restoring it gives the outer clause its own
        // candidate back, and with no return in between this also holds when Resolve fails.
        const AEDesc* outerExamined = mExamined;
        const DescType outerClass = mExaminedClass;
        mExamined = &candidate;
        mExaminedClass = candidateClass;
        DescType ignored = 0;
        const OSErr status = Resolve(*operand.desc, value, ignored);
        mExamined = outerExamined;
        mExaminedClass = outerClass;
        return status;
    }

    // The steps' accessors from the candidate outward; each container token
    // is disposed once the next step is found, as Resolve does.
    static OSErr Follow(const std::vector<CompiledOperand::Step>& steps, const AEDesc& candidate,
                        DescType candidateClass, Token& value) {
        if (steps.empty()) {
            value.Borrow(candidate);
            return noErr;
        }
        // Two slots are enough because a step needs just its container and its result. With two
        // steps, the candidate starts in slot 0, the first result goes to slot 1 and the second
        // back to slot 0.
        Token tokens[2];
        std::size_t at = 0;
        tokens[at].Borrow(candidate);
        DescType tokenClass = candidateClass;
        for (const CompiledOperand::Step& step : steps) {
            const OSErr status = Access(step.desiredClass, tokens[at].Get(), tokenClass, step.form,
                                        *step.keyData, tokens[1 - at].Out());
            if (status != noErr) {
                return status;
            }
            // Must come after the accessor call, which reads this token as its container. On the
            // first step the slot holds the borrowed candidate, so nothing is disposed.
            tokens[at].Reset();
            at = 1 - at;
            tokenClass = step.desiredClass;
        }
        *value.Out() = tokens[at].Take();
        return noErr;
    }

    // A copy taken at construction, so count and compare stay the same for the whole resolution
    // even if AESetObjectCallbacks runs meanwhile. Disposal does not use it: AEDisposeToken reads
    // the current callback each time.
    Callbacks mCallbacks;
    const AEDesc* mExamined = nullptr;
    DescType mExaminedClass = typeNull;
};

} // namespace

// The tables and callbacks are statics that need no setup, so the other calls do not depend on
// this one.
OSErr AEObjectInit() {
    return noErr;
}

// Installing for a pair that already has an entry in the same table replaces both the accessor and
// its refcon.
OSErr AEInstallObjectAccessor(DescType desiredClass, DescType containerType,
                              OSLAccessorUPP theAccessor, SRefCon accessorRefcon,
                              Boolean isSysHandler) {
    if (theAccessor == nullptr) {
        return paramErr;
    }
    const std::lock_guard lock(sObjectMutex);
    TableFor(isSysHandler)[{desiredClass, containerType}] = {theAccessor, accessorRefcon};
    return noErr;
}

OSErr AERemoveObjectAccessor(DescType desiredClass, DescType containerType,
                             OSLAccessorUPP theAccessor, Boolean isSysHandler) {
    const std::lock_guard lock(sObjectMutex);
    auto& table = TableFor(isSysHandler);
    const auto it = table.find({desiredClass, containerType});
    // A null theAccessor removes whatever is installed for the pair. Otherwise the entry must hold
    // that same accessor, so a caller cannot remove one that has since been replaced.
    if (it == table.end() || (theAccessor != nullptr && it->second.accessor != theAccessor)) {
        return errAEHandlerNotFound;
    }
    table.erase(it);
    return noErr;
}

// Only compare, count and dispose are supported. Passing any of the others is refused before
// anything changes, so the earlier callbacks stay in force. On success all three are replaced
// together, and a null one clears its predecessor.
OSErr AESetObjectCallbacks(OSLCompareUPP myCompareProc, OSLCountUPP myCountProc,
                           OSLDisposeTokenUPP myDisposeTokenProc,
                           OSLGetMarkTokenUPP myGetMarkTokenProc, OSLMarkUPP myMarkProc,
                           OSLAdjustMarksUPP myAdjustMarksProc,
                           OSLGetErrDescUPP myGetErrDescProcPtr) {
    if (myGetMarkTokenProc != nullptr || myMarkProc != nullptr || myAdjustMarksProc != nullptr ||
        myGetErrDescProcPtr != nullptr) {
        return paramErr;
    }
    const std::lock_guard lock(sObjectMutex);
    sCallbacks = {myCompareProc, myCountProc, myDisposeTokenProc};
    return noErr;
}

// The flags argument is ignored. On success the caller owns the token and releases it with
// AEDisposeToken.
OSErr AEResolve(const AEDesc* objectSpecifier, SInt16, AEDesc* theToken) {
    if (objectSpecifier == nullptr || theToken == nullptr) {
        return paramErr;
    }
    // Makes the output a null descriptor from the start, so that it is safe to dispose after a
    // failure.
    AEInitializeDesc(theToken);
    Resolver resolver(CurrentCallbacks());
    Token token;
    DescType tokenClass = 0;
    const OSErr status = resolver.Resolve(*objectSpecifier, token, tokenClass);
    if (status != noErr) {
        return status;
    }
    *theToken = token.Take();
    return noErr;
}

OSErr AEDisposeToken(AEDesc* theToken) {
    if (theToken == nullptr) {
        return paramErr;
    }
    // Null tokens, such as the root or an output that was not filled, do not reach the client's
    // callback. Token::Reset relies on this.
    if (theToken->descriptorType == typeNull && theToken->dataHandle == nullptr) {
        return noErr;
    }
    const OSLDisposeTokenUPP dispose = CurrentCallbacks().dispose;
    // This value doubles as the marker for falling back: it stands when there is no callback, and
    // a callback can return it to decline a token. Any other answer is final, so a callback that
    // returns noErr must have dealt with the descriptor's storage as well.
    OSErr status = errAEEventNotHandled;
    if (dispose != nullptr) {
        status = dispose(theToken);
    }
    if (status == errAEEventNotHandled) {
        status = AEDisposeDesc(theToken);
    }
    return status;
}

// ---- Building specifiers ----

namespace {

// Skips null pointers, because the builders below also call it when their arguments were rejected.
void DisposeAll(std::initializer_list<AEDesc*> inputs) {
    for (AEDesc* input : inputs) {
        if (input != nullptr) {
            AEDisposeDesc(input);
        }
    }
}

} // namespace

OSErr CreateObjSpecifier(DescType desiredClass, AEDesc* theContainer, DescType keyForm,
                         AEDesc* keyData, Boolean disposeInputs, AEDesc* objSpecifier) {
    OSErr status = paramErr;
    // Built in a local record, so the caller's output is written only on success.
    AERecord spec{typeNull, nullptr};
    if (theContainer != nullptr && keyData != nullptr && objSpecifier != nullptr) {
        status = AECreateList(nullptr, 0, true, &spec);
        if (status == noErr) {
            status =
                AEPutKeyPtr(&spec, keyAEDesiredClass, typeType, &desiredClass, sizeof desiredClass);
        }
        if (status == noErr) {
            status = AEPutKeyDesc(&spec, keyAEContainer, theContainer);
        }
        if (status == noErr) {
            status = AEPutKeyPtr(&spec, keyAEKeyForm, typeEnumerated, &keyForm, sizeof keyForm);
        }
        if (status == noErr) {
            status = AEPutKeyDesc(&spec, keyAEKeyData, keyData);
        }
    }
    // The inputs are disposed on failure too, even when the failure is a null argument. A caller
    // that passes true must not use them afterwards, whatever the result.
    if (disposeInputs) {
        DisposeAll({theContainer, keyData});
    }
    if (status != noErr) {
        AEDisposeDesc(&spec);
        return status;
    }
    // The type changes last because the keys are added while it is still a plain record. Resolve
    // tests for this type, and uses AECheckIsRecord to see that the contents are a record. As the
    // output is written after the disposal, it may be the same variable as a disposed input.
    spec.descriptorType = typeObjectSpecifier;
    *objSpecifier = spec;
    return noErr;
}

// Follows the same steps as CreateObjSpecifier. The operator is stored unchecked, and Evaluate
// later hands it to the compare callback as it is.
OSErr CreateCompDescriptor(DescType comparisonOperator, AEDesc* operand1, AEDesc* operand2,
                           Boolean disposeInputs, AEDesc* theDescriptor) {
    OSErr status = paramErr;
    AERecord comparison{typeNull, nullptr};
    if (operand1 != nullptr && operand2 != nullptr && theDescriptor != nullptr) {
        status = AECreateList(nullptr, 0, true, &comparison);
        if (status == noErr) {
            status = AEPutKeyPtr(&comparison, keyAECompOperator, typeEnumerated,
                                 &comparisonOperator, sizeof comparisonOperator);
        }
        if (status == noErr) {
            status = AEPutKeyDesc(&comparison, keyAEObject1, operand1);
        }
        if (status == noErr) {
            status = AEPutKeyDesc(&comparison, keyAEObject2, operand2);
        }
    }
    if (disposeInputs) {
        DisposeAll({operand1, operand2});
    }
    if (status != noErr) {
        AEDisposeDesc(&comparison);
        return status;
    }
    comparison.descriptorType = typeCompDescriptor;
    *theDescriptor = comparison;
    return noErr;
}

// Neither the operator nor the number of terms is checked here. A NOT with two terms can be built,
// and its fault appears only when Compile reads it and a candidate is tested.
OSErr CreateLogicalDescriptor(AEDescList* theLogicalTerms, DescType theLogicOperator,
                              Boolean disposeInputs, AEDesc* theDescriptor) {
    OSErr status = paramErr;
    AERecord logical{typeNull, nullptr};
    if (theLogicalTerms != nullptr && theDescriptor != nullptr) {
        status = AECreateList(nullptr, 0, true, &logical);
        if (status == noErr) {
            status = AEPutKeyPtr(&logical, keyAELogicalOperator, typeEnumerated, &theLogicOperator,
                                 sizeof theLogicOperator);
        }
        if (status == noErr) {
            status = AEPutKeyDesc(&logical, keyAELogicalTerms, theLogicalTerms);
        }
    }
    if (disposeInputs) {
        DisposeAll({theLogicalTerms});
    }
    if (status != noErr) {
        AEDisposeDesc(&logical);
        return status;
    }
    logical.descriptorType = typeLogicalDescriptor;
    *theDescriptor = logical;
    return noErr;
}
