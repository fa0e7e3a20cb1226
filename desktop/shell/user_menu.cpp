/*
 * Turns the text of the user menu into a flat list of entries in file order. A line with a comma
 * becomes an item, one without becomes a sub-menu, and the items after it point to it by its index
 * until it is closed or another opens. The disk is asked only through `exists`, so the parser
 * opens no file itself.
 */
#include "desktop/shell/user_menu.h"

#include <QFileInfo>

#include "desktop/core/str.h"

std::vector<SUserMenuEntry> ParseUserMenu(const QByteArray& content, const QString& folder,
                                          const std::function<bool(const QString&)>& exists) {
    std::vector<SUserMenuEntry> entries;
    int openSubMenu = -1;
    int items = 0;
    for (QByteArray raw : content.split('\n')) {
        if (raw.endsWith('\r')) {
            raw.chop(1);
        }
        // Measured after the carriage return is gone: 4094 bytes plus "\r\n" still pass.
        if (raw.size() > kUserMenuMaxLine) {
            break;
        }
        const QString line = CStr(DecodeWindows1252(std::string_view(
                                      raw.constData(), static_cast<size_t>(raw.size()))))
                                 .ToQString();
        // A line with nothing in it is skipped here and leaves the sub-menu open; one made of
        // blanks goes on to the test that closes it.
        if (line.isEmpty() || line.startsWith('#')) {
            continue;
        }
        const int comma = line.indexOf(',');
        if (comma < 0) {
            const QString text = line.trimmed();
            if (text.isEmpty()) {
                openSubMenu = -1;  // a blank line without a comma ends the sub-menu
                continue;
            }
            SUserMenuEntry sub;
            sub.kind = SUserMenuEntry::kSubMenu;
            sub.text = text;
            entries.push_back(sub);
            openSubMenu = static_cast<int>(entries.size()) - 1;
            continue;
        }
        SUserMenuEntry item;
        item.text = line.left(comma).trimmed();
        // Stored files name sub-folders with backslashes.
        QString file = line.mid(comma + 1).trimmed();
        const int slash = file.lastIndexOf('\\');
        // Both -1 (no backslash) and 0 (a leading one) mean the program folder itself. In
        // "docs\cal.pdf" the backslash is at 4, which gives "docs/cal.pdf".
        if (slash <= 0) {
            file = file.mid(slash + 1);
            item.path = folder + '/' + file;
        } else {
            item.path =
                folder + '/' + file.left(slash).replace('\\', '/') + '/' + file.mid(slash + 1);
        }
        // Left out before a number is taken, so the commands run on without gaps.
        if (!exists(item.path)) {
            continue;
        }
        item.command = kUserMenuFirstCommand + items++;
        item.subMenu = openSubMenu;
        entries.push_back(item);
    }
    return entries;
}
