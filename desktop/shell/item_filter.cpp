/*
 * Decides whether a path is shown, taking the tests on the path itself first so that a file's
 * attributes are read only when those leave the question open. The facts read are then judged by
 * status before family.
 */
#include "desktop/shell/item_filter.h"

#include <QCollator>
#include <QFileInfo>

#include "desktop/records/file_manager.h"
#include "desktop/records/file_spec.h"
#include "desktop/records/subset_file.h"

uint32_t NormalizeStatus(uint32_t value) {
    if (value == 256) return 16;
    if (value == 512) return 32;
    return value;
}

bool IsInFamilyList(const SFileAttrFilterList& list, const CStr& text) {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const QString wanted = text.ToQString();
    for (const SFileAttrFilter& f : list) {
        if (collator.compare(f.m_text.ToQString(), wanted) == 0) return true;
    }
    return false;
}

bool IsFamilyListedAndAllowed(const SFileAttrFilterList& excluded, const SFileAttrFilterList& list,
                              const CStr& text) {
    return IsInFamilyList(list, text) && !IsInFamilyList(excluded, text);
}

SItemFacts ReadItemFacts(const QString& path) {
    SItemFacts facts;
    const SSubsetFileAttributes attributes{CFileSpec(CStr::FromQString(path))};
    if (attributes.m_loaded == 0) {
        // A path that is no existing file is not flagged unreadable; it goes on with status 255
        // and an empty family.
        facts.unreadable = QFileInfo(path).isFile();
        return facts;
    }
    facts.family = attributes.m_group.GetAttribute(kAttrFamily);
    bool ok = false;
    const uint32_t status = attributes.m_group.GetAttribute(kAttrState).ToQString().toUInt(&ok);
    // A failed conversion yields 0, which would pass a zero mask, so the starting 255 is kept
    // instead.
    if (ok) facts.status = status;
    return facts;
}

bool IncludeFileFacts(const SItemFacts& facts, const SItemFilter& filter) {
    if (facts.unreadable) return true;
    const uint32_t c = NormalizeStatus(facts.status);
    const uint32_t m = filter.statusMask;
    // Masks from 1 to 255 test the normalized status, larger ones the raw status: 256 passes mask
    // 16 as 16 and mask 256 as itself. An unknown 255 has bit 0x80, so a zero mask hides it.
    if ((m == 0 && (c & 0x80) != 0) || (m >= 1 && m <= 255 && (c & m) == 0) ||
        (m >= 256 && (facts.status & m) == 0)) {
        return false;
    }
    if (facts.family.IsEmpty()) return true;
    // Tested before the manager is asked, so exclusion wins over its acceptance.
    if (IsInFamilyList(filter.excluded, facts.family)) return false;
    if (filter.manager && (filter.manager->IsAcceptedFamily(facts.family) ||
                           IsInFamilyList(filter.manager->GetFamilyFilters(), facts.family))) {
        return true;
    }
    return IsInFamilyList(filter.accepted, facts.family);
}

bool IncludeItem(const QString& path, const SItemFilter& filter) {
    const QFileInfo info(path);
    if (info.isDir()) return true;
    if (info.suffix().compare(QStringLiteral("LNK"), Qt::CaseInsensitive) == 0) return true;
    if (filter.matchesPattern && !filter.matchesPattern(path)) return false;
    return IncludeFileFacts(ReadItemFacts(path), filter);
}
