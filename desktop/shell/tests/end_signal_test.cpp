// A request to end the program (SIGTERM at log-out, or from whoever started it) while a dialog runs
// its own loop: the dialog is closed as Cancel would close it, the changes of an open document go
// to a recovery copy, every file on disk stays as it was saved, and the run loop ends within
// seconds.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QTimer>
#include <csignal>

#include "program_fixture.h"

namespace {

QByteArray Bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class EndSignalTest : public ProgramTest {};

TEST_F(EndSignalTest, AnOpenDialogIsClosedAndTheProgramEndsWithinSeconds) {
    StartProgram();
    const auto plain = [](CGasAdsSample&) { return true; };
    const QString saved = WriteNewSample(QStringLiteral("saved.SMP"), plain);
    const QString changed = WriteNewSample(QStringLiteral("changed.SMP"), plain);
    ASSERT_FALSE(saved.isEmpty());
    ASSERT_FALSE(changed.isEmpty());
    const QByteArray savedBytes = Bytes(saved);
    const QByteArray changedBytes = Bytes(changed);
    ASSERT_TRUE(frame->OpenFiles({saved, changed}));
    Pump();
    int marked = 0;
    for (CContainer* c : frame->OpenContainers()) {
        if (c->GetRecord() && c->GetRecord()->GetFilePath() == changed) {
            c->SetModified(true);
            ++marked;
        }
    }
    ASSERT_EQ(marked, 1) << "the changed sample is open";

    bool dialogReturned = false;
    QTimer::singleShot(0, frame, [&] {
        QMessageBox box(QMessageBox::Question, QStringLiteral("6573"),
                        QStringLiteral("A question nobody is there to answer"),
                        QMessageBox::Yes | QMessageBox::No, frame);
        QTimer::singleShot(100, [] { std::raise(SIGTERM); });
        box.exec();
        dialogReturned = true;
    });
    // Bounded: a run loop that does not end fails the test instead of hanging it.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(20000);
    QElapsedTimer took;
    took.start();
    const int code = App().Run();
    guard.stop();

    EXPECT_TRUE(dialogReturned) << "the dialog's loop was ended";
    EXPECT_LT(took.elapsed(), 10000) << "the program ended within seconds";
    EXPECT_EQ(code, 2) << "the exit code tells that changes went to a recovery copy";
    EXPECT_TRUE(App().Trace().contains(QStringLiteral("asked to end")))
        << App().Trace().join('\n').toStdString();
    EXPECT_EQ(Bytes(saved), savedBytes) << "a saved file is left as it was";
    EXPECT_EQ(Bytes(changed), changedBytes) << "the changed document's own file is left as it was";
    EXPECT_EQ(QDir(home.File(QStringLiteral("Recovery")))
                  .entryList({QStringLiteral("*.SMP")}, QDir::Files),
              QStringList{QStringLiteral("changed.SMP")})
        << "the changes went to a recovery copy";
}

}  // namespace
