#include "common/background_work.h"

#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace {

struct Worker {
    std::thread thread;
    CancelFlag cancel;
    std::shared_ptr<std::atomic<bool>> done;
};

// Started and not yet joined; touched by the frame thread only. Whatever is
// left at exit is stopped and joined then (a joinable thread must never be
// destroyed); the program stops its work before that, at shutdown.
struct Workers {
    std::vector<Worker> list;
    ~Workers() { stop_background_work(); }
};
Workers workers;

void join_finished_workers()
{
    for (auto worker = workers.list.begin(); worker != workers.list.end();) {
        if (worker->done->load()) {
            worker->thread.join();
            worker = workers.list.erase(worker);
        } else {
            ++worker;
        }
    }
}

}  // namespace

CancelFlag start_background_work(std::function<void(const std::atomic<bool>& cancelled)> work)
{
    join_finished_workers();
    Worker worker;
    worker.cancel = std::make_shared<std::atomic<bool>>(false);
    worker.done = std::make_shared<std::atomic<bool>>(false);
    try {
        worker.thread = std::thread([work = std::move(work), cancel = worker.cancel, done = worker.done] {
            work(*cancel);
            done->store(true);
        });
    } catch (const std::system_error&) {
        return nullptr;  // no thread to be had
    }
    CancelFlag flag = worker.cancel;
    workers.list.push_back(std::move(worker));
    return flag;
}

void stop_background_work()
{
    for (Worker& worker : workers.list)
        worker.cancel->store(true);
    for (Worker& worker : workers.list)
        worker.thread.join();
    workers.list.clear();
}
