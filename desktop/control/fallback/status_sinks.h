// Stand-in of the operation-status distributor: the operation state and the data-available
// notifications only, raised in the order the distributor raises them (state, then data).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "desktop/core/str.h"
#include "desktop/instrument/wire_records.h"

class CComOperFE;
class CStatusSource;

class CStatusSnk : public CComOperTypes {
public:
    explicit CStatusSnk(CStatusSource* source) : m_pSource(source) {}
    // The source lists sinks by address, so a copy would claim to be connected without being
    // listed.
    CStatusSnk(const CStatusSnk&) = delete;
    CStatusSnk& operator=(const CStatusSnk&) = delete;
    // The derived part is already gone when this disconnects; a sink whose handlers use its own
    // members can disconnect in its own destructor, as CAnalysisGraphSamples does.
    virtual ~CStatusSnk();

    // Runs the handlers before returning, so whatever they use must be ready; with a null source
    // it does nothing.
    void Connect();
    void Disconnect();
    bool IsConnected() const { return m_fConnected; }
    CStatusSource* GetSource() const { return m_pSource; }

    virtual void OnOperationState(uint32_t state) { (void)state; }
    virtual void OnDataAvailable() {}

private:
    friend class CStatusSource;
    CStatusSource* m_pSource;
    bool m_fConnected = false;
};

class CStatusSource : public CComOperTypes {
public:
    static constexpr size_t kOperationState = 8;
    // This field and the next two lie two apart, so Update masks each 32-bit read to its low half:
    // 0x00050003 counts as 3.
    static constexpr size_t kPointsAvailable = 12;
    static constexpr size_t kCountA = 14;
    static constexpr size_t kCountB = 16;
    static constexpr size_t kFreeSpaceAvailable = 28;

    // The first record is a baseline: an Update whose watched fields equal it notifies nobody.
    CStatusSource(const SOperationState& first, CComOperFE* oper) : m_Last(first), m_pOper(oper) {}
    CStatusSource(const CStatusSource&) = delete;
    CStatusSource& operator=(const CStatusSource&) = delete;
    ~CStatusSource();

    void Update(const SOperationState& state);
    void SetSampleInfo(const CStr& name, const CStr& description, uint8_t relHidden, double mass);
    const SOperationState& GetLastState() const { return m_Last; }
    CComOperFE* GetOperFE() const { return m_pOper; }
    size_t GetSinkCount() const { return m_Sinks.size(); }
    double GetMass() const { return m_dMass; }

private:
    friend class CStatusSnk;
    // Kind 1 reports the state, any other value the data; a null sink means a broadcast.
    void Notify(int kind, CStatusSnk* only);

    std::vector<CStatusSnk*> m_Sinks;
    ptrdiff_t m_iPass = 0;
    SOperationState m_Last;
    double m_dMass = 1.0;
    CComOperFE* m_pOper;
};
