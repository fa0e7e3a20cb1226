// Shared fixtures of the frame tests: the Qt application, the language texts and the build's
// screenshots folder, and a click that goes through the widget as the analyst's does.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QString>

QApplication& FramesApp();
// Runs queued events (posted closes, deferred deletions) a few times.
void PumpEvents();
void LoadFrameTexts();
bool SaveScreenshot(const QImage& image, const QString& name);
// Clicks a button when it can be clicked (shown in its window and enabled); false otherwise.
bool Click(QAbstractButton* button);
