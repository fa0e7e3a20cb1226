// The instrument log window: the newest entries of one instrument's log, newest at the top, the
// categories to show, a message of the user's own to add, and a report of the log from a chosen
// day. It observes the log, so entries added while it is open show at once.
#pragma once

#include <QPointer>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "desktop/instrument/inst_log.h"
#include "desktop/records/hub.h"
#include "desktop/report/report_dest.h"

class CInstConfigBase;
class CReportModel;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

enum EInstLogViewControls : unsigned {
    kCtlLogCategoryFirst = 100,  // 100-105, one per category
    kCtlLogReport = 107,
    kCtlLogList = 109,
    kCtlLogAdd = 110,
    kCtlLogMessage = 111,
    kMsgLogCategoryFirst = 2232,
    kMsgLogReport = 2238,
    kMsgLogCategoryCaption = 2239,
    kMsgLogCategoryOther = 2241,
    kMsgLogReportTitle = 2260,
    kMsgLogColumnDate = 2261,
    kMsgLogColumnTime = 2262,
    kMsgLogColumnCategory = 2263,
    kMsgLogColumnText = 2264,
    kMsgLogAdd = 2266,
    kMsgLogUnit = 2543,
    kMsgLogPage = 2545,
};

// The categories the view can offer: six bits, bit n for category n.
class CInstLogViewFactory {
public:
    explicit CInstLogViewFactory(std::shared_ptr<CInstConfigBase> config)
        : m_config(std::move(config)) {}
    void SetCategoryOffered(int category, bool offered);
    uint8_t Offered() const { return m_offered; }
    const std::shared_ptr<CInstConfigBase>& Config() const { return m_config; }

private:
    std::shared_ptr<CInstConfigBase> m_config;
    uint8_t m_offered = 0;
};

// The view's settings, a record of the instrument's settings file: the report destination, the
// shown flags of the six categories and a pattern text. Versions 1-3 held 3, 4 and 5 flags and
// no pattern.
class CInstLogViewSettings : public CFileMMI {
public:
    static constexpr uint16_t kSubsetId = 1020;
    static constexpr uint8_t kVersion = 4;
    CInstLogViewSettings() : CFileMMI(nullptr) { SetDefaults(); }
    uint16_t GetSubsetId() const override { return kSubsetId; }
    uint8_t GetVersion() const override { return kVersion; }
    void SetDefaults() override;
    uint32_t GetDataSize() const override;
    uint16_t Read(CInStream& in) override;
    uint16_t Write(COutStream& out) const override;
    uint16_t ReadData(CInStream&) override { return 1; }
    uint16_t WriteData(COutStream&) const override { return 1; }

    // From and to the settings file; false when it is missing, unreadable or not writable.
    bool Load(const std::string& settingsFile);
    bool Save(const std::string& settingsFile) const;

    CReportDest dest;
    std::array<uint16_t, 6> shown{};
    CStr pattern;
};

class CInstLogView : public NInstLog::CObserver {
public:
    static constexpr int kCategories = 6;
    static constexpr int kMaxLines = 1000;
    static constexpr int kMaxMessage = 128;

    // The view shares the log, so the log stays while the window is open.
    CInstLogView(std::shared_ptr<CInstLog> log, std::shared_ptr<CInstConfigBase> config,
                 uint8_t offered, QWidget* parent = nullptr);
    ~CInstLogView() override;
    CInstLogView(const CInstLogView&) = delete;
    CInstLogView& operator=(const CInstLogView&) = delete;

    QWidget* Window() const { return m_wnd.data(); }
    QListWidget* List() const { return m_list; }
    QCheckBox* CategoryBox(int category) const;
    QLineEdit* MessageEdit() const { return m_message; }
    QPushButton* AddButton() const { return m_add; }
    const std::array<uint16_t, kCategories>& Shown() const { return m_shown; }
    const NInstLog::SFilter& Filter() const { return m_filter; }
    CReportDest& Destination() { return m_settings.dest; }

    void Refill();
    void AddLine(int32_t category, const CStr& text, const CDateTime& time, bool atEnd);
    void OnEntryAdded(const NInstLog::SEntry& entry, bool echo) override;
    void OnAddMessage();
    // The report button: the report-log dialog, then the report from the chosen day.
    void OnReport();
    // The log from `startSeconds` to now as a report document.
    std::unique_ptr<CReportModel> PrintLog(int64_t startSeconds);

    // The category's caption in lines and reports.
    static CStr CategoryCaption(int32_t category);
    // "%-24s\t%-14s\t%s" of the time stamp, the category's caption and the text.
    static QString FormatLine(int32_t category, const CStr& text, const CDateTime& time);

    // Where finished reports go (the shell registers the report services); without one the
    // report is dropped.
    using ReportDelivery = std::function<void(std::unique_ptr<CReportModel>, const CReportDest&)>;
    static void SetReportDelivery(ReportDelivery delivery);
    static const ReportDelivery& GetReportDelivery();

private:
    void SetShown(int category, bool shown);
    void SaveSettings();

    std::shared_ptr<CInstLog> m_pLog;
    CInstLog& m_log;
    std::shared_ptr<CInstConfigBase> m_config;
    uint8_t m_offered;
    CInstLogViewSettings m_settings;
    std::array<uint16_t, kCategories>& m_shown;
    NInstLog::SFilter m_filter;
    CReportDest& m_dest;
    bool m_fSettingsOpen = false;
    QPointer<QWidget> m_wnd;
    std::array<QCheckBox*, kCategories> m_boxes{};
    QListWidget* m_list = nullptr;
    QLineEdit* m_message = nullptr;
    QPushButton* m_add = nullptr;
    QPushButton* m_report = nullptr;
};
