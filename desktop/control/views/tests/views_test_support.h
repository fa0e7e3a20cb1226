// Shared fixtures of the view tests: the Qt application, the language texts of the views and the
// build's screenshots folder.
#pragma once

#include <QApplication>
#include <QImage>
#include <QString>

QApplication& ViewsApp();
// Runs queued events (repaints) a few times.
void PumpEvents();
// The views' own texts and the program's, loaded once.
void LoadViewTexts();
// Saves the picture into the build's screenshots folder; false when it cannot be written.
bool SaveScreenshot(const QImage& image, const QString& name);
