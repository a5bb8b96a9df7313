// Runs one piece of work per band of rows on several threads at once: the calling thread takes the
// first band, then any band no other thread has taken, and waits for the others. The threads are
// started when first needed and kept for later runs. When no further thread can be started, the
// caller runs the remaining bands itself, so the result never depends on the number of threads; a
// band may start a run of its own.
//
// The work of a band may throw (std::bad_alloc in a band short of memory): no band starts after
// that, the bands running finish, and then the run throws what the first band that failed threw,
// on the calling thread. The bands that finished keep what they did.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class RowBands {
public:
    // The number of bands for `rows` rows: at most `threads` (0: one per processor), each of at
    // least `minRows` rows, and at least one.
    static int32_t Count(int64_t rows, int32_t threads, int32_t minRows);
    // The first row of band `band` of `bands` over rows first .. end - 1 (band == bands gives end).
    static int32_t Start(int32_t band, int32_t bands, int32_t first, int32_t end);
    // Calls work(band) for every band 0 .. bands - 1 and returns when all have finished; throws
    // what a band threw, once no band runs any more.
    static void Run(int32_t bands, const std::function<void(int32_t)>& work);
    // What read(item, results) appends for each item, read on its own: bands of at least `minItems`
    // items at once, gathered in the items' order.
    template <typename Result, typename Item, typename Read>
    static std::vector<Result> Gather(const std::vector<Item>& items, int32_t minItems, Read read);
    // Calls work(i) for every index 0 .. count - 1, each on its own: bands of at least `minItems`
    // indices at once.
    template <typename Work>
    static void ForEach(int32_t count, int32_t minItems, Work work);

    // For tests: a function that every band calls on its own thread before its work (null: none),
    // so that a test can make a band fail where its work would, for lack of memory or otherwise.
    // Returns the one it replaces.
    using BandHook = void (*)(int32_t band);
    static BandHook SetBandHook(BandHook hook);
};

template <typename Result, typename Item, typename Read>
std::vector<Result> RowBands::Gather(const std::vector<Item>& items, int32_t minItems, Read read)
{
    const auto count = static_cast<int32_t>(items.size());
    const int32_t bands = Count(count, 0, minItems);
    std::vector<std::vector<Result>> found(static_cast<size_t>(bands));
    Run(bands, [&](int32_t band) {
        const int32_t last = Start(band + 1, bands, 0, count);
        for (int32_t i = Start(band, bands, 0, count); i < last; ++i)
            read(items[static_cast<size_t>(i)], found[static_cast<size_t>(band)]);
    });
    std::vector<Result> results;
    for (const std::vector<Result>& some : found)
        results.insert(results.end(), some.begin(), some.end());
    return results;
}

template <typename Work>
void RowBands::ForEach(int32_t count, int32_t minItems, Work work)
{
    const int32_t bands = Count(count, 0, minItems);
    Run(bands, [&](int32_t band) {
        const int32_t last = Start(band + 1, bands, 0, count);
        for (int32_t i = Start(band, bands, 0, count); i < last; ++i)
            work(i);
    });
}
