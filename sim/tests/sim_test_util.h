// A stand-in for the controller's side of the chain, for driving the simulated module in tests:
// sends chain lines, parses replies and converts counts with the controller's formulas, while the
// test owns the clock.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sim/module_board.h"
#include "sim/physical_model.h"

namespace qvx::sim::test {

class CBench {
public:
    explicit CBench(const SScenario& s = SScenario()) : board(s) {}

    CModuleBoard board;
    double now = 0.0;
    uint32_t word = 0;
    double resZero = kResDiffZeroCounts;
    double sampleZero = kSampleZeroCounts;
    double poZero = kSampleZeroCounts;

    std::string Send(const std::string& line) { return board.Receive(line, now); }
    void Wait(double seconds) {
        now += seconds;
        board.AdvanceTo(now);
    }
    // The value of a get command ("" when nothing or something else came back).
    std::string Get(const std::string& cmd) {
        std::string reply = Send("0" + cmd + ";");
        std::string head = "0" + cmd;
        if (reply.size() < head.size() + 1 || reply.compare(0, head.size(), head) != 0 ||
            reply.back() != ';')
            return "";
        return reply.substr(head.size(), reply.size() - head.size() - 1);
    }
    uint32_t GetHex(const std::string& cmd) {
        return static_cast<uint32_t>(std::strtoul(Get(cmd).c_str(), nullptr, 16));
    }
    void SetWord(uint32_t w) {
        word = w;
        char buf[32];
        std::snprintf(buf, sizeof buf, "0STH%05X;", w & 0xFFFFF);
        Send(buf);
    }
    void Valves(std::initializer_list<int> open) {
        uint32_t w = word & ~0xFFu;
        for (int v : open) w |= 1u << kValveBit[v];
        SetWord(w);
    }
    void ServoCounts(unsigned counts) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "0STT%04X;", counts & 0xFFFF);
        Send(buf);
    }
    // The dosing-servo target with the reset calibration, as the controller computes it.
    void ServoTarget(double mmHg) {
        double sample = std::trunc(mmHg / kPressureScale) + kSampleZeroCounts;
        ServoCounts(static_cast<unsigned>(std::trunc(sample / kServoFactor) + kServoOffset));
    }
    void Servo(bool on, int direction, double target) {
        ServoTarget(target);
        uint32_t w = word & ~((1u << 13) | (1u << 15));
        if (on) w |= 1u << 13;
        if (direction == 0) w |= 1u << 15;
        SetWord(w);
    }
    void Balance(bool on, double target) {
        char buf[32];
        std::snprintf(
            buf, sizeof buf, "0STB%04X;",
            static_cast<unsigned>(std::trunc(target / kBalanceScale) + kBalanceZeroCounts));
        Send(buf);
        SetWord(on ? (word | (1u << 14)) : (word & ~(1u << 14)));
    }
    double Sample() { return (GetHex("GTP") - sampleZero) * kPressureScale; }
    double Po() { return (GetHex("GTO") - poZero) * kPressureScale; }
    double PortDiff() { return (GetHex("GTD") - kPortDiffZeroCounts) * kPortDiffScale; }
    double Quantity() {
        double t = GetHex("GRT");
        return (GetHex("GRP") - resZero) * 32.5 / (t - 520000.0);
    }
    void ZeroQuantity() { resZero = GetHex("GRP"); }
    // Waits in steps until the predicate holds; returns the seconds it took, or -1 after limit.
    template <typename F>
    double WaitUntil(F predicate, double limit, double step = 0.2) {
        for (double t = 0.0; t <= limit; t += step) {
            if (predicate()) return t;
            Wait(step);
        }
        return -1.0;
    }
    // Raises the elevator and waits for its top switch; returns the travel time.
    double RaiseDewar() {
        SetWord((word & ~(1u << 9)) | (1u << 8));
        return WaitUntil([&] { return (GetHex("GTH") & (1u << 10)) != 0; }, 200.0, 0.2);
    }
    void FillReservoirs(int gasValve) {
        SetWord(word & ~((1u << 13) | (1u << 14)));
        Valves({3, 4, gasValve});
        Wait(15);
        Valves({3, 4});
        Wait(5);
        Valves({});
        Wait(5);
        ZeroQuantity();
    }
    void EvacuateAll(double extraSeconds) {
        SetWord(word & ~((1u << 13) | (1u << 14)));
        Valves({0, 3, 4, 5, 6, 7});
        WaitUntil([&] { return Sample() < 0.05; }, 600.0, 1.0);
        Wait(extraSeconds);
        Valves({});
    }
    // Waits while holding the dosing servo at `target`, refilling the reservoirs once they are
    // spent, as the controller's reservoir check does once a second.
    void HoldWithReservoirChecks(double target, double seconds) {
        for (double t = 0.0; t < seconds; t += 1.0) {
            if (Quantity() >= 95.0) {
                FillReservoirs(1);
                Servo(true, 0, target);
            }
            Wait(1.0);
        }
    }
    // Empties both reservoirs towards the vacuum and zeroes the quantity reading, as the
    // controller does before and during desorption.
    void EvacuateReservoirs() {
        uint32_t servo = word & ((1u << 13) | (1u << 14) | (1u << 15));
        SetWord(word & ~((1u << 13) | (1u << 14)));
        Valves({3, 4, 0});
        Wait(30);
        Valves({3, 4});
        Wait(5);
        Valves({});
        Wait(5);
        ZeroQuantity();
        SetWord(word | servo);
    }
    // The controller's dosing phase: wait until the sample pressure is within 5 of the target,
    // refilling the reservoirs when they are spent or when 180 s of dosing did not get there.
    bool DoseTo(double target) {
        const uint32_t servo = word & ((1u << 13) | (1u << 14) | (1u << 15));
        const unsigned servoCounts = board.SampleServoCounts();
        int seconds = 0;
        for (int total = 0; total < 1800; ++total) {
            if (Sample() >= target - 5.0) return true;
            Wait(1.0);
            double q = Quantity();
            if (q >= 95.0 || ++seconds >= 180) {
                seconds = 0;
                FillReservoirs(1);
                ServoCounts(servoCounts);
                SetWord(word | servo);
                lastRefillCarry += q;
            }
        }
        return false;
    }
    double lastRefillCarry = 0.0;

    // Like SettleQuantity, with the controller's once-a-second reservoir check: refills (or, for
    // desorption, empties) the reservoirs when the reading leaves -2.75..95, carrying the
    // quantity measured so far in `carried`. Returns the settled total.
    double SettleWithReservoirChecks(double interval, double limit, bool desorption,
                                     double& carried) {
        std::vector<double> q;
        const uint32_t servo = word & ((1u << 13) | (1u << 14) | (1u << 15));
        const unsigned servoCounts = board.SampleServoCounts();
        for (double t = 0.0; t < limit; t += interval) {
            for (double s = 0.0; s < interval; s += 1.0) {
                Wait(1.0);
                double now = Quantity();
                if (now > -2.75 && now < 95.0) continue;
                carried += now;
                if (desorption) {
                    EvacuateReservoirs();
                } else {
                    FillReservoirs(1);
                    ServoCounts(servoCounts);
                    SetWord(word | servo);
                }
            }
            q.push_back(carried + Quantity());
            if (q.size() >= 15) {
                double mean = 0.0;
                for (size_t i = q.size() - 11; i < q.size(); ++i) mean += q[i];
                mean /= 11.0;
                double var = 0.0;
                for (size_t i = q.size() - 11; i < q.size(); ++i)
                    var += (q[i] - mean) * (q[i] - mean);
                if (std::sqrt(var / 11.0) <= 0.0011) return q.back();
            }
        }
        return NAN;
    }
    // Samples Q every `interval` seconds until the population deviation of the last eleven is
    // 0.0011 or less; returns the settled value (NaN after the limit).
    double SettleQuantity(double interval, double limit) {
        std::vector<double> q;
        for (double t = 0.0; t < limit; t += interval) {
            Wait(interval);
            q.push_back(Quantity());
            if (q.size() >= 15) {
                double mean = 0.0;
                for (size_t i = q.size() - 11; i < q.size(); ++i) mean += q[i];
                mean /= 11.0;
                double var = 0.0;
                for (size_t i = q.size() - 11; i < q.size(); ++i)
                    var += (q[i] - mean) * (q[i] - mean);
                if (std::sqrt(var / 11.0) <= 0.0011) return q.back();
            }
        }
        return NAN;
    }
};

}  // namespace qvx::sim::test
