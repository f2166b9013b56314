// Background jobs done one after the other on a thread of their own, in the order they were
// given (the notices and SMS after each sale). The queue's going ends the job that runs (its stop
// flag is set: a request ends within a second) and drops those not begun.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace shop::cloud {

class JobQueue {
public:
    using Job = std::function<void(const std::atomic<bool>& stop)>;

    JobQueue();
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    void add(Job job);
    // Waits until every job given so far is done (tests, benchmarks); false after `ms`.
    bool waitUntilIdle(int ms);

private:
    void run();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> jobs_;
    bool working_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace shop::cloud
