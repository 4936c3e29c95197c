// After the runs, prints each subject's time as a multiple of its baseline's,
// both measured in this run, so that the figure does not depend on the machine.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace bench {

struct Ratio {
    std::string subject;
    std::string baseline;
    double target; // the most the subject may cost, in baselines; 0: reported only
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<Ratio> ratios) : ConsoleReporter(OO_Tabular), m_ratios(std::move(ratios)) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            double t = run.GetAdjustedRealTime();
            auto [it, inserted] = m_times.try_emplace(run.benchmark_name(), t);
            if (!inserted && t < it->second)
                it->second = t; // with repetitions, the fastest
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const Ratio& r : m_ratios) {
            auto s = m_times.find(r.subject), b = m_times.find(r.baseline);
            if (s == m_times.end() || b == m_times.end() || b->second <= 0)
                continue;
            double ratio = s->second / b->second;
            char line[256];
            if (r.target > 0)
                std::snprintf(line, sizeof line, "ratio %s / %s = %.2f (target <= %.1f)%s\n", r.subject.c_str(),
                              r.baseline.c_str(), ratio, r.target, ratio <= r.target ? "" : "  OVER");
            else
                std::snprintf(line, sizeof line, "ratio %s / %s = %.2f\n", r.subject.c_str(), r.baseline.c_str(),
                              ratio);
            GetOutputStream() << line << std::flush;
        }
    }

private:
    std::vector<Ratio> m_ratios;
    std::map<std::string, double> m_times;
};

inline int runWithRatios(int argc, char** argv, std::vector<Ratio> ratios)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter(std::move(ratios));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
