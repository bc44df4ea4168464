/*
 * Converts one sync partner's record between the engine's form and the handheld's: the partner's
 * identity, two stamps and the time of the last sync, then a description ending in a NUL. Reading
 * and writing must keep the same field order.
 */
#include "Conduit/Common/PalmHotSyncSyncInfoRecord.h"

#include "Conduit/Common/PalmString.h"
#include "Engine/ByteIOStream.h"
#include "Engine/StorableObject.h"
#include "Platform/String.h"
#include "Platform/TextEncoding.h"
#include "Vantrell/HotSync/BestSyncManager.h"
#include "Vantrell/HotSync/SyncManagerProtocol.h"

#include <algorithm>

PalmHotSyncSyncInfoRecord::PalmHotSyncSyncInfoRecord(Context& context, ContextID remote)
    : SyncInfoRecord(context, remote) {}

PalmHotSyncSyncInfoRecord::PalmHotSyncSyncInfoRecord(Context& context, ByteInputStream& stream,
                                                     CFStringEncoding encoding)
    : SyncInfoRecord(context) {
    if (stream.RemainingBytes() < kFixedSize) {
        throw StorableObject::DataFormatError();
    }
    ContextID remote = 0;
    std::uint32_t local = 0;
    std::uint32_t remoteStamp = 0;
    std::int32_t time = 0;
    stream >> remote >> local >> remoteStamp >> time;
    StoreRemoteContextID(remote);
    StoreLocalStamp(local);
    StoreRemoteStamp(remoteStamp);
    StoreLastSyncTime(Time(time));

    // The description takes up the rest of the record; whatever follows its first NUL is dropped.
    const std::uint32_t length = stream.RemainingBytes();
    std::string rest(length, '\0');
    stream.ReadData(reinterpret_cast<unsigned char*>(rest.data()), length);
    const std::size_t nul = rest.find('\0');
    // A missing NUL costs only the description. The stamps read before it are kept, so the record
    // stays usable and the problem is just logged.
    if (nul == std::string::npos) {
        Vantrell::HotSync::GetBestSyncManager().LogAddEntry(
            "Unable to read sync record name from handheld.", kActivityWarning, 0);
        rest.clear();
    } else {
        rest.resize(nul);
    }
    StoreRemoteDescription(PalmToDesktopString(rest, Vantrell::TextEncoding::Macintosh(encoding)));
}

PalmHotSyncSyncInfoRecord::~PalmHotSyncSyncInfoRecord() = default;

void PalmHotSyncSyncInfoRecord::WriteRawRecord(ByteOutputStream& stream,
                                               CFStringEncoding encoding) const {
    stream << GetRemoteContextID() << GetLocalStamp() << GetRemoteStamp()
           << GetLastSyncTime().GetValue();
    // The record must fit the transfer buffer, and a NUL inside would end
    // the text early on reading.
    bool truncated = false;
    std::string text =
        DesktopToPalmString(GetRemoteDescription(), Vantrell::TextEncoding::Macintosh(encoding),
                            kMaxDescriptionBytes, truncated);
    // Without a NUL, find returns the end and nothing is erased.
    text.erase(std::find(text.begin(), text.end(), '\0'), text.end());
    // The extra byte is the terminator of c_str, which the reading constructor looks for. A
    // description of "ab" takes 3 bytes, an empty one takes 1.
    stream.WriteData(reinterpret_cast<const unsigned char*>(text.c_str()),
                     static_cast<std::uint32_t>(text.size() + 1));
}
