// The chain process's end of one module's command pipe and status segment: turns the module
// process's binary commands into chain commands, and refreshes the module's readings.
#pragma once

#include <sys/select.h>

#include <cstdint>

#include "controller/analysis_info.h"

class CAMChain;

// The status filter: a reading within 499 counts of the previous filtered value moves it by a
// sixteenth of the step (rounded towards minus infinity); a larger step is taken at once.
long Filter(long previous, long reading);

class CAMIPCInterface {
public:
    // Queries the module and fills the segment; releases the status semaphore in every case.
    CAMIPCInterface(int slot, int commandPipe, SAMStatus& status, CAMChain& chain);

    bool IsPresent() const { return m_rStatus.d.ulPresence == ePresent; }
    int MaxFD(int highest) const { return m_iPipe > highest ? m_iPipe : highest; }
    void InitFDSet(fd_set* read, fd_set* write, fd_set* except) const;
    // Serves every command waiting in the pipe if it is in the read set, then refreshes the
    // readings. False once the module process is gone.
    bool CheckFDActivity(fd_set* read, fd_set* write, fd_set* except);
    // Handles one message as read from the pipe (code and payload). False when it was dropped.
    bool HandleMessage(const uint8_t* message, size_t size);

    // One round of readings. A module that answers neither its serial number nor its status is
    // not asked the rest; after kSilentRounds such rounds in a row it is marked as not answering
    // (and its line opened again, as a module started anew comes up on a new line), until it
    // answers again.
    // A command that arrives meanwhile is sent between two exchanges, not after the round: it
    // waits one exchange at most. The readings taken before it are then dropped and the round
    // starts anew, so that every refresh published holds only readings taken after every command
    // sent before it (a wait in the module process that ends on a refresh judges what its
    // command did).
    // Commands that keep coming faster than a round do not hold the refresh back for ever: after
    // kRoundsTakenAnew rounds taken anew the round runs to its end, and the commands that came
    // meanwhile are served after it (followed by their own refresh).
    void UpdateSHM();
    static constexpr int kSilentRounds = 3;
    static constexpr int kRoundsTakenAnew = 2;
    void UpdateCalibrationSHM();
    void UpdateReferenceOffsetsSHM();

    static void WaitAfterCommand();
    static void WaitForFlash();

private:
    enum EServed { eNoMessage, eDropped, eSent, eGone };
    // Whether the segment is open to the module process, so that a write must take its lock.
    bool SegmentOpen() const;
    // Whether a message (or the end of the pipe) waits to be read, without waiting for one.
    bool MessageWaiting() const;
    // Reads one message (the pipe must be readable) and hands it on.
    EServed ServeOneMessage();
    // Serves every message waiting; true when one of them went out on the chain. Only once the
    // segment is open: before, its lock is held here and the module process is not yet served.
    bool ServeWaitingCommands();

    int m_iSlot;
    int m_iPipe;
    int m_iSilentRounds = 0;
    SAMStatus& m_rStatus;
    CAMChain& m_rChain;
};
