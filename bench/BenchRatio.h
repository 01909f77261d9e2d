#pragma once

// How the benchmarks take a ratio and what they print beside it. A ratio is taken pair by pair: the
// measured work and its baseline run one right after the other, on the same input, over and over, and
// the ratio quoted is the median of the pairs' ratios, with the lowest and highest beside it. Each
// benchmark prints the machine's load (/proc/loadavg) before and after, so that a figure can be read
// against how busy the machine was.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace corvantis::bench {

// Prints the load averages and the number of processors, with `when` ("before", "after").
inline void printLoad(const char* when)
{
    std::ifstream file("/proc/loadavg");
    std::string load;
    std::getline(file, load);
    std::printf("machine load %s: %s (loadavg; %u processors)\n", when, load.empty() ? "unknown" : load.c_str(),
                std::thread::hardware_concurrency());
}

// Prints the load when made and again when gone: the first line of a benchmark's `main`.
struct LoadReport {
    LoadReport() { printLoad("before"); }
    ~LoadReport() { printLoad("after"); }
    LoadReport(const LoadReport&) = delete;
    LoadReport& operator=(const LoadReport&) = delete;
};

inline double medianOf(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The pairs of one ratio: `measured` and `baseline` seconds (or bytes) of runs made one right after
// the other on the same input.
class PairedRatio {
public:
    void add(double measured, double baseline)
    {
        m_measured.push_back(measured);
        m_baseline.push_back(baseline);
        m_ratios.push_back(baseline > 0 ? measured / baseline : 0);
    }
    size_t pairs() const { return m_ratios.size(); }
    double median() const { return medianOf(m_ratios); }
    double lowest() const { return m_ratios.empty() ? 0 : *std::min_element(m_ratios.begin(), m_ratios.end()); }
    double highest() const
    {
        return m_ratios.empty() ? 0 : *std::max_element(m_ratios.begin(), m_ratios.end());
    }
    double medianMeasured() const { return medianOf(m_measured); }
    double medianBaseline() const { return medianOf(m_baseline); }
    double lowestMeasured() const
    {
        return m_measured.empty() ? 0 : *std::min_element(m_measured.begin(), m_measured.end());
    }

    // "what  1.234 x  (median of N interleaved pairs, range 1.1–1.3; target 1.5 x: met)", with the two
    // medians on the line before.
    bool report(const char* what, double target, const char* measuredName, const char* baselineName) const
    {
        std::printf("  %s: median %.3f s; %s: median %.3f s\n", measuredName, medianMeasured(), baselineName,
                    medianBaseline());
        const bool met = median() <= target;
        std::printf("%-62s %9.3f x  (median of %zu interleaved pairs, range %.3f-%.3f; target %.3f x: %s)\n", what,
                    median(), pairs(), lowest(), highest(), target, met ? "met" : "MISSED");
        return met;
    }

private:
    std::vector<double> m_measured;
    std::vector<double> m_baseline;
    std::vector<double> m_ratios;
};

// A figure of its own (seconds, megabytes) over runs: the median and the range.
inline bool reportMedian(const char* what, const std::vector<double>& values, const char* unit, double target)
{
    const double median = medianOf(values);
    const double lowest = values.empty() ? 0 : *std::min_element(values.begin(), values.end());
    const double highest = values.empty() ? 0 : *std::max_element(values.begin(), values.end());
    const bool met = median <= target;
    std::printf("%-62s %9.3f %s  (median of %zu runs, range %.3f-%.3f; target %.3f %s: %s)\n", what, median, unit,
                values.size(), lowest, highest, target, unit, met ? "met" : "MISSED");
    return met;
}

} // namespace corvantis::bench
