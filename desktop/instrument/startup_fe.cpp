/*
 * Brings a controller from link-up to an agreed session: it queries the controller, compares its
 * application with the image on disk, downloads and executes the image where they differ and the
 * user agrees, then asks for errors and exchanges a session id. The lower class owns the message
 * bodies, the reply areas, the offered file and the wait timer, and turns replies into virtual
 * calls; the upper class picks the next step in those calls. Reset, download and execute form a
 * detour that leads back to the query. m_fFinished marks the outcome as reported, so the owner
 * hears it once per start.
 */
#include "desktop/instrument/startup_fe.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "desktop/core/log.h"
#include "desktop/core/str.h"
#include "desktop/instrument/inst_config.h"
#include "desktop/instrument/inst_init_base.h"
#include "desktop/instrument/ipv4.h"
#include "linklib/bytestream.h"
#include "linklib/comcrc.h"

namespace {

uint32_t WireU32(const unsigned char* p) {
    return qvx::CByteReader::Decode<uint32_t>(p);
}

// A field may fill its whole width without a terminating zero, so the scan also stops at the
// width.
std::string WireText(const unsigned char* p, size_t width) {
    size_t n = 0;
    while (n < width && p[n] != 0) ++n;
    return std::string(reinterpret_cast<const char*>(p), n);
}

// The first differing character decides, then the length: "BootBlock 2.90" sorts before "BootBlock
// 3.00", and "657" before "6573". The casts are needed because tolower is undefined for negative
// char values.
int CompareNoCase(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int ca = std::tolower(static_cast<unsigned char>(a[i]));
        const int cb = std::tolower(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The channel's generic end

CCommStartupFE::CCommStartupFE(CCommDataLink* link)
    : CCommTransport(link, 0, false), CCommMonitor(link), m_pLink(link) {
    m_WaitTimer.SetHandler(this);
    // The session id is the clock in seconds at construction, cut to 32 bits; SendSessionID sends
    // it.
    m_uiSessionId = static_cast<uint32_t>(std::time(nullptr));
    CCommMonitor::Register();
}

CCommStartupFE::~CCommStartupFE() {
    // The timer calls back into this object, so it is stopped before the members go.
    m_WaitTimer.Stop();
    if (m_pLink) m_pLink->UnRegister(static_cast<CCommMonitor*>(this));
}

// Keeps a body alive while the transport holds a pointer into it. Each body is a separate heap
// vector, so its address stays valid when m_Bodies grows; MessageSent or MessageReset releases it,
// and a refused send releases it here. An empty body goes out as a null pointer with size 0 and is
// not stored.
bool CCommStartupFE::SendBody(unsigned char id, std::vector<char> body) {
    if (body.empty()) return SendMessage(id, nullptr, 0);
    auto owned = std::make_unique<std::vector<char>>(std::move(body));
    const char* data = owned->data();
    const unsigned long size = owned->size();
    m_Bodies.push_back(std::move(owned));
    if (SendMessage(id, data, size)) return true;
    m_Bodies.pop_back();
    return false;
}

void CCommStartupFE::MessageSent(unsigned char, const char* data, unsigned long) {
    // The data address identifies the body, because the id alone could fit several waiting
    // messages. A message without a body matches nothing, since stored bodies are not empty.
    auto it = std::find_if(m_Bodies.begin(), m_Bodies.end(),
                           [data](const auto& b) { return b->data() == data; });
    if (it != m_Bodies.end()) m_Bodies.erase(it);
}

void CCommStartupFE::MessageReset(unsigned char id, const char* data, unsigned long size) {
    MessageSent(id, data, size);
}

bool CCommStartupFE::Reset() {
    // Set before sending, because OnLinkUp and OnWaitExpired use this flag to tell a requested
    // reset from a plain link-up. Execute does the same with its own flag.
    m_fResetPending = true;
    return SendBody(eReset, {});
}

bool CCommStartupFE::Execute() {
    m_fExecutePending = true;
    return SendBody(eExecute, {});
}

bool CCommStartupFE::Query() {
    return SendBody(eQuery, {});
}

bool CCommStartupFE::QueryError() {
    return SendBody(eQueryError, {});
}

bool CCommStartupFE::ClearErrors() {
    return SendBody(eClearErrors, {});
}

bool CCommStartupFE::SendSessionID() {
    std::vector<char> body(4);
    qvx::CByteWriter::Encode(m_uiSessionId, reinterpret_cast<uint8_t*>(body.data()));
    return SendBody(eSessionID, std::move(body));
}

bool CCommStartupFE::SendIPData(const std::string& address, const std::string& mask) {
    qvx::Ipv4Bytes a{}, m{};
    // Both texts must parse or nothing is sent. The body is the four address bytes followed by the
    // four mask bytes.
    if (!qvx::ParseIpv4(address, a) || !qvx::ParseIpv4(mask, m)) return false;
    std::vector<char> body(8);
    std::memcpy(body.data(), a.data(), 4);
    std::memcpy(body.data() + 4, m.data(), 4);
    return SendBody(eSetIPData, std::move(body));
}

// Announces only the type and size of the file and keeps it open; the controller then fetches the
// content piece by piece through OnBlockRequest. A file that cannot be opened or measured is
// reported as started and done with status 2, and no message is sent.
bool CCommStartupFE::OfferDownload(const std::string& path, unsigned char type) {
    CloseFile();
    m_ubDownloadType = type;
    m_DownloadPath = path;
    m_pFile.reset(std::fopen(path.c_str(), "rb"));
    long size = -1;
    if (m_pFile && std::fseek(m_pFile.get(), 0, SEEK_END) == 0) size = std::ftell(m_pFile.get());
    // The size stays -1 when opening or seeking fails, so this one test catches those cases as
    // well as a size that does not fit the 32-bit field of the offer.
    if (!m_pFile || size < 0 || static_cast<unsigned long>(size) > 0xFFFFFFFFul) {
        CloseFile();
        OnDownloadStarted(path, type, 2);
        OnDownloadDone(type, 2);
        return false;
    }
    m_uiDownloadSize = static_cast<uint32_t>(size);
    std::vector<char> body(5);
    body[0] = static_cast<char>(type);
    qvx::CByteWriter::Encode(m_uiDownloadSize, reinterpret_cast<uint8_t*>(body.data() + 1));
    const bool sent = SendBody(eDownload, std::move(body));
    OnDownloadStarted(path, type, 0);
    return sent;
}

void CCommStartupFE::CloseFile() {
    m_pFile.reset();
}

void CCommStartupFE::WaitForLink() {
    // With both flags cleared, the next link-up counts as a plain one and ends in OnLinkReady.
    m_fResetPending = false;
    m_fExecutePending = false;
    m_fDone = false;
    m_WaitTimer.Start(kWaitMs);
}

// When the wait runs out with a reset or execute pending, the elapsed time itself counts as its
// completion. With neither pending, a link that is not a socket is initialized again. The flags
// are cleared before the virtual call, since that call may begin the next step.
void CCommStartupFE::OnWaitExpired() {
    if (m_fDone) return;
    if (m_fResetPending) {
        m_fResetPending = m_fExecutePending = false;
        m_fDone = true;
        OnResetDone();
    } else if (m_fExecutePending) {
        m_fResetPending = m_fExecutePending = false;
        m_fDone = true;
        OnExecuteDone();
    } else if (!m_pLink->IsSocketCom()) {
        m_pLink->Init();
    }
}

// With nothing pending, a link-up leads straight to OnLinkReady. After a reset or execute, a
// socket link-up is taken as the completion, while on another kind of link the wait starts again
// and OnWaitExpired completes the step.
void CCommStartupFE::OnLinkUp() {
    if (!m_fResetPending && !m_fExecutePending) {
        m_fDone = true;
        m_WaitTimer.Stop();
        OnLinkReady();
        return;
    }
    if (m_pLink->IsSocketCom()) {
        // Copied first, because both flags are cleared before the choice between the two handlers
        // is made.
        const bool reset = m_fResetPending;
        m_fDone = true;
        m_WaitTimer.Stop();
        m_fResetPending = m_fExecutePending = false;
        if (reset)
            OnResetDone();
        else
            OnExecuteDone();
        return;
    }
    m_fDone = false;
    m_WaitTimer.Start(kWaitMs);
}

// Chooses where the bytes of a reply go; MessageRecieved then reads the same area. A later reply
// with the same id overwrites it, so a handler must copy what it wants to keep.
char* CCommStartupFE::GetMemory(unsigned char id, unsigned long size) {
    // Each reply has its fixed area, and only a reply of exactly that size is taken in.
    auto area = [size](auto& a) -> char* {
        return size == a.size() ? reinterpret_cast<char*>(a.data()) : nullptr;
    };
    switch (id) {
        case eLongQueryReply:
            return area(m_LongQuery);
        case eBlockRequest:
            return area(m_BlockRequest);
        case eDownloadEnded:
            m_DownloadStatus.fill(0);  // a shorter status is zero-extended
            return size <= 4 ? reinterpret_cast<char*>(m_DownloadStatus.data()) : nullptr;
        case eErrorBlockReply:
            return area(m_ErrorBlock);
        case eQueryReply:
            return area(m_Query);
        case eErrorWordReply:
            return area(m_ErrorWord);
        case eInventoryReply:
            return area(m_Inventory);
        case eSessionIDReply:
            return area(m_SessionEcho);
        default:
            return nullptr;
    }
}

void CCommStartupFE::MessageRecieved(unsigned char id, char* data, unsigned long size) {
    // A reply whose area was refused (wrong size) arrives without data and is dropped.
    const bool haveData = data != nullptr;
    switch (id) {
        case eResetAck:
        case eExecuteAck:
            // The pending flag set by Reset or Execute stays set here, so that OnLinkUp or
            // OnWaitExpired can still complete the step.
            if (size == 0) m_pLink->Init();
            break;
        case eLongQueryReply:
            if (haveData) OnLongQuery(m_LongQuery.data());
            break;
        case eBlockRequest:
            if (haveData) OnBlockRequest();
            break;
        case eDownloadEnded:
            if (haveData || size == 0) {
                // An end message without a body counts as status 0; clearing the area keeps an
                // earlier status from being read in its place.
                if (size == 0) m_DownloadStatus.fill(0);
                CloseFile();
                OnDownloadDone(m_ubDownloadType, WireU32(m_DownloadStatus.data()));
            }
            break;
        case eErrorBlockReply:
            if (haveData) OnErrorBlock(m_ErrorBlock.data());
            break;
        case eQueryReply:
            if (haveData) OnQueryReply(m_Query.data());
            break;
        case eErrorWordReply:
            if (haveData) OnQueryErrorReply(WireU32(m_ErrorWord.data()));
            break;
        case eInventoryReply:
            if (haveData) OnInventory(m_Inventory.data());
            break;
        case eSessionIDReply:
            if (haveData) OnSessionID(WireU32(m_SessionEcho.data()));
            break;
        default:
            break;
    }
}

// Answers one request for a piece of the offered file. The range test checks the offset before it
// subtracts, so neither a difference below zero nor a wrapping sum can occur: in a file of 1000
// bytes, offset 900 leaves room for at most 100.
void CCommStartupFE::OnBlockRequest() {
    const uint32_t offset = WireU32(m_BlockRequest.data());
    const uint32_t size = WireU32(m_BlockRequest.data() + 4);
    // The controller names the bytes; they must lie inside the file that was offered.
    const bool inside = m_pFile && size <= kMaxBlock && offset <= m_uiDownloadSize &&
                        size <= m_uiDownloadSize - offset;
    std::vector<char> chunk(inside ? size : 0);
    bool ok = inside;
    if (ok && size > 0) {
        ok = std::fseek(m_pFile.get(), static_cast<long>(offset), SEEK_SET) == 0 &&
             std::fread(chunk.data(), 1, size, m_pFile.get()) == size;
    }
    // A request outside the file or a failed read ends the whole download, not just this block.
    if (!ok) {
        CloseFile();
        OnDownloadDone(m_ubDownloadType, kBadBlockRequest);
        return;
    }
    // A request for zero bytes inside the file passes the test and is answered with a block
    // message that has no body.
    SendBody(eDownloadBlock, std::move(chunk));
    OnDownloadProgress(offset, size);
}

// ---------------------------------------------------------------------------------------------
// The analyzer's start-up sequence

SControllerQuery SControllerQuery::FromBlock(const unsigned char* block) {
    // The block must hold at least 84 bytes: three 32-bit words, two 32-byte texts, then the
    // address and the mask. OnInventory passes a longer block that begins with the same layout.
    SControllerQuery q;
    q.initState = WireU32(block);
    q.applicationFlag = WireU32(block + 4);
    // Only the low 16 bits count, to match the 16-bit result of AppImageCRC.
    q.crc = static_cast<uint16_t>(WireU32(block + 8) & 0xFFFF);
    q.bootVersion = WireText(block + 12, 32);
    q.appVersion = WireText(block + 44, 32);
    std::memcpy(q.address.data(), block + 76, 4);
    std::memcpy(q.mask.data(), block + 80, 4);
    return q;
}

CInstInitStartup::CInstInitStartup(CCommDataLink* link, CCommInstInitBase* owner,
                                   CInstConfigBase* config)
    : CCommStartupFE(link), CInstConfigData(config), m_pOwner(owner), m_pConfig(config) {
    // The ask timer needs a handler of its own, because the base class already receives the calls
    // of the wait timer.
    m_AskHandler.self = this;
    m_AskTimer.SetHandler(&m_AskHandler);
    CInstConfigData::Register();
}

namespace {
CInstInitStartup::FormHook& FormHookSlot() {
    // One hook serves all instances. As a local static it is built on first use, so it can be set
    // even during static initialization. While it is empty, AddConfigFields does nothing.
    static CInstInitStartup::FormHook hook;
    return hook;
}
}  // namespace

void CInstInitStartup::SetConfigFormHook(FormHook hook) {
    FormHookSlot() = std::move(hook);
}

void CInstInitStartup::AddConfigFields(CMMBaseView* form) {
    if (FormHookSlot()) FormHookSlot()(*this, form);
}

std::string CInstInitStartup::GetConfiguredAddress() const {
    return m_pConfig ? m_pConfig->ReadSetting("TCPAddr", "192.168.77.101") : "192.168.77.101";
}

bool CInstInitStartup::ApplyIPData(const std::array<int, 4>& address,
                                   const std::array<int, 4>& mask) {
    const auto text = [](const std::array<int, 4>& q) {
        return std::to_string(q[0]) + "." + std::to_string(q[1]) + "." + std::to_string(q[2]) +
               "." + std::to_string(q[3]);
    };
    // Both quads are checked before the setting is written, so a value such as 256 changes neither
    // the stored address nor the controller. Only the address is stored; the mask just goes to the
    // controller.
    for (const auto* q : {&address, &mask})
        for (int v : *q)
            if (v < 0 || v > 255) return false;
    if (m_pConfig) m_pConfig->WriteSetting("TCPAddr", text(address));
    return SendIPData(text(address), text(mask));
}

CInstInitStartup::~CInstInitStartup() {
    m_AskTimer.Stop();
}

// The word at byte 8 of the image is an address; less kImageBase, it is the file offset of a
// 32-byte version text. A word of kImageBase + 0x200 thus points to offset 512. `version` changes
// only on success.
bool CInstInitStartup::ReadImageVersion(const std::string& path, std::string& version) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    bool ok = false;
    unsigned char word[4];
    unsigned char text[32];
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long size = std::ftell(f);
        if (size >= 12 && std::fseek(f, 8, SEEK_SET) == 0 && std::fread(word, 1, 4, f) == 4) {
            const uint32_t at = WireU32(word);
            // The stored offset is checked against the file before it is used.
            if (at >= kImageBase && static_cast<long long>(at - kImageBase) + 32 <= size &&
                std::fseek(f, static_cast<long>(at - kImageBase), SEEK_SET) == 0 &&
                std::fread(text, 1, 32, f) == 32) {
                // The last byte is forced to zero, so the version has at most 31 characters.
                text[31] = 0;
                version = WireText(text, 32);
                ok = true;
            }
        }
    }
    std::fclose(f);
    return ok;
}

bool CInstInitStartup::AppImageCRC(const std::string& path, uint16_t& crc) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    // The file is read in pieces, and the value of one piece is the starting value for the next.
    // An empty file gives 0. `crc` is also written after a read error, so the caller must test the
    // result.
    CCommCRC calc;
    unsigned short value = 0;
    char chunk[2048];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
        value = calc(chunk, static_cast<unsigned>(n), value);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    crc = value;
    return ok;
}

// Compares at most four characters without regard to case, as wide as the serial field of the
// backplane record: "ab12" matches "AB12-7", but "AB1" does not match "AB12". Two empty texts
// match.
bool CInstInitStartup::SameSerial(const std::string& a, const std::string& b) {
    for (size_t i = 0; i < 4; ++i) {
        const int ca = i < a.size() ? std::tolower(static_cast<unsigned char>(a[i])) : 0;
        const int cb = i < b.size() ? std::tolower(static_cast<unsigned char>(b[i])) : 0;
        if (ca != cb) return false;
        if (ca == 0) break;
    }
    return true;
}

// Picks the image that fits the boot block: for the stem 6573 and a boot version that sorts before
// "BootBlock 3.00", "img/6573.bin" becomes "img/6573-v2.bin". Other paths come back unchanged.
std::string CInstInitStartup::GetAppImage(const std::string& bootVersion) const {
    std::string path = m_pConfig->GetAppImageSpec();
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    const size_t stemStart = slash == std::string::npos ? 0 : slash + 1;
    // A dot before the last slash belongs to a directory name. In "a.b/6573" the stem therefore
    // runs to the end of the path.
    const size_t stemEnd = dot == std::string::npos || dot < stemStart ? path.size() : dot;
    const std::string stem = path.substr(stemStart, stemEnd - stemStart);
    if (CompareNoCase(stem, "6573") == 0 && CompareNoCase(bootVersion, "BootBlock 3.00") < 0)
        path.insert(stemEnd, "-v2");
    return path;
}

void CInstInitStartup::Fail(unsigned messageId) {
    if (m_fFinished) return;
    // Set before the owner is called, so that a call coming back from the owner cannot report a
    // second outcome.
    m_fFinished = true;
    m_pOwner->ShowMessage(messageId);
    m_pOwner->OnStartupDone(false);
}

// Can be called again, since it resets both run flags. The image must be readable even if no
// download turns out to be needed, because OnLongQuery compares its version. Without `execute` the
// run waits for the link; with it, OnExecuteDone goes on to the query.
void CInstInitStartup::Start(bool execute) {
    m_fDownloaded = false;
    m_fFinished = false;
    m_ImagePath = m_pConfig->GetAppImageSpec();
    if (!ReadImageVersion(m_ImagePath, m_ImageVersion)) {
        Fail(eMsgImageUnreadable);
        return;
    }
    if (!execute) {
        WaitForLink();
    } else {
        m_pOwner->SetProgressStatus(eStatusExecute);
        Execute();
    }
}

void CInstInitStartup::OnLinkReady() {
    m_pOwner->SetProgressStatus(eStatusQuery);
    Query();
}

void CInstInitStartup::OnExecuteDone() {
    OnLinkReady();
}

// Shared by the short query and the inventory reply. It compares the CRC that the controller
// reports with one computed from the file at this moment.
void CInstInitStartup::HandleQuery(const SControllerQuery& query) {
    m_Reported = query;
    m_pConfig->SetReportedVersions(query.bootVersion, query.appVersion);
    m_pOwner->SetProgressVersions(query.bootVersion, query.appVersion);
    // Chosen before the flag is tested, because OnResetDone offers whatever m_ImagePath names.
    m_ImagePath = GetAppImage(query.bootVersion);
    if (query.applicationFlag == 0) {
        OnResetDone();  // only the boot block runs: offer the application at once
        return;
    }
    uint16_t crc = 0;
    if (!AppImageCRC(m_ImagePath, crc)) {
        Fail(eMsgImageUnreadable);
        return;
    }
    if (crc == query.crc)
        CheckedAndMatching(query.initState);
    else
        ImageDiffers();
}

// The images match, so the init state decides. State 0 queries again, and its reply leads back
// here while nothing changes; 1 moves on to the error query; another value ends the run.
void CInstInitStartup::CheckedAndMatching(uint32_t initState) {
    m_pOwner->SetProgressStatus(eStatusChecked);
    if (initState == 0)
        Query();
    else if (initState == 1)
        QueryError();
    else
        Fail(eMsgInitState2);
}

void CInstInitStartup::ImageDiffers() {
    // A difference that remains after a completed download ends the run, which prevents an endless
    // cycle of downloads. The first time, only the ask timer starts, so no question is put to the
    // user while the reply is still being handled.
    if (m_fDownloaded) {
        Fail(eMsgStillDiffers);
        return;
    }
    m_AskTimer.Start(kUpdateDelayMs);
}

void CInstInitStartup::OnQueryReply(const unsigned char* block) {
    if (m_fFinished) return;
    HandleQuery(SControllerQuery::FromBlock(block));
}

// This reply has single-byte state fields and the board records, which are copied for
// GetBoardRecord. No CRC is taken from it, so the version texts decide whether the image matches.
void CInstInitStartup::OnLongQuery(const unsigned char* block) {
    if (m_fFinished) return;
    SControllerQuery q;
    q.initState = block[0];
    q.applicationFlag = block[1];
    q.bootVersion = WireText(block + 17, 32);
    q.appVersion = WireText(block + 49, 32);
    std::memcpy(q.address.data(), block + 81, 4);
    std::memcpy(q.mask.data(), block + 85, 4);
    std::memcpy(m_Backplane.data(), block + 89, m_Backplane.size());
    std::memcpy(m_Slots.data(), block + 217, m_Slots.size());
    m_Reported = q;
    m_pConfig->SetReportedVersions(q.bootVersion, q.appVersion);
    m_pOwner->SetProgressVersions(q.bootVersion, q.appVersion);

    // Bits 1, 2 and 3 end the run, while bits 4 and 5 only show a message. Bit 2 counts only if
    // the word at byte 5 is at most 0x400000. The end waits until all messages are shown: 0x12
    // shows the first and the fourth, then stops.
    const unsigned flags = block[3];
    const bool bigSize = WireU32(block + 5) <= 0x400000;
    bool fatal = false;
    if (flags & 0x02) {
        m_pOwner->ShowMessage(eMsgErrorFlag1);
        fatal = true;
    }
    if ((flags & 0x04) && bigSize) {
        m_pOwner->ShowMessage(eMsgErrorFlag1 + 1);
        fatal = true;
    }
    if (flags & 0x08) {
        m_pOwner->ShowMessage(eMsgErrorFlag1 + 2);
        fatal = true;
    }
    if (flags & 0x10) m_pOwner->ShowMessage(eMsgErrorFlag1 + 3);
    if (flags & 0x20) m_pOwner->ShowMessage(eMsgErrorFlag1 + 4);
    if (fatal) {
        // Fail is not used here, because it would add a message to those already shown.
        m_fFinished = true;
        m_pOwner->OnStartupDone(false);
        return;
    }
    m_ImagePath = GetAppImage(q.bootVersion);
    if (q.applicationFlag == 0) {
        OnResetDone();
        return;
    }
    if (q.appVersion == m_ImageVersion)
        CheckedAndMatching(q.initState);
    else
        ImageDiffers();
}

CInstInitStartup::SBoardRecord CInstInitStartup::ParseBoardRecord(const unsigned char* r,
                                                                  bool slot) {
    // Both kinds of record take 128 bytes and share the first 24. After that a slot has an address
    // and a block size, the backplane a model and a serial number.
    SBoardRecord b;
    b.slot = slot;
    b.version = r[0];
    b.date = WireText(r + 1, 6);
    b.part = WireText(r + 7, 15);
    b.revision = WireText(r + 22, 2);
    if (slot) {
        // The lowest byte comes first: 00 00 10 00 gives 0x00100000. Each byte is widened before
        // the shift, because a high byte of 0x80 or more would not fit a signed int.
        b.baseAddress = static_cast<uint32_t>(r[24]) | static_cast<uint32_t>(r[25]) << 8 |
                        static_cast<uint32_t>(r[26]) << 16 | static_cast<uint32_t>(r[27]) << 24;
        b.blockSize = r[28];
        b.appInfo = WireText(r + 29, 99);
    } else {
        b.model = WireText(r + 24, 4);
        b.serial = WireText(r + 28, 4);
        b.appInfo = WireText(r + 32, 96);
    }
    return b;
}

CInstInitStartup::SBoardRecord CInstInitStartup::GetBoardRecord(int index) const {
    // Index 0 is the backplane, and an index out of range also gives the backplane instead of
    // reading past the slots. Slot 3 begins two records into the slot array.
    if (index <= 0 || index > kSlotCount) return ParseBoardRecord(m_Backplane.data(), false);
    return ParseBoardRecord(m_Slots.data() + static_cast<size_t>(index - 1) * kBoardRecordSize,
                            true);
}

std::string CInstInitStartup::FormatBoardInventory(const unsigned char* backplane,
                                                   const unsigned char* slotRecords, bool verbose) {
    // `slotRecords` must hold kSlotCount records back to back. The verbose form lists labelled
    // fields for each board; the other form gives one line of quoted, comma-separated values per
    // board, backplane first.
    std::string out;
    char number[32];
    if (verbose) {
        const SBoardRecord b = ParseBoardRecord(backplane, false);
        out += "\nBackplane\n";
        out += "   Version:  " + std::to_string(b.version) + "\n";
        out += "   Date:     " + b.date + "\n";
        out += "   Part #:   " + b.part + "\n";
        out += "   Revision: " + b.revision + "\n";
        out += "   Model #:  " + b.model + "\n";
        out += "   Serial #: " + b.serial + "\n";
        out += "   App info: " + b.appInfo + "\n";
        for (int n = 1; n <= kSlotCount; ++n) {
            const SBoardRecord s =
                ParseBoardRecord(slotRecords + static_cast<size_t>(n - 1) * kBoardRecordSize, true);
            out += "\nSlot " + std::to_string(n) + "\n";
            out += "   Version:    " + std::to_string(s.version) + "\n";
            out += "   Date:       " + s.date + "\n";
            out += "   Part #:     " + s.part + "\n";
            out += "   Revision:   " + s.revision + "\n";
            std::snprintf(number, sizeof number, "0x%08lX",
                          static_cast<unsigned long>(s.baseAddress));
            out += std::string("   Base Addr:  ") + number + "\n";
            std::snprintf(number, sizeof number, "0x%02X", static_cast<unsigned>(s.blockSize));
            out += std::string("   Block Size: ") + number + "\n";
            out += "   App info:   " + s.appInfo + "\n";
        }
        return out;
    }
    // A text field with a control character before its end is written empty.
    const auto quoted = [](const unsigned char* p, size_t width) {
        std::string text;
        for (size_t i = 0; i < width && p[i] != 0; ++i) {
            // A line feed within a field, for example, would break the form of one line per board.
            if (p[i] < 0x20 || p[i] == 0x7F) return std::string();
            text += static_cast<char>(p[i]);
        }
        return text;
    };
    const auto line = [&](const std::string& name, const unsigned char* r) {
        // The offsets 7, 22 and 1 are those of part, revision and date in ParseBoardRecord; the
        // raw bytes are read so that the control character test sees them.
        out += "\"" + name + "\",\"PN\",\"" + quoted(r + 7, 15) + "\",\"REV\",\"" +
               quoted(r + 22, 2) + "\",\"DateCode\",\"" + quoted(r + 1, 6) + "\"\n";
    };
    line("Backplane", backplane);
    for (int n = 1; n <= kSlotCount; ++n)
        line("Slot" + std::to_string(n),
             slotRecords + static_cast<size_t>(n - 1) * kBoardRecordSize);
    return out;
}

void CInstInitStartup::OnInventory(const unsigned char* block) {
    if (m_fFinished) return;
    std::memcpy(m_Backplane.data(), block + 84, m_Backplane.size());
    std::memcpy(m_Slots.data(), block + 212, m_Slots.size());
    const std::string backplaneSerial = WireText(m_Backplane.data() + 28, 4);
    // The serial number is tested before the query part is handled, so a mismatch ends the run
    // before any image is compared or offered. A demo configuration skips the test.
    if (m_pConfig->IsDemo() || SameSerial(m_pConfig->GetSerialNumber(), backplaneSerial)) {
        HandleQuery(SControllerQuery::FromBlock(block));
    } else {
        Fail(eMsgSerialMismatch);
    }
}

void CInstInitStartup::AskForUpdate() {
    // The run may have ended by the time the question is due. A yes starts the reset, and
    // OnResetDone then offers the image; a no ends the run without a message.
    if (m_fFinished) return;
    if (m_pOwner->AskYesNo(m_pOwner->GetUpdateQuestionId())) {
        m_pOwner->SetProgressStatus(eStatusReset);
        Reset();
    } else {
        m_fFinished = true;
        m_pOwner->OnStartupDone(false);
    }
}

// Also called directly when the controller reports application flag 0, without a reset or a
// question before it.
void CInstInitStartup::OnResetDone() {
    if (m_fFinished) return;
    m_pOwner->SetProgressStatus(eStatusDownload);
    // A file that cannot be opened comes back through OnDownloadDone with status 2, which ends the
    // run with a message.
    OfferDownload(m_ImagePath, 1);
}

void CInstInitStartup::OnDownloadDone(unsigned char, uint32_t status) {
    if (m_fFinished) return;
    if (status == 0) {
        m_pOwner->SetProgressStatus(eStatusExecute);
        // Set before the execute, because the query that follows it tells a first difference from
        // one that outlived the download by this flag.
        m_fDownloaded = true;
        Execute();
        return;
    }
    // Statuses 1 to 4 select consecutive messages, so 3 shows eMsgDownloadRefused + 2; others
    // share one message.
    Fail(status >= 1 && status <= 4 ? eMsgDownloadRefused + (status - 1) : eMsgDownloadOther);
}

void CInstInitStartup::OnQueryErrorReply(uint32_t) {
    // The error word itself is not used; its arrival moves the sequence on to the session id.
    if (m_fFinished) return;
    SendSessionID();
}

void CInstInitStartup::OnErrorBlock(const unsigned char* b) {
    if (m_fFinished) return;
    // Only these five bytes trigger the log lines and the clearing. Bytes 1, 5, 10 and 15 are
    // logged as detail but cause nothing alone. Logged errors do not stop the start-up: the
    // session id is sent in either case.
    if (b[0] || b[3] || b[4] || b[9] || b[14]) {
        char text[160];
        std::snprintf(text, sizeof text, "%s: %u %u %u %u %u",
                      CStr::CStrFromResource(eMsgErrorBlock1).ToUtf8().c_str(), b[0], b[1], b[3],
                      b[4], b[5]);
        CLogMessage().Log(CStr::FromUtf8(text));
        std::snprintf(text, sizeof text, "%s: %u %u %u %u",
                      CStr::CStrFromResource(eMsgErrorBlock2).ToUtf8().c_str(), b[9], b[10], b[14],
                      b[15]);
        CLogMessage().Log(CStr::FromUtf8(text));
        ClearErrors();
    }
    SendSessionID();
}

void CInstInitStartup::OnSessionID(uint32_t id) {
    if (m_fFinished) return;
    // The id is stored before the owner is told, so the owner can already read it. This is the one
    // place where a run ends in success.
    m_pConfig->SetSessionId(id);
    m_fFinished = true;
    m_pOwner->OnStartupDone(true);
}

bool CInstInitStartup::OnCommFailed(unsigned long count) {
    return m_pOwner->OnNoResponse(count);
}
