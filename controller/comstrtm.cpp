#include "controller/comstrtm.h"

#include <cstring>

#include "controller/bootctrl.h"
#include "linklib/bytestream.h"

namespace {
void DefaultReboot(bool app) {
    CBootControl::Reboot(app);
}
}  // namespace

CCommStartupMass::CCommStartupMass(CCommDataLink* link, bool downloadsEnabled)
    : CLinkChannel(link, 0), m_fDownloadsEnabled(downloadsEnabled), m_fnReboot(DefaultReboot) {}

unsigned long CCommStartupMass::MaxPayload(unsigned char id) const {
    switch (id) {
        case eReqDownloadOffer:
            return 5;
        case eReqIPData:
            return 8;
        case eReqSessionID:
            return 4;
        default:
            // Download chunks are never taken: no download is ever accepted here.
            return 0;
    }
}

void CCommStartupMass::FillQuery(uint8_t* block) {
    qvx::CByteWriter w(kQuerySize);
    w.PutU32(static_cast<uint32_t>(CBootControl::InitState()));
    w.PutU32(1);  // downloads refused
    w.PutU32(CBootControl::GetAppCRC());
    char text[32] = {};
    CBootControl::GetBootVer(text, sizeof text);
    w.PutBytes(text, sizeof text);
    std::memset(text, 0, sizeof text);
    CBootControl::GetAppVer(text, sizeof text);
    w.PutBytes(text, sizeof text);
    uint8_t address[4] = {}, mask[4] = {};
    CBootControl::GetIP(address, mask);
    w.PutBytes(address, 4);
    w.PutBytes(mask, 4);
    std::memcpy(block, w.Bytes().data(), kQuerySize);
}

void CCommStartupMass::OnRequest(unsigned char id, const uint8_t* data, unsigned long size) {
    switch (id) {
        case eReqReset:
            m_fExecutePending = false;
            m_fResetPending = true;
            Reply(eRepReset, nullptr, 0);
            break;
        case eReqExecute:
            m_fResetPending = false;
            m_fExecutePending = true;
            Reply(eRepExecute, nullptr, 0);
            break;
        case eReqQuery: {
            uint8_t block[kQuerySize];
            FillQuery(block);
            Reply(eRepQuery, block, sizeof block);
            break;
        }
        case eReqDownloadOffer: {
            if (!data || size != 5) break;
            // Refused whatever the image: this controller never writes its image from the link.
            uint8_t status = kDownloadRefused;
            (void)m_fDownloadsEnabled;
            Reply(eRepDownloadStatus, &status, 1);
            break;
        }
        case eReqQueryError: {
            uint8_t word[4] = {};
            Reply(eRepQueryError, word, sizeof word);
            break;
        }
        case eReqSessionID: {
            if (!data || size != 4) break;
            uint32_t proposed = qvx::CByteReader(data, 4).GetU32();
            if (m_ulSessionID == 0) m_ulSessionID = proposed;
            uint8_t word[4];
            qvx::CByteWriter::Encode(m_ulSessionID, word);
            Reply(eRepSessionID, word, sizeof word);
            break;
        }
        default:
            // IP data and clear errors are taken without effect; other ids are ignored.
            break;
    }
}

void CCommStartupMass::CheckPendingRestart() {
    if (m_fResetPending) {
        m_fResetPending = false;
        m_fExecutePending = false;
        m_fnReboot(false);
    } else if (m_fExecutePending) {
        m_fExecutePending = false;
        m_fnReboot(true);
    }
}

void CCommStartupMass::ResetChannel() {
    CLinkChannel::ResetChannel();
    CheckPendingRestart();
}

void CCommStartupMass::MessageReset(unsigned char id, const char* data, unsigned long size) {
    CLinkChannel::MessageReset(id, data, size);
    CheckPendingRestart();
}
