#pragma once
// The "subclassing" of a dialog control: an event filter that hands the control's focus, key
// and clipboard notifications to its owner through callbacks. Removing the hook un-subclasses.
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QWidget;

class CControlHook : public QObject {
public:
    explicit CControlHook(QWidget* control);
    ~CControlHook() override;

    QWidget* Control() const { return m_control; }

    // Focus arrives; the argument is the window that lost it (may be null).
    std::function<void(QWidget*)> onFocusIn;
    // Focus leaves; the argument is the window gaining it (may be null).
    std::function<void(QWidget*)> onFocusOut;
    // A printable character is about to be typed; false swallows it.
    std::function<bool(QChar)> onChar;
    // A paste is about to happen with the clipboard's plain text; the paste goes ahead always.
    std::function<void(const QString&)> onPaste;
    // A key was released.
    std::function<void(int key)> onKeyUp;
    // Any key press before the control sees it; true means handled (the control never sees it).
    std::function<bool(int key, Qt::KeyboardModifiers)> onKeyDown;
    // The control is being destroyed.
    std::function<void()> onDestroyed;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_control;
};
