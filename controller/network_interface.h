// The analyzer's Ethernet settings (DHCP or a static address) and its mail relay: read from the
// running system, changed through the setters, written back into the system's configuration
// files, the interface restarted only when something changed. The interface is always "eth0".
// Commands go through the board's command runner (recorded, not run, off the board).
#pragma once

#include <string>

class CNetworkInterface {
public:
    CNetworkInterface();

    void SetDefaults();
    bool ReadConfiguration();
    bool ReadNetworkConfiguration();
    bool ReadEMailConfiguration();
    bool ParseIfconfig();

    bool UsingDHCP() const { return m_fUsingDHCP; }
    bool HaveDHCPAddress() const { return m_fHaveDHCPAddress; }
    const char* GetIPAddress() const { return m_szIPAddress; }
    const char* GetBroadcastAddress() const { return m_szBroadcast; }
    const char* GetSubnetMask() const { return m_szSubnetMask; }
    const char* GetGateway();
    const char* GetEMailServer() const { return m_szMailServer; }

    void UseDHCP(bool on);
    void SetIPAddress(const char* text);
    void SetSubnetMask(const char* text);
    void SetGateway(const char* text);
    void SetEMailServer(const char* text);

    bool StopNetworking() const;
    bool StartNetworking() const;
    bool WriteConfiguration();
    bool WriteNetworkConfiguration();
    bool WriteEMailConfiguration() const;
    bool RestartIfChanged();

    // The address with its last octet replaced by `last` ("192.168.77.101", "1" -> "192.168.77.1").
    static std::string WithLastOctet(const char* address, const char* last);

private:
    static bool CopyAddress(char* field, const char* text);

    bool m_fUsingDHCP = false;
    bool m_fHaveDHCPAddress = false;
    char m_szIPAddress[16] = {};
    char m_szBroadcast[16] = {};
    char m_szSubnetMask[16] = {};
    char m_szGateway[16] = {};
    char m_szMailServer[16] = {};
    bool m_fNetworkChanged = false;
    bool m_fMailChanged = false;
};
