/*
 * Shows an instrument's log as a filtered list with category boxes, a line for adding messages and
 * a report button. The boxes set the shown flags, Refill() turns these into the filter and reads
 * the log, and OnEntryAdded() then applies the same filter to entries that arrive later.
 * PrintLog() starts from that filter too, so a report covers the categories on display. The flags
 * and the report destination are kept as a versioned record in the instrument's settings file.
 */
#include "desktop/instrument/dialogs/inst_log_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <filesystem>

#include "desktop/core/datetime.h"
#include "desktop/instrument/dialogs/report_log_dlg.h"
#include "desktop/instrument/inst_config.h"
#include "desktop/records/file_spec.h"
#include "desktop/records/subset_file.h"
#include "desktop/report/report_model.h"
#include "desktop/report/table_builder.h"

namespace {

// One delivery for the whole program, empty until SetReportDelivery() is called; callers test it
// before use.
CInstLogView::ReportDelivery& DeliverySlot() {
    static CInstLogView::ReportDelivery delivery;
    return delivery;
}

// Only pads: a text already at or over the width is kept whole and never cut.
QString Padded(const QString& s, int width) {
    return s.size() >= width ? s : s + QString(width - s.size(), QChar(' '));
}

}  // namespace

void CInstLogViewSettings::SetDefaults() {
    dest.SetDefaults();
    shown.fill(1);
    pattern.Empty();
}

// Measures by writing the record to a scratch stream, so the size cannot drift from what Write()
// produces.
uint32_t CInstLogViewSettings::GetDataSize() const {
    COutStream out;
    Write(out);
    return static_cast<uint32_t>(out.Take().size());
}

// Reads into locals and takes them over only when the whole record was good; any failure sets the
// defaults and answers 0, so a half-read record never shows. The fields must come in the order
// Write() puts them.
uint16_t CInstLogViewSettings::Read(CInStream& in) {
    uint8_t version = 0;
    CReportDest d;
    if (!in.Get(version) || version == 0 || version > kVersion || d.Read(in) == 0) {
        SetDefaults();
        return 0;
    }
    std::array<uint16_t, 6> flags{};
    // Older records hold fewer flags: version 1 has 3, version 2 has 4 and version 4 has 6, which
    // fills the array. Flags a record lacks stay 0, so those categories are not shown. A higher
    // version with more flags needs a larger array.
    const size_t count = static_cast<size_t>(version) + 2;
    for (size_t i = 0; i < count; ++i) flags[i] = in.GetU16();
    CStr p;
    if (version >= 4 && !p.Read(in)) {
        SetDefaults();
        return 0;
    }
    if (!in.Ok()) {
        SetDefaults();
        return 0;
    }
    dest = d;
    shown = flags;
    pattern = p;
    return 1;
}

uint16_t CInstLogViewSettings::Write(COutStream& out) const {
    out.Put(kVersion);
    dest.Write(out);
    for (uint16_t f : shown) out.PutU16(f);
    pattern.Write(out);
    return 1;
}

bool CInstLogViewSettings::Load(const std::string& settingsFile) {
    std::error_code ec;
    // A missing file or subset answers false and leaves the current settings untouched. The
    // error_code overload keeps exists() from throwing.
    if (settingsFile.empty() || !std::filesystem::exists(settingsFile, ec)) return false;
    Hub plain;
    CSubsetFile file(&plain, CFileSpec(CStr::FromUtf8(settingsFile)), SHubKey{},
                     kOpenReadOnlyShared);
    if (!file.IsOpen() || !file.HasSubset(kSubsetId)) return false;
    return file.ReadSubset(this, false) != 0;
}

bool CInstLogViewSettings::Save(const std::string& settingsFile) const {
    if (settingsFile.empty()) return false;
    Hub plain;
    CSubsetFile file(&plain, CFileSpec(CStr::FromUtf8(settingsFile)), SHubKey{}, kOpenOrCreate);
    if (!file.IsOpen() || file.IsReadOnly()) return false;
    // The file writes what it is given; the record is not changed by writing it.
    bool ok = file.WriteSubset(const_cast<CInstLogViewSettings*>(this)) != 0;
    file.Commit();
    // Flush() stands first so that it runs even when the write failed; the answer is true only if
    // both succeeded.
    return file.Flush() && ok;
}

// Keeps one bit per category: category 2 is bit 1 << 2 = 4. Numbers outside the range are ignored.
void CInstLogViewFactory::SetCategoryOffered(int category, bool offered) {
    if (category < 0 || category >= CInstLogView::kCategories) return;
    const auto bit = static_cast<uint8_t>(1u << category);
    m_offered = offered ? (m_offered | bit) : (m_offered & ~bit);
}

void CInstLogView::SetReportDelivery(ReportDelivery delivery) {
    DeliverySlot() = std::move(delivery);
}

const CInstLogView::ReportDelivery& CInstLogView::GetReportDelivery() {
    return DeliverySlot();
}

CInstLogView::CInstLogView(std::shared_ptr<CInstLog> log, std::shared_ptr<CInstConfigBase> config,
                           uint8_t offered, QWidget* parent)
    : m_pLog(std::move(log)),
      m_log(*m_pLog),
      m_config(std::move(config)),
      m_offered(offered),
      m_shown(m_settings.shown),
      m_dest(m_settings.dest) {
    // The settings record of the instrument's settings file; written back at once, and from then
    // on whenever a box changes (a record that cannot be written stays out of the file).
    if (m_config) {
        const std::string file = m_config->GetSettingsFileSpec();
        m_settings.Load(file);
        // The result of this first save decides whether SaveSettings() writes later changes at
        // all.
        m_fSettingsOpen = m_settings.Save(file);
    }
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("InstLogView"));
    if (m_config)
        w->setWindowTitle(CStr::CStrFromResource(kMsgLogReportTitle).ToQString() +
                          QStringLiteral(" - ") + QString::fromStdString(m_config->GetName()));
    auto* column = new QVBoxLayout(w);
    auto* boxes = new QHBoxLayout;
    for (int c = 0; c < kCategories; ++c) {
        auto* box = new QCheckBox(CStr::CStrFromResource(kMsgLogCategoryFirst + c).ToQString(), w);
        box->setObjectName(QStringLiteral("ctl%1").arg(kCtlLogCategoryFirst + c));
        m_boxes[static_cast<size_t>(c)] = box;
        // The flag is cleared as well as the box hidden because Refill() reads the flags, not the
        // boxes; a stored 1 would otherwise list a category the user cannot switch off.
        if (!(m_offered & (1u << c))) {
            // A category that cannot be chosen is not shown either.
            m_shown[static_cast<size_t>(c)] = 0;
            box->hide();
        } else {
            // The box is set before its signal is connected. The other way round, a checked box
            // would call SetShown() and so Refill() while the list is not yet created.
            box->setChecked(m_shown[static_cast<size_t>(c)] != 0);
            QObject::connect(box, &QCheckBox::toggled, w, [this, c](bool on) { SetShown(c, on); });
        }
        boxes->addWidget(box);
    }
    column->addLayout(boxes);
    m_list = new QListWidget(w);
    m_list->setObjectName(QStringLiteral("ctl%1").arg(kCtlLogList));
    column->addWidget(m_list, 1);
    auto* bottom = new QHBoxLayout;
    m_message = new QLineEdit(w);
    m_message->setObjectName(QStringLiteral("ctl%1").arg(kCtlLogMessage));
    m_message->setMaxLength(kMaxMessage);
    m_add = new QPushButton(CStr::CStrFromResource(kMsgLogAdd).ToQString(), w);
    m_add->setObjectName(QStringLiteral("ctl%1").arg(kCtlLogAdd));
    m_add->setEnabled(false);
    m_report = new QPushButton(CStr::CStrFromResource(kMsgLogReport).ToQString(), w);
    m_report->setObjectName(QStringLiteral("ctl%1").arg(kCtlLogReport));
    bottom->addWidget(m_message, 1);
    bottom->addWidget(m_add);
    bottom->addWidget(m_report);
    column->addLayout(bottom);
    QObject::connect(m_message, &QLineEdit::textChanged, w,
                     [this](const QString& t) { m_add->setEnabled(!t.isEmpty()); });
    QObject::connect(m_add, &QPushButton::clicked, w, [this] { OnAddMessage(); });
    QObject::connect(m_report, &QPushButton::clicked, w, [this] { OnReport(); });
    m_wnd = w;
    w->resize(640, 400);
    Refill();
    // Comes last because OnEntryAdded() needs both the list and the filter that Refill() has just
    // built.
    m_log.AddObserver(this);
}

// The observer is removed before the window is deleted, so no new entry can reach a list that is
// gone.
CInstLogView::~CInstLogView() {
    m_log.RemoveObserver(this);
    delete m_wnd.data();
}

QCheckBox* CInstLogView::CategoryBox(int category) const {
    return category >= 0 && category < kCategories ? m_boxes[static_cast<size_t>(category)]
                                                   : nullptr;
}

// Does not check the range; the boxes pass only indexes from the constructor's loop.
void CInstLogView::SetShown(int category, bool shown) {
    m_shown[static_cast<size_t>(category)] = shown ? 1 : 0;
    SaveSettings();
    Refill();
}

void CInstLogView::SaveSettings() {
    if (m_fSettingsOpen && m_config) m_settings.Save(m_config->GetSettingsFileSpec());
}

// Categories 0 to 6 have consecutive caption texts, so category 3 takes the first id plus 3;
// negative and higher numbers share one general caption.
CStr CInstLogView::CategoryCaption(int32_t category) {
    if (category >= 0 && category <= 6)
        return CStr::CStrFromResource(static_cast<unsigned>(kMsgLogCategoryCaption + category));
    return CStr::CStrFromResource(kMsgLogCategoryOther);
}

QString CInstLogView::FormatLine(int32_t category, const CStr& text, const CDateTime& time) {
    CDateTime t = time;
    return Padded(t.GetDateTimeText().ToQString(), 24) + '\t' +
           Padded(CategoryCaption(category).ToQString(), 14) + '\t' + text.ToQString();
}

// Rebuilds filter and list from the flags: with only flags 0 and 2 set, the loop picks categories
// 0 and 2. The list is hidden meanwhile to avoid repainting for each line, and the wait cursor
// must be restored once for each time it is set.
void CInstLogView::Refill() {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_list->clear();
    m_list->hide();
    m_filter = NInstLog::SFilter();
    for (int32_t c = 0; c <= 4; ++c)
        if (m_shown[static_cast<size_t>(c)]) m_filter.categories.push_back(c);
    // With messages shown, the events of categories above the fixed ones come along.
    if (m_shown[NInstLog::eMessage]) m_filter.categories.push_back(5);
    if (auto it = m_log.CreateIterator(m_filter, kMaxLines)) {
        for (; !it->AtEnd(); it->Next()) {
            const NInstLog::SEntry& e = it->Current();
            AddLine(e.category, e.text, e.time, true);
        }
    }
    m_list->show();
    QGuiApplication::restoreOverrideCursor();
}

// Keeps the list at kMaxLines or fewer. When it is full, a line meant for the end is dropped,
// while one for the top pushes out the last line. takeItem() hands the item to the caller, hence
// the delete.
void CInstLogView::AddLine(int32_t category, const CStr& text, const CDateTime& time, bool atEnd) {
    const QString line = FormatLine(category, text, time);
    if (m_list->count() < kMaxLines) {
        if (atEnd)
            m_list->addItem(line);
        else
            m_list->insertItem(0, line);
    } else if (!atEnd) {
        delete m_list->takeItem(m_list->count() - 1);
        m_list->insertItem(0, line);
    }
    m_list->scrollToTop();
}

void CInstLogView::OnEntryAdded(const NInstLog::SEntry& entry, bool) {
    const auto& cats = m_filter.categories;
    if (std::find(cats.begin(), cats.end(), entry.category) != cats.end())
        AddLine(entry.category, entry.text, entry.time, false);
}

// Adds no line to the list itself; the entry gets there through OnEntryAdded(), and only if its
// category is shown.
void CInstLogView::OnAddMessage() {
    const QString text = m_message->text();
    if (text.isEmpty()) return;
    m_log.AddEntry(NInstLog::eMessage, CDateTime(), CStr::FromQString(text), true);
    m_message->clear();
    m_add->setEnabled(false);
}

void CInstLogView::OnReport() {
    // The path is set afresh before each run of the dialog, so a path from an earlier report does
    // not carry over.
    if (m_config) m_dest.SetFilePath(CStr::FromUtf8(m_config->GetSettingsFileSpec()));
    CReportLogDlg dlg(m_wnd, kReportLogTemplate, m_dest, m_config.get());
    if (!dlg.RunModal()) return;
    auto model = PrintLog(dlg.GetStartTime());
    if (DeliverySlot()) DeliverySlot()(std::move(model), m_dest);
}

// Works on a copy of the filter, so the start time and the order chosen here do not affect the
// window. Entries come newest first, so the limit costs the oldest ones: of 9000 matches, a file
// report takes 8000 and leaves out the oldest 1000.
std::unique_ptr<CReportModel> CInstLogView::PrintLog(int64_t startSeconds) {
    NInstLog::SFilter filter = m_filter;
    filter.from.SetTime(startSeconds);
    filter.to = CDateTime();
    filter.newestFirst = true;
    const int maximum = m_dest.kind == CReportDest::kFile ? 8000 : 10000;
    auto model = std::make_unique<CReportModel>();
    const CStr title = CStr::CStrFromResource(kMsgLogReportTitle);
    model->SetTitle(title);
    CReportTypeData* section = model->AddReportType(title);
    if (CReportHeaderData* header = section->AddHeader()) {
        header->SetTitle(title);
        header->SetProgramText(CStr::FromQString(QApplication::applicationName()));
        if (m_config)
            header->AddLabelValueRow(
                CStr::FromUtf8(m_config->GetSerialNumber()),
                CStr(LoadFormat(kMsgLogUnit) % static_cast<int>(m_config->GetUnitNumber())));
        // The report is a single section, so the page number is always 1.
        header->AddInfoCell(0, CStr(LoadFormat(kMsgLogPage) % 1));
    }
    CTabularTableBuilder table(section, 4, title, 75, 775, *model);
    const unsigned titles[] = {kMsgLogColumnDate, kMsgLogColumnTime, kMsgLogColumnCategory,
                               kMsgLogColumnText};
    // Hundredths of an inch: the date, the time and the category take what they need, the
    // message the rest of the line, so that a message reads as a line, not a word per line.
    const int32_t widths[] = {100, 90, 110, 400};
    // The widths add up to 100 + 90 + 110 + 400 = 700, exactly the span from 75 to 775 given to
    // the table; a change to one column has to be balanced in another. A column that could not be
    // added is skipped.
    for (uint16_t i = 0; i < 4; ++i)
        if (STableColumnInfo* column = table.AddColumn(i, CStr::CStrFromResource(titles[i])))
            column->m_width = widths[i];
    if (auto it = m_log.CreateIterator(filter, maximum)) {
        for (; !it->AtEnd(); it->Next()) {
            CDateTime t = it->Current().time;
            table.AddText(0, t.GetDateText());
            table.AddText(1, t.GetTimeText());
            table.AddText(2, CategoryCaption(it->Current().category));
            table.AddText(3, it->Current().text);
        }
    }
    return model;
}
