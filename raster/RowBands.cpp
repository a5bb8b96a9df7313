#include "raster/RowBands.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace {

std::atomic<RowBands::BandHook> bandHook{nullptr};

void RunWork(const std::function<void(int32_t)>& work, int32_t band)
{
    if (const RowBands::BandHook hook = bandHook.load(std::memory_order_relaxed))
        hook(band);
    work(band);
}

// The threads that run the bands, started when first needed and kept: a trace runs its bands
// dozens of times, and on a busy machine starting a thread costs more than many a band.
// Runs on any thread at once each queue their batch; a thread takes the next band of the oldest
// batch that has one left. The caller of a run takes the bands no thread has taken, so a run
// finishes however few threads there are, also when it is started from a band of another run.
class BandThreads {
public:
    static BandThreads& Instance()
    {
        // Never destroyed: the threads wait for work until the process ends.
        static BandThreads* threads = new BandThreads;
        return *threads;
    }

    void Run(int32_t bands, const std::function<void(int32_t)>& work)
    {
        Batch batch(&work, bands);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(&batch);
            StartThreads(static_cast<size_t>(bands - 1));
        }
        wake_.notify_all();
        RunBandsAndWait(batch);
        if (batch.failure)
            std::rethrow_exception(batch.failure);
    }

private:
    struct Batch {
        Batch(const std::function<void(int32_t)>* work, int32_t bands) : work(work), bands(bands) {}

        const std::function<void(int32_t)>* work;
        int32_t bands;
        int32_t next = 1;    // the first band not yet taken; band 0 is the caller's
        int32_t running = 0; // bands taken and not yet finished
        std::exception_ptr failure; // what the first band that failed threw
        std::condition_variable finished;
    };

    // The caller's part of a run: band 0, then the bands no thread has taken, then the wait for the
    // bands other threads run. The batch lives on the caller's stack and the queue and those threads
    // point at it, so nothing may leave here early: every band's failure is caught and kept.
    void RunBandsAndWait(Batch& batch) noexcept
    {
        std::unique_lock<std::mutex> lock(mutex_);
        ++batch.running;
        RunBand(batch, 0, lock);
        for (;;) {
            if (batch.next < batch.bands) {
                RunOneBand(batch, lock);
                continue;
            }
            if (batch.running == 0)
                return;
            batch.finished.wait(lock);
        }
    }

    // Takes the batch's next band and runs it; the lock is held again after.
    void RunOneBand(Batch& batch, std::unique_lock<std::mutex>& lock)
    {
        const int32_t band = batch.next++;
        if (batch.next == batch.bands)
            queue_.erase(std::find(queue_.begin(), queue_.end(), &batch));
        ++batch.running;
        RunBand(batch, band, lock);
    }

    // Runs a band taken (counted as running) with the lock released. A band that fails keeps what
    // it threw for the caller and takes the bands not yet started out of the batch: they would only
    // delay the failure, and no thread takes them any more.
    void RunBand(Batch& batch, int32_t band, std::unique_lock<std::mutex>& lock)
    {
        lock.unlock();
        std::exception_ptr failure;
        try {
            RunWork(*batch.work, band);
        } catch (...) {
            failure = std::current_exception();
        }
        lock.lock();
        if (failure && !batch.failure) {
            batch.failure = failure;
            if (batch.next < batch.bands) {
                queue_.erase(std::find(queue_.begin(), queue_.end(), &batch));
                batch.next = batch.bands;
            }
        }
        if (--batch.running == 0 && batch.next == batch.bands)
            batch.finished.notify_all();
    }

    // With the lock held: at least `wanted` threads, as far as they can be started.
    void StartThreads(size_t wanted)
    {
        try {
            while (threads_.size() < wanted)
                threads_.emplace_back([this] { Serve(); });
        } catch (const std::system_error&) {
            // No more threads: the callers run the bands left.
        } catch (const std::bad_alloc&) {
        }
    }

    void Serve()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return !queue_.empty(); });
            RunOneBand(*queue_.front(), lock);
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Batch*> queue_; // batches with bands not yet taken, oldest first
    std::vector<std::thread> threads_;
};

} // namespace

int32_t RowBands::Count(int64_t rows, int32_t threads, int32_t minRows)
{
    // Asked once: the library reads a system file for it each time, and a trace counts its bands
    // hundreds of times.
    static const auto processors = static_cast<int32_t>(std::max(1u, std::thread::hardware_concurrency()));
    if (threads <= 0)
        threads = processors;
    const int64_t byRows = rows / std::max(minRows, 1);
    return static_cast<int32_t>(std::clamp<int64_t>(byRows, 1, threads));
}

int32_t RowBands::Start(int32_t band, int32_t bands, int32_t first, int32_t end)
{
    return first + static_cast<int32_t>(static_cast<int64_t>(end - first) * band / bands);
}

void RowBands::Run(int32_t bands, const std::function<void(int32_t)>& work)
{
    if (bands <= 1) {
        RunWork(work, 0);
        return;
    }
    BandThreads::Instance().Run(bands, work);
}

RowBands::BandHook RowBands::SetBandHook(BandHook hook)
{
    return bandHook.exchange(hook);
}
