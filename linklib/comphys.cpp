/*
 * Keeps a ring of receive buffers between a physical layer and its handler. The layer borrows the
 * buffer at the write index, fills it and announces it, or announces a frame left in its own
 * memory; the handler later frees the buffer at the read index. Each buffer goes from free to full
 * and back, so frames are freed in arrival order.
 */
#include "linklib/comphys.h"

#include <cstring>

CCommPhysicalEvH::~CCommPhysicalEvH() {
    // Another handler may have registered since; only this one's own registration is withdrawn.
    if (m_fRegistered && m_pPhysical && m_pPhysical->m_pHandler == this)
        m_pPhysical->m_pHandler = nullptr;
}

void CCommPhysicalEvH::Register() {
    if (!m_pPhysical) return;
    m_pPhysical->Register(this);
    m_fRegistered = true;
}

CCommPhysical::~CCommPhysical() {
    // A handler that outlives its layer must not reach back into it.
    if (m_pHandler) {
        m_pHandler->m_fRegistered = false;
        m_pHandler->m_pPhysical = nullptr;
    }
}

void CCommPhysical::FillDebugStatus(std::string&) const {}

char* CCommPhysical::GetRecieveBuff() {
    SRecieveBuff& buff = m_aRecieve[m_uiWriteIndex];
    if (buff.state != eBuffFree) return nullptr;
    buff.state = eBuffLent;
    return buff.data;
}

void CCommPhysical::NotifyDataAvailable(int size) {
    SRecieveBuff& buff = m_aRecieve[m_uiWriteIndex];
    if (buff.state != eBuffLent) return;  // nothing was lent: there is no frame to hand on
    buff.size =
        size < 0 ? 0u
                 : (static_cast<unsigned>(size) > kRecieveBuffSize ? kRecieveBuffSize
                                                                   : static_cast<unsigned>(size));
    buff.state = eBuffFull;
    // State and index move on before the handler is called, so it can free this frame or cause
    // another to arrive from inside the callback.
    m_uiWriteIndex = (m_uiWriteIndex + 1) % kNumRecieveBuffers;
    if (m_pHandler) m_pHandler->DataAvailable();
}

bool CCommPhysical::NotifyFrameInPlace(const char* data, int size) {
    SRecieveBuff& buff = m_aRecieve[m_uiWriteIndex];
    if (buff.state != eBuffFree || !data || size < 0 ||
        static_cast<unsigned>(size) > kRecieveBuffSize)
        return false;
    // Only the pointer is kept, so the caller's bytes must stay unchanged until the frame is freed
    // or MoveFramesInPlace has copied it.
    buff.inPlace = data;
    buff.size = static_cast<unsigned>(size);
    buff.state = eBuffFull;
    ++m_uiInPlace;
    m_uiWriteIndex = (m_uiWriteIndex + 1) % kNumRecieveBuffers;
    if (m_pHandler) m_pHandler->DataAvailable();
    return true;
}

void CCommPhysical::MoveFramesInPlace() {
    for (SRecieveBuff& buff : m_aRecieve) {
        if (!buff.inPlace) continue;
        std::memmove(buff.data, buff.inPlace, buff.size);
        buff.inPlace = nullptr;
    }
    m_uiInPlace = 0;
}

void CCommPhysical::NotifyDataSent() {
    if (m_pHandler) m_pHandler->DataSent();
}

void CCommPhysical::FreePacket() {
    SRecieveBuff& buff = m_aRecieve[m_uiReadIndex];
    if (buff.state != eBuffFull) return;  // nothing to free: the ring must not run ahead
    buff.state = eBuffFree;
    buff.size = 0;
    if (buff.inPlace) {
        buff.inPlace = nullptr;
        --m_uiInPlace;
    }
    m_uiReadIndex = (m_uiReadIndex + 1) % kNumRecieveBuffers;
}
