#pragma once
// A console reporter that also keeps the time per iteration of every run, so
// a benchmark program can print its ratios to the plain baseline at the end.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class TRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                m_Times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    // Prints "ratio ours / base = x" with the goal, when both ran.
    void PrintRatio(const std::string& ours, const std::string& base, double goal) const {
        auto a = m_Times.find(ours), b = m_Times.find(base);
        if (a != m_Times.end() && b != m_Times.end() && b->second > 0)
            std::printf("ratio %-40s / %-38s = %.2f (goal <= %g)\n", ours.c_str(), base.c_str(),
                        a->second / b->second, goal);
    }

private:
    std::map<std::string, double> m_Times;
};
