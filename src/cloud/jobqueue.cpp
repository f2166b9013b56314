/*
 * Runs queued jobs one at a time, in order, on a single worker thread that the constructor starts.
 * add() appends a job under the mutex and wakes the worker, which takes the front job, sets
 * working_ and runs the job outside the lock. The one condition variable serves both the worker
 * and waitUntilIdle(), so every change to the queue or to working_ notifies all waiters.
 */
#include "cloud/jobqueue.h"

#include <pthread.h>

namespace shop::cloud {

JobQueue::JobQueue() : thread_([this] { run(); }) {}

JobQueue::~JobQueue() {
    {
        std::lock_guard lock(mutex_);
        // Clearing the queue before the join drops jobs that have not started, while the running
        // job sees stop_ through the reference it was given.
        stop_ = true;
        jobs_.clear();
    }
    changed_.notify_all();
    thread_.join();
}

void JobQueue::add(Job job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    changed_.notify_all();
}

bool JobQueue::waitUntilIdle(int ms) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return jobs_.empty() && !working_; });
}

void JobQueue::run() {
    pthread_setname_np(pthread_self(), "cloud-jobs");
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
            if (stop_)
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            working_ = true;
        }
        try {
            job(stop_);
        } catch (...) {
            // A notice that failed is passed over, as every notice is best effort.
        }
        {
            std::lock_guard lock(mutex_);
            working_ = false;
        }
        changed_.notify_all();
    }
}

} // namespace shop::cloud
