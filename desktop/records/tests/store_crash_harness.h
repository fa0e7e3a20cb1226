// Crash injection for the record store: a seeded history of subset writes, rewrites, deletes
// and segment appends; a file layer that ends the process before a chosen write or sync (or
// tears a write at a page boundary) or makes it fail; and a check that a file left behind holds
// exactly the history's state after the last reported commit, or after the one in flight. One
// run can also copy the folder at every step, standing for a process ended at each. Shared by the
// short CI test and the long benchmark-like run.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "desktop/records/file_io.h"
#include "desktop/records/file_manager.h"
#include "desktop/records/segment.h"
#include "desktop/records/subset_check.h"
#include "desktop/records/subset_file.h"
#include "desktop/records/tests/blob_record.h"

namespace storecrash {

// A scratch folder on a memory file system where there is one (syncs cost nothing there, and
// what a killed process wrote is what the next reader sees), else under /tmp.
class CCrashDir {
public:
    CCrashDir() {
        char memory[] = "/dev/shm/qvx-store-XXXXXX";
        char disk[] = "/tmp/qvx-store-XXXXXX";
        const char* p = mkdtemp(memory);
        if (!p) p = mkdtemp(disk);
        m_path = p ? p : "/tmp";
    }
    ~CCrashDir() {
        Clear();
        rmdir(m_path.c_str());
    }
    CCrashDir(const CCrashDir&) = delete;
    CCrashDir& operator=(const CCrashDir&) = delete;
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }
    // Removes every file in the folder (a killed creation may leave its temporary file).
    void Clear() {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(m_path, ec))
            std::filesystem::remove(entry.path(), ec);
    }

private:
    std::string m_path;
};

// ---- the fault-injecting file layer ----

enum class EFault {
    None,
    KillBefore,   // the process ends before the chosen write or sync
    TearAtPage,   // the chosen write stops at a page boundary, then the process ends
    FailNoSpace,  // the chosen write writes nothing and fails with ENOSPC (a sync: fails)
    FailIo,       // the chosen write or sync fails with EIO
    ShortWrite,   // the chosen write writes half its bytes, then fails with ENOSPC
};

class CFaultLayer : public IRecordFileLayer {
public:
    CFaultLayer() { m_previous = SetRecordFileLayer(this); }
    ~CFaultLayer() override { SetRecordFileLayer(m_previous); }
    CFaultLayer(const CFaultLayer&) = delete;
    CFaultLayer& operator=(const CFaultLayer&) = delete;

    // Arms the fault for the `step`-th write, sync or rename from now (counted from 1).
    void Arm(EFault fault, int64_t step) {
        m_fault = fault;
        m_target = m_steps + step;
    }
    void Disarm() { m_fault = EFault::None; }
    int64_t Steps() const { return m_steps; }
    // True when the armed step was reached (and the fault made).
    bool Fired() const { return m_fired; }
    // Called before every write, sync and rename (a write passes its file and bytes, the others
    // a null file), before any armed fault.
    using FObserver =
        std::function<void(IRecordFile* file, uint64_t offset, const void* data, size_t size)>;
    void Observe(FObserver observer) { m_observer = std::move(observer); }

    std::unique_ptr<IRecordFile> Open(const std::string& path, EFileOpen mode,
                                      int& error) override {
        auto inner = GetPosixFileLayer().Open(path, mode, error);
        if (!inner) return nullptr;
        return std::make_unique<CFile>(std::move(inner), *this);
    }
    bool RenameNoReplace(const std::string& from, const std::string& to, int& error) override {
        Notify(nullptr, 0, nullptr, 0);
        if (Hit()) {
            // Nothing to tear in a rename or a sync: the process ends before it.
            if (m_fault == EFault::KillBefore || m_fault == EFault::TearAtPage) raise(SIGKILL);
            error = m_fault == EFault::FailNoSpace ? ENOSPC : EIO;
            return false;
        }
        return GetPosixFileLayer().RenameNoReplace(from, to, error);
    }
    bool SyncFolderOf(const std::string& path, int& error) override {
        Notify(nullptr, 0, nullptr, 0);
        if (Hit()) {
            if (m_fault == EFault::KillBefore || m_fault == EFault::TearAtPage) raise(SIGKILL);
            error = EIO;
            return false;
        }
        return GetPosixFileLayer().SyncFolderOf(path, error);
    }

private:
    void Notify(IRecordFile* file, uint64_t offset, const void* data, size_t size) {
        if (m_observer) m_observer(file, offset, data, size);
    }
    // Counts a step; a torn write is aimed at writes only (nothing else can tear).
    bool Hit(bool write = false) {
        if (m_fault == EFault::TearAtPage && !write) return false;
        ++m_steps;
        if (m_fault == EFault::None || m_steps != m_target) return false;
        m_fired = true;
        return true;
    }

    class CFile : public IRecordFile {
    public:
        CFile(std::unique_ptr<IRecordFile> inner, CFaultLayer& layer)
            : m_inner(std::move(inner)), m_layer(layer) {}
        int64_t ReadAt(uint64_t offset, void* data, size_t size) override {
            return m_inner->ReadAt(offset, data, size);
        }
        int64_t WriteAt(uint64_t offset, const void* data, size_t size) override {
            m_layer.Notify(m_inner.get(), offset, data, size);
            if (!m_layer.Hit(true)) return m_inner->WriteAt(offset, data, size);
            switch (m_layer.m_fault) {
                case EFault::KillBefore:
                    raise(SIGKILL);
                    break;
                case EFault::TearAtPage: {
                    uint64_t boundary = (offset / 4096 + 1) * 4096;
                    if (boundary < offset + size)
                        m_inner->WriteAt(offset, data, static_cast<size_t>(boundary - offset));
                    m_inner->Sync();
                    raise(SIGKILL);
                    break;
                }
                case EFault::FailNoSpace:
                    m_error = ENOSPC;
                    return 0;
                case EFault::FailIo:
                    m_error = EIO;
                    return 0;
                case EFault::ShortWrite: {
                    int64_t n = m_inner->WriteAt(offset, data, size / 2);
                    m_error = ENOSPC;
                    return n;
                }
                case EFault::None:
                    break;
            }
            return m_inner->WriteAt(offset, data, size);
        }
        bool Sync() override {
            m_layer.Notify(nullptr, 0, nullptr, 0);
            if (!m_layer.Hit()) return m_inner->Sync();
            if (m_layer.m_fault == EFault::KillBefore || m_layer.m_fault == EFault::TearAtPage)
                raise(SIGKILL);
            m_error = EIO;
            return false;
        }
        int64_t Size() override { return m_inner->Size(); }
        bool Truncate(uint64_t size) override { return m_inner->Truncate(size); }
        bool TryLockExclusive() override { return m_inner->TryLockExclusive(); }
        void Unlock() override { m_inner->Unlock(); }
        int LastError() const override { return m_error ? m_error : m_inner->LastError(); }

    private:
        std::unique_ptr<IRecordFile> m_inner;
        CFaultLayer& m_layer;
        int m_error = 0;
    };

    IRecordFileLayer* m_previous = nullptr;
    FObserver m_observer;
    EFault m_fault = EFault::None;
    int64_t m_target = 0;
    int64_t m_steps = 0;
    bool m_fired = false;
};

// ---- the history ----

using rtest::CBlobRecord;
using rtest::COwner;

// What the file holds: records by id (their stored bytes) and segments by id (their data).
using TState = std::map<uint16_t, std::vector<uint8_t>>;

struct SOp {
    enum EKind { Write, Delete, SegmentOpen, SegmentWrite, SegmentClose, Reopen, Batch } kind;
    uint16_t id = 0;
    std::vector<uint8_t> data;
    // The writes and deletes of a batch, which reach the file as one.
    std::vector<SOp> parts;
};

inline std::vector<uint8_t> Bytes(std::mt19937& rng, size_t n) {
    std::vector<uint8_t> v(n);
    for (auto& b : v) b = static_cast<uint8_t>(rng());
    return v;
}

inline void Apply(const SOp& op, TState& state) {
    switch (op.kind) {
        case SOp::Write:
            state[op.id] = op.data;
            break;
        case SOp::Delete:
            state.erase(op.id);
            break;
        case SOp::SegmentOpen:
            state[op.id] = {};
            break;
        case SOp::SegmentWrite:
            state[op.id].insert(state[op.id].end(), op.data.begin(), op.data.end());
            break;
        case SOp::Batch:
            for (const auto& part : op.parts) Apply(part, state);
            break;
        case SOp::SegmentClose:
        case SOp::Reopen:
            break;
    }
}

// A seeded history of `count` operations: new records, rewrites (some of the same size),
// deletes of records and segments, segments written in several appends, and reopens.
inline std::vector<SOp> MakeHistory(uint32_t seed, int count) {
    std::mt19937 rng(seed);
    std::vector<SOp> ops;
    TState state;
    uint16_t openSegment = 0;
    auto pickExisting = [&](bool segments) -> uint16_t {
        std::vector<uint16_t> ids;
        for (const auto& [id, bytes] : state)
            if ((id >= kFirstTemporaryId) == segments && id != openSegment) ids.push_back(id);
        if (ids.empty()) return 0;
        return ids[rng() % ids.size()];
    };
    while (static_cast<int>(ops.size()) < count) {
        SOp op;
        unsigned pick = rng() % 100;
        if (openSegment != 0) {
            // Appends, with other writes between them (they push the segment out).
            if (pick < 55) {
                op.kind = SOp::SegmentWrite;
                op.id = openSegment;
                op.data = Bytes(rng, 1 + rng() % (rng() % 4 == 0 ? 9000 : 600));
            } else if (pick < 70) {
                op.kind = SOp::SegmentClose;
                op.id = openSegment;
                openSegment = 0;
            } else {
                op.kind = SOp::Write;
                op.id = static_cast<uint16_t>(300 + rng() % 8);
                op.data = Bytes(rng, rng() % 5 == 0 ? 20000 + rng() % 9000 : rng() % 3000);
            }
        } else if (pick < 45) {
            op.kind = SOp::Write;
            op.id = static_cast<uint16_t>(300 + rng() % 8);
            auto it = state.find(op.id);
            size_t size = (it != state.end() && rng() % 3 == 0) ? it->second.size() : rng() % 6000;
            op.data = Bytes(rng, size);
        } else if (pick < 60) {
            op.kind = SOp::Delete;
            op.id = pickExisting(false);
            if (op.id == 0) continue;
        } else if (pick < 70) {
            op.kind = SOp::Delete;
            op.id = pickExisting(true);
            if (op.id == 0) continue;
        } else if (pick < 95) {
            op.kind = SOp::SegmentOpen;
            uint16_t id = kFirstTemporaryId;
            while (state.count(id)) ++id;
            op.id = id;
            openSegment = id;
        } else {
            op.kind = SOp::Reopen;
        }
        Apply(op, state);
        ops.push_back(std::move(op));
    }
    return ops;
}

// A seeded history of batches (two to five writes and deletes of records, the same id now and
// then twice), single writes and reopens.
inline std::vector<SOp> MakeBatchHistory(uint32_t seed, int count) {
    std::mt19937 rng(seed);
    std::vector<SOp> ops;
    TState state;
    while (static_cast<int>(ops.size()) < count) {
        SOp op;
        unsigned pick = rng() % 100;
        auto makeWrite = [&](SOp& w) {
            w.kind = SOp::Write;
            w.id = static_cast<uint16_t>(300 + rng() % 6);
            w.data = Bytes(rng, rng() % 5 == 0 ? 9000 + rng() % 9000 : rng() % 3000);
        };
        if (pick < 70) {
            op.kind = SOp::Batch;
            TState inBatch = state;
            size_t n = 2 + rng() % 4;
            while (op.parts.size() < n) {
                SOp part;
                if (rng() % 4 == 0 && !inBatch.empty()) {
                    part.kind = SOp::Delete;
                    auto it = inBatch.begin();
                    std::advance(it, static_cast<long>(rng() % inBatch.size()));
                    part.id = it->first;
                } else {
                    makeWrite(part);
                }
                Apply(part, inBatch);
                op.parts.push_back(std::move(part));
            }
        } else if (pick < 90) {
            makeWrite(op);
        } else {
            op.kind = SOp::Reopen;
        }
        Apply(op, state);
        ops.push_back(std::move(op));
    }
    return ops;
}

inline std::vector<TState> StatesOf(const std::vector<SOp>& ops) {
    std::vector<TState> states(1);
    for (const auto& op : ops) {
        states.push_back(states.back());
        Apply(op, states.back());
    }
    return states;
}

// Runs operations of a history on one file, as the documents would.
class CRunner {
public:
    explicit CRunner(const std::string& path) : m_spec(CStr::FromUtf8(path)) {
        m_file = m_manager.OpenFile(&m_owner, m_spec, kAccessExclusive, false, kOpenOrCreate);
    }
    ~CRunner() {
        m_segment.reset();
        if (m_file) m_manager.CloseFile(&m_owner, m_file);
    }
    CRunner(const CRunner&) = delete;
    CRunner& operator=(const CRunner&) = delete;

    bool IsOpen() const { return m_file != nullptr && m_file->IsOpen(); }
    // True when the operation reported success.
    bool Do(const SOp& op) {
        if (!m_file) return false;
        switch (op.kind) {
            case SOp::Write: {
                CBlobRecord r(nullptr, op.id, op.data);
                return m_file->WriteSubset(&r) != 0;
            }
            case SOp::Delete: {
                m_file->DeleteSubset(op.id);
                // The delete reaches the disk with the next directory.
                CBlobRecord directory(nullptr, kSubsetDirectory);
                return m_file->WriteSubset(&directory) != 0;
            }
            case SOp::SegmentOpen:
                m_segment = m_file->OpenWriteSegment(&m_owner, 0);
                return m_segment->IsGood() && m_segment->GetId() == op.id;
            case SOp::SegmentWrite:
                return m_segment &&
                       m_segment->Write(op.data.data(), static_cast<uint32_t>(op.data.size()))
                           .IsOk();
            case SOp::SegmentClose:
                m_segment.reset();
                return true;
            case SOp::Batch: {
                CSubsetFileBatch batch(m_file);
                if (!batch.IsStarted()) return false;
                for (const auto& part : op.parts) {
                    if (part.kind == SOp::Delete) {
                        m_file->DeleteSubset(part.id);
                        continue;
                    }
                    CBlobRecord r(nullptr, part.id, part.data);
                    if (m_file->WriteSubset(&r) == 0) return false;
                }
                return batch.Commit();
            }
            case SOp::Reopen:
                m_segment.reset();
                m_manager.CloseFile(&m_owner, m_file);
                m_file =
                    m_manager.OpenFile(&m_owner, m_spec, kAccessExclusive, false, kOpenOrCreate);
                return IsOpen();
        }
        return false;
    }

private:
    CFileManager m_manager{CStr::FromUtf8("6573")};
    COwner m_owner{&m_manager};
    CFileSpec m_spec;
    CSubsetFile* m_file = nullptr;
    std::shared_ptr<CWriteSegment> m_segment;
};

// Runs the history on the file; after every operation that returned success, `done` is called.
// Returns the index of the first operation that failed, or the count when all succeeded.
template <class FDone>
size_t RunHistory(const std::string& path, const std::vector<SOp>& ops, FDone done) {
    CRunner runner(path);
    size_t i = 0;
    for (; i < ops.size(); ++i) {
        if (!runner.Do(ops[i])) break;
        done(i);
    }
    return i;
}

// Reads what a file holds (records and segments; the attribute subset left out). False with a
// reason when the file is inconsistent or a block the directory names cannot be read.
inline bool ReadState(const std::string& path, TState& state, std::string& problem) {
    state.clear();
    if (access(path.c_str(), F_OK) != 0) return true;  // never created: empty
    SSubsetCheckResult check = CheckSubsetFileConsistency(path);
    if (!check.ok) {
        problem = check.problem;
        return false;
    }
    CSubsetFile file(nullptr, CFileSpec(CStr::FromUtf8(path)), SHubKey{}, kOpenReadOnly);
    if (!file.IsOpen()) {
        problem = "the file does not open (error " + std::to_string(file.GetLastError()) + ")";
        return false;
    }
    for (uint16_t id : file.GetSubsetIds()) {
        if (id == kSubsetAttributes) continue;
        if (id >= kFirstTemporaryId) {
            auto segment = file.OpenReadSegment(nullptr, id, false);
            std::vector<uint8_t> data(segment->GetDataLength());
            uint32_t got = 0;
            if (!data.empty()) segment->Read(data.data(), static_cast<uint32_t>(data.size()), &got);
            if (!segment->IsGood() && !data.empty()) {
                problem = "segment " + std::to_string(id) + " does not read back";
                return false;
            }
            state[id] = data;
        } else {
            CBlobRecord r(nullptr, id);
            if (file.ReadFromFile(&r) == 0) {
                problem = "subset " + std::to_string(id) + " does not read back";
                return false;
            }
            state[id] = r.data;
        }
    }
    return true;
}

inline std::string Describe(const TState& s) {
    std::string text;
    for (const auto& [id, bytes] : s)
        text += std::to_string(id) + ":" + std::to_string(bytes.size()) + " ";
    return text.empty() ? "(empty)" : text;
}

// The file must hold the state after `committed` operations or after the one in flight.
inline std::string CheckAfterCrash(const std::string& path, const std::vector<TState>& states,
                                   size_t committed) {
    TState found;
    std::string problem;
    if (!ReadState(path, found, problem)) return problem;
    if (found == states[committed]) return {};
    if (committed + 1 < states.size() && found == states[committed + 1]) return {};
    return "after " + std::to_string(committed) + " commits the file holds " + Describe(found) +
           "; expected " + Describe(states[committed]) +
           (committed + 1 < states.size() ? " or " + Describe(states[committed + 1]) : "");
}

// One child process runs the history with the fault armed; the parent counts its reported
// commits through a pipe. `killAfterCommits` >= 0 kills the child from the parent as soon as
// it has reported that many commits (wherever it then is). Returns how the child ended:
// 0 completed, 1 killed, -1 anything else (problem says what).
inline int RunChild(const std::string& path, const std::vector<SOp>& ops, EFault fault,
                    int64_t step, int killAfterCommits, size_t& committed, std::string& problem) {
    int fds[2];
    if (pipe(fds) != 0) {
        problem = "no pipe";
        return -1;
    }
    CUniqueFd reader(fds[0]);
    CUniqueFd writer(fds[1]);
    pid_t pid = fork();
    if (pid < 0) {
        problem = "no fork";
        return -1;
    }
    if (pid == 0) {
        reader.Reset();
        CFaultLayer layer;
        if (fault != EFault::None) layer.Arm(fault, step);
        size_t done = RunHistory(path, ops, [&](size_t) {
            char c = 'c';
            if (write(writer.Get(), &c, 1) != 1) _exit(4);
        });
        _exit(done == ops.size() ? 0 : 3);
    }
    writer.Reset();
    committed = 0;
    char buffer[256];
    bool killed = false;
    for (;;) {
        ssize_t n = read(reader.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        committed += static_cast<size_t>(n);
        if (!killed && killAfterCommits >= 0 &&
            committed >= static_cast<size_t>(killAfterCommits)) {
            kill(pid, SIGKILL);
            killed = true;
        }
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return 1;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return 0;
    problem = "the child failed an operation after " + std::to_string(committed) +
              " commits (status " + std::to_string(status) + ")";
    return -1;
}

// ---- every step in one run ----

// What a process ended at one step leaves behind: every file of the folder, and the commits it
// had reported by then.
struct SCrashSnapshot {
    std::map<std::string, std::vector<uint8_t>> files;
    size_t committed = 0;
    int64_t step = 0;   // counted as CFaultLayer counts (writes only for a torn write)
    bool torn = false;  // a write that crossed a page boundary was cut there
};

inline std::vector<uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return {};
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return bytes;
}

inline std::map<std::string, std::vector<uint8_t>> FolderBytes(const std::string& folder) {
    std::map<std::string, std::vector<uint8_t>> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        files[entry.path().filename().string()] = FileBytes(entry.path().string());
    return files;
}

// Runs the history once in this process and copies the folder at every step where `fault`
// (KillBefore or TearAtPage) could end the process: before each write, sync and rename, or at
// each write after its bytes up to the next page boundary were written and synced. The store
// writes straight through the file layer (no buffers of its own), so the copy is byte for byte
// what a process killed there leaves: one run stands for a child killed at every step (the
// equivalence is checked against real kills). Consecutive copies that hold the same files and
// commits are kept once; `steps` counts every step. False with a reason when the history fails.
inline bool SnapshotEveryStep(const std::string& folder, const std::string& name,
                              const std::vector<SOp>& ops, EFault fault,
                              std::vector<SCrashSnapshot>& snapshots, int64_t& steps,
                              std::string& problem) {
    snapshots.clear();
    steps = 0;
    size_t committed = 0;
    CFaultLayer layer;
    layer.Observe([&](IRecordFile* file, uint64_t offset, const void* data, size_t size) {
        bool torn = false;
        if (fault == EFault::TearAtPage) {
            if (!file) return;
            uint64_t boundary = (offset / 4096 + 1) * 4096;
            if (boundary < offset + size) {
                // The rest of the write follows when the observer returns: the file ends as if
                // nothing had been torn.
                file->WriteAt(offset, data, static_cast<size_t>(boundary - offset));
                file->Sync();
                torn = true;
            }
        }
        ++steps;
        SCrashSnapshot snapshot{FolderBytes(folder), committed, steps, torn};
        if (!snapshots.empty() && snapshots.back().committed == snapshot.committed &&
            snapshots.back().files == snapshot.files)
            return;
        snapshots.push_back(std::move(snapshot));
    });
    size_t done = RunHistory(folder + "/" + name, ops, [&](size_t) { ++committed; });
    if (done != ops.size()) {
        problem = "operation " + std::to_string(done) + " failed";
        return false;
    }
    return true;
}

// Puts a snapshot's files into the (cleared) folder.
inline void RestoreSnapshot(CCrashDir& dir, const SCrashSnapshot& snapshot) {
    dir.Clear();
    for (const auto& [file, bytes] : snapshot.files) {
        std::ofstream out(dir.File(file), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
}

}  // namespace storecrash
