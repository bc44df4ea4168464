// MWConduitMS: the principal class of the conduit for Missing Sync. The
// host makes it through the plug-in's one export and asks it for its name,
// information and action, and to run HotSyncs.
#pragma once

#include <MissingSync/MissingSyncConduit.h>

class MWConduitMS : public MissingSync::MissingSyncConduit {
public:
    // The plug-in's bundle identifier (its Info.plist's).
    static constexpr const char* kBundleIdentifier = "com.vantrell.Merrow.conduit.MissingSync";

    MWConduitMS();
    ~MWConduitMS() override;
    MWConduitMS(const MWConduitMS&) = delete;
    MWConduitMS& operator=(const MWConduitMS&) = delete;

    // Finds the plug-in's bundle: the folder of its library, when that
    // folder's Info.plist carries the plug-in's identifier.
    bool init() override;
    CFDictionaryRef getConduitInformation() override;
    CFStringRef getConduitName() override;
    CFStringRef getActionString(CSyncPreference* preference, CFTypeRef dirPath) override;
    SInt32 configureConduit(CSyncPreference* preference, CFTypeRef dirPath,
                            void* parentWindow) override;
    SInt32 openConduit(ProgressCallback progress, CSyncProperties* properties) override;

private:
    CFBundleRef mConduitBundle = nullptr;
};
