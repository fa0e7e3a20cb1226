/*
 * Runs hardware tests from a module's console: pressure readings and valves, keypad and display,
 * serial port, network and USB stick. SQualityTestMenu::Edit chooses a group, EditQltyTestGroup
 * steps through its options, and the group's EditOption runs the screens of one option. Control
 * comes back as key codes: ENTER moves on, DONE accepts, and ESCAPE in the menu restores the
 * remembered options. Texts are looked up by number, and the number ranges also decide which test
 * runs, so both have to change together. The screens poll GetKey with short sleeps between,
 * holding the calling thread until the operator leaves.
 */
#include "controller/qualitytest_menu.h"

#include <signal.h>
#include <unistd.h>

#include <dirent.h>
#include <cstdio>
#include <cstring>

#include "controller/analyzer.h"
#include "controller/io_serial.h"
#include "controller/setup_options.h"
#include "controller/timer.h"
#include "platform/board/command_runner.h"
#include "platform/board/paths.h"

namespace {
using NNamedValues::V;
std::string Text(int id) {
    return NNamedValues::String(id, NNamedValues::kCurrentLanguage);
}
// Keeps the end of the text, as wide as one console line: of 25 characters the first 5 are
// dropped.
std::string Last20(const std::string& s) {
    return s.size() <= 20 ? s : s.substr(s.size() - 20);
}
}  // namespace

// Goes back to the first option after the last. Adding 1 relies on the numbers of a group having
// no gaps.
void CQualityTestEditor::IncrementOption(TFormattedValue<NNamedValues::EValue>& option) {
    option.SetValue(option.Value() >= GetLastOption() ? GetFirstOption() : V(option.Value() + 1));
}

// Walks the group from its first option. ENTER on the last one leaves the group, so the wrap in
// IncrementOption is not reached from here; a result other than ENTER, DONE or ESCAPE runs the
// same option again.
EKeyCode EditQltyTestGroup(CControllerConsole* console, CQualityTestEditor& editor) {
    console->WriteLine(CControllerConsole::LINE_CONTEXT, editor.Title(), false);
    TFormattedValue<NNamedValues::EValue> option(editor.GetFirstOption(), editor.GetFirstOption(),
                                                 NNamedValues::kNone);
    while (true) {
        EKeyCode key = editor.EditOption(option, console);
        if (key == KEY_DONE || key == KEY_ESCAPE) return key;
        if (key == KEY_ENTER) {
            if (option.Value() == editor.GetLastOption()) return key;
            editor.IncrementOption(option);
        }
    }
}

// ---- Analysis-hardware test ----

std::string SQTAnalysisTest::Title() const {
    return Text(4701);
}

// Numbers 4800 to 4803 are readings and 4804 to 4811 are valves. The number is stored in cOption
// before the screen runs, which is what the menu's restore later undoes.
EKeyCode SQTAnalysisTest::EditOption(const TFormattedValue<NNamedValues::EValue>& option,
                                     CControllerConsole* console) {
    const int id = option.Value();
    if (id < 4800 || id > 4811) return KEY_NONE;
    cOption.SetValue(option.Value());
    return id <= 4803 ? ReadingScreen(id, console) : ValveScreen(id, console);
}

// Shows the previous and the newest reading side by side so that drift can be seen. Readings of
// 100, 102 and 105 appear as old 100 and new 100, then 100 and 102, then 102 and 105. ENTER
// leaves; other keys are taken and ignored.
EKeyCode SQTAnalysisTest::ReadingScreen(int id, CControllerConsole* console) {
    auto read = [&]() -> TFormattedValue<double> {
        switch (id) {
            case 4800:
                return m_pAnalyzer->GetSamplePressure(true);
            case 4801:
                return m_pAnalyzer->GetPoPressure(true);
            case 4802:
                return m_pAnalyzer->GetQuantityAdsorbed(true);
            default:
                return m_pAnalyzer->GetPortDifferentialPressure();
        }
    };
    TFormattedValue<double> now = read();
    TFormattedValue<double> before = now;
    auto show = [&] {
        console->SetLines(Text(id),
                          "o:" + before.GetValueString(false, false, 0) +
                              " n:" + now.GetValueString(true, false, 0),
                          false);
    };
    show();
    CTimer timer(2.0, 0.2, 0.0);
    while (true) {
        if (console->GetKey() == KEY_ENTER) return KEY_ENTER;
        if (timer.IsExpired()) {
            // The order matters: the newest reading must move to the old place before it is
            // replaced.
            before = now;
            now = read();
            show();
        }
        timer.Sleep();
    }
}

EKeyCode SQTAnalysisTest::ValveScreen(int id, CControllerConsole* console) {
    // Maps menu order to valve numbers: 4804 is valve 1, 4806 is valve 0 and 4811 is valve 7. The
    // index stays inside the table because EditOption sends just 4804 to 4811 here.
    static const int kValves[] = {1, 2, 0, 3, 4, 5, 6, 7};
    const auto valve = CComManualTypes::EValve(kValves[id - 4804]);
    bool cycling = false;
    CTimer cycle(1.0, 0.2, 0.0);
    // One poll of the keys; a cycling valve changes state whenever its second has run out.
    auto poll = [&] {
        // Runs on each poll whatever level is showing, so a valve goes on cycling while the
        // operator moves through the choices.
        if (cycling && cycle.IsExpired()) m_pAnalyzer->ToggleValve(valve);
        int key = console->GetKey();
        // Sleeps just when no key came, so that a key is acted on at once.
        if (key == KEY_NONE) CTimer::SleepFor(0.2);
        return key;
    };
    // NEXT goes round the three levels, from top to open/close to cycle and back to top. ENTER
    // acts on the level shown, and at the top it leaves the screen.
    enum { eTop, eOpenClose, eCycle } level = eTop;
    bool offerOpen = true;
    auto show = [&] {
        std::string choice;
        if (level == eTop) {
            choice = Text(4900);
        } else if (level == eOpenClose) {
            choice = Text(4901) + " " + Text(offerOpen ? 5000 : 5001);
        } else {
            choice = cycling ? "Stop " + Text(4902) : Text(4902);
        }
        console->SetLines(Text(id), choice, false);
    };
    show();
    while (true) {
        int key = poll();
        if (key == KEY_NONE) continue;
        if (level == eTop) {
            if (key == KEY_ENTER) return KEY_ENTER;
            if (key == KEY_NEXT) {
                level = eOpenClose;
                // Offers the opposite of the present state: state 1 offers closing, any other
                // value offers opening.
                offerOpen = m_pAnalyzer->GetValveState(valve) != 1;
            }
        } else if (level == eOpenClose) {
            if (key == KEY_ENTER) {
                if (offerOpen) {
                    m_pAnalyzer->OpenValve(valve);
                } else {
                    m_pAnalyzer->CloseValve(valve);
                }
                // A manual open or close ends the cycling; otherwise the next toggle would undo
                // it.
                cycling = false;
                offerOpen = !offerOpen;
            } else if (key == KEY_NEXT) {
                level = eCycle;
            }
        } else {
            if (key == KEY_ENTER) {
                if (!cycling) {
                    cycling = true;
                    // Toggles at once for a visible response, then restarts the timer so that the
                    // first interval has its full length.
                    m_pAnalyzer->ToggleValve(valve);
                    cycle.Reset();
                } else {
                    // The valve stays in the state it last reached.
                    cycling = false;
                }
            } else if (key == KEY_NEXT) {
                level = eTop;
            }
        }
        show();
        CTimer::SleepFor(0.2);
    }
}

// ---- Interconnect test ----

std::string SQTInterconnectTest::Title() const {
    return Text(4702);
}

// Choice 5400 leaves the option and 5401 runs its test. Each pass of the outer loop begins at 5400
// again, so after a test, or after ESCAPE, pressing ENTER goes on to the next option.
EKeyCode SQTInterconnectTest::EditOption(const TFormattedValue<NNamedValues::EValue>& option,
                                         CControllerConsole* console) {
    if (option.Value() < 5200 || option.Value() > 5202) return KEY_NONE;
    cOption.SetValue(option.Value());
    const std::string label = Text(option.Value());
    while (true) {
        TFormattedValue<NNamedValues::EValue> action(V(5400), V(5400), V(5401));
        console->SetLines(label, action.GetValueString(false), false);
        EKeyCode result = KEY_NONE;
        while (true) {
            int key = console->GetKey();
            if (key == KEY_NEXT) {
                action.SetValue(action.Value() == 5400 ? V(5401) : V(5400));
                console->SetLine(CControllerConsole::LINE_ENTRY, action.GetValueString(false));
            } else if (key == KEY_ENTER || key == KEY_DONE) {
                if (action.Value() == 5400) {
                    result = KEY_ENTER;
                } else if (option.Value() == 5200) {
                    DoTestKeypad(console, label);
                } else if (option.Value() == 5201) {
                    DoTestDisplay(console, label);
                } else {
                    DoTestPixel(console);
                }
                break;
            } else if (key == KEY_ESCAPE) {
                break;
            }
            CTimer::SleepFor(0.2);
        }
        // Still KEY_NONE after a test or ESCAPE, which leads to another pass instead of a return.
        if (result == KEY_ENTER) return KEY_ENTER;
        CTimer::SleepFor(0.2);
    }
}

// Echoes each key as a character until ENTER, which therefore never appears itself. Function keys
// have codes of their own and are shown as letters; keys not listed are shown by their code.
EKeyCode SQTInterconnectTest::DoTestKeypad(CControllerConsole* console, const std::string& label) {
    console->SetLines(label, "", false);
    console->SetCursorPosition(1);
    console->ShowCursor();
    std::string typed;
    while (true) {
        int key = console->GetKey();
        if (key == KEY_ENTER) {
            console->HideCursor();
            return KEY_ENTER;
        }
        if (key != KEY_NONE) {
            char c;
            switch (key) {
                case KEY_ANALYZE:
                    c = 'A';
                    break;
                case KEY_CALIBRATE:
                    c = 'C';
                    break;
                case KEY_PRINT:
                    c = 'P';
                    break;
                case KEY_REVIEW:
                    c = 'R';
                    break;
                case KEY_TRANSMIT:
                    c = 'T';
                    break;
                case KEY_SETUP:
                    c = 'S';
                    break;
                case KEY_DONE:
                    c = 'V';
                    break;
                case KEY_CLEAR:
                    c = 'L';
                    break;
                case KEY_MANUAL:
                    c = 'M';
                    break;
                case KEY_ZERO:
                    c = 'Z';
                    break;
                case KEY_ESCAPE:
                    c = 'E';
                    break;
                default:
                    c = static_cast<char>(key);
                    break;
            }
            typed += c;
            // Limits the memory used in a long session. The display does not change, since it
            // shows just the last 20 characters anyway.
            if (typed.size() > 320) typed = Last20(typed);
            console->SetLines(label, Last20(typed), false);
            // The cursor stands after the last character and stops at column 20: 3 characters put
            // it in column 4, and 19 or more in column 20.
            console->SetCursorPosition(
                static_cast<unsigned>(std::min<size_t>(typed.size(), 19) + 1));
            console->ShowCursor();
        }
        CTimer::SleepFor(0.2);
    }
}

// Scrolls the codes 32 to 127 through the entry line, one each half second, so a full round of 96
// characters takes at least 48 seconds. Keys are looked at once per character, which delays ENTER
// by up to half a second.
EKeyCode SQTInterconnectTest::DoTestDisplay(CControllerConsole* console, const std::string& label) {
    int c = 32;
    std::string text;
    while (true) {
        if (console->GetKey() == KEY_ENTER) return KEY_ENTER;
        text += static_cast<char>(c);
        if (text.size() > 320) text = Last20(text);
        console->SetLines(label, Last20(text), false);
        CTimer::SleepFor(0.5);
        c = c >= 127 ? 32 : c + 1;
    }
}

// Goes to the underlying console because the top line has to be filled as well. All four rows are
// read before the first is overwritten and are put back after ENTER.
EKeyCode SQTInterconnectTest::DoTestPixel(CControllerConsole* console) {
    const std::string full(20, '\xFF');
    CConsoleBase* base = console->Base();
    std::string top = base->GetTopLine();
    std::string lines[3] = {base->GetLine(0), base->GetLine(1), base->GetLine(2)};
    base->SetTopLine(full);
    for (unsigned i = 0; i < 3; ++i) base->SetLine(i, full);
    base->UpdateDisplay();
    while (console->GetKey() != KEY_ENTER) CTimer::SleepFor(0.5);
    base->SetTopLine(top);
    for (unsigned i = 0; i < 3; ++i) base->SetLine(i, lines[i]);
    base->UpdateDisplay();
    return KEY_ENTER;
}

// ---- CPU test ----

std::string SQTCPUTest::Title() const {
    return Text(4703);
}

// Takes and drops other keys, ESCAPE included, and waits without a time limit.
EKeyCode SQTCPUTest::WaitForEnter(CControllerConsole* console) {
    while (console->GetKey() != KEY_ENTER) CTimer::SleepFor(0.2);
    return KEY_ENTER;
}

// The first choice of each list leaves the option with ENTER. The network test (5301) has three
// more choices, 5501 to edit the address, 5502 for a single test and 5503 for a repeated one; the
// serial and USB tests have one more.
EKeyCode SQTCPUTest::EditOption(const TFormattedValue<NNamedValues::EValue>& option,
                                CControllerConsole* console) {
    const int id = option.Value();
    if (id < 5300 || id > 5302) return KEY_NONE;
    cOption.SetValue(option.Value());
    const bool ethernet = id == 5301;
    const int first = ethernet ? 5500 : 5400;
    const int last = ethernet ? 5503 : 5401;
    while (true) {
        sRemoteAddress = "192.168.77.100";
        // Padded to 20 characters so that EditRemoteAddress can overwrite any cell by index.
        // ESCAPE comes back to this point, so an edited address is lost with it.
        sRemoteAddress.resize(20, ' ');
        TFormattedValue<NNamedValues::EValue> choice(V(first), V(first), V(last));
        console->SetLines(Text(id), choice.GetValueString(false), false);
        bool restart = false;
        while (!restart) {
            int key = console->GetKey();
            if (key == KEY_NEXT) {
                choice.SetValue(choice.Value() >= last ? V(first) : V(choice.Value() + 1));
            } else if (key == KEY_ENTER || key == KEY_DONE) {
                const int c = choice.Value();
                if (c == first) return KEY_ENTER;
                if (!ethernet) {
                    if (id == 5300) {
                        DoTestSerial(console);
                    } else {
                        DoTestUSB(console);
                    }
                    // Back to the leaving choice, so the next ENTER goes on. The network test
                    // keeps its choice instead, and a repeated ENTER runs it again.
                    choice.SetValue(V(first));
                } else if (c == 5501) {
                    EditRemoteAddress(console);
                } else if (c == 5502) {
                    DoTestEthernet(console);
                } else {
                    // The ping cycle: until Enter.
                    console->SetLines("IP: " + sRemoteAddress, "Pinging...", false);
                    // Cuts off the padding. With no blank in the text, find gives npos and substr
                    // takes all 20 characters.
                    std::string address = sRemoteAddress.substr(0, sRemoteAddress.find(' '));
                    // Keys are looked at between runs, so ENTER takes effect after the current
                    // four pings. A ping that cannot be started ends the cycle.
                    while (console->GetKey() != KEY_ENTER) {
                        if (!qvx::board::RunCommand({"ping", "-c", "4", address}).started) break;
                        CTimer::SleepFor(0.2);
                    }
                }
            } else if (key == KEY_ESCAPE) {
                // Leaves the inner loop without drawing; the outer loop draws the fresh state.
                restart = true;
                continue;
            } else {
                CTimer::SleepFor(0.2);
                continue;
            }
            console->SetLines(Text(id), choice.GetValueString(false), false);
            CTimer::SleepFor(0.2);
        }
    }
}

// Borrows the serial port from the front-panel process, asks the attached terminal for a fixed
// text and compares the answer. The same signal goes out before the port is used and after it is
// done with, so the two calls must stay a pair on any path through the method.
EKeyCode SQTCPUTest::DoTestSerial(CControllerConsole* console) {
    CIOSerial& port = m_pPort ? *m_pPort : CIOSerial::GetDevice(0);
    auto signalLink = [this] {
        // The test for a positive number matters: kill with 0 or a negative number would signal a
        // whole process group.
        if (m_iFrontPanelPid > 0) kill(m_iFrontPanelPid, SIGWINCH);
    };
    signalLink();
    console->SetLines("attach terminal", "", false);
    WaitForEnter(console);
    console->SetLines("attach terminal", "", false);
    // 9600 baud, 8 data bits, 1 stop bit and no parity; the attached terminal must be set the same
    // way to be understood.
    port.SetBaud(B9600);
    port.SetDataBits(8);
    port.SetStopBits(1);
    port.SetParity(CIOSerial::eNone);
    port.IOFlush();
    char line[96];
    std::snprintf(line, sizeof line, "Enter the characters %s and then press Enter\r\n", kPattern);
    port.WriteString(line);
    std::string answer;
    bool ended = false;
    // Covers the whole answer, since it is not restarted when characters arrive.
    CTimer limit(kSerialAnswerLimitS, 0.2, 0.0);
    bool cancelled = false;
    // Ends at a carriage return or once six characters are in. With 5 collected and 6 more in the
    // last read, the answer can reach 11 characters.
    while (!ended && answer.size() <= 5) {
        char buf[6];
        ssize_t n = 0;
        // A few real milliseconds per pass: the terminal answers in real time, whatever the
        // controller's clock does.
        if (port.FD() >= 0 && CIOSerial::WaitReadable(port.FD(), 5000))
            n = ::read(port.FD(), buf, 6);
        for (ssize_t i = 0; i < n; ++i) {
            // The carriage return stays in the answer as a blank and counts in the comparison:
            // "ab" and Enter gives three characters. Bytes that came in the same read after it are
            // added too.
            if (buf[i] == '\r') {
                buf[i] = ' ';
                ended = true;
            }
            answer += buf[i];
        }
        // Tested before the time limit, so an answer completed in this pass is judged rather than
        // cancelled.
        if (ended || answer.size() > 5) break;
        if (limit.IsExpired() || console->GetKey() == KEY_ESCAPE) {
            cancelled = true;
            break;
        }
        CTimer::SleepFor(0.2);
    }
    const bool passed = answer == kPattern;
    // "Failed: " takes 8 characters, so even an answer of 11 fits the 20 columns.
    std::string result = passed ? "Passed" : "Failed: " + answer;
    if (result.size() > 20) result.resize(20);
    console->SetLines("attach terminal", result, false);
    // What the terminal typed for the test stays with the test: the Enter after six characters
    // is still unread, and the link process would take it for a key on the panel. Dropped now,
    // and once more for what came while the result was shown; the pause lets the link process
    // see an empty port before it may read it again, so it never waits on input that is gone.
    port.IFlush();
    // An answer ended by a carriage return goes on without a key. Six characters without one, or a
    // cancelled wait, keep the result up until ENTER.
    if (!ended || cancelled) WaitForEnter(console);
    port.IFlush();
    CTimer::SleepFor(0.2);
    signalLink();
    return KEY_ENTER;
}

// Overtypes in a field of fixed width. It needs sRemoteAddress to be 20 characters long, as
// EditOption makes it, because cursor runs from 0 to 19 and is used as an index without a check.
EKeyCode SQTCPUTest::EditRemoteAddress(CControllerConsole* console) {
    console->SetLines("Ping IP:", sRemoteAddress, false);
    unsigned cursor = 0;
    console->SetCursorPosition(1);
    console->ShowCursor();
    while (true) {
        int key = console->GetKey();
        if (key == KEY_ENTER) {
            console->HideCursor();
            return KEY_ENTER;
        }
        if ((key >= '0' && key <= '9') || key == '.') {
            sRemoteAddress[cursor] = static_cast<char>(key);
            if (cursor < 19) ++cursor;
        } else if (key == KEY_NEXT) {
            if (cursor < 19) ++cursor;
        } else if (key == KEY_CLEAR && cursor > 0) {
            // Removes the character before the cursor and adds a blank at the end to keep the
            // length. With "12.5" and the cursor at 3, the result is "125" with the cursor at 2.
            --cursor;
            sRemoteAddress.erase(cursor, 1);
            sRemoteAddress += ' ';
        } else {
            CTimer::SleepFor(0.2);
            // Keys without a use here, and no key at all, skip the redraw.
            continue;
        }
        console->SetLines("Ping IP:", sRemoteAddress, false);
        console->SetCursorPosition(cursor + 1);
        console->ShowCursor();
        CTimer::SleepFor(0.2);
    }
}

// Reads the loss in percent from ping's summary line. Gives -1 if no line mentions packet loss,
// which the caller shows as a failed connection, and 0 if the line has no readable number.
int SQTCPUTest::PacketLoss(const std::string& output) {
    size_t pos = 0;
    while (pos < output.size()) {
        size_t end = output.find('\n', pos);
        std::string line =
            output.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        pos = end == std::string::npos ? output.size() : end + 1;
        size_t at = line.find(" packet loss");
        if (at == std::string::npos) continue;
        size_t percent = line.rfind('%', at);
        if (percent == std::string::npos || percent < 3) return 0;
        // Three characters hold the largest value, 100. "25%" after a blank gives " 25" and so 25;
        // for ", 0%" the piece is ", 0", where the comma stops the scan and 0 is returned.
        std::string three = line.substr(percent - 3, 3);
        size_t i = 0;
        while (i < three.size() && three[i] == ' ') ++i;
        int v = 0;
        bool any = false;
        while (i < three.size() && three[i] >= '0' && three[i] <= '9') {
            v = v * 10 + (three[i] - '0');
            any = true;
            ++i;
        }
        return any ? v : 0;
    }
    return -1;
}

EKeyCode SQTCPUTest::DoTestEthernet(CControllerConsole* console) {
    std::string address = sRemoteAddress.substr(0, sRemoteAddress.find(' '));
    console->SetLines("IP: " + sRemoteAddress, "Pinging...", false);
    // The address goes to ping as one argument, never through a shell.
    qvx::board::CommandResult r = qvx::board::RunCommand({"ping", "-c", "4", address});
    // Without a started command there is no output to judge, so the method goes back without
    // showing a result.
    if (!r.started) return KEY_ENTER;
    int loss = PacketLoss(r.output);
    std::string result;
    if (loss < 0) {
        result = "Connection failed!";
    } else if (loss < 1) {
        result = "Passed";
    } else {
        char buf[32];
        std::snprintf(buf, sizeof buf, "Failed: %d%% loss", loss);
        result = buf;
    }
    console->SetLines("IP: " + sRemoteAddress, result, false);
    return WaitForEnter(console);
}

// Mounts the stick, looks for three named entries in its top folder and unmounts it again. A
// failed mount leads back to the prompt with a new time limit, so the operator can try another
// stick; ESCAPE or the limit ends the test with nothing mounted by it.
EKeyCode SQTCPUTest::DoTestUSB(CControllerConsole* console) {
    const std::string mountPoint = qvx::board::BoardPath(qvx::board::kPathUsbMount);
    const std::string device = qvx::board::BoardPath(qvx::board::kPathUsbDevice);
    // The stick is mounted and unmounted by the board's commands, each with a time limit: a
    // stick that hangs the mount cannot hang the panel.
    auto unmount = [&] {
        qvx::board::RunCommand({"/bin/umount", mountPoint}, {}, kUsbCommandLimitS);
    };
    while (true) {
        console->SetLines(Text(5302), "Insert, then Enter", false);
        // The operator may give up with [ESCAPE]; nobody answering for a while gives up too.
        CTimer limit(kUsbInsertLimitS, 0.2, 0.0);
        int key = KEY_NONE;
        while ((key = console->GetKey()) != KEY_ENTER && key != KEY_ESCAPE && !limit.IsExpired())
            limit.Sleep();
        if (key != KEY_ENTER) return KEY_ESCAPE;
        const auto r = qvx::board::RunCommand({"/bin/mount", "-t", "vfat", device, mountPoint}, {},
                                              kUsbCommandLimitS);
        // Both parts are needed: a command may start and still report a failed mount.
        if (r.started && r.exitStatus == 0) break;
        // Clears whatever the failed attempt may have left on the mount point before the next one.
        unmount();
    }
    // The names Pass1, Pass2 and Pass3 must all be present, in any order. If the folder cannot be
    // opened, the flags stay false and the test fails.
    bool found[3] = {false, false, false};
    if (DIR* d = ::opendir(mountPoint.c_str())) {
        while (dirent* e = ::readdir(d)) {
            // The folder's own entries by name: a directory need not list them first.
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            // Each entry stays up for 3 seconds, whether it is wanted or not, so a stick with 10
            // entries takes at least 30 seconds.
            console->SetLines(Text(5302), e->d_name, false);
            CTimer::SleepFor(3.0);
            for (int i = 0; i < 3; ++i)
                if (std::strcmp(e->d_name, ("Pass" + std::to_string(i + 1)).c_str()) == 0)
                    found[i] = true;
        }
        ::closedir(d);
    }
    console->SetLines(Text(5302), found[0] && found[1] && found[2] ? "Passed" : "Failed", false);
    // Follows the closing of the directory, since an open one would keep the mount busy, and comes
    // before the operator is asked to take the stick out.
    unmount();
    WaitForEnter(console);
    console->SetLines(Text(5302), "Remove, then Enter", false);
    return KEY_ENTER;
}

// ---- Menu ----

SQualityTestMenu* SQualityTestMenu::Instance(CAnalyzer* analyzer, int frontPanelPid) {
    static std::unique_ptr<SQualityTestMenu> menu(new SQualityTestMenu(analyzer, frontPanelPid));
    return menu.get();
}

void SQualityTestMenu::SetDefaults() {
    cAnalysis.cOption.SetValue(V(4800));
    cInterconnect.cOption.SetValue(V(5200));
    cCPU.cOption.SetValue(V(5300));
    cTest.SetValue(V(4701));
}

// Maps the group number to its test object; an unknown number gives KEY_NONE, after which the menu
// just redraws.
EKeyCode SQualityTestMenu::EditSetupType(NNamedValues::EValue test, CControllerConsole* console) {
    if (test == 4701) return EditQltyTestGroup(console, cAnalysis);
    if (test == 4702) return EditQltyTestGroup(console, cInterconnect);
    if (test == 4703) return EditQltyTestGroup(console, cCPU);
    return KEY_NONE;
}

// True means the choices are kept, after DONE; false means ESCAPE has put back the four values
// saved at the start. The restore covers the remembered options alone: a valve moved during a test
// stays where it is.
bool SQualityTestMenu::Edit(CControllerConsole* console) {
    const auto analysis = cAnalysis.cOption;
    const auto interconnect = cInterconnect.cOption;
    const auto cpu = cCPU.cOption;
    const auto test = cTest;
    // Starts at the first group whatever was chosen last time; the saved copy above still holds
    // the old choice.
    cTest.SetValue(V(4701));
    auto show = [&] { console->SetLines("", Text(4700), cTest.GetValueString(false), false); };
    auto restore = [&] {
        cAnalysis.cOption = analysis;
        cInterconnect.cOption = interconnect;
        cCPU.cOption = cpu;
        cTest = test;
    };
    show();
    while (true) {
        int key = console->GetKey();
        if (key == KEY_NEXT) {
            // Returns to the first group after the last, again relying on numbers without gaps.
            cTest.SetValue(cTest.Value() >= cTest.Last() ? cTest.First() : V(cTest.Value() + 1));
            show();
        } else if (key == KEY_ENTER) {
            EKeyCode k = EditSetupType(cTest.Value(), console);
            if (k == KEY_ESCAPE) {
                restore();
                return false;
            }
            if (k == KEY_DONE) return true;
            // The group has used the same console lines, so the menu must be drawn again.
            show();
        } else if (key == KEY_DONE) {
            return true;
        } else if (key == KEY_ESCAPE) {
            restore();
            // Any other real key gets a beep, while an empty poll stays silent.
            return false;
        } else if (key != KEY_NONE) {
            console->Beep(1);
        }
        CTimer::SleepFor(0.2);
    }
}
