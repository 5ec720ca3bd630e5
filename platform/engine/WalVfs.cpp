// The engine's files go through a thin layer over the system's VFS: the WAL frames of a
// commit (each a 24-byte header and a page, written by SQLite one call apiece) reach the file
// in one write. Nothing else changes: the same bytes at the same places, in the same order,
// all in the file before the commit is published in the WAL index (the commit frame flushes
// them, and so does every other call on the WAL or on the database's shared memory).
// It also keeps the WAL index's header as a connection's last commit left it: a connection
// can tell without a read transaction that nobody has committed since.
#include "platform/engine/Connection.h"
#include <QtGlobal>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <sqlite3.h>

namespace engine {

namespace {

sqlite3_vfs* Base = nullptr; // the system's default VFS
sqlite3_vfs Layer;

// Our file object; the base VFS's own object follows it in the same block.
struct File {
    sqlite3_file Head;         // its methods are ours
    sqlite3_file* Real;        // the base VFS's object
    File* Wal;                 // a database: its open WAL (null: none)
    File* Db;                  // a WAL: its database
    // A WAL's frames not yet written: Pending bytes for the file at PendingOff.
    char* Buf;
    int Pending;
    sqlite3_int64 PendingOff;
    sqlite3_int64 NextOff;     // where the last write ended (-1: unknown)
    bool CommitFrame;          // the header of a commit frame is pending, its page comes next
    // A database: the first region of its shared memory (the WAL index, its header first),
    // and that header as this file's last write transaction left it.
    volatile void* Shm;
    WalMark WriteMark;
};
static_assert(sizeof(File) % 8 == 0, "the base object that follows stays aligned");

// Under the 128 KiB that the unix VFS writes at a time, above the largest page with its header.
void ReadHeader(volatile void* shm, WalMark& m)
{
    __atomic_thread_fence(__ATOMIC_ACQUIRE);
    const volatile uint32_t* words = static_cast<const volatile uint32_t*>(shm);
    for (int i = 0; i < WalMark::Words; ++i)
        m.Header[i] = words[i];
}

constexpr int BufBytes = 96 * 1024;
constexpr int FrameHeaderBytes = 24;

std::atomic<bool> FullAtCommit{false};

File* Of(sqlite3_file* f) { return reinterpret_cast<File*>(f); }
const sqlite3_io_methods& RealIo(File* f) { return *f->Real->pMethods; }

int Flush(File* w)
{
    if (!w || w->Pending == 0)
        return SQLITE_OK;
    const int n = w->Pending;
    w->Pending = 0;
    w->CommitFrame = false;
    return RealIo(w).xWrite(w->Real, w->Buf, n, w->PendingOff);
}

// --- the WAL ---

int WalClose(sqlite3_file* f)
{
    File* w = Of(f);
    const int flushed = Flush(w);
    if (w->Db)
        w->Db->Wal = nullptr;
    std::free(w->Buf);
    const int rc = RealIo(w).xClose(w->Real);
    return flushed != SQLITE_OK ? flushed : rc;
}

int WalRead(sqlite3_file* f, void* p, int n, sqlite3_int64 off)
{
    File* w = Of(f);
    if (const int rc = Flush(w))
        return rc;
    return RealIo(w).xRead(w->Real, p, n, off);
}

// Appends that continue where the last write ended are gathered; the page of a commit frame
// (its header names the database's size, other frames' headers 0) writes them all. Any other
// write (a frame rewritten inside its transaction, the header at a restart) goes straight
// through after what is pending.
int WalWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 off)
{
    File* w = Of(f);
    const bool follows = off == w->NextOff && (w->Pending == 0 || off == w->PendingOff + w->Pending);
    if (!follows || w->Pending + n > BufBytes) {
        if (const int rc = Flush(w))
            return rc;
    }
    if (!follows || n > BufBytes || (!w->Buf && !(w->Buf = static_cast<char*>(std::malloc(BufBytes))))) {
        const int rc = RealIo(w).xWrite(w->Real, p, n, off);
        w->NextOff = rc == SQLITE_OK ? off + n : -1;
        return rc;
    }
    if (w->Pending == 0)
        w->PendingOff = off;
    std::memcpy(w->Buf + w->Pending, p, size_t(n));
    w->Pending += n;
    w->NextOff = off + n;
    if (n == FrameHeaderBytes) {
        const auto* b = static_cast<const unsigned char*>(p);
        w->CommitFrame = (b[4] | b[5] | b[6] | b[7]) != 0;
        return SQLITE_OK;
    }
    if (w->CommitFrame) {
        if (FullAtCommit.exchange(false, std::memory_order_relaxed)) { // the commit's frames never reach the file
            w->Pending = 0;
            w->CommitFrame = false;
            w->NextOff = -1;
            return SQLITE_FULL;
        }
        const int rc = Flush(w);
        if (rc != SQLITE_OK)
            w->NextOff = -1;
        return rc;
    }
    return SQLITE_OK;
}

int WalTruncate(sqlite3_file* f, sqlite3_int64 size)
{
    File* w = Of(f);
    if (const int rc = Flush(w))
        return rc;
    return RealIo(w).xTruncate(w->Real, size);
}

int WalSync(sqlite3_file* f, int flags)
{
    File* w = Of(f);
    if (const int rc = Flush(w))
        return rc;
    return RealIo(w).xSync(w->Real, flags);
}

int WalFileSize(sqlite3_file* f, sqlite3_int64* size)
{
    File* w = Of(f);
    if (const int rc = Flush(w))
        return rc;
    return RealIo(w).xFileSize(w->Real, size);
}

int WalFileControl(sqlite3_file* f, int op, void* arg)
{
    File* w = Of(f);
    if (const int rc = Flush(w))
        return rc;
    return RealIo(w).xFileControl(w->Real, op, arg);
}

// --- every other file (the database's shared-memory calls write the WAL's pending frames first) ---

int Close(sqlite3_file* f)
{
    File* d = Of(f);
    if (d->Wal) {
        Flush(d->Wal);
        d->Wal->Db = nullptr;
    }
    return RealIo(d).xClose(d->Real);
}

int Read(sqlite3_file* f, void* p, int n, sqlite3_int64 off) { return RealIo(Of(f)).xRead(Of(f)->Real, p, n, off); }
int Write(sqlite3_file* f, const void* p, int n, sqlite3_int64 off) { return RealIo(Of(f)).xWrite(Of(f)->Real, p, n, off); }
int Truncate(sqlite3_file* f, sqlite3_int64 size) { return RealIo(Of(f)).xTruncate(Of(f)->Real, size); }
int Sync(sqlite3_file* f, int flags) { return RealIo(Of(f)).xSync(Of(f)->Real, flags); }
int FileSize(sqlite3_file* f, sqlite3_int64* size) { return RealIo(Of(f)).xFileSize(Of(f)->Real, size); }
int FileControl(sqlite3_file* f, int op, void* arg) { return RealIo(Of(f)).xFileControl(Of(f)->Real, op, arg); }
int Lock(sqlite3_file* f, int level) { return RealIo(Of(f)).xLock(Of(f)->Real, level); }
int Unlock(sqlite3_file* f, int level) { return RealIo(Of(f)).xUnlock(Of(f)->Real, level); }
int CheckReservedLock(sqlite3_file* f, int* out) { return RealIo(Of(f)).xCheckReservedLock(Of(f)->Real, out); }
int SectorSize(sqlite3_file* f) { return RealIo(Of(f)).xSectorSize(Of(f)->Real); }
int DeviceCharacteristics(sqlite3_file* f) { return RealIo(Of(f)).xDeviceCharacteristics(Of(f)->Real); }

int ShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** out)
{
    File* d = Of(f);
    if (RealIo(d).iVersion < 2)
        return SQLITE_IOERR;
    if (const int rc = Flush(d->Wal))
        return rc;
    const int rc = RealIo(d).xShmMap(d->Real, region, size, extend, out);
    if (rc == SQLITE_OK && region == 0)
        d->Shm = *out;
    return rc;
}

int ShmLock(sqlite3_file* f, int offset, int n, int flags)
{
    File* d = Of(f);
    if (const int rc = Flush(d->Wal))
        return rc;
    // The write lock (offset 0) is let go: nobody else changed the header while it was held.
    if (offset == 0 && flags == (SQLITE_SHM_UNLOCK | SQLITE_SHM_EXCLUSIVE) && d->Shm) {
        ReadHeader(d->Shm, d->WriteMark);
        d->WriteMark.Valid = true;
    }
    return RealIo(d).xShmLock(d->Real, offset, n, flags);
}

void ShmBarrier(sqlite3_file* f)
{
    File* d = Of(f);
    if (Flush(d->Wal) != SQLITE_OK) // never pending here: the commit frame wrote them
        qWarning("engine: WAL frames could not be written before the commit was published");
    RealIo(d).xShmBarrier(d->Real);
}

int ShmUnmap(sqlite3_file* f, int deleteFlag)
{
    File* d = Of(f);
    Flush(d->Wal);
    d->Shm = nullptr;
    d->WriteMark.Valid = false;
    return RealIo(d).xShmUnmap(d->Real, deleteFlag);
}

int Fetch(sqlite3_file* f, sqlite3_int64 off, int n, void** out)
{
    File* d = Of(f);
    if (RealIo(d).iVersion < 3) {
        *out = nullptr;
        return SQLITE_OK;
    }
    return RealIo(d).xFetch(d->Real, off, n, out);
}

int Unfetch(sqlite3_file* f, sqlite3_int64 off, void* p)
{
    File* d = Of(f);
    return RealIo(d).iVersion < 3 ? SQLITE_OK : RealIo(d).xUnfetch(d->Real, off, p);
}

const sqlite3_io_methods FileIo = {3, Close, Read, Write, Truncate, Sync, FileSize, Lock, Unlock, CheckReservedLock,
                                   FileControl, SectorSize, DeviceCharacteristics, ShmMap, ShmLock, ShmBarrier,
                                   ShmUnmap, Fetch, Unfetch};
const sqlite3_io_methods WalIo = {3, WalClose, WalRead, WalWrite, WalTruncate, WalSync, WalFileSize, Lock, Unlock,
                                  CheckReservedLock, WalFileControl, SectorSize, DeviceCharacteristics, ShmMap,
                                  ShmLock, ShmBarrier, ShmUnmap, Fetch, Unfetch};

// A file system without shared memory: SQLite sees no WAL support, as with such a base VFS.
const sqlite3_io_methods NoShmIo = {1, Close, Read, Write, Truncate, Sync, FileSize, Lock, Unlock, CheckReservedLock,
                                    FileControl, SectorSize, DeviceCharacteristics, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr};
std::atomic<bool> WithoutShm{false};

int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    File* f = Of(file);
    new (f) File{}; // SQLite hands over raw memory
    f->Real = reinterpret_cast<sqlite3_file*>(f + 1);
    f->NextOff = -1;
    const int rc = Base->xOpen(Base, name, f->Real, flags, outFlags);
    if (rc != SQLITE_OK) {
        if (f->Real->pMethods)
            f->Real->pMethods->xClose(f->Real);
        f->Head.pMethods = nullptr;
        return rc;
    }
    if ((flags & SQLITE_OPEN_WAL) && name) {
        f->Head.pMethods = &WalIo;
        sqlite3_file* db = sqlite3_database_file_object(name);
        if (db && db->pMethods == &FileIo) {
            f->Db = Of(db);
            f->Db->Wal = f;
        }
    } else {
        const bool shm = RealIo(f).iVersion >= 2 && RealIo(f).xShmMap && !WithoutShm.load(std::memory_order_relaxed);
        f->Head.pMethods = shm ? &FileIo : &NoShmIo;
    }
    return SQLITE_OK;
}

// The rest is the base VFS's own.
int Delete(sqlite3_vfs*, const char* name, int syncDir) { return Base->xDelete(Base, name, syncDir); }
int Access(sqlite3_vfs*, const char* name, int flags, int* out) { return Base->xAccess(Base, name, flags, out); }
int FullPathname(sqlite3_vfs*, const char* name, int n, char* out) { return Base->xFullPathname(Base, name, n, out); }
void* DlOpen(sqlite3_vfs*, const char* name) { return Base->xDlOpen(Base, name); }
void DlError(sqlite3_vfs*, int n, char* out) { Base->xDlError(Base, n, out); }
void (*DlSym(sqlite3_vfs*, void* h, const char* sym))(void) { return Base->xDlSym(Base, h, sym); }
void DlClose(sqlite3_vfs*, void* h) { Base->xDlClose(Base, h); }
int Randomness(sqlite3_vfs*, int n, char* out) { return Base->xRandomness(Base, n, out); }
int Sleep(sqlite3_vfs*, int us) { return Base->xSleep(Base, us); }
int CurrentTime(sqlite3_vfs*, double* out) { return Base->xCurrentTime(Base, out); }
int GetLastError(sqlite3_vfs*, int n, char* out) { return Base->xGetLastError ? Base->xGetLastError(Base, n, out) : 0; }
int CurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* out) { return Base->xCurrentTimeInt64(Base, out); }
int SetSystemCall(sqlite3_vfs*, const char* name, sqlite3_syscall_ptr p) { return Base->xSetSystemCall(Base, name, p); }
sqlite3_syscall_ptr GetSystemCall(sqlite3_vfs*, const char* name) { return Base->xGetSystemCall(Base, name); }
const char* NextSystemCall(sqlite3_vfs*, const char* name) { return Base->xNextSystemCall(Base, name); }

File* DatabaseFile(sqlite3* db)
{
    sqlite3_file* f = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &f) != SQLITE_OK || !f || f->pMethods != &FileIo)
        return nullptr;
    return Of(f);
}

} // namespace

WalMark LastWriteMark(sqlite3* db)
{
    const File* d = DatabaseFile(db);
    return d ? d->WriteMark : WalMark();
}

bool WalUnchangedSince(sqlite3* db, const WalMark& mark)
{
    const File* d = DatabaseFile(db);
    if (!mark.Valid || !d || !d->Shm)
        return false;
    WalMark now;
    ReadHeader(d->Shm, now);
    return std::memcmp(now.Header, mark.Header, sizeof now.Header) == 0;
}

void SimulateNoSharedMemory(bool on) { WithoutShm.store(on, std::memory_order_relaxed); }
void SimulateFullDiskAtNextCommit() { FullAtCommit.store(true, std::memory_order_relaxed); }

const char* EngineVfs()
{
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        Base = sqlite3_vfs_find(nullptr);
        if (!Base || Base->iVersion < 3)
            return;
        Layer = sqlite3_vfs{3, int(sizeof(File)) + Base->szOsFile, Base->mxPathname, nullptr, "vl-wal", nullptr,
                            Open, Delete, Access, FullPathname, DlOpen, DlError, DlSym, DlClose, Randomness, Sleep,
                            CurrentTime, GetLastError, CurrentTimeInt64, SetSystemCall, GetSystemCall, NextSystemCall};
        ok = sqlite3_vfs_register(&Layer, 0) == SQLITE_OK;
    });
    return ok ? "vl-wal" : nullptr; // null: the default VFS
}

} // namespace engine
