/*
 * Draws the pictures of a schematic from generated image strips and turns clicks, keys and menu
 * commands into actions. A prototype's CreateInstance makes placed copies through PlaceInstance,
 * which links numbered copies into the prototype's ring, where FindInstance looks them up by
 * parameter. Controls share strips through a cache counted by bitmap id: the constructor takes a
 * reference, the first draw builds the strip, and the last release drops it. DrawStrip picks the
 * strip's column from m_frame and its row from the highlight, and fills the shape with GetColor.
 * Input handlers judge the state by m_frame and end in overridable calls such as Open, Raise or
 * ApplyTarget.
 */
#include "desktop/control/views/mc_controls.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>
#include <map>

#include "desktop/core/formatter.h"
#include "desktop/core/units.h"
#include "desktop/ui/ui_env.h"
#include "desktop/ui/views.h"
#include "platform/desktop/dc.h"

// ---- generated image strips ----

namespace {

enum EPicture {
    kVertPipe,
    kHorzPipe,
    kHose,
    kTick,
    kLowPipe,
    kSlant,
    kTee,
    kCornerDown,
    kCornerUp,
    kJunction,
    kCross,
    kVessel,
    kSmallVessel,
    kTube,
    kBulb,
    kValve,
    kTandem,
    kServo,
    kElevator,
    kTransducer,
    kDiffTransducer,
    kLed,
    kLedLit,
};

// A strip is a grid of equal cells: one column per frame, then a silhouette column when masked,
// and a second row for the highlighted look. Id 1044, at 32 by 24 with 2 frames, a mask and 2
// rows, gives an image of 96 by 48.
struct SStripSpec {
    uint16_t id;
    int width, height;
    int frames;
    bool masked;
    int rows;
    EPicture picture;
};

// DrawStrip does not read this table; it derives the cell size from the control's own frame count
// and mask flag. Those constructor arguments must therefore agree with the entry, and focusable
// controls need two rows. Ids 1068 to 1071 must stay consecutive, because CMCCtrlStdServoValve
// adds its type to 1068.
const SStripSpec kStrips[] = {
    {1030, 16, 8, 1, false, 1, kVertPipe},
    {1031, 16, 16, 1, false, 1, kSlant},
    {1032, 8, 16, 1, false, 1, kHose},
    {1033, 8, 16, 1, false, 1, kTick},
    {1034, 8, 16, 1, false, 1, kHorzPipe},
    {1035, 8, 16, 1, false, 1, kLowPipe},
    {1036, 16, 16, 4, false, 1, kTee},
    {1020, 16, 16, 2, false, 1, kCornerDown},
    {1021, 16, 16, 2, false, 1, kCornerUp},
    {1050, 16, 16, 1, false, 1, kJunction},
    {1037, 16, 16, 1, false, 1, kCross},
    {3004, 48, 48, 1, false, 1, kVessel},
    {3007, 32, 24, 1, false, 1, kSmallVessel},
    {1023, 16, 16, 1, false, 1, kBulb},
    {3009, 24, 16, 1, false, 1, kTube},
    {1052, 32, 32, 1, false, 1, kVessel},
    {1054, 32, 32, 1, false, 1, kSmallVessel},
    {1055, 32, 32, 1, false, 1, kTube},
    {1056, 32, 32, 1, false, 1, kBulb},
    {1044, 32, 24, 2, true, 2, kValve},
    {1045, 32, 24, 2, true, 2, kTandem},
    {1024, 24, 24, 3, true, 2, kServo},
    {1047, 40, 24, 5, true, 2, kElevator},
    {1068, 24, 24, 3, true, 2, kServo},
    {1069, 24, 24, 3, true, 2, kServo},
    {1070, 24, 24, 3, true, 2, kServo},
    {1071, 24, 24, 3, true, 2, kServo},
    {3005, 32, 24, 1, false, 2, kTransducer},
    {3006, 32, 24, 1, false, 1, kDiffTransducer},
    {2030, 16, 16, 1, false, 1, kLedLit},
    {2031, 16, 16, 1, false, 1, kLed},
    {2032, 16, 16, 1, false, 1, kLed},
    {2033, 16, 16, 1, false, 1, kLedLit},
    {2034, 16, 16, 1, false, 1, kLed},
    {2035, 16, 16, 1, false, 1, kLedLit},
};

const SStripSpec* FindStrip(uint16_t id) {
    for (const SStripSpec& s : kStrips)
        if (s.id == id) return &s;
    return nullptr;
}

// Draws one column (a frame, or the silhouette when `column` equals the frame count).
void PaintCell(QPainter& p, const SStripSpec& s, int column) {
    const int w = s.width, h = s.height;
    // The silhouette is the same outline filled with black. It tells DrawStrip which pixels lie
    // inside the shape, so details such as the closing bar or an arrow are left out of it.
    const bool silhouette = s.masked && column == s.frames;
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(silhouette ? QBrush(Qt::black) : QBrush(Qt::NoBrush));
    switch (s.picture) {
        // Pipe walls sit at offsets 4 and 11 in the pipe pictures, across as well as down, so the
        // lines of neighbouring cells meet. Moving one of them means moving it in the tees,
        // corners and junctions too.
        case kVertPipe:
            p.drawLine(4, 0, 4, h - 1);
            p.drawLine(11, 0, 11, h - 1);
            break;
        case kSlant:
            p.drawLine(4, 0, 4, 11);
            p.drawLine(11, 0, 11, 4);
            p.drawLine(4, 11, 15, 11);
            p.drawLine(11, 4, 15, 4);
            break;
        case kHorzPipe:
        case kLowPipe:
            p.drawLine(0, 4, w - 1, 4);
            p.drawLine(0, 11, w - 1, 11);
            break;
        case kHose:
            for (int x = 0; x < w; x += 2) {
                p.drawPoint(x, 4);
                p.drawPoint(x, 11);
            }
            break;
        case kTick:
            p.drawLine(0, 4, w - 1, 4);
            p.drawLine(0, 11, w - 1, 11);
            p.drawLine(w / 2, 2, w / 2, 13);
            break;
        case kTee: {
            // Frames r, l, u, d: the branch that leaves a straight pipe.
            const bool vertical = column < 2;
            if (vertical) {
                p.drawLine(4, 0, 4, h - 1);
                p.drawLine(11, 0, 11, 4);
                p.drawLine(11, 11, 11, h - 1);
                p.drawLine(11, 4, w - 1, 4);
                p.drawLine(11, 11, w - 1, 11);
                if (column == 1) p.drawLine(0, 4, 0, 11);
            } else {
                p.drawLine(0, 11, w - 1, 11);
                p.drawLine(0, 4, 4, 4);
                p.drawLine(11, 4, w - 1, 4);
                p.drawLine(4, 0, 4, 4);
                p.drawLine(11, 0, 11, 4);
                if (column == 3) p.drawLine(4, h - 1, 11, h - 1);
            }
            break;
        }
        case kCornerDown:
        case kCornerUp: {
            const bool up = s.picture == kCornerUp;
            // The upright part leaves through the top or the bottom edge, and the outer wall runs
            // further than the inner one. Up and to the right, the left wall runs from 0 to 11 and
            // the right wall from 0 to 4, meeting the level lines at 11 and 4.
            const int y0 = up ? 0 : h - 1;
            if (column == 0) {  // towards the right
                p.drawLine(4, y0, 4, 4 + (up ? 7 : 0));
                p.drawLine(11, y0, 11, up ? 4 : 11);
                p.drawLine(4, up ? 11 : 4, w - 1, up ? 11 : 4);
                p.drawLine(11, up ? 4 : 11, w - 1, up ? 4 : 11);
            } else {
                p.drawLine(4, y0, 4, up ? 4 : 11);
                p.drawLine(11, y0, 11, up ? 11 : 4);
                p.drawLine(0, up ? 4 : 11, 4, up ? 4 : 11);
                p.drawLine(0, up ? 11 : 4, 11, up ? 11 : 4);
            }
            break;
        }
        case kJunction:
        case kCross:
            p.drawLine(0, 4, w - 1, 4);
            p.drawLine(0, 11, 4, 11);
            p.drawLine(11, 11, w - 1, 11);
            p.drawLine(4, 11, 4, h - 1);
            p.drawLine(11, 11, 11, h - 1);
            break;
        case kVessel:
            p.drawRoundedRect(QRect(6, 2, w - 13, h - 5), 6, 6);
            p.drawLine(w / 2 - 4, 0, w / 2 - 4, 2);
            p.drawLine(w / 2 + 3, 0, w / 2 + 3, 2);
            break;
        case kSmallVessel:
            p.drawEllipse(QRect(4, 2, w - 9, h - 5));
            break;
        case kTube:
            p.drawLine(4, 0, 4, h - 4);
            p.drawLine(w - 5, 0, w - 5, h - 4);
            // Qt measures arcs in sixteenths of a degree, counterclockwise from three o'clock, so
            // this start and span give the lower half, the round bottom of the tube.
            p.drawArc(QRect(4, h - 10, w - 9, 8), 180 * 16, 180 * 16);
            break;
        case kBulb:
            p.drawEllipse(QRect(2, 2, w - 5, h - 5));
            break;
        case kValve:
        case kTandem: {
            // A bow tie; closed (frame 0) adds the bar across its waist.
            QPainterPath tie;
            tie.moveTo(3, 3);
            tie.lineTo(w - 4, h - 4);
            tie.lineTo(w - 4, 3);
            tie.lineTo(3, h - 4);
            tie.closeSubpath();
            p.drawPath(tie);
            if (!silhouette && column == 0) p.drawLine(w / 2, 2, w / 2, h - 3);
            if (s.picture == kTandem && !silhouette) p.drawLine(3, h / 2, w - 4, h / 2);
            break;
        }
        case kServo:
            p.drawEllipse(QRect(2, 2, w - 5, h - 5));
            if (!silhouette && column > 0) {
                // Frame 0 has no arrow, frame 1 points left and frame 2 right, the numbering
                // CMCCtrlServoBase::SetState produces. In a 24 pixel cell the shaft runs from 7 to
                // 17, so frame 2 has its tip at 17 and barbs back to 14.
                const int dir = column == 2 ? 1 : -1;
                p.drawLine(w / 2 - 5, h / 2, w / 2 + 5, h / 2);
                p.drawLine(w / 2 + 5 * dir, h / 2, w / 2 + 2 * dir, h / 2 - 3);
                p.drawLine(w / 2 + 5 * dir, h / 2, w / 2 + 2 * dir, h / 2 + 3);
            }
            break;
        case kElevator: {
            p.drawRect(QRect(2, 2, w - 5, h - 5));
            if (!silhouette) {
                // The platform line stands high in frame 2, low in frame 0 and in the middle for
                // the other frames. With a height of 24 that is y 5, 17 and 12.
                const int y = column == 2 ? 5 : (column == 0 ? h - 7 : h / 2);
                p.drawLine(5, y, w - 6, y);
            }
            break;
        }
        case kTransducer:
        case kDiffTransducer:
            p.drawRect(QRect(2, 2, w - 5, h - 5));
            p.drawArc(QRect(6, 5, w - 13, h - 8), 0, 180 * 16);
            p.drawLine(w / 2, h - 6, w / 2 + 5, 8);
            if (s.picture == kDiffTransducer) p.drawLine(6, h - 6, w - 7, h - 6);
            break;
        case kLed:
            p.drawEllipse(QRect(2, 2, w - 5, h - 5));
            break;
        case kLedLit:
            p.setBrush(Qt::black);
            p.drawEllipse(QRect(2, 2, w - 5, h - 5));
            break;
    }
}

// The count covers the live controls that hold this id. The image stays null until one of them is
// first drawn.
struct SCacheEntry {
    uint16_t refs = 0;
    std::shared_ptr<QImage> image;
};

// Being a local static, the map is built on first use, so it exists for a control constructed
// during static initialisation too.
std::map<uint16_t, SCacheEntry>& Cache() {
    static std::map<uint16_t, SCacheEntry> cache;
    return cache;
}

int& ControlCount() {
    static int count = 0;
    return count;
}

// The shared scratch image the controls compose their pictures in.
std::unique_ptr<QImage>& SharedContext() {
    static std::unique_ptr<QImage> context;
    return context;
}

// Id 0 means a control without a strip, such as a border text, and gets no entry. Taking a
// reference does not build the image; Loaded does that.
void Acquire(uint16_t id) {
    if (id != 0) ++Cache()[id].refs;
}

// Must balance one Acquire of the same id. The last release erases the entry and the cache's hold
// on the image; a caller that still has the shared pointer keeps its copy alive.
void Release(uint16_t id) {
    if (id == 0) return;
    auto it = Cache().find(id);
    if (it == Cache().end()) return;
    if (--it->second.refs == 0) Cache().erase(it);
}

// Answers null when no control holds the id or the id has no entry in kStrips. A failed build is
// not remembered, so the next draw tries again.
std::shared_ptr<QImage> Loaded(uint16_t id) {
    auto it = Cache().find(id);
    if (it == Cache().end()) return nullptr;
    if (!it->second.image) {
        QImage strip = MakeStripImage(id);
        if (strip.isNull()) return nullptr;
        it->second.image = std::make_shared<QImage>(std::move(strip));
    }
    return it->second.image;
}

const QColor kControlGreen(0, 192, 0);
const QColor kLightYellow(255, 255, 128);

}  // namespace

// The strip is pure black on white, and DrawStrip compares pixels with exact black. The painter's
// antialiasing must stay off, as grey edge pixels would count as background.
QImage MakeStripImage(uint16_t bitmapId) {
    const SStripSpec* s = FindStrip(bitmapId);
    if (!s) return QImage();
    const int columns = s->frames + (s->masked ? 1 : 0);
    QImage strip(s->width * columns, s->height * s->rows, QImage::Format_RGB32);
    strip.fill(Qt::white);
    QPainter p(&strip);
    for (int row = 0; row < s->rows; ++row) {
        for (int c = 0; c < columns; ++c) {
            // Saving and restoring around each cell undoes the shift as well as the pen and brush
            // PaintCell leaves behind.
            p.save();
            p.translate(c * s->width, row * s->height);
            PaintCell(p, *s, c);
            // The highlighted row carries a frame around the picture.
            if (row == 1) {
                // The silhouette and the lit lamp leave a black brush set; without this reset the
                // frame would be painted as a solid black cell.
                p.setBrush(Qt::NoBrush);
                p.setPen(QPen(Qt::black, 1));
                p.drawRect(0, 0, s->width - 1, s->height - 1);
            }
            p.restore();
        }
    }
    return strip;
}

// ---- CMCCtrlBitmap ----

CMCCtrlBitmap::CMCCtrlBitmap(uint16_t bitmapId, uint16_t frameCount, bool focusable,
                             uint16_t menuId, uint16_t cursorId, bool masked, uint32_t overlayCount)
    : CMCControl(focusable, menuId, cursorId),
      m_bitmapId(bitmapId),
      m_frameCount(frameCount),
      m_masked(masked ? 1 : 0),
      m_overlayCount(overlayCount),
      m_pNext(this),
      m_pPrev(this) {
    // The count and the reference are given back in the destructor. Both links start out pointing
    // at the control itself, so a ring of one needs no null checks when it is joined or left.
    ++ControlCount();
    Acquire(m_bitmapId);
}

// Takes the control out of its ring first, so that the remaining members never step onto a dead
// one. The links do not own anything: destroying a prototype leaves its instances alive and still
// linked to each other.
CMCCtrlBitmap::~CMCCtrlBitmap() {
    m_pPrev->m_pNext = m_pNext;
    m_pNext->m_pPrev = m_pPrev;
    if (--ControlCount() == 0) SharedContext().reset();
    Release(m_bitmapId);
}

int CMCCtrlBitmap::LiveControls() {
    return ControlCount();
}
int CMCCtrlBitmap::CachedBitmaps() {
    return static_cast<int>(Cache().size());
}
// Counts the strips really built, which is below CachedBitmaps while some held id has not been
// drawn yet.
int CMCCtrlBitmap::LoadedBitmaps() {
    int n = 0;
    for (auto& [id, e] : Cache()) n += e.image ? 1 : 0;
    return n;
}
bool CMCCtrlBitmap::HasSharedContext() {
    return SharedContext() != nullptr;
}

// Frame count, mask flag and a size already set stay as they are, so the new strip must have the
// same cell layout. If this control was the last holder of the same id, the strip is dropped and
// rebuilt at the next draw.
void CMCCtrlBitmap::SetBitmapId(uint16_t id) {
    Release(m_bitmapId);
    m_bitmapId = id;
    Acquire(m_bitmapId);
}

// Sets the letters by which a layout chooses the frame: a letter's place in the string is its
// frame number. At most eight are kept, and a null or empty string switches the choice by letter
// off.
void CMCCtrlBitmap::SetAlphabet(const char* letters) {
    std::memset(m_alphabet, 0, sizeof m_alphabet);
    if (letters) std::strncpy(m_alphabet, letters, 8);
    m_takesLetter = m_alphabet[0] != 0 ? 1 : 0;
}

// Extends digits with letters so that one layout character can number up to 36 controls: '7' gives
// 7, 'a' and 'A' both give 10, 'z' gives 35. Other characters give kNoParameter.
uint16_t CMCCtrlBitmap::ParameterOfChar(char c) {
    if (c >= '0' && c <= '9') return static_cast<uint16_t>(c - '0');
    if (c >= 'a' && c <= 'z') return static_cast<uint16_t>(10 + c - 'a');
    if (c >= 'A' && c <= 'Z') return static_cast<uint16_t>(10 + c - 'A');
    return kNoParameter;
}

// The common last step of the CreateInstance methods. The layout character is read as a number, as
// a letter of the alphabet, or as both, depending on what the prototype accepts.
void CMCCtrlBitmap::PlaceInstance(CMCCtrlBitmap* made, QPoint position, char parameter) {
    made->SetPosition(position.x(), position.y());
    made->m_layoutChar = m_layoutChar;
    if (m_takesNumber) {
        made->m_parameter = ParameterOfChar(parameter);
        made->m_takesNumber = 1;
        // Join this prototype's ring, just before it.
        made->m_pPrev->m_pNext = made->m_pNext;
        made->m_pNext->m_pPrev = made->m_pPrev;
        made->m_pNext = this;
        made->m_pPrev = m_pPrev;
        // The old last member must be linked before m_pPrev is overwritten. Adding A and then B to
        // prototype P gives P, A, B and back to P, so a search from P meets instances in the order
        // they were made. For an empty ring m_pPrev is P itself and the same lines work.
        m_pPrev->m_pNext = made;
        m_pPrev = made;
    }
    if (m_takesLetter) {
        made->SetAlphabet(m_alphabet);
        // A character outside the alphabet leaves frame 0. With "rlud", 'u' selects frame 2.
        made->m_frame = 0;
        for (int i = 0; i < 8 && m_alphabet[i]; ++i)
            if (m_alphabet[i] == parameter) {
                made->m_frame = static_cast<uint16_t>(i);
                break;
            }
    }
}

// Derived controls override this to make their own class; this version would give them a plain
// bitmap without their behaviour. The ring does not own the returned object, so whoever receives
// it has to.
CMCControl* CMCCtrlBitmap::CreateInstance(QPoint position, char parameter) {
    auto* made = new CMCCtrlBitmap(m_bitmapId, m_frameCount, IsFocusable() && IsVisible(), m_menuId,
                                   m_cursorId, m_masked != 0, m_overlayCount);
    made->m_colour = m_colour;
    PlaceInstance(made, position, parameter);
    return made;
}

// Starts behind this control and answers the first match, so with duplicate numbers the earliest
// instance wins when asked of the prototype. A miss returns this control instead of null, and a
// caller has to compare the result with the control it asked.
CMCControl* CMCCtrlBitmap::FindInstance(uint16_t parameter) {
    for (CMCCtrlBitmap* c = m_pNext; c != this; c = c->m_pNext)
        if (c->m_parameter == parameter) return c;
    return this;
}

QColor CMCCtrlBitmap::IdleColour() const {
    return IsInteractive() ? kLightYellow : QColor(255, 255, 255);
}

// Builds the cell pixel by pixel from two columns: the current frame gives the lines, the
// silhouette the area to colour. Lines win over the fill, and the rest is white. The plain form
// drops the lines and paints the area in one colour. For a valve in frame 1, lines come from x 32
// onwards and the fill from x 64. m_frame must stay below m_frameCount, or the silhouette itself
// would be read as lines.
void CMCCtrlBitmap::DrawStrip(CDC& dc, bool plain) {
    const std::shared_ptr<QImage> strip = Loaded(m_bitmapId);
    if (!strip) return;
    if (!SharedContext()) SharedContext() = std::make_unique<QImage>(8, 8, QImage::Format_RGB32);
    const int columns = m_frameCount + (m_masked ? 1 : 0) + static_cast<int>(m_overlayCount);
    // A size is derived once, at the first draw, unless SetSize has already given one. A valve's
    // strip of 96 by 48 has 3 columns and 2 rows, which makes 32 by 24. Code that needs m_cx or
    // m_cy before the first draw finds them zero.
    if (m_cx == 0 && m_cy == 0)
        SetSize(strip->width() / std::max(columns, 1),
                IsFocusable() ? strip->height() / 2 : strip->height());
    const int row = IsHighlighted() && IsFocusable() ? 1 : 0;
    // Without a mask there is no silhouette, so the frame's own black pixels serve as the area,
    // which matters for the plain form.
    const int fillColumn = m_masked ? m_frameCount : m_frame;
    const QColor colour = GetColor();
    QImage cell(m_cx, m_cy, QImage::Format_RGB32);
    for (int y = 0; y < m_cy; ++y) {
        for (int x = 0; x < m_cx; ++x) {
            const int sy = row * m_cy + y;
            const bool fill = QColor(strip->pixel(fillColumn * m_cx + x, sy)) == Qt::black;
            const bool line = QColor(strip->pixel(m_frame * m_cx + x, sy)) == Qt::black;
            QColor out(255, 255, 255);
            if (plain)
                out = fill ? colour : out;
            else if (line)
                out = Qt::black;
            else if (m_masked && fill)
                out = colour;
            cell.setPixel(x, y, out.rgb());
        }
    }
    dc.Painter().drawImage(QPoint(m_x, m_y), cell);
    // Overlay columns follow the silhouette and are painted over the finished cell, each in its
    // own colour, so a later overlay covers an earlier one.
    for (uint32_t i = 0; i < m_overlayCount && !plain; ++i) {
        if (!IsOverlayShown(static_cast<int>(i))) continue;
        const int column = m_frameCount + (m_masked ? 1 : 0) + static_cast<int>(i);
        for (int y = 0; y < m_cy; ++y)
            for (int x = 0; x < m_cx; ++x)
                if (QColor(strip->pixel(column * m_cx + x, row * m_cy + y)) == Qt::black)
                    dc.Painter().fillRect(m_x + x, m_y + y, 1, 1,
                                          GetOverlayColor(static_cast<int>(i)));
    }
}

void CMCCtrlBitmap::Draw(CDC& dc) {
    DrawStrip(dc, false);
}

void CMCCtrlBitmap::DrawPlain(CDC& dc) {
    DrawStrip(dc, true);
}

// Makes a passive prototype, without focus or menu, that the caller owns. The letters must stand
// in the order in which PaintCell draws the frames: 'r' is column 0 and 'l' column 1.
CMCCtrlBitmap* CreatePictureProto(uint16_t image, char layoutChar) {
    uint16_t frames = 1;
    const char* alphabet = nullptr;
    if (image == 1036) {
        frames = 4;
        alphabet = "rlud";
    } else if (image == 1020 || image == 1021) {
        frames = 2;
        alphabet = "rl";
    }
    auto* proto = new CMCCtrlBitmap(image, frames, false, 0, 0, false);
    proto->SetLayoutChar(layoutChar);
    if (alphabet) proto->SetAlphabet(alphabet);
    return proto;
}

// ---- CMCCtrlBorderText ----

QFont FontToFit(QFont font, const QString& text, const QRect& box) {
    // A value cut at the box's edge reads as another value (",000.000" for "1,000.000"), so a
    // text wider than its box is drawn smaller until every line fits with a pixel to spare.
    const auto widest = [&](const QFont& f) {
        const QFontMetrics m(f);
        int w = 0;
        for (const QString& line : text.split(u'\n')) w = std::max(w, m.horizontalAdvance(line));
        return w;
    };
    // Qt reports a pixel size of -1 for a font set in points, so the two kinds shrink separately,
    // by 1 pixel or half a point. A 9 point font reaches the 3 point floor after 12 steps. At the
    // floor the text may still be too wide, and the font is returned as it is.
    for (int step = 0; step < 40 && widest(font) > box.width() - 2; ++step) {
        if (font.pixelSize() > 0) {
            if (font.pixelSize() <= 4) break;
            font.setPixelSize(font.pixelSize() - 1);
        } else {
            if (font.pointSizeF() <= 3.0) break;
            font.setPointSizeF(font.pointSizeF() - 0.5);
        }
    }
    return font;
}

CMCCtrlBorderText::CMCCtrlBorderText(int width, int height, int marginX, int marginY,
                                     uint16_t border, uint16_t alignment, char layoutChar,
                                     uint16_t textFlags)
    : CMCCtrlBitmap(0, 1, false, 0, 0, false),
      m_marginX(marginX),
      m_marginY(marginY),
      m_border(border),
      m_alignment(alignment),
      m_textFlags(textFlags) {
    m_layoutChar = layoutChar;
    // Lets the instances join the ring, so a value box can be found by its number. The size has to
    // be given here, because with bitmap id 0 there is no strip to derive it from.
    m_takesNumber = 1;
    SetSize(width, height);
}

CMCControl* CMCCtrlBorderText::CreateInstance(QPoint position, char parameter) {
    auto* made = new CMCCtrlBorderText(m_cx, m_cy, m_marginX, m_marginY, m_border, m_alignment,
                                       m_layoutChar, m_textFlags);
    PlaceInstance(made, position, parameter);
    return made;
}

// Answers whether the text really changed and does not paint, so the caller can skip redrawing a
// box whose value is the same.
bool CMCCtrlBorderText::SetText(const CStr& text) {
    if (text.Text() == m_text.Text()) return false;
    m_text = text;
    return true;
}

void CMCCtrlBorderText::Draw(CDC& dc) {
    dc.SaveDC();
    QPainter& p = dc.Painter();
    p.save();
    // These are inclusive corners; the vertical margin moves the top edge alone. A box at x 100
    // with width 80, margin 2 and border 1 has left 102 and right 177, and its text area runs from
    // 104 to 175.
    const int left = m_x + m_marginX, top = m_y + m_marginY;
    const int right = m_x + m_cx - m_marginX - 1, bottom = m_y + m_cy - 1;
    p.setBrush(Qt::NoBrush);
    p.setPen(Qt::black);
    for (int k = 0; k < m_border; ++k)
        p.drawRect(QRect(QPoint(left + k, top + k), QPoint(right - k, bottom - k)));
    const QRect inside(QPoint(left + m_border + 1, top + m_border + 1),
                       QPoint(right - m_border - 1, bottom - m_border));
    // The text is drawn with a transparent background, so the previous value must be wiped here or
    // the two would overlap.
    p.fillRect(inside, Qt::white);
    p.restore();
    // Fitting starts again from the dialog font at every draw, so a short value returns to full
    // size after a long one.
    dc.SelectFont(FontToFit(GetDialogFont(), m_text.ToQString(), inside));
    dc.SetBkMode(TRANSPARENT_BK);
    dc.SetTextColor(Qt::black);
    unsigned format = DT_VCENTER_;
    if (m_alignment == kCentre) format |= DT_CENTER_;
    if (m_alignment == kRight) format |= DT_RIGHT_;
    if (m_textFlags & kSingleLine) format |= DT_SINGLELINE_;
    dc.DrawText(m_text.ToQString(), inside, format);
    dc.RestoreDC();
}

void CMCCtrlBorderText::DrawHidden(CDC& dc) {
    dc.FillSolidRect(QRect(QPoint(m_x + m_marginX, m_y + m_marginY),
                           QPoint(m_x + m_cx - m_marginX - 1, m_y + m_cy - 1)),
                     Qt::white);
}

// ---- CMCCtrlValve ----

CMCCtrlValve::CMCCtrlValve(bool variant, bool menuVariant, char layoutChar)
    : CMCCtrlBitmap(variant ? 1044 : 1045, 2, true, menuVariant ? 3531 : 3530, 1046, true),
      m_variant(variant ? 1 : 0),
      m_menuVariant(menuVariant ? 1 : 0) {
    m_layoutChar = layoutChar;
    // Frame 0 is closed and frame 1 open; colour, click and menu all rely on that. The variant
    // chooses the picture and the label's place, while the menu variant changes nothing but the
    // menu id.
    m_takesNumber = 1;
}

CMCControl* CMCCtrlValve::CreateInstance(QPoint position, char parameter) {
    auto* made = new CMCCtrlValve(m_variant != 0, m_menuVariant != 0, m_layoutChar);
    PlaceInstance(made, position, parameter);
    return made;
}

QColor CMCCtrlValve::GetColor() const {
    return m_frame == 1 ? kControlGreen : IdleColour();
}

// For a picture 32 wide the offset is (29, 0) in one variant and (21, -12) in the other. Both let
// the label reach outside the picture's rectangle.
QPoint CMCCtrlValve::GetLabelOffset() const {
    if (m_variant) return QPoint(m_cx - 3, 0);
    return QPoint(2 * m_cx / 3, -12);
}

// Without a label the valve shows its parameter as a decimal number, so one placed with 'a' in the
// layout reads 10.
CStr CMCCtrlValve::ShownLabel() const {
    if (!m_label.IsEmpty()) return m_label;
    return CStr::FromUtf8(std::to_string(m_parameter));
}

void CMCCtrlValve::Draw(CDC& dc) {
    // The picture goes first: its first draw sets m_cx, which GetLabelOffset uses, and the label
    // must lie on top.
    CMCCtrlBitmap::Draw(dc);
    dc.SaveDC();
    dc.SelectFont(GetDialogFont());
    dc.SetBkMode(TRANSPARENT_BK);
    dc.SetTextColor(Qt::black);
    const QPoint at = GetPosition() + GetLabelOffset();
    const QString label = ShownLabel().ToQString();
    const QSize ext = dc.GetTextExtent(label);
    dc.DrawText(label, QRect(at, ext + QSize(2, 0)), DT_LEFT_ | DT_SINGLELINE_);
    dc.RestoreDC();
}

// Decides by the frame on display and leaves that frame alone, so a second click before the
// picture changes repeats the same request.
void CMCCtrlValve::Activate(CManualControlViewBase* view) {
    (void)view;
    if (m_frame == 1)
        Close();
    else
        Open();
}

void CMCCtrlValve::OnKey(int key, Qt::KeyboardModifiers modifiers) {
    // Excluding Alt also keeps out AltGr, which reaches programs as Ctrl+Alt on some platforms.
    if (key == Qt::Key_P && (modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier))
        Pulse();
}

// Entries 3540, 3541 and 3542 are open, close and pulse in OnCommand. Opening and closing exclude
// each other by the shown frame, while a pulse is offered in both states.
void CMCCtrlValve::PrepareMenu(CMCMenu& menu) {
    menu.Enable(3540, m_frame != 1);
    menu.Enable(3541, m_frame == 1);
    menu.Enable(3542, true);
}

void CMCCtrlValve::OnCommand(uint16_t command, CManualControlViewBase* view) {
    (void)view;
    switch (command) {
        case 3540:
            Open();
            break;
        case 3541:
            Close();
            break;
        case 3542:
            Pulse();
            break;
        default:
            break;
    }
}

// ---- CMCCtrlElevator ----

CMCCtrlElevator::CMCCtrlElevator(char layoutChar, uint16_t image, uint16_t menu, uint16_t cursor)
    : CMCCtrlBitmap(image ? image : 1047, 5, true, menu ? menu : 3546, cursor ? cursor : 1048,
                    true) {
    // Zero for image, menu or cursor selects the default. Another image must also have five frames
    // and a silhouette, since those are fixed in the base call.
    m_layoutChar = layoutChar;
    m_takesNumber = 1;
}

CMCControl* CMCCtrlElevator::CreateInstance(QPoint position, char parameter) {
    auto* made = new CMCCtrlElevator(m_layoutChar);
    PlaceInstance(made, position, parameter);
    return made;
}

QColor CMCCtrlElevator::GetColor() const {
    return m_frame == eRaising || m_frame == eLowering ? kControlGreen : IdleColour();
}

// At either end a click sends the elevator to the other one, and while it moves a click stops it.
void CMCCtrlElevator::Activate(CManualControlViewBase* view) {
    (void)view;
    switch (m_frame) {
        case eDown:
            Raise();
            break;
        case eUp:
            Lower();
            break;
        case eRaising:
        case eLowering:
            Stop();
            break;
        default:
            break;  // between the switches: the analyst chooses from the menu
    }
}

// Ctrl with the up or down arrow asks for the move whatever the current frame is; the menu's state
// checks do not apply here.
void CMCCtrlElevator::OnKey(int key, Qt::KeyboardModifiers modifiers) {
    if (!(modifiers & Qt::ControlModifier) || (modifiers & Qt::AltModifier)) return;
    if (key == Qt::Key_Up) Raise();
    if (key == Qt::Key_Down) Lower();
}

// A move is greyed out when the elevator is already there or on its way. Between the switches both
// moves are enabled, which is what Activate leaves to the menu.
void CMCCtrlElevator::PrepareMenu(CMCMenu& menu) {
    menu.Enable(3547, !(m_frame == eUp || m_frame == eRaising));
    menu.Enable(3548, !(m_frame == eDown || m_frame == eLowering));
}

void CMCCtrlElevator::OnCommand(uint16_t command, CManualControlViewBase* view) {
    (void)view;
    switch (command) {
        case 3547:
            Raise();
            break;
        case 3548:
            Lower();
            break;
        case 3549:
            Stop();
            break;
        case 3550:
            OtherAction();
            break;
        default:
            break;
    }
}

// ---- CMCCtrlServoBase ----

CMCCtrlServoBase::CMCCtrlServoBase(uint16_t bitmapId, uint16_t menuId, uint16_t cursorId,
                                   char layoutChar)
    : CMCCtrlBitmap(bitmapId, 3, true, menuId, cursorId, true) {
    m_layoutChar = layoutChar;
    m_takesNumber = 1;
}

// Absence is tested first, so a servo that is not present shows grey even when its on flag is set.
QColor CMCCtrlServoBase::GetColor() const {
    if (!m_present) return QColor(192, 192, 192);
    if (m_on) return kControlGreen;
    return IdleColour();
}

// When off, the direction is kept but not shown: off gives frame 0, on gives 1 or, with the
// direction set, 2. Presence affects the colour and not the frame.
void CMCCtrlServoBase::SetState(bool on, bool direction, bool present) {
    m_on = on ? 1 : 0;
    m_direction = direction ? 1 : 0;
    m_present = present ? 1 : 0;
    m_frame = !on ? 0 : (direction ? 2 : 1);
}

// ---- CMCCtrlStdServoValve ----

namespace {
// Allocated once and deliberately left undeleted by the code, so the reference stays valid through
// static destruction. This one formats the text beside the picture with three decimals; the dialog
// uses DMCServoTarget.
const TFormatter<double>& DDispServoTarget() {
    static const auto* f =
        new TFormatter<double>(0.0, 1000.0, 760.0, FixedFormat(7, 3), FixedFormat(0, 3),
                               CUnitsTypeList::CUnitsTypeListOf(GasPressure_T::Instance()));
    return *f;
}
const TFormatter<double>& DMCServoTarget() {
    static const auto* f =
        new TFormatter<double>(0.0, 925.0, 760.0, FixedFormat(5, 1), FixedFormat(0, 1),
                               CUnitsTypeList::CUnitsTypeListOf(GasPressure_T::Instance()));
    return *f;
}
}  // namespace

// Hands out the stored function by reference, so assigning to the result replaces the dialog for
// every valve of this class.
CMCCtrlStdServoValve::TargetDialog& CMCCtrlStdServoValve::Dialog() {
    static TargetDialog dialog = [](bool numeric, bool on, double target, QWidget* owner) {
        // The schematic that asks may go while the dialog is open (its window closes with an
        // analyzer that is lost): the dialog goes with it and the answer is a cancel.
        QPointer<QDialog> open = new QDialog(owner);
        QDialog& dlg = *open;
        auto* layout = new QVBoxLayout(&dlg);
        QRadioButton* onButton = nullptr;
        // In the numeric form there are no on and off buttons; onButton stays null and the answer
        // carries the incoming state back.
        if (!numeric) {
            auto* off = new QRadioButton(UiText(31157), &dlg);
            onButton = new QRadioButton(UiText(31156), &dlg);
            (on ? onButton : off)->setChecked(true);
            layout->addWidget(off);
            layout->addWidget(onButton);
        }
        auto* edit = new QDoubleSpinBox(&dlg);
        const TFormatter<double>& f = DMCServoTarget();
        edit->setRange(f.ToDisplayUnits(f.GetMinimum()), f.ToDisplayUnits(f.GetMaximum()));
        edit->setDecimals(1);
        // The value must follow the range and the decimals, because the spin box clamps and rounds
        // what it is given. Under Qt's default maximum of 99.99, a start of 760 would be cut down.
        edit->setValue(f.ToDisplayUnits(target));
        edit->setSuffix(" " + f.GetUnitsText().ToQString());
        layout->addWidget(edit);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
        layout->addWidget(buttons);
        STargetAnswer answer;
        // exec runs its own event loop, in which the owner can be destroyed together with this
        // dialog. The pointer is therefore tested after exec returns, and when it is null neither
        // dlg nor its child widgets may be touched.
        answer.ok = dlg.exec() == QDialog::Accepted && open;
        if (!open) return answer;
        answer.on = onButton ? onButton->isChecked() : on;
        answer.target = f.FromDisplayUnits(edit->value());
        // The owner would otherwise keep a closed dialog for each time one was opened. The
        // deletion has to come after the button and the edit field have been read.
        delete open.data();
        return answer;
    };
    return dialog;
}

CMCCtrlStdServoValve::CMCCtrlStdServoValve(char layoutChar, int32_t placement, int32_t type,
                                           bool numericTarget)
    : CMCCtrlBitmap(static_cast<uint16_t>(1068 + std::clamp(type, 0, 3)), 3, true, 3551, 1046,
                    true),
      m_numericTarget(numericTarget ? 1 : 0),
      m_type(type),
      m_placement(placement) {
    // The type is clamped for the picture alone: 7 selects strip 1071 and -1 selects 1068, while
    // m_type keeps the value given and passes it on to instances.
    m_layoutChar = layoutChar;
    m_takesNumber = 1;
}

CMCControl* CMCCtrlStdServoValve::CreateInstance(QPoint position, char parameter) {
    auto* made = new CMCCtrlStdServoValve(m_layoutChar, m_placement, m_type, m_numericTarget != 0);
    PlaceInstance(made, position, parameter);
    return made;
}

QColor CMCCtrlStdServoValve::GetColor() const {
    return m_frame != 0 ? kControlGreen : IdleColour();
}

// Empty while the valve is off, so Draw then wipes the old target and puts nothing in its place.
CStr CMCCtrlStdServoValve::TargetText() const {
    if (m_frame == 0) return CStr();
    const TFormatter<double>& f = DDispServoTarget();
    CStr text = f.FormatEditText(m_target);
    text.AppendChar(u' ');
    text.Append(f.GetUnitsText());
    return text;
}

void CMCCtrlStdServoValve::Draw(CDC& dc) {
    CMCCtrlBitmap::Draw(dc);
    // The text lies beside the picture and its width changes with the value, so the area of the
    // previous draw is cleared first. On the first draw the rectangle is null and nothing is
    // cleared.
    if (!m_textRect.isNull()) dc.FillSolidRect(m_textRect.adjusted(0, 0, 1, 1), Qt::white);
    const QString text = TargetText().ToQString();
    dc.SaveDC();
    dc.SelectFont(GetDialogFont());
    const QSize ext = dc.GetTextExtent(text);
    QPoint at;
    // The offsets need the size set by the base draw above. For a picture 24 square and a text 50
    // by 12, the right side starts at (m_x + 26, m_y + 6) and the left side at (m_x - 52, m_y +
    // 6). An unknown placement is positioned on the right.
    switch (m_placement) {
        case eAbove:
            at = QPoint(m_x + (m_cx - ext.width()) / 2, m_y - 2 - ext.height());
            break;
        case eBelow:
            at = QPoint(m_x + (m_cx - ext.width()) / 2, m_y + m_cy + 2);
            break;
        case eLeft:
            at = QPoint(m_x - 2 - ext.width(), m_y + (m_cy - ext.height()) / 2);
            break;
        default:
            at = QPoint(m_x + m_cx + 2, m_y + (m_cy - ext.height()) / 2);
            break;
    }
    m_textRect = QRect(at, ext);
    dc.SetBkMode(TRANSPARENT_BK);
    dc.SetTextColor(Qt::black);
    dc.DrawText(text, m_textRect,
                (m_placement == eRight ? DT_LEFT_ : DT_RIGHT_) | DT_VCENTER_ | DT_SINGLELINE_);
    dc.RestoreDC();
}

// A click takes the same route as the menu: switch off when a frame other than 0 shows, otherwise
// ask for a target.
void CMCCtrlStdServoValve::Activate(CManualControlViewBase* view) {
    OnCommand(m_frame != 0 ? 3553 : 3552, view);
}

void CMCCtrlStdServoValve::PrepareMenu(CMCMenu& menu) {
    menu.Enable(3553, m_frame != 0);
}

void CMCCtrlStdServoValve::OnCommand(uint16_t command, CManualControlViewBase* view) {
    switch (command) {
        case 3552: {
            const TFormatter<double>& f = DMCServoTarget();
            // The stored target may lie outside what the dialog accepts, so it is limited first:
            // 980 is offered as 925.
            const double start = m_numericTarget
                                     ? std::clamp(m_target, f.GetMinimum(), f.GetMaximum())
                                     : std::clamp(m_target, 0.0, 925.0);
            const STargetAnswer answer =
                Dialog()(m_numericTarget != 0, m_on != 0, start, view ? view->GetWnd() : nullptr);
            // A cancel can also mean that the schematic, perhaps with this control, went away
            // during the dialog. No member may be used between the dialog call and this return.
            if (!answer.ok) return;
            // The numeric form changes the target and keeps the on state; the other form takes the
            // state from the buttons. m_on is then remembered as the next dialog's starting
            // choice, while the picture still follows m_frame.
            const bool on = m_numericTarget ? m_on != 0 : answer.on;
            ApplyTarget(on, answer.target);
            m_on = on ? 1 : 0;
            break;
        }
        case 3553:
            SwitchOff();
            break;
        case 3554:
            ThirdAction();
            break;
        default:
            break;
    }
}
