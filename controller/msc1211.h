// The boot-loader dialogue of the analysis module's microcontroller: get its attention, set the
// flash timing registers, erase the flash page by page and send the application image as Intel HEX
// text, record by record.
#pragma once

class CIOSerial;

class CMSC1211 {
public:
    CMSC1211(CIOSerial& port, const char* image, unsigned length);

    CIOSerial& GetIO() { return m_rPort; }
    static unsigned GetCrystalHz() { return 22118400; }

    bool FlashMode();
    bool EraseFlashPage(int address);
    bool EraseFlash();
    bool SendHex();
    bool Program();

private:
    bool Command(const char* text, const char* expect);

    CIOSerial& m_rPort;
    const char* m_pImage;
    unsigned m_uLength;
};

// The module application carried by this build (Intel HEX text) and its length in characters.
extern const char g_ab6573AMApp[];
extern const unsigned g_u6573AMAppLength;
