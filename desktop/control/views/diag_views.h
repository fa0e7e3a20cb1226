// Diagnostics pages: an instrument's maintenance indicators as a row of tiles. The indicators live
// in one record whose items each know their data, their tile's size and picture, their popup menu
// and how to reset; the view lays the tiles out and routes their menus.
#pragma once

#include <QColor>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "desktop/control/views/mc_controls.h"
#include "desktop/core/base_units.h"
#include "desktop/core/str.h"
#include "desktop/ui/views.h"
#include "linklib/bytestream.h"
#include "linklib/tm1shot.h"

class CDC;
class CInstConfigBase;
class QWidget;

// The LED drawn on the outgas tile.
class CMCCtrlLED : public CMCCtrlBitmap {
public:
    explicit CMCCtrlLED(uint16_t bitmapId, char layoutChar = 'L');
    bool HasFocusImage() const override { return false; }
    CMCControl* CreateInstance(QPoint position, char parameter) override;
    CMCControl* FindInstance(uint16_t parameter) override;
};

class CDiagData : public CTimeOneShotEvH {
public:
    static constexpr uint16_t kSubsetId = 1616;
    static constexpr uint32_t kRefreshMs = 100;

    class CObserver {
    public:
        virtual ~CObserver() = default;
        virtual void OnDiagChanged() = 0;
    };

    class CDiag {
    public:
        explicit CDiag(CDiagData* record) : m_pRecord(record) {}
        CDiag(const CDiag&) = delete;
        CDiag& operator=(const CDiag&) = delete;
        virtual ~CDiag() = default;
        virtual uint8_t GetVersion() const { return 1; }
        // Bytes of the item's data after its version byte.
        virtual uint32_t GetDataSize() const { return 1; }
        virtual void WriteData(qvx::CByteWriter& out) const { out.Put(GetVersion()); }
        virtual bool ReadData(qvx::CByteReader& in) {
            uint8_t v = 0;
            return in.Get(v);
        }
        virtual void SetDefaults() {}
        virtual int GetWidth() const = 0;
        virtual int GetHeight() const = 0;
        virtual void Draw(const QRect& rect, CDC& dc) = 0;
        virtual uint16_t GetMenuId() const { return 3567; }
        virtual void PrepareMenu(CMCMenu& menu) { (void)menu; }
        virtual void OnData(const std::vector<double>& values) { (void)values; }
        virtual bool Reset(bool ask, const CStr& name) {
            (void)ask;
            (void)name;
            return false;
        }
        static void DrawFrame(CDC& dc, const QRect& rect);

    protected:
        CDiagData* m_pRecord;
    };

    explicit CDiagData(const CStr& name, uint8_t version = 1);
    ~CDiagData() override;
    CDiagData(const CDiagData&) = delete;
    CDiagData& operator=(const CDiagData&) = delete;

    int AddDiag(CDiag* item);  // owned from now on
    int GetCount() const { return static_cast<int>(m_Items.size()); }
    CDiag* GetItem(int i) const;
    int GetItemWidth(int i) const;
    int GetItemHeight(int i) const;
    void DrawItem(int i, const QRect& rect, CDC& dc);
    // Shows item i's popup menu and remembers it as the current item; answers the command
    // chosen (0 for none), which the caller handles as a window command.
    uint16_t ShowItemMenu(int i, QPoint screen, QWidget* window);
    void ResetCurrentItem();
    void SetItemData(int i, const std::vector<double>& values);
    void AddObserver(CObserver* observer);
    void RemoveObserver(CObserver* observer);
    void StartRefresh() { m_Refresh.Start(kRefreshMs); }
    void TimeExpired() override { NotifyObservers(); }
    void NotifyObservers();
    const CStr& GetName() const { return m_Name; }
    int GetCurrentItem() const { return m_iCurrent; }

    // The record's bytes: its version, then every item as its version byte and data.
    uint32_t GetDataSize() const;
    std::vector<uint8_t> WriteData() const;
    // Fails (and leaves every item at its defaults) on another version or short data.
    bool ReadData(const std::vector<uint8_t>& bytes);
    void SetDefaults();

    // Saving the record: the owner stores the bytes in its file (subset 1616). Questions asked
    // before a reset: answers true for Yes. Both replaceable (tests).
    std::function<void(const std::vector<uint8_t>&)> onSave;
    std::function<bool(unsigned textId)> askYesNo;
    int GetSaveCount() const { return m_iSaves; }

private:
    void Save();
    CTimeOneShot m_Refresh;
    std::vector<std::unique_ptr<CDiag>> m_Items;
    std::vector<CObserver*> m_Observers;
    int32_t m_iCurrent = -1;
    CStr m_Name;
    uint8_t m_uVersion;
    int m_iSaves = 0;
};

class CManifoldOutgasRateDiag : public CDiagData::CDiag {
public:
    CManifoldOutgasRateDiag(CDiagData* record, float limit, const CStr& name);
    ~CManifoldOutgasRateDiag() override;
    uint32_t GetDataSize() const override { return 5; }
    void WriteData(qvx::CByteWriter& out) const override;
    bool ReadData(qvx::CByteReader& in) override;
    void SetDefaults() override { m_fRate = 0.0f; }
    int GetWidth() const override { return 140; }
    int GetHeight() const override { return 90; }
    void Draw(const QRect& rect, CDC& dc) override;
    void OnData(const std::vector<double>& values) override;
    bool Reset(bool ask, const CStr& name) override;
    // The five LEDs lit for a rate against the limit.
    static std::vector<bool> LitLeds(float rate, float limit);
    float GetRate() const { return m_fRate; }
    CMCCtrlLED* GetLed(int k) const { return m_Placed[k].get(); }

private:
    void UpdateLeds();
    std::unique_ptr<CMCCtrlLED> m_Protos[5];
    std::unique_ptr<CMCCtrlLED> m_Placed[5];
    CStr m_Name;
    float m_fLimit;
    float m_fRate = 0.0f;
};

class CServiceDueDiag : public CDiagData::CDiag, public CTimeOneShotEvH {
public:
    static constexpr uint32_t kHourMs = 3600000;
    CServiceDueDiag(CDiagData* record, CInstConfigBase* config, int32_t defaultInterval,
                    const CStr& title, const CStr& overdueFormat, const std::string& intervalKey,
                    const std::string& resetKey);
    ~CServiceDueDiag() override;
    void SetDefaults() override;
    bool ReadData(qvx::CByteReader& in) override;
    int GetWidth() const override { return 140; }
    int GetHeight() const override { return 90; }
    void Draw(const QRect& rect, CDC& dc) override;
    void PrepareMenu(CMCMenu& menu) override;
    bool Reset(bool ask, const CStr& name) override;
    void TimeExpired() override { UpdateRemaining(); }
    void UpdateRemaining();
    // The title line: the overdue text while overdue.
    CStr TitleText() const;
    bool IsComputed() const { return m_uComputed != 0; }
    int32_t GetDaysRemaining() const { return m_iDaysRemaining; }
    int32_t GetInterval() const { return m_iInterval; }
    int64_t GetLastReset() const { return m_iLastReset; }

    // Seconds since 1970 now; replaceable (tests).
    static std::function<int64_t()>& Now();

private:
    CTimeOneShot m_Hourly;
    uint8_t m_uComputed = 0;
    int32_t m_iDaysRemaining = 0;
    int32_t m_iInterval = 0;
    int64_t m_iLastReset = 0;
    CInstConfigBase* m_pConfig;
    int32_t m_iDefaultInterval;
    CStr m_Title;
    CStr m_OverdueFormat;
    std::string m_IntervalKey;
    std::string m_ResetKey;
};

class CDiagViewBase : public CMMDrawView, public CDiagData::CObserver, public CBaseUnitsNotify {
public:
    CDiagViewBase(std::shared_ptr<CDiagData> record, QWidget* parent, const QRect& rect,
                  QColor background);
    ~CDiagViewBase() override;
    virtual void TakeFocus();
    virtual void OnRightClick(QPoint client);
    // Every command counts as handled; 3568 resets the current item.
    bool OnCommand(uint16_t command);
    void Draw(CDC& dc) override;
    void OnDiagChanged() override;
    void OnUnitsChanged() override { OnDiagChanged(); }
    // The tiles' rectangles for a client width.
    std::vector<QRect> Layout(int clientWidth) const;
    int GetInvalidations() const { return m_iInvalidations; }

private:
    std::weak_ptr<CDiagData> m_Record;
    int m_iInvalidations = 0;
};
