// The wizards on the status distributor: the operation-state records the poller receives drive
// them, and the console's questions are told by the record's status code.
#include <gtest/gtest.h>

#include <cstring>

#include "cal_fakes.h"
#include "desktop/control/calibration/cal_status.h"

using namespace caltest;

namespace {

// Builds a record as the poller would receive it, with the operation state, the status code and
// four status values placed at the offsets the status source reads.
CComOperTypes::SOperationState State(uint32_t status, uint16_t code) {
    CComOperTypes::SOperationState s;
    s.SetU32At(CStatusSource::kOperationState, status);
    // The code is 16 bits wide and is copied as its two bytes in the host's byte order.
    std::memcpy(s.data() + CStatusSource::kStatusCode, &code, 2);
    const float minusOne = -1.0f;
    for (size_t i = 0; i < 4; ++i)
        std::memcpy(s.data() + CStatusSource::kStatusValue + 4 * i, &minusOne, 4);
    return s;
}

// The order of the members matters: the system is built from the manager, the folder, the host and
// the link, so these must be declared before it.
class CalStatusTest : public ::testing::Test {
protected:
    CQuietSink quiet;
    CScratch dir;
    CFileManager manager{CStr::FromUtf8("6573")};
    CFakeHost host;
    CFakeLink link;
    CMemoryStore store;
    CCalSystem system{&manager, CFileSpec(CStr::FromUtf8(dir.File("calS1.dat"))), host, link, true};
    CStatusSource source{State(0, 0), nullptr};
};

TEST_F(CalStatusTest, PolledRecordsDriveTheZeroCalibrationAndItsQuestions) {
    host.service = true;
    CCalExtendedWizard w(system, store, CCalExtendedWizard::eZeroTransducer, 0);
    // Connects the source to the wizard. From here the test drives the wizard's status only
    // through source.Update().
    CCalStatusReceiver receiver(&source, w);
    w.Enter();
    w.OnButton(0);
    link.Take();
    source.Update(State(1, 5));  // running, evacuating
    EXPECT_FALSE(w.ConfirmationPending());
    source.Update(State(1, CalStatusCode::kConfirmVacuum));
    EXPECT_TRUE(w.ConfirmationPending());
    EXPECT_EQ(w.Button(0).caption, 30245);
    w.OnButton(0);
    source.Update(State(1, CalStatusCode::kSaveAsReference));
    EXPECT_TRUE(w.SaveQuestionPending());
    // Button 1 answers the save question with no, hence "saveref 0".
    w.OnButton(1);
    EXPECT_EQ(link.Take(), std::vector<std::string>({"confirm", "saveref 0"}));
    source.Update(State(2, 0));
    // The finished state is polled twice, but the record request and the "done" must go out once.
    source.Update(State(2, 0));
    EXPECT_EQ(link.Take(), std::vector<std::string>({"reqcal", "done"}));
    source.Update(State(0, 0));
    EXPECT_FALSE(w.IsOpen());
    // The record arrives after the wizard has closed and must still be logged and dated as the
    // zero calibration's.
    system.RcvCalibration(CCalRecord());
    EXPECT_EQ(host.calLog.back().first, 30225);
    EXPECT_EQ(system.Data().Record().U32(CCalRecord::eSampleOffsetDate),
              static_cast<uint32_t>(host.now));
}

TEST_F(CalStatusTest, VolumeDataFlagAsksForTheBranches) {
    host.service = true;
    CCalVolumeWizard w(system, store, 0);
    CCalStatusReceiver receiver(&source, w);
    w.Enter();
    w.OnButton(0);
    link.Take();
    CComOperTypes::SOperationState s = State(1, 0);
    // The flag travels in the same record as the state. Raising it makes the wizard request the
    // data without a button press.
    s.SetU32At(CStatusSource::kDataReady, 1);
    source.Update(s);
    EXPECT_EQ(link.Take(), std::vector<std::string>({"voldata"}));
}

}  // namespace
