/*
 * Chooses the icon for an editor window and paints it in memory. DocumentIconFor turns a record's
 * subset and family into an icon number, and ProgramIcon turns a number into a QIcon, drawn on
 * first request and kept for later calls. LookOf is the single table of colours and letters. An
 * empty mark from it means the plain icon, and both the cache key and the drawing depend on that.
 */
#include "desktop/ui/program_icons.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>
#include <map>

#include "desktop/records/coord_subset.h"
#include "desktop/records/file_manager.h"

namespace {

struct SIconLook {
    QColor band;
    QString mark;
};

SIconLook LookOf(int id) {
    switch (id) {
        case kIconFamilyKind2:
            return {QColor(0x1f, 0x5f, 0xb4), QStringLiteral("A")};
        case kIconFamilyKind1:
            return {QColor(0x2e, 0x8b, 0x3c), QStringLiteral("B")};
        case kIconFamilyKind4:
            return {QColor(0xd0, 0x70, 0x10), QStringLiteral("C")};
        case kIconFamilyKind5:
            return {QColor(0x7a, 0x3a, 0xa8), QStringLiteral("D")};
        default:
            return {QColor(0x80, 0x80, 0x80), QString()};
    }
}

// A sheet with a folded corner, a coloured band along its top and the group's letter.
QPixmap DrawDocumentIcon(int id, int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    const SIconLook look = LookOf(id);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    const qreal left = s * 0.15, right = s * 0.85, top = s * 0.05, bottom = s * 0.95;
    const qreal fold = s * 0.25;
    QPainterPath sheet;
    sheet.moveTo(left, top);
    sheet.lineTo(right - fold, top);
    sheet.lineTo(right, top + fold);
    sheet.lineTo(right, bottom);
    sheet.lineTo(left, bottom);
    sheet.closeSubpath();
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), std::max(1.0, s / 32)));
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    p.setPen(Qt::NoPen);
    p.setBrush(look.band);
    // The band starts level with the lower end of the fold and is inset by one pixel on each side,
    // which keeps it off the sheet's outline.
    p.drawRect(QRectF(left + 1, top + fold, right - left - 2, s * 0.2));
    if (!look.mark.isEmpty()) {
        QFont font;
        // Integer division gives 5 pixels at size 16, which is raised to 6; sizes 32 and 48 give
        // 10 and 16.
        font.setPixelSize(std::max(6, size / 3));
        font.setBold(true);
        p.setFont(font);
        p.setPen(look.band);
        p.drawText(QRectF(left, top + fold + s * 0.2, right - left, bottom - top - fold - s * 0.2),
                   Qt::AlignCenter, look.mark);
    }
    return pixmap;
}

}  // namespace

QIcon ProgramIcon(int id) {
    static std::map<int, QIcon> made;
    // Numbers without a letter share one entry: 205, say, is stored and drawn as 200, so unknown
    // numbers can't grow the map.
    const int known = LookOf(id).mark.isEmpty() ? kIconDocument : id;
    auto it = made.find(known);
    if (it == made.end()) {
        QIcon icon;
        for (int size : {16, 32, 48}) icon.addPixmap(DrawDocumentIcon(known, size));
        it = made.emplace(known, icon).first;
    }
    return it->second;
}

int DocumentIconFor(int subsetId, const QString& family, const QString& firstFamily) {
    if (subsetId == 1050 || subsetId == 1620) return kIconDocument;
    const QString name = family.isEmpty() ? firstFamily : family;
    CFileManager* manager = GetProgramFileManager();
    if (name.isEmpty() || !manager) return kIconDocument;
    const CStr wanted = CStr::FromQString(name);
    for (const SFileAttrFilter& f : manager->GetFamilyFilters()) {
        // The first filter with an equal text decides. If its kind has no icon, such as 3, the
        // result is the plain icon and later filters with the same text are not tried.
        if (f.m_text != wanted) continue;
        switch (f.m_kind) {
            case 1:
                return kIconFamilyKind1;
            case 2:
                return kIconFamilyKind2;
            case 4:
                return kIconFamilyKind4;
            case 5:
                return kIconFamilyKind5;
            default:
                return kIconDocument;
        }
    }
    return kIconDocument;
}
