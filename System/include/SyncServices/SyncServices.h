// The sync engine's interface in one include.
#pragma once

#include <SyncServices/ISyncChange.h>
#include <SyncServices/ISyncClient.h>
#include <SyncServices/ISyncException.h>
#include <SyncServices/ISyncFiltering.h>
#include <SyncServices/ISyncManager.h>
#include <SyncServices/ISyncSession.h>
