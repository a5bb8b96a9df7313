#include "raster/RowBands.h"

#include <algorithm>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

int32_t RowBands::Count(int64_t rows, int32_t threads, int32_t minRows)
{
    if (threads <= 0)
        threads = static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
    const int64_t byRows = rows / std::max(minRows, 1);
    return static_cast<int32_t>(std::clamp<int64_t>(byRows, 1, threads));
}

int32_t RowBands::Start(int32_t band, int32_t bands, int32_t first, int32_t end)
{
    return first + static_cast<int32_t>(static_cast<int64_t>(end - first) * band / bands);
}

void RowBands::Run(int32_t bands, const std::function<void(int32_t)>& work)
{
    std::vector<std::thread> threads;
    int32_t started = 1;
    try {
        threads.reserve(static_cast<size_t>(std::max(bands - 1, 0)));
        for (; started < bands; ++started)
            threads.emplace_back(work, started);
    } catch (const std::system_error&) {
        // No more threads: the bands not started run here.
    } catch (const std::bad_alloc&) {
    }
    work(0);
    for (int32_t band = started; band < bands; ++band)
        work(band);
    for (std::thread& thread : threads)
        thread.join();
}
