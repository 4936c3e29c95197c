// After the runs, prints each subject's time as a multiple of its baseline's,
// both measured in this run, so that the figure does not depend on the machine.
// Unless told otherwise, each benchmark runs five times, the runs of all of
// them shuffled together, and the fastest of each counts: a shared machine's
// slow spells only ever add time, and would otherwise land on one side of a
// ratio and not the other.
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
    std::vector<char*> args(argv, argv + argc);
    bool repetitionsGiven = false;
    for (int i = 1; i < argc; ++i)
        repetitionsGiven = repetitionsGiven || std::string(argv[i]).starts_with("--benchmark_repetitions");
    static char repetitions[] = "--benchmark_repetitions=5";
    static char interleaving[] = "--benchmark_enable_random_interleaving=true";
    if (!repetitionsGiven) {
        args.insert(args.begin() + 1, interleaving);
        args.insert(args.begin() + 1, repetitions);
    }
    args.push_back(nullptr);
    int count = static_cast<int>(args.size()) - 1;
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    RatioReporter reporter(std::move(ratios));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
