/*
 * Reads and writes the text of a control by testing for the known widget classes in turn, with the
 * window title as the fallback, and finds Tab neighbours by walking Qt's focus chain.
 */
#include "platform/desktop/wnd.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

QString GetWindowText(const QWidget* w) {
    if (!w) return {};
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    if (auto* c = qobject_cast<const QComboBox*>(w)) return c->currentText();
    if (auto* p = qobject_cast<const QPlainTextEdit*>(w)) return p->toPlainText();
    if (auto* g = qobject_cast<const QGroupBox*>(w)) return g->title();
    return w->windowTitle();
}

void SetWindowText(QWidget* w, const QString& text) {
    if (!w) return;
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(text);
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(text);
    else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(text);
    else if (auto* c = qobject_cast<QComboBox*>(w)) {
        // A fixed list can only select an existing entry: findText gives -1 for an unknown text,
        // which clears the selection.
        if (c->isEditable())
            c->setEditText(text);
        else
            c->setCurrentIndex(c->findText(text));
    } else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
        p->setPlainText(text);
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(text);
    else
        w->setWindowTitle(text);
}

static bool TakesTab(QWidget* w, QWidget* root) {
    // isHidden() rather than isVisible() lets controls count before the root is shown. A control
    // with a focus proxy is passed over because its focus goes elsewhere.
    return w != root && root->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) &&
           !w->isHidden() && w->isEnabled() && !w->focusProxy();
}

QWidget* NextTabItem(QWidget* root, QWidget* from, bool previous) {
    if (!root || !from) return nullptr;
    QWidget* w = from;
    // The focus chain is a ring over the whole window, so returning to the start means no match.
    // The guard bounds the walk if the start never comes round again.
    for (int guard = 0; guard < 10000; ++guard) {
        w = previous ? w->previousInFocusChain() : w->nextInFocusChain();
        if (!w || w == from) return nullptr;
        if (TakesTab(w, root)) return w;
    }
    return nullptr;
}

// Unlike the text functions above, this needs a non-null widget.
int TextWidth(const QWidget* w, const QString& text) {
    return QFontMetrics(w->font()).horizontalAdvance(text);
}
