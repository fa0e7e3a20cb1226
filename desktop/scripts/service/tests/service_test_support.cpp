/*
 * Stands in for both ends of a service test: the instrument, as a peer on an in-process link, and
 * the documents, as objects in memory. A test fills a Status or block, the pair encodes it, queues
 * it on the peer and pumps the link until it is quiet, and the desktop's messages collect in the
 * peer's list. Documents come from a store that registers itself as the program's document opener,
 * so code under test that opens a path gets the same object the test holds. That registration is
 * global, so the store must outlive whatever may still open documents.
 */
#include "service_test_support.h"

#include <algorithm>
#include <fstream>

// Fontconfig keeps its caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer calls this function by name and ignores leaks whose stack passes through a
    // matching library.
    return "leak:libfontconfig\n";
}

namespace {

// Writes the low byte first: 32760 (0x7FF8) becomes F8 7F 00 00. The buffer must already reach at
// + 4.
void PutScriptU32(Bytes& b, size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}

void PutScriptU16(Bytes& b, size_t at, uint16_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
}

}  // namespace

namespace svctest {

Bytes RecordingScript() {
    Bytes code;
    auto record = [&](uint32_t op, std::vector<uint16_t> payload) {
        // An 8-byte header, then the payload rounded up to a multiple of 8: four values take 8 + 8
        // = 16 bytes, eight take 24, and none leaves the bare header. The length written at offset
        // 4 leaves the header out.
        Bytes r(8 + 8 * ((2 * payload.size() + 7) / 8), 0);
        PutScriptU32(r, 0, op);
        PutScriptU32(r, 4, static_cast<uint32_t>(r.size() - 8));
        for (size_t i = 0; i < payload.size(); ++i) PutScriptU16(r, 8 + 2 * i, payload[i]);
        code.insert(code.end(), r.begin(), r.end());
    };
    record(32760, {1, 0, 0, 0});
    record(32761, {0, 2, 0, 0});
    record(32765, {0, 0, 0, 0});
    record(32754, {3, 0, 0, 0});
    record(32764, {0, 2, 0, 0, 1, 2, 0, 0});
    record(32755, {});
    record(32765, {1, 0, 0, 0});
    return code;
}

QApplication& App() {
    // QApplication keeps references to argc and argv for its whole life, so they are static; the
    // application itself is never deleted.
    static int argc = 1;
    static char name[] = "service_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

bool PeerChannel::Queue(unsigned char id, Bytes body) {
    // The link reads from this buffer after the call returns, so it stays in m_Out until
    // MessageSent or MessageReset drops the front one. A refused message is taken back off the end
    // here.
    m_Out.push_back(std::move(body));
    if (!SendMessage(id, m_Out.back().data(), m_Out.back().size())) {
        m_Out.pop_back();
        return false;
    }
    return true;
}

std::vector<int> PeerChannel::Ids() const {
    std::vector<int> ids;
    for (const auto& m : received) ids.push_back(m.first);
    return ids;
}

int PeerChannel::Count(unsigned char id) const {
    return static_cast<int>(std::count_if(received.begin(), received.end(),
                                          [id](const auto& m) { return m.first == id; }));
}

namespace {

void PutU16At(Bytes& b, size_t at, uint16_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
}

}  // namespace

Bytes StatusRecord(const Status& s) {
    // A fixed part of 28 bytes, then 8 per table, of which the three values fill 6. With two
    // tables the record has 44 bytes and the second table's values lie at 36, 38 and 40.
    Bytes b(28 + 8 * s.tables.size(), 0);
    b[4] = static_cast<char>(s.state);
    b[5] = static_cast<char>(s.suspended);
    PutU16At(b, 6, s.step);
    PutU16At(b, 8, s.highest);
    PutU16At(b, 10, s.waitSeq);
    b[12] = static_cast<char>(s.waiting);
    b[13] = static_cast<char>(s.waitKind);
    PutU16At(b, 14, s.waitText);
    PutU16At(b, 16, s.dataSeq);
    b[18] = static_cast<char>(s.dataWaiting);
    b[19] = 1;
    PutU16At(b, 20, s.signal);
    PutU16At(b, 22, s.oldestLog);
    PutU16At(b, 24, s.nextLog);
    PutU16At(b, 26, static_cast<uint16_t>(s.tables.size()));
    for (size_t i = 0; i < s.tables.size(); ++i)
        for (size_t f = 0; f < 3; ++f) PutU16At(b, 28 + 8 * i + 2 * f, s.tables[i][f]);
    return b;
}

Bytes BlockReply(uint16_t table, uint16_t block, uint16_t points, bool closed) {
    CScrRecBlock b;
    // SetData takes the block number before the table, the reverse of this function's order.
    b.SetData(block, table, 1);
    b.SetNumPoints(points);
    if (closed) b.Close();
    char* copy = nullptr;
    // CopyBlock allocates the buffer, and the caller must release it with delete[].
    const uint16_t size = b.CopyBlock(&copy);
    Bytes out(copy, copy + size);
    delete[] copy;
    return out;
}

ChannelPair::ChannelPair() {
    CCommPhysicalLocal::Join(desk, inst);
    deskLink.Init();
    Pump();
}

ChannelPair::~ChannelPair() {
    desk.Disconnect();
}

void ChannelPair::Pump() {
    // Goes on until a pass moves nothing, so answers set off by a delivered message arrive too.
    while (CCommPhysicalLocal::Pump(desk, inst) > 0) {
    }
}

void ChannelPair::PushStatus(const Status& s) {
    // A failed ASSERT leaves only this function, not the test that called it.
    ASSERT_TRUE(peer.Queue(CScrCommTransport::eRepStatus, StatusRecord(s)));
    Pump();
}

void ChannelPair::PushBlock(uint16_t table, uint16_t block, uint16_t points, bool closed) {
    ASSERT_TRUE(
        peer.Queue(CScrCommTransport::eRepTableBlock, BlockReply(table, block, points, closed)));
    Pump();
}

SScrWrittenScript MemoryDocument::WriteScript(uint32_t capacity, const CStr& boot) {
    bootVersion = boot.ToUtf8();
    SScrWrittenScript out;
    out.bufferFull = full;
    out.tooManyTables = tooManyTables;
    if (!code.empty()) {
        out.bytes = code;
    } else {
        // One step marker per step.
        for (uint16_t n = 0; n < script.GetStepCount(); ++n) {
            // Each marker is 16 bytes: the code at 0, the payload length 8 at 4, the step number
            // from 0 at 8. Three steps give 48 bytes.
            Bytes r(16, 0);
            PutU16At(r, 0, 32765);
            r[4] = 8;
            PutU16At(r, 8, n);
            out.bytes.insert(out.bytes.end(), r.begin(), r.end());
        }
    }
    // Only the flag reports the overflow; the bytes are returned uncut.
    if (out.bytes.size() > capacity) out.bufferFull = true;
    return out;
}

void MemoryDocument::AddBlock(const CScrRecBlock& block) {
    // Like the collected data: a block read again adds only its points beyond those stored.
    blocks.emplace_back(block.GetTable(), block.GetBlockNum());
    uint16_t& held = blockPoints[{block.GetTable(), block.GetBlockNum()}];
    // A block first read with 3 points and then with 5 adds 3 and then 2; reading it again with 5
    // or fewer adds nothing.
    if (block.GetNumPoints() > held) {
        storedPoints[block.GetTable()] += block.GetNumPoints() - held;
        held = block.GetNumPoints();
    }
}

namespace {

class MemoryPortLog : public IScrPortSample {
public:
    explicit MemoryPortLog(std::vector<std::string>& lines) : m_rLines(lines) {}
    void AddLogEntry(const CDateTime&, const CStr& text) override {
        m_rLines.push_back(text.ToUtf8());
    }

private:
    std::vector<std::string>& m_rLines;
};

}  // namespace

std::shared_ptr<IScrPortSample> MemoryDocument::GetPortLog() {
    if (!m_pPortLog) m_pPortLog = std::make_shared<MemoryPortLog>(portLog);
    return m_pPortLog;
}

bool MemoryDocument::Save() {
    ++saves;
    // An existing file keeps its content, yet the call still counts in saves.
    if (!m_File.FileExists()) std::ofstream(m_File.GetFullPath().ToUtf8()) << "svt";
    return true;
}

bool MemoryDocument::SaveAs(const CFileSpec& f) {
    std::ofstream(f.GetFullPath().ToUtf8()) << "svt";
    return true;
}

bool MemoryDocument::ImportFrom(const CFileSpec& templ) {
    // Only a document in state 8, the one it starts in, accepts an import.
    if (importFails || state != 8) return false;
    imported.push_back(templ.GetFullPath().ToUtf8());
    // The steps are cloned, so the template keeps its own. A template the store doesn't hold adds
    // no steps, but the import still succeeds and is recorded.
    if (auto src = store ? store->Get(templ.GetFullPath().ToUtf8()) : nullptr)
        for (uint16_t n = 0; n < src->script.GetStepCount(); ++n)
            script.InsertStep(src->script.GetStep(n)->Clone(), script.GetStepCount());
    return true;
}

CFileSpec MemoryDocument::MakeDefaultFileSpec(uint16_t& sequence, const CStr& serial,
                                              const CStr& folder) {
    // Serial 12345678 with sequence 3 gives ST12343.SVT and leaves the sequence at 4. A serial
    // shorter than four characters is used whole.
    const std::string name =
        "ST" + serial.ToUtf8().substr(0, 4) + std::to_string(sequence) + ".SVT";
    // Without a folder: beside this file (the program takes the user-diagnostics folder).
    std::string where = folder.IsEmpty() ? m_File.GetFolder().ToUtf8() : folder.ToUtf8();
    if (!where.empty() && where.back() != '/') where += '/';
    ++sequence;
    return CFileSpec(CStr::FromUtf8(where + name));
}

void AddSteps(CScrAnlScript& script, const std::vector<std::string>& names) {
    for (const std::string& n : names)
        script.InsertStep(std::make_unique<TestStep>(n), script.GetStepCount());
}

DocumentStore::DocumentStore() {
    SetServiceDocumentOpener([this](uint32_t, const CFileSpec& file, int32_t mode,
                                    bool) -> std::shared_ptr<CServiceTestDocument> {
        const std::string path = file.GetFullPath().ToUtf8();
        // Recorded before the broken check, so failed attempts appear in opens too.
        opens.emplace_back(path, mode);
        if (std::find(broken.begin(), broken.end(), path) != broken.end()) return nullptr;
        auto it = docs.find(path);
        if (it != docs.end()) return it->second;
        auto doc = std::make_shared<MemoryDocument>(file);
        doc->store = this;
        docs[path] = doc;
        return doc;
    });
}

DocumentStore::~DocumentStore() {
    SetServiceDocumentOpener({});
}

std::shared_ptr<MemoryDocument> DocumentStore::Add(const std::string& path) {
    // A real file is written as well, so checks on the disk find the path; adding a path again
    // replaces its document.
    std::ofstream(path) << "svt";
    auto doc = std::make_shared<MemoryDocument>(CFileSpec(CStr::FromUtf8(path)));
    docs[path] = doc;
    return doc;
}

std::shared_ptr<MemoryDocument> DocumentStore::Get(const std::string& path) const {
    auto it = docs.find(path);
    return it == docs.end() ? nullptr : it->second;
}

}  // namespace svctest
