/*
 * Draws an instrument's maintenance tiles and keeps their stored state. Values enter the record
 * through SetItemData, which hands them to one item, arms a 100 ms one-shot timer and saves the
 * record's bytes; when the timer expires, the observing views repaint. A right click runs the
 * other way: the view finds the tile under the pointer, the record shows that tile's menu and
 * remembers it as current, and command 3568 then resets the current item. The saved bytes hold no
 * item names, so the order of the AddDiag calls is part of the format.
 */
#include "desktop/control/views/diag_views.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <ctime>
#include <string>

#include "desktop/control/views/manual_control_view.h"
#include "desktop/instrument/inst_config.h"
#include "desktop/ui/ui_env.h"
#include "platform/desktop/dc.h"

namespace {

// The size is in pixels, not points, so text keeps its fit in tile rectangles that are fixed in
// pixels. The weight is cast straight to Qt's enum; the tiles pass 400 and 700.
QFont TileFont(int pixelHeight, int weight) {
    QFont f = GetDialogFont();
    f.setPixelSize(pixelHeight);
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

void DrawTileText(CDC& dc, const QString& text, const QRect& r, const QFont& font, QColor colour,
                  Qt::Alignment align) {
    QPainter& p = dc.Painter();
    p.save();
    p.setFont(font);
    p.setPen(colour);
    p.drawText(r, static_cast<int>(align | Qt::TextWordWrap), text);
    p.restore();
}

}  // namespace

// ---- the LED ----

CMCCtrlLED::CMCCtrlLED(uint16_t bitmapId, char layoutChar)
    : CMCCtrlBitmap(bitmapId, 1, false, 0, 0, false) {
    m_layoutChar = layoutChar;
}

// Clones the LED with its present bitmap id and layout character. The size is copied separately
// because the constructor takes none.
CMCControl* CMCCtrlLED::CreateInstance(QPoint position, char parameter) {
    auto* made = new CMCCtrlLED(m_bitmapId, m_layoutChar);
    made->SetSize(m_cx, m_cy);
    PlaceInstance(made, position, parameter);
    return made;
}

CMCControl* CMCCtrlLED::FindInstance(uint16_t parameter) {
    return CMCCtrlBitmap::FindInstance(parameter);
}

// ---- the record ----

CDiagData::CDiagData(const CStr& name, uint8_t version) : m_Name(name), m_uVersion(version) {
    m_Refresh.SetHandler(this);
}

CDiagData::~CDiagData() {
    // An expiry still pending here would call back into a record that is being destroyed.
    m_Refresh.Stop();
}

int CDiagData::AddDiag(CDiag* item) {
    m_Items.emplace_back(item);
    return GetCount() - 1;
}

// Answers null outside the list, also for the -1 that m_iCurrent holds before a menu was shown.
// The other methods rely on this and pass their index on unchecked.
CDiagData::CDiag* CDiagData::GetItem(int i) const {
    return i >= 0 && i < GetCount() ? m_Items[static_cast<size_t>(i)].get() : nullptr;
}

int CDiagData::GetItemWidth(int i) const {
    const CDiag* d = GetItem(i);
    return d ? d->GetWidth() : 0;
}

int CDiagData::GetItemHeight(int i) const {
    const CDiag* d = GetItem(i);
    return d ? d->GetHeight() : 0;
}

void CDiagData::DrawItem(int i, const QRect& rect, CDC& dc) {
    if (CDiag* d = GetItem(i)) d->Draw(rect, dc);
}

uint16_t CDiagData::ShowItemMenu(int i, QPoint screen, QWidget* window) {
    (void)window;
    CDiag* d = GetItem(i);
    if (!d) return 0;
    // Set before the menu runs, because the command it answers carries no item index:
    // ResetCurrentItem finds the tile through this field. Dismissing the menu leaves it set.
    m_iCurrent = i;
    CMCMenu menu(d->GetMenuId());
    d->PrepareMenu(menu);
    return RunContextMenu(menu, screen);
}

void CDiagData::ResetCurrentItem() {
    CDiag* d = GetItem(m_iCurrent);
    // The item asks its own question; a refusal makes Reset answer false, and nothing is saved.
    if (d && d->Reset(true, m_Name)) Save();
}

void CDiagData::SetItemData(int i, const std::vector<double>& values) {
    if (CDiag* d = GetItem(i)) d->OnData(values);
    StartRefresh();
    Save();
}

void CDiagData::AddObserver(CObserver* observer) {
    if (!observer) return;
    // An observer already listed is not added twice, but it is still notified at once, so a view
    // starts from the record's present state.
    if (std::find(m_Observers.begin(), m_Observers.end(), observer) == m_Observers.end())
        m_Observers.push_back(observer);
    observer->OnDiagChanged();
}

void CDiagData::RemoveObserver(CObserver* observer) {
    m_Observers.erase(std::remove(m_Observers.begin(), m_Observers.end(), observer),
                      m_Observers.end());
}

void CDiagData::NotifyObservers() {
    // Iterates over a copy, since a callback that adds or removes an observer would invalidate
    // iterators into m_Observers.
    const std::vector<CObserver*> observers = m_Observers;
    for (CObserver* o : observers) o->OnDiagChanged();
}

// One byte for the record's version plus the items' sizes, which include their own version bytes.
// A record with one outgas item (5) and one service-due item (1) takes 7 bytes.
uint32_t CDiagData::GetDataSize() const {
    uint32_t size = 1;
    for (const auto& d : m_Items) size += d->GetDataSize();
    return size;
}

std::vector<uint8_t> CDiagData::WriteData() const {
    qvx::CByteWriter out(GetDataSize());
    out.Put(m_uVersion);
    for (const auto& d : m_Items) d->WriteData(out);
    return out.Take();
}

bool CDiagData::ReadData(const std::vector<uint8_t>& bytes) {
    qvx::CByteReader in(bytes);
    uint8_t version = 0;
    bool ok = in.Get(version) && version == m_uVersion;
    // Stops at the first item that fails, because the items after it would read from the wrong
    // position.
    for (size_t i = 0; ok && i < m_Items.size(); ++i) ok = m_Items[i]->ReadData(in);
    // A failed read never leaves half-read items behind for the next save to write back.
    if (!ok) SetDefaults();
    return ok;
}

void CDiagData::SetDefaults() {
    for (auto& d : m_Items) d->SetDefaults();
}

void CDiagData::Save() {
    ++m_iSaves;
    if (onSave) onSave(WriteData());
}

// Paints a grey rounded rectangle two pixels larger than the tile, then a white one over it, which
// leaves a grey rim. The rim lies outside rect, in the 15-pixel gap that Layout keeps around
// tiles.
void CDiagData::CDiag::DrawFrame(CDC& dc, const QRect& rect) {
    QPainter& p = dc.Painter();
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor(180, 180, 180), 3));
    p.setBrush(QColor(180, 180, 180));
    p.drawRoundedRect(rect.adjusted(-2, -2, 2, 2), 8.5, 8.5);
    p.setPen(QPen(Qt::white, 3));
    p.setBrush(Qt::white);
    p.drawRoundedRect(rect, 8.5, 8.5);
    p.restore();
}

// ---- the outgas tile ----

namespace {
const uint16_t kOutgasLedUnlit[5] = {2031, 2031, 2031, 2032, 2034};
const uint16_t kOutgasLedLit[5] = {2030, 2030, 2030, 2033, 2035};
}  // namespace

CManifoldOutgasRateDiag::CManifoldOutgasRateDiag(CDiagData* record, float limit, const CStr& name)
    : CDiag(record), m_Name(name), m_fLimit(limit) {
    for (int k = 0; k < 5; ++k) m_Protos[k] = std::make_unique<CMCCtrlLED>(kOutgasLedUnlit[k]);
}

CManifoldOutgasRateDiag::~CManifoldOutgasRateDiag() {
    for (auto& led : m_Placed) led.reset();
}

void CManifoldOutgasRateDiag::WriteData(qvx::CByteWriter& out) const {
    out.Put(GetVersion());
    out.Put(m_fRate);
}

bool CManifoldOutgasRateDiag::ReadData(qvx::CByteReader& in) {
    uint8_t version = 0;
    float rate = 0.0f;
    if (!in.Get(version) || !in.Get(rate)) return false;
    m_fRate = rate;
    return true;
}

// Compares the rate with fractions of the limit; a rate exactly on a boundary falls into the
// higher band. With a limit of 10, a rate of 2 lights none, 5 the first, 7 the first two, 10 the
// first four, and 12 the first three and the fifth. The fourth and fifth are thus never lit
// together. A NaN rate fails each comparison and gets the last pattern.
std::vector<bool> CManifoldOutgasRateDiag::LitLeds(float rate, float limit) {
    const double r = rate, l = limit;
    if (r < 0.3 * l) return {false, false, false, false, false};
    if (r < 0.6 * l) return {true, false, false, false, false};
    if (r < 0.9 * l) return {true, true, false, false, false};
    if (r < 1.1 * l) return {true, true, true, true, false};
    return {true, true, true, false, true};
}

void CManifoldOutgasRateDiag::UpdateLeds() {
    const std::vector<bool> lit = LitLeds(m_fRate, m_fLimit);
    for (int k = 0; k < 5; ++k)
        if (m_Placed[k])
            m_Placed[k]->SetBitmapId(lit[static_cast<size_t>(k)] ? kOutgasLedLit[k]
                                                                 : kOutgasLedUnlit[k]);
}

void CManifoldOutgasRateDiag::Draw(const QRect& rect, CDC& dc) {
    DrawFrame(dc, rect);
    for (int k = 0; k < 5; ++k) {
        const QPoint at(rect.left() + 10 + 24 * k, rect.top() + 7);
        // The LEDs are cloned from their prototypes here, where their position is first known, and
        // again when the tile has moved. Until the first paint m_Placed is empty, which is why
        // UpdateLeds checks for null.
        if (!m_Placed[k] || m_Placed[k]->GetPosition() != at) {
            m_Placed[k].reset();
            m_Placed[k].reset(static_cast<CMCCtrlLED*>(m_Protos[k]->CreateInstance(at, 0)));
        }
    }
    UpdateLeds();
    for (auto& led : m_Placed) led->Draw(dc);
    DrawTileText(
        dc, m_Name.ToQString(),
        QRect(QPoint(rect.left() + 5, rect.top() + 60), QPoint(rect.right() - 5, rect.top() + 90)),
        TileFont(12, 400), Qt::black, Qt::AlignHCenter | Qt::AlignVCenter);
}

void CManifoldOutgasRateDiag::OnData(const std::vector<double>& values) {
    if (values.size() != 1) return;
    m_fRate = static_cast<float>(values[0]);
    m_pRecord->StartRefresh();
}

bool CManifoldOutgasRateDiag::Reset(bool ask, const CStr& name) {
    (void)name;
    // A replaced askYesNo takes precedence over the message box. With ask false no question is put
    // and the reset goes ahead.
    if (ask && !(m_pRecord->askYesNo ? m_pRecord->askYesNo(2941)
                                     : UiMessages().AskYesNo(2941, {}, nullptr) == EUiAnswer::Yes))
        return false;
    m_fRate = 0.0f;
    m_pRecord->StartRefresh();
    return true;
}

// ---- the service-due tile ----

std::function<int64_t()>& CServiceDueDiag::Now() {
    // One shared function object, returned by reference so that assigning to Now() changes the
    // clock for all service-due tiles. Now()() calls it.
    static std::function<int64_t()> now = [] { return static_cast<int64_t>(std::time(nullptr)); };
    return now;
}

CServiceDueDiag::CServiceDueDiag(CDiagData* record, CInstConfigBase* config,
                                 int32_t defaultInterval, const CStr& title,
                                 const CStr& overdueFormat, const std::string& intervalKey,
                                 const std::string& resetKey)
    : CDiag(record),
      m_pConfig(config),
      m_iDefaultInterval(defaultInterval),
      m_Title(title),
      m_OverdueFormat(overdueFormat),
      m_IntervalKey(intervalKey),
      m_ResetKey(resetKey) {
    m_Hourly.SetHandler(this);
}

CServiceDueDiag::~CServiceDueDiag() {
    m_Hourly.Stop();
}

// Loads the interval and the last reset from the settings. Text that is no number gives an
// interval of 0, and this, a negative value or one above the default is replaced by the default.
// The reset time falls back to the current time and is written back, so counting continues from
// that moment at the next start. Without a configuration the days are not computed here, and Draw
// shows an empty frame until they are.
void CServiceDueDiag::SetDefaults() {
    if (!m_pConfig) return;
    const std::string interval =
        m_pConfig->ReadSetting(m_IntervalKey, std::to_string(m_iDefaultInterval), true);
    m_iInterval = std::atoi(interval.c_str());
    if (m_iInterval <= 0 || m_iInterval > m_iDefaultInterval) m_iInterval = m_iDefaultInterval;
    const std::string reset = m_pConfig->ReadSetting(m_ResetKey, std::to_string(Now()()), true);
    m_iLastReset = std::atoll(reset.c_str());
    m_pConfig->WriteSetting(m_ResetKey, reset);
    UpdateRemaining();
}

bool CServiceDueDiag::ReadData(qvx::CByteReader& in) {
    uint8_t version = 0;
    const bool ok = in.Get(version);
    SetDefaults();  // the dates live in the settings file, not in the record
    return ok;
}

// Restarts the hourly timer, whose expiry calls this method again, so one call keeps the count
// going. Half a day is added before truncating toward zero: with an interval of 90 days, 10 days
// elapsed give 80.5 and so 80, while 92 days give -1.5 and so -1, which is overdue. The first run
// refreshes even when the result equals the initial 0, because m_uComputed is still clear.
void CServiceDueDiag::UpdateRemaining() {
    m_Hourly.Start(kHourMs);
    const double elapsed = static_cast<double>(Now()() - m_iLastReset);
    const auto days = static_cast<int32_t>(std::trunc(m_iInterval - elapsed / 86400.0 + 0.5));
    if (days != m_iDaysRemaining || !m_uComputed) {
        m_iDaysRemaining = days;
        m_uComputed = 1;
        m_pRecord->StartRefresh();
    }
}

CStr CServiceDueDiag::TitleText() const {
    if (m_iDaysRemaining < 0) return CStr(MakeFormat(m_OverdueFormat) % (-m_iDaysRemaining));
    return m_Title;
}

void CServiceDueDiag::Draw(const QRect& rect, CDC& dc) {
    DrawFrame(dc, rect);
    if (!m_uComputed) return;
    const QString title = TitleText().ToQString();
    const QFont font = TileFont(12, 400);
    const QRect measure = QFontMetrics(font).boundingRect(QRect(0, 0, rect.width() - 10, 1000),
                                                          Qt::TextWordWrap, title);
    // A title lower than 31 pixels moves the number and the title down by 10, which centres the
    // shorter content better in the tile.
    const int shift = measure.height() < 31 ? 10 : 0;
    const QRect number(QPoint(rect.left() + 5, rect.top() + 5 + shift),
                       QPoint(rect.right() - 3, rect.top() + 50 + shift));
    const QRect titleRect(QPoint(rect.left() + 5, rect.top() + 50 + shift),
                          QPoint(rect.right() - 5, rect.top() + 50 + shift + (shift ? 30 : 45)));
    DrawTileText(dc, title, titleRect, font, Qt::black, Qt::AlignHCenter | Qt::AlignVCenter);
    if (m_iDaysRemaining < 0)
        DrawTileText(dc, UiText(2946), number, TileFont(20, 700), QColor(179, 0, 0),
                     Qt::AlignCenter);
    else
        DrawTileText(dc, QString::number(m_iDaysRemaining), number, TileFont(32, 400),
                     QColor(0, 0, 179), Qt::AlignCenter);
}

void CServiceDueDiag::PrepareMenu(CMCMenu& menu) {
    menu.Enable(3568, IsServiceModeOn());
}

bool CServiceDueDiag::Reset(bool ask, const CStr& name) {
    (void)name;
    if (!m_pConfig) return false;
    if (ask && !(m_pRecord->askYesNo ? m_pRecord->askYesNo(2940)
                                     : UiMessages().AskYesNo(2940, {}, nullptr) == EUiAnswer::Yes))
        return false;
    // Must precede UpdateRemaining, which computes the days from this field.
    m_iLastReset = Now()();
    m_pConfig->WriteSetting(m_ResetKey, std::to_string(m_iLastReset));
    UpdateRemaining();
    return true;
}

// ---- the view ----

CDiagViewBase::CDiagViewBase(const std::shared_ptr<CDiagData>& record, QWidget* parent,
                             const QRect& rect, QColor background)
    : CMMDrawView(parent, rect, background), m_Record(record) {
    if (record) record->AddObserver(this);
}

CDiagViewBase::~CDiagViewBase() {
    // The record holds plain pointers to its observers, so the view must leave the list before it
    // is gone. The weak pointer covers a record that was destroyed first.
    if (auto record = m_Record.lock()) record->RemoveObserver(this);
}

void CDiagViewBase::TakeFocus() {
    if (m_wnd) m_wnd->setFocus(Qt::OtherFocusReason);
}

// Fills rows from left to right with gaps of 15 pixels. For 140 by 90 tiles and a client width of
// 330, the first two start at x 15 and 170; a third would end at 465, so it wraps to x 15, y 120.
// The first tile of a row is placed even when the client is narrower. A tile lower than one before
// it in its row is stretched to that height.
std::vector<QRect> CDiagViewBase::Layout(int clientWidth) const {
    std::vector<QRect> rects;
    auto record = m_Record.lock();
    if (!record) return rects;
    int top = 15, right = 0, bottom = 0, rowHeight = 0;
    for (int i = 0; i < record->GetCount(); ++i) {
        const int w = record->GetItemWidth(i), h = record->GetItemHeight(i);
        // The gap before the tile counts too: a tile never reaches past the client's edge.
        if (right > 0 && clientWidth < right + 15 + w) {
            rowHeight = 0;
            top = bottom + 15;
            right = 0;
        }
        rowHeight = std::max(rowHeight, h);
        const QRect r(QPoint(right + 15, top), QPoint(right + 15 + w - 1, top + rowHeight - 1));
        right = right + 15 + w;
        bottom = top + rowHeight;
        rects.push_back(r);
    }
    return rects;
}

void CDiagViewBase::Draw(CDC& dc) {
    auto record = m_Record.lock();
    if (!record || !m_wnd) return;
    dc.FillSolidRect(m_wnd->rect(), QColor(105, 105, 105));
    const std::vector<QRect> rects = Layout(m_wnd->width());
    for (size_t i = 0; i < rects.size(); ++i) record->DrawItem(static_cast<int>(i), rects[i], dc);
}

void CDiagViewBase::OnRightClick(QPoint client) {
    auto record = m_Record.lock();
    if (!record || !m_wnd) return;
    // Uses the same layout as Draw at the same width, so the tile hit is the tile seen.
    const std::vector<QRect> rects = Layout(m_wnd->width());
    for (size_t i = 0; i < rects.size(); ++i) {
        if (!rects[i].contains(client)) continue;
        const uint16_t command =
            record->ShowItemMenu(static_cast<int>(i), m_wnd->mapToGlobal(client), m_wnd);
        if (command != 0) OnCommand(command);
        break;
    }
}

bool CDiagViewBase::OnCommand(uint16_t command) {
    if (command == 3568)
        if (auto record = m_Record.lock()) record->ResetCurrentItem();
    return true;
}

void CDiagViewBase::OnDiagChanged() {
    ++m_iInvalidations;
    if (m_wnd) m_wnd->update();
}
