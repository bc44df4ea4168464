// The dynamic store over route netlink. A store subscribes to the IPv4
// address group before it dumps the addresses, so no change falls between
// the two; its reader thread applies each change to the table, collects the
// keys whose addresses differ and signals the store's run-loop source, whose
// perform (on the loop's thread) hands them to the callout.
#include <SystemConfiguration/SCDynamicStore.h>

#include "NetlinkAddresses.h"

#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFRuntimeExtension.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <thread>
#include <vector>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using AddressMap = std::map<std::string, std::vector<std::string>>;

// A key is the prefix, the interface's name and the suffix: eth0 gives
// State:/Network/Interface/eth0/IPv4.
const std::string kKeyPrefix = "State:/Network/Interface/";
const std::string kKeySuffix = "/IPv4";
// Room for the largest datagram the kernel sends on a route socket.
constexpr std::size_t kReceiveBufferSize = 32768;
// A dump that keeps changing while it is read is given up after this many
// tries.
constexpr int kDumpAttempts = 5;

std::atomic<int> sReceiveBufferSize{0};
std::atomic<int> sResynchronizations{0};

// Converts in two passes: the first has no buffer and just measures the bytes, the second fills a
// string of that size. Null gives an empty string, and a character that cannot be converted
// becomes '?'.
std::string UTF8(CFStringRef text) {
    if (!text) {
        return std::string();
    }
    CFIndex length = CFStringGetLength(text);
    CFIndex used = 0;
    CFStringGetBytes(text, CFRangeMake(0, length), kCFStringEncodingUTF8, '?', false, nullptr, 0,
                     &used);
    std::string bytes(static_cast<std::size_t>(used), '\0');
    CFStringGetBytes(text, CFRangeMake(0, length), kCFStringEncodingUTF8, '?', false,
                     reinterpret_cast<UInt8*>(bytes.data()), used, &used);
    return bytes;
}

// The caller owns the result and must release it.
CFStringRef NewString(const std::string& text) {
    return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                   static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, false);
}

std::string KeyFor(const std::string& interfaceName) {
    return kKeyPrefix + interfaceName + kKeySuffix;
}

// Patterns come from the API's callers, so a malformed one becomes nullopt here and no exception
// leaves through the C functions.
std::optional<std::regex> Compile(const std::string& pattern) {
    try {
        return std::regex(pattern, std::regex::extended);
    } catch (const std::regex_error&) {
        return std::nullopt;
    }
}

// The interface's name now, else the address's label without its alias.
std::string InterfaceName(const SCNetlink::AddressChange& change) {
    // The lookup fails when the interface is already gone, as can happen with the removal of its
    // last address. The label then serves: "eth0:1" is cut at the colon to "eth0", and a label
    // without a colon is taken whole. An empty result makes AddressTable::Apply keep the name it
    // has.
    char name[IF_NAMESIZE] = {};
    if (::if_indextoname(change.interfaceIndex, name)) {
        return name;
    }
    return change.label.substr(0, change.label.find(':'));
}

// Reads one datagram; the length, or -1 with errno: EPROTO for a datagram
// cut off, EPERM for one that another process sent (to be ignored).
ssize_t ReceiveFromKernel(int socket, std::vector<std::uint8_t>& buffer) {
    sockaddr_nl sender{};
    iovec vector{buffer.data(), buffer.size()};
    msghdr message{};
    message.msg_name = &sender;
    message.msg_namelen = sizeof sender;
    message.msg_iov = &vector;
    message.msg_iovlen = 1;
    ssize_t length = 0;
    do {
        length = ::recvmsg(socket, &message, 0);
    } while (length < 0 && errno == EINTR);
    if (length < 0) {
        return -1;
    }
    // The kernel's port id is 0, so another value means that a process sent the datagram. This
    // comes before the truncation check, so that an oversized datagram from a process is ignored
    // and does not force a new dump.
    if (message.msg_namelen != sizeof sender || sender.nl_family != AF_NETLINK ||
        sender.nl_pid != 0) {
        errno = EPERM;
        return -1;
    }
    // The rest of a cut-off datagram is lost, so its length must not be handed to the parser as if
    // it were complete.
    if ((message.msg_flags & MSG_TRUNC) != 0) {
        errno = EPROTO;
        return -1;
    }
    return length;
}

// Groups is a mask of multicast groups to join; 0 joins none, which leaves the answers to the
// socket's own requests. The port id stays 0 in the bind, so the kernel picks a free one and
// several sockets can live in one process. The caller closes the descriptor.
int OpenRouteSocket(std::uint32_t groups) {
    int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0) {
        return -1;
    }
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = groups;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Every IPv4 address the kernel has now; nullopt when it cannot be read.
std::optional<SCNetlink::AddressTable> DumpAddresses() {
    // Each try opens its own socket, so the remains of an abandoned dump cannot reach the next
    // one.
    for (int attempt = 1; attempt <= kDumpAttempts; ++attempt) {
        int fd = OpenRouteSocket(0);
        if (fd < 0) {
            return std::nullopt;
        }
        struct {
            nlmsghdr header;
            ifaddrmsg body;
        } request{};
        // Counts from 1, because 0 would tell ParseAddressMessages to accept all sequences.
        const auto sequence = static_cast<std::uint32_t>(attempt);
        // Covers the 16-byte header and the 8-byte body, 24 bytes in all, which lie one after the
        // other in the struct.
        request.header.nlmsg_len = NLMSG_LENGTH(sizeof(ifaddrmsg));
        request.header.nlmsg_type = RTM_GETADDR;
        request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
        request.header.nlmsg_seq = sequence;
        request.body.ifa_family = AF_INET;
        sockaddr_nl kernel{};
        kernel.nl_family = AF_NETLINK;
        if (::sendto(fd, &request, request.header.nlmsg_len, 0,
                     reinterpret_cast<sockaddr*>(&kernel), sizeof kernel) < 0) {
            ::close(fd);
            return std::nullopt;
        }
        // Starts empty on each try, so addresses from an interrupted dump do not survive into the
        // next.
        SCNetlink::AddressTable table;
        std::vector<std::uint8_t> buffer(kReceiveBufferSize);
        SCNetlink::ParseResult result;
        bool failed = false;
        // A dump spans several datagrams; the loop reads until the parser sees its end or an
        // error.
        while (!result.done && !result.failed) {
            ssize_t length = ReceiveFromKernel(fd, buffer);
            if (length < 0 && errno == EPERM) {
                continue;
            }
            if (length < 0) {
                failed = true;
                break;
            }
            std::vector<SCNetlink::AddressChange> changes;
            SCNetlink::ParseResult part = SCNetlink::ParseAddressMessages(
                buffer.data(), static_cast<std::size_t>(length), sequence, changes);
            result.done = part.done;
            result.failed = part.failed;
            // Gathered over all datagrams, since the flag may come on an early one, while done and
            // failed end the loop as soon as they are set.
            result.interrupted = result.interrupted || part.interrupted;
            for (const SCNetlink::AddressChange& change : changes) {
                table.Apply(change, InterfaceName(change));
            }
        }
        ::close(fd);
        if (failed || result.failed) {
            if (failed && errno == ENOBUFS) {
                continue;
            }
            return std::nullopt;
        }
        // An interrupted dump can mix old and new addresses, so its table is dropped and the next
        // try asks again.
        if (!result.interrupted) {
            return table;
        }
    }
    return std::nullopt;
}

// The object behind an SCDynamicStoreRef, used by two threads: the reader changes the table and
// collects keys, and the run loop's thread takes the keys away in Deliver. mMutex guards what they
// share. The name, callout and context are set in the constructor and the two descriptors in Start
// before the reader exists, so both threads read them without the lock.
class Store final : public CFRuntime::ExtensionObject {
public:
    Store(std::string name, SCDynamicStoreCallBack callout, const SCDynamicStoreContext* context)
        : mName(std::move(name))
        , mCallout(callout) {
        // The context struct is copied, so the caller's may go after this. What retain returns
        // replaces info, and the destructor gives that same pointer to release.
        if (context) {
            mContext = *context;
            if (mContext.retain) {
                mContext.info = const_cast<void*>(mContext.retain(mContext.info));
            }
        }
    }

    ~Store() override {
        // The reader polls both descriptors and uses the members, so it is woken and joined before
        // anything is closed. After a failed Start there is no thread to join and just the
        // descriptors that were opened are closed.
        if (mReader.joinable()) {
            std::uint64_t one = 1;
            while (::write(mWake, &one, sizeof one) < 0 && errno == EINTR) {
            }
            mReader.join();
        }
        if (mSocket >= 0) {
            ::close(mSocket);
        }
        if (mWake >= 0) {
            ::close(mWake);
        }
        if (mContext.release) {
            mContext.release(mContext.info);
        }
    }

    std::string Describe() const override { return "<SCDynamicStore " + mName + ">"; }

    // Subscribes, reads the current addresses and starts the reader.
    bool Start() {
        mSocket = OpenRouteSocket(RTMGRP_IPV4_IFADDR);
        mWake = ::eventfd(0, EFD_CLOEXEC);
        // A descriptor that did open is left to the destructor.
        if (mSocket < 0 || mWake < 0) {
            return false;
        }
        if (int size = sReceiveBufferSize.load(); size > 0) {
            ::setsockopt(mSocket, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        }
        std::optional<SCNetlink::AddressTable> table = DumpAddresses();
        if (!table) {
            return false;
        }
        // No lock is needed while the reader does not exist yet. The first addresses go straight
        // into mAddresses and not through TakeTable, so they are not reported as changes.
        mTable = *table;
        mAddresses = mTable.ByName();
        // Last, because the thread uses the descriptors and the table at once. Changes that
        // arrived during the dump wait in the subscribed socket and are read first.
        mReader = std::thread([this] { Read(); });
        return true;
    }

    // Replaces both lists together or neither: all patterns are compiled before the lock is taken,
    // so one bad pattern returns false and leaves the earlier keys in force. Keys already waiting
    // in mChanged stay there.
    bool SetNotificationKeys(std::set<std::string> keys, std::vector<std::string> patterns) {
        std::vector<std::regex> compiled;
        for (const std::string& pattern : patterns) {
            std::optional<std::regex> regex = Compile(pattern);
            if (!regex) {
                return false;
            }
            compiled.push_back(std::move(*regex));
        }
        std::lock_guard<std::mutex> lock(mMutex);
        mKeys = std::move(keys);
        mPatterns = std::move(compiled);
        return true;
    }

    // Returns a copy, so callers can walk it without the lock while the reader goes on.
    AddressMap Addresses() const {
        std::lock_guard<std::mutex> lock(mMutex);
        return mAddresses;
    }

    // The run-loop source's side. The source holds a reference to the store
    // (retain in its context), and lets go of its place here when it goes.
    mutable std::mutex mMutex;
    // Not an owned reference. The source holds the store, so owning the source in return would
    // make a cycle that neither could leave; ReleaseStore sets this back to null.
    CFRunLoopSourceRef mSource = nullptr;

    // On the loop's thread: hands the changed keys to the callout.
    void Deliver(SCDynamicStoreRef self) {
        std::vector<std::string> changed;
        {
            // The keys are taken and cleared in one locked step, so a change that comes during the
            // callout is kept for the next delivery.
            std::lock_guard<std::mutex> lock(mMutex);
            changed.assign(mChanged.begin(), mChanged.end());
            mChanged.clear();
        }
        // A signal may find nothing left, when an earlier delivery already took the keys; the
        // callout is then not called.
        if (changed.empty() || !mCallout) {
            return;
        }
        CFMutableArrayRef keys = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
        for (const std::string& key : changed) {
            CFStringRef string = NewString(key);
            CFArrayAppendValue(keys, string);
            CFRelease(string);
        }
        // Called without mMutex, which is not recursive: a callout that asks for values through
        // SCDynamicStoreCopyValue takes the same lock and would deadlock. The array is released
        // right after, so a callout that wants to keep it must retain it.
        mCallout(self, keys, mContext.info);
        CFRelease(keys);
    }

    // Signals the source when changes wait; the caller holds mMutex.
    void SignalIfChanged() {
        // Without a source the keys stay in mChanged, and ScheduleStore signals for them later.
        if (mSource && !mChanged.empty()) {
            CFRunLoopSourceSignal(mSource);
        }
    }

private:
    // Reads mKeys and mPatterns, so the caller holds mMutex. A pattern must match the whole key,
    // not a part of it.
    bool Watched(const std::string& key) const {
        if (mKeys.count(key) != 0) {
            return true;
        }
        for (const std::regex& pattern : mPatterns) {
            if (std::regex_match(key, pattern)) {
                return true;
            }
        }
        return false;
    }

    // Records the keys whose addresses differ between the store's map and
    // the table's, and takes the table's; the caller holds mMutex.
    void TakeTable() {
        // The names of both maps are joined so that interfaces that came and those that went are
        // both seen. If eth0 had A and now has A and B, while wlan0 had C and is now gone, the
        // keys of eth0 and wlan0 are recorded where they are watched. The lists are compared in
        // order, so the same addresses in another order count as a change.
        AddressMap fresh = mTable.ByName();
        std::set<std::string> names;
        for (const auto& entry : mAddresses) {
            names.insert(entry.first);
        }
        for (const auto& entry : fresh) {
            names.insert(entry.first);
        }
        for (const std::string& name : names) {
            auto before = mAddresses.find(name);
            auto after = fresh.find(name);
            bool same = before != mAddresses.end() && after != fresh.end() &&
                        before->second == after->second;
            bool neither = before == mAddresses.end() && after == fresh.end();
            if (!same && !neither && Watched(KeyFor(name))) {
                mChanged.insert(KeyFor(name));
            }
        }
        // Taken even when no key is watched, so that CopyKeyList and CopyValue see the new
        // addresses.
        mAddresses = std::move(fresh);
        SignalIfChanged();
    }

    void Resynchronize() {
        // The dump waits on the kernel, so it runs before the lock is taken. If it fails, the
        // store keeps its old table and the reader goes on.
        std::optional<SCNetlink::AddressTable> table = DumpAddresses();
        if (!table) {
            std::fprintf(stderr, "SCDynamicStore: the addresses could not be read again\n");
            return;
        }
        ++sResynchronizations;
        std::lock_guard<std::mutex> lock(mMutex);
        mTable = *table;
        // The new table is compared with the old map like any other change, so what was missed
        // still reaches the callout, as one key per interface.
        TakeTable();
    }

    // The reader's loop. It ends when the destructor writes to mWake, or on an error from poll or
    // the socket that it cannot recover from; after that the store keeps its last addresses.
    void Read() {
        std::vector<std::uint8_t> buffer(kReceiveBufferSize);
        for (;;) {
            pollfd descriptors[2] = {{mSocket, POLLIN, 0}, {mWake, POLLIN, 0}};
            if (::poll(descriptors, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return;
            }
            // Looked at before the socket, so a stream of messages cannot hold up the destructor.
            // The event is never read, so it stays set.
            if ((descriptors[1].revents & POLLIN) != 0) {
                return;
            }
            // A netlink socket that has lost messages reports POLLERR; the receive below then
            // fails with ENOBUFS and leads to a new dump.
            if ((descriptors[0].revents & (POLLIN | POLLERR)) == 0) {
                continue;
            }
            ssize_t length = 0;
            int error = 0;
            {
                std::lock_guard<std::mutex> gate(SCNetlink::Testing::ReaderGate());
                length = ReceiveFromKernel(mSocket, buffer);
                // Saved inside the block, because releasing the gate may change errno.
                error = errno;
            }
            if (length < 0) {
                errno = error;
                // Lost messages (the socket's buffer overflowed) or a datagram
                // cut off: only a new dump tells the truth again.
                if (errno == ENOBUFS || errno == EPROTO) {
                    Resynchronize();
                    continue;
                }
                if (errno == EAGAIN || errno == EPERM) {
                    continue;
                }
                std::fprintf(stderr, "SCDynamicStore: reading the route socket failed (errno %d)\n",
                             errno);
                return;
            }
            std::vector<SCNetlink::AddressChange> changes;
            // Sequence 0, as the changes announced to the group are not answers to a request of
            // this socket.
            SCNetlink::ParseAddressMessages(buffer.data(), static_cast<std::size_t>(length), 0,
                                            changes);
            if (changes.empty()) {
                continue;
            }
            // The names are looked up before the lock is taken, so the system calls do not keep
            // other threads waiting.
            std::vector<std::string> names;
            for (const SCNetlink::AddressChange& change : changes) {
                names.push_back(InterfaceName(change));
            }
            std::lock_guard<std::mutex> lock(mMutex);
            // The whole datagram is applied before one comparison, so steps that cancel out stay
            // silent: if an interface's single address is removed and added again, its list is
            // equal to the old one and no key is recorded.
            for (std::size_t i = 0; i < changes.size(); ++i) {
                mTable.Apply(changes[i], names[i]);
            }
            TakeTable();
        }
    }

    std::string mName;
    SCDynamicStoreCallBack mCallout;
    // Zeroed, so a store made without a context has a null release and passes null info to the
    // callout.
    SCDynamicStoreContext mContext{};
    int mSocket = -1;
    int mWake = -1;
    std::thread mReader;
    // Guarded by mMutex from here on.
    SCNetlink::AddressTable mTable;
    // The addresses as last compared with mTable, and what the copy functions answer from.
    AddressMap mAddresses;
    std::set<std::string> mKeys;
    std::vector<std::regex> mPatterns;
    // A set, so three changes to eth0 before a delivery give its key once.
    std::set<std::string> mChanged;
};

CFTypeID TypeID() {
    // A static local is initialised once, even when several threads make the first call together.
    static const CFTypeID sTypeID = CFRuntime::RegisterExtensionType();
    return sTypeID;
}

Store* Get(SCDynamicStoreRef store) {
    return static_cast<Store*>(CFRuntime::GetExtensionObject(store, TypeID()));
}

// A null array gives an empty list, and elements that are not strings are left out without an
// error.
std::vector<std::string> Strings(CFArrayRef array) {
    std::vector<std::string> strings;
    if (!array) {
        return strings;
    }
    for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
        auto value = static_cast<CFTypeRef>(CFArrayGetValueAtIndex(array, i));
        if (value && CFGetTypeID(value) == CFStringGetTypeID()) {
            strings.push_back(UTF8(static_cast<CFStringRef>(value)));
        }
    }
    return strings;
}

const void* RetainStore(const void* info) {
    return CFRetain(info);
}

// The source goes: it no longer takes signals, and lets go of the store.
void ReleaseStore(const void* info) {
    auto store = static_cast<SCDynamicStoreRef>(info);
    {
        // The lock ends with this block, before CFRelease: that may drop the last reference and
        // destroy the store together with its mutex.
        std::lock_guard<std::mutex> lock(Get(store)->mMutex);
        // The next SCDynamicStoreCreateRunLoopSource then makes a new source and does not hand out
        // a dead one.
        Get(store)->mSource = nullptr;
    }
    CFRelease(store);
}

// Keys may have been collected before the source was on a loop, so they are signalled for now and
// need not wait for another change.
void ScheduleStore(void* info, CFRunLoopRef, CFStringRef) {
    Store* store = Get(static_cast<SCDynamicStoreRef>(info));
    std::lock_guard<std::mutex> lock(store->mMutex);
    store->SignalIfChanged();
}

void PerformStore(void* info) {
    auto store = static_cast<SCDynamicStoreRef>(info);
    Get(store)->Deliver(store);
}

} // namespace

namespace SCNetlink::Testing {

void SetReceiveBufferSize(int bytes) {
    sReceiveBufferSize = bytes;
}

std::mutex& ReaderGate() {
    static std::mutex sGate;
    return sGate;
}

int Resynchronizations() {
    return sResynchronizations.load();
}

} // namespace SCNetlink::Testing

CFTypeID SCDynamicStoreGetTypeID() {
    return TypeID();
}

SCDynamicStoreRef SCDynamicStoreCreate(CFAllocatorRef, CFStringRef name,
                                       SCDynamicStoreCallBack callout,
                                       SCDynamicStoreContext* context) {
    auto store = std::make_unique<Store>(UTF8(name), callout, context);
    // On failure the unique pointer destroys the store, which also gives the context's info back
    // through its release.
    if (!store->Start()) {
        return nullptr;
    }
    // From here the reference owns the Store.
    return static_cast<SCDynamicStoreRef>(
        CFRuntime::CreateExtensionReference(TypeID(), std::move(store)));
}

Boolean SCDynamicStoreSetNotificationKeys(SCDynamicStoreRef store, CFArrayRef keys,
                                          CFArrayRef patterns) {
    Store* object = Get(store);
    if (!object) {
        return false;
    }
    std::vector<std::string> keyList = Strings(keys);
    // The new lists replace the old ones and are not added to them. Null for both leaves nothing
    // watched.
    return object->SetNotificationKeys(std::set<std::string>(keyList.begin(), keyList.end()),
                                       Strings(patterns));
}

CFRunLoopSourceRef SCDynamicStoreCreateRunLoopSource(CFAllocatorRef, SCDynamicStoreRef store,
                                                     CFIndex order) {
    Store* object = Get(store);
    if (!object) {
        return nullptr;
    }
    // Held until the new source is stored, so two threads that ask at once cannot each make one.
    std::lock_guard<std::mutex> lock(object->mMutex);
    // A store has one source at a time. A later call gets the same one with its own reference to
    // release, and its order argument has no effect.
    if (object->mSource) {
        CFRetain(object->mSource);
        return object->mSource;
    }
    // The source's info is the store reference itself; through the retain callback the store lives
    // at least as long as its source.
    CFRunLoopSourceContext context{};
    context.info = const_cast<void*>(static_cast<const void*>(store));
    context.retain = RetainStore;
    context.release = ReleaseStore;
    context.schedule = ScheduleStore;
    context.perform = PerformStore;
    object->mSource = CFRunLoopSourceCreate(nullptr, order, &context);
    return object->mSource;
}

CFArrayRef SCDynamicStoreCopyKeyList(SCDynamicStoreRef store, CFStringRef pattern) {
    Store* object = Get(store);
    std::optional<std::regex> regex = Compile(UTF8(pattern));
    if (!object || !regex) {
        return nullptr;
    }
    CFMutableArrayRef keys = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    // Works on a copy of the map. An interface without addresses is not in it, so it has no key
    // here.
    for (const auto& entry : object->Addresses()) {
        std::string key = KeyFor(entry.first);
        if (std::regex_match(key, *regex)) {
            CFStringRef string = NewString(key);
            CFArrayAppendValue(keys, string);
            CFRelease(string);
        }
    }
    return keys;
}

CFPropertyListRef SCDynamicStoreCopyValue(SCDynamicStoreRef store, CFStringRef key) {
    Store* object = Get(store);
    if (!object || !key) {
        return nullptr;
    }
    std::string text = UTF8(key);
    // The length test comes first: it rules out an empty name and makes sure that prefix and
    // suffix do not overlap, which also keeps the subtraction in the suffix test from wrapping.
    if (text.size() <= kKeyPrefix.size() + kKeySuffix.size() || text.rfind(kKeyPrefix, 0) != 0 ||
        text.compare(text.size() - kKeySuffix.size(), kKeySuffix.size(), kKeySuffix) != 0) {
        return nullptr;
    }
    // For the key of eth0, 34 characters long, this takes 34 - 25 - 5 = 4 characters from position
    // 25.
    std::string name =
        text.substr(kKeyPrefix.size(), text.size() - kKeyPrefix.size() - kKeySuffix.size());
    AddressMap addresses = object->Addresses();
    auto found = addresses.find(name);
    // Null means that the interface has no IPv4 address now or is unknown.
    if (found == addresses.end()) {
        return nullptr;
    }
    CFMutableArrayRef array = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    for (const std::string& address : found->second) {
        CFStringRef string = NewString(address);
        CFArrayAppendValue(array, string);
        CFRelease(string);
    }
    const void* keys[] = {CFSTR("Addresses")};
    const void* values[] = {array};
    CFDictionaryRef value = CFDictionaryCreate(
        nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    // The dictionary retained the array, so this drops the function's own reference; the caller
    // owns the dictionary.
    CFRelease(array);
    return value;
}
