// Fault injection for SQLite files: a VFS, wrapping the default one and
// made the default, that counts the syncs (and, when asked, the writes) of
// the files whose names hold a given text and fails the one whose number is
// set. Small files are written when their transaction commits, so a failed
// sync stands for every failure of a commit.
#pragma once

#include <sqlite3.h>

#include <cstring>
#include <string>

namespace TestSupport {

struct FaultyVFS {
    // Installs the VFS once; it counts nothing until armed.
    static void Install();
    // Counts from zero and fails the Nth sync (0: none), or the Nth write or
    // sync, of the files whose names contain the text; an empty text counts
    // every file, temporary ones included.
    static void Arm(const std::string& nameContains, int failAt, bool writesToo = false) {
        sNameContains = nameContains;
        sCount = 0;
        sFailAt = failAt;
        sWritesToo = writesToo;
        sFullDisk = false;
    }
    // The same counting only the writes, the Nth failing as on a full disk.
    static void ArmFullDisk(const std::string& nameContains, int failAt) {
        Arm(nameContains, failAt, true);
        sFullDisk = true;
    }
    static void Disarm() { sFailAt = 0; }
    // Whether the armed fault happened.
    static bool Fired() { return sFailAt > 0 && sCount >= sFailAt; }

    static inline sqlite3_vfs* sReal = nullptr;
    static inline sqlite3_vfs sVFS{};
    static inline sqlite3_io_methods sMethods{};
    static inline std::string sNameContains;
    static inline int sCount = 0;
    static inline int sFailAt = 0;
    static inline bool sWritesToo = false;
    static inline bool sFullDisk = false;

    struct File {
        sqlite3_file mBase;
        sqlite3_file* mReal;
        // SQLite keeps the name until the file is closed; null for some
        // temporary files.
        const char* mName;
    };

    // Whether the file is counted under the text armed now.
    static bool Counted(const File& file) {
        return sNameContains.empty() ||
               (file.mName != nullptr && std::strstr(file.mName, sNameContains.c_str()) != nullptr);
    }
    static bool Fails(sqlite3_file* file) {
        return sFailAt > 0 && Counted(*reinterpret_cast<File*>(file)) && ++sCount == sFailAt;
    }
    static sqlite3_file* Real(sqlite3_file* file) { return reinterpret_cast<File*>(file)->mReal; }

    static int Close(sqlite3_file* file) {
        const int result = Real(file)->pMethods ? Real(file)->pMethods->xClose(Real(file)) : 0;
        sqlite3_free(Real(file));
        return result;
    }
    static int Read(sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
        return Real(f)->pMethods->xRead(Real(f), b, n, o);
    }
    static int Write(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
        if (sWritesToo && Fails(f)) {
            return sFullDisk ? SQLITE_FULL : SQLITE_IOERR_WRITE;
        }
        return Real(f)->pMethods->xWrite(Real(f), b, n, o);
    }
    static int Truncate(sqlite3_file* f, sqlite3_int64 s) {
        return Real(f)->pMethods->xTruncate(Real(f), s);
    }
    static int Sync(sqlite3_file* f, int flags) {
        return !sFullDisk && Fails(f) ? SQLITE_IOERR_FSYNC
                                      : Real(f)->pMethods->xSync(Real(f), flags);
    }
    static int FileSize(sqlite3_file* f, sqlite3_int64* s) {
        return Real(f)->pMethods->xFileSize(Real(f), s);
    }
    static int Lock(sqlite3_file* f, int l) { return Real(f)->pMethods->xLock(Real(f), l); }
    static int Unlock(sqlite3_file* f, int l) { return Real(f)->pMethods->xUnlock(Real(f), l); }
    static int CheckReservedLock(sqlite3_file* f, int* r) {
        return Real(f)->pMethods->xCheckReservedLock(Real(f), r);
    }
    static int FileControl(sqlite3_file* f, int op, void* a) {
        return Real(f)->pMethods->xFileControl(Real(f), op, a);
    }
    static int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
    static int DeviceCharacteristics(sqlite3_file* f) {
        return Real(f)->pMethods->xDeviceCharacteristics(Real(f));
    }

    static int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* out) {
        auto* wrapper = reinterpret_cast<File*>(file);
        wrapper->mReal = static_cast<sqlite3_file*>(sqlite3_malloc(sReal->szOsFile));
        std::memset(wrapper->mReal, 0, sReal->szOsFile);
        wrapper->mName = name;
        const int result = sReal->xOpen(sReal, name, wrapper->mReal, flags, out);
        wrapper->mBase.pMethods = &sMethods;
        return result;
    }
    static int Delete(sqlite3_vfs*, const char* n, int s) { return sReal->xDelete(sReal, n, s); }
    static int Access(sqlite3_vfs*, const char* n, int f, int* r) {
        return sReal->xAccess(sReal, n, f, r);
    }
    static int FullPathname(sqlite3_vfs*, const char* n, int size, char* out) {
        return sReal->xFullPathname(sReal, n, size, out);
    }
    static int Randomness(sqlite3_vfs*, int n, char* out) {
        return sReal->xRandomness(sReal, n, out);
    }
    static int Sleep(sqlite3_vfs*, int us) { return sReal->xSleep(sReal, us); }
    static int CurrentTime(sqlite3_vfs*, double* t) { return sReal->xCurrentTime(sReal, t); }
    static int LastError(sqlite3_vfs*, int n, char* b) { return sReal->xGetLastError(sReal, n, b); }
};

inline void FaultyVFS::Install() {
    if (sReal) {
        return;
    }
    sReal = sqlite3_vfs_find(nullptr);
    sMethods = {1,
                &Close,
                &Read,
                &Write,
                &Truncate,
                &Sync,
                &FileSize,
                &Lock,
                &Unlock,
                &CheckReservedLock,
                &FileControl,
                &SectorSize,
                &DeviceCharacteristics,
                nullptr,
                nullptr,
                nullptr,
                nullptr,
                nullptr,
                nullptr};
    sVFS = {1,
            static_cast<int>(sizeof(File)),
            sReal->mxPathname,
            nullptr,
            "faulty-by-name",
            nullptr,
            &Open,
            &Delete,
            &Access,
            &FullPathname,
            nullptr,
            nullptr,
            nullptr,
            nullptr,
            &Randomness,
            &Sleep,
            &CurrentTime,
            &LastError,
            nullptr,
            nullptr,
            nullptr,
            nullptr};
    sqlite3_vfs_register(&sVFS, 1);
}

} // namespace TestSupport
