// The Czech collation: account keys and other plain ASCII text take the shortcut, Czech words
// go through ICU; the reference is ICU's own comparison of the same ASCII keys.
#include "platform/engine/CzechText.h"
#include <benchmark/benchmark.h>
#include <string>
#include <unicode/ucol.h>
#include <vector>

namespace {
// Makes 4,000 keys of two alternating kinds. Odd numbers give five digits: for i = 1, 107919 loses
// its leading 1 and leaves "07919", which is how the zero in front survives. Even ones give a
// document number, "MO-26-62" for i = 2.
std::vector<std::string> AsciiKeys()
{
    std::vector<std::string> out;
    for (int i = 0; i < 4000; ++i) // account indexes and document numbers
        out.push_back(i % 2 ? std::to_string(100000 + i * 7919 % 90000).substr(1) : "MO-26-" + std::to_string(i * 31 % 4000));
    return out;
}

// Surname and first name repeat after 40 entries; the number at the end keeps each string unique,
// as in "Černý Ondřej 1".
std::vector<std::string> CzechNames()
{
    const char* first[] = {"Dvořák", "Černý", "Novák", "Šťastný", "Chalupa", "Horák", "Řezníček", "Žižka", "Čech", "Ďurica"};
    const char* second[] = {"Jiří", "Jan", "Žofie", "Šárka", "Petr", "Čeněk", "Ludmila", "Ondřej"};
    std::vector<std::string> out;
    for (int i = 0; i < 4000; ++i)
        out.push_back(std::string(first[i % 10]) + " " + second[i * 7 % 8] + " " + std::to_string(i));
    return out;
}

// The strings are built by the caller before the loop and stay out of the timing. One iteration
// makes size - 1 comparisons, 3,999 here, and the vector must not be empty. The sum keeps the
// compiler from dropping the calls.
template <class Compare> void CompareNeighbours(benchmark::State& state, const std::vector<std::string>& v, Compare cmp)
{
    for (auto _ : state) {
        int sum = 0;
        for (size_t i = 1; i < v.size(); ++i)
            sum += cmp(v[i - 1], v[i]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(v.size() - 1));
}
} // namespace

static void BM_CzechCollateAsciiKeys(benchmark::State& state)
{
    CompareNeighbours(state, AsciiKeys(), [](const std::string& a, const std::string& b) {
        return engine::CzechCompare(a.data(), int(a.size()), b.data(), int(b.size()), false);
    });
}
BENCHMARK(BM_CzechCollateAsciiKeys);

static void BM_IcuCollateAsciiKeys(benchmark::State& state)
{
    UErrorCode st = U_ZERO_ERROR;
    UCollator* c = ucol_open("cs", &st);
    ucol_setAttribute(c, UCOL_NORMALIZATION_MODE, UCOL_ON, &st);
    CompareNeighbours(state, AsciiKeys(), [c](const std::string& a, const std::string& b) {
        // A fresh status for each call, because ICU functions return at once when handed one that
        // already holds an error.
        UErrorCode s = U_ZERO_ERROR;
        return int(ucol_strcollUTF8(c, a.data(), int(a.size()), b.data(), int(b.size()), &s));
    });
    ucol_close(c);
}
BENCHMARK(BM_IcuCollateAsciiKeys);

// Stands in no pair, so its figure appears only in the console output of a run whose filter admits
// it.
static void BM_CzechCollateNames(benchmark::State& state)
{
    CompareNeighbours(state, CzechNames(), [](const std::string& a, const std::string& b) {
        return engine::CzechCompare(a.data(), int(a.size()), b.data(), int(b.size()), false);
    });
}
BENCHMARK(BM_CzechCollateNames);
